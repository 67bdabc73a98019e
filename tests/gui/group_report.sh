#!/bin/sh
# group_report.sh: the dated data table of a group on zolvin-gui (Qt's offscreen platform). Over
# 1990Q1-1992Q4 X = 100, 102, 101, 105, 107, 110, 109, 112, 115, 113, 118, 122 makes the group G,
# whose report (SHOW G.DTABLE) shows for each year a heading row and X's quarters, then the
# annual average: 102.0, 109.5 and 117.0 (R's aggregate, output/testdata/group_report_reference.csv).
# Table options (menu id 2900) opens "Table Options" over it and Row options (2910), on X's row,
# "Series Table Row Description"; "_GRABMODAL" pictures each and answers Cancel, which leaves the
# report as it was. The report and both dialogs are pictured against the committed references,
# looked at when they were made (at most 0.5 % of the pixels differing by more than 48 in a
# channel); a mismatch keeps the picture and a difference image in KEEP. Without a display the
# test is skipped (status 77). Group: gui.
# Usage: group_report.sh ZOLVIN_GUI KEEP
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
printf '[Position]\r\nX=0\r\nY=0\r\nW=1024\r\nH=768\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create q 1990 1992' -e 'series x' \
    -e 'x.fill 100, 102, 101, 105, 107, 110, 109, 112, 115, 113, 118, 122' -e 'group g x' \
    -e 'show g.dtable' -e '_grab report.png' -e '_grabmodal table.png Cancel' -e '_menu 2900' \
    -e '_select A3' -e '_grabmodal entry.png Cancel' -e '_menu 2910' -e '_window' -e exit \
    > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s table.png ] && [ -s entry.png ] || fail "the dialogs were not pictured: $(cat err)"

# The report after both dialogs were cancelled: each year's quarters and its average.
grep -Eq '^X +100\.0 +102\.0 +101\.0 +105\.0 +102\.0 *$' out || fail "the 1990 row differs: $(cat out)"
grep -Eq '^X +107\.0 +110\.0 +109\.0 +112\.0 +109\.5 *$' out || fail "the 1991 row differs: $(cat out)"
grep -Eq '^X +115\.0 +113\.0 +118\.0 +122\.0 +117\.0 *$' out || fail "the 1992 row differs: $(cat out)"

compare_picture report.png "$here/group_report_view.png" \
    table.png "$here/group_report_table.png" \
    entry.png "$here/group_report_entry.png"
exit $status
