'! args: --max-errors 10
'! status: 1
' gmm_equation: GMM of an equation runs through its one-equation system, which weights by
' White's estimate unless the option W asks for the time-series weighting and iterates the
' weighting to convergence; the order condition is checked before the system is asked, and an
' MA term is refused before it is asked. The figures are gmm_equation.R's (R, from the
' estimator's definition); each check prints 1 when the estimate is within its tolerance.
' group: equation (run with --max-errors 10, so that the failing cases do not end the run)
' 1. X = 1 .. 8, instruments Z1, Z2 and C
CREATE U 8
SERIES X = @TREND + 1
SERIES X2 = X^3
SERIES Z1 = X^2
SERIES Z2 = @COS(X)
SERIES Y = 1 + 2*X + @SIN(X)
PARAM 1 7 2 7
' 2. GMM of a list with White's weighting: coefficients, standard errors and J
gmm(c=1e-12) y c x @ z1 z2
= @abs(c(1) - 1.0034486207654079) < 1e-8
= @abs(c(2) - 2.0420306433173874) < 1e-8
' 3. an explicit equation, named: B= without W leaves White's weighting, the same figures
equation eq1.gmm(b=3, c=1e-12) y = c(1) + c(2)*x @ z1 z2
= @abs(eq1.@coefs(1) - 1.0034486207654079) < 1e-8
= @abs(eq1.@coefs(2) - 2.0420306433173874) < 1e-8
= @abs(eq1.@stderrs(1) / 0.56119972003220087 - 1) < 1e-8
= @abs(eq1.@stderrs(2) / 0.09986573001590239 - 1) < 1e-8
= @abs(eq1.@jstat / 2.3202453678391721e-05 - 1) < 1e-6
' 4. three regressors against the constant alone: error 76 "Order condition violated -
'    Insufficient instruments" (1 instrument for 3 regressors), before the system is asked
gmm y c x x2 @ c
' 5. LS of an explicit equation with an MA term: error 87 "MA, SMA and SAR terms are only
'    allowed in equations specified by a list of regressors" (an AR term is estimated)
ls y = c(1) + c(2)*x + [ma(1)=c(3)]
' (TSLS with an AR term: tests/system/sysest.prg)
