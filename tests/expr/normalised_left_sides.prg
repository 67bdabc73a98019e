'! args: --max-errors 20
'! status: 1
' normalised_left_sides: GENR with a left side that is an expression of its target solves it
' for the target; each check divides by zero (error 66) exactly when the values differ
' group: expr (run with --max-errors 20, so that the failing cases do not end the run)
' 1. an annual workfile 1990-1999 with X = 1 .. 10
CREATE A 1990 1999
GENR X = @TREND + 1
' 2. LOG(Y) = X makes Y = EXP(X): the check passes; against EXP(X - 1) it fails (error 66)
GENR LOG(Y) = X
GENR OK1 = 1/(@MAX(@ABS(Y - EXP(X))) < 1E-9)
GENR BAD = 1/(@MAX(@ABS(Y - EXP(X - 1))) < 1E-9)
' 3. 2*Y + 1 = X makes Y = (X - 1)/2; @LOGX(W, 2) = X makes W = 2^X
GENR 2*Y + 1 = X
GENR OK2 = 1/(@MAX(@ABS(Y - (X - 1)/2)) < 1E-12)
GENR @LOGX(W, 2) = X
GENR OK3 = 1/(@MAX(@ABS(W - 2^X)) < 1E-9)
' 4. the target twice on the left, or as the base of @LOGX: error 426
GENR LOG(Y) + LOG(Y(-1)) = X
GENR @LOGX(2, W) = X
