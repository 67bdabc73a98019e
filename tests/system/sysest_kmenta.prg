'! Kmenta's demand and supply (the Kmenta data of R's systemfit, system/testdata/kmenta.csv).
'! By SUR in mode O: every coefficient and standard error, each equation's statistics, the
'! determinant, and the residual covariance, correlation and coefficient covariance views. Then
'! LS, WLS, TSLS, WTSLS and 3SLS in mode O (the supply price coefficient, its standard error and
'! the supply SSR) and iterated 3SLS. Every figure comes from R 4.2.2 with systemfit 1.1-28
'! (methodResidCov = "noDfCor"): the file system/testdata/system_estimation_reference.csv written
'! by system_estimation_reference.R; tests/system/sysest_expected.py formats R's figures into
'! sysest_kmenta.out, rounded to the digits printed here; the correlation is
'! sigma_12 / sqrt(sigma_11 sigma_22) of R's covariance. UPDATECOEFS, an action that leaves the
'! window on its view (the coefficient covariance, shown again), puts the estimates back into
'! C after it was zeroed. The option E is GMM's (730), and iterated SUR fails, since the two
'! equations explain the same series and the residual covariance becomes singular (systemfit:
'! "matrix is exactly singular"): error 15, and the system has no estimates.
'! fixture: system/testdata/kmenta.csv
'! args: --max-errors 5
'! status: 1
create u 20
read kmenta.csv 5
system kmenta
kmenta.append consump = c(1) + c(2)*price + c(3)*income
kmenta.append consump = c(4) + c(5)*price + c(6)*farmprice + c(7)*trend
kmenta.append inst income farmprice trend
kmenta.sur
= @round(kmenta.@coefs(1) * 1e6) / 1e6
= @round(kmenta.@stderrs(1) * 1e6) / 1e6
= @round(kmenta.@coefs(2) * 1e6) / 1e6
= @round(kmenta.@stderrs(2) * 1e6) / 1e6
= @round(kmenta.@coefs(3) * 1e6) / 1e6
= @round(kmenta.@stderrs(3) * 1e6) / 1e6
= @round(kmenta.@coefs(4) * 1e6) / 1e6
= @round(kmenta.@stderrs(4) * 1e6) / 1e6
= @round(kmenta.@coefs(5) * 1e6) / 1e6
= @round(kmenta.@stderrs(5) * 1e6) / 1e6
= @round(kmenta.@coefs(6) * 1e6) / 1e6
= @round(kmenta.@stderrs(6) * 1e6) / 1e6
= @round(kmenta.@coefs(7) * 1e6) / 1e6
= @round(kmenta.@stderrs(7) * 1e6) / 1e6
= @round(kmenta.@r2(1) * 1e6) / 1e6
= @round(kmenta.@rbar2(1) * 1e6) / 1e6
= @round(kmenta.@ssr(1) * 1e6) / 1e6
= @round(kmenta.@se(1) * 1e6) / 1e6
= @round(kmenta.@dw(1) * 1e6) / 1e6
= @round(kmenta.@meandep(1) * 1e6) / 1e6
= @round(kmenta.@sddep(1) * 1e6) / 1e6
= @round(kmenta.@r2(2) * 1e6) / 1e6
= @round(kmenta.@rbar2(2) * 1e6) / 1e6
= @round(kmenta.@ssr(2) * 1e6) / 1e6
= @round(kmenta.@se(2) * 1e6) / 1e6
= @round(kmenta.@dw(2) * 1e6) / 1e6
= @round(kmenta.@meandep(2) * 1e6) / 1e6
= @round(kmenta.@sddep(2) * 1e6) / 1e6
= @round(kmenta.@detresid * 1e6) / 1e6
kmenta.residcov
kmenta.residcor
kmenta.coefcov
c = 0
kmenta.updatecoefs
= @round(c(2) * 1e8) / 1e8
kmenta.ls
= @round(kmenta.@coefs(5) * 1e6) / 1e6
= @round(kmenta.@stderrs(5) * 1e6) / 1e6
= @round(kmenta.@ssr(2) * 1e6) / 1e6
kmenta.wls
= @round(kmenta.@coefs(5) * 1e6) / 1e6
= @round(kmenta.@stderrs(5) * 1e6) / 1e6
= @round(kmenta.@ssr(2) * 1e6) / 1e6
kmenta.tsls
= @round(kmenta.@coefs(5) * 1e6) / 1e6
= @round(kmenta.@stderrs(5) * 1e6) / 1e6
= @round(kmenta.@ssr(2) * 1e6) / 1e6
kmenta.wtsls
= @round(kmenta.@coefs(5) * 1e6) / 1e6
= @round(kmenta.@stderrs(5) * 1e6) / 1e6
= @round(kmenta.@ssr(2) * 1e6) / 1e6
kmenta.3sls
= @round(kmenta.@coefs(5) * 1e6) / 1e6
= @round(kmenta.@stderrs(5) * 1e6) / 1e6
= @round(kmenta.@ssr(2) * 1e6) / 1e6
kmenta.3sls(i, c=1e-12, m=1000)
= @round(kmenta.@coefs(4) * 1e6) / 1e6
= @round(kmenta.@coefs(5) * 1e6) / 1e6
kmenta.sur(e)
kmenta.sur(i)
= kmenta.@coefs(1)
