#!/usr/bin/env python3
"""Reference values of the pairwise Granger causality tests on granger_fixture.csv.

Standard library only. The fixture's three series (A, B, W; W is NA in its first three
observations) are made here from a seeded linear congruential generator and written with six
decimals, so the file holds exact decimal values. For every pair (i, j), i before j, and lag
counts 1, 2 and 3, both regressions of each direction are solved exactly in rational arithmetic
(normal equations by Gaussian elimination on Fractions): the dependent series on a constant and
L lags of itself (restricted), plus L lags of the other series (unrestricted), over the
observations where every term of the pair is available. F = ((SSR_r - SSR_u) / L) / (SSR_u / d)
with d = n - 2L - 1; its upper-tail probability is the regularized incomplete beta function
I_x(d / 2, L / 2) at x = d / (d + L F), by the continued fraction of Numerical Recipes 6.4 in
double precision. Output: granger_reference.csv, one line per test:
lags,dependent,cause,observations,F,probability.
Usage: python3 granger_reference.py (writes both files beside this script).
"""
import math
import os
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
N = 40


def make_fixture():
    state = 20261214
    def uniform():
        nonlocal state
        state = (state * 1103515245 + 12345) % 2**31
        return state / 2**31 - 0.5
    a, b, c = [], [], []
    for t in range(N):
        ea, eb, ec = uniform(), uniform(), uniform()
        prev_a = a[-1] if a else 0.0
        prev_b = b[-1] if b else 0.0
        prev_c = c[-1] if c and c[-1] is not None else 0.0
        a.append(round(0.5 * prev_a + ea, 6))
        # B follows the lagged A, so A causes B.
        b.append(round(0.3 * prev_b + 0.8 * prev_a + eb, 6))
        c.append(None if t < 3 else round(0.2 * prev_c + 0.4 * prev_b + ec, 6))
    return {"A": a, "B": b, "W": c}


def write_fixture(series):
    with open(os.path.join(HERE, "granger_fixture.csv"), "w") as out:
        out.write("obs,A,B,W\n")
        for t in range(N):
            cells = ["NA" if series[name][t] is None else "%.6f" % series[name][t]
                     for name in ("A", "B", "W")]
            out.write("%d,%s\n" % (t + 1, ",".join(cells)))


def exact_ssr(y, xs):
    """Sum of squared residuals of y on the columns xs, exactly; None when singular."""
    k = len(xs)
    a = [[sum(xi * xj for xi, xj in zip(xs[r], xs[c])) for c in range(k)] for r in range(k)]
    v = [sum(xi * yi for xi, yi in zip(xs[r], y)) for r in range(k)]
    for col in range(k):
        pivot = next((r for r in range(col, k) if a[r][col] != 0), None)
        if pivot is None:
            return None
        a[col], a[pivot] = a[pivot], a[col]
        v[col], v[pivot] = v[pivot], v[col]
        for r in range(k):
            if r != col and a[r][col] != 0:
                f = a[r][col] / a[col][col]
                a[r] = [x - f * p for x, p in zip(a[r], a[col])]
                v[r] -= f * v[col]
    beta = [v[r] / a[r][r] for r in range(k)]
    return sum((yi - sum(b * x[t] for b, x in zip(beta, xs))) ** 2 for t, yi in enumerate(y))


def betacf(a, b, x):
    fpmin = 1e-300
    qab, qap, qam = a + b, a + 1.0, a - 1.0
    c, d = 1.0, 1.0 - qab * x / qap
    d = 1.0 / (d if abs(d) > fpmin else fpmin)
    h = d
    for m in range(1, 10000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > fpmin else fpmin)
        c = 1.0 + aa / c
        c = c if abs(c) > fpmin else fpmin
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1.0 + aa * d
        d = 1.0 / (d if abs(d) > fpmin else fpmin)
        c = 1.0 + aa / c
        c = c if abs(c) > fpmin else fpmin
        delta = d * c
        h *= delta
        if abs(delta - 1.0) < 1e-16:
            break
    return h


def incomplete_beta(a, b, x):
    if x <= 0.0:
        return 0.0
    if x >= 1.0:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b)
                     + a * math.log(x) + b * math.log1p(-x))
    if x < (a + 1.0) / (a + b + 2.0):
        return front * betacf(a, b, x) / a
    return 1.0 - front * betacf(b, a, 1.0 - x) / b


def f_probability(f, df1, df2):
    if f <= 0:
        return 1.0
    return incomplete_beta(df2 / 2.0, df1 / 2.0, df2 / (df2 + df1 * f))


def tests(series, lags):
    names = ("A", "B", "W")
    rows = []
    for i in range(3):
        for j in range(i + 1, 3):
            x, z = series[names[i]], series[names[j]]
            usable = [t for t in range(lags, N)
                      if all(s[t - k] is not None for s in (x, z) for k in range(lags + 1))]
            n = len(usable)
            d = n - (2 * lags + 1)
            for dep, other, dname, oname in ((x, z, names[i], names[j]),
                                             (z, x, names[j], names[i])):
                y = [Fraction(str(dep[t])) for t in usable]
                const = [Fraction(1)] * n
                own = [[Fraction(str(dep[t - k])) for t in usable] for k in range(1, lags + 1)]
                cross = [[Fraction(str(other[t - k])) for t in usable] for k in range(1, lags + 1)]
                ssr_r = exact_ssr(y, own + [const])
                ssr_u = exact_ssr(y, own + cross + [const])
                f = ((ssr_r - ssr_u) / lags) / (ssr_u / d)
                rows.append((lags, dname, oname, n, float(f), f_probability(float(f), lags, d)))
    return rows


def main():
    series = make_fixture()
    write_fixture(series)
    with open(os.path.join(HERE, "granger_reference.csv"), "w") as out:
        out.write("lags,dependent,cause,observations,F,probability\n")
        for lags in (1, 2, 3):
            for row in tests(series, lags):
                out.write("%d,%s,%s,%d,%.17g,%.17g\n" % row)


if __name__ == "__main__":
    main()
