#!/bin/sh
# linear_estimation.sh: least squares and two-stage least squares typed as commands over a
# saved workfile of five observations, x = 1..5 and y = x + (-1)^x, z = x^2. Group: equation.
# Usage: linear_estimation.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. The first process makes the series and saves the workfile ls5.zf1.
"$zolvin" < "$here/linear_estimation_save.cmds" > save.out 2> save.err
rc=$?
[ "$rc" -eq 0 ] || fail "saving: exit status $rc: $(cat save.err)"

# 2. The second loads it and estimates. By hand: x has mean 3 and sum of squared deviations
#    10, y mean 2.8 and 14.8, their cross products 10: LS gives C(1) = -0.2, C(2) = 1, residuals
#    (-1)^x + 0.2 = -0.8, 1.2, -0.8, 1.2, -0.8, SSR 4.8, @SE sqrt(4.8 / 3) = 1.26491106407,
#    R-squared 1 - 4.8 / 14.8 = 0.675675675676, Durbin-Watson 4 * 2^2 / 4.8 = 3.33333333333,
#    RESID(3) -0.8. TSLS of y on C and z with the instrument x (C joins it) is exactly
#    identified: the z coefficient is 10 / 60, x and z's cross products being 60; C holds it.
#    Errors: weights x - 3 sum to 0 (640), two copies of x (15), two instruments with C for three
#    regressors (76), and MA terms over a sample with a gap (32) that leave C as it was.
"$zolvin" --max-errors 20 < "$here/linear_estimation_load.cmds" > load.out 2> load.err
rc=$?
[ "$rc" -ne 0 ] || fail "estimating: exit status 0 after failed lines"
diff -u "$here/linear_estimation_load.out" load.out || fail "standard output differs"
diff -u "$here/linear_estimation_load.err" load.err || fail "standard error differs"
exit $status
