#!/bin/sh
# scatter_matrix.sh: the scatter matrix of a group of three series (Y over 1909-1970 of the
# unit-root fixture, stats/unitroot/testdata/unit_root_fixture.csv, with its lags 1 and 2)
# shown by a program with the setting "Graph Picture" svg: the program lists the picture
# G_SCATMAT.svg, which equals its committed reference (scatter_matrix.svg, checked by eye: a
# 3 by 3 grid, the left column with vertical axes labelled Y, Y(-1), Y(-2), the bottom row with
# horizontal axes of the same). A group of one series stops the program with error 626.
# Group: stats. Usage: scatter_matrix.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/unitroot/testdata/unit_root_fixture.csv" fixture.csv
mkdir -p config/zolvin
printf '[Options]\nGraph Picture=svg\n' > config/zolvin/Zolvin32.ini
cat > scatmat.prg << 'PROGRAM'
create a 1909 1970
read(d=c) fixture.csv year y
group g y y(-1) y(-2)
g.scatmat
PROGRAM
"$zolvin" scatmat.prg > out 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc: $(cat err)"
folder=$(pwd -P)
[ "$(grep -v '^ Range:\|^ Sample:' out | tail -n 1)" = "$folder/G_SCATMAT.svg" ] ||
    fail "picture path: $(cat out)"
diff -u "$here/scatter_matrix.svg" G_SCATMAT.svg > svgdiff || fail "the picture differs: $(head -40 svgdiff)"

printf 'create a 1909 1970\nread(d=c) fixture.csv year y\ngroup h y\nh.scatmat\n' > one.prg
"$zolvin" one.prg > out 2> err
[ "$?" -ne 0 ] || fail "a group of one series ran"
grep -q "More than one series required for procedure" err out ||
    fail "no error 626: $(cat out err)"
exit $status
