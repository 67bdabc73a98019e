#!/bin/sh
# estimation_output.sh: the estimation output on the terminal. A workfile of the Longley data
# (the NIST StRD file's 16 observations of y and x1 .. x6) is made and saved by one zolvin
# process; a second loads it, estimates LS of Y on C and X1 .. X6, shows C(2) at its certified
# value and estimates TSLS of Y on C and X1 with the instruments X2 and X3: both tables equal
# the golden ones, laid out by hand from R's figures (lm, AER::ivreg;
# equation/testdata/output_table_reference.txt, whose Longley estimates agree with the certified
# ones). A third shows that an equation's OUTPUT view
# prints what the bare command prints. The date and time of the tables' header are written
# DATE and TIME. Usage: estimation_output.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../../numeric/testdata/nist/linear/Longley.dat"
. "$(cd "$here/.." && pwd)/sandbox.sh"

# 1. The workfile: lines 61 to 76 of the data file hold y x1 x2 x3 x4 x5 x6.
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

# 2. LS, C(2) and TSLS over the loaded workfile. C(2) is the certified
#    15.0618722713733 shown to 12 digits.
printf 'load longley\nls y c x1 x2 x3 x4 x5 x6\n= c(2)\ntsls y c x1 @ x2 x3\n' |
    "$zolvin" > raw 2> err || fail "estimating: exit status $?: $(cat err)"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
golden "$here/estimation_output_longley.out" | diff -u - out || fail "the Longley tables differ"
[ -s err ] && fail "errors were reported: $(cat err)"

# 3. The OUTPUT view of a named equation prints what the bare command prints.
stamp='s|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|'
printf 'load longley\nls y c x1\n' | "$zolvin" 2> err | sed "$stamp" > bare
[ -s err ] && fail "the bare command: $(cat err)"
printf 'load longley\nequation e1.ls y c x1\ne1.output\n' | "$zolvin" 2> err | sed "$stamp" > view
[ -s err ] && fail "the output view: $(cat err)"
grep -q '^Dependent Variable: Y$' bare || fail "the bare command printed no table: $(cat bare)"
diff -u bare view || fail "e1.output differs from the bare command"
exit $status
