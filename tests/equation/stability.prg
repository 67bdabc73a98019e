'! status: 1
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
'    (equation/testdata/stability_reference.R: anova and lrtest of the pieces; the LR is
'    written with the constant 2.837877 for 1 + ln 2 pi, lrtest's 0.670521 plus 40 times the
'    difference)
eq0.chow 1991 1971
' 3. the forecast test from 1991: F(10, 28) 0.746438, LR 9.452969 (lrtest's 9.452967 with
'    the same constant shift), then the estimation of
'    ls y c x over 1961-1990
eq0.chowforecast 1991
' 4. the recursive residuals kept as R_RES and R_RESSE: -0.227242 at 2000 (the reference's
'    recursive residual, recresid's in R); the view's graph is shown as the picture GRAPH01.png
eq0.rls(r,s)
scalar rr = @round(1e6*@elem(r_res, "2000"))
=rr
' 5. error 80: no view letter where no dialog may open
eq0.rls
