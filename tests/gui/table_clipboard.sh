#!/bin/sh
# table_clipboard.sh: selecting, copying and pasting in a table window on zolvin-gui (Qt's
# offscreen platform), with "Dense Table" 2 in the settings so that table objects are editable.
# 1.5 is typed into A1 of the 3 x 3 table T1; A1:B2 is copied (a table object, a dense table of
# kind 1, copies its numbers as shown, the "CopyFormat" dialog taken as answered with that
# default in batch input): the clipboard holds "Rich Text Format" before the text, and the text
# has 1.5 in the sheet's 10-character best-fit form " 1.5000000" and the empty cells, tabs
# between them and CR LF rows. Then the text "7\t8\n9\t10" is pasted at B2: T1 shows 7 8 and
# 9 10 at B2:C3, each in the same 10-character form.
# The selection of A1:B2 is pictured against the committed reference (at most 0.5 % of the
# pixels differing by more than 48 in a channel); a mismatch keeps the picture and a difference
# image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: table_clipboard.sh ZOLVIN_GUI KEEP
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
printf '[Options]\r\nDense Table=2\r\n[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create u 10' -e 'table(3,3) t1' \
    -e 'show t1' -e '_select A1:B2' -e '_type 1.5' -e '_select A1:B2' -e '_grab selected.png' \
    -e '_menu 24323' -e '_clipboard' -e '_setclipboard 7\t8\n9\t10' -e '_select B2' \
    -e '_menu 24324' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"

# The clipboard after the copy: both formats, the rich text first, then the text's two rows.
printf 'Rich Text Format\nText\n 1.5000000\\t\n\\t\n' > clipboard.expected
sed -n '1,4p' out > clipboard.got
cmp -s clipboard.got clipboard.expected || fail "clipboard after the copy: $(cat out)"

# T1 after the paste: 1.5 in A1, 7 8 in B2:C3's first row, 9 10 in its second.
grep -q '^Table: T1' out || fail "T1's window was not shown: $(cat out)"
grep -Eq '^ *1\.5000000 *$' out || fail "A1 does not hold 1.5: $(cat out)"
grep -Eq '^ +7\.0000000 +8\.0000000 *$' out || fail "B2:C2 do not hold 7 8: $(cat out)"
grep -Eq '^ +9\.0000000 +10\.000000 *$' out || fail "B3:C3 do not hold 9 10: $(cat out)"

compare_picture selected.png "$here/table_clipboard_selected.png"
exit $status
