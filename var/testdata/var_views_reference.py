#!/usr/bin/env python3
"""Reference of the VAR views tests (var/var_views_test.cpp): the dynamic forecast of
`var v1.ls 1 2 y1 y2 y3` over the four periods after the fixture's last observation (63 to 66),
from the exact rational estimates of var_estimation_reference.py: each period's Y1, Y2, Y3 from
the two previous periods' values (observed, then forecast) and the constant.
Standard library only.
"""
from fractions import Fraction

from var_estimation_reference import read, solve


def main():
    data = read()
    n, lags = 3, 2
    rows = range(lags, len(data))
    x = [[data[t - lag][v] for v in range(n) for lag in (1, 2)] + [Fraction(1)] for t in rows]
    k = len(x[0])
    xtx = [[sum(r[i] * r[j] for r in x) for j in range(k)] for i in range(k)]
    b = [solve(xtx, [sum(r[i] * data[t][e] for r, t in zip(x, rows)) for i in range(k)])
         for e in range(n)]
    path = [list(row) for row in data]
    for _ in range(4):
        regressors = [path[-lag][v] for v in range(n) for lag in (1, 2)] + [Fraction(1)]
        path.append([sum(bi * ri for bi, ri in zip(b[e], regressors)) for e in range(n)])
    for step, row in enumerate(path[-4:]):
        print("observation %d: " % (len(data) + step + 1) +
              " ".join("%.15g" % float(v) for v in row))


if __name__ == "__main__":
    main()
