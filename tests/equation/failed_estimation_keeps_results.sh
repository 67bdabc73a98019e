#!/bin/sh
# failed_estimation_keeps_results.sh: an estimation that fails leaves the named equation as it
# was. EQC is estimated by LS of LC on C and LY over six observations; then each failing command
# of the table below runs in a process of its own, followed by SHOW EQC, EQC's first coefficient,
# its method's coefficient count and RESID(1): all must equal what they were before the failing
# command, and the command's error must be the one expected. Group: equation.
# Usage: failed_estimation_keeps_results.sh ZOLVIN
zolvin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
stamp='s|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|'

# The data, by hand: ly = 1..6 has mean 3.5 and squared deviations 17.5, lc = 2 3 5 4 6 8 mean
# 14/3 and cross products 19 with ly: C(2) = 19 / 17.5 = 1.0857142857, C(1) = 14/3 - 3.5 C(2) =
# 0.866666666667, RESID(1) = 2 - C(1) - C(2) = 1/21 = 0.047619047619. The table's other numbers
# follow from SSR = 2.704761904762 (S.E. sqrt(SSR / 4) = 0.822308) and TSS = 23.333333.
setup() {
    cat <<'CMDS'
create u 6
series lc
lc.fill 2, 3, 5, 4, 6, 8
series ly
ly.fill 1, 2, 3, 4, 5, 6
group empty
equation eqc.ls lc c ly
CMDS
}
after='show eqc
= eqc.@coefs(1)
= eqc.@ncoef
= resid(1)'

# 1. Without a failing command: the table and values every case must leave unchanged.
{ setup; echo "$after"; } | "$zolvin" 2> base.err | sed "$stamp" > base.out
golden "$here/failed_estimation_keeps_results.out" | diff -u - base.out || fail "the estimated EQC differs"
[ -s base.err ] && fail "estimating EQC: $(cat base.err)"

# 2. The failing commands and a telling fragment of each one's error: instruments forgotten
#    (37), collinear regressors (15), an unknown series (a specification error), too few
#    instruments (76), no coefficient (24, also from an empty group), bad option values (an
#    unknown weight series, weights of mean zero, Newey-West with weights, an iteration limit
#    that is no number); through the object's command and through a second EQUATION
#    declaration.
n=0
while IFS='|' read -r command expected; do
    n=$((n + 1))
    { setup; printf '%s\n' "$command"; echo "$after"; } |
        "$zolvin" --max-errors 10 2> case.err | sed "$stamp" > case.out
    golden "$here/failed_estimation_keeps_results.out" | diff -u - case.out ||
        fail "case $n ($command): EQC changed"
    grep -q "^line 8: .*$expected" case.err ||
        fail "case $n ($command): error expected with \"$expected\", got: $(cat case.err)"
    [ "$(wc -l < case.err)" -eq 1 ] || fail "case $n ($command): more errors: $(cat case.err)"
done <<'CASES'
eqc.tsls lc c ly|specification is incomplete
equation eqc.tsls lc c ly|specification is incomplete
eqc.ls lc c ly ly|Near singular matrix
equation eqc.ls lc c ly ly|Near singular matrix
eqc.ls lc c nosuch|NOSUCH is not defined
eqc.tsls lc c ly @ c|Insufficient instruments
eqc.ls lc|No coefficients specified
equation eqc.ls lc empty|No coefficients specified
eqc.ls(w=wnone) lc c ly|WNONE is not defined
eqc.ls(w=ly-3.5) lc c ly|Weight series cannot have a mean of zero
eqc.ls(n,w=ly) lc c ly|Newey-West Cov and Weighting can not be used together
eqc.ls(m=abc) lc = c(1) + c(2)*ly|ABC is not defined
eqc.ls(h) lc c ly ly|Near singular matrix
CASES

# 3. A sample of one observation: error 29, and EQC, estimated over all six, stays.
{ setup; printf 'smpl 1 1\neqc.ls lc c ly\nsmpl 1 6\n'; echo "$after"; } |
    "$zolvin" --max-errors 10 2> short.err | sed "$stamp" > short.out
golden "$here/failed_estimation_keeps_results.out" | diff -u - short.out || fail "one observation: EQC changed"
grep -q '^line 9: Insufficient number of observations' short.err ||
    fail "one observation: error 29 expected, got: $(cat short.err)"
exit $status
