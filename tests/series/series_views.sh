#!/bin/sh
# series_views.sh: runs series_views.cmds through zolvin on standard input and compares its
# output, with the date and time of the statistics tables' header written DATE and TIME and the
# working folder of a picture's path WORK, and its
# error lines with the expected ones.
# Usage: series_views.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" --max-errors 5 < "$here/series_views.cmds" > raw 2> err
sed -e 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' -e "s|^$(pwd -P)/|WORK/|" raw > out
diff -u "$here/series_views.out" out || fail "the views' output differs"
diff -u "$here/series_views.err" err || fail "the error lines differ"
exit $status
