#!/bin/sh
# graph_dialogs.sh: the graph dialogs on zolvin-gui (Qt's offscreen platform). A named line
# graph over a dated workfile is shown and grabbed; its window's view items 5 (add text, menu id
# 1005) and 6 (add a line or shade, 1006) open "Text Labels" and "Lines & Shading", each
# pictured and cancelled (a cancelled new label leaves nothing); then a scripted "Text Labels"
# answer adds "Peak" at the bottom, the workfile is saved and the window grabbed again. A second
# session loads it and shows G1: the second picture must differ from the first and equal the
# reloaded graph's (the main window at a fixed place); the two dialogs must match their
# committed references (at most 0.5 % of the pixels differing by more than 48 in a channel). A
# mismatch keeps the picture and a difference image in KEEP. Without a display the test is
# skipped (status 77). Group: gui.
# Usage: graph_dialogs.sh ZOLVIN_GUI KEEP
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

# Saved before the first picture, so that both sessions' captions name the same file.
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create q 1990 1999' \
    -e 'series x = @trend' -e 'graph g1.line x' -e 'save labelled' -e 'show g1' \
    -e '_grab first.png' -e '_grabmodal text.png Cancel' -e '_menu 1005' \
    -e '_grabmodal shade.png Cancel' -e '_menu 1006' \
    -e '_dialog GRTEXT 500=Peak 505=1 ok' -e '_menu 1005' -e 'save labelled' \
    -e '_grab shot.png' -e exit > out 2> err
rc=$?
mv shot.png second.png 2> /dev/null
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
for picture in first second text shade; do
    [ -s "$picture.png" ] || fail "$picture.png was not written: $(cat err)"
done

# The same command line as the first session's last picture, whose echo the picture shows.
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'load labelled' -e 'show g1' \
    -e '_grab shot.png' -e exit > out 2> err
rc=$?
mv shot.png third.png 2> /dev/null
[ "$rc" -eq 0 ] || fail "reloading: exit status $rc: $(cat err)"
[ -s third.png ] || fail "third.png was not written: $(cat err)"

# share A B: the share of the pixels of A that differ from B.
share() {
    QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e "_comparepicture $1 $2" -e exit \
        2> /dev/null | tail -n 1
}
added=$(share first.png second.png)
kept=$(share second.png third.png)
# The label's few pixels make the first difference; the reloaded graph draws it again.
awk -v s="$added" 'BEGIN { exit !(s != "" && s + 0 > 0.0002) }' ||
    fail "the label changed nothing on the screen (share $added)"
awk -v s="$kept" -v a="$added" 'BEGIN { exit !(s != "" && s + 0 <= a / 10) }' ||
    fail "the reloaded graph differs from the edited one (share $kept against $added)"
compare_picture text.png "$here/graph_dialogs_text.png" \
    shade.png "$here/graph_dialogs_shade.png"
exit $status
