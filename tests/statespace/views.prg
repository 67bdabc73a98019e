'! Views of the Nile local level model after ML (the commands of estimation.prg): the
'! coefficient structure as texts and as values, the initial state (the diffuse prior: mean 0,
'! variance NA), the final state's covariance, the covariance of the standardized one-step
'! residuals, and the Wald test of C(1) = 9.6. The expected output is written by hand: the
'! structure of a random walk seen through one signal (T = Z = 1, no constants), the prior of a
'! diffuse state, and the peer's figures in the tables' formats: the final variance is the square
'! of nile_final_rmse (statespace/testdata/ml_statsmodels.csv), the residual variance
'! nile_residcov (views_statsmodels.csv, from make_views_statsmodels.py), and the Wald
'! statistic (nile_c1 - 9.6)^2 / nile_se_c1^2 with its chi-square(1) probability
'! erfc(sqrt(W / 2)). Digits the flat likelihood leaves open between two maximisers are masked.
'! fixture: statespace/testdata/nile.csv
'! mask: s/^\(    SV1       5630\.8\)[0-9]*$/\1xx/
create a 1871 1970
read nile.csv 1
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
ss1.append param c(1) 9.6 c(2) 7.3
ss1.ml(c=1e-8)
ss1.structure
ss1.structure(v)
ss1.stateinit
ss1.statefinal(c)
ss1.residcov
ss1.wald c(1)=9.6
