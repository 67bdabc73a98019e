#!/bin/sh
# resample.sh: runs resample.cmds through zolvin on standard input and compares its output
# and its status lines (no error) with the expected ones.
# Usage: resample.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" < "$here/resample.cmds" > out 2> err
diff -u "$here/resample.out" out || fail "the draws differ"
diff -u "$here/resample.err" err || fail "the status lines differ"
exit $status
