'! The lag-structure views of a VAR on the West German data of Lutkepohl (2005),
'! var/testdata/lutkepohl_e1.csv: DLI, DLY, DLC the differences of the logs of investment,
'! income and consumption, VAR V of lags 1 and 2 with a constant over 1960:1 1978:4 (T = 73).
'! LAGLEN(4) re-estimates orders 0 to 4 on the common sample 1961:2 1978:4 (Tc = 71); its
'! figures are statsmodels' select_order(4) (AIC, SC and HQ plus k (1 + ln 2 pi)) and the
'! numpy log likelihoods and modified LR statistics of
'! var/testdata/lutkepohl_e1_lag_structure.py (lutkepohl_e1_lag_structure.csv, rows "laglen");
'! LS holds the choices of LR, FPE, AIC, SC and HQ. ARROOTS: the inverse roots (rows "roots",
'! 1 / statsmodels' roots). TESTEXOG: statsmodels' test_causality(kind='wald') (rows "exog"),
'! probabilities from the chi-square with 2 and 4 df. TESTLAGS: the Wald statistics of the
'! same script (rows "lags"; the joint one also through statsmodels' cov_params), probabilities
'! from the chi-square with 3 and 9 df. LAGLEN(40) asks for more observations
'! than the 73 there are (3 * 40 + 1 regressors): error 29, and the program stops.
'! fixture: var/testdata/lutkepohl_e1.csv
'! status: nonzero
create q 1960:1 1982:4
read lutkepohl_e1.csv 3
series dli = dlog(invest)
series dly = dlog(income)
series dlc = dlog(cons)
smpl 1960:1 1978:4
var v.ls 1 2 dli dly dlc
v.laglen(4, vname=ls)
print ls
v.arroots
v.testexog
v.testlags
v.laglen(40)
