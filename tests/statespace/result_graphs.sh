#!/bin/sh
# result_graphs.sh: the result graphs of a state-space object shown at the terminal as
# pictures. A program (statespace/testdata/graphs/result_graphs.prg) estimates Nile's local
# level and shows SIGNALGRAPHS(T=PRED), the one-step prediction of NILE from 1872 (the diffuse
# start dropped) between its bands of two standard errors, titled "One-step-ahead NILE Signal
# Prediction" (GRAPH01), and RESIDS, the standardized residual on the left axis with its zero
# line, actual and predicted on the right, titled "One-step-ahead NILE" (GRAPH02). Standard
# output lists the pictures in order; each matches its committed reference, looked at once by
# eye (at most 0.5 % of its pixels differing by more than 48 in a channel). Group: statespace.
# Usage: result_graphs.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
references="$here/../../statespace/testdata/graphs"
cp "$here/../../statespace/testdata/nile.csv" .
cp "$references/result_graphs.prg" result_graphs.prg

"$zolvin" result_graphs.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
printf '%s\n' GRAPH01.png GRAPH02.png > expected
diff -u expected paths || fail "the listed paths differ"

for name in GRAPH01 GRAPH02; do
    [ -s "$name.png" ] || { fail "$name.png not written"; continue; }
    share=$("$zolvin" -e "_comparepicture $name.png $references/$name.png" 2> err | tail -n 1)
    awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
        fail "$name.png differs from its reference in a share of $share of its pixels $(cat err)"
done
exit $status
