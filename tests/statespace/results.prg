'! status: nonzero
'! Results: the members and result series of the Nile local level model after ML (the
'! commands of estimation.prg): the log likelihood, the Akaike criterion and C(2) as members,
'! the one-step predictions of the level as a vector (the 1970 element), the smoothed level as
'! a series by MAKESTATES (its 1871 value), and @MEANDEP without its signal index, error 804.
'! The expected output is written by statespace/testdata/make_results_statsmodels.py from the
'! peer's figures (statsmodels at its own estimates, ml_statsmodels.csv) in the "%.12g" of a
'! displayed scalar; the figures the flat likelihood leaves open between two maximisers (C(2)
'! beyond its fifth decimal, the level beyond its fourth) are masked. The error is typed by hand.
'! Group: statespace.
'! fixture: statespace/testdata/nile.csv
'! mask: s/^\(Scalar  = 7\.34869\)[0-9]*$/\1x/; s/^\(Scalar  = 816\.7541\)[0-9]*$/\1x/; s/^\(Scalar  = 1111\.9912\)[0-9]*$/\1x/
create a 1871 1970
read nile.csv 1
sspace ss1
ss1.append @signal nile = sv1 + [var = exp(c(1))]
ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]
ss1.append param c(1) 9.6 c(2) 7.3
ss1.ml(c=1e-8)
= ss1.@logl
= ss1.@aic
= ss1.c(2)
vector v = ss1.@pred_state
= v(100)
ss1.makestates(t=smooth) lev
= @elem(lev, "1871")
= ss1.@meandep
