'! Runs the program below on standard input and compares its output and its status
'! lines, with the date and time of the statistics tables' header written DATE and TIME.
' matrix_views: FILL, the statistics and correlation views of a matrix, and a frozen statistics
' table saved, read back and shown (the runner writes DATE and TIME for the
' clock's date and time). Worked by hand: C1 = 1 .. 4 (sd sqrt(5/3), kurtosis 2.5625/1.5625,
' JB 4/6 * 1.8496/4), C2 = 2, 4.5, 5, 8 (sum of squared deviations 18.1875), their
' correlation 9.25/sqrt(5 * 18.1875).
CREATE U 10
MATRIX(4,2) M
M.FILL(B=R) 1,2, 2,4.5, 3,5, 4,8
M.STATS
M.COR
FREEZE(MS) M.STATS
SAVE MVIEWS
LOAD MVIEWS
SHOW MS
