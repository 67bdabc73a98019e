#!/bin/sh
# database_window.sh: a database in its own window on zolvin-gui (Qt's offscreen platform). The
# session makes MACRO (typed, its "New Database" specification is answered OK), stores
# quarterly GDP and CPI and annual POP into MACRO and shows it; the window's text
# ("_window": caption, the query, "Displayed: 3 of 3" and the packable space of a fresh file, one
# line per entry, written by hand in database_window.out) and its picture (compared with the committed reference, looked at
# when it was made: at most 0.5 % of the pixels differing by more than 48 in a channel) must
# match. The caption and the status bar show the folder, so the session runs in the one that
# reads the same in every run (enter_shown_folder). A mismatch keeps the picture and a
# difference image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: database_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

enter_shown_folder
mkdir -p "$XDG_CONFIG_HOME/zolvin" t
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e '_grabmodal newdb.png OK' \
    -e 'dbcreate t/macro.zdb as macro' \
    -e 'create q 1960:1 1999:4' -e 'genr gdp = @trend' -e 'genr cpi = 100' \
    -e 'store(d=macro) gdp cpi' -e 'create a 1955 2001' -e 'genr pop = 1' \
    -e 'store(d=macro) pop' -e 'show macro::' -e '_window' -e '_grab shot.png' -e exit \
    > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
# The caption names the folder: WORK stands for it.
sed -n '/^ZDB: MACRO/,$p' out | sed "s|$shown|WORK|" > window.txt
golden "$here/database_window.out" | diff - window.txt || fail "the window's text differs"
compare_picture shot.png "$here/database_window.png"
exit $status
