#!/bin/sh
# test_dialogs.sh: the "Unit Root Test" dialog and the "EDF Test" sheet on zolvin-gui (Qt's
# offscreen platform). Y
# over 1909-1970 of the unit-root fixture (stats/unitroot/testdata/unit_root_fixture.csv) is
# shown in its window; the window's Unit Root Test view item (1005) opens the dialog with its
# proposals (ADF, level, intercept, Schwarz, maximum lags 10), pictured by "_GRABMODAL" over
# the main window and answered OK: Y's window shows the ADF table of those settings, the lag
# chosen by Schwarz's criterion up to 10. The EDF test view item (1022) opens the sheet on the
# Normal page, pictured and answered OK: the window shows the test of normality. The pictures
# must match the committed references (at most 0.5 % of the pixels differing by more than 48
# in a channel). A mismatch keeps the
# picture and a difference image in KEEP. Without a display the test is skipped (status 77).
# Group: gui.
# Usage: test_dialogs.sh ZOLVIN_GUI KEEP
# ctest arguments: zolvin-gui output
# ctest label: gui
# ctest timeout: 60
# ctest skip: 77
gui="$1"
keep="$2"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cp "$here/../../stats/unitroot/testdata/unit_root_fixture.csv" fixture.csv
mkdir -p "$XDG_CONFIG_HOME/zolvin"
printf '[Position]\r\nX=0\r\nY=0\r\nW=800\r\nH=600\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1909 1970' \
    -e 'read(d=c) fixture.csv year y' -e 'show y' \
    -e '_grabmodal dialog.png OK' -e '_menu 1005' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ -s dialog.png ] || fail "the dialog was not pictured"
grep -q 'Augmented Dickey-Fuller' out || fail "the window does not show the ADF table: $(cat out)"
grep -q 'Automatic based on SIC, MAXLAG=10' out || fail "the lag was not chosen by SIC up to 10: $(cat out)"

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
compare dialog.png test_dialogs_uroot.png

QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create a 1909 1970' \
    -e 'read(d=c) fixture.csv year y' -e 'show y' \
    -e '_grabmodal sheet.png OK' -e '_menu 1022' -e '_window' -e exit > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "EDF run: exit status $rc: $(cat err)"
[ -s sheet.png ] || fail "the sheet was not pictured"
grep -q '^ *Hypothesis: Normal' out || fail "the window does not show the EDF test: $(cat out)"
compare sheet.png test_dialogs_edf.png
exit $status
