#!/bin/sh
# correlogram.sh: runs correlogram.cmds through zolvin on standard input and compares its
# output, with the date and time of the tables' header written DATE and TIME, and its
# error lines with the expected ones.
# Usage: correlogram.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" --max-errors 5 < "$here/correlogram.cmds" > raw 2> err
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/correlogram.out" out || fail "the correlograms' output differs"
diff -u "$here/correlogram.err" err || fail "the error lines differ"
exit $status
