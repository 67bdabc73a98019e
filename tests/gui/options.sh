#!/bin/sh
# options.sh: the Options menu and print setup on zolvin-gui (Qt's offscreen platform). The
# spreadsheet defaults answered "Multiple columns", labels off and edit mode on write
# "Series Table=14"; the print setup sending output to the text spool file "out" makes out.txt
# in the default folder, and a table printed afterwards goes into it as its text form; the
# window options dialog and the about box (Help/About, menu id 248) are pictured and must match
# the committed references, looked at when they were made (at most 0.5 % of their pixels
# differing by more than 48 in a channel); a mismatch keeps the picture and a difference image
# in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: options.sh ZOLVIN_GUI KEEP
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
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create u 4' \
    -e '_dialog TableDefaults 696=1 691=0 692=1 ok' -e '_menu 269' \
    -e '_dialog PRINTOPT 391=1 402=out ok' -e '_menu 236' \
    -e 'table(1,2) tb' -e 'setcell(tb, 1, 1, "spooled", "l")' -e 'print tb' \
    -e '_grabmodal winopt.png Cancel' -e '_menu 234' \
    -e '_grabmodal about.png OK' -e '_menu 248' -e exit \
    > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
grep -q '^Series Table=14' "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini" ||
    fail "Series Table is not 14: $(cat "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini")"
[ -f out.txt ] || fail "out.txt was not made: $(ls)"
# The spool file, made empty by the setup, holds the table's text form written by hand from
# the text form's rules: two columns of the default 10 characters give a width W of 20; a rule
# of W "=", the row as W + 10 characters with "spooled" left-justified at position 0 and its
# trailing blanks kept, the closing rule, each line ending in CR LF; then the three CR LF
# written after each view.
{
    printf '====================\r\n'
    printf '%-30s\r\n' spooled
    printf '====================\r\n'
    printf '\r\n\r\n\r\n'
} > expected.txt
cmp expected.txt out.txt || fail "out.txt is not the table's text form: $(od -c out.txt | head)"
[ -s winopt.png ] || fail "the dialog was not pictured: $(cat err)"
[ -s about.png ] || fail "the about box was not pictured: $(cat err)"
compare_picture winopt.png "$here/options_window.png" \
    about.png "$here/options_about.png"
exit $status
