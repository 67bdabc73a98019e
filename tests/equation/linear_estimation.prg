'! Least squares and two-stage least squares typed as commands over a saved workfile of five
'! observations, x = 1..5 and y = x + (-1)^x, z = x^2. Group: equation.
'! part: save
'! stdout: any
'! stderr: any
create u 5
series x = @trend + 1
series y = x + (-1)^x
series z = x^2
save ls5
'! part: load
'! args: --max-errors 20
'! status: nonzero
load ls5
equation e1.ls y c x
= c(1)
= c(2)
= e1.@se
= e1.@r2
= e1.@ssr
= e1.@dw
= resid(3)
equation e2.tsls y c z @ x
= e2.@coefs(2)
ls(w=x-3) y c x
ls y c x x
tsls y c x z @ x
smpl 1 2 4 5
ls y c x ma(1)
= c(2)
