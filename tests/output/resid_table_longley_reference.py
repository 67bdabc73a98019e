#!/usr/bin/env python3
"""Checks the numbers of the residual table of `eq1.ls y c x1 .. x6` over the Longley data
(tests/output/live_sheets_longley.out) against the certified coefficients of the NIST StRD file
Longley.dat: every printed actual, fitted and residual value within the precision it is printed
with; and the plot column against marks placed by hand from R's residuals (below). A smaller
residual table whose every line was written by hand is live_sheets_small_resid.out (its
derivation is in live_sheets.sh).

The marks, from lm(y ~ x1 + ... + x6) of R 4.2.2 on the same 16 rows: S = 304.854074 and the
largest absolute residual 455.394095 (1956) = M, so the scale is 233 / (2 M) = 0.2558224 and the
offset 128.5; the centre '|' is at column 13 of the 27 (floor(27 x 128 / 253)), the S lines at
trunc(128.5 -+ 77.988) = 50 and 206, that is columns 13 -+ (78 x 26 + 127) div 253 = 5 and 21.
Each residual r at v = trunc(r x 0.2558224 + 128.5), column 13 -+ (|v - 128| x 26 + 127) div 253:
  1947  267.340030  196  20      1955   14.304773  132  13
  1948  -94.013942  104  11      1956  455.394095  245  25
  1949   46.287168  140  14      1957  -17.268927  124  13
  1950 -410.114622   23   2      1958  -39.055043  118  12
  1951  309.714591  207  21      1959 -155.549974   88   9
  1952 -249.311215   64   6      1960  -85.671308  106  11
  1953 -164.048956   86   9      1961  341.931514  215  22
  1954  -13.180357  125  13      1962 -206.757825   75   8
Usage: resid_table_longley_reference.py Longley.dat live_sheets_longley.out"""
import sys

data_path, table_path = sys.argv[1], sys.argv[2]
b = [-3482258.63459582, 15.0618722713733, -0.358191792925910e-01, -2.02022980381683,
     -1.03322686717359, -0.511041056535807e-01, 1829.15146461355]
rows = [list(map(float, line.split())) for line in open(data_path).read().splitlines()[60:76]]
fitted = [b[0] + sum(b[k] * r[k] for k in range(1, 7)) for r in rows]
resid = [r[0] - f for r, f in zip(rows, fitted)]
stars = [20, 11, 14, 2, 21, 6, 9, 13, 13, 25, 13, 12, 9, 11, 22, 8]  # the table above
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
    bar = line[line.index("|"):]
    expected = [" "] * 27
    for column, mark in ((0, "|"), (26, "|"), (13, "|"), (5, "."), (21, "."), (stars[i], "*")):
        expected[column] = mark
    if bar != "".join(expected):
        print("row", year, "plot", repr(bar), "expected", repr("".join(expected)))
        bad += 1
print("checked 16 rows,", bad, "differences")
sys.exit(1 if bad else 0)
