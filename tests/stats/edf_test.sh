#!/bin/sh
# edf_test.sh: the EDF test of series as a command: R's precip (70 cities) and Nile (100 years)
# read from stats/distributions/testdata, fitted by the gamma and Weibull (scale free or fixed at
# 40), logistic (with its settings and starting values shown) and normal (every parameter given)
# distributions. Every estimate, standard error and log likelihood of the golden tables is the
# reference script's (stats/distributions/testdata/distributions_reference.py, ml_reference.csv)
# rounded to the table's format; z is value / standard error and its probability two-sided
# normal. C(1) and C(2) hold the same values before and after each fit. Option S with C(1) = -3
# and C(2) = 0.5 starts the extreme-value fit where the density underflows: error 612 at the
# smallest value (456, observation 43), the first the sorted fit meets. Each table's EDF block
# carries the statistics of stats/distributions/testdata/edf_reference.py (edf_reference.csv) to
# six digits: Nile's normal with both estimated (Lilliefors, W2, U2, A2) and with both given (all
# seven), precip's Weibull as the extreme-value test of -ln x, its exponential on the 69 values
# above the smallest; the series U (0.1, 0.3, ..., 0.9) against uniform(0, 1) gives D+ = D- = 0.1,
# V = 0.2, W2 = U2 = 1/60, and with both ends estimated tests 0.25, 0.5, 0.75 (3 observations). The date and time of the tables' header are written DATE and TIME.
# Group: stats. Usage: edf_test.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../stats/distributions/testdata/precip.csv" "$here/../../stats/distributions/testdata/nile.csv" .

"$zolvin" --max-errors 5 < "$here/edf_test.cmds" > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after a failed line"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/edf_test.out" out || fail "standard output differs"
diff -u "$here/edf_test.err" err || fail "standard error differs"
exit $status
