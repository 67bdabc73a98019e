#!/bin/sh
# plots_sheet.sh: one graph of each plot kind (line with a shade and a line, bar, spike, error
# bar, high-low, XY, XY pairs, pies) drawn by the hidden test command as a PNG picture, which must
# match the committed reference (at most 0.5 % of its pixels differing by more than 48 in a
# channel). Group: graph. Usage: plots_sheet.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
reference="$here/../../graph/testdata/plots_96.png"

"$zolvin" -e '_drawsheet plots p.png' > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s p.png ] || fail "p.png not written"

# The PNG's size from its header: width and height, four bytes each, at byte 16.
size=$(od -An -tu1 -j16 -N8 p.png | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 5 20 0 0 2 228" ] || fail "p.png size bytes: $size (1300 x 740 expected)"
share=$("$zolvin" -e "_comparepicture p.png $reference" 2> err | tail -n 1)
awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
    fail "p.png differs from the reference in a share of $share of its pixels $(cat err)"
exit $status
