#!/usr/bin/env python3
"""Writes series_views_cases.csv, the reference values of the statistics and
covariance views of series and groups, computed independently of the C++ code
with exact rational arithmetic (square roots and the exponential in doubles at
the end).

Data: an annual workfile of 100 observations with three series; every value a
multiple of 1/16, so that the data are exact in both programs.
- X: no NA.
- Y: NA in the first 10 observations.
- Z: NA at scattered observations.

Statistics (R's mean, median, max, min, sd; with d the deviations from the
mean and sigma^2 = sum(d^2)/n): skewness (sum(d^3)/n)/sigma^3, kurtosis
(sum(d^4)/n)/sigma^4, Jarque-Bera n/6 (S^2 + (K - 3)^2/4), its probability
pchisq(jb, 2, lower.tail = FALSE) = exp(-jb/2), sum, sum(d^2) and n.

Covariances: R's cov(cbind(X, Y, Z), use = "complete.obs") * (n - 1)/n and
cor(..., use = "complete.obs"); pairwise: cov(..., use =
"pairwise.complete.obs") scaled per pair by (n_ij - 1)/n_ij and
cor(..., use = "pairwise.complete.obs"), with n_ij the pair's count.

Rows:
  data,NAME,100 values (NA for NA)
  stats,individual|common,NAME,mean,median,max,min,sd,skew,kurt,jb,prob,sum,ssd,n
  matrix,covariance|correlation|pairwise-covariance|pairwise-correlation|pairwise-count,
         the 3 x 3 matrix by rows
"""
import csv
import math
import os
import random
from fractions import Fraction as F

OBS = 100


def make_data():
    rng = random.Random(36)
    x = [F(rng.randint(-400, 1600), 16) for _ in range(OBS)]
    y = [F(rng.randint(-800, 800), 16) + x[t] / 2 for t in range(OBS)]
    z = [F(rng.randint(0, 3200), 16) - y[t] for t in range(OBS)]
    for t in range(10):
        y[t] = None
    for t in rng.sample(range(OBS), 12):
        z[t] = None
    return {"X": x, "Y": y, "Z": z}


def median(values):
    s = sorted(values)
    n = len(s)
    return s[n // 2] if n % 2 else (s[n // 2 - 1] + s[n // 2]) / 2


def statistics(values):
    n = len(values)
    mean = sum(values) / n
    d = [v - mean for v in values]
    m2 = sum(e * e for e in d) / n
    m3 = sum(e ** 3 for e in d) / n
    m4 = sum(e ** 4 for e in d) / n
    ssd = sum(e * e for e in d)
    sd = math.sqrt(float(ssd / (n - 1)))
    skew = float(m3) / float(m2) ** 1.5
    kurt = float(m4 / (m2 * m2))
    jb = n / 6 * (skew ** 2 + (kurt - 3) ** 2 / 4)
    prob = math.exp(-jb / 2)
    return [float(mean), float(median(values)), float(max(values)), float(min(values)), sd,
            skew, kurt, jb, prob, float(sum(values)), float(ssd), n]


def covariance(a, b):
    n = len(a)
    ma = sum(a) / n
    mb = sum(b) / n
    return sum((u - ma) * (v - mb) for u, v in zip(a, b)) / n


def correlation(a, b):
    vab = covariance(a, b)
    vaa = covariance(a, a)
    vbb = covariance(b, b)
    return float(vab) / math.sqrt(float(vaa * vbb))


def main():
    data = make_data()
    names = ["X", "Y", "Z"]
    rows = []
    for name in names:
        rows.append(["data", name] + ["NA" if v is None else repr(float(v)) for v in data[name]])
    for name in ["X", "Y"]:
        values = [v for v in data[name] if v is not None]
        rows.append(["stats", "individual", name] + [repr(float(s)) for s in statistics(values)])
    common_rows = [t for t in range(OBS) if data["X"][t] is not None and data["Y"][t] is not None]
    for name in ["X", "Y"]:
        values = [data[name][t] for t in common_rows]
        rows.append(["stats", "common", name] + [repr(float(s)) for s in statistics(values)])
    complete = [t for t in range(OBS) if all(data[n][t] is not None for n in names)]
    columns = {n: [data[n][t] for t in complete] for n in names}
    rows.append(["matrix", "covariance"] +
                [repr(float(covariance(columns[a], columns[b]))) for a in names for b in names])
    rows.append(["matrix", "correlation"] +
                [repr(correlation(columns[a], columns[b])) for a in names for b in names])
    pairs = {}
    for a in names:
        for b in names:
            both = [t for t in range(OBS) if data[a][t] is not None and data[b][t] is not None]
            pairs[a, b] = ([data[a][t] for t in both], [data[b][t] for t in both])
    rows.append(["matrix", "pairwise-covariance"] +
                [repr(float(covariance(*pairs[a, b]))) for a in names for b in names])
    rows.append(["matrix", "pairwise-correlation"] +
                [repr(correlation(*pairs[a, b])) for a in names for b in names])
    rows.append(["matrix", "pairwise-count"] +
                [str(len(pairs[a, b][0])) for a in names for b in names])
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "series_views_cases.csv"), "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(rows)


if __name__ == "__main__":
    main()
