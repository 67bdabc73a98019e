#!/usr/bin/env python3
"""Reference values for the QQ and distribution plots, Python standard library only.

Reads precip (70 values with ties, ../../distributions/testdata/precip.csv) and nile
(100 values, nile.csv) and writes distplot_reference.csv: case,row,v1,v2,v3,v4 ("NA" for a
missing value, empty cells beyond a case's columns). Methods by code: 0 Rankit (c, a) =
(1/2, 0), 1 ordinary (0, 0), 2 van der Waerden (0, 1), 3 Blom (3/8, 1/4), 4 Tukey (1/3, 1/3);
the position of a value of rank r is (r - c)/(n + a), r the highest rank of its ties.

- qq_<data>_<method>_<dist>: the sorted values and the quantile at each value's position:
  N normal (statistics.NormalDist, NA at p = 1), U the position, E -log(1 - p),
  L log(p/(1 - p)), X log(-log(1 - p)). Ordinary positions reach 1, where E, L and X have
  no value: those cases are left out.
- emp_precip_nile_<method>: m = 70 levels; each sample's quantile at rank position
  g = c + (i - c)(n + a)/(m + a), linear between neighbouring order statistics, the
  smallest below 1 and the largest from n on (from g = 1 on between x(1) and x(2), so that
  the quantiles do not jump from x(1) to x(2) at g = 2).
- cdf_/surv_<data>_<method>: the probability q (P, or S(1) = 1, S(j) = 1 - P(j - 1)),
  k = ceil(n q), lower = qbeta(0.025, k, n - k + 1) (0 at k = 0), upper
  qbeta(0.975, k + 1, n - k) (1 at k = n). The beta quantile solves I_x(a, b) = p by
  bisection to the last bit, with I_x(a, b) for integer shapes as the binomial tail
  P(Binomial(a + b - 1, x) >= a), summed with math.fsum.
- quant_<data>_<method>: P, the sorted value, and the order-statistic band: with
  F(k) = P(Binomial(n, P) <= k), kLo = ceil(n P(1)), kHi = ceil(n P(n - 1)),
  a = F(kLo), b = 1 - F(kHi - 1) and Q(t) the smallest k with F(k) >= t:
  both tails <= 0.025 give d = Q(0.025) - 1, u = Q(0.975); a > 0.025 alone gives
  u = Q(a + 0.95), d = 1 when a + 0.95 < 1; b > 0.025 alone gives d = Q(0.05 - b) - 1,
  u = n when 0.05 - b > 0; otherwise none. Lower x(d) for d > 0, upper x(u) for u <= n.
"""
import csv
import math
import os
import statistics

HERE = os.path.dirname(os.path.abspath(__file__))
RULES = [(0.5, 0.0), (0.0, 0.0), (0.0, 1.0), (0.375, 0.25), (1.0 / 3.0, 1.0 / 3.0)]


def read_column(path):
    with open(path) as f:
        rows = [line.strip() for line in f if line.strip()]
    return [float(v) for v in rows[1:]]


def positions(sorted_values, rule):
    c, a = RULES[rule]
    n = len(sorted_values)
    out = []
    for x in sorted_values:
        r = sum(1 for y in sorted_values if y <= x)  # the highest rank of its ties
        out.append((r - c) / (n + a))
    return out


def quantile(dist, p):
    if dist == "N":
        return statistics.NormalDist().inv_cdf(p) if 0.0 < p < 1.0 else None
    if dist == "U":
        return p
    if dist == "E":
        return -math.log1p(-p)
    if dist == "L":
        return math.log(p / (1.0 - p))
    return math.log(-math.log1p(-p))


def empirical(sorted_values, m, rule):
    c, a = RULES[rule]
    n = len(sorted_values)
    f = (n + a) / (m + a)
    out = []
    for i in range(1, m + 1):
        g = c + (i - c) * f
        r = math.floor(g)
        d = g - r
        if r < 1:
            out.append(sorted_values[0])
        elif r >= n:
            out.append(sorted_values[n - 1])
        elif d == 0:
            out.append(sorted_values[r - 1])
        else:
            out.append((1 - d) * sorted_values[r - 1] + d * sorted_values[r])
    return out


def binomial_cdf(k, n, p):
    if k < 0:
        return 0.0
    if k >= n:
        return 1.0
    return math.fsum(math.comb(n, i) * p ** i * (1.0 - p) ** (n - i) for i in range(0, k + 1))


def beta_cdf(x, a, b):
    # I_x(a, b) for integer a, b >= 1: P(Binomial(a + b - 1, x) >= a).
    n = a + b - 1
    return math.fsum(math.comb(n, j) * x ** j * (1.0 - x) ** (n - j) for j in range(a, n + 1))


def qbeta(p, a, b):
    lo, hi = 0.0, 1.0
    for _ in range(200):
        mid = (lo + hi) / 2
        if mid == lo or mid == hi:
            break
        if beta_cdf(mid, a, b) < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def binomial_quantile(t, n, p):
    for k in range(0, n + 1):
        if binomial_cdf(k, n, p) >= t:
            return k
    return n


def probability_band(q, n):
    k = math.ceil(n * q)
    lower = 0.0 if k == 0 else qbeta(0.025, k, n - k + 1)
    upper = 1.0 if k == n else qbeta(0.975, k + 1, n - k)
    return lower, upper


def quantile_band(x, pos, j):
    n = len(x)
    q = pos[j]
    k_lo = math.ceil(n * pos[0])
    k_hi = math.ceil(n * pos[0 if n == 1 else n - 2])
    a = binomial_cdf(k_lo, n, q)
    b = 1.0 - binomial_cdf(k_hi - 1, n, q)
    d, u = 0, n + 1
    if a <= 0.025 and b <= 0.025:
        d = binomial_quantile(0.025, n, q) - 1
        u = binomial_quantile(0.975, n, q)
    elif a > 0.025 and b <= 0.025:
        if a + 0.95 < 1:
            u = binomial_quantile(a + 0.95, n, q)
            d = 1
    elif b > 0.025 and a <= 0.025:
        if 0.05 - b > 0:
            d = binomial_quantile(0.05 - b, n, q) - 1
            u = n
    lower = x[d - 1] if 0 < d <= n else None
    upper = x[u - 1] if 0 < u <= n else None
    return lower, upper


def main():
    data = {
        "precip": sorted(read_column(os.path.join(HERE, "..", "..", "distributions", "testdata",
                                                  "precip.csv"))),
        "nile": sorted(read_column(os.path.join(HERE, "nile.csv"))),
    }
    rows = []

    def add(case, columns):
        for row, values in enumerate(zip(*columns)):
            rows.append([case, row + 1] + ["NA" if v is None else repr(v) for v in values])

    for name, x in data.items():
        n = len(x)
        for rule in range(5):
            pos = positions(x, rule)
            for dist in "NUELX":
                if rule == 1 and dist in "ELX":
                    continue
                add("qq_%s_%d_%s" % (name, rule, dist), [x, [quantile(dist, p) for p in pos]])
            cdf = [probability_band(p, n) for p in pos]
            add("cdf_%s_%d" % (name, rule), [pos, [b[0] for b in cdf], [b[1] for b in cdf]])
            surv = [1.0] + [1.0 - p for p in pos[:-1]]
            bands = [probability_band(s, n) for s in surv]
            add("surv_%s_%d" % (name, rule), [surv, [b[0] for b in bands], [b[1] for b in bands]])
            qb = [quantile_band(x, pos, j) for j in range(n)]
            add("quant_%s_%d" % (name, rule), [pos, x, [b[0] for b in qb], [b[1] for b in qb]])
    for rule in range(5):
        m = min(len(data["precip"]), len(data["nile"]))
        add("emp_precip_nile_%d" % rule,
            [empirical(data["precip"], m, rule), empirical(data["nile"], m, rule)])

    with open(os.path.join(HERE, "distplot_reference.csv"), "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["case", "row", "v1", "v2", "v3", "v4"])
        out.writerows(rows)


if __name__ == "__main__":
    main()
