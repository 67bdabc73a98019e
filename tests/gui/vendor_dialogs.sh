#!/bin/sh
# vendor_dialogs.sh: the DRI and Haver dialogs on zolvin-gui (Qt's offscreen platform). CFETCH
# without names, with the DRI fixture database in the settings folder, opens "DRI Basic
# Economics Database": Import checked, Display description and Copy to .DB files unchecked, the
# series edit empty. HLABEL GDP with the stand-in Haver library and no database listed opens
# "Haver Database": Display description checked, the database name empty, the series "gdp" in the
# dialog's letter case. "_GRABMODAL" pictures each and answers Cancel.
# Each picture must match the committed reference, looked at when it was made (at most 0.5 % of
# its pixels differing by more than 48 in a channel); a mismatch keeps the picture and a
# difference image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: vendor_dialogs.sh ZOLVIN_GUI KEEP HAVER_STANDIN_LIBRARY
# ctest arguments: zolvin-gui output haver_standin
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
standin="$3"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../foreign/dri/testdata/VTRBSE.DIR" "$here/../../foreign/dri/testdata/"DRI* \
    "$XDG_CONFIG_HOME/zolvin/" || fail "fixture not copied"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 ZOLVIN_HAVERLIBRARY="$standin" \
    ZOLVIN_HAVER_STANDIN_TABLE="$here/../../foreign/haver/testdata/haver_table.txt" \
    "$gui" -e 'create m 1985:1 1986:12' -e '_grabmodal citibase.png Cancel' -e 'cfetch' \
    -e '_grabmodal haver.png Cancel' -e 'hlabel gdp' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s citibase.png ] && [ -s haver.png ] || fail "the dialogs were not pictured: $(cat err)"
compare_picture citibase.png "$here/vendor_dialogs_citibase.png" \
    haver.png "$here/vendor_dialogs_haver.png"
exit $status
