#!/bin/sh
# impulse_picture.sh: the impulse responses of a VAR shown at the terminal as pictures at the
# graph's own size. A program on var/coint/testdata/johansen_fixture.csv (Y1, Y2, Y3) estimates
# a VAR with lags 1 2 and shows the responses of the three series to the three shocks in nine
# panels (option M, bands of 2 S.E.), then the response of Y1 to Y1 in one graph. Group: var.
# Usage: impulse_picture.sh ZOLVIN
#
# The sizes are worked by hand from the layout, not taken from the program: each panel keeps a
# single graph's frame of 4 by 3 inches, 384 by 288 pixels at 96 dots per inch, and the panels
# stand in three rows of three, so the nine-panel picture is wider than 3 x 384 and taller than
# 3 x 288 pixels; the labels, titles and margins around a panel stay under 2 inches (192 pixels)
# each way. The single graph is its frame with the same allowance.
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/coint/testdata/johansen_fixture.csv" .
cat > impulse_picture.prg <<'PROGRAM'
create u 90
read johansen_fixture.csv 3
var v.ls 1 2 y1 y2 y3
v.impulse(10, m, se=a) y1 y2 y3 @ y1 y2 y3
v.impulse(10, se=a) y1 @ y1
PROGRAM

"$zolvin" impulse_picture.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
printf '%s\n' GRAPH01.png GRAPH02.png > expected
diff -u expected paths || fail "the listed paths differ"

# The width and height of a PNG picture (big-endian words at bytes 16 and 20).
size() {
    od -An -tu1 -j16 -N8 "$1" |
        awk '{ printf "%d %d\n", (($1 * 256 + $2) * 256 + $3) * 256 + $4,
                                 (($5 * 256 + $6) * 256 + $7) * 256 + $8 }'
}
# within NAME LOW_WIDTH HIGH_WIDTH LOW_HEIGHT HIGH_HEIGHT: the picture's size lies inside.
within() {
    [ -s "$1" ] || { fail "$1 not written"; return; }
    set -- "$1" "$2" "$3" "$4" "$5" $(size "$1")
    [ "$6" -gt "$2" ] && [ "$6" -lt "$3" ] && [ "$7" -gt "$4" ] && [ "$7" -lt "$5" ] ||
        fail "$1 is $6 x $7 pixels, expected width $2 to $3 and height $4 to $5"
}
within GRAPH01.png $((3 * 384)) $((3 * (384 + 192))) $((3 * 288)) $((3 * (288 + 192)))
within GRAPH02.png 384 $((384 + 192)) 288 $((288 + 192))
exit $status
