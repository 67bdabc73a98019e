'! stderr: any
' arch_group_variance: a group among ARCH's variance regressors stands for its members, as it does
' among the mean equation's regressors: G2 (X and Z) gives the model of X and Z listed one by one,
' the same six coefficients (C, ARCH(1), GARCH(1), X, Z in the variance, C in the mean) and the
' same estimates; an internal error ended the run here before. Both fits run the same steps on
' the same data, so the estimates agree to the last digit
' group: equation
create u 200
rndseed 11
series y = nrnd
series x = @abs(nrnd)
series z = @abs(nrnd)
group g2 x z
equation e1.arch(1,1) y c @ x z
equation e2.arch(1,1) y c @ g2
= e2.@ncoef
= e1.@ncoef
= @abs(e2.@coefs(4) - e1.@coefs(4)) + @abs(e2.@coefs(5) - e1.@coefs(5))
= @abs(e2.@coefs(2) - e1.@coefs(2))
