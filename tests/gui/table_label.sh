#!/bin/sh
# table_label.sh: a table's Column Width dialog and a series' label view on zolvin-gui (Qt's
# offscreen platform). T1 (3 rows, 2 columns, texts in A1 to A3 and B1) is shown, B2 selected
# and Column Width (menu id 1006) opens "Column Width" over it, proposing the selected column's
# width; "_GRABMODAL" pictures it and answers Cancel, which leaves T1 as it was. GDP's label view
# (SHOW GDP.LABEL over table_label/gdp.zf1, made by table_label/make_gdp.prg, so that its last
# update is fixed) is the two-column table under "Series Description": name GDP, the
# description, units and remark beside their captions. Each picture must match the committed
# reference, looked at when it was made (at most 0.5 % of its pixels differing by more than 48
# in a channel); a mismatch keeps the picture and a difference image in KEEP. Without a display
# the test is skipped (status 77). Group: gui.
# Usage: table_label.sh ZOLVIN_GUI KEEP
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
cp "$here/table_label/gdp.zf1" gdp.zf1
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'load gdp' -e 'table(3,2) t1' \
    -e 't1(1,1) = "a1"' -e 't1(2,1) = "a2"' -e 't1(3,1) = "a3"' -e 't1(1,2) = "b1"' \
    -e 'show t1' -e '_select B2' -e '_grabmodal width.png Cancel' -e '_menu 1006' -e '_window' \
    -e 'show gdp.label' -e '_grab label.png' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s width.png ] || fail "the dialog was not pictured: $(cat err)"

# Cancel left T1's texts; the label view lists GDP's fields beside their captions.
grep -Eq '^ *a1 +b1 *$' out || fail "T1 differs after Cancel: $(cat out)"
grep -Eq '^ *Name: GDP *$' out || fail "no name row: $(cat out)"
grep -Eq '^ *Description: Gross domestic product *$' out || fail "no description: $(cat out)"
grep -Eq '^ *Units: billions *$' out || fail "no units: $(cat out)"
grep -Eq '^ *Remarks: first remark *$' out || fail "no remark: $(cat out)"

compare_picture width.png "$here/table_label_width.png" \
    label.png "$here/table_label_gdp.png"
exit $status
