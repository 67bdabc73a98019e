'! Klein's model I through the command road: three equations estimated by two-stage least
'! squares, linked into a model with MERGE, the four identities appended, the text and the
'! equations view, UNLINK @ALL writing the estimates in, and the model saved and loaded again
'! with the same text and members. Data and figures: systemfit's KleinI and its "2SLS"
'! estimates (model/testdata/klein_2sls.R, R 4.2.2, systemfit 1.1-28): the coefficients are
'! compared to ten significant digits (the masks cut longer numbers), the standard errors of
'! regression written with ten digits as UNLINK writes them. The views' rows are written by
'! hand from their layout: names 20 wide, "EqN:" to a stop of 8, the description.
'! fixture: model/testdata/klein.csv
'! mask: s/\([1-9][0-9]*\.[0-9]\{9\}\)[0-9]*/\1/g
'! mask: s/\(0\.0*[1-9][0-9]\{9\}\)[0-9]*/\1/g
'! part: save
'! creates: klein.zf1
create a 1920 1941
read klein.csv 12
equation eqcn.tsls cn c p p(-1) w @ c g tx wg a k(-1) p(-1) x(-1)
equation eqinv.tsls inv c p p(-1) k(-1) @ c g tx wg a k(-1) p(-1) x(-1)
equation eqwp.tsls wp c x x(-1) a @ c g tx wg a k(-1) p(-1) x(-1)
model klein
klein.merge eqcn
klein.merge eqinv
klein.merge eqwp
klein.append @identity x = cn + inv + g
klein.append @identity p = x - tx - wp
klein.append @identity k = k(-1) + inv
klein.append @identity w = wp + wg
show klein.text
show klein.eqs
klein.unlink @all
show klein.text
save klein
'! part: load
load klein
show klein.text
show klein.eqs
