'! args: --max-errors 10
'! status: 1
' forecast: static and dynamic forecasts of a least-squares equation with a lagged dependent
' variable, their evaluation tables, and the errors of a forecast named as the dependent
' variable, of a dependent variable that no longer exists and of a regressor missing throughout
' group: equation (run with --max-errors 10, so that the failing cases do not end the run)
' 1. D40: x = t/10 + sin(t), yd = 0.5 + 0.6 yd(-1) + x + 0.3 sin(t^2), yd(1961) = 1
create a 1961 2000
series tt = @trend(1960)
series x = tt/10 + @sin(tt)
series yd = 1
smpl 1962 2000
yd = 0.5 + 0.6*yd(-1) + x + 0.3*@sin(tt^2)
smpl 1961 1990
equation eq2.ls yd c x yd(-1)
smpl 1991 2000
' 2. static forecasts, evaluated over 1991 - 2000 (testdata/forecast_reference.txt of the
'    equation folder: RMSE 0.191842, MAE 0.159888, MAPE 1.612807, Theil 0.009707, bias
'    0.002223, variance 0.001537, covariance 0.996240)
show eq2.fit(e) yf
' 3. dynamic forecasts reading their own lagged values: RMSE 0.176800, MAE 0.134956, MAPE
'    1.360881, Theil 0.008955, bias 0.005958, variance 0.020061, covariance 0.973980
show eq2.forecast(e) yfd
' 4. the forecasts of 2000: static 12.031558, dynamic 12.030073
= @elem(yf, "2000")
= @elem(yfd, "2000")
' 5. error 42: the forecast named as the dependent variable
eq2.fit yd
' 6. error 6: a dynamic forecast of an equation whose dependent variable no longer exists
smpl 1961 2000
series y4 = yd
smpl 1961 1990
equation eq4.ls y4 c x y4(-1)
smpl 1991 2000
delete y4
eq4.forecast y4f
' 7. error 52: a regressor missing over the whole forecast sample
smpl 1961 2000
series z = x
smpl 1961 1990
equation eqz.ls yd c z
smpl 1991 2000
z = na
eqz.fit zf
