#!/bin/sh
# procedure_graphs.sh: the graphs of views and procedures of the layers below the graph layer,
# shown at the terminal as pictures. A program (graph/testdata/procedures/procedures.prg) reads
# the Nile flows and shows the flows with their Hodrick-Prescott trend (lambda 1600; GRAPH01),
# the Epanechnikov density with h = 60 on 101 points (GRAPH02) and the normal densities of the
# bracket 30, 60, 90 (GRAPH03); then it estimates the VAR of var_estimation_fixture.csv (lags 1
# and 2) and shows the Cholesky responses of Y1 and Y2 to Y1 and Y2 shocks in four panels with
# their 2 S.E. bands (GRAPH04, whose title ends in the plus-minus sign and "2 S.E."), the
# combined responses of Y1, Y2 and Y3 (GRAPH05) and the decomposition of Y1 in three panels
# (GRAPH06). Standard output lists the pictures in order; each matches its committed reference
# (at most 0.5 % of its pixels differing by more than 48 in a channel). Group: graph.
# Usage: procedure_graphs.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
references="$here/../../graph/testdata/procedures"
cp "$here/../../stats/filters/testdata/nile.csv" "$here/../../var/testdata/var_estimation_fixture.csv" .
cp "$references/procedures.prg" procedures.prg

"$zolvin" procedures.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
printf '%s\n' GRAPH01.png GRAPH02.png GRAPH03.png GRAPH04.png GRAPH05.png GRAPH06.png > expected
diff -u expected paths || fail "the listed paths differ"

for name in GRAPH01 GRAPH02 GRAPH03 GRAPH04 GRAPH05 GRAPH06; do
    [ -s "$name.png" ] || { fail "$name.png not written"; continue; }
    share=$("$zolvin" -e "_comparepicture $name.png $references/$name.png" 2> err | tail -n 1)
    awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
        fail "$name.png differs from its reference in a share of $share of its pixels $(cat err)"
done
exit $status
