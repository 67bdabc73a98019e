#!/bin/sh
# graph_print.sh: a graph printed from its window on zolvin-gui (Qt's offscreen platform). A
# click on Print (229) in the window of X's line view asks the graph print options first
# (GRPRINTOPT); answered with the graph layout on its side and OK, the desktop's printer (no
# print queue here, so "PDF file") writes X_LINE.pdf in the default folder: one A4 page
# (PAPERSIZE=a4) of 841.92 x 595.32 points, whose text holds the graph's labels, and the
# settings keep the orientation. Answered Cancel, nothing is printed. The workfile's question at
# the end is answered No. Without a display the test
# is skipped (status 77). Group: gui. Usage: graph_print.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
need_pdf_tools
export PAPERSIZE=a4
# No print queue: the stand-in lpstat lists none.
mkdir -p "$XDG_CONFIG_HOME/zolvin" bin
printf '#!/bin/sh\nexit 1\n' > bin/lpstat
chmod +x bin/lpstat
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"

# Cancel: nothing printed.
PATH="$(pwd)/bin:$PATH" QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
    -e 'create macro a 1990 2001' -e 'series x = @trend^2' -e 'show x.line' \
    -e '_dialog GRPRINTOPT cancel' -e '_click 229' -e '_grabmodal save.png No' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "cancel: exit status $rc: $(cat err)"
[ ! -e X_LINE.pdf ] || fail "printed although the options were cancelled"

# Landscape and OK: the page on its side.
PATH="$(pwd)/bin:$PATH" QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
    -e 'create macro a 1990 2001' -e 'series x = @trend^2' -e 'show x.line' \
    -e '_dialog GRPRINTOPT 346=0 347=1 ok' -e '_click 229' -e '_grabmodal save.png No' -e exit > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "print: exit status $rc: $(cat err)"
[ -s X_LINE.pdf ] || fail "the graph was not printed to X_LINE.pdf: $(ls) $(cat err)"
size=$(pdfinfo X_LINE.pdf | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\) pts.*/\1 \2/p')
[ "$size" = "841.92 595.32" ] || fail "page size $size"
[ "$(pdfinfo X_LINE.pdf | sed -n 's/^Pages: *//p')" = 1 ] || fail "not one page"
# X runs from 0 to 121 over 1990-2001: its axis and the legend are drawn.
pdftotext -layout X_LINE.pdf x.txt || fail "X_LINE.pdf does not read"
for label in 0 40 120 X; do
    grep -qw "$label" x.txt || fail "no $label on the printed page: $(cat x.txt)"
done
grep -q '^Graph Orientation=landscape' "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini" ||
    fail "the orientation is not kept: $(cat "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini")"
ls -A | grep -q '\.tmp$' && fail "a temporary file is left"
exit $status
