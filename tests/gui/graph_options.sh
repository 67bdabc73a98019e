#!/bin/sh
# graph_options.sh: the "Graph Options" sheet on zolvin-gui (Qt's offscreen platform). A graph
# window's view 0 (menu id 1250) opens the sheet on a line graph's Lines & Symbols page, a bar
# graph's Bars & Pies page and a scatter's Type page; the Options menu's graphics
# defaults (menu id 245) open the global sheet on its General page. "_GRABMODAL" pictures each
# sheet and answers Cancel, which leaves each graph as it was. Each picture must match the
# committed reference (at most 0.5 % of its pixels differing by more than 48 in a channel); a
# mismatch keeps the picture and a difference image in KEEP. Without a display the test is
# skipped (status 77). Group: gui.
# Usage: graph_options.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 90
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e 'series x = @trend' -e 'series y = 10 - @trend' -e 'series z = @trend * 2' \
    -e 'graph g1.line x y' -e 'graph g2.bar x y z' -e 'graph g3.scat x y' \
    -e 'show g1' -e '_grabmodal lines.png Cancel' -e '_menu 1250' \
    -e 'show g2' -e '_grabmodal bars.png Cancel' -e '_menu 1250' \
    -e 'show g3' -e '_grabmodal type.png Cancel' -e '_menu 1250' \
    -e '_grabmodal general.png Cancel' -e '_menu 245' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
for picture in lines bars type general; do
    [ -s "$picture.png" ] || fail "the $picture page was not pictured: $(cat err)"
done
compare_picture lines.png "$here/graph_options_lines.png"
compare_picture bars.png "$here/graph_options_bars.png"
compare_picture type.png "$here/graph_options_type.png"
compare_picture general.png "$here/graph_options_general.png"
exit $status
