#!/bin/sh
# var_estimation.sh: a VAR estimated, shown, read, saved and read back by two processes of the
# program over the fixture var/testdata/var_estimation_fixture.csv (62 observations of Y1, Y2,
# Y3). The first process estimates VAR V1 with lags 1 and 2 and a constant, shows its output
# table, its log likelihood, the constant of equation 2 and the coefficient count (21), makes
# the residual series RESID01 to RESID03 and shows the residual of Y3 at observation 10, then
# saves. Every number equals var/testdata/var_estimation_reference.txt (exact rational least
# squares, made by var_estimation_reference.py) to the digits shown; the residual 0.963326252645
# is y3(10) less the fitted value of the exact coefficients. The second process loads the file,
# shows the same log likelihood and the Schwarz criterion 9.68598953293 of the reference, then
# fails on the lag pairs 1 2, 2 3 (error 28) and stops with a non-zero status. The date and time
# of the table are written DATE and TIME. Group: var. Usage: var_estimation.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/testdata/var_estimation_fixture.csv" .

# 1. Estimate, show, make residuals, save.
"$zolvin" < "$here/var_estimation_first.cmds" > raw 2> first.stderr
rc=$?
[ "$rc" -eq 0 ] || fail "first: exit status $rc"
sed 's|^ Date: [0-9/]*   Time: [0-9:]*$| Date: DATE   Time: TIME|' raw > first.stdout
diff -u "$here/var_estimation_first.out" first.stdout || fail "first: standard output differs"
[ ! -s first.stderr ] || fail "first: standard error: $(cat first.stderr)"
[ -f vars.zf1 ] || fail "no vars.zf1 after SAVE"

# 2. Load in a second process; the last line fails.
"$zolvin" < "$here/var_estimation_second.cmds" > second.stdout 2> second.stderr
rc=$?
[ "$rc" -ne 0 ] || fail "second: exit status 0 after the failed line"
diff -u "$here/var_estimation_second.out" second.stdout || fail "second: standard output differs"
diff -u "$here/var_estimation_second.err" second.stderr || fail "second: standard error differs"
exit $status
