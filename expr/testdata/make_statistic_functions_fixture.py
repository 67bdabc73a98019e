#!/usr/bin/env python3
"""Writes statistic_function_cases.csv, the fixture of the formula statistics
@COV, @COR, @CROSS, @MEDIAN and @QUANTILE, computed independently of the C++
code with exact rational arithmetic (a square root only for @COR).

Each case is two series x and y of 24 observations with scattered NA values,
a sample of included observations written as date pairs, and lags of x and y.
For each included observation i the functions read x(i + lag x) and
y(i + lag y); observations whose i + lag lies outside 0 .. 23 are not read,
and NA values are left out (pairwise for the two-series functions).

The values follow R:
- @COV: cov(x, y) * (n - 1)/n over the n complete pairs (divisor n);
- @COR: cor(x, y) over the complete pairs;
- @CROSS: sum(x * y) over the complete pairs;
- @MEDIAN: median(x) of the values read;
- @QUANTILE(x, p, m): quantile(x, p, type = t) as Hyndman and Fan define it
  ("Sample quantiles in statistical packages", The American Statistician 50,
  1996), the program's methods m = 1 .. 5 being R's types 5, 4, 6, 9 and 8;
  where the position h lies outside 1 .. n the program gives NA (R an end
  value), and rows with h within 1e-9 of 1 or n are left out.

Row: case, function, lag x, lag y, method (0 when none), p, include flags
(24 characters of 0 and 1), expected ("NA" or the value), then the 24 values
of x and the 24 of y ("NA" for NA).
"""
import csv
import math
import random
from fractions import Fraction as F

OBS = 24

R_TYPE_OFFSET = {
    4: lambda p: F(0),
    5: lambda p: F(1, 2),
    6: lambda p: p,
    8: lambda p: (p + 1) / 3,
    9: lambda p: p / 4 + F(3, 8),
}

METHOD_TYPE = {1: 5, 2: 4, 3: 6, 4: 9, 5: 8}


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


def r_median(values):
    x = sorted(values)
    n = len(x)
    return x[n // 2] if n % 2 else (x[n // 2 - 1] + x[n // 2]) / 2


def read(values, flags, lag):
    return [values[i + lag] for i in range(OBS)
            if flags[i] == "1" and 0 <= i + lag < OBS and values[i + lag] is not None]


def pairs(x, y, flags, lx, ly):
    return [(x[i + lx], y[i + ly]) for i in range(OBS)
            if flags[i] == "1" and 0 <= i + lx < OBS and 0 <= i + ly < OBS
            and x[i + lx] is not None and y[i + ly] is not None]


def random_series(rng):
    return [None if rng.random() < 0.15 else F(rng.randint(-400, 400), 16) for _ in range(OBS)]


def shown(value):
    return "NA" if value is None else repr(float(value))


def rows_of_case(rng, case):
    x = random_series(rng)
    y = random_series(rng)
    flags = "".join("1" if rng.random() < 0.75 else "0" for _ in range(OBS))
    lx = rng.randint(-2, 2)
    ly = rng.randint(-2, 2)
    tail = [shown(v) for v in x] + [shown(v) for v in y]
    rows = []
    both = pairs(x, y, flags, lx, ly)
    n = len(both)
    if n >= 3:
        mx = sum(a for a, _ in both) / n
        my = sum(b for _, b in both) / n
        sxy = sum((a - mx) * (b - my) for a, b in both)
        sxx = sum((a - mx) ** 2 for a, _ in both)
        syy = sum((b - my) ** 2 for _, b in both)
        rows.append([case, "COV", lx, ly, 0, 0, flags, repr(float(sxy / n))] + tail)
        if sxx > 0 and syy > 0:
            cor = float(sxy) / math.sqrt(float(sxx) * float(syy))
            rows.append([case, "COR", lx, ly, 0, 0, flags, repr(cor)] + tail)
        rows.append([case, "CROSS", lx, ly, 0, 0, flags, repr(float(sum(a * b for a, b in both)))]
                    + tail)
    taken = read(x, flags, lx)
    if taken:
        rows.append([case, "MEDIAN", lx, 0, 0, 0, flags, repr(float(r_median(taken)))] + tail)
        for method in range(1, 6):
            for _ in range(3):
                p = F(rng.randint(1, 999), 1000)
                q, h = r_quantile(taken, METHOD_TYPE[method], p)
                m = len(taken)
                if 0 < abs(h - 1) < F(1, 10**9) or 0 < abs(h - m) < F(1, 10**9):
                    continue
                expected = "NA" if h < 1 or h > m else repr(float(q))
                rows.append([case, "QUANTILE", lx, 0, method, str(float(p)), flags, expected]
                            + tail)
    return rows


def main():
    rng = random.Random(21)
    rows = []
    for case in range(12):
        rows += rows_of_case(rng, case)
    with open("statistic_function_cases.csv", "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(rows)


if __name__ == "__main__":
    main()
