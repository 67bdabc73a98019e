#!/usr/bin/env python3
"""Checks the numbers of the residual table of `eq1.ls y c x1 .. x6` over the Longley data
(tests/output/live_sheets_longley.out) against the certified coefficients of the NIST StRD file
Longley.dat: every printed actual, fitted and residual value within the precision it is printed
with. The plot marks of a residual table are checked by hand on a small case
(live_sheets_small_resid.out, whose derivation live_sheets.sh gives).
Usage: resid_table_longley_reference.py Longley.dat live_sheets_longley.out"""
import sys

data_path, table_path = sys.argv[1], sys.argv[2]
b = [-3482258.63459582, 15.0618722713733, -0.358191792925910e-01, -2.02022980381683,
     -1.03322686717359, -0.511041056535807e-01, 1829.15146461355]
rows = [list(map(float, line.split())) for line in open(data_path).read().splitlines()[60:76]]
fitted = [b[0] + sum(b[k] * r[k] for k in range(1, 7)) for r in rows]
resid = [r[0] - f for r, f in zip(rows, fitted)]
lines = [l for l in open(table_path).read().splitlines() if l[:5].strip().isdigit()]
assert len(lines) == 16, lines
bad = 0


def close(text, value):
    # The printed text agrees with the value to half a unit of its last digit.
    digits = text.split(".")[1] if "." in text else ""
    return abs(float(text) - value) <= 0.5 * 10 ** -len(digits) * 1.0000001


for i, line in enumerate(lines):
    year, actual, fit, res = line.split()[:4]
    assert int(year) == 1947 + i
    for text, value in ((actual, rows[i][0]), (fit, fitted[i]), (res, resid[i])):
        if not close(text, value):
            print("row", year, "printed", text, "expected", value)
            bad += 1
print("checked 16 rows,", bad, "differences")
sys.exit(1 if bad else 0)
