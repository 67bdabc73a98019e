'! args: --max-errors 10
'! status: 1
' empty_regressor_group: a group without members among the regressors stands for no regressor:
' with nothing else the estimation has no coefficient (error 24, as LS Y alone), not an internal
' error, and the session goes on
' group: equation
' 1. six observations of y; G is an empty group, G2 holds x
create u 6
series y
y.fill 2, 3, 5, 4, 6, 8
series x
x.fill 1, 2, 3, 4, 5, 6
group g
group g2 x
' 2. error 24 "No coefficients specified" from the bare commands, the declaration and TSLS
'    (lines 15 to 18), as from LS Y (line 19)
ls y g
equation e.ls y g
tsls y g @ c
tsls y g @ c x
ls y
' 3. the session goes on: with C the empty group adds nothing (one coefficient, the mean of y
'    28 / 6 = 4.66666666667); G2 gives x's coefficient 19 / 17.5 = 1.08571428571 (by hand: x has
'    squared deviations 17.5 and cross products 19 with y); no E was kept
equation e1.ls y c g
= e1.@ncoef
= e1.@coefs(1)
equation e2.ls y c g2 g
= e2.@ncoef
= e2.@coefs(2)
= @isobject("e")
