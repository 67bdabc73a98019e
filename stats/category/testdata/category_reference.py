#!/usr/bin/env python3
"""category_reference.py: reference figures for the classification tests, computed from the
CSV fixtures with the standard library only.

mtcars.csv holds mpg, cyl, am and gear of R's mtcars (32 cars); warpbreaks.csv holds breaks,
wool and tension of R's warpbreaks (54 looms); make_fixtures.R writes both from R. For the
cross tables: counts with margins, expected counts under independence E = n_i. n_.j / n,
Pearson X^2 = sum (O - E)^2 / E over the cells with E > 0 and G^2 = 2 sum O ln(O / E) over the
cells with O > 0; degrees of freedom prod c_d - sum (c_d - 1) - 1 over the categories present.
Run: python3 category_reference.py (prints the figures the tests use)."""
import csv
import math
import os
from collections import Counter

here = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(here, name)) as f:
        return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]


def independence(rows, keys):
    """X^2, G^2, N, df of mutual independence of the keys over the rows."""
    n = len(rows)
    margins = [Counter(r[k] for r in rows) for k in keys]
    cells = Counter(tuple(r[k] for k in keys) for r in rows)
    levels = [sorted(m) for m in margins]
    x2 = g2 = 0.0

    def walk(prefix, depth):
        nonlocal x2, g2
        if depth == len(keys):
            e = n
            for d, v in enumerate(prefix):
                e *= margins[d][v] / n
            o = cells.get(tuple(prefix), 0)
            if e > 0:
                x2 += (o - e) ** 2 / e
            if o > 0:
                g2 += 2 * o * math.log(o / e)
            return
        for v in levels[depth]:
            walk(prefix + [v], depth + 1)

    walk([], 0)
    present = [len(m) for m in margins]
    df = math.prod(present) - sum(c - 1 for c in present) - 1
    return x2, g2, n, max(df, 0)


def main():
    cars = read("mtcars.csv")
    table = Counter((r["cyl"], r["gear"]) for r in cars)
    cyls = sorted({r["cyl"] for r in cars})
    gears = sorted({r["gear"] for r in cars})
    print("cyl by gear counts (rows cyl 4 6 8, columns gear 3 4 5, totals last):")
    for c in cyls + ["Total"]:
        row = [sum(v for (cc, g), v in table.items() if (c == "Total" or cc == c) and (gt == "Total" or g == gt))
               for gt in gears + ["Total"]]
        print("  ", c, row)
    n = len(cars)
    rowsum = Counter(r["cyl"] for r in cars)
    colsum = Counter(r["gear"] for r in cars)
    print("expected:")
    for c in cyls:
        print("  ", c, ["%.10f" % (rowsum[c] * colsum[g] / n) for g in gears])
    print("cyl x gear: X2 %.10f G2 %.10f N %d df %d" % independence(cars, ["cyl", "gear"]))
    print("cyl x gear x am: X2 %.10f G2 %.10f N %d df %d" % independence(cars, ["cyl", "gear", "am"]))
    for am in (0.0, 1.0):
        layer = [r for r in cars if r["am"] == am]
        print("am = %d: X2 %.10f G2 %.10f N %d df %d" % ((am,) + independence(layer, ["cyl", "gear"])))
    print("cyl one-way counts", [rowsum[c] for c in cyls],
          "percents", ["%.4f" % (100 * rowsum[c] / n) for c in cyls])

    breaks = [r["breaks"] for r in read("warpbreaks.csv")]
    print("warpbreaks: %d observations, %d distinct values, range %g to %g" %
          (len(breaks), len(set(breaks)), min(breaks), max(breaks)))
    # At most 5 bins over 10..70: width 20 from 0, as R's cut(breaks, seq(0, 100, 20), right = FALSE).
    bins = Counter(int(b // 20) for b in breaks)
    print("bins of width 20 from 0:", [bins.get(i, 0) for i in range(5)])


if __name__ == "__main__":
    main()
