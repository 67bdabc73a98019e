#!/bin/sh
# graph_kinds.sh: graphs a user keeps. A program reads the Nile flows and R's Lake Huron levels
# (equation/testdata/lakehuron.csv, written by lakehuron_reference.R there; 1875-1970 of them,
# within the Nile's range), names a line graph (GRAPH G1.LINE),
# freezes a bar view (FREEZE(G2)), shows the two merged (MERGE), freezes a multiple line graph of
# a group (G.LINE(M)) and shows the residual graph of an equation; it saves and loads the workfile
# and shows G3, G1 and G2 as read back. The multiple and the residual graph match their committed
# references (at most 0.5 % of the pixels differing by more than 48 in a channel); the loaded
# workfile holds the three graphs. Group: graph. Usage: graph_kinds.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
references="$here/../../graph/testdata/kinds"
cp "$here/../../graph/testdata/nile.csv" nile.csv
cp "$here/../../equation/testdata/lakehuron.csv" lakehuron.csv
cp "$references/kinds.prg" kinds.prg

# 1. The program runs to its end; the pictures in the order they were shown.
"$zolvin" kinds.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
printf '%s\n' GRAPH01.png EQ1_RESID.png G3.png G1.png G2.png > expected
diff -u expected paths || fail "the listed paths differ"

# 2. The multiple graph (read back from the file) and the residual graph against their references.
for name in G3 EQ1_RESID; do
    [ -s "$name.png" ] || { fail "$name.png not written"; continue; }
    share=$("$zolvin" -e "_comparepicture $name.png $references/$name.png" 2> err | tail -n 1)
    awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
        fail "$name.png differs from its reference in a share of $share of its pixels $(cat err)"
done

# 3. The saved file read again: the three graphs are there, named, and MERGE of a graph and a
#    series is refused with error 73.
printf 'load t\nshow g2\nmerge g1 nile\n' > again.prg
"$zolvin" again.prg > out 2> err
[ "$?" -ne 0 ] || fail "the merge of a graph and a series did not fail"
grep -q 'Your list contains more than one type of Object' err || fail "merge error: $(cat err)"
[ "$(grep -c 'G2.png$' out)" -eq 1 ] || fail "G2 not shown after LOAD: $(cat out)"
exit $status
