' views: LINE and the graph views of series and groups in three workfiles (R's LakeHuron, Nile
' and UKgas), shown as pictures; the line view printed
create a 1875 1972
read(d=c) lakehuron.csv year lakehuron
line lakehuron
group g lakehuron lakehuron(-1)
g.scat
g.xy
create a 1871 1970
read(d=c) nile.csv year nile
show nile.bar
nile.spike
smpl 1901 1912
group h nile nile(-1) nile(-2) nile(-3)
h.hilo
group e nile nile(-1) nile(-2)
e.errbar
smpl 1901 1904
e.pie
smpl @all
print nile.line
hist nile
create q 1960 1986
read(d=c) ukgas.csv year quarter ukgas
line ukgas
