#!/bin/sh
# robust_covariance_counts.sh: White (H) and Newey-West (N) standard errors with as many
# observations as coefficients give error 29 at estimation, from every least-squares road and
# whatever the data; the ordinary covariance at n = k is estimated with NA standard errors and its
# table shows; the session goes on. The commands and the reasons for each expected value are in
# robust_covariance_counts.cmds; the table's date and time are written DATE and TIME.
# Group: equation. Usage: robust_covariance_counts.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" --max-errors 30 < "$here/robust_covariance_counts.cmds" > raw 2> err
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1 after the failed lines"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/robust_covariance_counts.out" out || fail "standard output differs"
diff -u "$here/robust_covariance_counts.err" err || fail "standard error differs"
exit $status
