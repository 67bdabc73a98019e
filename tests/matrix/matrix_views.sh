#!/bin/sh
# matrix_views.sh: runs matrix_views.cmds through zolvin on standard input and compares its
# output and its status lines, with the date and time of the statistics tables' header written DATE and TIME.
# Usage: matrix_views.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" < "$here/matrix_views.cmds" > raw 2> err
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/matrix_views.out" out || fail "the views' output differs"
# Standard error holds the status texts the commands leave, and no error.
diff -u "$here/matrix_views.err" err || fail "the status lines differ"
exit $status
