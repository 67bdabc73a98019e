#!/usr/bin/env python3
"""Reference trends of the Hodrick-Prescott filter, exact: plain Python (standard library only).

Solves (I + lambda D'D) tau = y in rational arithmetic (fractions.Fraction), D the
second-difference matrix, by Gaussian elimination over the dense system, and prints every value
of the trend to 17 significant digits. The data are the Nile flows (nile.csv, 100 years).

Usage: python3 hp_reference.py > hp_reference.txt
"""
import csv
import os
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(HERE, "nile.csv")) as f:
    y = [Fraction(row["flow"]) for row in csv.DictReader(f)]


def trend(values, lam):
    n = len(values)
    a = [[Fraction(int(i == j)) for j in range(n)] for i in range(n)]
    d = [1, -2, 1]
    for r in range(n - 2):
        for p in range(3):
            for q in range(3):
                a[r + p][r + q] += lam * d[p] * d[q]
    b = list(values)
    # Elimination without pivoting: the matrix is symmetric positive definite.
    for k in range(n):
        for i in range(k + 1, min(k + 3, n)):
            factor = a[i][k] / a[k][k]
            if factor:
                for j in range(k, min(k + 3, n)):
                    a[i][j] -= factor * a[k][j]
                b[i] -= factor * b[k]
    x = [Fraction(0)] * n
    for i in range(n - 1, -1, -1):
        s = b[i] - sum(a[i][j] * x[j] for j in range(i + 1, min(i + 3, n)))
        x[i] = s / a[i][i]
    return x


for lam in (100, 1600, 14400, 1000000000):
    print("lambda", lam, " ".join("%.17g" % float(v) for v in trend(y, Fraction(lam))))
