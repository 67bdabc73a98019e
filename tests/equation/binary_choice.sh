#!/bin/sh
# binary_choice.sh: logit and probit typed as commands over the 400 observations of the binary
# choice fixture (equation/testdata/binary_fixture.csv, read into a workfile). The tables must
# equal the golden ones: every number of them is the reference script's
# (equation/testdata/binary_reference.txt, made by binary_reference.R) rounded to the table's
# format, the probit's standard errors those of its Huber/White sandwich, the z probabilities
# two-sided normal ones of coefficient / standard error; = EQ1.@LOGL shows the log likelihood
# to 12 digits. A regressor equal to 2y + 1 separates the outcomes: the estimation stops with
# error 619, naming the regressor and the least value it takes where y = 1, and EQ2 stays
# without estimates. The date and time of the tables' header are written DATE and TIME.
# Group: equation. Usage: binary_choice.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../equation/testdata/binary_fixture.csv" .

"$zolvin" --max-errors 5 < "$here/binary_choice.cmds" > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after failed lines"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/binary_choice.out" out || fail "standard output differs"
diff -u "$here/binary_choice.err" err || fail "standard error differs"
exit $status
