'! Analytic standard errors of the Cholesky impulse responses of the VAR of
'! var/testdata/var_estimation_fixture.csv (lags 1 and 2 and a constant, T = 60). The process
'! shows the responses to a Y1 shock over 4 periods with their standard errors in parentheses
'! (period 1: 0.08140, 0.13041, 0.12833, that is sqrt(sigma11 / 2T) for Y1), then the table of all
'! responses over 10 periods kept by shock in IR and IR_SE: IR_SE(2, 1), the standard error of
'! Y1's response to its own shock at period 2, is 0.123113365785 and IR_SE(1, 4), Y1 to a Y2 shock
'! at period 1, is 0; every figure equals chol_se of var/testdata/var_statsmodels.csv
'! (statsmodels' irf(10).stderr(orth=True)) to the digits shown. Bootstrap standard errors then
'! fail with error 400 "Not yet implemented in this version" and the process stops with a non-zero
'! status. Group: var.
'! fixture: var/testdata/var_estimation_fixture.csv
'! part: first
'! status: nonzero
create u 62
read var_estimation_fixture.csv 3
var v1.ls 1 2 y1 y2 y3
v1.impulse(4, t, se=a) y1 y2 y3 @ y1
v1.impulse(10, t, se=a, matbys=ir) y1 y2 y3 @ y1 y2 y3
= ir_se(2, 1)
= ir_se(1, 4)
v1.impulse(10, t, se=boot) y1 @ y1
