#!/bin/sh
# objects_sheet.sh: the text labels and legends of three small graphs drawn by the hidden test
# command as a PNG picture, which must match the committed reference (at most 0.5 % of its
# pixels differing by more than 48 in a channel). Group: graph. Usage: objects_sheet.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
reference="$here/../../graph/testdata/objects_96.png"

"$zolvin" -e '_drawsheet objects o.png' > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s o.png ] || fail "o.png not written"

# The PNG's size from its header: width and height, four bytes each, at byte 16.
size=$(od -An -tu1 -j16 -N8 o.png | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 2 248 0 0 3 12" ] || fail "o.png size bytes: $size (760 x 780 expected)"
share=$("$zolvin" -e "_comparepicture o.png $reference" 2> err | tail -n 1)
awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
    fail "o.png differs from the reference in a share of $share of its pixels $(cat err)"
exit $status
