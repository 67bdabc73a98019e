'! Klein's model I (system/testdata/klein_data.csv, 1921-1941) with its identities X = CONS + I
'! + G, P = X - T - WP and W = WP + WG substituted, estimated by full-information maximum
'! likelihood from PARAM values at the maximum that system/testdata/fiml_reference.R finds (R's
'! optim, then Newton steps on the analytic score to a gradient below 1e-11): the coefficients,
'! standard errors (the inverse of the information A - C'V^-1 C) and @LOGL are R's, formatted by
'! tests/system/sysfiml_expected.py. MAKERESIDS with three names writes each equation's residuals
'! at the estimates (their squares sum to the equation's SSR); JACOBIAN(V) shows the Jacobian of
'! the residuals by CONS, I and WP at the estimates, the same at every observation (no "(t = "); MAKEENDOG makes the
'! group KGROUP of CONS, I and WP.
'! fixture: system/testdata/klein_data.csv
create a 1920 1941
read klein_data.csv 14
system klein
klein.append cons = c(1) + c(2)*(cons + i + g - t - wp) + c(3)*plag + c(4)*(wp + wg)
klein.append i = c(5) + c(6)*(cons + i + g - t - wp) + c(7)*plag + c(8)*klag
klein.append wp = c(9) + c(10)*(cons + i + g) + c(11)*xlag + c(12)*trend
klein.append param c(1) 18.343272183442277 c(2) -0.23238876623288957 c(3) 0.38567309010205281 c(4) 0.80184433916246378 c(5) 27.263865763102245 c(6) -0.80100602595382941 c(7) 1.051852141335063 c(8) -0.14809906304019854 c(9) 5.7942875805242444 c(10) 0.23411763978311753 c(11) 0.28467668022872877 c(12) 0.2348346571073085
klein.fiml(c=1e-10)
= @round(klein.@coefs(1) * 1e6) / 1e6
= @round(klein.@stderrs(1) * 1e6) / 1e6
= @round(klein.@coefs(2) * 1e6) / 1e6
= @round(klein.@stderrs(2) * 1e6) / 1e6
= @round(klein.@coefs(3) * 1e6) / 1e6
= @round(klein.@stderrs(3) * 1e6) / 1e6
= @round(klein.@coefs(4) * 1e6) / 1e6
= @round(klein.@stderrs(4) * 1e6) / 1e6
= @round(klein.@coefs(5) * 1e6) / 1e6
= @round(klein.@stderrs(5) * 1e6) / 1e6
= @round(klein.@coefs(6) * 1e6) / 1e6
= @round(klein.@stderrs(6) * 1e6) / 1e6
= @round(klein.@coefs(7) * 1e6) / 1e6
= @round(klein.@stderrs(7) * 1e6) / 1e6
= @round(klein.@coefs(8) * 1e6) / 1e6
= @round(klein.@stderrs(8) * 1e6) / 1e6
= @round(klein.@coefs(9) * 1e6) / 1e6
= @round(klein.@stderrs(9) * 1e6) / 1e6
= @round(klein.@coefs(10) * 1e6) / 1e6
= @round(klein.@stderrs(10) * 1e6) / 1e6
= @round(klein.@coefs(11) * 1e6) / 1e6
= @round(klein.@stderrs(11) * 1e6) / 1e6
= @round(klein.@coefs(12) * 1e6) / 1e6
= @round(klein.@stderrs(12) * 1e6) / 1e6
= @round(klein.@logl * 1e6) / 1e6
klein.makeresids r1 r2 r3
= @round(@abs(@sumsq(r1) - klein.@ssr(1)) * 1e6) / 1e6
= @round(@abs(@sumsq(r2) - klein.@ssr(2)) * 1e6) / 1e6
= @round(@abs(@sumsq(r3) - klein.@ssr(3)) * 1e6) / 1e6
klein.jacobian(v)
klein.makeendog kgroup
show kgroup
