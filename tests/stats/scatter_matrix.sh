#!/bin/sh
# scatter_matrix.sh: the scatter matrix of a group of three series (Y over 1909-1970 of the
# unit-root fixture, stats/unitroot/testdata/unit_root_fixture.csv, with its lags 1 and 2)
# shown by a program. The program lists the picture G_SCATMAT.png, which matches its committed
# reference scatter_matrix.png (checked by eye: a 3 by 3 grid of scatters, Y, Y(-1), Y(-2)
# against each other, the diagonal on a line, vertical axes and their labels in the left column
# only, horizontal ones in the bottom row only; at most 0.5 % of its pixels differing by more
# than 48 in a channel). With the setting "Graph Picture" svg the picture is an SVG document.
# A group of one series stops the program with error 626. Group: stats.
# Usage: scatter_matrix.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
export ZOLVIN_TEST_COMMANDS=1
cp "$here/../../stats/unitroot/testdata/unit_root_fixture.csv" fixture.csv
cat > scatmat.prg << 'PROGRAM'
create a 1909 1970
read(d=c) fixture.csv year y
group g y y(-1) y(-2)
g.scatmat
PROGRAM
folder=$(pwd -P)

# 1. The picture against its reference.
"$zolvin" scatmat.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
[ "$(tail -n 1 out)" = "$folder/G_SCATMAT.png" ] || fail "picture path: $(cat out)"
share=$("$zolvin" -e "_comparepicture G_SCATMAT.png $here/scatter_matrix.png" 2> err | tail -n 1)
awk -v s="$share" 'BEGIN { exit !(s != "" && s + 0 <= 0.005) }' ||
    fail "G_SCATMAT.png differs from its reference in a share of $share of its pixels $(cat err)"

# 2. As SVG.
mkdir -p config/zolvin
printf '[Options]\nGraph Picture=svg\n' > config/zolvin/Zolvin32.ini
"$zolvin" scatmat.prg > out 2> err
[ "$?" -eq 0 ] || fail "svg run: $(cat err)"
[ "$(tail -n 1 out)" = "$folder/G_SCATMAT.svg" ] || fail "svg path: $(tail -n 1 out)"
head -n 2 G_SCATMAT.svg | grep -q '^<svg ' || fail "G_SCATMAT.svg does not open an svg element"
[ "$(tail -n 1 G_SCATMAT.svg)" = "</svg>" ] || fail "G_SCATMAT.svg is not closed"

# 3. One series: error 626, no picture.
rm -f G_SCATMAT.svg
printf 'create a 1909 1970\nread(d=c) fixture.csv year y\ngroup h y\nh.scatmat\n' > one.prg
"$zolvin" one.prg > out 2> err
[ "$?" -ne 0 ] || fail "a group of one series ran"
grep -q "More than one series required for procedure" err out ||
    fail "no error 626: $(cat out err)"
[ -e H_SCATMAT.svg ] && fail "a picture was made of one series"
exit $status
