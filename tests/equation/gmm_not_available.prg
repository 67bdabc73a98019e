'! args: --max-errors 10
'! status: 1
' gmm_not_available: GMM is estimated by the system estimator, which does not have it in this
' version; the order condition is checked before it is asked, and nothing is estimated; an MA
' term is refused before the system is asked
' group: equation (run with --max-errors 10, so that the failing cases do not end the run)
' 1. X = 1 .. 8, instruments Z1 and Z2; C(1) = 7 and C(2) = 7 show whether anything was estimated
CREATE U 8
SERIES X = @TREND + 1
SERIES X2 = X^3
SERIES Z1 = X^2
SERIES Z2 = @COS(X)
SERIES Y = 1 + 2*X + @SIN(X)
PARAM 1 7 2 7
' 2. GMM of a list: error 950 "GMM estimation is not available in this version"
gmm y c x @ z1 z2
' 3. GMM of an explicit equation, named: the same, and no equation EQ1 is left
equation eq1.gmm(b=3) y = c(1) + c(2)*x @ z1 z2
show eq1
' 4. three regressors against the constant alone: error 76 "Order condition violated -
'    Insufficient instruments" (1 instrument for 3 regressors), before the system is asked
gmm y c x x2 @ c
' 5. LS of an explicit equation with an MA term: error 87 "MA, SMA and SAR terms are only
'    allowed in equations specified by a list of regressors" (an AR term is estimated)
ls y = c(1) + c(2)*x + [ma(1)=c(3)]
' (TSLS with an AR term: tests/system/sysest.prg)
' 6. C is as it was
= c(1)
= c(2)
