#!/bin/sh
# nonlinear_misra1a_table.sh: the estimation output of nonlinear least squares on the terminal.
# The workfile of nonlinear_misra1a.prg (NIST StRD Misra1a's 14 observations) is made, C takes
# the file's first start (b1 = 500, b2 = 0.0001) and LS with a tight criterion, 1000 iterations
# at most and the settings shown estimates y = c(1)*(1-exp(-c(2)*x)). The whole table equals the
# golden one, checked by hand: the settings and initial values, the convergence note and the
# equation; the estimates and standard errors to the digits of the certified values (Misra1a.dat:
# b1 = 2.3894212918E+02, SE 2.7070075241E+00; b2 = 5.5015643181E-04, SE 7.2668688436E-06;
# SSR 1.2455138894E-01; residual standard deviation 1.0187876330E-01), their t-statistics
# (88.267996, 75.707494) and the statistics worked from the data at the certified values:
# R-squared 0.99998158, adjusted 0.99998005, mean 43.340714, S.D. 22.806524, log likelihood
# 13.189520, Akaike -1.5985029, Schwarz -1.5072090, Durbin-Watson 0.56104501. The date and time
# of the header are written DATE and TIME.
# Group: equation. Usage: nonlinear_misra1a_table.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"

{
    sed -n '/^CREATE U 14$/,/^x\.fill /p' "$here/nonlinear_misra1a.prg"
    echo "param 1 500 2 1e-4"
    echo "ls(c=1e-10, m=1000, showopts) y = c(1)*(1-exp(-c(2)*x))"
} > run.cmds
[ "$(wc -l < run.cmds)" -eq 7 ] || fail "the data lines of nonlinear_misra1a.prg were not found"
"$zolvin" < run.cmds > raw 2> err || fail "estimating: exit status $?: $(cat err)"
[ -s err ] && fail "unexpected errors: $(cat err)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
golden "$here/nonlinear_misra1a_table.out" | diff -u - out || fail "the Misra1a table differs"
exit $status
