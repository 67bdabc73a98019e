#!/bin/sh
# equality_tests.sh: runs equality_tests.cmds as a program file over the warpbreaks and
# ToothGrowth fixtures (stats/category/testdata). The tables must equal the golden ones, whose
# figures are those of equality_reference.py: by tension ANOVA F 7.206114 on (2, 51), between
# and within SS 2034.259 and 7198.556 (R's anova(lm(breaks ~ tension))), Bartlett 9.657118,
# Levene 7.344056 and Brown-Forsythe 2.818048 (bartlett.test, car::leveneTest); by wool the
# rank-sum z 1.141798 and tie-adjusted 1.142888 (wilcox.test(exact = FALSE)), Kruskal-Wallis
# 1.323532 and 1.326059; len against 18, 50 and 20: t 0.823610 (t.test(mu = 18)), variance ratio
# 69.04419 (p 0.1743), sign 31 of 59 (binom.test p 0.7948), Wilcoxon z 0.988968 (p 0.3227),
# van der Waerden -1.262217; OJ against VC F 1.565937 on (29, 29) (var.test p 0.2331) and
# Siegel-Tukey z 0.680348. A group of one series stops the program with error 626.
# The date and time of the tables' header are written DATE and TIME.
# Group: stats. Usage: equality_tests.sh ZOLVIN
zolvin="$1"
here=$(cd "$(dirname "$0")" && pwd)
. "$(cd "$here/.." && pwd)/sandbox.sh"
for f in warpbreaks.csv toothgrowth.csv toothgrowth_wide.csv; do
    cp "$here/../../stats/category/testdata/$f" .
done
cp "$here/equality_tests.cmds" equality_tests.prg

"$zolvin" equality_tests.prg > raw 2> err
rc=$?
[ "$rc" -ne 0 ] || fail "exit status 0 after a failed line"
sed 's|^Date: [0-9/]*   Time: [0-9:]*$|Date: DATE   Time: TIME|' raw > out
diff -u "$here/equality_tests.out" out || fail "standard output differs"
diff -u "$here/equality_tests.err" err || fail "standard error differs"
exit $status
