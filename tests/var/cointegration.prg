'! The Johansen test on a group and on a VAR over the fixture
'! var/coint/testdata/johansen_fixture.csv (90 observations of Y1, Y2, Y3; Y1 and Y3 tied by one
'! relation). The first process tests the group G and the VAR V (lags 1 2) with case C and lagged
'! differences 1 to 1, stores the SAVE= matrix JM and saves. Every number is a peer's, to the
'! digits shown: eigenvalues 0.314696 0.084319 0.020082, trace 42.79144 9.536822 1.785176 and
'! maximum-eigenvalue statistics, the eigenvectors (b' S11 b = I) and S01 b are urca's ca.jo
'! (var/coint/testdata/johansen_fixture_cajo.txt: lambda, Vorg_j, W_j / Vorg_1j; each column's
'! sign the program's), the relations normalized on Y1 (rank 1: 1 0.017295 -0.804482 with standard
'! errors 0.02505 0.02257; rank 2) with their adjustment coefficients and errors and the log
'! likelihoods -305.9994 -289.3721 -285.4963 -284.6037 by rank are gretl's vecm
'! (johansen_fixture_gretl.txt); the critical values are Osterwald-Lenum's (1992). The group's
'! test shows the same normalized blocks as the VAR's. The second process loads the file and tests
'! V with case C alone: the lags 1 to 1 come from the settings the VAR kept, not from its own lags
'! 1 2. The date and time of the tables are written DATE and TIME. Group: var.
'! fixture: var/coint/testdata/johansen_fixture.csv
'! part: first
'! creates: coint.zf1
create u 90
read johansen_fixture.csv 3
group g y1 y2 y3
g.coint(c, 1)
var v.ls 1 2 y1 y2 y3
v.coint(c, 1, save=jm)
show jm
save coint
'! part: second
load coint
v.coint(c)
