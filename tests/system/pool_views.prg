'! The pool's views at the terminal on the Grunfeld data (system/testdata/grunfeld.csv, firms
'! F1 ... F10, 1935-1954): fixed effects, the representations, the residual covariance, the
'! descriptive statistics of INV? stacked, and the window of the pool. Expected figures: the
'! equations with plm's within estimates and fixed effects (%.10g by R: INVF1 = -70.29671746 +
'! 0.1101238041*VALUEF1 + 0.3100653413*CAPITALF1, pool_grunfeld_reference.csv), the residual
'! covariance S(1,1) 8910.32975135 and S(2,1) -463.226621093 (plm's within residuals,
'! sum e_i e_j / 20, pool_views_reference.csv), the stacked INV? statistics of R on the 200
'! values (mean 145.95825, median 57.485, s.d. 216.8752962, skewness 2.895512986, kurtosis
'! 13.90504444, Jarque-Bera 1270.466467, sum 29191.65, sum of squared deviations 9359943.929,
'! pool_views_reference.csv, made by pool_views_reference.R), rounded to the tables' formats;
'! the window's caption and bar 866 as the window rules give them.
'! fixture: system/testdata/grunfeld.csv
'! env: ZOLVIN_TEST_COMMANDS=1
'! mask: s/^Date: .*Time: .*$/Date: DATE   Time: TIME/
create a 1935 1954
read grunfeld.csv 31
pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10
p.ls(f) inv? value? capital?
p.stats inv?
p.residcov
p.representations
show p
_window
