#!/bin/sh
# unit_root_moved.sh: the unit-root tables travel inside the program. A copy of zolvin alone in
# an empty folder runs the ADF and Phillips-Perron tests and prints the same tables, p-values
# and saved matrices (all 15 digits) as the program in its build folder, where no table file
# lies beside it either. Usage: unit_root_moved.sh ZOLVIN
zolvin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$(cd "$here/.." && pwd)/sandbox.sh"

[ ! -e "$(dirname "$zolvin")/urctab.bin" ] || fail "a table file lies beside the built program"

cat > adf.cmds << 'EOF_CMDS'
create a 1901 2000
series x = 0.8*@trend + 5*@sin(@trend/3) + @cos(@trend*@trend/7)
x.uroot(adf, c, lag=2, save=madf)
x.uroot(pp, t, b=3, save=mpp)
show madf
show mpp
EOF_CMDS

mkdir moved
cp "$zolvin" moved/zolvin || fail "copying the program"
"$zolvin" < adf.cmds > built.out 2> built.err || fail "the built program: $(cat built.err)"
(cd moved && ./zolvin < ../adf.cmds > ../moved.out 2> ../moved.err) ||
    fail "the moved program: $(cat moved.err)"
[ "$(ls moved)" = "zolvin" ] || fail "the moved program wrote beside itself: $(ls moved)"
grep -q 'MacKinnon (1996) one-sided p-values' built.out || fail "no p-value note: $(cat built.out)"
# The test equation's header carries the time of day: masked on both sides.
sed -i 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' built.out moved.out
diff -u built.out moved.out || fail "the moved program's output differs"
diff -u built.err moved.err || fail "the moved program's messages differ"
exit $status
