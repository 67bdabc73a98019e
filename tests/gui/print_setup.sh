#!/bin/sh
# print_setup.sh: the print setup on zolvin-gui (Qt's offscreen platform). File: Print Setup...
# (menu id 236) opens "Print Setup" over the main window: its printer list, the destination
# choices (printer, frozen objects with their base name, a text spool file), the text and
# graph layouts; "_GRABMODAL" pictures it and answers Cancel. A click on Print (229) in X's
# sheet window asks for the options first (the TXTPRINTOPT form, its spool label "File name:");
# OK prints the sheet as X.pdf in the default folder. Each picture must match the committed
# reference (at most 0.5 % of its pixels differing by more than 48 in a channel); a mismatch
# keeps the picture and a difference image in KEEP. Without a display the test is skipped
# (status 77). With output routed to a text spool file the print goes there instead. Group: gui.
# Usage: print_setup.sh ZOLVIN_GUI KEEP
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
    -e 'series x = @trend' -e 'show x' -e '_grabmodal setup.png Cancel' -e '_menu 236' \
    -e '_grabmodal table.png OK' -e '_click 229' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s setup.png ] && [ -s table.png ] || fail "the print setup was not pictured: $(cat err)"
# Cancel wrote the printer it opened with; OK printed the sheet.
grep -q '^Printer=PDF file' "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini" ||
    fail "no printer in the settings: $(cat "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini")"
[ -s X.pdf ] || fail "the sheet was not printed to X.pdf: $(ls) $(cat err)"
# With output routed to a text spool file (OUTPUT(T)) the same click, answered OK, appends the
# sheet's text to the file and prints nothing.
rm -f X.pdf
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create macro a 1990 1995' \
    -e 'series x = @trend' -e 'output(t) spool' -e 'show x' -e '_grabmodal spool.png OK' \
    -e '_click 229' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "spool session: exit status $rc: $(cat err)"
[ ! -e X.pdf ] || fail "the sheet was printed although output went to spool.txt"
grep -q '^Series: X   Workfile: MACRO$' out || fail "X's window is not addressed: $(cat out)"
grep -q '1995 *5.000000' spool.txt || fail "the sheet is not in spool.txt: $(cat spool.txt)"
compare_picture setup.png "$here/print_setup_dialog.png" \
    table.png "$here/print_setup_table.png"
exit $status
