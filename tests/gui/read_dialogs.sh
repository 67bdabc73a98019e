#!/bin/sh
# read_dialogs.sh: the dialogs of an incomplete READ on zolvin-gui (Qt's offscreen platform).
# A READ of a text file without series opens the text import dialog ("ASCII Text Import", the
# file's first bytes in its preview), a READ of an Excel file the import/export dialog ("Excel
# Spreadsheet Import", the upper-left data cell); each is pictured by "_GRABMODAL" and
# cancelled, which reads nothing. The pictures must match the committed references (checked by
# eye when they were made; at most 0.5 % of the pixels differing by more than 48 in a channel).
# Then "_DIALOG" typed in the command window answers the text import dialog as at the terminal
# (two series, one line skipped, one header line): the file's two series are read. A mismatch
# keeps the picture and a difference image in KEEP. Without a display the test is skipped
# (status 77). Group: gui.
# Usage: read_dialogs.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

cp "$here/../foreign/read_dialog_junk.csv" data.csv
printf 'not read: the dialog is cancelled first\n' > book.xls
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e '_grabmodal ascii.png Cancel' -e 'read data.csv' \
    -e '_grabmodal excel.png Cancel' -e 'read book.xls' -e 'show a' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ -s ascii.png ] && [ -s excel.png ] || fail "a dialog was not pictured: $(cat err)"
# Cancelled: no series A was made, so "show a" failed and nothing else did.
[ "$rc" -eq 1 ] || fail "exit status $rc: $(cat err)"
grep -q 'A is not defined' err || fail "a cancelled dialog read something: $(cat err)"

# By hand: the columns of the file below its junk line and its names line.
printf 'A,B\n1,10\n2,20\n3,30\n4,40\n5,50\n6,60\n7,70\n8,80\n9,90\n10,100\n' > expected.csv
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e '_dialog AsciiImport 1811=2 1822=1 1826=1 ok' -e 'read data.csv' \
    -e 'write(d=c) got.csv a b' -e exit > answered.out 2> answered.err
rc=$?
[ "$rc" -eq 0 ] || fail "answered read: exit status $rc: $(cat answered.err)"
cmp -s got.csv expected.csv || fail "the series read: $(cat got.csv)"

compare_picture ascii.png "$here/read_dialogs_ascii.png" \
    excel.png "$here/read_dialogs_excel.png"
exit $status
