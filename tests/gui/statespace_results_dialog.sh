#!/bin/sh
# statespace_results_dialog.sh: the Make Signal Series dialog of a state-space object on
# zolvin-gui (Qt's offscreen platform). The estimated Nile model's menu item Make Signal
# Series... (id 1030) opens "Signal Results" over its window, preset to the predicted signals
# and the names "*f"; "_GRABMODAL" pictures it and answers OK, after which the series NILEF holds
# the one-step predictions (its 1871 value is read without an error) and no error box came.
# The picture must be a PNG file. Without a display the test is skipped (status 77).
# Group: gui.
# Usage: statespace_results_dialog.sh ZOLVIN_GUI
# ctest arguments: zolvin-gui
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../statespace/testdata/nile.csv" .
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1871 1970' \
    -e 'read nile.csv 1' -e 'sspace ss1' \
    -e 'ss1.append @signal nile = sv1 + [var = 15099]' \
    -e 'ss1.append @state sv1 = sv1(-1) + [var = 1469.1]' -e 'ss1.ml' -e 'show ss1' \
    -e '_grabmodal signals.png OK' -e '_menu 1030' -e 'scalar first = @elem(nilef, "1871")' \
    -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s signals.png ] || fail "the dialog was not pictured: $(cat err)"
head -c 8 signals.png | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' ||
    fail "signals.png is no PNG file"
grep -qi "batch mode\|error\|not defined" err && fail "an error was shown: $(cat err)"
exit $status
