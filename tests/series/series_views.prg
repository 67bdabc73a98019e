'! status: 1
'! Runs the program below on standard input and compares its output, with the date
'! and time of the statistics tables' header written DATE and TIME and the working folder of a
'! picture's path WORK, and its error lines with the expected ones.
'! args: --max-errors 5
' series_views: the statistics, covariance and histogram views of series and groups through the
' command road, a frozen statistics table saved and read back
' group: series (the runner writes DATE and TIME for the clock's date and time)
' 1. an annual workfile 1901-1905: A = 1 .. 5, B = 2, 2, 2, 2, 7; the group G of A and B
CREATE A 1901 1905
SERIES A = @TREND + 1
SERIES B = 2
SMPL 1905 1905
GENR B = 7
SMPL @ALL
GROUP G A B
' 2. the statistics table of one series (worked by hand: sd sqrt(10/4), kurtosis 6.8/4,
'    JB 5/6 (1.3^2/4), probability exp(-JB/2))
A.STATS
' 3. the group's table over the common and the individual samples (B: skewness 12/8,
'    kurtosis 52/16, JB 5/6 (2.25 + 0.015625))
G.STATS
G.STATS(IND)
' 4. covariances (divisor n: var A 10/5, var B 20/5, cov 10/5) and pairwise correlations
'    (2/sqrt(8))
G.COV
G.COR(I)
' 5. the histogram is a graph: its picture, named after the series and the view, is written
'    into the working folder and its path printed
HIST A
' 6. STATS of a list: the group's common-sample table
STATS A B
' 7. the unit-root test of 5 observations: the ADF test's lag choice finds them too few
'    (error 29), and nothing after it
A.UROOT
' 8. a frozen statistics table, saved, read back and shown
FREEZE(ST) G.STATS
SAVE VIEWS
LOAD VIEWS
SHOW ST
