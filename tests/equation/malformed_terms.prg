'! args: --max-errors 10
'! status: 1
' malformed_terms: a lag or a PDL count that names no whole number is refused, and nothing is
' estimated; a well-formed lag still estimates
' group: equation (run with --max-errors 10, so that the failing cases do not end the run)
' 1. X = 1 .. 8, Y = 9 1 3 2 5 4 7 6; C(1) = 7 and C(2) = 7 show whether anything was estimated
CREATE U 8
SERIES X = @TREND + 1
SERIES Y
Y.FILL 9, 1, 3, 2, 5, 4, 7, 6
PARAM 1 7 2 7
' 2. a lag of NA: error 132 "NA is not a valid index for X"; C(2) stays 7
ls y c x(na)
= c(2)
' 3. two lags in one term: error 132 "-1,-3 is not a valid index for X"; C(2) stays 7
ls y c x(-1,-3)
= c(2)
' 4. PDL lags or degree with a fraction: error 606 "Integer argument expected"; C(2) stays 7
ls y c pdl(x,4.5,2)
ls y c pdl(x,4,2.5)
= c(2)
' 5. a member list follows the same rule: error 132
GROUP G Y X(NA)
' 6. X(-1) = 1 .. 7 against Y = 1 3 2 5 4 7 6 (observations 2 .. 8): by hand, Sxx = 28 and
'    Sxy = 25, so C(2) = 25/28 and C(1) = 4 - 4*25/28 = 3/7
equation e1.ls y c x(-1)
= c(1)
= c(2)
