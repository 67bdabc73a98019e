#!/bin/sh
# cross_tables.sh: runs cross_tables.cmds as a program file over the mtcars fixture
# (stats/category/testdata). The tables must equal the golden ones, written by hand from
# stats/category/testdata/xtab_reference.py: cyl by gear counts 1 8 2 / 2 4 1 / 12 0 2 of 32,
# expected counts 5.16 4.13 1.72 / 3.28 2.63 1.09 / 6.56 5.25 2.19, X2 18.036364 (df 4,
# p 0.0012), G2 23.260355 (p 0.0001), Phi 0.750757, Cramer's V 0.530866, contingency coefficient
# 0.600387, 6 of 9 expected counts below 5; with am as a layer the overall X2 49.249501 (df 12),
# per table X2 8.972222 (am = 0), 3.845833 (am = 1) and 18.036364 (total). V=ABC stops the
# program with the evaluation's error and no table. The date and time of the tables' header are
# written DATE and TIME.
# Group: stats. Usage: cross_tables.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/category/testdata/mtcars.csv" .
cp "$here/cross_tables.cmds" cross_tables.prg

"$zolvin" cross_tables.prg > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after a failed line"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/cross_tables.out" out || fail "standard output differs"
diff -u "$here/cross_tables.err" err || fail "standard error differs"
exit $status
