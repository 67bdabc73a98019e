#!/usr/bin/python3
# svar_lr_expected.py: writes the expected standard output of the first part of svar_lr.prg
# from numpy's closed form alone: the VAR of var/testdata/svar_lr_reference.py (its fit is
# imported from there), B = M chol(M^-1 Sigma M^-T) with M = I - A1 - A2, and the structural
# responses Phi_h B for h = 0 .. 9. The fixed text (title, labels, rules, footer) is typed here;
# the layout is the program's text form of a response table, written out below: a period column
# of 6 characters, then one column of 11 characters per shock, headings centred, numbers right-
# aligned with one blank on either side, in the best fit of 9 characters (six decimals from 1e-4 up,
# else the exponent form with two decimals). Nothing here reads the program's output.
#
# Rerun from the repository root:
#   /usr/bin/python3 tests/var/svar_lr_expected.py > tests/var/svar_lr_first.out
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "var", "testdata"))
import svar_lr_reference as reference  # noqa: E402

T, Sigma, lags, Q = reference.var_fit()
M = np.eye(3) - lags[0] - lags[1]
Minv = np.linalg.inv(M)
B = M @ np.linalg.cholesky(Minv @ Sigma @ Minv.T)
phi, _ = reference.ma_and_derivatives(lags)


def best_fit(x):
    if abs(x) < 1e-4:
        text = "%.2E" % x
    else:
        # Six decimals: no figure may lie so near a rounding boundary that the
        # estimate's last digits could move it.
        scaled = abs(x) * 1e6
        assert abs(scaled - math.floor(scaled) - 0.5) > 1e-3, x
        text = "%.6f" % x
    return text.rjust(9)


names = ["DLI", "DLY", "DLC"]
rule = "=" * (6 + 11 * 3)
print("'! source: hand-checked against numpy's closed form (var/testdata/svar_lr_reference.py), written by "
      "tests/var/svar_lr_expected.py; the notes of svar_lr.prg say how")
print(" Range:  1960:1 1982:4")
print(" Sample: 1960:1 1982:4")
print("Impulse Response to Structural One S.D. Innovations")
for r in range(3):
    print(rule)
    print(" Response of %s:" % names[r])
    heading = " Period"
    line = list(heading.ljust(6 + 11 * 3))
    for s in range(3):
        label = "Shock%d" % (s + 1)
        start = 6 + 11 * s + (11 - len(label)) // 2
        line[start:start + len(label)] = label
    print("".join(line).rstrip())
    print(rule)
    for h in range(10):
        row = " " + str(h + 1).rjust(3) + "  "
        for s in range(3):
            row += " " + best_fit((phi[h] @ B)[r, s]) + " "
        print(row.rstrip())
print(rule)
print("Factorization: Structural")
print(rule)
print("Scalar  = 1")
