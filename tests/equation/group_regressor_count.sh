#!/bin/sh
# group_regressor_count.sh: a group among the regressors counts as its members in the count of
# coefficients, which is checked before any moment is formed. Over 50 observations, LS of y on C
# and a group of 60 series has 61 coefficients: error 29 "Insufficient number of observations",
# as for 61 series named one by one, not error 15 "Near singular matrix" found after the work;
# with 48 members (49 coefficients) the estimation goes ahead. Group: equation.
# Usage: group_regressor_count.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

# The commands: y and s1 .. s60 drawn at random, G of all 60, G48 of the first 48.
{
    echo "create u 50"
    echo "rndseed 11"
    echo "genr y = nrnd"
    i=1
    while [ $i -le 60 ]; do
        echo "genr s$i = nrnd"
        i=$((i + 1))
    done
    printf 'group g'
    i=1
    while [ $i -le 60 ]; do
        printf ' s%s' $i
        i=$((i + 1))
    done
    echo
    printf 'group g48'
    i=1
    while [ $i -le 48 ]; do
        printf ' s%s' $i
        i=$((i + 1))
    done
    echo
    echo "ls y c g"
    echo "equation e.ls y c g"
    echo "tsls y c g @ c g"
    echo "equation e48.ls y c g48"
    echo "= e48.@ncoef"
    echo "= e48.@regobs"
} > count.cmds
"$zolvin" --max-errors 10 < count.cmds > out 2> err
rc=$?
[ "$rc" -eq 1 ] || fail "exit status $rc, expected 1 after the failed lines"
# Lines 66 to 68 fail on the count; E48 has 49 coefficients over the 50 observations.
printf '%s\n' "line 66: Insufficient number of observations" \
    "line 67: Insufficient number of observations" \
    "line 68: Insufficient number of observations" > expected.err
grep -v ' successfully computed\.$' err > errors
diff -u expected.err errors || fail "standard error differs"
grep -q '^Scalar  = 49$' out || fail "E48 does not have 49 coefficients: $(tail -n 2 out)"
grep -q '^Scalar  = 50$' out || fail "E48 does not use 50 observations: $(tail -n 2 out)"
exit $status
