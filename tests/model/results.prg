'! Model results through the command road: Klein's model I (2SLS estimates to five digits) solved
'! dynamically under scenario "hi" (alias _2, G overridden by G_2 = G + 1) beside the Baseline,
'! the deviations of 1941 and 1930, a group of actuals, both solutions and their deviation for CN
'! and X over 1939-1941, and a graph of both variables written as a picture. Figures: R 4.2.2
'! solving each period's linear system (model/testdata/klein_results.R, its output
'! klein_results.csv), compared to eight decimals (the mask cuts longer numbers); the table's
'! layout written by hand.
'! fixture: model/testdata/klein.csv
'! mask: s/\([0-9]\.[0-9]\{8\}\)[0-9]*/\1/g
'! creates: GR1.png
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
klein.scenario(n) hi
series g_2 = g + 1
klein.override g
klein.solveopt(a=t, g=n, c=1e-12)
klein.solve
=@elem(cn_2, "1941") - @elem(cn_0, "1941")
=@elem(x_2, "1941") - @elem(x_0, "1941")
=@elem(cn_2, "1930") - @elem(cn_0, "1930")
smpl 1939 1941
klein.makegroup(a, c, d) g1 cn x
show g1
klein.makegraph gr1 cn x
show gr1
