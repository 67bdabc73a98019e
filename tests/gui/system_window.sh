#!/bin/sh
# system_window.sh: a system's window on zolvin-gui (Qt's offscreen platform). Klein's model I
# over the KleinI data of R's systemfit (system/testdata/klein_data.csv) is estimated by SUR and
# shown; Estimate (204) opens the "SysEstimate" dialog with SUR selected, pictured by
# "_GRABMODAL" over the main window and answered OK: the system is estimated again and its
# window shows the output table ("Estimation Method: Seemingly Unrelated Regression", C(1)
# 15.98052 as R's systemfit SUR gives it, 15.98051973701287) under the caption and bar 861.
# Both pictures must match the committed references (at most 0.5 % of the pixels differing by
# more than 48 in a channel; the table's date and time line, which changes from run to run,
# stays far below that share). A mismatch keeps the picture and a difference image in KEEP. Without a display the test is
# skipped (status 77). Group: gui.
# Usage: system_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

cp "$here/../../system/testdata/klein_data.csv" .
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1920 1941' \
    -e 'read klein_data.csv 14' -e 'system klein' \
    -e 'klein.append cons = c(1) + c(2)*p + c(3)*plag + c(4)*w' \
    -e 'klein.append i = c(5) + c(6)*p + c(7)*plag + c(8)*klag' \
    -e 'klein.append wp = c(9) + c(10)*x + c(11)*xlag + c(12)*trend' \
    -e 'klein.append inst g t wg trend klag plag xlag' -e 'show klein' -e 'klein.sur' \
    -e '_grabmodal dialog.png OK' -e '_menu 204' -e '_window' -e '_grab window.png' \
    -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s dialog.png ] && [ -s window.png ] || fail "the dialog or the window was not pictured"

[ "$(sed -n 1p out)" = "System: KLEIN   Workfile: UNTITLED" ] || fail "caption: $(sed -n 1p out)"
[ "$(sed -n 2p out)" = "View Procs Objects Print Name Freeze MergeText Estimate Spec Stats Resids" ] ||
    fail "bar: $(sed -n 2p out)"
grep -q '^Estimation Method: Seemingly Unrelated Regression$' out ||
    fail "the window does not show the SUR output: $(cat out)"
grep -q '^ *C(1) *15\.98052 ' out || fail "C(1) is not systemfit's SUR figure: $(cat out)"

compare_picture dialog.png "$here/system_window_dialog.png" \
    window.png "$here/system_window_output.png"
exit $status
