'! args: --max-errors 10
'! status: 1
' test_counts_beyond_sample: the residual and specification tests refuse a count the sample cannot
' carry before building their auxiliary regression (error 29, the end result the regression would
' reach): AUTO(7000) and RESET(7000) killed the program (the stack ran out while the auxiliary
' regression of 7000 terms was built), ARCHTEST(7000) built its text term by term. The limits
' by hand on 100 observations and 2 coefficients: AUTO needs 2 + p <= 100, RESET 2 + p <= 100,
' ARCHTEST 2p + 1 <= 100 (p observations have no lagged squares). The session goes on.
' group: equation
create u 100
rndseed 3
series x = nrnd
series y = 1 + x + nrnd
equation e.ls y c x
' 1. lines 14 to 18: refused
e.auto(7000)
e.reset(7000)
e.archtest(7000)
e.auto(99)
e.archtest(50)
= e.@ncoef
