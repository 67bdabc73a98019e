#!/bin/sh
# ss_endog_graph.sh: the signal series of a state-space object drawn at the terminal by
# ENDOG(G): one line graph of both signals, never estimated (the view needs only the text).
# Then ENDOG without the option: the spreadsheet of the two series as text. Group: graph.
# Usage: ss_endog_graph.sh ZOLVIN
#
# The size is worked by hand from the layout, not taken from the program: a single graph's frame
# of 4 by 3 inches is 384 by 288 pixels at 96 dots per inch, with axis labels, legend and margins
# under 2 inches (192 pixels) each way. The sheet's values are those the program's SERIES lines
# define: sin(0) = 0 and cos(0) = 1 at the first observation, sin(0.2) = 0.198669331 and
# cos(1/7) = 0.989813260 at the second (nine decimals).
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cat > ss_endog_graph.prg <<'PROGRAM'
create u 50
series y1 = sin(@trend/5)
series y2 = cos(@trend/7)
sspace ss3
ss3.append @signal y1 = sv1 + [var = 1]
ss3.append @signal y2 = sv1 + sv2 + [var = 1]
ss3.append @state sv1 = 0.5*sv1(-1) + [var = 1]
ss3.append @state sv2 = sv2(-1) + [var = 1]
ss3.endog(g)
ss3.endog
PROGRAM

"$zolvin" ss_endog_graph.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"
folder=$(pwd -P)
grep -q "^$folder/GRAPH01.png\$" out || fail "no picture listed: $(cat out)"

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
within GRAPH01.png 384 $((384 + 192)) 288 $((288 + 192))
# The sheet: a header naming both signals, then the first two observations.
grep -q 'Y1.*Y2' out || fail "the sheet names no Y1 and Y2: $(cat out)"
grep -q '^ *1  *0\.000000  *1\.000000$' out || fail "observation 1 differs: $(cat out)"
grep -q '^ *2  *0\.198669  *0\.989813$' out || fail "observation 2 differs: $(cat out)"
exit $status
