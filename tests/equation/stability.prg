' stability: the Chow breakpoint and forecast tests and the recursive residuals of a
' least-squares equation; the recursive estimates without a view letter in batch input
' group: equation
' 1. D40: x = t/10 + sin(t), y = 1 + 0.5 x + 0.3 sin(t^2), eq0 = ls y c x over 1961-2000
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series y = 1 + 0.5*x + 0.3*@sin(tt^2)
equation eq0.ls y c x
' 2. breakpoints typed out of order, shown sorted: F(4, 34) 0.143687, LR 0.670523
'    (testdata/stability_reference.txt of the equation folder: least squares on each piece)
eq0.chow 1991 1971
' 3. the forecast test from 1991: F(10, 28) 0.746438, LR 9.452969, then the estimation of
'    ls y c x over 1961-1990
eq0.chowforecast 1991
' 4. the recursive residuals kept as R_RES and R_RESSE: -0.227242 at 2000 (the reference's
'    recursive residual, recresid's in R); the view's graph is shown as the picture GRAPH01.png
eq0.rls(r,s)
scalar rr = @round(1e6*@elem(r_res, "2000"))
=rr
' 5. error 80: no view letter where no dialog may open
eq0.rls
