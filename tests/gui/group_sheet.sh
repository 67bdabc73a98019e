#!/bin/sh
# group_sheet.sh: the live group sheet on zolvin-gui (Qt's offscreen platform). Over 1990-1999
# X = @TREND (0 to 9) and Y = X^2 make the group G, whose sheet opens with editing off; Edit +/-
# turns it on. 1.5 typed into D3 (the spare column at 1991) makes SER01 with 1.5 at 1991 and NA
# elsewhere; Z typed over X's name (B1) asks "Rename X as Z", answered Yes, so that X becomes Z.
# The sheet then lists Z, Y and SER01: at 1991 Z = 1, Y = 1 and SER01 = 1.5 (worked by hand from
# the definitions). The sheet and the question are pictured against the committed references (at
# most 0.5 % of the pixels differing by more than 48 in a channel); a mismatch keeps the picture
# and a difference image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: group_sheet.sh ZOLVIN_GUI KEEP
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
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1990 1999' \
    -e 'series x = @trend' -e 'series y = x^2' -e 'group g x y' -e 'show g' -e '_menu 481' \
    -e '_select D3' -e '_type 1.5' -e '_select B1' -e '_grabmodal rename.png Yes' -e '_type z' \
    -e 'show g' -e '_grab sheet.png' \
    -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"

# The sheet's header (no spare column in the text form); SER01 holds 1.5 at 1991 and NA at
# 1990 and 1992; Z (the former X) and Y keep their values.
grep -Eq '^ *obs +Z +Y +SER01 *$' out || fail "the sheet does not list Z, Y, SER01: $(cat out)"
grep -Eq '^ *1990 +0(\.0*)? +0(\.0*)? +NA *$' out || fail "the 1990 row differs: $(cat out)"
grep -Eq '^ *1991 +1(\.0*)? +1(\.0*)? +1\.50* *$' out || fail "the 1991 row differs: $(cat out)"
grep -Eq '^ *1992 +2(\.0*)? +4(\.0*)? +NA *$' out || fail "the 1992 row differs: $(cat out)"

compare_picture rename.png "$here/group_sheet_rename.png" \
    sheet.png "$here/group_sheet_sheet.png"
exit $status
