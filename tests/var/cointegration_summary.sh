#!/bin/sh
# cointegration_summary.sh: the five-model Johansen summary over the fixture
# var/coint/testdata/johansen_fixture.csv (90 observations of Y1, Y2, Y3). The group G with option
# S and the VAR V (lags 1 2) with option F, both with lagged differences 1 to 1, print the same
# summary; the numbers equal var/coint/testdata/johansen_summary_reference.txt (lags 1: log
# likelihoods by rank and model, AIC smallest 6.953947 at model B rank 1, SC smallest 7.404372
# there too; trace selections A-E 0 1 1 1 3, maximum-eigenvalue 0 1 1 1 1). The VAR keeps its
# estimates (@logl the same before and after), and an exogenous text "C" adds nothing. The date
# and time of the tables are written DATE and TIME. Group: var. Usage: cointegration_summary.sh
# ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/coint/testdata/johansen_fixture.csv" .

"$zolvin" < "$here/cointegration_summary.cmds" > raw 2> summary.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > summary.stdout
diff -u "$here/cointegration_summary.out" summary.stdout || fail "standard output differs"
[ ! -s summary.stderr ] || fail "standard error: $(cat summary.stderr)"
exit $status
