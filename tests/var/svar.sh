#!/bin/sh
# svar.sh: a structural VAR estimated, saved and shown again by a second process. The first
# process reads Luetkepohl's West German investment, income and consumption data
# (var/testdata/lutkepohl_e1.csv, made by var/testdata/svar_reference.py from statsmodels'
# copy), estimates `var v.ls 1 2 dli dly dlc` over 1960Q1-1978Q4 on the log differences,
# builds the pattern matrices PA (unit diagonal, A(2,1) and A(3,2) free, A(3,1) = 0) and PB
# (free diagonal) by element statements, runs the over-identified SVAR and saves. The second
# process loads the file, shows SVAROUT and asks for the text form without any restriction
# text: error 1112 and a non-zero exit status. The table's figures are those of
# svar_reference.py (the closed form of the recursive model with A(3,1) = 0, standard errors from
# the information matrix, the log likelihood and the LR test), rounded by hand to the table's
# formats; statsmodels' SVAR gives the same A and B. The date, time and iteration count are
# masked. Group: var. Usage: svar.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

cp "$here/../../var/testdata/lutkepohl_e1.csv" .
run_part svar first
[ -f svar.zf1 ] || fail "first: svar.zf1 was not saved"

"$zolvin" < "$here/svar_second.cmds" > second.raw 2> second.stderr
rc=$?
[ "$rc" -ne 0 ] || fail "second: exit status 0, expected a failure"
sed -e 's|^ Date: [0-9/]*   Time: [0-9:]*$| Date: DATE   Time: TIME|' \
    -e 's|^ Convergence achieved after [0-9]* iterations$| Convergence achieved after N iterations|' \
    second.raw > second.stdout
golden "$here/svar_second.out" | diff -u - second.stdout || fail "second: standard output differs"
golden "$here/svar_second.err" | diff -u - second.stderr || fail "second: standard error differs"
exit $status
