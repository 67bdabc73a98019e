'! Maximum likelihood of the local level model of the Nile flow (statespace/testdata/nile.csv
'! read into a workfile), with the log variances as coefficients, started from the PARAM line
'! and run to the convergence criterion 1e-8; then the estimation output, the gradient summary,
'! the coefficient covariance, the gradient graph, and SAVE; a second process loads the workfile
'! and shows the same output. The expected output was written by hand from the peer's figures
'! (statespace/testdata/make_ml_statsmodels.py: nile_c1, nile_c2, nile_se_*, nile_cov_12,
'! nile_loglik, nile_aic, nile_sc, nile_hq, nile_final_state, nile_final_rmse), rounded to the
'! table's formats. The likelihood is flat along C(2): the figures it does not pin down (the
'! sixth decimal of C(2), the z-statistic of C(1) beyond 56.012, the Root MSE beyond 75.0389)
'! and the gradient sums, zero up to the optimiser's tolerance, are masked, as is the iteration
'! count of the convergence line. The object stored into a database and fetched into a new
'! workfile shows the same output again.
'! fixture: statespace/testdata/nile.csv
'! mask: s/after [0-9]* iterations/after N iterations/; s/7\.34869[0-9]/7.34869x/; s/56\.012[0-9][0-9]/56.012xx/; s/75\.0389[0-9]/75.0389x/; s/^\(     C([12])  \).*/\1 masked/
'! part: save
'! creates: t.zf1 m.zdb
create a 1871 1970
read nile.csv 1
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
ss1.append param c(1) 9.6 c(2) 7.3
ss1.ml(c=1e-8)
ss1.output
ss1.grads
ss1.coefcov
ss1.grads(g)
save t
dbcreate m.zdb as macro
store(d=macro) ss1
'! part: load
load t
ss1.output
dbopen m.zdb as macro
create a 1871 1970
fetch(d=macro) ss1
ss1.output
