#!/bin/sh
# live_sheets.sh: series and matrix sheets on the terminal. A first process makes a quarterly
# workfile from 1990Q3, fills X, keeps only the sample's rows in X's sheet, narrows the sample
# and shows X (the sample's three rows), fills and shows a 3 x 2 matrix, shows X through a
# display line, freezes X's statistics without a name and saves; a second loads the workfile:
# X's sheet still shows the sample's rows only, and all of them after SMPL @ALL. A third
# estimates LS of Y on C and X1 .. X6 over the Longley data (the NIST StRD file) and shows the
# residual table, whose numbers resid_table_longley_reference.py checks against the certified
# coefficients and whose plot marks against marks placed by hand from R's residuals. A fourth shows the residual table of LS of Y = 1, 2, 4, 5 on C, whose expected
# lines (live_sheets_small_resid.out) were written by hand: the mean 3 gives the fitted values
# and the residuals -2, -1, 1, 2; S = sqrt(10/3) = 1.825742; M = max(S, 2) = 2, so the scale is
# 233/4 = 58.25 and the offset 58.25 x 2 + 12 = 128.5. Positions trunc(v x 58.25 + 128.5):
# residuals 12, 70, 186, 245, centre 128, S lines trunc(128.5 -+ 106.349) = 22 and 234. In the
# 27 characters of the plot column (last = 26) the centre '|' is at floor(27 x 128 / 253) = 13
# and a mark v at 13 -+ (|v - 128| x 26 + 127) div 253: residuals at columns 1, 7, 19, 25, the
# '.' of the S lines at 2 and 24, the edges 0 and 253 at 0 and 26. The date and time of the
# statistics' header are written DATE and TIME. Usage: live_sheets.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../numeric/testdata/nist/linear/Longley.dat"
. "$(cd "$here/.." && pwd)/sandbox.sh"
stamp='s|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|'

# 1. Making, showing and saving.
"$zolvin" < "$here/live_sheets_first.cmds" > raw 2> first.stderr || fail "first: exit status $?"
sed "$stamp" raw > first.stdout
golden "$here/live_sheets_first.out" | diff -u - first.stdout || fail "first: standard output differs"
golden "$here/live_sheets_first.err" | diff -u - first.stderr || fail "first: standard error differs"

# 2. The sheet's sample setting came back with the workfile.
run_part live_sheets second

# 3. The residual table over the Longley data, observations dated 1947 to 1962.
{
    echo "create a 1947 1962"
    column=1
    for name in y x1 x2 x3 x4 x5 x6; do
        echo "series $name"
        echo "$name.fill $(sed -n '61,76p' "$data" | tr -d '\r' | awk -v c=$column '{ printf "%s%s", (NR > 1 ? ", " : ""), $c }')"
        column=$((column + 1))
    done
    echo "equation eq1.ls y c x1 x2 x3 x4 x5 x6"
    echo "eq1.resid(t)"
} > longley.cmds
"$zolvin" < longley.cmds > longley.stdout 2> longley.stderr || fail "longley: exit status $?"
golden "$here/live_sheets_longley.out" | diff -u - longley.stdout || fail "longley: the residual table differs"
[ -s longley.stderr ] && fail "longley: errors were reported: $(cat longley.stderr)"

# 4. A residual table small enough to place its plot marks by hand.
printf '%s\n' "create a 2001 2004" "series y" "y.fill 1, 2, 4, 5" "equation eq2.ls y c" \
    "eq2.resid(t)" > small.cmds
"$zolvin" < small.cmds > small.stdout 2> small.stderr || fail "small: exit status $?"
golden "$here/live_sheets_small_resid.out" | diff -u - small.stdout || fail "small: the residual table differs"
[ -s small.stderr ] && fail "small: errors were reported: $(cat small.stderr)"
exit $status
