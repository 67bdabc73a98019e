#!/bin/sh
# graph_views.sh: graphs shown at the terminal as pictures and printed as PDF pages. A program
# reads R's LakeHuron, Nile and UKgas series into three workfiles (the CSV files written by R:
# equation/testdata/lakehuron_reference.R, graph/testdata/ukgas.R, nile.csv); it shows a line
# graph of the Lake Huron levels (LINE) and the scatter and XY views of a group of the levels
# and their lag; the bar and spike views of the Nile flows, over shorter samples the high-low,
# error-bar and pie views of groups of their lags, prints their line view and shows their
# histogram; then a line graph of the quarterly UK gas consumption.
# Standard output lists each picture's path and the PDF's; every picture matches its committed
# reference (at most 0.5 % of its pixels differing by more than 48 in a channel); the PDF is
# one A4 page. The setting "Graph Picture" makes SVG or PDF pictures; a named graph shows as its
# own picture. Group: graph. Usage: graph_views.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
# The printed page's paper.
export PAPERSIZE=a4
references="$here/../../graph/testdata/views"
cp "$here/../../graph/testdata/nile.csv" nile.csv
cp "$here/../../equation/testdata/lakehuron.csv" lakehuron.csv
cp "$here/../../graph/testdata/ukgas.csv" ukgas.csv
cp "$references/views.prg" views.prg

# 1. The program runs to its end; the paths in the order the graphs were shown.
"$zolvin" views.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
folder=$(pwd -P)
grep -v '^ Range:\|^ Sample:' out | sed "s|^$folder/||" > paths
printf '%s\n' GRAPH01.png G_SCAT.png G_XY.png NILE_BAR.png NILE_SPIKE.png H_HILO.png \
    E_ERRBAR.png E_PIE.png NILE_LINE.pdf NILE_HIST.png GRAPH02.png > expected
diff -u expected paths || fail "the listed paths differ"

# 2. Each picture against its reference.
for name in GRAPH01 NILE_BAR NILE_SPIKE G_SCAT G_XY H_HILO E_ERRBAR E_PIE NILE_HIST GRAPH02; do
    [ -s "$name.png" ] || { fail "$name.png not written"; continue; }
    share=$("$zolvin" -e "_comparepicture $name.png $references/$name.png" 2> err | tail -n 1)
    awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
        fail "$name.png differs from its reference in a share of $share of its pixels $(cat err)"
done

# 3. The printed page: a PDF of one A4 page (595.32 by 841.92 points).
head -c 5 NILE_LINE.pdf | grep -q '^%PDF-' || fail "NILE_LINE.pdf is no PDF"
grep -a -q '/Count 1$' NILE_LINE.pdf || fail "NILE_LINE.pdf does not have one page"
grep -a -q 'MediaBox \[ 0 0 595\.3[0-9]* 841\.9[0-9]* \]' NILE_LINE.pdf || fail "NILE_LINE.pdf is not A4"

# 4. "Graph Picture" svg: the picture is an SVG document.
mkdir -p config/zolvin
printf '[Options]\nGraph Picture=svg\n' > config/zolvin/Zolvin32.ini
"$zolvin" -e 'create a 1871 1970' -e 'read(d=c) nile.csv year nile' -e 'nile.bar' > out 2> err
[ "$?" -eq 0 ] || fail "svg run: $(cat err)"
[ "$(tail -n 1 out)" = "$folder/NILE_BAR.svg" ] || fail "svg path: $(tail -n 1 out)"
head -n 2 NILE_BAR.svg | grep -q '^<svg ' || fail "NILE_BAR.svg does not open an svg element"
[ "$(tail -n 1 NILE_BAR.svg)" = "</svg>" ] || fail "NILE_BAR.svg is not closed"

# 5. "Graph Picture" pdf: the picture is a PDF of one page.
printf '[Options]\nGraph Picture=pdf\n' > config/zolvin/Zolvin32.ini
"$zolvin" -e 'create a 1871 1970' -e 'read(d=c) nile.csv year nile' -e 'nile.spike' > out 2> err
[ "$?" -eq 0 ] || fail "pdf run: $(cat err)"
[ "$(tail -n 1 out)" = "$folder/NILE_SPIKE.pdf" ] || fail "pdf path: $(tail -n 1 out)"
head -c 5 NILE_SPIKE.pdf | grep -q '^%PDF-' || fail "NILE_SPIKE.pdf is no PDF"
grep -a -q '/Count 1$' NILE_SPIKE.pdf || fail "NILE_SPIKE.pdf does not have one page"

# 6. A named graph is kept in the workfile and shows as its picture under its name.
rm -f config/zolvin/Zolvin32.ini
printf 'create a 1871 1970\nread(d=c) nile.csv year nile\ngraph g1.line nile\nshow g1\n' > named.prg
"$zolvin" named.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "named graph: exit status $rc: $(cat err)"
[ "$(tail -n 1 out)" = "$folder/G1.png" ] || fail "named graph path: $(tail -n 1 out)"
exit $status
