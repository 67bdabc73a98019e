#!/bin/sh
# exact_fit_saved.sh: an equation with as many observations as coefficients, saved and printed in
# a new process. Over y = 1, 3, 2 the explicit equation y = c(1)*y(-1) + c(2) has two
# observations for two coefficients. With Newey-West standard errors it is error 29 at
# estimation and no equation E3 is made; by ordinary least squares E0 fits exactly (by hand:
# 3 = c(1) + c(2) and 2 = 3 c(1) + c(2) give c(1) = -0.5, c(2) = 3.5; mean of y 2.5, its S.D.
# sqrt(0.5) = 0.707107) with NA standard errors, no degrees of freedom being left. A second
# process loads the saved workfile and prints E0. The table's date and time are written DATE
# and TIME. Group: equation. Usage: exact_fit_saved.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. The first process: error 29 on line 4 only, and the workfile t3.zf1 saved.
"$zolvin" --max-errors 5 < "$here/exact_fit_saved_save.cmds" > save.out 2> save.err
rc=$?
[ "$rc" -eq 1 ] || fail "saving: exit status $rc, expected 1 after the failed line"
[ "$(cat save.err)" = "line 4: Insufficient number of observations for Newey-West covariance: 2 observations, needs more than 2" ] ||
    fail "saving: errors: $(cat save.err)"
[ -f t3.zf1 ] || fail "no t3.zf1 after SAVE: $(ls)"

# 2. The second process loads it and prints E0; no E3 was saved.
"$zolvin" < "$here/exact_fit_saved_load.cmds" > raw 2> load.err
rc=$?
[ "$rc" -eq 0 ] || fail "loading: exit status $rc: $(cat load.err)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > load.out
diff -u "$here/exact_fit_saved_load.out" load.out || fail "standard output differs"
[ -s load.err ] && fail "loading: errors: $(cat load.err)"
exit $status
