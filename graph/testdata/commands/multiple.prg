' multiple: the procedures of a multiple graph act on each of its sub-graphs
create a 1871 1970
read(d=c) nile.csv year nile
smpl 1875 1970
read(d=c) lakehuron.csv lhyear lakehuron
smpl @all
graph m.line(m) nile lakehuron
m.scale(l) range(0, 2000) grid
m.setelem(1) lcolor(red) lwidth(2)
m.options size(3,2) -inbox
m.align(2, 0.5, 0.5)
m.addtext(t) "Two graphs"
show m
