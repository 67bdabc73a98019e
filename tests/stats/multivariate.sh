#!/bin/sh
# multivariate.sh: the pairwise Granger causality tests and the principal components typed as
# commands. 1. The Granger fixture (stats/multivariate/testdata/granger_fixture.csv, read into a
# workfile of 40 observations) tested with 3 lags: the table equals the golden one, whose numbers
# are those of stats/multivariate/testdata/granger_reference.csv (exact rational least squares)
# rounded to the table's format. 2. A workfile of the Longley regressors (the NIST StRD file's
# x1 .. x6) made and saved by one zolvin process; a second loads it, shows the covariance
# components with degrees-of-freedom adjustment and the correlation components, keeps the
# eigenvalues, eigenvectors and two score series, shows EV and PC1 (the published eigenvalues
# and scores; the covariance components agree with the Jacobi computation of
# stats/multivariate/testdata/pcomp_covariance_reference.py), refuses EVC as the eigenvalue vector (error 72) and saves; a third loads the
# workfile again and shows EV unchanged. The date and time of the tables are written DATE and
# TIME. Group: stats. Usage: multivariate.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../numeric/testdata/nist/linear/Longley.dat"
. "$(cd "$here/.." && pwd)/sandbox.sh"
stamp='s|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|'
cp "$here/../../stats/multivariate/testdata/granger_fixture.csv" .

# 1. Granger causality over the fixture.
"$zolvin" < "$here/multivariate.cmds" 2> err | sed "$stamp" > out
golden "$here/multivariate.out" | diff -u - out || fail "the Granger table differs"
[ -s err ] && fail "errors were reported: $(cat err)"

# 2. The Longley workfile: lines 61 to 76 of the data file hold y x1 .. x6.
{
    echo "create u 16"
    column=1
    for name in y x1 x2 x3 x4 x5 x6; do
        echo "series $name"
        echo "$name.fill $(sed -n '61,76p' "$data" | tr -d '\r' | awk -v c=$column '{ printf "%s%s", (NR > 1 ? ", " : ""), $c }')"
        column=$((column + 1))
    done
    echo "save longley"
} > make.cmds
"$zolvin" < make.cmds > make.out 2> make.err || fail "making the workfile: $(cat make.err)"
"$zolvin" < "$here/multivariate_longley.cmds" 2> err | sed "$stamp" > out
golden "$here/multivariate_longley.out" | diff -u - out || fail "the principal components differ"
grep -q "EVC already exists and is a different type" err ||
    fail "EIGVAL=EVC was not refused: $(cat err)"

# 3. The kept vector survives the saved workfile.
printf 'load longley\nshow ev\n' | "$zolvin" 2> err > out
grep -A9 ' EV$' out > shown
grep -A9 ' EV$' "$here/multivariate_longley.out" > expected
[ -s shown ] || fail "EV was not shown after reloading: $(cat out)"
diff -u expected shown || fail "EV differs after reloading"
[ -s err ] && fail "errors were reported: $(cat err)"
exit $status
