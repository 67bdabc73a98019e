'! The smaller views of a VAR in one process over the fixture
'! var/testdata/var_estimation_fixture.csv (62 observations of Y1, Y2, Y3). VAR V1 (lags 1 and 2,
'! a constant) shows its representations: the estimation command as stored, the equations with
'! C(i,j) names and with the estimates of var/testdata/var_estimation_reference.txt at ten
'! significant digits (equation Y3 starts "Y3 = - 0.1471189804"); then the residual covariance
'! (0.795211 ... 1.013947, the reference's sigma); MAKEENDOG makes group G1 of Y1, Y2, Y3, shown
'! over observations 1 to 6, and the VAR's endogenous spreadsheet shows the same rows; MAKEMODEL
'! makes model M1 whose text is the one link line ":V1".
'! Group: var.
'! fixture: var/testdata/var_estimation_fixture.csv
create u 62
read var_estimation_fixture.csv 3
var v1.ls 1 2 y1 y2 y3
v1.representations
v1.residcov
v1.makeendog g1
smpl 1 6
show g1
v1.endog
v1.makemodel(m1)
m1.text
