'! Klein's model I (the KleinI data of R's systemfit, system/testdata/klein_data.csv, 1921-1941)
'! estimated as a system by 3SLS with the seven instruments (the output table) and by iterated
'! SUR (its coefficients, standard errors, equation statistics, determinant and residual
'! covariance printed). Every figure comes from R 4.2.2 with systemfit 1.1-28: the file
'! system/testdata/system_estimation_reference.csv written by system_estimation_reference.R
'! (methods 3SLS, SUR-I and LS-AR); tests/system/sysest_expected.py formats R's figures into
'! sysest.out, rounded to the digits printed here. The estimated system is stored in a database
'! with its coefficients and covariance as objects and fetched into a new workfile: the
'! differences are exactly 0. Then an equation with an AR(1) term by LS, through its
'! one-equation system: R's conditional least squares (BFGS at a tight tolerance, method LS-AR);
'! by TSLS, it agrees with the same line estimated as a system (both converged to 1e-12); an MA
'! term is refused (87).
'! fixture: system/testdata/klein_data.csv
'! args: --max-errors 5
'! status: 1
'! creates: kdb.zdb
'! mask: s/after: [0-9]* weight matrices, [0-9]* total coef$/after: W weight matrices, N total coef/
create a 1920 1941
read klein_data.csv 14
system klein
klein.append cons = c(1) + c(2)*p + c(3)*plag + c(4)*w
klein.append i = c(5) + c(6)*p + c(7)*plag + c(8)*klag
klein.append wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend
klein.append inst g t wg trend klag plag xlag
klein.3sls
klein.output
= @round(klein.@coefs(1) * 1e8) / 1e8
sym v = klein.@coefcov
vector b = klein.@coefs
dbcreate kdb
store(d=kdb) klein v b
klein.sur(i, c=1e-12)
= @round(klein.@coefs(1) * 1e6) / 1e6
= @round(klein.@coefs(2) * 1e6) / 1e6
= @round(klein.@coefs(3) * 1e6) / 1e6
= @round(klein.@coefs(4) * 1e6) / 1e6
= @round(klein.@coefs(5) * 1e6) / 1e6
= @round(klein.@coefs(6) * 1e6) / 1e6
= @round(klein.@coefs(7) * 1e6) / 1e6
= @round(klein.@coefs(8) * 1e6) / 1e6
= @round(klein.@coefs(9) * 1e6) / 1e6
= @round(klein.@coefs(10) * 1e6) / 1e6
= @round(klein.@coefs(11) * 1e6) / 1e6
= @round(klein.@coefs(12) * 1e6) / 1e6
= @round(klein.@stderrs(1) * 1e6) / 1e6
= @round(klein.@stderrs(2) * 1e6) / 1e6
= @round(klein.@stderrs(3) * 1e6) / 1e6
= @round(klein.@stderrs(4) * 1e6) / 1e6
= @round(klein.@stderrs(5) * 1e6) / 1e6
= @round(klein.@stderrs(6) * 1e6) / 1e6
= @round(klein.@stderrs(7) * 1e6) / 1e6
= @round(klein.@stderrs(8) * 1e6) / 1e6
= @round(klein.@stderrs(9) * 1e6) / 1e6
= @round(klein.@stderrs(10) * 1e6) / 1e6
= @round(klein.@stderrs(11) * 1e6) / 1e6
= @round(klein.@stderrs(12) * 1e6) / 1e6
= @round(klein.@r2(1) * 1e6) / 1e6
= @round(klein.@ssr(1) * 1e6) / 1e6
= @round(klein.@dw(1) * 1e6) / 1e6
= @round(klein.@r2(2) * 1e6) / 1e6
= @round(klein.@ssr(2) * 1e6) / 1e6
= @round(klein.@dw(2) * 1e6) / 1e6
= @round(klein.@r2(3) * 1e6) / 1e6
= @round(klein.@ssr(3) * 1e6) / 1e6
= @round(klein.@dw(3) * 1e6) / 1e6
= @round(klein.@detresid * 1e6) / 1e6
klein.residcov
create a 1920 1941
fetch(d=kdb) klein v b
= @max(@abs(klein.@coefcov - v))
= @max(@abs(klein.@coefs - b))
= @round(klein.@coefs(1) * 1e8) / 1e8
read klein_data.csv 14
equation e1.ls(c=1e-12) cons = c(1) + c(2)*p + c(3)*w + [ar(1)=c(4)]
= @round(e1.@coefs(1) * 1e6) / 1e6
= @round(e1.@coefs(4) * 1e8) / 1e8
= @round(e1.@stderrs(1) * 1e7) / 1e7
= @round(e1.@stderrs(4) * 1e8) / 1e8
equation e2.tsls(c=1e-12) cons = c(1) + c(2)*p + c(3)*w + [ar(1)=c(4)] @ g t wg plag
vector b2 = e2.@coefs
system s
s.append cons = c(1) + c(2)*p + c(3)*w + [ar(1)=c(4)]
s.append inst g t wg plag
s.tsls(c=1e-12)
= @max(@abs(s.@coefs - b2)) < 1e-9
equation e3.ls cons = c(1) + c(2)*p + c(3)*w + [ma(1)=c(4)]
