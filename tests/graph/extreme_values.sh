#!/bin/sh
# extreme_values.sh: line graphs of series whose values lie near the largest double (a tick value
# overflowed to infinity and the axis loop never ended, deaf to every signal but SIGKILL) or far
# below 1 finish and write their pictures, each in its own process with a time limit.
# Group: graph. Usage: extreme_values.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

number=0
while read -r values; do
    number=$((number + 1))
    timeout -s KILL 30 "$zolvin" -e 'create u 10' -e 'series x = @trend' -e "x.fill $values" \
        -e 'x.line' > "out$number" 2> "err$number"
    rc=$?
    [ "$rc" -eq 0 ] || fail "$values: exit status $rc (137: it hung): $(cat "err$number")"
    [ -s X_LINE.png ] || fail "$values: no picture"
    rm -f X_LINE.png
done << 'EOF_CASES'
1, 2, 1.59e308
-1.59e308, 0, 1.59e308, 3
1.7976931348623157e308, 1.7976931348623157e308
-1.7976931348623157e308, 5
1e-60, 3e-60, 2e-60, 5e-61
0, 1e-300
EOF_CASES
exit $status
