#!/bin/sh
# graph_commands.sh: graphs styled by their procedures in a program. The program reads the Nile
# flows and R's Lake Huron levels (equation/testdata/lakehuron.csv, written by
# lakehuron_reference.R there; 1875-1970 of them, within the Nile's range), makes a line graph
# G1 of both and a bar graph G2, sets G1's size, left scale, second series, legend, title,
# shade, dates and first legend text, turns G2 into a spike graph and gives it G1 as a
# template, shows both and saves the workfile; a second program loads it and shows both again.
# A multiple graph of the two series takes a scale, a series colour, a size and an alignment in
# each sub-graph and a title of its own. Every run exits 0 and every picture matches its
# reference. Bad words stop a program with their message and a non-zero status. Group: graph.
# Usage: graph_commands.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
references="$here/../../graph/testdata/commands"
cp "$here/../../graph/testdata/nile.csv" nile.csv
cp "$here/../../equation/testdata/lakehuron.csv" lakehuron.csv
cp "$references/styled.prg" "$references/reloaded.prg" "$references/multiple.prg" .

# Compares the picture with its reference: at most 0.5 % of its pixels differ by more than 48.
compare() {
    share=$("$zolvin" -e "_comparepicture $1 $references/$2" 2> err | tail -n 1)
    awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
        fail "$1 differs from $2 in a share of $share of its pixels $(cat err)"
}

# 1. The styled graphs, shown as their pictures.
"$zolvin" styled.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "styled: exit status $rc: $(cat err)"
[ -s styled.zf1 ] || fail "styled.zf1 not written"
compare G1.png G1.png
compare G2.png G2.png
mkdir first && mv G1.png G2.png first/

# 2. Read back from the workfile, the graphs keep every setting the commands made.
"$zolvin" reloaded.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "reloaded: exit status $rc: $(cat err)"
compare G1.png G1.png
compare G2.png G2.png

# 3. The sub-graphs of a multiple graph: two columns of 3 by 2 inch graphs half an inch apart,
# each with its left scale from 0 to 2000, grid lines and its first series red, 2 points wide.
"$zolvin" multiple.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "multiple: exit status $rc: $(cat err)"
compare M.png M.png

# 4. A bad word stops the program at its line with the word's message.
check_error() {
    printf 'load styled\n%s\n' "$1" > bad.prg
    "$zolvin" bad.prg > out 2> err
    rc=$?
    [ "$rc" -ne 0 ] || fail "'$1' exited 0"
    grep -q "$2" err || fail "'$1': expected '$2', got: $(cat err)"
}
check_error 'g1.setelem(2) symbol(0)' 'Illegal graph symbol SYMBOL(0)'
check_error 'g1.options -inbox wobble' 'Invalid graph option WOBBLE'
check_error 'g1.setelem(1) lcolor(255,0)' 'Illegal graph color setting'
check_error 'g1.scale(r) range(1, high)' 'Illegal scale option RANGE(1, HIGH)'
check_error 'g1.dates interval(quarter, 0)' 'Illegal date scale option'
check_error 'g1.type area' 'Illegal graph type AREA'
check_error 'g1.legend pos(middle)' 'Illegal legend option'
check_error 'g1.metafile' 'No file name specified'
exit $status
