'! SYS on Klein's model I (the KleinI data of R's systemfit, system/testdata/klein_data.csv):
'! the system is stored as its own file by STORE(I), deleted, and SYS(3) fetches it again from
'! KLEIN.dbs in the working folder and estimates it by 3SLS. C(1), the consumption constant,
'! is R's figure (systemfit 1.1-28, system/testdata/system_estimation_reference.csv:
'! 16.440790064284453) to the twelve digits a display shows. SYS(S) equals the SUR procedure
'! run on the declared system before it was stored and SYS(3) the 3SLS procedure run after it,
'! both exactly (the differences 0) when each starts from the same coefficients (C = 0: the
'! estimators start from the coefficient vector, which moves the last bits). A series name is
'! refused (72), and a system with no file ends the run with the file error naming the path SYS
'! looked for.
'! fixture: system/testdata/klein_data.csv
'! args: --max-errors 5
'! status: nonzero
'! creates: KLEIN.dbs
create a 1920 1941
read klein_data.csv 14
system klein
klein.append cons = c(1) + c(2)*p + c(3)*plag + c(4)*w
klein.append i = c(5) + c(6)*p + c(7)*plag + c(8)*klag
klein.append wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend
klein.append inst g t wg trend klag plag xlag
c = 0
klein.sur
vector bsur = klein.@coefs
store(i) klein
delete klein
c = 0
sys(3) klein
= klein.@coefs(1)
vector b3 = klein.@coefs
c = 0
sys(s) klein
= @max(@abs(klein.@coefs - bsur))
c = 0
klein.3sls
= @max(@abs(klein.@coefs - b3))
series s1
sys(3) s1
sys(3) no
