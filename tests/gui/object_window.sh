#!/bin/sh
# object_window.sh: an object window on zolvin-gui (Qt's offscreen platform). X's window shows
# its sheet under its bar; the menu id of Stats (1003) shows the histogram and statistics in
# the same window, and a click on the bar's Sheet button (1000) brings the sheet back; from the
# line graph (1001) a click on Stats (1003) shows them again, the histogram painted by the
# graph's paint thread before the picture is taken. Each state's "_window" text names the
# window and its bar; "_grab" writes the main window, which must match the committed reference
# (at most 0.5 % of its pixels differing by more than 48 in a channel): the sheet under the
# bar's buttons, then the histogram and statistics. A second session pictures the "Delete
# Untitled" question and the Objects popup (see below). A mismatch keeps the picture and a
# difference image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: object_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create macro a 1990 1995' \
    -e 'series x = @trend' -e 'show x' -e '_menu 1003' -e '_window' \
    -e '_click 1000' -e '_window' -e '_grab sheet.png' -e '_menu 1001' -e '_click 1003' \
    -e '_window' -e '_grab stats.png' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"

# Both states are in the same window: its caption and the bar of what it shows.
[ "$(grep -c '^Series: X   Workfile: MACRO$' out)" -eq 3 ] || fail "X's window: $(cat out)"
grep -q '^View Procs Objects Print Name Freeze Sample Genr Sheet Stats Ident Line Bar$' out ||
    fail "the series bar is not shown with the statistics"
grep -q '^View Procs Objects Print Name Freeze Transform Edit+/- Smpl+/- Label+/- Wide+- InsDel Title Sample Genr$' out ||
    fail "the sheet's bar is not shown after the click on Sheet"

# A popup and a question on the desktop run modally: "_GRABMODAL" pictures each over the main
# window while it is up, then answers it. An untitled series window makes CLOSE of MACRO ask
# "Delete Untitled SERIES?" (asked on the desktop, as the line after "_GRABMODAL" asks); Cancel
# keeps MACRO and the window open. The Objects popup of the series window, after a click on Objects, then
# chooses Freeze Output: the sheet's frozen copy comes in a new table window.
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create macro a 1990 1995' \
    -e 'series x = @trend' -e 'show x' -e 'series' -e '_grabmodal question.png Cancel' \
    -e 'close macro' -e '_window' -e '_grabmodal objects.png Freeze Output' -e '_click 274' \
    -e '_window' -e exit > out 2> err
rc=$?
# Cancel ends CLOSE with the silent error, so that line, and the session, fail.
[ "$rc" -eq 1 ] || fail "modal session: exit status $rc: $(cat err)"
[ -s question.png ] && [ -s objects.png ] || fail "the question or the popup was not pictured"
[ "$(grep -c '^Series: UNTITLED   Workfile: MACRO$' out)" -eq 1 ] ||
    fail "Cancel did not keep MACRO and the untitled window: $(cat out)"
grep -q '^Table: UNTITLED   Workfile: MACRO$' out || fail "Freeze Output made no table: $(cat out)"
grep -A 6 '^Table: UNTITLED' out | grep -q '^ 1990       NA$' ||
    fail "the frozen table is not the sheet's copy: $(cat out)"

compare_picture sheet.png "$here/object_window_sheet.png" \
    stats.png "$here/object_window_stats.png" \
    question.png "$here/object_window_question.png" \
    objects.png "$here/object_window_objects.png"
exit $status
