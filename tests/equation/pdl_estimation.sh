#!/bin/sh
# pdl_estimation.sh: a polynomial distributed lag typed as a command. A workfile of 40
# observations of X and Y (the data of equation/testdata/polynomial_lags_reference.txt, whose
# R script fits Y on C and the three Almon variables of PDL(X,4,2) over observations
# 5 to 40) is made; LS of Y on C and PDL(X,4,2) writes the five lag coefficients to C(5) .. C(9),
# which equal the reference's lag coefficients shown to 12 digits, and a user's series PDL01 is
# left as it was. An index into @COEFS beyond the estimated coefficients names the member. The
# table of the bare command, its lag distribution included, equals the golden one. TSLS with the
# instruments C and PDL(*) gives what LS gives. Group: equation. Usage: pdl_estimation.sh ZOLVIN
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
# Standard error holds the status text of the series statement, and no error.
[ "$(cat err)" = "PDL01 successfully computed." ] || fail "unexpected errors: $(cat err)"
grep '^Scalar' out > scalars
golden "$here/pdl_estimation.out" | diff -u - scalars || fail "lag coefficients differ"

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

# The bare command prints the whole table, checked by hand against the reference: the estimates
# and standard errors of one_coefficients and one_covariance (C 1.6529308, SE 0.74058860;
# PDL01 0.78433149, 0.037250123; PDL02 -0.019438437, 0.016573057; PDL03 -0.11549363,
# 0.013978245), with 32 degrees of freedom the probabilities 0.0327 and 0.2495; the statistics
# worked from Y and the reference's Almon variables over the 36 observations (R-squared
# 0.94069527, adjusted 0.93513546, mean 16.159170, S.D. 2.2694956, S.E. 0.57800690, SSR
# 10.690943, log likelihood -29.227591, Akaike 1.8459773, Schwarz 2.0219238, F 169.19533,
# Durbin-Watson 1.2409699); the lags, their standard errors and the sum of one_lags and
# one_pdl_array, with the ratios 7.1737939, 20.462458, 21.055810, 18.802062, 5.0705552 and
# 19.835972. The date and time of the header are written DATE and TIME.
{ cat fit.cmds; echo "ls y c pdl(x,4,2)"; } > table.cmds
"$zolvin" < table.cmds 2> err | sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' > table
[ -s err ] && fail "the table: unexpected errors: $(cat err)"
golden "$here/pdl_estimation_table.out" | diff -u - table || fail "the PDL table differs"

# TSLS with the regressors' own PDL variables as its instruments (PDL(*), with C) projects them
# onto themselves, so it is LS: the estimates and standard errors of both equations and the lag
# coefficients each leaves in C agree to 12 digits, and both tables print the same coefficient
# rows and the same lag distribution block.
{
    cat fit.cmds
    echo "equation e2.tsls y c pdl(x,4,2) @ c pdl(*)"
    for e in e1 e2; do
        [ $e = e2 ] && echo "e2.tsls y c pdl(x,4,2) @ c pdl(*)"
        for i in 1 2 3 4; do echo "= $e.@coefs($i)"; echo "= $e.@stderrs($i)"; done
        for i in 5 6 7 8 9; do echo "= c($i)"; done
    done
    echo "ls y c pdl(x,4,2)"
    echo "tsls y c pdl(x,4,2) @ c pdl(*)"
} > twostage.cmds
"$zolvin" < twostage.cmds > twostage.out 2> err || fail "two-stage: exit status $?: $(cat err)"
[ -s err ] && fail "two-stage: unexpected errors: $(cat err)"
grep '^Scalar' twostage.out > both
[ "$(wc -l < both)" -eq 26 ] || fail "two-stage: expected 26 values, got $(cat both)"
head -13 both > ls.values
tail -13 both > tsls.values
diff -u ls.values tsls.values || fail "TSLS with PDL(*) differs from LS"
# The coefficient rows: from the heading's closing rule to the next rule; the lag block: from
# its heading to "Sum of Lags".
table_parts() {
    awk -v n="$1" '/^Dependent Variable/ { table++ } table == n' twostage.out > table$1
    awk '/Variable.*Coefficient/ { on = 1; next } on && /^=/ { if (seen++) exit; next } on' \
        table$1 > rows$1
    sed -n '/Lag Distribution of X/,/Sum of Lags/p' table$1 > lags$1
    [ -s rows$1 ] && [ -s lags$1 ] || fail "table $1 has no coefficient rows or lag block"
}
table_parts 1
table_parts 2
grep -q '^Method: Two-Stage Least Squares$' table2 || fail "the second table is not TSLS"
diff -u rows1 rows2 || fail "TSLS with PDL(*) prints other coefficient rows than LS"
diff -u lags1 lags2 || fail "TSLS with PDL(*) prints another lag distribution than LS"
exit $status
