#!/bin/sh
# filters.sh: the Hodrick-Prescott trend and exponential smoothing typed as commands over the
# Nile flows and the airline passengers (stats/filters/testdata), saved by one process and read
# back by a second. The tables must equal the golden ones: single smoothing of the Nile with
# Alpha 0.3 (SSR 2075333.78, last level 788.440126) and Holt's with 0.5 and 0.2 (SSR 2447013.27,
# level 726.083123, trend -28.6531032), the multiplicative and additive Holt-Winters fits of the
# passengers with twelve seasons; the values read back are those of the exact trend
# (hp_reference.txt: TR at 1871 and 1970) and of the smoothing reference
# (smoothing_reference.txt: the first forecasts of XS, APSM and the last of APSA). The date and
# time of the tables' header are written DATE and TIME.
# Group: stats. Usage: filters.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/filters/testdata/nile.csv" "$here/../../stats/filters/testdata/airpass.csv" .

"$zolvin" < "$here/filters_make.cmds" > raw 2> err || fail "exit status $?: $(cat err)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/filters_make.out" out || fail "standard output differs"
# The passengers' file has a column of month texts, which READ reports and leaves NA.
[ "$(cat err)" = "No number in the file for MONTH: all NA" ] || fail "errors were reported: $(cat err)"
"$zolvin" < "$here/filters_load.cmds" > loaded 2> err2 || fail "exit status $?: $(cat err2)"
diff -u "$here/filters_load.out" loaded || fail "values read back differ"
exit $status
