#!/bin/sh
# store_fetch_dialogs.sh: the store and fetch dialogs on zolvin-gui (Qt's offscreen platform).
# With MACRO made, "store(d=macro) x" opens "Store" (QZDBStore: the database destination reading
# MACRO, "Store X as:" over the names, Yes, Yes to All, No and Cancel); "store(d=macro) g" of a
# group opens "Group Store Options" first (DBGroupStore, before the group's store dialog; the
# settings' default word 238 preset: definition and series as separate objects, the prompt box
# checked, the fetch of both, double precision); "fetch" without names, without a selection and without
# a database opens "Fetch" (QZDBFetch, the .DB destination over the default folder).
# "_GRABMODAL" pictures each and answers No or Cancel, and nothing is stored. Each picture must
# match the committed reference, looked at when it was made (at most 0.5 % of its pixels
# differing by more than 48 in a channel); a mismatch keeps the picture and a difference image
# in KEEP. MACRO's caption, the status bar and the fetch's path show the folder, so the
# session runs in the one that reads the same in every run (enter_shown_folder). Without a
# display the test is skipped (status 77). Group: gui.
# Usage: store_fetch_dialogs.sh ZOLVIN_GUI KEEP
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
    -e 'dbcreate t/macro.zdb as macro' -e 'create q 1960:1 1999:4' -e 'genr x = @trend' \
    -e 'genr y = 1' -e 'group g x y' \
    -e '_grabmodal store.png No' -e 'store(d=macro) x' \
    -e '_grabmodal groupstore.png Cancel' -e 'store(d=macro) g' \
    -e '_grabmodal fetch.png Cancel' -e 'fetch' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
for picture in store groupstore fetch; do
    [ -s "$picture.png" ] || fail "$picture was not pictured: $(cat err)"
done
[ "$(sqlite3 t/macro.zdb 'SELECT count(*) FROM records;')" = "0" ] ||
    fail "a dialog answered No or Cancel stored: $(sqlite3 t/macro.zdb 'SELECT name FROM records;')"
compare_picture store.png "$here/store_fetch_dialogs_store.png" \
    groupstore.png "$here/store_fetch_dialogs_groupstore.png" \
    fetch.png "$here/store_fetch_dialogs_fetch.png"
exit $status
