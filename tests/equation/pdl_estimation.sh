#!/bin/sh
# pdl_estimation.sh: a polynomial distributed lag typed as a command. A workfile of 40
# observations of X and Y (the data of equation/testdata/polynomial_lags_reference.txt, whose
# exact computation fits Y on C and the three Almon variables of PDL(X,4,2) over observations
# 5 to 40) is made; LS of Y on C and PDL(X,4,2) writes the five lag coefficients to C(5) .. C(9),
# which equal the reference's lag coefficients shown to 12 digits, and a user's series PDL01 is
# left as it was. An index into @COEFS beyond the estimated coefficients names the member. Group: equation. Usage: pdl_estimation.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
reference="$here/../../equation/testdata/polynomial_lags_reference.txt"
. "$(cd "$here/.." && pwd)/sandbox.sh"

row() { grep "^$1 " "$reference" | cut -d' ' -f2- | tr ' ' ',' | sed 's/,/, /g'; }
{
    echo "create u 40"
    echo "series x"
    echo "x.fill $(row data_x)"
    echo "series y"
    echo "y.fill $(row data_y)"
    echo "series pdl01 = 7"
    echo "equation e1.ls y c pdl(x,4,2)"
    for i in 5 6 7 8 9; do echo "= c($i)"; done
    echo "= @sum(pdl01)"
} > run.cmds
"$zolvin" < run.cmds > out 2> err || fail "estimating: exit status $?: $(cat err)"
[ -s err ] && fail "unexpected errors: $(cat err)"
grep '^Scalar' out > scalars
diff -u "$here/pdl_estimation.out" scalars || fail "lag coefficients differ"

# @COEFS holds the four estimated coefficients only (the lags are C(5) .. C(9)): its fourth
# element is the last polynomial coefficient, and an index beyond it names the member.
{ head -5 run.cmds; echo "equation e1.ls y c pdl(x,4,2)"; } > fit.cmds
{ cat fit.cmds; echo "= @coefs(4) - c(4)"; } > same.cmds
"$zolvin" < same.cmds 2> err | grep -q '^Scalar  = 0$' || fail "@coefs(4) is not C(4): $(cat err)"
for member in @coefs e1.@coefs e1.@stderrs; do
    { cat fit.cmds; echo "= $member(5)"; } > bad.cmds
    expected="$(echo "$member" | tr 'a-z' 'A-Z') is not a valid index for 5"
    "$zolvin" < bad.cmds > /dev/null 2> err && fail "$member(5) was accepted"
    grep -qF "$expected" err || fail "$member(5): expected \"$expected\", got: $(cat err)"
done
exit $status
