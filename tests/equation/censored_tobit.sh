#!/bin/sh
# censored_tobit.sh: TOBIT and CENSORED typed as commands over the 400 observations of the
# censored regression fixture (equation/testdata/censored_fixture.csv, read into a workfile).
# The tables must equal the golden ones: every number of them is the reference script's
# (equation/testdata/censored_reference.txt, made by censored_reference.R) rounded to the
# table's format, the z probabilities two-sided normal ones of coefficient / standard error;
# = EQ1.@LOGL shows the log likelihood to 12 digits. A dependent variable at 0 throughout
# leaves the likelihood without a maximum: error 29 names what was found, and EQ3 stays
# without estimates. The date and time of the tables' header are written DATE and TIME.
# Group: equation. Usage: censored_tobit.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../equation/testdata/censored_fixture.csv" .

"$zolvin" --max-errors 5 < "$here/censored_tobit.cmds" > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after failed lines"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/censored_tobit.out" out || fail "standard output differs"
diff -u "$here/censored_tobit.err" err || fail "standard error differs"
exit $status
