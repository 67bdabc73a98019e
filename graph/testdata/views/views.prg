' views: the graph views of a series and of groups, and LINE, shown as pictures; the line view printed
create a 1871 1970
read(d=c) nile.csv year nile
line nile
show nile.bar
nile.spike
group g nile nile(-1)
g.scat
g.xy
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
