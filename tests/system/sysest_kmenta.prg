'! Kmenta's demand and supply (the Kmenta data of R's systemfit, system/testdata/kmenta.csv) by
'! SUR in mode O: the table, the residual covariance and correlation and the coefficient
'! covariance. Every figure is systemfit's (methodResidCov = "noDfCor"; method SUR of
'! system/testdata/system_estimation_reference.csv, written by system_estimation_reference.R),
'! rounded by hand to the table's formats; the correlation is sigma_12 / sqrt(sigma_11 sigma_22)
'! of those figures. UPDATECOEFS puts the estimates back into C after it was zeroed (C(2) is
'! systemfit's -0.271333279484). The option E is GMM's (730), and iterated SUR fails, since the
'! two equations explain the same series and the residual covariance becomes singular
'! (systemfit: "matrix is exactly singular"): error 15, and the system has no estimates.
'! fixture: system/testdata/kmenta.csv
'! args: --max-errors 5
'! status: 1
create u 20
read kmenta.csv 5
system kmenta
kmenta.append consump = c(1) + c(2)*price + c(3)*income
kmenta.append consump = c(4) + c(5)*price + c(6)*farmprice + c(7)*trend
kmenta.sur
kmenta.output
kmenta.residcov
kmenta.residcor
kmenta.coefcov
c = 0
kmenta.updatecoefs
= c(2)
kmenta.sur(e)
kmenta.sur(i)
= kmenta.@coefs(1)
