#!/bin/sh
# db_dialogs.sh: the database dialogs on zolvin-gui (Qt's offscreen platform). DBCREATE without
# a name opens the "New Database" specification (the file template: path, server, user,
# password, alias, the search box, the type list without the format that cannot be created, and
# the Browse Files, Browse Registry and Add to Registry buttons); Options: Database Registry
# (menu id 285, sent to the workfile window) opens "Database Registry" over a registry of two entries, its list reading
# "ALIAS = path (ZDB)" with " [search]" for a searched one. "_GRABMODAL" pictures each and
# answers Cancel, which leaves qzDB.ini byte for byte. Each picture must match the committed
# reference, looked at when it was made (at most 0.5 % of its pixels differing by more than 48 in
# a channel); a mismatch keeps the picture and a difference image in KEEP. Without a display the
# test is skipped (status 77). Group: gui.
# Usage: db_dialogs.sh ZOLVIN_GUI KEEP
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
printf 'Search=1\nDefDB=0\n/data/Macro.zdb,MACRO,T,1,,,""\n/data/prices.zdb,PRICES,F,1,,,""\n' \
    > "$XDG_CONFIG_HOME/zolvin/qzDB.ini"
cp "$XDG_CONFIG_HOME/zolvin/qzDB.ini" registry.before
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e '_grabmodal new.png Cancel' \
    -e 'dbcreate' -e 'create u 4' -e '_grabmodal registry.png Cancel' -e '_menu 285' -e exit \
    > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s new.png ] && [ -s registry.png ] || fail "the dialogs were not pictured: $(cat err)"
cmp -s registry.before "$XDG_CONFIG_HOME/zolvin/qzDB.ini" || fail "Cancel changed qzDB.ini"
[ -n "$(ls ./*.zdb 2> /dev/null)" ] && fail "Cancel made a database: $(ls)"
compare_picture new.png "$here/db_dialogs_new.png" \
    registry.png "$here/db_dialogs_registry.png"
exit $status
