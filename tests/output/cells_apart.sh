#!/bin/sh
# cells_apart.sh: the text outputs whose labels and numbers ran into each other (the Johansen
# test, a VAR's impulse responses and decomposition, Granger tests, a one-way tabulation, a
# correlogram, the DF-GLS test, an equation with a long regressor, Wald and Chow tests, a
# forecast evaluation and a regression with R-squared 0), run from cells_apart.cmds. Checked
# line by line against the layout, not against a captured output:
# 1. the lines worked by hand from the table widths: a column moves right just as far as its
#    text needs to keep one blank from the text before it (Johansen's columns are 13 wide:
#    "Critical Value" overruns its column by one, so the next moves 2; "1 Cointegrating
#    Equation(s): " overruns two columns, so the third moves 3); the figures are those of the
#    peers named in tests/var/cointegration.sh, tests/stats/unit_root_tests.prg and
#    output/test_data/correlogram_layout.txt;
# 2. no line shows a word or a number running into a number, two words run together, or a
#    negative zero;
# 3. no two rule lines follow each other (a scalar line parts the outputs);
# 4. in the correlogram's lag rows and the equation's coefficient rows every field ends at the
#    same column in each row, so the columns stay aligned after moving.
# Group: output. Usage: cells_apart.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
cp "$here/../../var/coint/testdata/johansen_fixture.csv" .

"$zolvin" < "$here/cells_apart.cmds" > out 2> err || fail "exit status $?: $(cat err)"

# 1. Whole lines (grep -x), and lines whose numbers are the program's own (grep -E, anchored).
while IFS= read -r line; do
    grep -Fxq -- "$line" out || fail "no line \"$line\""
done << 'LINES'
No. of CE(s)  Eigenvalue       Statistic  Critical Value Critical Value
   None **      0.314696        42.79144      29.68          35.65
1 Cointegrating Equation(s): Log likelihood -289.3721
  Null Hypothesis:                     Obs  F-Statistic Probability
                                 Cumulative Cumulative
    Value         Count   Percent     Count    Percent
 Autocorrelation Partial Correlation   AC      PAC  Q-Stat Prob
     .**|  .    |     .**|  .    |  2 -0.227 -0.248 1.6537 0.437
     .  |  .    |    ****|  .    |  5  0.026 -0.464 16.373 0.006
Test critical values: 1% level                            -3.735800
                      5% level                            -3.161200
LINES
while IFS= read -r pattern; do
    grep -Eq -- "$pattern" out || fail "no line matching $pattern"
done << 'PATTERNS'
^@COS\(TT\)\*LONGNAMEDREGRESSOR [0-9]\.[0-9]{6} 
^Mean Absolute Percentage Error [0-9]\.[0-9]{6}$
^R-squared +0\.000000 
^Test Statistic +Value +df +Probability$
PATTERNS

# 2. Nothing runs together.
grep -nE '[0-9]-[0-9]+\.[0-9]' out && fail "a number runs into a negative number"
grep -nE '[A-Za-z:)]\.?[0-9]+\.[0-9]' out && fail "a word runs into a number"
grep -nE '[a-z][A-Z][a-z]' out && fail "two words run together"
grep -nE '(^| |\()-0(\.0*)?(E[-+][0-9]+)?( |\)|$)' out && fail "a negative zero"

# 3. No rule line right under another.
awk 'previous ~ /^=+$/ && $0 ~ /^=+$/ { print NR ": " $0; bad = 1 } { previous = $0 }
     END { exit bad }' out || fail "two rule lines in a row"

# 4. The end column of each field: equal across the rows of a block.
field_ends() {
    awk -v from="$1" '{
        ends = ""
        for (k = from; k <= length($0); ++k)
            if (substr($0, k, 1) != " " && (k == length($0) || substr($0, k + 1, 1) == " "))
                ends = ends " " k
        print ends
    }'
}
lags=$(grep -E '^ +[. *]+\|[ .*]+\|[ .*]+\|[ .*]+\| +[0-9]+ ' out | field_ends 35 | sort -u)
[ "$(echo "$lags" | wc -l)" -eq 1 ] || fail "correlogram columns not aligned: $lags"
[ "$(grep -cE '^ +[. *]+\|[ .*]+\|[ .*]+\|[ .*]+\| +[0-9]+ ' out)" -eq 6 ] ||
    fail "not 6 lag rows"
# EQ1's rows C, X and the two long names (EQ2's constant comes later).
coefficient_rows=$(grep -E '^( +C +| +X +|LONGNAMEDREGRESSOR +|@COS\(TT\)\*LONGNAMEDREGRESSOR )[-0-9]' out |
    head -n 4)
ends=$(echo "$coefficient_rows" | field_ends 28 | sort -u)
[ "$(echo "$coefficient_rows" | grep -c LONGNAMEDREGRESSOR)" -eq 2 ] ||
    fail "not the 2 rows of the long names"
[ "$(echo "$ends" | wc -l)" -eq 1 ] || fail "coefficient columns not aligned: $ends"
[ "$status" -eq 0 ] || cat out
exit $status
