#!/usr/bin/python3
# sysfiml_expected.py: writes the expected standard output of sysfiml_klein.prg from R's figures
# alone: system/testdata/fiml_reference.csv, made by system/testdata/fiml_reference.R. The
# coefficients, standard errors and log likelihood are R's, rounded as the program prints them;
# the residual checks print 0 by construction (the sum of the squared MAKERESIDS series minus the
# equation's SSR); the Jacobian of the residuals by CONS, I and WP is formed here from R's
# coefficients (row CONS: 1 - c2, -c2, c2 - c4; row I: -c6, 1 - c6, c6; row WP: -c10, -c10, 1).
# MAKEENDOG's group is shown with the fixture's CONS, I and WP. Nothing here reads the program's
# output.
#
# Rerun from the repository root after the reference file changes:
#   /usr/bin/python3 tests/system/sysfiml_expected.py
import csv
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REFERENCE = os.path.join(ROOT, "system", "testdata", "fiml_reference.csv")

figures = {}
with open(REFERENCE, newline="") as f:
    for row in csv.DictReader(f):
        figures[(row["case"], row["item"], int(row["i"]))] = float(row["value"])


def scalar_line(x, decimals):
    # "= @round(x * 10^d) / 10^d": the rounded value in up to 12 significant digits.
    r = round(x * 10 ** decimals) / 10 ** decimals
    text = "%.12g" % r
    if text == "-0":
        text = "0"
    return "Scalar  = " + text


def cell(x):
    # A table cell: six decimals below 1 in size, else seven significant digits.
    if abs(x) < 1:
        return "%.6f" % x
    digits = 7 - (int(math.floor(math.log10(abs(x)))) + 1)
    return "%.*f" % (max(digits, 0), x)


def centred(title, width):
    return " " * ((width - len(title)) // 2) + title


c = [None] + [figures[("klein", "coef", h)] for h in range(1, 13)]
lines = ["'! source: from R's output (system/testdata/fiml_reference.csv), formatted by "
         "tests/system/sysfiml_expected.py",
         " Range:  1920 1941", " Sample: 1920 1941"]
for h in range(1, 13):
    lines.append(scalar_line(c[h], 6))
    lines.append(scalar_line(figures[("klein", "se", h)], 6))
lines.append(scalar_line(figures[("klein", "logl", 0)], 6))
lines += [scalar_line(0.0, 6)] * 3
jacobian = [[1 - c[2], -c[2], c[2] - c[4]],
            [-c[6], 1 - c[6], c[6]],
            [-c[10], -c[10], 1.0]]
# Rows the endogenous variables (centred, in 11), columns the equations' names.
names = ["CONS", "I", "WP"]
equations = ["Equation(%d)" % (i + 1) for i in range(3)]
rule = "=" * (12 * 4)
lines += [centred("Jacobian Values", len(rule)), rule,
          (" " * 12 + "".join("%-12s" % l for l in equations)).rstrip(), rule]
for a in range(3):
    label = " " * ((12 - len(names[a])) // 2) + names[a]
    lines.append(("%-11s" % label + "".join("%11s " % cell(v) for v in jacobian[a])).rstrip())
lines.append(rule)


def sheet_value(x):
    # A spreadsheet value: ten significant digits, at least one before the point.
    before = max(int(math.floor(math.log10(abs(x)))) + 1, 1) if x != 0 else 1
    return "%.*f" % (10 - before, x)


# MAKEENDOG's group shown: CONS, I and WP of the fixture, 1920-1941.
with open(os.path.join(ROOT, "system", "testdata", "klein_data.csv"), newline="") as f:
    data = list(csv.DictReader(f))
sheet_rule = "=" * (13 * 4)
lines += [sheet_rule, ("".join(" " * ((13 - len(t)) // 2) + t + " " * (13 - len(t) - (13 - len(t)) // 2)
                              for t in ("obs", "CONS", "I", "WP"))).rstrip(), sheet_rule]
for row in data:
    year = row["YEAR"]
    lines.append((" " * ((13 - len(year)) // 2) + year).ljust(13) +
                 "".join("%12s " % sheet_value(float(row[n])) for n in ("CONS", "I", "WP")).rstrip())
lines.append(sheet_rule)
with open(os.path.join(HERE, "sysfiml_klein.out"), "w") as out:
    out.write("\n".join(lines) + "\n")
