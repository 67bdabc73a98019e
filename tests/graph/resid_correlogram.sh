#!/bin/sh
# resid_correlogram.sh: the residual cross-correlograms of a VAR drawn at the terminal as
# pictures. A program on var/testdata/lutkepohl_e1.csv (Lutkepohl's West German investment,
# income and consumption) estimates VAR V of lags 1 and 2 over the differences of the logs and
# shows CORREL(12): nine spike panels "Cor(DLI,DLI(-i))" ... "Cor(DLC,DLC(-i))" in three rows
# of three, each with dotted lines at +-2/sqrt(73) and the zero line, under the title
# "Autocorrelations with 2 Std.Err. Bounds". Then VAR W of DLI alone: one spike panel. Checked
# by eye once; here by size. Group: graph.
# Usage: resid_correlogram.sh ZOLVIN
#
# The sizes are worked by hand from the layout, not taken from the program: each panel keeps a
# single graph's frame of 4 by 3 inches, 384 by 288 pixels at 96 dots per inch, and the panels
# stand in three rows of three, so the nine-panel picture is wider than 3 x 384 and taller than
# 3 x 288 pixels; the labels, titles and margins around a panel stay under 2 inches (192 pixels)
# each way. The single panel is its frame with the same allowance.
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/testdata/lutkepohl_e1.csv" .
cat > resid_correlogram.prg <<'PROGRAM'
create q 1960:1 1982:4
read lutkepohl_e1.csv 3
series dli = dlog(invest)
series dly = dlog(income)
series dlc = dlog(cons)
smpl 1960:1 1978:4
var v.ls 1 2 dli dly dlc
v.correl(12)
var w.ls 1 2 dli
w.correl(4, graph)
PROGRAM

"$zolvin" resid_correlogram.prg > out 2> err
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
