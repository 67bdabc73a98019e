'! args: --max-errors 10
'! status: 1
' residual_tests: the Breusch-Godfrey and White tests of a least-squares equation with their
' test equations, the gradient summary, and the error of a lagged gradient series name
' group: equation (run with --max-errors 10, so that the failing case does not end the run)
' 1. D40: y = 1 + 0.5 x + 0.3 sin(t^2) on c x z w (equation/testdata/residual_tests_reference.txt)
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series z = @cos(2*tt)
series w = @sin(3*tt)
series y = 1 + 0.5*x + 0.3*@sin(tt^2)
equation eq1.ls y c x z w
' 2. Breusch-Godfrey with 2 lags: F(2, 34) 2.036855 (p 0.146054), Obs*R-squared 4.279814
'    (p 0.117666); the test equation regresses RESID on C X Z W RESID(-1) RESID(-2)
show eq1.auto(2)
' 3. White without cross terms: F(6, 33) 7.352357 (p 0.000048), Obs*R-squared 22.88252
'    (p 0.000837); RESID^2 on C X X^2 Z Z^2 W W^2
show eq1.white
' 4. Gradients at the estimates: every sum, mean and Newton direction 0 up to rounding
show eq1.grads
' 5. A gradient series named with a lag: error 706
eq1.makegrads g1(-1)
