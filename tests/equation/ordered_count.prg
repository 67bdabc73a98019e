'! An ordered logit and a negative binomial count model typed as commands over the 500
'! observations of the ordered and count fixture (equation/testdata/ordered_count_fixture.csv,
'! read into a workfile). The tables must equal the golden ones: every number of them is the
'! reference script's (equation/testdata/ordered_count_reference.txt, made by
'! ordered_count_reference.R) rounded to the table's format, the limit points under "Limit Points"
'! and SHAPE under "Mixture Parameter"; = EQ1.@LOGL and = EQ2.@LOGL show the log likelihoods to 12
'! digits. A count of -1 at observation 7 stops the third estimation at the screening with error
'! 612, naming the observation. The date and time of the tables' header are written DATE and TIME.
'! fixture: equation/testdata/ordered_count_fixture.csv
'! args: --max-errors 5
'! status: nonzero
create u 500
read ordered_count_fixture.csv 5
equation eq1.ordered(d=l) y x1 x2
eq1.output
= eq1.@logl
equation eq2.count(d=b) yc c x1 x2
eq2.output
= eq2.@logl
series yn = yc
smpl 7 7
genr yn = -1
smpl @all
equation eq3.count yn c x1 x2
