#!/bin/sh
# forecast_dialog.sh: the equation window's Forecast button (212) on zolvin-gui (Qt's offscreen
# platform) opens the "Forecast" dialog. Over the D40 workfile of the forecasting tests, an LS
# equation with a lagged dependent variable shows the FORECASTNE form ("Forecast of YD", Dynamic
# chosen, the name YDF, the sample 1991 2000, GARCH disabled) and a binary equation the FORECAST
# form ("Probability" and the whole index label, Static only, S.E. disabled), each pictured by
# "_GRABMODAL" and answered OK, which writes YDF and BF. Both pictures must match the committed
# references (checked by eye when they were made; at most 0.5 % of the pixels differing by more
# than 48 in a channel, so the output's date and time behind the dialog do not count). A
# mismatch keeps the picture and a difference image in KEEP. Without a display the test is
# skipped (status 77). Group: gui.
# Usage: forecast_dialog.sh ZOLVIN_GUI KEEP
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
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1961 2000' \
    -e 'series tt = @trend(1960)' -e 'series x = tt/10 + @sin(tt)' -e 'series yd = 1' \
    -e 'smpl 1962 2000' -e 'genr yd = 0.5 + 0.6*yd(-1) + x + 0.3*@sin(tt^2)' \
    -e 'smpl 1961 1990' -e 'equation eq2.ls yd c x yd(-1)' -e 'series b = yd > 5' \
    -e 'equation eqb.binary b c x' -e 'smpl 1991 2000' \
    -e 'show eq2' -e '_grabmodal ls.png OK' -e '_menu 212' \
    -e 'show eqb' -e '_grabmodal binary.png OK' -e '_menu 212' \
    -e 'show ydf' -e '_window' -e 'show bf' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s ls.png ] && [ -s binary.png ] || fail "a dialog was not pictured"
grep -q '^Series: YDF ' out && grep -q '^Series: BF ' out ||
    fail "YDF and BF were not written: $(cat out)"

compare_picture ls.png "$here/forecast_dialog_ls.png" \
    binary.png "$here/forecast_dialog_binary.png"
exit $status
