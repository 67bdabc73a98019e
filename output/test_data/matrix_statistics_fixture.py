#!/usr/bin/env python3
"""Reference values of the matrix statistics and covariance views (matrix_views_test.cpp).

A 30 x 3 matrix of exact values with one NA (column 2, row 6): per column the
mean, median, maximum, minimum, standard deviation (n - 1), skewness and
kurtosis (moments over n), Jarque-Bera n/6 (S^2 + (K - 3)^2 / 4), its
chi-square (2 df) upper tail exp(-JB/2), sum, sum of squared deviations and
count; and the covariances (divisor n) and correlations of the columns over
the rows without NA. Exact fractions, square roots in 60-digit decimals.
Run by hand; the test carries the printed numbers.
"""
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60
ROWS = 30


def value(column, i):
    if column == 0:
        return Fraction(i * 7 % 13) + Fraction(i % 2, 2)
    if column == 1:
        return None if i == 5 else Fraction((i * i) % 17 - 5)
    return Fraction(i * 11 % 19, 4)


def dec(f):
    return Decimal(f.numerator) / Decimal(f.denominator)


def g(x):
    return f"{float(x):.17g}"


columns = [[value(c, i) for i in range(ROWS)] for c in range(3)]
for c, data in enumerate(columns):
    x = sorted(v for v in data if v is not None)
    n = len(x)
    mean = sum(x) / n
    d2 = sum((v - mean) ** 2 for v in x)
    variance = d2 / n
    sigma = dec(variance).sqrt()
    skew = dec(sum((v - mean) ** 3 for v in x) / n) / (sigma * dec(variance))
    kurt = dec(sum((v - mean) ** 4 for v in x) / n) / dec(variance * variance)
    jb = Decimal(n) / 6 * (skew * skew + (kurt - 3) ** 2 / 4)
    median = x[n // 2] if n % 2 else (x[n // 2 - 1] + x[n // 2]) / 2
    print(f"C{c + 1}: mean {g(dec(mean))}, median {g(dec(median))}, max {g(x[-1])}, "
          f"min {g(x[0])}, sd {g(dec(d2 / (n - 1)).sqrt())}, skewness {g(skew)}, "
          f"kurtosis {g(kurt)}, jb {g(jb)}, probability {g((-jb / 2).exp())}, "
          f"sum {g(sum(x))}, sumsqdev {g(dec(d2))}, n {n}")

complete = [i for i in range(ROWS) if all(columns[c][i] is not None for c in range(3))]
n = len(complete)
means = [sum(columns[c][i] for i in complete) / n for c in range(3)]
cov = [[sum((columns[a][i] - means[a]) * (columns[b][i] - means[b]) for i in complete) / n
        for b in range(3)] for a in range(3)]
print("covariance rows:", "; ".join(", ".join(g(dec(v)) for v in row) for row in cov))
print("correlation rows:", "; ".join(", ".join(
    g(dec(cov[a][b]) / (dec(cov[a][a]) * dec(cov[b][b])).sqrt()) for b in range(3))
    for a in range(3)))
