#!/bin/sh
# seasonal_graphs.sh: the seasonal graphs as pictures. On the terminal's road, a program on R's
# AirPassengers over 1949:04-1954:12 writes AIR.SEASPLOT and AIR.SEASPLOT(M) as PNG pictures,
# then, over 1949-1960 with the X-12 stand-in program (whose spectra are straight lines),
# SALES.X12(PLOTSPECTRA) stores the spectrum graph GR_SA_SP, which SHOW pictures. On zolvin-gui
# (Qt's offscreen platform) AIR.SEASPLOT opens its window, pictured by "_grab". Each picture
# must match its committed reference, looked at once by eye (at most 0.5 % of the pixels
# differing by more than 48 in a channel); a mismatch keeps it and a difference image in KEEP.
# Without a display the test is skipped (status 77). Group: gui.
# Usage: seasonal_graphs.sh ZOLVIN ZOLVIN_GUI X12_STANDIN KEEP
# ctest arguments: zolvin zolvin-gui x12_standin output
# ctest label: gui
# ctest timeout: 120
# ctest skip: 77
zolvin="$1"
gui="$2"
standin="$3"
keep="$4"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$here/../pictures.sh"

mkdir programs
cp "$standin" programs/x12a
cp "$here/../../seasonal/testdata/air.csv" sales.csv
# AirPassengers' observations 4 to 72 (1949:04-1954:12).
sed -n '1p;5,73p' sales.csv > air.csv
cat > pictures.prg <<'PRG'
create m 1949:04 1954:12
read air.csv 1
air.seasplot
air.seasplot(m)
create m 1949:01 1960:12
read sales.csv 1
rename air sales
sales.x12(plotspectra)
show gr_sa_sp
PRG
ZOLVIN_SEASONALPATH="$work/programs" "$zolvin" pictures.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s err ] && fail "errors were reported: $(cat err)"

QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e exit > /dev/null 2> gui.err
[ $? -eq 2 ] && grep -q "no display" gui.err && { echo "no display: skipped"; exit 77; }
compare_picture AIR_SEASPLOT.png "$here/seasonal_graphs_seasplot.png" \
    AIR_SEASPLOT_M.png "$here/seasonal_graphs_lines.png" \
    GR_SA_SP.png "$here/seasonal_graphs_spectra.png"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create m 1949:04 1954:12' \
    -e 'read air.csv 1' -e 'air.seasplot' -e '_grab desktop.png' -e exit > gui.out 2> gui.err
rc=$?
[ "$rc" -eq 0 ] || fail "zolvin-gui: exit status $rc: $(cat gui.err)"
grep -qi "batch mode\|error" gui.err && fail "an error was shown: $(cat gui.err)"
[ -s desktop.png ] || fail "the window was not pictured"
compare_picture desktop.png "$here/seasonal_graphs_desktop.png"
exit $status
