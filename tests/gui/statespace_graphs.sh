#!/bin/sh
# statespace_graphs.sh: the residual graph of a state-space object in its window on zolvin-gui
# (Qt's offscreen platform). Nile's local level, estimated and shown, gets its View menu item
# Actual,Predicted,Residual Graph (id 1010): the window, named by "_window", shows the graph
# "One-step-ahead NILE" (standardized residual on the left axis, actual and predicted on the
# right), pictured by "_grab". The picture must match the committed reference, looked at once by
# eye (at most 0.5 % of the pixels differing by more than 48 in a channel); a mismatch keeps it
# and a difference image in KEEP. Without a display the test is skipped (status 77).
# Group: gui.
# Usage: statespace_graphs.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$here/../pictures.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$here/../../statespace/testdata/nile.csv" .
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1871 1970' \
    -e 'read nile.csv 1' -e 'sspace ss1' \
    -e 'ss1.append @signal nile = sv1 + [var = exp(c(1))]' \
    -e 'ss1.append @state sv1 = sv1(-1) + [var = exp(c(2))]' \
    -e 'ss1.append param c(1) 9.6 c(2) 7.3' -e 'ss1.ml(c=1e-8)' -e 'show ss1' \
    -e '_menu 1010' -e '_window' -e '_grab resids.png' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ "$(sed -n 1p out)" = "Sspace: SS1   Workfile: UNTITLED" ] || fail "caption: $(sed -n 1p out)"
grep -qi "batch mode\|error" err && fail "an error was shown: $(cat err)"
[ -s resids.png ] || fail "the window was not pictured"
compare_picture resids.png "$here/statespace_graphs_resids.png"
exit $status
