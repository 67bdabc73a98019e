'! args: --max-errors 10
'! status: 1
' count_zero_dependent: a count that is 0 at every observation has no Poisson (or negative
' binomial) estimate: the log likelihood rises without end as C falls, so the estimation is refused
' with error 608, as LOGIT, PROBIT and ORDERED refuse a dependent of one value; a count constant
' at 3 still estimates, C = log(3) to 8 digits (the maximum of the Poisson likelihood is at
' exp(C) = mean, by hand), and the session goes on
' group: equation
create u 20
series y = 0
series w = 3
' 1. line 11: refused
equation e.count y c
' 2. a constant non-zero count is a model: C = log 3
equation e3.count w c
= @abs(e3.@coefs(1) - log(3)) < 1e-8
= @isobject("e")
