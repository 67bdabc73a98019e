'! Runs the program below on standard input and compares its output and its status
'! lines (no error) with the expected ones.
' resample: RESAMPLE of a group and @RESAMPLE of a matrix after RNDSEED, saved and read back.
' The draws equal series/testdata/resample_reference.py's ("program" lines): X_R takes the
' rows 1 2 1 2 4 5 8 9 1 2 of X, MR the rows 9 10 3 4 2 3 9 10 6 7 of G.
CREATE U 10
SERIES X = @TREND + 1
SERIES Y = X * 10
GROUP G X Y
RNDSEED(TYPE=MT) 7
G.RESAMPLE(BLOCK=2, NAME=GB) *_R
MATRIX MR = @RESAMPLE(@CONVERT(G), 0, 2)
SAVE DRAWS
LOAD DRAWS
SHOW GB
= MR
