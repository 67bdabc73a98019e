#!/bin/sh
# cointegration.sh: the Johansen test on a group and on a VAR over the fixture
# var/coint/testdata/johansen_fixture.csv (90 observations of Y1, Y2, Y3; Y1 and Y3 tied by one
# relation). The first process tests the group G and the VAR V (lags 1 2) with case C and lagged
# differences 1 to 1, stores the SAVE= matrix JM and saves. Every number is a peer's, to the
# digits shown: eigenvalues 0.314696 0.084319 0.020082, trace 42.79144 9.536822 1.785176 and
# maximum-eigenvalue statistics, the eigenvectors (b' S11 b = I) and S01 b are urca's ca.jo
# (var/coint/testdata/johansen_fixture_cajo.txt: lambda, Vorg_j, W_j / Vorg_1j; each column's
# sign the program's), the relations normalized on Y1 (rank 1: 1 0.017295 -0.804482 with
# standard errors 0.02505 0.02257; rank 2) with their adjustment coefficients and errors and
# the log likelihoods -305.9994 -289.3721 -285.4963 -284.6037 by rank are gretl's vecm
# (johansen_fixture_gretl.txt); the critical values are Osterwald-Lenum's (1992). The group's
# test shows the same normalized blocks as the VAR's. The second process loads the file and
# tests V with case C alone: the lags 1 to 1 come from the settings the VAR kept, not from its
# own lags 1 2. The date and time of the tables are written DATE and TIME. Group: var.
# Usage: cointegration.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/coint/testdata/johansen_fixture.csv" .

# 1. Test the group and the VAR, keep the matrix, save.
"$zolvin" < "$here/cointegration_first.cmds" > raw 2> first.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "first: exit status $rc"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > first.stdout
diff -u "$here/cointegration_first.out" first.stdout || fail "first: standard output differs"
[ ! -s first.stderr ] || fail "first: standard error: $(cat first.stderr)"
[ -f coint.zf1 ] || fail "no coint.zf1 after SAVE"

# 2. Load in a second process and test with the kept settings.
"$zolvin" < "$here/cointegration_second.cmds" > raw 2> second.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "second: exit status $rc"
[ ! -s second.stderr ] || fail "second: standard error: $(cat second.stderr)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > second.stdout
diff -u "$here/cointegration_second.out" second.stdout || fail "second: standard output differs"
exit $status
