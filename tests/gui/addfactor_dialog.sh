#!/bin/sh
# addfactor_dialog.sh: the add-factor assignment dialog on zolvin-gui (Qt's offscreen platform).
# A model of one stochastic equation and one identity is shown; its Procs menu command 1036
# (view 36) opens "Add Factor Assignment" over the main window; "_GRABMODAL" pictures it and
# answers OK, which with the defaults gives the stochastic equation the factor Y_A and the
# identity none: the model's text then holds "@ADD Y  Y_A" and no factor of W. Without a
# display the test is skipped (status 77). Group: gui.
# Usage: addfactor_dialog.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1920 1941' \
    -e 'series y = @trend' -e 'series z = 2*@trend' -e 'model m' -e 'm.append y = 2 + z' \
    -e 'm.append @identity w = y + z' -e 'show m' -e '_grabmodal assign.png OK' \
    -e '_menu 1036' -e 'show m.text' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s assign.png ] || fail "the assignment dialog was not pictured: $(cat err)"
grep -q '^@ADD Y  Y_A$' out || fail "no factor assigned to Y: $(cat out)"
grep -q 'W_A' out && fail "the identity got a factor: $(cat out)"
if [ "$status" -ne 0 ] && [ -s assign.png ]; then
    mkdir -p "$keep" && cp assign.png "$keep/" && echo "kept in $keep"
fi
exit $status
