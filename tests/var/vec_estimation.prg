'! A vector error-correction model of the Danish money data (Johansen and Juselius 1990:
'! LRM, LRY, IBO, IDE, 1974Q1-1987Q3, var/coint/testdata/denmark.csv) estimated, shown, turned
'! into relation series, saved and read back by two processes. The first process makes the
'! centred seasonal dummies S1-S3 (@seas(q) - 0.25), estimates the VEC of case B (constant in
'! the relation) with one lagged difference and one relation, shows its output, makes the
'! relation series COINTEQ01 in group CG and shows it, then saves. The second process loads the
'! file, shows the same output, adds a restriction text on a second relation and asks for the
'! restricted estimation with one relation: error 998, a non-zero status. Every number is
'! statsmodels' VECM(deterministic="ci", exog=S1-S3, k_ar_diff=1, coint_rank=1) to the digits
'! shown (var/coint/testdata/vec_denmark_statsmodels.py): the relation and its standard
'! errors, alpha, gamma and the dummies' coefficients with their standard errors times
'! sqrt(53/45) (statsmodels divides by T = 53, the program by T less the 8 regressors of an
'! equation), the log likelihood 669.1154, the equation and system statistics worked by hand
'! from its residuals, and COINTEQ01 = beta' y(-1) + C of statsmodels' beta and det_coef_coint.
'! The date and time of the tables are written DATE and TIME. Group: var.
'! fixture: var/coint/testdata/denmark.csv
'! part: first
'! creates: vec.zf1
create q 1974:1 1987:3
read denmark.csv 8
series s1 = @seas(1) - 0.25
series s2 = @seas(2) - 0.25
series s3 = @seas(3) - 0.25
var v.ec(b, 1) 1 1 lrm lry ibo ide @ s1 s2 s3
v.output
v.makecoint cg
show cg
save vec
'! part: second
'! status: nonzero
load vec
v.output
v.append(coint) b(2,1)=1
v.ec(b, 1, restrict) 1 1 lrm lry ibo ide @ s1 s2 s3
