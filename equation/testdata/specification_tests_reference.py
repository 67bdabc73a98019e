#!/usr/bin/env python3
"""specification_tests_reference.py: the D40 data, exact least squares and the F and chi-square
upper tails that residual_tests_reference.py builds on (standard library only).

The data (40 annual observations, 1961-2000) are built as the command program builds them:

    series tt = @trend(1960)        (1, 2, ..., 40)
    series x = tt/10 + @sin(tt)
    series z = @cos(2*tt)
    series w = @sin(3*tt)
    series y = 1 + 0.5*x + 0.3*@sin(tt^2)

Least squares is solved exactly (fractions.Fraction over the doubles of the data). The reference
numbers of the Wald, omitted, redundant and RESET tests themselves are R's:
specification_tests_reference.R writes specification_tests_reference.txt.
"""
from fractions import Fraction as Fr
import math


def data():
    tt = [float(t) for t in range(1, 41)]
    x = [t / 10 + math.sin(t) for t in tt]
    z = [math.cos(2 * t) for t in tt]
    w = [math.sin(3 * t) for t in tt]
    y = [1 + 0.5 * xv + 0.3 * math.sin(t ** 2) for xv, t in zip(x, tt)]
    return y, x, z, w


def invert(m):
    k = len(m)
    a = [row[:] + [Fr(int(i == j)) for j in range(k)] for i, row in enumerate(m)]
    for col in range(k):
        pivot = next(r for r in range(col, k) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(k):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [v - f * u for v, u in zip(a[r], a[col])]
    return [row[k:] for row in a]


def ols(y, columns):
    n, k = len(y), len(columns)
    xs = [[Fr(v) for v in c] for c in columns]
    ys = [Fr(v) for v in y]
    xtx = [[sum(a[t] * b[t] for t in range(n)) for b in xs] for a in xs]
    xty = [sum(a[t] * ys[t] for t in range(n)) for a in xs]
    inverse = invert(xtx)
    b = [sum(inverse[i][j] * xty[j] for j in range(k)) for i in range(k)]
    fitted = [sum(b[j] * xs[j][t] for j in range(k)) for t in range(n)]
    ssr = sum((ys[t] - fitted[t]) ** 2 for t in range(n))
    s2 = ssr / (n - k)
    cov = [[s2 * v for v in row] for row in inverse]
    loglik = -n / 2 * (1 + math.log(2 * math.pi) + math.log(float(ssr) / n))
    return {"b": b, "cov": cov, "ssr": ssr, "n": n, "k": k, "loglik": loglik, "fitted": fitted}


def betacf(a, b, x):
    tiny = 1e-300
    qab, qap, qam = a + b, a + 1, a - 1
    c, d = 1.0, 1 - qab * x / qap
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 1000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c
        c = c if abs(c) > tiny else tiny
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c
        c = c if abs(c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return h


def incomplete_beta(a, b, x):
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x)
                     + b * math.log(1 - x))
    if x < (a + 1) / (a + b + 2):
        return front * betacf(a, b, x) / a
    return 1 - front * betacf(b, a, 1 - x) / b


def f_probability(f, df1, df2):
    """Upper tail P(F > f)."""
    return incomplete_beta(df2 / 2, df1 / 2, df2 / (df2 + df1 * f))


def chi_square_probability(x, df):
    """Upper tail P(X > x): Q(df/2, x/2)."""
    a, xx = df / 2, x / 2
    if xx < a + 1:
        term = total = 1 / a
        ap = a
        for _ in range(10000):
            ap += 1
            term *= xx / ap
            total += term
            if abs(term) < abs(total) * 1e-17:
                break
        return 1 - total * math.exp(-xx + a * math.log(xx) - math.lgamma(a))
    tiny = 1e-300
    b = xx + 1 - a
    c, d = 1 / tiny, 1 / b
    h = d
    for i in range(1, 10000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = 1 / (d if abs(d) > tiny else tiny)
        c = b + an / c
        c = c if abs(c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-17:
            break
    return math.exp(-xx + a * math.log(xx) - math.lgamma(a)) * h
