'! A VAR estimated, shown, read, saved and read back by two processes of the program over the
'! fixture var/testdata/var_estimation_fixture.csv (62 observations of Y1, Y2, Y3). The first
'! process estimates VAR V1 with lags 1 and 2 and a constant, shows its output table, its log
'! likelihood, the constant of equation 2 and the coefficient count (21), makes the residual
'! series RESID01 to RESID03 and shows the residual of Y3 at observation 10, then saves. Every
'! number equals var/testdata/var_estimation_reference.txt (exact rational least squares, made by
'! var_estimation_reference.py) to the digits shown; the residual 0.963326252645 is y3(10) less
'! the fitted value of the exact coefficients. The second process loads the file, shows the same
'! log likelihood and the Schwarz criterion 9.68598953293 of the reference, then fails on the lag
'! pairs 1 2, 2 3 (error 28) and stops with a non-zero status. The date and time of the table are
'! written DATE and TIME.
'! fixture: var/testdata/var_estimation_fixture.csv
'! part: first
'! creates: vars.zf1
create u 62
read var_estimation_fixture.csv 3
var v1.ls 1 2 y1 y2 y3
v1.output
= v1.@logl
= v1.c(2,7)
v1.makeresids
= v1.@ncoef
= resid03(10)
save vars
'! part: second
'! status: nonzero
load vars
= v1.@logl
= v1.@sc
v1.ls 1 2 2 3 y1 y2
= v1.@neqn
