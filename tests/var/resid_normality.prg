'! The residual normality and heteroskedasticity views of a VAR on the West German data of
'! Lutkepohl (2005), var/testdata/lutkepohl_e1.csv: DLI, DLY, DLC the differences of the logs of
'! investment, income and consumption, VAR V of lags 1 and 2 with a constant over 1960:1
'! 1978:4 (T = 73, m = 7). JBERA(FACTOR=COR) saves JB: the skewness, kurtosis and their
'! Doornik-Hansen statistics, from the numpy transcription of Doornik and Hansen (2008) in
'! var/testdata/lutkepohl_e1_normality.py (its output lutkepohl_e1_normality.csv, rows "cor");
'! JB(4, 2) is the sum of the skewness statistics, 7.319755490931847, shown to 12 digits.
'! WHITE(C) is White's test with cross terms (rows "whitec"; the R^2, F and n R^2 of each
'! regression agree with R's lm, lutkepohl_e1_white.R): d = 27 regressors kept, joint
'! chi-square 157.7454 with 162 df. The tables are laid out by hand from those figures
'! (var/testdata/normality_white_tables.py with PRINT_PROGRAM_TABLES=1 prints them). The
'! second JBERA asks to save under JB, which exists: error 8, and the program stops.
'! fixture: var/testdata/lutkepohl_e1.csv
'! status: nonzero
create q 1960:1 1982:4
read lutkepohl_e1.csv 3
series dli = dlog(invest)
series dly = dlog(income)
series dlc = dlog(cons)
smpl 1960:1 1978:4
var v.ls 1 2 dli dly dlc
v.jbera(factor=cor, save=jb)
= jb(4, 2)
v.white(c)
v.jbera(factor=cov, save=jb)
