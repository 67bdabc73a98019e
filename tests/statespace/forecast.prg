'! status: nonzero
'! Forecast: the local level model of the Nile flow with its variances fixed (irregular 15099,
'! level 1469.1), run by ML over 1871-1950 (one filter pass), forecast dynamically over
'! 1951-1970 with standard errors (the 1951 forecast and the 1970 standard error), then four
'! years ahead window by window (the 1951 forecast, made from the state of 1948); in a program
'! FORECAST without words is the batch-mode error 80. The figures were written by hand from
'! statsmodels' (statespace/testdata/make_forecast_statsmodels.py: dynamic, dynamic_se and
'! nstep4 of forecast_statsmodels.csv) in the "%.12g" of a displayed scalar.
'! Group: statespace.
'! fixture: statespace/testdata/nile.csv
create a 1871 1970
read nile.csv 1
sspace ss4
ss4.append @signal nile = sv1 + [var = 15099]
ss4.append @state sv1 = sv1(-1) + [var = 1469.1]
smpl 1871 1950
ss4.ml
smpl 1951 1970
ss4.forecast @signal nf @signalse nse
= @elem(nf, "1951")
= @elem(nse, "1970")
ss4.forecast(m=n, n=4) @signal nf4
= @elem(nf4, "1951")
ss4.forecast
