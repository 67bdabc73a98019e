#!/bin/sh
# count_negbin.sh: the negative binomial count model typed as commands over two data sets of R's
# AER package, read from the CSV files R wrote (equation/testdata/count_doctorvisits.csv and
# count_recreation.csv): DoctorVisits, whose likelihood is not concave at the starting values,
# and RecreationDemand. Every number of the tables is R's (MASS::glm.nb finished by Newton steps
# on the joint likelihood, equation/testdata/count_negbin_reference.txt made by
# count_negbin_reference.R) rounded to the table's format: the standard errors from the inverse
# negative Hessian in (b, SHAPE = -ln(theta)), the z probabilities two-sided normal ones, the
# statistics those of the residuals y - mu, the restricted likelihood R's constant-only Poisson
# glm. = E1.@LOGL shows the log likelihood to 12 digits. RecreationDemand runs with C=1E-10: at
# the default criterion its estimates agree with R's to 9 digits, and the R-squared of its
# residuals y - mu (a few fitted means are very large) carries that into the table's ninth digit
# (-583.883307 where R's -583.8833083 rounds to -583.883308). The iteration count of the
# convergence line is the program's own and is written N; the date and time DATE and TIME.
# Group: equation. Usage: count_negbin.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../equation/testdata/count_doctorvisits.csv" "$here/../../equation/testdata/count_recreation.csv" .

"$zolvin" < "$here/count_negbin.cmds" > raw 2> err
rc=$?
[ "$rc" -eq 0 ] || fail "exit status $rc"
sed -e 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' \
    -e 's|^Convergence achieved after [0-9]* iterations$|Convergence achieved after N iterations|' \
    raw > out
diff -u "$here/count_negbin.out" out || fail "standard output differs"
[ ! -s err ] || fail "standard error: $(cat err)"
exit $status
