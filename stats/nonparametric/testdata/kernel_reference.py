#!/usr/bin/env python3
"""Reference values for the kernel engine, Python standard library only.

Writes kernel_reference.csv: case,row,grid,value.
- density_<k>: the exact kernel density of nile.csv (h = 100, 101 points on
  [min - e, max + e], e = 2h for the normal kernel, h otherwise) as the direct
  sum of K((g - x)/h)/(n h) over every observation within the kernel's reach.
- binned_e: the Epanechnikov density by linear binning and a discrete
  convolution, the bins divided by n times the grid step.
- regression_<d>: the local polynomial of degree d of nile on the years
  1871..1970 (Epanechnikov, h = 8, grid the 100 years) by weighted least squares
  in raw powers of x, solved exactly in rational arithmetic.
"""
import csv
import math
import os
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))


def kernel(code, u):
    return [lambda u: 0.75 * (1 - u * u), lambda u: 0.5, lambda u: 1 - abs(u),
            lambda u: 0.9375 * (1 - u * u) ** 2, lambda u: 1.09375 * (1 - u * u) ** 3,
            lambda u: 0.3989422804014327 * math.exp(-u * u / 2),
            lambda u: 0.7853981633974483 * math.cos(1.5707963267948966 * u)][code](u)


def reach(code):
    return 3.5 if code == 5 else 1.0


def grid(low, high, G):
    step = (high - low) / (G - 1)
    return [low + i * step for i in range(G - 1)] + [high]


def exact_density(x, code, h, G):
    e = 2 * h if code == 5 else h
    g = grid(min(x) - e, max(x) + e, G)
    n = len(x)
    return g, [math.fsum(kernel(code, (p - v) / h) for v in x
                         if abs(p - v) <= reach(code) * h) / (n * h) for p in g]


def binned_density(x, code, h, G):
    low, high = min(x) - h, max(x) + h
    g = grid(low, high, G)
    delta = (high - low) / (G - 1)
    bins = [0.0] * G
    for v in x:
        d = (v - low) / delta
        k = math.floor(d)
        f = d - k
        if 0 <= k < G - 1:
            bins[k] += 1 - f
            bins[k + 1] += f
        elif k == G - 1:
            bins[k] += 1 - f
        elif k == -1:
            bins[0] += f
    bins = [b / (len(x) * delta) for b in bins]
    c = math.floor(math.floor(h * 2 * reach(code) / delta) / 2) + 1
    p = [kernel(code, k * delta / h) for k in range(c)]
    total = 2 * sum(p) - p[0]
    p = [q / total for q in p]
    out = [sum(p[abs(j - k)] * bins[k] for k in range(max(0, j - c + 1), min(G, j + c)))
           for j in range(G)]
    return g, out


def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        piv = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[piv] = m[piv], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [m[r][k] - f * m[c][k] for k in range(n + 1)]
    return [m[i][n] / m[i][i] for i in range(n)]


def local_polynomial(y, x, h, d, g):
    out = []
    for p in g:
        w = [(Fraction(kernel(0, (p - v) / h)), Fraction(v), Fraction(yy))
             for v, yy in zip(x, y) if abs(p - v) <= h]
        a = [[sum(wi * xi ** (j + k) for wi, xi, _ in w) for k in range(d + 1)]
             for j in range(d + 1)]
        b = [sum(wi * yi * xi ** j for wi, xi, yi in w) for j in range(d + 1)]
        coef = solve(a, b)
        out.append(float(sum(c * Fraction(p) ** k for k, c in enumerate(coef))))
    return out


def main():
    with open(os.path.join(HERE, "nile.csv")) as f:
        nile = [float(r[0]) for r in list(csv.reader(f))[1:]]
    rows = []
    for code in range(7):
        g, dens = exact_density(nile, code, 100.0, 101)
        rows += [("density_%d" % code, j, g[j], dens[j]) for j in range(101)]
    g, dens = binned_density(nile, 0, 100.0, 101)
    rows += [("binned_e", j, g[j], dens[j]) for j in range(101)]
    years = [1871.0 + i for i in range(len(nile))]
    for d in range(4):
        fit = local_polynomial(nile, years, 8.0, d, years)
        rows += [("regression_%d" % d, j, years[j], fit[j]) for j in range(len(years))]
    with open(os.path.join(HERE, "kernel_reference.csv"), "w", newline="") as f:
        out = csv.writer(f)
        out.writerow(["case", "row", "grid", "value"])
        for case, j, p, v in rows:
            out.writerow([case, j, repr(p), repr(v)])


if __name__ == "__main__":
    main()
