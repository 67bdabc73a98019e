#!/bin/sh
# memory_report_view.sh: FREMEM given with -e shows its report as a text view on standard
# output: the report's lines in order with LF line ends, nothing on standard error; each FREMEM
# opens a window of its own that prints its report once.
# Usage: memory_report_view.sh ZOLVIN
zolvin="$1"
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

"$zolvin" -e FREMEM > out 2> err || fail "FREMEM exited non-zero: $(cat err)"
[ ! -s err ] || fail "FREMEM wrote to stderr: $(cat err)"
head -n 1 out | grep -q '^Total Address Space: ' || fail "first line: $(head -n 1 out)"
! grep -q "$(printf '\r')" out || fail "a carriage return reached the terminal"
[ "$(grep -c '^====' out)" -ge 3 ] || fail "the three rules of the report: $(grep -c '^====' out)"
sed -n 6p out | grep -q '^Block Allocation$' || fail "sixth line: $(sed -n 6p out)"

"$zolvin" -e FREMEM -e FREMEM > twice 2> err || fail "FREMEM twice exited non-zero: $(cat err)"
[ ! -s err ] || fail "FREMEM twice wrote to stderr: $(cat err)"
[ "$(grep -c '^Total Address Space: ' twice)" -eq 2 ] ||
    fail "two reports: $(grep -c '^Total Address Space: ' twice)"
[ "$(wc -l < twice)" -eq "$(($(wc -l < out) * 2))" ] || fail "each report printed once"

# More views than the window limit: each shown view's window holds a printed copy, so the
# oldest closes to make room and no view is refused.
set --
for _ in $(seq 45); do set -- "$@" -e FREMEM; done
"$zolvin" "$@" > many 2> err || fail "45 FREMEM exited non-zero: $(cat err)"
[ ! -s err ] || fail "45 FREMEM wrote to stderr: $(head -3 err)"
[ "$(grep -c '^Total Address Space: ' many)" -eq 45 ] ||
    fail "45 reports: $(grep -c '^Total Address Space: ' many)"
exit $status
