'! The residual autocorrelation views of a VAR on the West German data of Lutkepohl (2005),
'! var/testdata/lutkepohl_e1.csv (investment, income, consumption, 1960Q1-1982Q4): DLI, DLY, DLC
'! the differences of their logs, VAR V of lags 1 and 2 with a constant over 1960:1 1978:4
'! (T = 73). QSTATS(12) saves Q: Q and the adjusted Q with their probabilities and df from 3 on
'! are statsmodels' test_whiteness (var/testdata/lutkepohl_e1_diagnostics.py, its output
'! lutkepohl_e1_diagnostics.csv: qstat and qadj), lags 1 and 2 its residual autocovariances
'! summed (qsum); Q(12,2) is the adjusted Q_12 81.9336526833. ARLM(5) shows the LM statistic of
'! each lag from the script's auxiliary regressions (lm) with chi-square(9) probabilities.
'! CORREL(2, BYLAG) shows statsmodels' resid_acorr (correl): row DLC(-1), column DLY the
'! correlation of DLY with lagged DLC, -0.067796, and 1/sqrt(73) = 0.117041. QSTATS(2) asks for
'! a lag no larger than the VAR's (error 1110) and the program stops. Numbers are laid out by
'! hand in the tables' formats (best fit in 9 characters, probabilities 6.4). The workfile,
'! saved before the error, keeps the correlogram's 2 lags: the second process loads it and
'! CORREL(BYLAG) without a number shows the same table (no dialog in a program).
'! fixture: var/testdata/lutkepohl_e1.csv
'! part: first
'! status: nonzero
'! creates: resid.zf1
create q 1960:1 1982:4
read lutkepohl_e1.csv 3
series dli = dlog(invest)
series dly = dlog(income)
series dlc = dlog(cons)
smpl 1960:1 1978:4
var v.ls 1 2 dli dly dlc
v.qstats(12, save=q)
= q(12, 2)
v.arlm(5)
v.correl(2, bylag)
save resid
v.qstats(2)
'! part: second
load resid
v.correl(bylag)
