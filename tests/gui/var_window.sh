#!/bin/sh
# var_window.sh: a VAR's window and its dialogs on zolvin-gui (Qt's offscreen platform). A VAR
# over the fixture var/testdata/var_estimation_fixture.csv (62 observations of Y1, Y2, Y3) is
# estimated with lags 1 and 2 and shown; Estimate (204) opens the "VAR Specification" sheet
# (its Basics page holding the VAR's lists), pictured by "_GRABMODAL" and answered OK: the VAR
# is estimated again and its window shows the output ("Vector Autoregression Estimates").
# IMPULSE, DECOMP and COINT typed without options open "Impulse Responses", "VAR Variance
# Decompositions" and "Johansen Cointegration Test" with the VAR's settings; each is pictured
# (the last cancelled). The pictures must match the committed references (at most 0.5 % of the
# pixels differing by more than 48 in a channel; the output's date and time line stays far below
# that share). A mismatch keeps the picture and a difference image in KEEP. Without a display
# the test is skipped (status 77). Group: gui.
# Usage: var_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cp "$here/../../var/testdata/var_estimation_fixture.csv" .
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create u 62' \
    -e 'read var_estimation_fixture.csv 3' -e 'var v.ls 1 2 y1 y2 y3' -e 'show v' \
    -e '_grabmodal sheet.png OK' -e '_menu 204' -e '_window' -e '_grab window.png' \
    -e '_grabmodal impulse.png OK' -e 'v.impulse' -e '_grabmodal decomp.png OK' -e 'v.decomp' \
    -e '_grabmodal coint.png Cancel' -e 'v.coint' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
for picture in sheet window impulse decomp coint; do
    [ -s $picture.png ] || fail "$picture was not pictured"
done

[ "$(sed -n 1p out)" = "Var: V   Workfile: UNTITLED" ] || fail "caption: $(sed -n 1p out)"
grep -q '^ *Vector Autoregression Estimates$' out ||
    fail "the window does not show the estimation output: $(cat out)"
grep -q '^ *Y1(-1) ' out || fail "the output has no row Y1(-1): $(cat out)"

# compare PICTURE REFERENCE
compare() {
    share=$(QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" \
        -e "_comparepicture $1 $here/$2" -e exit 2> /dev/null | tail -n 1)
    if ! awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }'; then
        fail "$1 differs from $2 in a share of $share of its pixels"
        mkdir -p "$keep" && cp "$1" "$keep/" && cp "$1_difference.png" "$keep/" 2> /dev/null
        echo "kept in $keep"
    fi
}
compare sheet.png var_window_sheet.png
compare window.png var_window_output.png
compare impulse.png var_window_impulse.png
compare decomp.png var_window_decomp.png
compare coint.png var_window_coint.png
exit $status
