#!/usr/bin/python3
# sysest_expected.py: writes the expected standard output of sysest.prg and sysest_kmenta.prg
# from R's figures alone: system/testdata/system_estimation_reference.csv, made by
# system/testdata/system_estimation_reference.R with R 4.2.2 and systemfit 1.1-28. The fixed
# text (headers, labels, rules) is typed here from the table layout; every number is R's,
# rounded as the program prints it. Nothing here reads the program's output.
#
# Rerun from the repository root after the reference file changes:
#   /usr/bin/python3 tests/system/sysest_expected.py
# and review the difference of sysest.out and sysest_kmenta.out.
import csv
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REFERENCE = os.path.join(ROOT, "system", "testdata", "system_estimation_reference.csv")

figures = {}
with open(REFERENCE, newline="") as f:
    for row in csv.DictReader(f):
        key = (row["data"], row["method"], row["item"], int(row["i"]), int(row["j"]))
        figures[key] = float(row["value"])


def fig(data, method, item, i=0, j=0):
    return figures[(data, method, item, i, j)]


def cov(data, method, a, b):
    # The file holds the lower triangle.
    return fig(data, method, "coefcov", max(a, b), min(a, b))


def residcov(data, method, a, b):
    return fig(data, method, "residcov", max(a, b), min(a, b))


def cell(x):
    # A table cell: six decimals below 1 in size, else seven significant digits.
    if abs(x) < 1:
        return "%.6f" % x
    digits = 7 - (int(math.floor(math.log10(abs(x)))) + 1)
    return "%.*f" % (max(digits, 0), x)


def scalar_line(x, decimals):
    # "= @round(x * 10^d) / 10^d": the program prints the rounded value in up to 12
    # significant digits without trailing zeros.
    r = round(x * 10 ** decimals) / 10 ** decimals
    text = "%.12g" % r
    if text == "-0":
        text = "0"
    return "Scalar  = " + text


RULE = "=" * 61


def coefficient_rows(data, method, count):
    lines = []
    for h in range(1, count + 1):
        name = "C(%d)" % h
        lines.append("%11s%18s%11s%12s%9s" % (
            name, cell(fig(data, method, "coef", h)), cell(fig(data, method, "se", h)),
            cell(fig(data, method, "t", h)), "%.4f" % fig(data, method, "prob", h)))
    return lines


def equation_block(data, method, i, spec, instruments, n):
    lines = [RULE, "Equation: " + spec]
    if instruments:
        lines.append("Instruments: " + instruments)
    lines.append("Observations: %d" % n)
    lines.append("R-squared          %10s    Mean dependent var %9s" % (
        cell(fig(data, method, "r2", i)), cell(fig(data, method, "mean", i))))
    lines.append("Adjusted R-squared %10s    S.D. dependent var %9s" % (
        cell(fig(data, method, "adjr2", i)), cell(fig(data, method, "sd", i))))
    lines.append("S.E. of regression %10s    Sum squared resid  %9s" % (
        cell(fig(data, method, "ser", i)), cell(fig(data, method, "ssr", i))))
    lines.append("Durbin-Watson stat %10s" % cell(fig(data, method, "dw", i)))
    return lines


def centred(title, width):
    return " " * ((width - len(title)) // 2) + title


def matrix_view(title, labels, value):
    # A labelled symmetric matrix view (residual covariance, correlation): columns of 12, each
    # number right-aligned in 11 and followed by a space; trailing blanks are not written.
    n = len(labels)
    rule = "=" * (12 * (n + 1))
    lines = [centred(title, len(rule)), rule,
             (" " * 12 + "".join("%-12s" % l for l in labels)).rstrip(), rule]
    for a in range(n):
        lines.append(("%-11s" % labels[a] + "".join(
            "%11s " % cell(value(a + 1, b + 1)) for b in range(n))).rstrip())
    lines.append(rule)
    return lines


def klein():
    d = "klein"
    out = ["'! source: from R's output (systemfit, system/testdata/system_estimation_reference.csv),"
           " formatted by tests/system/sysest_expected.py",
           " Range:  1920 1941", " Sample: 1920 1941", RULE,
           "System: KLEIN", "Estimation Method: Three-Stage Least Squares",
           "Date: DATE   Time: TIME", "Sample: 1921 1941", "Included observations: 21",
           "Total system (balanced) observations 63",
           "Linear estimation after one-step weighting matrix", RULE,
           "                  Coefficient Std. Error t-Statistic  Prob.", RULE]
    out += coefficient_rows(d, "3SLS", 12)
    out += [RULE, "Determinant residual covariance " + cell(fig(d, "3SLS", "detresidcov"))]
    inst = "G T WG TREND KLAG PLAG XLAG C"
    specs = ["CONS = C(1) + C(2)*P + C(3)*PLAG + C(4)*W",
             "I = C(5) + C(6)*P + C(7)*PLAG + C(8)*KLAG",
             "WP = C(9) + C(10)*X + C(11)*XLAG + C(12)*TREND"]
    for i, spec in enumerate(specs, 1):
        out += equation_block(d, "3SLS", i, spec, inst, 21)
    out.append(RULE)
    out.append(scalar_line(fig(d, "3SLS", "coef", 1), 8))
    out += ["Select name, type Order By name", "Displayed: 0 of 0    Packable space: 0%"]
    # Iterated SUR: coefficients and standard errors, then each equation's R-squared, SSR and
    # Durbin-Watson, then the determinant.
    for h in range(1, 13):
        out.append(scalar_line(fig(d, "SUR-I", "coef", h), 6))
    for h in range(1, 13):
        out.append(scalar_line(fig(d, "SUR-I", "se", h), 6))
    for i in range(1, 4):
        for item in ("r2", "ssr", "dw"):
            out.append(scalar_line(fig(d, "SUR-I", item, i), 6))
    out.append(scalar_line(fig(d, "SUR-I", "detresidcov"), 6))
    out += matrix_view("Residual Covariance Matrix",
                       ["Equation(1)", "Equation(2)", "Equation(3)"],
                       lambda a, b: residcov(d, "SUR-I", a, b))
    out += [" Range:  1920 1941", " Sample: 1920 1941",
            # Stored and fetched: bit for bit, so the differences are exactly 0.
            "Scalar  = 0", "Scalar  = 0",
            scalar_line(fig(d, "3SLS", "coef", 1), 8)]
    # The AR(1) line by LS through its one-equation system: R's conditional least squares.
    out.append(scalar_line(fig(d, "LS-AR", "coef", 1), 6))
    out.append(scalar_line(fig(d, "LS-AR", "coef", 4), 8))
    out.append(scalar_line(fig(d, "LS-AR", "se", 1), 7))
    out.append(scalar_line(fig(d, "LS-AR", "se", 4), 8))
    # TSLS of the line as an equation and as a system agree (a comparison: 1 is true).
    out.append("Scalar  = 1")
    return out


def kmenta():
    d = "kmenta"
    out = ["'! source: from R's output (systemfit, system/testdata/system_estimation_reference.csv),"
           " formatted by tests/system/sysest_expected.py",
           " Range:  1 20", " Sample: 1 20"]
    # SUR in mode O: every coefficient and standard error, each equation's statistics and the
    # determinant.
    for h in range(1, 8):
        out.append(scalar_line(fig(d, "SUR", "coef", h), 6))
        out.append(scalar_line(fig(d, "SUR", "se", h), 6))
    for i in range(1, 3):
        for item in ("r2", "rbar2", "ssr", "ser", "dw", "mean", "sd"):
            key = "adjr2" if item == "rbar2" else item
            out.append(scalar_line(fig(d, "SUR", key, i), 6))
    out.append(scalar_line(fig(d, "SUR", "detresidcov"), 6))
    labels = ["Equation(1)", "Equation(2)"]
    out += matrix_view("Residual Covariance Matrix", labels,
                       lambda a, b: residcov(d, "SUR", a, b))
    out += matrix_view("Residual Correlation Matrix", labels,
                       lambda a, b: residcov(d, "SUR", a, b)
                       / math.sqrt(residcov(d, "SUR", a, a) * residcov(d, "SUR", b, b)))
    out += coefcov_view(d, "SUR", 7)
    # UPDATECOEFS is an action: the window keeps its current view, the coefficient covariance,
    # which is shown again; then C(2) is SUR's price coefficient again.
    out += coefcov_view(d, "SUR", 7)
    out.append(scalar_line(fig(d, "SUR", "coef", 2), 8))
    # The other methods in mode O: the supply price coefficient, its standard error and the
    # supply equation's SSR.
    for method in ("LS", "WLS", "TSLS", "WTSLS", "3SLS"):
        out.append(scalar_line(fig(d, method, "coef", 5), 6))
        out.append(scalar_line(fig(d, method, "se", 5), 6))
        out.append(scalar_line(fig(d, method, "ssr", 2), 6))
    # Iterated 3SLS at a tight tolerance.
    out.append(scalar_line(fig(d, "3SLS-I", "coef", 4), 6))
    out.append(scalar_line(fig(d, "3SLS-I", "coef", 5), 6))
    return out


def coefcov_view(data, method, n):
    # The coefficient covariance view: labels right-aligned in 8, the first column of numbers
    # in 14, the others in 12.
    labels = ["C(%d)" % h for h in range(1, n + 1)]
    rule = "=" * (12 * (n + 1))
    lines = [centred("Coefficient Covariance Matrix", len(rule)), rule,
             " " * 8 + "".join("%12s" % l for l in labels), rule]
    for a in range(1, n + 1):
        lines.append("%8s" % labels[a - 1] + "".join(
            ("%14s" if b == 1 else "%12s") % cell(cov(data, method, a, b))
            for b in range(1, n + 1)))
    lines.append(rule)
    return lines


for name, lines in (("sysest.out", klein()), ("sysest_kmenta.out", kmenta())):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")
