#!/bin/sh
# seasonal_sheets.sh: the X12 and TRAMO/SEATS options sheets on zolvin-gui (Qt's offscreen
# platform), with the outside programs' test stand-ins.
# Answered by scripts: "_dialog X12Options 1965=1 2065=1 ok" chooses Additive and the D11 box,
# then "air.x12" writes a spec file with "mode = add" and "save = ( D11)" and fills AIR_SA with
# R's additive adjustment (seasonal/testdata/seasonal_reference.txt, air_a_adjusted: the X-12
# stand-in takes the difference from the moving average); "_dialog TramoSeatsOptions 3114=1
# 3118=1 ok" keeps SEATS after TRAMO and asks for the _SA series, then "air.tramoseats" writes
# the record's $INPUT line and fills AIR_SA with R's multiplicative adjustment (air_m_adjusted:
# the SEATS stand-in adjusts by the ratio to the moving average); all 144 values within 1e-9.
# Pictured: each of the five X12 pages and the three TRAMO/SEATS pages as the sheets open on
# a monthly series ("_grabmodal FILE page=N Cancel"), the X12 outlier date dialog (Add on the
# Outliers page) and the TRAMO/SEATS outlier dialog (Add on the Outliers page), each dismissed
# by Cancel. Each picture must match the committed reference, looked at when it was made (at
# most 0.5 % of its pixels differing by more than 48 in a channel); a mismatch keeps the
# picture and a difference image in KEEP. Without a display the test is skipped (status 77).
# Group: gui.
# Usage: seasonal_sheets.sh ZOLVIN_GUI X12_STANDIN TRAMO_STANDIN SEATS_STANDIN KEEP
# ctest arguments: zolvin-gui x12_standin tramo_standin seats_standin output
# ctest label: gui
# ctest timeout: 180
# ctest skip: 77
gui="$1"
x12="$2"
tramo="$3"
seats="$4"
keep="$5"
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
. "$(cd "$here/.." && pwd)/pictures.sh"
mkdir -p "$XDG_CONFIG_HOME/zolvin" programs temp
# A frame large enough for the whole sheets.
printf '[Position]\r\nX=0\r\nY=0\r\nW=1000\r\nH=760\r\nMax=0\r\n' \
    > "$XDG_CONFIG_HOME/zolvin/Zolvin32.ini"
cp "$x12" programs/x12a
cp "$tramo" programs/tramo
cp "$seats" programs/seats
cp "$root/seasonal/testdata/air.csv" .
# TMPDIR puts the temporary folder (and so the exchange files) inside the working folder.
export TMPDIR="$work/temp" ZOLVIN_SEASONALPATH="$work/programs"

# Compares the one-column text file (a name line, then values) with the reference's figures
# of NAME: every value within 1e-9 of it, relative. Usage: same_figures FILE NAME
same_figures() {
    grep "^$2 " "$root/seasonal/testdata/seasonal_reference.txt" | tr ' ' '\n' | tail -n +2 \
        > "$2.want"
    tail -n +2 "$1" | paste - "$2.want" | awk '
        { n++; d = $1 - $2; if (d < 0) d = -d; s = $2 < 0 ? -$2 : $2
          if ($1 == "" || $2 == "" || d > 1e-9 * (s > 1 ? s : 1)) bad++ }
        END { exit !(n == 144 && bad == 0) }' || fail "$1 differs from $2: $(head -3 "$1")"
}

QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create m 1949:01 1960:12' \
    -e 'read air.csv 1' -e '_dialog X12Options 1965=1 2065=1 ok' -e 'air.x12' \
    -e 'write(t=txt) x12sa.txt air_sa' -e exit > x12.out 2> x12.err
rc=$?
[ "$rc" -eq 2 ] && grep -q "no display" x12.err && { echo "no display: skipped"; exit 77; }
[ "$rc" -eq 0 ] || fail "x12: exit status $rc: $(cat x12.err)"
spec=$(find temp -iname 'qzx12tmp.spc' | head -1)
[ -n "$spec" ] || fail "no spec file written: $(cat x12.err)"
grep -q "mode = add" "$spec" || fail "no additive mode: $(cat "$spec")"
grep -q "save = ( D11)" "$spec" || fail "no D11 saved: $(cat "$spec")"
same_figures x12sa.txt air_a_adjusted

QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" -e 'create m 1949:01 1960:12' \
    -e 'read air.csv 1' -e '_dialog TramoSeatsOptions 3114=1 3118=1 ok' -e 'air.tramoseats' \
    -e 'write(t=txt) tramosa.txt air_sa' -e exit > tramo.out 2> tramo.err
rc=$?
[ "$rc" -eq 0 ] || fail "tramoseats: exit status $rc: $(cat tramo.err)"
input=$(find temp -path '*/tramo/serie' | head -1)
[ -n "$input" ] || fail "no TRAMO input written: $(cat tramo.err)"
[ "$(tail -n 1 "$input")" = \
    '$INPUT mq=12,lam=-1,npred=8,inic=3,idif=3,iatip=0,ieast=0,itrad=0,seats=2,$' ] ||
    fail "TRAMO's \$INPUT line differs: $(tail -n 1 "$input")"
same_figures tramosa.txt air_m_adjusted

# The pictures: every page as the sheets open, then each outlier dialog over its sheet, opened
# by a scripted Add (the X-11 list's, which offers the additive outlier alone) while the
# desktop is armed for the next dialog.
set -- -e 'create m 1949:01 1960:12' -e 'read air.csv 1'
for page in 1 2 3 4 5; do
    set -- "$@" -e "_grabmodal x12_$page.png page=$page Cancel" -e 'air.x12'
done
for page in 1 2 3; do
    set -- "$@" -e "_grabmodal tramo_$page.png page=$page Cancel" -e 'air.tramoseats'
done
set -- "$@" -e '_dialog X12Options 2056 cancel' -e '_grabmodal x12_outlier.png Cancel' \
    -e 'air.x12' -e '_dialog TramoSeatsOptions 3136 cancel' \
    -e '_grabmodal tramo_outlier.png Cancel' -e 'air.tramoseats' -e exit
QT_QPA_PLATFORM=offscreen ZOLVIN_TEST_COMMANDS=1 "$gui" "$@" > pictures.out 2> pictures.err
rc=$?
[ "$rc" -eq 0 ] || fail "pictures: exit status $rc: $(cat pictures.err)"
grep -q "refused" pictures.err && fail "a scripted answer was refused: $(cat pictures.err)"
set --
for picture in x12_1 x12_2 x12_3 x12_4 x12_5 x12_outlier tramo_1 tramo_2 tramo_3 tramo_outlier; do
    if [ -s "$picture.png" ]; then
        set -- "$@" "$picture.png" "$here/seasonal_sheets_$picture.png"
    else
        fail "$picture was not pictured: $(cat pictures.err)"
    fi
done
[ $# -eq 0 ] || compare_picture "$@"
exit $status
