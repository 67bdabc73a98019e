#!/bin/sh
# var_views.sh: the smaller views of a VAR in one process over the fixture
# var/testdata/var_estimation_fixture.csv (62 observations of Y1, Y2, Y3). VAR V1 (lags 1 and 2, a
# constant) shows its representations: the estimation command as stored, the equations with C(i,j)
# names and with the estimates of var/testdata/var_estimation_reference.txt at ten significant
# digits (equation Y3 starts "Y3 =  - 0.1471189804"); then the residual covariance (0.795211 ...
# 1.013947, the reference's sigma); MAKEENDOG makes group G1 of Y1, Y2, Y3, shown over observations
# 1 to 6, and the VAR's endogenous spreadsheet shows the same rows; MAKEMODEL fails (error 950, no
# models in this version) and the program stops with a non-zero status. Group: var. Usage:
# var_views.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/testdata/var_estimation_fixture.csv" .

"$zolvin" < "$here/var_views.cmds" > views.stdout 2> views.stderr
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after the failed MAKEMODEL"
diff -u "$here/var_views.out" views.stdout || fail "standard output differs"
diff -u "$here/var_views.err" views.stderr || fail "standard error differs"
exit $status
