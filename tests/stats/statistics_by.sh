#!/bin/sh
# statistics_by.sh: runs statistics_by.cmds as a program file over the warpbreaks fixture
# (stats/category/testdata). The expected tables (statistics_by.out) are written by
# statistics_by.R: the layout by hand, every figure from R (tapply; quantile(type = 9) for Blom's
# quartile; sd; skewness and kurtosis as sums of cubed and fourth-power deviations over n - 1
# divided by sd^3 and sd^4): by tension means 36.38889, 26.38889, 21.66667, medians 29.5, 27,
# 20.5, standard deviations 16.44649, 9.121009, 8.352527, Blom quartiles 25.9375, 18, 15; all 54
# looms mean 28.14815, median 26, standard deviation 13.19864, skewness 1.260131, kurtosis
# 4.415717.
# With two classifiers the list writes each label once (SP). QUANT=1 stops the program with
# error 80 and no table.
# The date and time of the tables' header are written DATE and TIME.
# Group: stats. Usage: statistics_by.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/category/testdata/warpbreaks.csv" .
cp "$here/statistics_by.cmds" statistics_by.prg

"$zolvin" statistics_by.prg > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after a failed line"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/statistics_by.out" out || fail "standard output differs"
diff -u "$here/statistics_by.err" err || fail "standard error differs"
exit $status
