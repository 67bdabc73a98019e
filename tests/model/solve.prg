'! Solving Klein's model I through the command road: the 2SLS estimates to five digits with the
'! four identities, dynamic, static, Newton (O=N and O=M), rounding to seven digits, fit, the
'! FIML estimates of Calzolari and Panattoni (1988, Econometrica 56, p. 702), MAKERESIDS under
'! Actuals, the message log and the block structure. Figures: R 4.2.2 solving each period's
'! linear system with solve() (model/testdata/klein_solve.R, its output klein_solve.csv): the
'! solutions are compared to eight decimals (the mask cuts longer numbers), the rounded ones,
'! the fitted values and the residuals exactly as printed with twelve digits. The log and the
'! block report are written by hand from their layout; dates and times are masked.
'! fixture: model/testdata/klein.csv
'! mask: s/\([0-9]\.[0-9]\{8\}\)[0-9]*/\1/g
'! mask: s/Date: [0-9/]*  Time: [0-9:]*/Date: DATE  Time: TIME/
'! mask: s/^\(Solve [a-z]* \)[0-9:]*$/\1TIME/
create a 1920 1941
read klein.csv 12
model klein
klein.append cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w
klein.append inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)
klein.append wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a
klein.append @identity x = cn + inv + g
klein.append @identity p = x - tx - wp
klein.append @identity k = k(-1) + inv
klein.append @identity w = wp + wg
klein.solveopt(c=1e-12, g=n)
klein.solve
=@elem(cn_0, "1941")
=@elem(inv_0, "1941")
=@elem(wp_0, "1941")
=@elem(x_0, "1941")
=@elem(p_0, "1941")
=@elem(k_0, "1941")
=@elem(cn_0, "1921")
klein.solve(d=s)
=@elem(cn_0, "1941")
=@elem(x_0, "1941")
=@elem(k_0, "1941")
=@elem(cn_0, "1921")
klein.solve(d=d, o=n)
=@elem(cn_0, "1941")
=@elem(k_0, "1941")
klein.solve(o=m)
=@elem(cn_0, "1941")
=@elem(k_0, "1941")
klein.solve(c=1e-8, g=7, o=n)
=@elem(cn_0, "1941")
=@elem(inv_0, "1941")
=@elem(k_0, "1941")
klein.solve(d=f, g=n)
=@elem(cn_0, "1941")
=@elem(x_0, "1941")
model fiml
fiml.append cn = 18.34 + 0.8018*w - 0.2324*p + 0.3857*p(-1)
fiml.append inv = 27.26 - 0.8010*p + 1.052*p(-1) - 0.1481*k(-1)
fiml.append wp = 5.794 + 0.2341*x + 0.2847*x(-1) + 0.2348*a
fiml.append @identity x = cn + inv + g
fiml.append @identity p = x - tx - wp
fiml.append @identity k = k(-1) + inv
fiml.append @identity w = wp + wg
fiml.solve(c=1e-12, g=n, o=n)
=@elem(cn_0, "1941")
=@elem(inv_0, "1941")
=@elem(x_0, "1941")
=@elem(k_0, "1941")
klein.scenario "Actuals"
klein.makeresids
=@elem(cn_r, "1941")
=@elem(inv_r, "1941")
=@elem(wp_r, "1941")
klein.scenario "Baseline"
klein.solve(d=d, o=g)
show klein.msg
show klein.block
