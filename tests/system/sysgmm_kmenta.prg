'! Kmenta's demand and supply (system/testdata/kmenta.csv) by GMM: the default Bartlett kernel
'! with the Newey-West bandwidth, White's weighting (W) and the mode E (2SLS coefficients, GMM
'! standard errors); every coefficient, standard error and n times the J-statistic (Hansen's J at
'! the reported coefficients) from system/testdata/system_gmm_reference.R, formatted by
'! tests/system/sysgmm_expected.py. MAKERESIDS with two names writes each equation's residuals at
'! the GMM estimates: their squares sum to the equation's SSR.
'! fixture: system/testdata/kmenta.csv
create u 20
read kmenta.csv 5
system kmenta
kmenta.append consump = c(1) + c(2)*price + c(3)*income
kmenta.append consump = c(4) + c(5)*price + c(6)*farmprice + c(7)*trend
kmenta.append inst income farmprice trend
kmenta.gmm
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
= @round(20 * kmenta.@jstat * 1e6) / 1e6
kmenta.gmm(w)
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
= @round(20 * kmenta.@jstat * 1e6) / 1e6
kmenta.gmm(e)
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
= @round(20 * kmenta.@jstat * 1e6) / 1e6
kmenta.gmm
kmenta.makeresids r1 r2
= @round(@abs(@sumsq(r1) - kmenta.@ssr(1)) * 1e6) / 1e6
= @round(@abs(@sumsq(r2) - kmenta.@ssr(2)) * 1e6) / 1e6
