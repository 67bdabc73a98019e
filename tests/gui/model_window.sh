#!/bin/sh
# model_window.sh: the model window on zolvin-gui (Qt's offscreen platform) over Klein's model I
# (model/testdata/klein.csv): "show klein" opens the model's window, pictured with its bar; Solve
# (menu id 212) opens the "Model Solution" sheet, whose first page "_GRABMODAL" pictures before
# answering OK, and the solve runs; the workfile saved as k2 holds the solution, which the
# terminal program reads back: CN_0 in 1941 is R's dynamic solution 69.7775757311677
# (model/testdata/klein_solve.R) rounded to the default seven digits. Each picture must match
# its committed reference in model_window/ (at most 0.5 % of its pixels differing by more than
# 48 in a channel); a mismatch keeps the picture and a difference image in KEEP. Without a
# display the test is skipped (status 77). Group: gui.
# Usage: model_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 90
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
fixed="$here/model_window"
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=1024\r\nH=768\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../model/testdata/klein.csv" klein.csv
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1920 1941' \
    -e 'read klein.csv 12' -e 'model klein' \
    -e 'klein.append cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w' \
    -e 'klein.append inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)' \
    -e 'klein.append wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a' \
    -e 'klein.append @identity x = cn + inv + g' -e 'klein.append @identity p = x - tx - wp' \
    -e 'klein.append @identity k = k(-1) + inv' -e 'klein.append @identity w = wp + wg' \
    -e 'smpl 1921 1941' -e 'show klein' -e '_grab window.png' -e '_grabmodal sheet.png OK' \
    -e '_menu 212' -e 'save k2' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s window.png ] && [ -s sheet.png ] || fail "the window or the sheet was not pictured: $(cat err)"
[ -s k2.zf1 ] || fail "k2 was not saved: $(ls) $(cat err)"
# The solution in the saved workfile, read by the terminal program.
zolvin="$(dirname "$gui")/zolvin"
[ -x "$zolvin" ] || zolvin="$(dirname "$gui")/../zolvin"
"$zolvin" -e 'load k2' -e '=@elem(cn_0, "1941")' -e exit > solved 2> err ||
    fail "reading k2: $(cat err)"
grep -q '69.77758' solved || fail "CN_0 in 1941 is not 69.77758: $(cat solved) $(cat err)"
compare_picture window.png "$fixed/window.png" \
    sheet.png "$fixed/sheet.png"
exit $status
