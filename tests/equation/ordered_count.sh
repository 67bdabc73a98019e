#!/bin/sh
# ordered_count.sh: an ordered logit and a negative binomial count model typed as commands over
# the 500 observations of the ordered and count fixture (equation/testdata/ordered_count_fixture.csv,
# read into a workfile). The tables must equal the golden ones: every number of them is the
# reference script's (equation/testdata/ordered_count_reference.txt, made by
# ordered_count_reference.R) rounded to the table's format, the limit points under "Limit
# Points" and SHAPE under "Mixture Parameter"; = EQ1.@LOGL and = EQ2.@LOGL show the log
# likelihoods to 12 digits. A count of -1 at observation 7 stops the third estimation at the
# screening with error 612, naming the observation. The date and time of the tables' header
# are written DATE and TIME.
# Group: equation. Usage: ordered_count.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../equation/testdata/ordered_count_fixture.csv" .

"$zolvin" --max-errors 5 < "$here/ordered_count.cmds" > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after failed lines"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/ordered_count.out" out || fail "standard output differs"
diff -u "$here/ordered_count.err" err || fail "standard error differs"
exit $status
