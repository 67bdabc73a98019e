#!/bin/sh
# object_window.sh: an object window on zolvin-gui (Qt's offscreen platform). X's window shows
# its sheet under its bar; the menu id of Stats (1003) shows the histogram and statistics in
# the same window, and a click on the bar's Sheet button (1000) brings the sheet back. Each
# state's "_window" text names the window and its bar; then "_grab" writes the main window,
# which must match the committed reference (at most 0.5 % of its pixels differing by more
# than 48 in a channel): the sheet under the bar's buttons. A mismatch keeps the picture and a difference image in KEEP. Without
# a display the test is skipped (status 77). Group: gui.
# Usage: object_window.sh ZOLVIN_GUI KEEP
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create macro a 1990 1995' \
    -e 'series x = @trend' -e 'show x' -e '_menu 1003' -e '_window' \
    -e '_click 1000' -e '_window' -e '_grab sheet.png' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"

# Both states are in the same window: its caption and the bar of what it shows.
[ "$(grep -c '^Series: X   Workfile: MACRO$' out)" -eq 2 ] || fail "X's window: $(cat out)"
grep -q '^View Procs Objects Print Name Freeze Sample Genr Sheet Stats Ident Line Bar$' out ||
    fail "the series bar is not shown with the statistics"
grep -q '^View Procs Objects Print Name Freeze Transform Edit+/- Smpl+/- Label+/- Wide+- InsDel Title Sample Genr$' out ||
    fail "the sheet's bar is not shown after the click on Sheet"

# compare PICTURE REFERENCE
compare() {
    share=$(QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
        -e "_comparepicture $1 $here/$2" -e exit 2> /dev/null | tail -n 1)
    if ! awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }'; then
        fail "$1 differs from $2 in a share of $share of its pixels"
        mkdir -p "$keep" && cp "$1" "$keep/" && cp "$1_difference.png" "$keep/" 2> /dev/null
        echo "kept in $keep"
    fi
}
compare sheet.png object_window_sheet.png
exit $status
