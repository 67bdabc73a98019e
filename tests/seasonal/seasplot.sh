#!/bin/sh
# seasplot.sh: the seasonal graph view at the terminal. A program on R's AirPassengers over
# 1949:04-1954:12 shows AIR.SEASPLOT and AIR.SEASPLOT(M): the two pictures' paths are printed
# and the pictures have the sizes the graphs ask for; FREEZE(G1) keeps the subseries form as G1 of
# the workfile. In a quarterly workfile of seven observations SEASPLOT stops the program with
# 1124 and a non-zero exit. Group: seasonal.
# Usage: seasplot.sh ZOLVIN
#
# The sizes are worked by hand from the layout, not taken from the program: the subseries form
# has a frame of 5 by 2 inches, 480 by 192 pixels at 96 dots per inch; the lines form keeps the
# default 4 by 3 inches (384 by 288 pixels) and puts its legend of one column on the right, so
# its picture is wider than the frame by the legend's width (under 2 inches, 192 pixels); the
# title, labels, axes and margins add under 2 inches (192 pixels) each way.
zolvin="$1"
here=$(cd "$(dirname "$0")/../.." && pwd)
. "$(cd "$(dirname "$0")/.." && pwd)/sandbox.sh"

# AirPassengers' observations 4 to 72 (1949:04-1954:12).
sed -n '1p;5,73p' "$here/seasonal/testdata/air.csv" > air.csv
cat > seasplot.prg <<'PRG'
create m 1949:04 1954:12
read air.csv 1
air.seasplot
air.seasplot(m)
freeze(g1) air.seasplot
show g1
PRG
"$zolvin" seasplot.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > shown
printf "%s\n" AIR_SEASPLOT.png AIR_SEASPLOT_M.png G1.png > expected
diff -u expected shown || fail "the output differs"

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
within AIR_SEASPLOT.png 480 $((480 + 192)) 192 $((192 + 192))
within AIR_SEASPLOT_M.png 384 $((384 + 2 * 192)) 288 $((288 + 192))
within G1.png 480 $((480 + 192)) 192 $((192 + 192))

printf 'create q 1990:1 1991:3\nseries x = @trend\nx.seasplot\n= 1\n' > short.prg
if "$zolvin" short.prg > short.out 2> short.err; then
    fail "a seasonal graph of seven quarters exited 0"
fi
grep -q "Seasonal line graph requires at least 2 years of data" short.err ||
    fail "no 1124: $(cat short.err)"
grep -q "Scalar" short.out && fail "the program went on after the error"
exit $status
