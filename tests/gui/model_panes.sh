#!/bin/sh
# model_panes.sh: the panes of the model window on zolvin-gui (Qt's offscreen platform) over
# Klein's model I (model/testdata/klein.csv) with Scenario 1 active: the Equations button (menu
# id 1000) shows the member list under "Equations: 7", the Variables button (1001) the variables
# under "All Model Variables" and their counts, CN's row selected; Properties of the selection
# (menu id 1252) opens the equation sheet at its Endogenous page, which "_GRABMODAL" pictures
# before answering Cancel. Each picture must match its committed reference in model_panes/ (at
# most 0.5 % of its pixels differing by more than 48 in a channel); a mismatch keeps the picture
# and a difference image in KEEP. The status bar shows the program's folder: the first line
# names the working folder /proc/self/cwd, which reads the same in every run wherever the
# working folder was made (/tmp, /dev/shm) and leads the program's files into it. Without a
# display the test is skipped (status 77). Group: gui.
# Usage: model_panes.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 90
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
fixed="$here/model_panes"
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=1024\r\nH=768\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../model/testdata/klein.csv" klein.csv
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'cd /proc/self/cwd' \
    -e 'create a 1920 1941' \
    -e 'read klein.csv 12' -e 'model klein' \
    -e 'klein.append cn = 16.555 + 0.017302*p + 0.21623*p(-1) + 0.81018*w' \
    -e 'klein.append inv = 20.278 + 0.15022*p + 0.61594*p(-1) - 0.15779*k(-1)' \
    -e 'klein.append wp = 1.5003 + 0.43886*x + 0.14667*x(-1) + 0.13040*a' \
    -e 'klein.append @identity x = cn + inv + g' -e 'klein.append @identity p = x - tx - wp' \
    -e 'klein.append @identity k = k(-1) + inv' -e 'klein.append @identity w = wp + wg' \
    -e 'klein.scenario "Scenario 1"' \
    -e 'show klein' -e '_menu 1000' -e '_grab equations.png' \
    -e '_menu 1001' -e '_select cn' -e '_grab variables.png' \
    -e '_grabmodal endogenous.png Cancel' -e '_menu 1252' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
for picture in equations.png variables.png endogenous.png; do
    [ -s "$picture" ] || fail "$picture was not made: $(cat err)"
done
compare_picture equations.png "$fixed/equations.png" \
    variables.png "$fixed/variables.png" \
    endogenous.png "$fixed/endogenous.png"
exit $status
