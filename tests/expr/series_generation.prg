'! args: --max-errors 20
'! status: 1
' series_generation: GENR and series assignments over the sample, the one report of errors
' met at observations, the whole-sample statistics and their errors, a sample condition with
' a statistic, DATA and PARAM
' group: expr (run with --max-errors 20, so that the failing cases do not end the run)
' 1. an annual workfile 1990-1999; X = -3 .. 6 (0 at 1993); the status line names the target
CREATE A 1990 1999
GENR X = @TREND - 3
' 2. 1/X is NA at 1993: error 66 once, with the detail saying NA values were written
GENR Y = 1/X
' 3. an assignment to an existing series is series generation: LOG of X <= 0 at 1990-1993
y = log(x)*2 + x(-1)
' 4. 1/X fails at 1993, LOG(X + 3) at 1990: two codes give error 65
GENR Y = 1/X + LOG(X + 3)
' 5. a name that is no object cannot be assigned: error 169
W = X
' 6. statistics: @ELEM outside the range (998), a quantile method above 5 (194) or not whole
'    (606), a group where one series is wanted (156), a bad sample (7)
GENR Y = @ELEM(X, 2001)
GENR Y = @QUANTILE(X, 0.5, 6)
GENR Y = @QUANTILE(X, 0.5, 1.5)
GROUP G X Y
GENR Y = @MEAN(G)
GENR Y = @MEAN(X, "1999 1990")
' 7. the mean of X over 1990-1999 is 1.5: the condition keeps that sample in its text
SMPL 1990 1999 IF X > @MEAN(X)
WF UNTITLED
SMPL @ALL
' 8. D of 400 lags is beyond the 400 coefficients: error 463 naming the function
GENR Y = D(X, 400)
' 9. GENR without an equation in a program: error 80
GENR
' 10. DATA makes the missing series; PARAM sets C(1) and C(2), and C(0) is out of range
DATA X NEWSERIES
PARAM 1 0.5 2 -3
PARAM C(0) 1
