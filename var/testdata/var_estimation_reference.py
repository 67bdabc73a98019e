#!/usr/bin/env python3
"""Reference numbers of the VAR estimation tests (var/var_estimation_test.cpp), from the committed
fixture var_estimation_fixture.csv: three series Y1, Y2, Y3 of 62 undated observations.

`python3 var_estimation_reference.py generate` writes the fixture: a VAR(2) with a constant,
simulated with the seeded generator of the standard library, every value rounded to 6 decimals.
`python3 var_estimation_reference.py` prints the references of `var v1.ls 1 2 y1 y2 y3` (C as
the only exogenous term): each equation solved exactly in rational arithmetic (fractions) from
the decimal data, so the coefficients, standard errors and sums are exact to the last digit
printed; the statistics follow the textbook formulas:
  R2 = 1 - SSR/TSS, F = ((TSS - SSR)/SSR) (T - k)/(k - 1),
  logL_i = -(T/2)(ln(SSR/T) + ln 2 pi + 1), AIC_i = (2k - 2 logL_i)/T, SC_i = (k ln T - 2 logL_i)/T,
  Sigma = E'E/(T - k), D = det Sigma, logL = -(T/2)(ln D + n ln 2 pi + n),
  AIC = -2 logL/T + 2kn/T, SC = -2 logL/T + kn ln T/T.
Standard library only.
"""
import csv
import math
import os
import random
import sys
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "var_estimation_fixture.csv")
A1 = [[0.5, 0.1, 0.0], [0.2, 0.3, 0.1], [-0.1, 0.2, 0.4]]
A2 = [[-0.2, 0.05, 0.1], [0.0, -0.1, 0.05], [0.1, 0.0, -0.15]]
CONSTANT = [0.3, -0.2, 0.5]
OBSERVATIONS = 62


def generate():
    rng = random.Random(20261214)
    y = [[0.0, 0.0, 0.0], [0.0, 0.0, 0.0]]
    for _ in range(OBSERVATIONS - 2):
        row = []
        for e in range(3):
            value = CONSTANT[e] + rng.gauss(0.0, 1.0)
            for v in range(3):
                value += A1[e][v] * y[-1][v] + A2[e][v] * y[-2][v]
            row.append(round(value, 6))
        y.append(row)
    with open(FIXTURE, "w", newline="") as out:
        writer = csv.writer(out)
        writer.writerow(["Y1", "Y2", "Y3"])
        for row in y:
            writer.writerow(["%.6f" % value for value in row])


def read():
    with open(FIXTURE) as source:
        rows = list(csv.reader(source))[1:]
    return [[Fraction(value) for value in row] for row in rows]


def solve(a, b):
    """Gauss-Jordan elimination in rationals."""
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if m[r][col] != 0)
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(n):
            if r != col and m[r][col] != 0:
                f = m[r][col] / m[col][col]
                m[r] = [x - f * y for x, y in zip(m[r], m[col])]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse(a):
    n = len(a)
    columns = [solve(a, [Fraction(int(i == j)) for i in range(n)]) for j in range(n)]
    return [[columns[j][i] for j in range(n)] for i in range(n)]


def determinant(a):
    n = len(a)
    m = [row[:] for row in a]
    det = Fraction(1)
    for col in range(n):
        pivot = next(r for r in range(col, n) if m[r][col] != 0)
        if pivot != col:
            m[col], m[pivot] = m[pivot], m[col]
            det = -det
        det *= m[col][col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            m[r] = [x - f * y for x, y in zip(m[r], m[col])]
    return det


def main():
    data = read()
    n, lags = 3, 2
    rows = range(lags, len(data))
    # Regressors in the VAR's order: Y1(-1) Y1(-2) Y2(-1) Y2(-2) Y3(-1) Y3(-2) C.
    x = [[data[t - lag][v] for v in range(n) for lag in (1, 2)] + [Fraction(1)] for t in rows]
    T, k = len(x), len(x[0])
    xtx = [[sum(r[i] * r[j] for r in x) for j in range(k)] for i in range(k)]
    xtx_inv = inverse(xtx)
    residuals = []
    print("T = %d, k = %d" % (T, k))
    for e in range(n):
        y = [data[t][e] for t in rows]
        b = solve(xtx, [sum(r[i] * yt for r, yt in zip(x, y)) for i in range(k)])
        res = [yt - sum(bi * ri for bi, ri in zip(b, r)) for r, yt in zip(x, y)]
        residuals.append(res)
        ssr = sum(v * v for v in res)
        mean = sum(y) / T
        tss = sum((v - mean) ** 2 for v in y)
        s2 = ssr / (T - k)
        se = [math.sqrt(s2 * xtx_inv[j][j]) for j in range(k)]
        ssr_f = float(ssr)
        logl = -(T / 2) * (math.log(ssr_f / T) + math.log(2 * math.pi) + 1)
        print("equation %d" % (e + 1))
        print("  coefficients " + " ".join("%.15g" % float(v) for v in b))
        print("  std errors   " + " ".join("%.15g" % v for v in se))
        print("  R2 %.15g adjR2 %.15g SSR %.15g SE %.15g F %.15g" % (
            float(1 - ssr / tss), float(1 - (ssr / (T - k)) / (tss / (T - 1))), ssr_f,
            math.sqrt(float(s2)), float((tss - ssr) / ssr * (T - k) / (k - 1))))
        print("  logL %.15g AIC %.15g SC %.15g HQ %.15g mean %.15g sd %.15g" % (
            logl, (2 * k - 2 * logl) / T, (k * math.log(T) - 2 * logl) / T,
            (2 * k * math.log(math.log(T)) - 2 * logl) / T, float(mean),
            math.sqrt(float(tss / (T - 1)))))
    sigma = [[sum(a * b for a, b in zip(residuals[i], residuals[j])) / (T - k) for j in range(n)]
             for i in range(n)]
    det = determinant(sigma)
    logl = -(T / 2) * (math.log(det) + n * math.log(2 * math.pi) + n)
    p = k * n
    print("system")
    print("  sigma " + " ".join("%.15g" % float(sigma[i][j]) for i in range(n) for j in range(n)))
    print("  det %.15g logL %.15g AIC %.15g SC %.15g HQ %.15g" % (
        float(det), logl, -2 * logl / T + 2 * p / T, -2 * logl / T + p * math.log(T) / T,
        -2 * logl / T + 2 * p * math.log(math.log(T)) / T))


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "generate":
        generate()
    else:
        main()
