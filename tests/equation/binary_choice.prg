'! Logit and probit typed as commands over the 400 observations of the binary choice fixture
'! (equation/testdata/binary_fixture.csv, read into a workfile). The tables must equal the
'! golden ones: every number of them is the reference script's (equation/testdata/binary_reference.txt,
'! made by binary_reference.R) rounded to the table's format, the probit's standard errors those
'! of its Huber/White sandwich, the z probabilities two-sided normal ones of coefficient /
'! standard error; = EQ1.@LOGL shows the log likelihood to 12 digits. A regressor equal to 2y + 1
'! separates the outcomes: the estimation stops with error 619, naming the regressor and the least
'! value it takes where y = 1, and EQ2 stays without estimates. The date and time of the tables'
'! header are written DATE and TIME.
'! fixture: equation/testdata/binary_fixture.csv
'! args: --max-errors 5
'! status: nonzero
create u 400
read binary_fixture.csv 3
equation eq1.logit y c x1 x2
eq1.output
= eq1.@logl
eq1.probit(h) y c x1 x2
eq1.output
= eq1.@logl
series sep = 2 * y + 1
equation eq2
eq2.logit y c sep
eq2.output
