' kinds: named, frozen, merged and multiple graphs kept through SAVE and LOAD, and the residual
' graph of an equation, shown as pictures; R's Lake Huron levels (1875-1970 of them) are the
' second series
create a 1871 1970
read(d=c) nile.csv year nile
smpl 1875 1970
read(d=c) lakehuron.csv lhyear lakehuron
smpl @all
graph g1.line nile
freeze(g2) lakehuron.bar
merge g1 g2
group g nile lakehuron
freeze(g3) g.line(m)
equation eq1.ls nile c nile(-1)
eq1.resid
save t
load t
show g3
show g1
show g2
