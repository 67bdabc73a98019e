'! Add factors and the control-variable search on Klein's model I through the command road: the
'! 2SLS estimates to five digits with the identities written with @IDENTITY. ADDASSIGN gives the
'! stochastic equations intercept factors, ADDINIT(V=N) sets them to the residuals at actuals,
'! and a static solve then gives the actuals back (printed as a comparison, 1 when within 1e-9).
'! The factors removed, CONTROL finds the path of G in a scenario overriding G that makes the
'! dynamic solution of X follow 1.02 X; the solution on that path gives X = XT and G itself is
'! untouched. Figures: R 4.2.2 solving each
'! period's linear system (model/testdata/klein_solve.R for the residuals, klein_control.R for
'! the control path); the mask cuts numbers to eight decimals.
'! fixture: model/testdata/klein.csv
'! mask: s/\([0-9]\.[0-9]\{8\}\)[0-9]*/\1/g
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
klein.addassign @stochastic
klein.addinit(v=n) @s
=@elem(cn_a, "1921")
=@elem(cn_a, "1930")
=@elem(cn_a, "1941")
=@elem(inv_a, "1941")
=@elem(wp_a, "1941")
klein.solveopt(d=s, c=1e-12, g=n)
klein.solve
=@abs(@elem(cn_0, "1930") - @elem(cn, "1930")) < 1e-9
=@abs(@elem(x_0, "1941") - @elem(x, "1941")) < 1e-9
=@abs(@elem(k_0, "1941") - @elem(k, "1941")) < 1e-9
klein.addassign(n) @all
klein.solveopt(d=d, o=n)
klein.scenario(n) ctl
series xt = 1.02*x
klein.override g
klein.control g x xt
=@elem(g_2, "1921")
=@elem(g_2, "1930")
=@elem(g_2, "1941")
=@elem(g, "1941")
klein.solve
=@elem(x_2, "1921")
=@elem(x_2, "1941")
