'! args: --max-errors 10
'! status: 1
' kdensity: the kernel density of X = 1 .. 6 kept in a matrix. The uniform kernel with h = 1
' on 6 points of [0, 7] (step 1.4) counts the values within 1 of each point: 0.5 times the
' count over n h = 6, so 1/12 at the ends and 1/6 inside. The estimate is kept and its graph
' written as the picture GRAPH01.png (run with --max-errors 10).
' group: stats
CREATE U 6
SERIES X = @TREND + 1
X.KDENSITY(K=U, B=1, 6, X, O=DENS)
SHOW DENS
' A user bandwidth of 0 fails the options check in a program (error 80) and keeps nothing.
X.KDENSITY(B=0, O=BAD)
SHOW BAD
