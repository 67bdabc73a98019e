#!/bin/sh
# statespace_window.sh: the state-space object's window on zolvin-gui (Qt's offscreen platform).
# The Nile local level (statespace/testdata/nile.csv), estimated once by ML, is shown in its
# window (caption "Sspace: SS1   Workfile: NILE", bar: View Procs Objects Print Name Freeze Spec
# Estimate Stats Forecast); the Estimate button (204) brings up the "MLAdvEst" dialog, pictured
# by "_GRABMODAL" while it is up and answered OK, and the window then shows the estimation
# output again (C(1) 9.600353 as statsmodels gives it, 9.6003534). Define State Space (menu item
# 1034) brings up the "Auto-Specification" sheet, pictured and answered Cancel: the window then
# shows the text, unchanged. The pictures must match the committed references (at most 0.5 % of the pixels
# differing by more than 48 in a channel; the output's date and time line stays far below that
# share). A mismatch keeps the picture and a difference image in KEEP. Without a display the
# test is skipped (status 77). Group: gui.
# Usage: statespace_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 90
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../statespace/testdata/nile.csv" .
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1871 1970' \
    -e 'read nile.csv 1' -e 'save nile' -e 'sspace ss1' \
    -e 'ss1.append @signal nile = sv1 + [var = exp(c(1))]' \
    -e 'ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]' \
    -e 'ss1.append param c(1) 9.6 c(2) 7.3' -e 'ss1.ml(c=1e-8)' -e 'show ss1' -e '_window' \
    -e '_grabmodal dialog.png OK' -e '_click 204' -e '_window' -e '_grab window.png' \
    -e '_grabmodal sheet.png Cancel' -e '_menu 1034' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s dialog.png ] && [ -s window.png ] && [ -s sheet.png ] ||
    fail "the dialog, the window or the sheet was not pictured"

[ "$(sed -n 1p out)" = "Sspace: SS1   Workfile: NILE" ] || fail "caption: $(sed -n 1p out)"
[ "$(sed -n 2p out)" = "View Procs Objects Print Name Freeze Spec Estimate Stats Forecast" ] ||
    fail "bar: $(sed -n 2p out)"
[ "$(grep -c '^Method: Maximum likelihood (Marquardt)$' out)" -eq 2 ] ||
    fail "the window does not show the output before and after Estimate: $(cat out)"
# After the sheet's Cancel the window shows the text, as it was.
[ "$(tail -n 3 out)" = "@signal nile = sv1 + [var = exp(c(1))]
@state sv1 = sv1(-1) + [var = exp(c(2))]
param c(1) 9.6 c(2) 7.3" ] || fail "the text after the sheet's Cancel: $(tail -n 5 out)"
grep -q '^ *C(1) *9\.600353 ' out || fail "C(1) is not statsmodels' figure: $(cat out)"

compare_picture dialog.png "$here/statespace_window_dialog.png" \
    window.png "$here/statespace_window_output.png" \
    sheet.png "$here/statespace_window_sheet.png"
exit $status
