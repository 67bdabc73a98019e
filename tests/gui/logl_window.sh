#!/bin/sh
# logl_window.sh: the likelihood object's window on zolvin-gui (Qt's offscreen platform). The
# probit of Spector and Mazzeo's grade data, estimated once by ML, is shown in its window
# (bar: View Procs Objects Print Name Freeze MergeText Estimate Stats Spec); the menu id of
# Estimate (204) brings up the "MLAdvEst" dialog, pictured by "_GRABMODAL" while it is up and
# answered OK, and the window then shows the estimation output ("_WINDOW" holds its method line).
# Both pictures must match the committed references (at most 0.5 % of the pixels differing by
# more than 48 in a channel): the dialog over the window, then the window with its output. A
# mismatch keeps the picture and a difference image in KEEP. Without a display the test is
# skipped (status 77). Group: gui.
# Usage: logl_window.sh ZOLVIN_GUI KEEP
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
cp "$here/../../system/testdata/spector.csv" .
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create u 32' \
    -e 'read spector.csv 4' -e 'logl l1' \
    -e 'l1.append xb = c(1) + c(2)*gpa + c(3)*tuce + c(4)*psi' \
    -e 'l1.append lf = grade*log(@cnorm(xb)) + (1 - grade)*log(1 - @cnorm(xb))' \
    -e 'l1.append @logl lf' -e 'param c(1) 0 c(2) 0 c(3) 0 c(4) 0' -e 'l1.ml' \
    -e 'show l1' -e '_grabmodal dialog.png OK' -e '_menu 204' -e '_window' \
    -e '_grab window.png' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"

[ -s dialog.png ] || fail "the estimation dialog was not pictured"
grep -q '^Logl: L1   Workfile: UNTITLED$' out || fail "L1's window: $(cat out)"
grep -q '^View Procs Objects Print Name Freeze MergeText Estimate Stats Spec$' out ||
    fail "the likelihood bar is not shown: $(cat out)"
grep -q '^Method: Maximum Likelihood (Marquardt)$' out ||
    fail "the window does not show the estimation output: $(cat out)"

compare_picture dialog.png "$here/logl_window_dialog.png" \
    window.png "$here/logl_window_output.png"
exit $status
