#!/usr/bin/python3
# pool_views_expected.py: writes the expected standard output of pool_views.prg from R's figures
# alone: system/testdata/pool_grunfeld_reference.csv (plm's within estimates, made by
# pool_grunfeld_reference.R) and system/testdata/pool_views_reference.csv (the stacked INV?
# statistics and the within residual covariance, made by pool_views_reference.R). The fixed
# text (headers, labels, rules) is typed here from the layout of the views; every number is R's,
# rounded as the program prints it. Nothing here reads the program's output.
#
# Rerun from the repository root after a reference file changes:
#   /usr/bin/python3 tests/system/pool_views_expected.py
# and review the difference of pool_views.out.
import csv
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DATA = os.path.join(ROOT, "system", "testdata")


def read(name):
    with open(os.path.join(DATA, name), newline="") as f:
        return {row[0]: float(row[1]) for row in csv.reader(f) if row and row[0] != "name"}


pool = read("pool_grunfeld_reference.csv")
views = read("pool_views_reference.csv")


def cell(x):
    # Best fit in nine characters: six decimals below 1 in size, else seven significant
    # digits (a point after a whole number of seven digits).
    if abs(x) < 1:
        return "%.6f" % x
    digits = 7 - (int(math.floor(math.log10(abs(x)))) + 1)
    if digits <= 0:
        return "%.0f." % x
    return "%.*f" % (digits, x)


def g10(x):
    return "%.10g" % x


out = [" Range:  1935 1954", " Sample: 1935 1954"]

# p.stats inv?: the stacked statistics table.
RULE26 = "=" * 26
out += [RULE26, "Date: DATE   Time: TIME", "Sample: 1935 1954", "Common sample", RULE26]
out.append(" " * 14 + "INV?".rjust(12))
stat = lambda key: views["stacked_inv_" + key]
rows = [
    (" Mean", cell(stat("mean"))),
    (" Sum", cell(stat("sum"))),
    (" Median", cell(stat("median"))),
    (" Maximum", cell(stat("max"))),
    (" Minimum", cell(stat("min"))),
    (" Sum Sq. Dev.", cell(stat("ssd"))),
    (" Std. Dev.", cell(stat("sd"))),
    (" Skewness", cell(stat("skew"))),
    (" Kurtosis", cell(stat("kurt"))),
    None,
    (" Jarque-Bera", cell(stat("jb"))),
    (" Probability", "%.6f" % stat("jbprob")),
    None,
    (" Observations", cell(stat("obs"))),
    (" Cross sections", cell(10)),
]
for row in rows:
    out.append("" if row is None else row[0].ljust(15) + row[1].rjust(9))
out.append(RULE26)

# p.residcov: the within residual covariance, labelled F1 ... F10.
ids = ["F%d" % i for i in range(1, 11)]
RULE132 = "=" * 132
out.append(" " * 53 + "Residual Covariance Matrix")
out.append(RULE132)
out.append(" " * 7 + "".join(i.rjust(12) for i in ids))
out.append(RULE132)


def residcov(i, j):
    return views["within_residcov_%d_%d" % (max(i, j), min(i, j))]


for i in range(1, 11):
    out.append(ids[i - 1].rjust(7) + "   " +
               "".join(cell(residcov(i, j)).rjust(12) for j in range(1, 11)))
out.append(RULE132)

# p.representations: C(n) by hand, the values plm's.
RULE21 = "=" * 21
out += ["Estimation Command:", RULE21, "EST(F) INV? VALUE? CAPITAL?", "",
        "Estimation Equations:", RULE21]
for i in range(1, 11):
    out.append("INVF%d = C(%d) + C(1)*VALUEF%d + C(2)*CAPITALF%d" % (i, i + 2, i, i))
out += ["", "Substituted Coefficients:", RULE21]
for i in range(1, 11):
    out.append("INVF%d = %s + %s*VALUEF%d + %s*CAPITALF%d" %
               (i, g10(pool["within_effect%d" % i]), g10(pool["within_coef1"]), i,
                g10(pool["within_coef2"]), i))
out.append("")

# show p: the estimation output, at the terminal and then in the window under bar 866.
RULE66 = "=" * 66


def output_table():
    lines = [RULE66, "Dependent Variable: INV?", "Method: Pooled Least Squares",
             "Date: DATE   Time: TIME", "Sample: 1935 1954", "Included observations: 20",
             "Number of cross-sections used: 10", "Total panel (balanced) observations: 200",
             RULE66, "     Variable       Coefficient  Std. Error   t-Statistic  Prob.", RULE66]
    for k, label in ((1, "      VALUE?"), (2, "     CAPITAL?")):
        lines.append(label.ljust(20) + cell(pool["within_coef%d" % k]).rjust(11) +
                     cell(pool["within_se%d" % k]).rjust(12) +
                     cell(pool["within_t%d" % k]).rjust(14) +
                     ("%.4f" % pool["within_p%d" % k]).rjust(9))
    lines.append("Fixed Effects")
    for i in range(1, 11):
        lines.append(("%s--C" % ids[i - 1]).rjust(12).ljust(20) +
                     cell(pool["within_effect%d" % i]).rjust(11))
    lines.append(RULE66)
    pairs = [
        ("R-squared", "%.6f" % pool["within_table_r2"], "Mean dependent var",
         cell(stat("mean"))),
        ("Adjusted R-squared", "%.6f" % pool["within_table_adjr2"], "S.D. dependent var",
         cell(stat("sd"))),
        ("S.E. of regression", cell(pool["within_table_se_reg"]), "Sum squared resid",
         cell(pool["within_table_ssr"])),
        ("Log likelihood", cell(pool["within_loglik"]), "F-statistic", cell(pool["within_f"])),
        ("Durbin-Watson stat", cell(pool["within_table_dw"]), "Prob(F-statistic)",
         "%.6f" % pool["within_prob_f"]),
    ]
    for left, a, right, b in pairs:
        lines.append(left.ljust(22) + a.rjust(9) + ("    " + right).ljust(22) + b.rjust(13))
    lines.append(RULE66)
    return lines


out += output_table()
out += ["Pool: P   Workfile: UNTITLED",
        "View Procs Objects Print Name Freeze Estimate Define PoolGenr Sheet"]
out += output_table()

with open(os.path.join(HERE, "pool_views.out"), "w") as f:
    f.write("'! source: from R's output (plm; pool_grunfeld_reference.R and pool_views_reference.R),"
            " formatted by pool_views_expected.py\n")
    f.write("\n".join(out) + "\n")
