#!/bin/sh
# model_results_dialog.sh: the Make Group/Table dialog of a model on zolvin-gui (Qt's offscreen
# platform). A solved model's menu item Make Group/Table (id 1033) opens "Make Group/Table"
# over the model's window; "_GRABMODAL" pictures it and answers OK, after which the session
# goes on without an error box (in batch input the same view gives the batch-mode error,
# which the model's unit tests check). The picture must be a PNG file.
# Without a display the test is skipped (status 77). Group: gui.
# Usage: model_results_dialog.sh ZOLVIN_GUI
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
cp "$here/../../model/testdata/klein.csv" .
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1920 1941' \
    -e 'read klein.csv 12' -e 'model klein' \
    -e 'klein.append cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w' \
    -e 'klein.append @identity x = cn + g' -e 'klein.solve(g=n)' -e 'show klein' \
    -e '_grabmodal makegroup.png OK' -e '_menu 1033' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s makegroup.png ] || fail "the dialog was not pictured: $(cat err)"
head -c 8 makegroup.png | od -An -tx1 | grep -q '89 50 4e 47 0d 0a 1a 0a' ||
    fail "makegroup.png is no PNG file"
grep -qi "batch mode\|error" err && fail "an error was shown: $(cat err)"
exit $status
