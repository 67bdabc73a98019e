'! A failed estimation leaves a VAR's earlier results, in the process that estimated it and
'! after a save and a load, over the fixture var/testdata/var_estimation_fixture.csv (62
'! observations of Y1, Y2, Y3). V1 is estimated with lags 1 and 2 and a constant; then three
'! estimations fail: an unknown series (NOSUCH, shown, then the specification sheet that a
'! terminal-less run asks for, cancelled: no message), more coefficients per equation than
'! observations (lags 1 to 40 of two series, 81 coefficients over 22 observations: error 29),
'! unpaired lags (error 28). After each one V1 still shows its log likelihood -247.589068085 and
'! its 21 coefficients, the figures of var/testdata/var_estimation_reference.txt (exact rational
'! least squares, var_estimation_reference.py); the second process loads the file, fails once
'! more and shows the same figures and the Schwarz criterion 9.68598953293 of the reference.
'! args: --max-errors 10
'! status: nonzero
'! fixture: var/testdata/var_estimation_fixture.csv
'! part: first
'! creates: vars.zf1
create u 62
read var_estimation_fixture.csv 3
var v1.ls 1 2 y1 y2 y3
= v1.@logl
v1.ls 1 2 y1 nosuch
= v1.@logl
v1.ls 1 40 y1 y2
= v1.@ncoef
v1.ls 1 y1 y2
= v1.@neqn
save vars
'! part: second
load vars
v1.ls 1 40 y1 y2
= v1.@logl
= v1.@sc
= v1.@ncoef
