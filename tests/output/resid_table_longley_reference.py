#!/usr/bin/env python3
"""Checks the residual table of `eq1.ls y c x1 .. x6` over the Longley data against the certified
coefficients and residual standard deviation of the NIST StRD file: every printed actual, fitted
and residual value within the precision it is printed with, and every plot mark where the scale
233 / (2 M), offset 128.5 (M the largest of S and the absolute residuals) puts it.
Usage: resid_table_longley_reference.py Longley.dat resid_table_longley.out"""
import sys

data_path, table_path = sys.argv[1], sys.argv[2]
b = [-3482258.63459582, 15.0618722713733, -0.358191792925910e-01, -2.02022980381683,
     -1.03322686717359, -0.511041056535807e-01, 1829.15146461355]
s = 304.854073561965
rows = [list(map(float, line.split())) for line in open(data_path).read().splitlines()[60:76]]
fitted = [b[0] + sum(b[k] * r[k] for k in range(1, 7)) for r in rows]
resid = [r[0] - f for r, f in zip(rows, fitted)]
m = max([s] + [abs(e) for e in resid])
scale = 233.0 / (2.0 * m)
offset = scale * m + 12.0
print("M = %.7f, scale = %.9f, marks 3, 6, 7 = %d, %d, %d" %
      (m, scale, int(offset), int(offset - scale * s), int(offset + scale * s)))
lines = [l for l in open(table_path).read().splitlines() if l[:5].strip().isdigit()]
assert len(lines) == 16, lines
bad = 0


def close(text, value):
    # The printed text agrees with the value to half a unit of its last digit.
    digits = text.split(".")[1] if "." in text else ""
    return abs(float(text) - value) <= 0.5 * 10 ** -len(digits) * 1.0000001


for i, line in enumerate(lines):
    year, actual, fit, res = line.split()[:4]
    bar = line[line.index("|"):]
    assert int(year) == 1947 + i
    for text, value in ((actual, rows[i][0]), (fit, fitted[i]), (res, resid[i])):
        if not close(text, value):
            print("row", year, "printed", text, "expected", value)
            bad += 1
    # The text form of a bar cell of W characters: the centre mark at W x ref / 253, any
    # other mark v at (|v - ref| x (W - 1) + 127) / 253 characters to its side.
    width = len(bar.rstrip()) if len(bar.rstrip()) > 0 else len(bar)
    reference = int(offset)
    centre = min(width * reference // 253, width - 1)

    def at(v):
        distance = (abs(v - reference) * (width - 1) + 127) // 253
        return max(0, min(width - 1, centre + (-distance if v < reference else distance)))

    position = int(resid[i] * scale + offset)
    expected = {at(position): "*", at(int(offset - scale * s)): ".",
                at(int(offset + scale * s)): "."}
    for column, mark in expected.items():
        if bar[column] != mark and not (mark == "." and bar[column] == "*"):
            print("row", year, "column", column, "shows", repr(bar[column]), "expected", mark)
            bad += 1
print("checked 16 rows,", bad, "differences")
sys.exit(1 if bad else 0)
