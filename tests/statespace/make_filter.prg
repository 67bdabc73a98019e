'! status: nonzero
'! MAKEFILTER after ML of the Nile local level (the commands of estimation.prg): F1's text is
'! the comment line naming SS1 with the date and time (masked), then each line upper-cased
'! after an empty line, with the estimates written in place of C(1) and C(2) ("%.10g") and the
'! PARAM line dropped; F1's ML runs the filter alone at those values: "Method: Kalman filter",
'! no coefficients, and SS1's log likelihood. MAKERESIDS is not available (error 950).
'! The expected output is typed by hand from the peer's figures
'! (statespace/testdata/make_ml_statsmodels.py: nile_c1, nile_c2, nile_loglik,
'! nile_final_state, nile_final_rmse) in the table's formats; the criteria with no parameters
'! are -2 logL / 100, hand-computed. The digits the flat likelihood leaves open (C(2) beyond
'! 7.3486, C(1) beyond 9.60035, Root MSE beyond 75.0389) are masked.
'! fixture: statespace/testdata/nile.csv
'! mask: s/ on [0-9][0-9]\/[0-9][0-9]\/[0-9][0-9] at [0-9][0-9]:[0-9][0-9]$/ on D at T/; s/EXP(9\.60035[0-9]*)/EXP(9.60035x)/; s/EXP(7\.3486[0-9]*)/EXP(7.3486x)/; s/75\.0389[0-9]/75.0389x/
create a 1871 1970
read nile.csv 1
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
ss1.append param c(1) 9.6 c(2) 7.3
ss1.ml(c=1e-8)
ss1.makefilter f1
f1.spec
f1.ml
f1.output
ss1.makeresids
