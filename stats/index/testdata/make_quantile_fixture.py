#!/usr/bin/env python3
"""Writes quantile_cases.csv: sample quantiles of random data sets for the
quantile tests, computed independently of the C++ code.

The quantiles follow Hyndman and Fan, "Sample quantiles in statistical
packages" (The American Statistician 50, 1996): with the n values sorted as
x(1) <= ... <= x(n), Q(p) = (1 - g) x(j) + g x(j + 1) where j = floor(p n + a)
and g = p n + a - j, for the types used here:

- type 4: a = 0 (position p n)
- type 5: a = 1/2 (position p n + 1/2)
- type 6: a = p (position p (n + 1))
- type 8: a = (p + 1)/3 (position p (n + 1/3) + 1/3)
- type 9: a = p/4 + 3/8 (position p (n + 1/4) + 3/8)

The program's methods 0..4 are types 5, 4, 6, 9 and 8. Only cases whose
position lies inside 1 .. n are written (the program gives NA outside, where
the published definitions clamp to the extreme values). Exact rational
arithmetic keeps the expected values free of rounding until the last step.

Each row: case number, method, p, expected quantile, then the values (some
"NA", which the quantile skips).
"""
import csv
import random
from fractions import Fraction as F

METHOD_OFFSET = {
    1: lambda p: F(0),                # type 4
    0: lambda p: F(1, 2),             # type 5
    2: lambda p: p,                   # type 6
    4: lambda p: (p + 1) / 3,         # type 8
    3: lambda p: p / 4 + F(3, 8),     # type 9
}


def quantile(values, method, p):
    x = sorted(values)
    n = len(x)
    h = p * n + METHOD_OFFSET[method](p)
    if h < 1 or h > n:
        return None
    j = h.numerator // h.denominator
    g = h - j
    if g == 0:
        return x[j - 1]
    return (1 - g) * x[j - 1] + g * x[j]


def main():
    rng = random.Random(17)
    rows = []
    for case in range(40):
        n = rng.randint(1, 25)
        values = [F(rng.randint(-500, 500), 8) for _ in range(n)]
        shown = [str(float(v)) for v in values]
        for _ in range(rng.randint(0, 3)):
            shown.insert(rng.randint(0, len(shown)), "NA")
        for method in range(5):
            for _ in range(4):
                p = F(rng.randint(1, 999), 1000)
                q = quantile(values, method, p)
                if q is not None:
                    rows.append([case, method, str(float(p)), repr(float(q))] + shown)
    with open("quantile_cases.csv", "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(rows)


if __name__ == "__main__":
    main()
