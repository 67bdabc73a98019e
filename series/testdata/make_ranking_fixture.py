#!/usr/bin/env python3
"""Writes ranking_cases.csv: ranks, group numbers, quantile groups, distinct
values, plotting positions, theoretical and sample quantiles and sorts of
series over a sample, computed independently of the C++ code from the
published definitions.

Every case is a series of 20 observations (some NA, many ties), a sample
given as one include flag per observation, and a second series used as a sort
key. The operations see the sample's observations where the series is not NA
(for the sorts: all the sample's observations).

Definitions followed (those of R's `rank`, `sort`, `order` and `quantile`,
re-implemented here; R itself is not needed to run this script):

- rank(x, ties.method): the values sorted ascending; a tie group holding
  the sorted places i..j (1-based) gets "min" i, "max" j, "average" (i+j)/2;
  "first" numbers the members of a group in observation order, "last" in
  reverse observation order. Descending ranks are the ranks of -x.
- dense ranks: the number of the value's distinct value in sorted order
  (R: match(x, sort(unique(x))), or of -x descending).
- quantile groups with k groups: ceiling(k r / n) for the ranks r of a ties
  method over the n values.
- plotting positions (rule: c, a) = (r - c)/(n + a) with r the "max" rank of
  each distinct value, one per distinct value in sorted order: rule 0
  (r - 1/2)/n, 1 r/n, 2 r/(n + 1), 3 (r - 3/8)/(n + 1/4), 4 (r - 1/3)/(n + 1/3)
  (R: ppoints with a = 1/2, -, 0, 3/8, 1/3 for untied data).
- theoretical quantiles: the quantile function at each plotting position:
  0 standard normal (sqrt 2 erfinv(2p - 1)), 1 uniform (p), 2 exponential
  with mean 1 (-log(1 - p)), 3 smallest extreme value (log(-log(1 - p))),
  4 logistic (log(p/(1 - p))); evaluated with mpmath at 40 digits.
- sample quantiles by Hyndman and Fan, "Sample quantiles in statistical
  packages" (The American Statistician 50, 1996), R's quantile types 4, 5,
  6, 8, 9: with x(1) <= ... <= x(n), h = n p + m(p), Q = x(1) for h < 1,
  x(n) for h >= n, else (1 - g) x(j) + g x(j + 1), j = floor(h), g = h - j;
  m(p) = 0 (type 4), 1/2 (5), p (6), (p + 1)/3 (8), p/4 + 3/8 (9). The m
  probabilities are the plotting positions of a sample of size m,
  p_i = (i - c)/(m + a), with the (c, a) of the type (4: 0, 0; 5: 1/2, 0;
  6: 0, 1; 8: 1/3, 1/3; 9: 3/8, 1/4). Descending: -quantile(-x).
- sort: the sample's observations take sort(x, na.last = FALSE) ascending
  and its reverse descending; reorder by a key: x[order(key, na.last =
  FALSE)] (a stable order: equal keys in observation order) ascending and
  the reverse of that order descending.

Exact rational arithmetic keeps every expected value but the theoretical
quantiles free of rounding until the last step.

Rows (NA written "NA", an observation the operation leaves alone "-"):
  data,case,v1..v20           the series
  key,case,v1..v20            the sort key
  sample,case,f1..f20         include flags
  rank,case,method,desc,count,r1..r20
  dense,case,desc,count,r1..r20
  groups,case,method,desc,k,result,g1..g20
  distinct,case,desc,values...
  positions,case,rule,desc,values...
  theoretical,case,rule,distribution,desc,values...
  empirical,case,type,desc,m,values...
  sort,case,desc,v1..v20
  reorder,case,desc,v1..v20
"""
import csv
import math
import random
from fractions import Fraction as F

import mpmath

N = 20
mpmath.mp.dps = 40

PLOTTING = {0: (F(1, 2), F(0)), 1: (F(0), F(0)), 2: (F(0), F(1)),
            3: (F(3, 8), F(1, 4)), 4: (F(1, 3), F(1, 3))}
TYPE_OFFSET = {4: lambda p: F(0), 5: lambda p: F(1, 2), 6: lambda p: p,
               8: lambda p: (p + 1) / 3, 9: lambda p: p / 4 + F(3, 8)}
TYPE_CONSTANTS = {4: (F(0), F(0)), 5: (F(1, 2), F(0)), 6: (F(0), F(1)),
                  8: (F(1, 3), F(1, 3)), 9: (F(3, 8), F(1, 4))}


def number(v):
    if v is None:
        return "NA"
    if isinstance(v, F) and v.denominator == 1:
        return str(v.numerator)
    return repr(float(v))


def valid_obs(data, flags):
    return [t for t in range(N) if flags[t] and data[t] is not None]


def rank(data, flags, method, sign):
    obs = valid_obs(data, flags)
    keyed = sorted(obs, key=lambda t: (sign * data[t], t))
    out = ["-"] * N
    place = 0
    while place < len(keyed):
        end = place
        while end + 1 < len(keyed) and data[keyed[end + 1]] == data[keyed[place]]:
            end += 1
        members = keyed[place:end + 1]
        for offset, t in enumerate(members):
            if method == "min":
                r = F(place + 1)
            elif method == "max":
                r = F(end + 1)
            elif method == "average":
                r = F(place + 1 + end + 1, 2)
            elif method == "first":
                r = F(place + 1 + offset)
            else:  # last
                r = F(end + 1 - offset)
            out[t] = r
        place = end + 1
    distinct = len({data[t] for t in obs})
    return out, distinct


def dense(data, flags, sign):
    obs = valid_obs(data, flags)
    values = sorted({sign * data[t] for t in obs})
    out = ["-"] * N
    for t in obs:
        out[t] = F(values.index(sign * data[t]) + 1)
    return out, len(values)


def groups(data, flags, method, sign, k):
    ranks, _ = rank(data, flags, method, sign)
    n = len(valid_obs(data, flags))
    out = ["-"] * N
    last = None
    for t in range(N):
        if ranks[t] != "-":
            out[t] = F(math.ceil(k * ranks[t] / n))
    # The group of the last value in sorted order, at most k.
    largest = max((out[t] for t in range(N) if out[t] != "-"), default=0)
    return out, min(k, int(largest))


def distinct_sorted(data, flags, sign):
    obs = valid_obs(data, flags)
    return sorted({data[t] for t in obs}, key=lambda v: sign * v)


def positions(data, flags, rule, sign):
    c, a = PLOTTING[rule]
    obs = valid_obs(data, flags)
    n = len(obs)
    result = []
    for v in distinct_sorted(data, flags, sign):
        r = sum(1 for t in obs if sign * data[t] <= sign * v)
        result.append((r - c) / (n + a))
    return result


def theoretical(p, distribution):
    p = mpmath.mpf(p.numerator) / p.denominator
    if distribution == 1:
        return p
    if p >= 1:
        return None
    if distribution == 0:
        return mpmath.sqrt(2) * mpmath.erfinv(2 * p - 1)
    if distribution == 2:
        return -mpmath.log(1 - p)
    if distribution == 3:
        return mpmath.log(-mpmath.log(1 - p))
    return mpmath.log(p / (1 - p))


def sample_quantile(sorted_values, qtype, p):
    n = len(sorted_values)
    h = n * p + TYPE_OFFSET[qtype](p)
    if h < 1:
        return sorted_values[0]
    if h >= n:
        return sorted_values[-1]
    j = h.numerator // h.denominator
    g = h - j
    return (1 - g) * sorted_values[j - 1] + g * sorted_values[j]


def empirical(data, flags, qtype, sign, m):
    obs = valid_obs(data, flags)
    if not obs:
        return [None] * m
    values = sorted(sign * data[t] for t in obs)
    c, a = TYPE_CONSTANTS[qtype]
    return [sign * sample_quantile(values, qtype, (i - c) / (m + a)) for i in range(1, m + 1)]


def ascending_order(values, obs):
    """Stable order of the observations by value, NA first."""
    missing = [t for t in obs if values[t] is None]
    present = sorted((t for t in obs if values[t] is not None), key=lambda t: (values[t], t))
    return missing + present


def sort_values(data, flags, sign):
    obs = [t for t in range(N) if flags[t]]
    order = ascending_order(data, obs)
    if sign < 0:
        order.reverse()
    out = list(data)
    for target, source in zip(obs, order):
        out[target] = data[source]
    return out


def reorder(data, key, flags, sign):
    obs = [t for t in range(N) if flags[t]]
    order = ascending_order(key, obs)
    if sign < 0:
        order.reverse()
    out = list(data)
    for target, source in zip(obs, order):
        out[target] = data[source]
    return out


def make_cases():
    # Case 0: worked by hand in the C++ test as well.
    cases = [(
        [F(3), None, F(1), F(3), F(2), None, F(5), F(3), F(1), F(4),
         F(2), F(7), None, F(3), F(6), F(1), F(9), F(3), F(8), F(2)],
        [F(v) if v is not None else None for v in
         (5, 1, 5, None, 2, 2, 9, 0, 5, 3, None, 1, 4, 4, 8, 6, 7, 0, 3, 2)],
        [0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0],
    )]
    rng = random.Random(166)
    for _ in range(7):
        spread = rng.choice([3, 6, 40])
        data = [None if rng.random() < 0.15 else F(rng.randint(-spread, spread), 4)
                for _ in range(N)]
        key = [None if rng.random() < 0.1 else F(rng.randint(0, 5)) for _ in range(N)]
        flags = [1 if rng.random() < 0.85 else 0 for _ in range(N)]
        cases.append((data, key, flags))
    # All values equal, and a sample holding one valid observation.
    cases.append(([F(2)] * N, [F(1)] * N, [1] * N))
    cases.append(([None] * 5 + [F(11, 2)] + [None] * 14, [F(0)] * N, [1] * N))
    return cases


def main():
    rows = []
    for case, (data, key, flags) in enumerate(make_cases()):
        rows.append(["data", case] + [number(v) for v in data])
        rows.append(["key", case] + [number(v) for v in key])
        rows.append(["sample", case] + flags)
        n = len(valid_obs(data, flags))
        for desc, sign in ((0, 1), (1, -1)):
            methods = ["average", "min", "max", "first" if sign > 0 else "last"]
            for method in methods:
                ranks, count = rank(data, flags, method, sign)
                rows.append(["rank", case, method, desc, count] +
                            [r if r == "-" else number(r) for r in ranks])
                for k in (1, 3, 4, 10):
                    numbers, result = groups(data, flags, method, sign, k)
                    rows.append(["groups", case, method, desc, k, result] +
                                [g if g == "-" else number(g) for g in numbers])
            numbers, count = dense(data, flags, sign)
            rows.append(["dense", case, desc, count] +
                        [r if r == "-" else number(r) for r in numbers])
            rows.append(["distinct", case, desc] +
                        [number(v) for v in distinct_sorted(data, flags, sign)])
            for rule in range(5):
                pp = positions(data, flags, rule, sign)
                rows.append(["positions", case, rule, desc] + [number(p) for p in pp])
                for distribution in range(5):
                    q = [theoretical(p, distribution) for p in pp]
                    if any(v is None for v in q) and distribution != 0:
                        continue  # infinite: the distribution raises its error
                    rows.append(["theoretical", case, rule, distribution, desc] +
                                ["NA" if v is None else mpmath.nstr(v, 20) for v in q])
            for qtype in (4, 5, 6, 8, 9):
                for m in sorted({1, 3, 7, max(n, 1), 12}):
                    rows.append(["empirical", case, qtype, desc, m] +
                                [number(v) for v in empirical(data, flags, qtype, sign, m)])
            rows.append(["sort", case, desc] + [number(v) for v in sort_values(data, flags, sign)])
            rows.append(["reorder", case, desc] +
                        [number(v) for v in reorder(data, key, flags, sign)])
    with open("ranking_cases.csv", "w", newline="") as out:
        csv.writer(out, lineterminator="\n").writerows(rows)


if __name__ == "__main__":
    main()
