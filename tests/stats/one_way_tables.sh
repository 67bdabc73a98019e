#!/bin/sh
# one_way_tables.sh: runs one_way_tables.cmds as a program file over the mtcars and warpbreaks
# fixtures (stats/category/testdata). The tables must equal the golden ones, written by hand:
# cyl counts 11, 7, 14 of 32 (34.38, 21.88, 43.75 percent; cumulative 11, 18, 32), breaks in
# the bins [0, 20) to [60, 80) with 16, 29, 7 and 2 of 54 as R's
# table(cut(breaks, seq(0, 100, 20), right = FALSE)). The frozen table T1 comes back from the
# saved workfile unchanged. V=ABC stops the program with the evaluation's error and no table.
# The date and time of the tables' header are written DATE and TIME.
# Group: stats. Usage: one_way_tables.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/category/testdata/mtcars.csv" "$here/../../stats/category/testdata/warpbreaks.csv" .
cp "$here/one_way_tables.cmds" one_way_tables.prg

"$zolvin" one_way_tables.prg > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after a failed line"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/one_way_tables.out" out || fail "standard output differs"
diff -u "$here/one_way_tables.err" err || fail "standard error differs"
exit $status
