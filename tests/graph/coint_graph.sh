#!/bin/sh
# coint_graph.sh: the cointegrating relations of a VEC drawn at the terminal as a picture. A
# program on var/coint/testdata/denmark.csv estimates the VEC of LRM, LRY, IBO and IDE with two
# relations (case B, one lagged difference) and shows COINTGRAPH: two line graphs, "Cointegrating
# relation 1" and "2", each with the zero line of its left axis, side by side in one row. Then
# the same with one relation, drawn alone. Group: graph.
# Usage: coint_graph.sh ZOLVIN
#
# The sizes are worked by hand from the layout, not taken from the program: each panel keeps a
# single graph's frame of 4 by 3 inches, 384 by 288 pixels at 96 dots per inch; two panels side
# by side make a picture wider than 2 x 384 pixels and less tall than two panels (2 x 288); the
# axis labels, legends, title and margins around a panel stay under 2 inches (192 pixels) each
# way. The single graph is its frame with the same allowance.
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/coint/testdata/denmark.csv" .
cat > coint_graph.prg <<'PROGRAM'
create q 1974:1 1987:3
read denmark.csv 8
var v.ec(b, 2) 1 1 lrm lry ibo ide
v.cointgraph
var w.ec(b, 1) 1 1 lrm lry ibo ide
w.cointgraph
PROGRAM

"$zolvin" coint_graph.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"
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
within GRAPH01.png $((2 * 384)) $((2 * (384 + 192))) 288 $((2 * 288))
within GRAPH02.png 384 $((384 + 192)) 288 $((288 + 192))
exit $status
