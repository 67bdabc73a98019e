'! An equation with as many observations as coefficients, saved and printed in a new process. Over
'! y = 1, 3, 2 the explicit equation y = c(1)*y(-1) + c(2) has two observations for two
'! coefficients. With Newey-West standard errors it is error 29 at estimation and no equation E3
'! is made; by ordinary least squares E0 fits exactly (by hand: 3 = c(1) + c(2) and 2 = 3 c(1) +
'! c(2) give c(1) = -0.5, c(2) = 3.5; mean of y 2.5, its S.D. sqrt(0.5) = 0.707107) with NA
'! standard errors, no degrees of freedom being left. A second process loads the saved workfile
'! and prints E0. The table's date and time are written DATE and TIME.
'! part: save
'! args: --max-errors 5
'! status: 1
'! stdout: any
'! creates: t3.zf1
create u 3
series y
y.fill 1, 3, 2
equation e3.ls(n) y = c(1)*y(-1) + c(2)
equation e0.ls y = c(1)*y(-1) + c(2)
save t3
'! part: load
load t3
print e0
= e0.@coefs(1)
= e0.@coefs(2)
= e0.@coefcov(1,1)
= @isobject("e3")
