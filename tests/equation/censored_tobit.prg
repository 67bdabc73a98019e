'! TOBIT and CENSORED typed as commands over the 400 observations of the censored regression
'! fixture (equation/testdata/censored_fixture.csv, read into a workfile). The tables must equal
'! the golden ones: every number of them is the reference script's
'! (equation/testdata/censored_reference.txt, made by censored_reference.R) rounded to the table's
'! format, the z probabilities two-sided normal ones of coefficient / standard error; = EQ1.@LOGL
'! shows the log likelihood to 12 digits. A dependent variable at 0 throughout leaves the
'! likelihood without a maximum: error 29 names what was found, and EQ3 stays without estimates.
'! The date and time of the tables' header are written DATE and TIME.
'! fixture: equation/testdata/censored_fixture.csv
'! args: --max-errors 5
'! status: nonzero
create u 400
read censored_fixture.csv 8
equation eq1.tobit y c x1 x2
eq1.output
= eq1.@logl
equation eq2.censored(l=lo, r=hi, d=l) yc c x1 x2
eq2.output
= eq2.@logl
series zero = 0
equation eq3.tobit zero c x1 x2
