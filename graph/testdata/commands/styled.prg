' styled: two graphs styled by their procedures, shown, saved with the workfile and reloaded
create a 1871 1970
read(d=c) nile.csv year nile
smpl 1875 1970
read(d=c) lakehuron.csv lhyear lakehuron
smpl @all
graph g1.line nile lakehuron
graph g2.bar nile
g1.options size(6,3) -inbox
g1.scale(l) range(0, 1500) grid
g1.setelem(2) lcolor(255,0,0) lwidth(2) symbol(circle)
g1.legend(r) -inbox
g1.addtext(t) "Annual flow"
g1.shade(s, b) 1900 1920
g1.dates format(yyyy) interval(y, 10)
g1.name(1) Nile
g2.spike
g2.template(t) g1
show g1
show g2
save styled
