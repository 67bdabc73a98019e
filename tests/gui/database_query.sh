#!/bin/sh
# database_query.sh: an advanced query in a database window on zolvin-gui (Qt's offscreen
# platform). dbtool makes t/macro.zdb with quarterly GDP and CPI and the annual record 1GDP (a
# name no workfile object can have, given by the sqlite3 shell); the session opens it, queues
# the AdvancedQuery answers (the detail column freq, the condition freq="q" with its quotes, the
# frequency given by its letter, Descending) and runs the list menu's "Advanced Query" (1012) on
# the active database window. The window's text ("_window", written by hand in
# database_query.out) holds the query "Select name, type, freq Where freq="q" Order By name
# desc", the two quarterly
# entries in descending order and not the annual one; its picture must match the committed
# reference, looked at when it was made (at most 0.5 % of the pixels differing by more than 48
# in a channel). The caption and the status bar show the folder, so the test runs in the one
# that reads the same in every run (enter_shown_folder). A mismatch keeps the picture and a
# difference image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: database_query.sh ZOLVIN_GUI ZOLVIN DBTOOL KEEP
# ctest arguments: zolvin-gui zolvin dbtool output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
zolvin="$2"
dbtool="$3"
keep="$4"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

enter_shown_folder
mkdir -p "$XDG_CONFIG_HOME/zolvin" t
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
printf 'create q 1960:1 1999:4\ngenr gdp=@trend\ngenr cpi=100\nsave t/quarterly\ncreate a 1955 2001\ngenr one=1\nsave t/annual\n' |
    "$zolvin" > make.out 2>&1 || fail "making the workfiles: $(cat make.out)"
"$dbtool" create t/macro.zdb || fail "dbtool create"
"$dbtool" put t/macro.zdb t/quarterly.zf1 gdp cpi || fail "dbtool put gdp cpi"
"$dbtool" put t/macro.zdb t/annual.zf1 one || fail "dbtool put one"
sqlite3 t/macro.zdb "UPDATE records SET name='1GDP' WHERE name='ONE';" ||
    fail "renaming ONE to 1GDP"

QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'dbopen t/macro.zdb' \
    -e '_dialog AdvancedQuery 1150=freq 1151=freq="q" 1154=1 ok' -e '_menu 1012' \
    -e '_window' -e '_grab shot.png' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
# The caption names the folder: WORK stands for it.
sed -n '/^ZDB: MACRO/,$p' out | sed "s|$shown|WORK|" > window.txt
golden "$here/database_query.out" | diff - window.txt || fail "the window's text differs"
compare_picture shot.png "$here/database_query.png"
exit $status
