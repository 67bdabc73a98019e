'! A likelihood object stored in a database and fetched into a new workfile keeps its results
'! (log likelihood, errors, observations), and STORE(I) writes the object's own file with the
'! extension .dbe. The figures are those of logl.prg (R's probit of the grade data,
'! system/testdata/logl_reference.csv, rounded by hand); the scores are numeric here, and at
'! c=1e-6 the run converges to them. The standard error of C(1) is R's outer-product one to six
'! decimals.
'! fixture: system/testdata/spector.csv
'! creates: L1.dbe macro.zdb
create u 32
read spector.csv 4
logl l1
l1.append xb = c(1) + c(2)*gpa + c(3)*tuce + c(4)*psi
l1.append lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - @cnorm(xb))
l1.append @logl lf
l1.ml(c=1e-6)
store(i) l1
dbcreate macro
store(d=macro) l1
create u 32
fetch(d=macro) l1
= l1.@logl
= @round(l1.@stderrs(1) * 1e6) / 1e6
= l1.@regobs
