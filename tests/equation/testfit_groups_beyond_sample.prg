'! args: --max-errors 10
'! status: 1
' testfit_groups_beyond_sample: the Hosmer-Lemeshow test of a binary equation refuses more
' quantile groups than observations before allocating them (error 621 naming the 100
' observations): TESTFIT(H, 100000) on 100 observations ended the whole batch run with the fatal
' "Out of memory". The session goes on.
' group: equation
create u 100
rndseed 9
series x = nrnd
series y = x + nrnd > 0
equation eb.logit y c x
' 1. line 12: refused
eb.testfit(h, 100000)
= eb.@ncoef
