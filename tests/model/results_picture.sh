#!/bin/sh
# results_picture.sh: the graph a model's MAKEGRAPH makes is drawn: results.prg (Klein's model
# under a scenario beside the Baseline) shows GR1, the graphs of CN and X, as a picture, which
# must be a PNG file holding more than an empty frame (an empty 465 by 878 frame with its
# background compresses to a few kilobytes; two panels of lines, axes and titles to more than
# eight). Group: model.
# Usage: results_picture.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../model/testdata/klein.csv" .
grep -v "^'!" "$here/results.prg" > results.prg
"$zolvin" < results.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s GR1.png ] || fail "GR1.png not written"
head -c 8 GR1.png | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' || fail "GR1.png is no PNG file"
size=$(wc -c < GR1.png)
[ "$size" -gt 8000 ] || fail "GR1.png holds $size bytes: nothing drawn"
exit $status
