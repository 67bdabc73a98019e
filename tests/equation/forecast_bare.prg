'! FIT and FORECAST typed without an equation forecast the equation estimated last: the D40
'! workfile of the forecasting tests (equation/testdata/forecast_reference.R), EQ2 estimated over
'! 1961 - 1990, then FIT YF and FORECAST YD2 over 1991 - 1995. The golden values are the sums of
'! the reference file's d40 rows over 1991 - 1995 (static and dynamic forecasts), worked by hand
'! and rounded to the scalar's 12 digits; the FIT in a workfile without an equation ends in 25.
'! status: 1
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series yd = 1
smpl 1962 2000
genr yd = 0.5 + 0.6*yd(-1) + x + 0.3*@sin(tt^2)
smpl 1961 1990
equation eq2.ls yd c x yd(-1)
smpl 1991 1995
fit yf
forecast yd2
= @sum(yf)
= @sum(yd2)
create a 1961 2000
fit yf
