#!/usr/bin/env python3
"""xtab_reference.py: reference figures of the N-way tabulation tests, from mtcars.csv and from
small count tables, with the standard library only.

Expected counts under independence E = n_i. n_.j / n (mutual independence for three
classifiers: n_i.. n_.j. n_..k / n^2), Pearson X^2 = sum (O - E)^2 / E over the cells with E > 0,
G^2 = 2 sum O ln(O / E) over O > 0, df over the categories present, upper-tail probabilities of
the chi-square distribution as the regularised upper incomplete gamma Q(df / 2, x / 2)
(Numerical Recipes 6.2: series below a + 1, Lentz's continued fraction above). Measures of
association: Phi = sqrt(X^2 / N), Cramer's V = sqrt(X^2 / (N (m - 1))) with m the fewest
non-empty categories of the two classifiers, contingency coefficient sqrt(X^2 / (X^2 + N)).
Percentages of the table, of each row and of each column, margins included.
Run: python3 xtab_reference.py (prints the figures the tests use)."""
import csv
import math
import os
from collections import Counter
from itertools import product

here = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(here, name)) as f:
        return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]


def upper_gamma_q(a, x):
    if x <= 0:
        return 1.0
    gln = math.lgamma(a)
    if x < a + 1:
        term = total = 1.0 / a
        ap = a
        for _ in range(1000):
            ap += 1
            term *= x / ap
            total += term
            if abs(term) < abs(total) * 1e-16:
                break
        return 1.0 - total * math.exp(-x + a * math.log(x) - gln)
    tiny = 1e-300
    b = x + 1 - a
    c = 1 / tiny
    d = 1 / b
    h = d
    for i in range(1, 1000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = tiny if abs(d) < tiny else d
        c = b + an / c
        c = tiny if abs(c) < tiny else c
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return math.exp(-x + a * math.log(x) - gln) * h


def chi2_upper(x, df):
    return upper_gamma_q(df / 2.0, x / 2.0)


def tests(cells, dims):
    """X^2, G^2, N, df, positive and small cells, fewest categories of mutual independence of
    `dims` classifiers; cells maps a tuple of levels to its count."""
    n = sum(cells.values())
    margins = [Counter() for _ in range(dims)]
    for key, count in cells.items():
        for d in range(dims):
            margins[d][key[d]] += count
    levels = [sorted(m) for m in margins]
    x2 = g = 0.0
    positive = small = 0
    for key in product(*levels):
        e = n
        for d in range(dims):
            e *= margins[d][key[d]] / n
        o = cells.get(key, 0)
        if e > 0:
            x2 += (o - e) ** 2 / e
            positive += 1
            small += e < 5
        if o > 0:
            g += o * math.log(o / e)
    present = [sum(1 for v in m.values() if v > 0) for m in margins]
    df = max(math.prod(present) - sum(c - 1 for c in present) - 1, 0)
    return x2, 2 * g, n, df, positive, small, min(present)


def show(label, cells, dims):
    x2, g2, n, df, positive, small, m = tests(cells, dims)
    print(f"{label}: N {n} X2 {x2:.9g} G2 {g2:.9g} df {df}")
    if df >= 1:
        print(f"  p(X2) {chi2_upper(x2, df):.6g} p(G2) {chi2_upper(g2, df):.6g}")
        print(f"  Phi {math.sqrt(x2 / n):.9g} V {math.sqrt(x2 / (n * (m - 1))):.9g}"
              f" C {math.sqrt(x2 / (x2 + n)):.9g}")
        print(f"  small cells {small} of {positive}: {100 * small / positive:.4f}%")


def two_by_two(a, b, c, d):
    return {(0, 0): a, (0, 1): b, (1, 0): c, (1, 1): d}


show("counts 10 20 / 30 40", two_by_two(10, 20, 30, 40), 2)
show("counts 1 1 / 1 5", two_by_two(1, 1, 1, 5), 2)
show("counts 2 10 / 10 30", two_by_two(2, 10, 10, 30), 2)

cars = read("mtcars.csv")
two = Counter((r["cyl"], r["gear"]) for r in cars)
show("mtcars cyl by gear", two, 2)
cyl = sorted({r["cyl"] for r in cars})
gear = sorted({r["gear"] for r in cars})
n = len(cars)
rows = Counter(r["cyl"] for r in cars)
cols = Counter(r["gear"] for r in cars)
print("  expected (rows cyl, columns gear):")
for i in cyl:
    print("   ", [round(rows[i] * cols[j] / n, 6) for j in gear])
print("  % row, margins:")
for i in cyl:
    print("   ", [round(100 * two[(i, j)] / rows[i], 4) for j in gear], 100.0)
print("    total", [round(100 * cols[j] / n, 4) for j in gear], 100.0)
print("  % col, margins:")
for i in cyl:
    print("   ", [round(100 * two[(i, j)] / cols[j], 4) for j in gear],
          round(100 * rows[i] / n, 4))
print("  % table:")
for i in cyl:
    print("   ", [round(100 * two[(i, j)] / n, 4) for j in gear], round(100 * rows[i] / n, 4))

three = Counter((r["cyl"], r["gear"], r["am"]) for r in cars)
show("mtcars cyl by gear by am, mutual independence", three, 3)
for am in (0.0, 1.0):
    show(f"mtcars cyl by gear for am = {am:g}",
         Counter((r["cyl"], r["gear"]) for r in cars if r["am"] == am), 2)
