' kinds: named, frozen, merged and multiple graphs kept through SAVE and LOAD, and the residual
' graph of an equation, shown as pictures; PRECIP stands in as a second series of the range
create a 1871 1970
read(d=c) nile.csv year nile
read(d=c) precip.csv precip
graph g1.line nile
freeze(g2) precip.bar
merge g1 g2
group g nile precip
freeze(g3) g.line(m)
equation eq1.ls nile c nile(-1)
eq1.resid
save t
load t
show g3
show g1
show g2
