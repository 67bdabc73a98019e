#!/usr/bin/env python3
"""Writes the fixtures of the series statistics tests, computed independently
of the C++ code with exact rational arithmetic:

- series_quantile_cases.csv: quantiles of a series of 24 observations over a
  sample with gaps, read at a lag, for the program's quantile methods 0..4.
- group_covariance_cases.csv: covariance matrices of three lagged series with
  scattered NA values over a sample with gaps.

Every case reads, for each included observation i, the value at i + lag;
observations whose i + lag lies outside 0 .. 23 are not read, and NA values
are skipped.

Quantiles follow R's quantile(x, p, type = t) for t = 4..9 as Hyndman and Fan
define them ("Sample quantiles in statistical packages", The American
Statistician 50, 1996): with the n values sorted as x(1) <= ... <= x(n),
h = n p + m, j = floor(h), g = h - j and Q(p) = (1 - g) x(j) + g x(j + 1), where
m is 0 (type 4), 1/2 (type 5), p (type 6), 1 - p (type 7), (p + 1)/3 (type 8)
and p/4 + 3/8 (type 9); R holds x(0) = x(1) and x(n + 1) = x(n). The program's
methods 0..4 are types 5, 4, 6, 9 and 8. Where h lies outside 1 .. n R gives an
extreme value but the program gives NA: those rows expect NA. Rows with h
within 1e-9 of 1 or n (but not on it) are left out, since there the double
arithmetic of a correct program may land on either side.

Covariances follow R's cov(cbind(x, y, z), use = "complete.obs") * (n - 1)/n:
the divisor-n covariance over the n rows where no member is NA.

Quantile row: case, method, p, lag, include flags (24 characters of 0 and 1),
expected ("NA" or the value), then the 24 values ("NA" for NA).
Covariance row: case, include flags, the three lags, the expected lower
triangle by columns ((0,0), (1,0), (2,0), (1,1), (2,1), (2,2)), then the 24
values of each of the three series.
"""
import csv
import random
from fractions import Fraction as F

OBS = 24

R_TYPE_OFFSET = {
    4: lambda p: F(0),
    5: lambda p: F(1, 2),
    6: lambda p: p,
    7: lambda p: 1 - p,
    8: lambda p: (p + 1) / 3,
    9: lambda p: p / 4 + F(3, 8),
}

METHOD_TYPE = {0: 5, 1: 4, 2: 6, 3: 9, 4: 8}


def r_quantile(values, r_type, p):
    """R's quantile(values, p, type = r_type) and the position h."""
    x = sorted(values)
    n = len(x)
    h = n * p + R_TYPE_OFFSET[r_type](p)
    j = h.numerator // h.denominator
    g = h - j
    below = x[min(max(j, 1), n) - 1]
    above = x[min(max(j + 1, 1), n) - 1]
    return (1 - g) * below + g * above, h


def lagged_values(values, flags, lag):
    """The values a series form reads: x(i + lag) at the included i, NA skipped."""
    taken = []
    for i in range(OBS):
        if flags[i] == "1" and 0 <= i + lag < OBS and values[i + lag] is not None:
            taken.append(values[i + lag])
    return taken


def random_series(rng, na_share):
    return [None if rng.random() < na_share else F(rng.randint(-400, 400), 16)
            for _ in range(OBS)]


def random_flags(rng):
    return "".join("1" if rng.random() < 0.75 else "0" for _ in range(OBS))


def shown(value):
    return "NA" if value is None else repr(float(value))


def quantile_rows(rng):
    rows = []
    for case in range(40):
        values = random_series(rng, 0.15)
        flags = random_flags(rng)
        lag = rng.randint(-3, 3)
        taken = lagged_values(values, flags, lag)
        if not taken:
            continue
        n = len(taken)
        for method in range(5):
            for _ in range(4):
                # Mostly inside the data, some near either end.
                tail = rng.random()
                k = (rng.randint(1, 60) if tail < 0.15 else
                     rng.randint(940, 999) if tail < 0.3 else rng.randint(1, 999))
                p = F(k, 1000)
                q, h = r_quantile(taken, METHOD_TYPE[method], p)
                if 0 < abs(h - 1) < F(1, 10**9) or 0 < abs(h - n) < F(1, 10**9):
                    continue
                expected = "NA" if h < 1 or h > n else repr(float(q))
                rows.append([case, method, str(float(p)), lag, flags, expected]
                            + [shown(v) for v in values])
    return rows


def covariance(columns):
    n = len(columns[0])
    means = [sum(c) / n for c in columns]
    return lambda a, b: sum((columns[a][t] - means[a]) * (columns[b][t] - means[b])
                            for t in range(n)) / n


def covariance_rows(rng):
    rows = []
    for case in range(30):
        members = [random_series(rng, 0.12) for _ in range(3)]
        flags = random_flags(rng)
        lags = [rng.randint(-2, 2) for _ in range(3)]
        complete = [i for i in range(OBS)
                    if flags[i] == "1"
                    and all(0 <= i + lag < OBS and m[i + lag] is not None
                            for m, lag in zip(members, lags))]
        if len(complete) < 2:
            continue
        columns = [[m[i + lag] for i in complete] for m, lag in zip(members, lags)]
        cov = covariance(columns)
        triangle = [cov(row, col) for col in range(3) for row in range(col, 3)]
        row = [case, flags] + lags + [repr(float(c)) for c in triangle]
        for m in members:
            row += [shown(v) for v in m]
        rows.append(row)
    return rows


def main():
    rng = random.Random(18)
    with open("series_quantile_cases.csv", "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(quantile_rows(rng))
    with open("group_covariance_cases.csv", "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(covariance_rows(rng))


if __name__ == "__main__":
    main()
