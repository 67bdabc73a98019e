#!/usr/bin/env python3
"""Ljung-Box Q-statistics of the Longley residuals at the certified coefficients.

Reads the NIST StRD file numeric/testdata/nist/linear/Longley.dat (data lines 61 to 76,
certified estimates on lines 31 to 37), forms the residuals y - Xb exactly in rational
arithmetic, and writes residual_correlogram_reference.txt: one line per lag k = 1 .. 12 with
the autocorrelation r_k = sum (e_t - m)(e_(t-k) - m) / sum (e_t - m)^2 and the Ljung-Box
statistic Q_k = n (n + 2) sum_(j <= k) r_j^2 / (n - j), then the squares' lines (prefix SQ)
computed the same way from e_t^2. Python standard library only.
"""
from fractions import Fraction
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "..", "numeric", "testdata", "nist", "linear", "Longley.dat")
LAGS = 12


def read_longley():
    with open(DATA) as f:
        lines = f.read().splitlines()
    beta = [Fraction(lines[i].split()[1]) for i in range(30, 37)]
    rows = [[Fraction(v) for v in lines[i].split()] for i in range(60, 76)]
    return beta, rows


def ljung_box(e):
    n = len(e)
    m = sum(e) / n
    d = [v - m for v in e]
    c0 = sum(v * v for v in d)
    out = []
    q = Fraction(0)
    for k in range(1, LAGS + 1):
        r = sum(d[t] * d[t - k] for t in range(k, n)) / c0
        q += r * r / (n - k)
        out.append((k, float(r), float(n * (n + 2) * q)))
    return out


def main():
    beta, rows = read_longley()
    residuals = []
    for row in rows:
        fitted = beta[0] + sum(beta[j] * row[j] for j in range(1, 7))
        residuals.append(row[0] - fitted)
    with open(os.path.join(HERE, "residual_correlogram_reference.txt"), "w") as out:
        out.write("# kind lag ac q\n")
        for kind, series in (("RESID", residuals), ("SQ", [e * e for e in residuals])):
            for k, r, q in ljung_box(series):
                out.write("%s %d %.15g %.15g\n" % (kind, k, r, q))


if __name__ == "__main__":
    main()
