#!/bin/sh
# arma_estimation.sh: ARMA estimation on the terminal. A workfile of Box-Jenkins Series A
# (equation/testdata/series_a.csv, the 197 concentration readings of Box, Jenkins and Reinsel,
# Time Series Analysis) is made by one zolvin process, which then estimates ARMA(1,1) with a
# constant by conditional least squares (option Z) and with backcasting, prints both tables
# with their inverted roots and "Backcast: " notes, shows EQ1.@LOGL and C(3), and estimates
# MA(2) alone, whose two inverted roots are +-i sqrt(theta2). The tables equal the golden
# file, whose numbers were checked against the published CLS-1 values (option Z: C(1)
# 17.0937523895, AR(1) 0.906587036003, MA(1) -0.568809102811 in the program's sign, log
# likelihood -50.7889277349) and against equation/testdata/arma_estimation_reference.txt
# (backcast); the MA(2) roots are checked here against its printed coefficient. The date and
# time of the tables' header are written DATE and TIME. Usage: arma_estimation.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../equation/testdata/series_a.csv"
. "$(cd "$here/.." && pwd)/sandbox.sh"

{
    echo "create u 197"
    echo "series sa"
    echo "sa.fill $(sed 1d "$data" | tr -d '\r' | paste -sd, - | sed 's/,/, /g')"
    echo "equation eq1.ls(z,c=1e-10,m=1000) sa c ar(1) ma(1)"
    echo "eq1.output"
    echo "equation eq2.ls sa c ar(1) ma(1)"
    echo "eq2.output"
    echo "= eq1.@logl"
    echo "= c(3)"
    echo "ls sa c ma(2)"
} > arma.cmds
"$zolvin" < arma.cmds > raw 2> err || fail "estimating: exit status $?: $(cat err)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
golden "$here/arma_estimation.out" | diff -u - out || fail "the ARMA tables differ"
[ -s err ] && fail "errors were reported: $(cat err)"

# The MA(2) table's roots: 0 +- i sqrt(theta2), theta2 its MA(2) coefficient, both listed.
theta=$(awk '/^Dependent Variable/ { table++ } table == 3 && $1 == "MA(2)" { print $2 }' out)
roots=$(awk '/^Dependent Variable/ { table++ } table == 3 && /^Inverted MA Roots/' out)
[ -n "$theta" ] || fail "no MA(2) coefficient in the third table"
modulus=$(awk -v t="$theta" 'BEGIN { printf "%.2f", sqrt(t) }' | sed 's/^0//')
[ "$(echo "$roots" | grep -o '[+-]\.[0-9]*i' | LC_ALL=C sort | tr '\n' ' ')" = "+$modulus""i -$modulus""i " ] ||
    fail "the MA(2) roots '$roots' are not +-${modulus}i"

# A sample with a gap: MA terms refuse it with error 32.
printf '%s\n' "create u 197" "series sa" "$(sed -n 3p arma.cmds)" \
    "equation eq1.ls sa c ar(1) ma(1)" "smpl 1 50 60 197" "eq1.ls sa c ar(1) ma(1)" |
    "$zolvin" > gap.out 2> gap.err
grep -q "MA estimation requires a continuous sample" gap.err ||
    fail "no error 32 for the gap: $(cat gap.err)"
exit $status
