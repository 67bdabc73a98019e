#!/bin/sh
# drawsheet.sh: the styles sheet of the graph device drawn by the hidden test command as PNG,
# SVG and PDF. The PNG must match the committed reference (at most 0.5 % of its pixels
# differing by more than 48 in a channel), the SVG be a page of 480 x 352.5 points and the
# PDF one page of that size. Group: graph. Usage: drawsheet.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
reference="$here/../../graph/testdata/styles_96.png"

"$zolvin" -e '_drawsheet styles s.png' -e '_drawsheet styles s.svg' -e '_drawsheet styles s.pdf' \
    > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
for f in s.png s.svg s.pdf; do
    [ -s "$f" ] || fail "$f not written"
done

# The PNG's size from its header: width and height, four bytes each, at byte 16.
size=$(od -An -tu1 -j16 -N8 s.png | tr -s ' ' | sed 's/^ //')
[ "$size" = "0 0 2 128 0 0 1 214" ] || fail "s.png size bytes: $size (640 x 470 expected)"
share=$("$zolvin" -e "_comparepicture s.png $reference" 2> err | tail -n 1)
awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
    fail "s.png differs from the reference in a share of $share of its pixels $(cat err)"

head -c 5 s.pdf | grep -q '^%PDF-' || fail "s.pdf does not start with %PDF-"
grep -a -q '/MediaBox \[ 0 0 480 352.5 \]' s.pdf || fail "s.pdf page size"
[ "$(grep -a -c '/Type /Page$\|/Type /Page ' s.pdf)" -ge 1 ] || fail "s.pdf has no page"
head -n 1 s.svg | grep -q '^<?xml' || fail "s.svg is no XML"
grep -q '<svg [^>]*width="480pt" height="352.5pt"' s.svg || fail "s.svg page size"
tail -n 1 s.svg | grep -q '</svg>' || fail "s.svg is not closed"

# A name without a picture extension is refused with an error.
"$zolvin" -e '_drawsheet styles s.bmp' > out 2> err && fail "s.bmp accepted"
grep -q 'must end in .png, .pdf or .svg' err || fail "s.bmp: $(cat err)"
exit $status
