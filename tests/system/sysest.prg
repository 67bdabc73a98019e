'! Klein's model I (the KleinI data of R's systemfit, system/testdata/klein_data.csv, 1921-1941)
'! estimated as a system by 3SLS with the seven instruments, and by iterated SUR; both tables
'! and the first coefficient printed. Every coefficient, standard error, t-statistic,
'! probability (on 63 - 12 degrees of freedom), determinant of the residual covariance and
'! equation statistic is systemfit's (system/testdata/system_estimation_reference.csv, methods
'! 3SLS and SUR-I, written by system_estimation_reference.R), rounded by hand to the table's
'! formats; the residual covariance of iterated SUR likewise. The count of weighting matrices is
'! the iteration's own and is masked. The estimated system is stored in a database with its
'! coefficients and covariance as objects and fetched into a new workfile: the differences are
'! exactly 0. Then an equation with an AR(1) term by LS, through its one-equation system: the
'! coefficients and standard errors of R's conditional least squares (BFGS at a tight
'! tolerance, method LS-AR of the same file), rounded to 8 digits; by TSLS, it agrees with the
'! same line estimated as a system (both converged to 1e-12); an MA term is refused (87).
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
= klein.@coefs(1)
sym v = klein.@coefcov
vector b = klein.@coefs
dbcreate kdb
store(d=kdb) klein v b
klein.sur(i, c=1e-12)
klein.output
= klein.@coefs(1)
klein.residcov
create a 1920 1941
fetch(d=kdb) klein v b
= @max(@abs(klein.@coefcov - v))
= @max(@abs(klein.@coefs - b))
= klein.@coefs(1)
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
