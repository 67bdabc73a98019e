#!/usr/bin/env python3
"""statby_reference.py: reference figures of the statistics of breaks by wool and tension (the
warpbreaks.csv fixture), computed with the standard library only.

Per cell and per margin (a tension, a wool, "All"): n, mean, median, the n - 1 standard
deviation, the 0.25-quantile of Blom's definition (1-based position p (n + 1/4) + 3/8, linear
interpolation between order statistics; R's quantile(type = 9)), skewness
(sum d^3 / (n - 1)) / s^3 and kurtosis (sum d^4 / (n - 1)) / s^4 with d the deviations from the
mean and s the n - 1 standard deviation (e1071's skewness(type = 3) n / (n - 1) and
(kurtosis(type = 3) + 3) n / (n - 1)); also the other four quantile definitions at 0.25
(R types 5, 4, 6 and 8) by tension. statby_fixtures.R prints the same figures with R.
Run: python3 statby_reference.py"""
import csv
import math
import os

here = os.path.dirname(os.path.abspath(__file__))


def read(name):
    with open(os.path.join(here, name)) as f:
        return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]


def quantile(values, p, position):
    """Quantile p with the 1-based fractional position of p among the sorted values."""
    x = sorted(values)
    r = position(p, len(x)) - 1
    if r < 0 or r > len(x) - 1:
        return float("nan")
    lo = math.floor(r)
    hi = min(lo + 1, len(x) - 1)
    return x[lo] + (r - lo) * (x[hi] - x[lo])


POSITIONS = {
    "cleveland": lambda p, m: p * m + 0.5,
    "ordinary": lambda p, m: p * m,
    "vanderwaerden": lambda p, m: p * (m + 1),
    "blom": lambda p, m: p * (m + 0.25) + 0.375,
    "tukey": lambda p, m: p * (m + 1 / 3) + 1 / 3,
}


def describe(values):
    n = len(values)
    mean = math.fsum(values) / n
    d = [x - mean for x in values]
    var = math.fsum(e * e for e in d) / (n - 1)
    s = math.sqrt(var)
    skew = (math.fsum(e ** 3 for e in d) / (n - 1)) / s ** 3
    kurt = (math.fsum(e ** 4 for e in d) / (n - 1)) / var ** 2
    return {"n": n, "mean": mean, "median": quantile(values, 0.5, POSITIONS["cleveland"]),
            "std": s, "blom25": quantile(values, 0.25, POSITIONS["blom"]), "skew": skew,
            "kurt": kurt, "max": max(values), "min": min(values), "sum": math.fsum(values)}


def main():
    rows = read("warpbreaks.csv")
    cells = {}
    for r in rows:
        for key in [(r["wool"], r["tension"]), (r["wool"], None), (None, r["tension"]),
                    (None, None)]:
            cells.setdefault(key, []).append(r["breaks"])
    for key in sorted(cells, key=lambda k: (k[1] is None, k[1] or 0, k[0] is None, k[0] or 0)):
        wool = "All" if key[0] is None else int(key[0])
        tension = "All" if key[1] is None else int(key[1])
        figures = describe(cells[key])
        print(f"wool={wool} tension={tension} " +
              " ".join(f"{name}={value:.15g}" for name, value in figures.items()))
    for t in (1, 2, 3):
        values = cells[(None, float(t))]
        print(f"tension={t} q0.25 " + " ".join(
            f"{name}={quantile(values, 0.25, pos):.15g}" for name, pos in POSITIONS.items()))


if __name__ == "__main__":
    main()
