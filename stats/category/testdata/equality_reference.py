#!/usr/bin/env python3
"""equality_reference.py: reference figures of the equality tests and the simple hypothesis
tests, computed with the standard library only, on warpbreaks.csv (breaks by tension and by wool)
and toothgrowth.csv / toothgrowth_wide.csv (len; the lengths of the OJ and VC groups).

Formulas: one-way ANOVA F with (k - 1, N - k) df; the pooled-variance t test; Kruskal-Wallis
H = 12 sum n_g Rbar_g^2 / (N (N + 1)) - 3 (N + 1), divided by 1 - sum(t^3 - t) / (N^3 - N) when
tie-adjusted; the rank-sum z = (|min(Ua, Ub) - ab/2| - 0.5) / sqrt(var), var = ab (N + 1) / 12
less ab sum(t^3 - t) / (12 N (N - 1)) when tie-adjusted; the median chi-square of the cells by
"above the overall median" (Pearson, and with (|O - E| - 0.5)^2 unclamped); van der Waerden
sum n_g Abar_g^2 / s^2 with A = Phi^-1(rank / (N + 1)) and s^2 the N - 1 variance of the scores;
Bartlett's statistic; Levene and Brown-Forsythe as the ANOVA F of the absolute deviations from
each group's mean and median; the variance ratio larger / smaller with twice the smaller tail;
Siegel-Tukey as the tie-adjusted rank-sum z of the Siegel-Tukey ranks (lowest 1, the two highest
2 and 3, the two next lowest 4 and 5, ..., averaged over ties). One-sample: t = (mean - mu) /
(s / sqrt(n)); the variance ratio (n - 1) s^2 / sigma0^2 with the smaller chi-square tail; the
sign test exact 2 (1 - B(M - 1; N, 0.5)), its normal form (|p - 0.5| - 0.5/N) / sqrt(0.25/N); the
Wilcoxon signed rank (|W - E| - 0.5) / sqrt(V); van der Waerden S1 / sqrt(S2) with
Phi^-1(0.5 + 0.5 r / (n + 1)) of the signed ranks.
Run: python3 equality_reference.py"""
import csv
import math
import os
from statistics import NormalDist

here = os.path.dirname(os.path.abspath(__file__))
Z = NormalDist()


def read(name):
    with open(os.path.join(here, name)) as f:
        return [{k: float(v) for k, v in row.items()} for row in csv.DictReader(f)]


# ---- distributions (Numerical Recipes continued fractions) ----
def gammainc_upper(a, x):
    """Regularised upper incomplete gamma Q(a, x)."""
    if x <= 0:
        return 1.0
    if x < a + 1:
        term = total = 1.0 / a
        n = a
        while abs(term) > abs(total) * 1e-17:
            n += 1
            term *= x / n
            total += term
        return 1.0 - total * math.exp(-x + a * math.log(x) - math.lgamma(a))
    b = x + 1 - a
    c = 1e300
    d = 1 / b
    h = d
    for i in range(1, 1000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = 1e-300 if abs(d) < 1e-300 else d
        c = b + an / c
        c = 1e-300 if abs(c) < 1e-300 else c
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return math.exp(-x + a * math.log(x) - math.lgamma(a)) * h


def betacf(a, b, x):
    c, d = 1.0, 1 - (a + b) * x / (a + 1)
    d = 1 / d
    h = d
    for m in range(1, 1000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2))
        d = 1 / (1 + aa * d)
        c = 1 + aa / c
        h *= d * c
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1))
        d = 1 / (1 + aa * d)
        c = 1 + aa / c
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return h


def betainc(a, b, x):
    """Regularised incomplete beta I_x(a, b)."""
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) +
                     b * math.log(1 - x))
    if x < (a + 1) / (a + b + 2):
        return front * betacf(a, b, x) / a
    return 1 - front * betacf(b, a, 1 - x) / b


def chi2_upper(x, df):
    return gammainc_upper(df / 2, x / 2)


def f_upper(f, d1, d2):
    return betainc(d2 / 2, d1 / 2, d2 / (d2 + d1 * f))


def t_two_sided(t, df):
    return betainc(df / 2, 0.5, df / (df + t * t))


def normal_two_sided(z):
    return 2 * Z.cdf(-abs(z))


def binom_cdf(k, n):
    return sum(math.comb(n, i) for i in range(k + 1)) / 2 ** n


# ---- ranks ----
def average_ranks(values):
    order = sorted(range(len(values)), key=lambda i: values[i])
    ranks = [0.0] * len(values)
    ties = 0.0
    i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and values[order[j + 1]] == values[order[i]]:
            j += 1
        for k in range(i, j + 1):
            ranks[order[k]] = (i + j) / 2 + 1
        t = j - i + 1
        ties += t ** 3 - t
        i = j + 1
    return ranks, ties


def siegel_tukey_ranks(values):
    order = sorted(range(len(values)), key=lambda i: values[i])
    n = len(order)
    seq = []  # sorted places in Siegel-Tukey order
    lo, hi = 0, n - 1
    seq.append(lo)
    lo += 1
    take_high = True
    while lo <= hi:
        if take_high:
            seq += [p for p in (hi, hi - 1) if p >= lo]
            hi -= 2
        else:
            seq += [p for p in (lo, lo + 1) if p <= hi]
            lo += 2
        take_high = not take_high
    rank_of_place = [0.0] * n
    for r, place in enumerate(seq):
        rank_of_place[place] = r + 1
    ranks = [0.0] * n
    i = 0
    while i < n:
        j = i
        while j + 1 < n and values[order[j + 1]] == values[order[i]]:
            j += 1
        mean = sum(rank_of_place[i:j + 1]) / (j - i + 1)
        for k in range(i, j + 1):
            ranks[order[k]] = mean
        i = j + 1
    return ranks


# ---- group statistics ----
def anova(groups):
    all_values = [v for g in groups for v in g]
    n = len(all_values)
    k = sum(1 for g in groups if g)
    grand = sum(all_values) / n
    within = sum(sum((v - sum(g) / len(g)) ** 2 for v in g) for g in groups if g)
    between = sum(len(g) * (sum(g) / len(g) - grand) ** 2 for g in groups if g)
    f = (between / (k - 1)) / (within / (n - k))
    return f, k - 1, n - k, f_upper(f, k - 1, n - k), between, within


def rank_sum_z(groups, ranks_flat, ties, tie_adjusted):
    a, b = len(groups[0]), len(groups[1])
    n = a + b
    ra = sum(ranks_flat[:a])
    rb = sum(ranks_flat[a:])
    ua = a * b + a * (a + 1) / 2 - ra
    ub = a * b + b * (b + 1) / 2 - rb
    h = abs(min(ua, ub) - a * b / 2) - 0.5
    var = a * b * (n + 1) / 12
    if tie_adjusted:
        var -= a * b * ties / (12 * n * (n - 1))
    z = h / math.sqrt(var)
    return z, normal_two_sided(z)


def kruskal_wallis(groups, tie_adjusted):
    flat = [v for g in groups for v in g]
    ranks, ties = average_ranks(flat)
    n = len(flat)
    q, pos = 0.0, 0
    for g in groups:
        r = ranks[pos:pos + len(g)]
        pos += len(g)
        q += len(g) * (sum(r) / len(g)) ** 2
    h = 12 * q / (n * (n + 1)) - 3 * (n + 1)
    if tie_adjusted:
        h /= 1 - ties / (n ** 3 - n)
    return h, chi2_upper(h, len(groups) - 1)


def median_chi_square(groups):
    flat = sorted(v for g in groups for v in g)
    n = len(flat)
    m = flat[n // 2] if n % 2 else (flat[n // 2 - 1] + flat[n // 2]) / 2
    above_total = sum(1 for v in flat if v > m)
    x = y = 0.0
    for g in groups:
        above = sum(1 for v in g if v > m)
        for observed, column in ((above, above_total), (len(g) - above, n - above_total)):
            e = len(g) * column / n
            x += (observed - e) ** 2 / e
            y += (abs(observed - e) - 0.5) ** 2 / e
    df = len(groups) - 1
    return x, chi2_upper(x, df), y, chi2_upper(y, df)


def van_der_waerden(groups):
    flat = [v for g in groups for v in g]
    ranks, _ = average_ranks(flat)
    n = len(flat)
    scores = [Z.inv_cdf(r / (n + 1)) for r in ranks]
    mean = sum(scores) / n
    s2 = sum((s - mean) ** 2 for s in scores) / (n - 1)
    q, pos = 0.0, 0
    for g in groups:
        sc = scores[pos:pos + len(g)]
        pos += len(g)
        q += len(g) * (sum(sc) / len(g)) ** 2
    stat = q / s2
    return stat, chi2_upper(stat, len(groups) - 1)


def bartlett(groups):
    k = len(groups)
    nu = sum(len(g) - 1 for g in groups)
    variances = [sum((v - sum(g) / len(g)) ** 2 for v in g) / (len(g) - 1) for g in groups]
    pooled = sum((len(g) - 1) * s for g, s in zip(groups, variances)) / nu
    num = nu * math.log(pooled) - sum((len(g) - 1) * math.log(s) for g, s in zip(groups, variances))
    c = 1 + (sum(1 / (len(g) - 1) for g in groups) - 1 / nu) / (3 * (k - 1))
    b = num / c
    return b, chi2_upper(b, k - 1), math.sqrt(pooled)


def median(values):
    x = sorted(values)
    n = len(x)
    return x[n // 2] if n % 2 else (x[n // 2 - 1] + x[n // 2]) / 2


def deviations(groups, centre):
    return [[abs(v - centre(g)) for v in g] for g in groups]


def variance_ratio(groups):
    va, vb = (sum((v - sum(g) / len(g)) ** 2 for v in g) / (len(g) - 1) for g in groups)
    (big, d1), (small, d2) = sorted(((va, len(groups[0]) - 1), (vb, len(groups[1]) - 1)),
                                    key=lambda p: -p[0])
    f = big / small
    p = 2 * f_upper(f, d1, d2)
    return f, d1, d2, (2 - p if p > 1 else p)


def equality_tests(title, groups):
    print(title)
    flat = [v for g in groups for v in g]
    f, d1, d2, p, between, within = anova(groups)
    print(f"  ANOVA F {f:.12g} ({d1}, {d2}) p {p:.12g}; between {between:.12g} within {within:.12g}")
    if len(groups) == 2:
        print(f"  t {math.sqrt(f):.12g} df {d2} p {t_two_sided(math.sqrt(f), d2):.12g}")
        ranks, ties = average_ranks(flat)
        for adj in (False, True):
            z, pz = rank_sum_z(groups, ranks, ties, adj)
            print(f"  rank-sum z (tie-adj. {adj}) {z:.12g} p {pz:.12g}")
        fr, a, b, pf = variance_ratio(groups)
        print(f"  F-test {fr:.12g} ({a}, {b}) p {pf:.12g}")
        st = siegel_tukey_ranks(flat)
        _, ties = average_ranks(flat)
        z, pz = rank_sum_z(groups, st, ties, True)
        print(f"  Siegel-Tukey z {z:.12g} p {pz:.12g}")
    for adj in (False, True):
        h, ph = kruskal_wallis(groups, adj)
        print(f"  Kruskal-Wallis (tie-adj. {adj}) {h:.12g} p {ph:.12g}")
    x, px, y, py = median_chi_square(groups)
    print(f"  median chi-square {x:.12g} p {px:.12g}; adjusted {y:.12g} p {py:.12g}")
    s, ps = van_der_waerden(groups)
    print(f"  van der Waerden {s:.12g} p {ps:.12g}")
    b, pb, sd = bartlett(groups)
    print(f"  Bartlett {b:.12g} p {pb:.12g}; weighted sd {sd:.12g}")
    for name, centre in (("Levene", lambda g: sum(g) / len(g)), ("Brown-Forsythe", median)):
        f, d1, d2, p, _, _ = anova(deviations(groups, centre))
        print(f"  {name} {f:.12g} ({d1}, {d2}) p {p:.12g}")


def one_sample(values, mean0, var0, med0):
    n = len(values)
    m = sum(values) / n
    ss = sum((v - m) ** 2 for v in values)
    s = math.sqrt(ss / (n - 1))
    t = (m - mean0) / (s / math.sqrt(n))
    print(f"  mean {m:.12g} sd {s:.12g} t {t:.12g} p {t_two_sided(t, n - 1):.12g}")
    ratio = ss / var0
    lower = 1 - chi2_upper(ratio, n - 1)
    print(f"  variance {ss / (n - 1):.12g} ratio {ratio:.12g} p {min(lower, 1 - lower):.12g}")
    d = [v - med0 for v in values if v != med0]
    big_n = len(d)
    ranks, ties = average_ranks([abs(x) for x in d])
    signed = [r if x >= 0 else -r for r, x in zip(ranks, d)]
    n_plus = sum(1 for r in signed if r > 0)
    n_minus = big_n - n_plus
    r_plus = sum(r for r in signed if r > 0)
    r_minus = -sum(r for r in signed if r < 0)
    big_m = max(n_plus, n_minus)
    p_exact = 1.0 if big_n // 2 >= big_m else 2 * (1 - binom_cdf(big_m - 1, big_n))
    print(f"  N {big_n} N+ {n_plus} N- {n_minus} equal {n - big_n}; sign M {big_m} p {p_exact:.12g}")
    z = max(abs(n_plus / big_n - 0.5) - 0.5 / big_n, 0) / math.sqrt(0.25 / big_n)
    print(f"  sign z {z:.12g} p {normal_two_sided(z):.12g}")
    w = min(r_plus, r_minus)
    e = big_n * (big_n + 1) / 4
    var = (2 * big_n + 1) * e / 6 - ties / 48
    z = max(abs(w - e) - 0.5, 0) / math.sqrt(var)
    print(f"  Wilcoxon z {z:.12g} p {normal_two_sided(z):.12g}")
    scores = [Z.inv_cdf(0.5 + 0.5 * r / (n + 1)) for r in signed]
    z = sum(scores) / math.sqrt(sum(s * s for s in scores))
    print(f"  van der Waerden z {z:.12g} p {normal_two_sided(z):.12g}")
    print(f"  mean ranks {r_plus / n_plus if n_plus else float('nan'):.12g} "
          f"{r_minus / n_minus if n_minus else float('nan'):.12g}")


def main():
    breaks = read("warpbreaks.csv")
    by_tension = [[r["breaks"] for r in breaks if r["tension"] == t] for t in (1, 2, 3)]
    by_wool = [[r["breaks"] for r in breaks if r["wool"] == w] for w in (1, 2)]
    equality_tests("breaks by tension", by_tension)
    equality_tests("breaks by wool", by_wool)
    wide = read("toothgrowth_wide.csv")
    equality_tests("toothgrowth OJ against VC", [[r["oj"] for r in wide], [r["vc"] for r in wide]])
    print("len against mean 18, variance 50, median 20")
    one_sample([r["len"] for r in read("toothgrowth.csv")], 18, 50, 20)
    print("1..5 against mean 0 and median 0")
    one_sample([1, 2, 3, 4, 5], 0, 2, 0)
    # Two groups with variances 4 and 1: F = 4 with (2, 3) df, twice the upper tail.
    print(f"variance ratio of (0, 2, 4) and (1, 1, 2.5, 2.5 +- ...): p {2 * f_upper(4, 2, 3):.12g}")


main()
