#!/usr/bin/python3
# sysgmm_expected.py: writes the expected standard output of sysgmm_kmenta.prg from R's figures
# alone: system/testdata/system_gmm_reference.csv, made by system/testdata/system_gmm_reference.R
# with R 4.2.2 (and sandwich for the long-run covariance's check). Every number is R's, rounded
# as the program prints it; the residual checks print 0 by construction (the sum of the squared
# MAKERESIDS series minus the equation's SSR). Nothing here reads the program's output.
#
# Rerun from the repository root after the reference file changes:
#   /usr/bin/python3 tests/system/sysgmm_expected.py
import csv
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REFERENCE = os.path.join(ROOT, "system", "testdata", "system_gmm_reference.csv")

figures = {}
with open(REFERENCE, newline="") as f:
    for row in csv.DictReader(f):
        figures[(row["case"], row["item"], int(row["i"]), int(row["j"]))] = float(row["value"])


def scalar_line(x, decimals):
    # "= @round(x * 10^d) / 10^d": the rounded value in up to 12 significant digits.
    r = round(x * 10 ** decimals) / 10 ** decimals
    text = "%.12g" % r
    if text == "-0":
        text = "0"
    return "Scalar  = " + text


lines = ["'! source: from R's output (system/testdata/system_gmm_reference.csv), formatted by "
         "tests/system/sysgmm_expected.py",
         " Range:  1 20", " Sample: 1 20"]
for case in ("kmenta", "kmentaW", "kmentaE"):
    for h in range(1, 8):
        lines.append(scalar_line(figures[(case, "coef", h, 0)], 6))
        lines.append(scalar_line(figures[(case, "se", h, 0)], 6))
    lines.append(scalar_line(20 * figures[(case, "jstat", 0, 0)], 6))
lines += [scalar_line(0.0, 6), scalar_line(0.0, 6)]
with open(os.path.join(HERE, "sysgmm_kmenta.out"), "w") as out:
    out.write("\n".join(lines) + "\n")
