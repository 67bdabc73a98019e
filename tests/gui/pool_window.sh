#!/bin/sh
# pool_window.sh: a pool's window on zolvin-gui (Qt's offscreen platform). Over the Grunfeld
# data (system/testdata/grunfeld.csv, firms F1 ... F10, 1935-1954) the pool P opens on its
# identifier screen (the heading line, then F1 ... F10); after p.ls(f) inv? value? capital? the
# window shows the fixed effects output, VALUE? 0.110124 and CAPITAL? 0.310065 as plm's within
# estimates give them (system/testdata/pool_grunfeld_reference.csv: 0.1101238041 and
# 0.3100653413). Estimate (204) opens the "PanelEq" dialog over the main window, the
# specification split into its boxes and fixed effects chosen, pictured by "_GRABMODAL" and
# answered OK: the pool is estimated again and the window shows the same output under the
# caption and bar 866. The three pictures must match the committed references (checked by eye
# when they were made; at most 0.5 % of the pixels differing by more than 48 in a channel, so
# the output's date and time line does not count). A mismatch keeps the picture and a
# difference image in KEEP. Without a display the test is skipped (status 77). Group: gui.
# Usage: pool_window.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"

cp "$here/../../system/testdata/grunfeld.csv" .
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1935 1954' \
    -e 'read grunfeld.csv 31' -e 'pool p f1 f2 f3 f4 f5 f6 f7 f8 f9 f10' \
    -e 'p.ls(f) inv? value? capital?' -e 'show p' -e '_window' -e '_grab output.png' \
    -e '_menu 1000' -e '_window' -e '_grab identifiers.png' -e '_grabmodal dialog.png OK' \
    -e '_menu 204' -e '_window' \
    -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s identifiers.png ] && [ -s output.png ] && [ -s dialog.png ] ||
    fail "the window or the dialog was not pictured"

# Three prints of the window: the output, the identifier screen, the output after Estimate.
[ "$(grep -c '^Pool: P   Workfile: UNTITLED$' out)" -eq 3 ] || fail "captions: $(cat out)"
[ "$(grep -c '^View Procs Objects Print Name Freeze Estimate Define PoolGenr Sheet$' out)" -eq 3 ] ||
    fail "bars: $(cat out)"
heading='Cross Section Identifiers:  (Enter identifiers below this line)'
[ "$(grep -c -x -F "$heading" out)" -eq 1 ] ||
    fail "the View menu does not show the identifier screen: $(cat out)"
[ "$(grep -A 11 -x -F "$heading" out | sed 1d | tr '\n' ' ')" = \
    "F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 Pool: P   Workfile: UNTITLED " ] ||
    fail "identifiers: $(grep -A 11 -x -F "$heading" out)"
[ "$(grep -c '^Method: Pooled Least Squares$' out)" -eq 2 ] ||
    fail "the output is not shown after p.ls and after Estimate: $(cat out)"
[ "$(grep -c '^ *VALUE? *0\.110124 ' out)" -eq 2 ] &&
    [ "$(grep -c '^ *CAPITAL? *0\.310065 ' out)" -eq 2 ] &&
    [ "$(grep -c '^ *F1--C *-70\.29672$' out)" -eq 2 ] ||
    fail "the estimates are not plm's within estimates: $(cat out)"

compare_picture identifiers.png "$here/pool_window_identifiers.png" \
    output.png "$here/pool_window_output.png" \
    dialog.png "$here/pool_window_dialog.png"
exit $status
