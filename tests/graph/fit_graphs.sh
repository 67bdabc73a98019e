#!/bin/sh
# fit_graphs.sh: the scatters with fitted curves of the group views LINEFIT, NNFIT and KERFIT,
# shown at the terminal as pictures. A program (graph/testdata/fits/fits.prg) reads R's cars data
# and shows the cubic fit of the stopping distance on speed with its title (GRAPH01), the exact
# LOESS fits of the spans 0.15, 0.3 and 0.45 with the spans on the legend (GRAPH02) and the binned
# Epanechnikov fits of the bandwidths 0.5h, h and 1.5h (GRAPH03): the points as symbols, the
# fits as lines in ascending speed, 3 by 3 inches. Standard output lists the pictures in order;
# each matches its committed reference, looked at once by eye (at most 0.5 % of its pixels
# differing by more than 48 in a channel). Group: graph.
# Usage: fit_graphs.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
references="$here/../../graph/testdata/fits"
cp "$here/../../stats/nonparametric/testdata/cars.csv" .
cp "$references/fits.prg" fits.prg

"$zolvin" fits.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
printf '%s\n' GRAPH01.png GRAPH02.png GRAPH03.png > expected
diff -u expected paths || fail "the listed paths differ"

for name in GRAPH01 GRAPH02 GRAPH03; do
    [ -s "$name.png" ] || { fail "$name.png not written"; continue; }
    share=$("$zolvin" -e "_comparepicture $name.png $references/$name.png" 2> err | tail -n 1)
    awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
        fail "$name.png differs from its reference in a share of $share of its pixels $(cat err)"
done
exit $status
