#!/bin/sh
# resample.sh: runs resample.cmds through zolvin on standard input and compares its output
# and its (empty) error lines with the expected ones.
# Usage: resample.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

"$zolvin" < "$here/resample.cmds" > out 2> err
diff -u "$here/resample.out" out || fail "the draws differ"
[ ! -s err ] || fail "errors: $(cat err)"
exit $status
