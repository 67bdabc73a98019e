#!/bin/sh
# object_windows.sh: views of workfile objects are shown in their objects' windows, each printed
# once when shown: two views of one series, a group's views and its redefinition while its window
# is open, then the objects deleted, renamed and closed with the workfile while their windows hold
# views of them. The date and time of the tables' header are written DATE and TIME.
# Usage: object_windows.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" < "$here/object_windows.cmds" > raw 2> err || fail "the program failed"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/object_windows.out" out || fail "the views' output differs"
# Standard error holds the status texts the commands leave, and no error.
diff -u "$here/object_windows.err" err || fail "the status lines differ"
exit $status
