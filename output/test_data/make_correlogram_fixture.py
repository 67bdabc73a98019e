#!/usr/bin/env python3
"""make_correlogram_fixture.py: writes correlogram_cases.csv, the reference values of the
correlogram and cross-correlogram tests, in plain Python floats.

The series: for 60 and 200 observations an AR(1) x(t) = 0.6 x(t-1) + e(t), a white noise and a
linear trend 1, 2, ..., n, drawn with fixed seeds; the AR(1) of 60 observations with two NA in
the middle; a pair for the cross-correlogram with one NA in y.

References, each written out from its definition:
- autocorrelations r(k) = c(k) / c(0), c(k) = sum of (x(t) - m)(x(t-k) - m) over the pairs of
  observations both in the sample, m the mean of the observations in it (the sample acf);
- partial autocorrelations by the Durbin-Levinson recursion on r(1) .. r(L);
- the Ljung-Box Q(k) = n (n + 2) sum_{j<=k} r(j)^2 / (n - j) and its upper chi-square tail at
  k - m degrees of freedom (m the ARMA count), the tail by its closed form for integer df;
- cross-correlations r_lag(i) = sum dx(t) dy(t-i) / D and r_lead(i) = sum dx(t-i) dy(t) / D,
  the means and D = sqrt(Sxx Syy) over the common sample, a product left out where either of
  its two values is NA.

Rows (comma separated): "data,NAME,v1,...", "ac,NAME,...", "pac,NAME,...", "q,NAME,...",
"prob,NAME,...", "prob2,NAME,..." (ARMA count 2, 6 lags: empty for lags 1 and 2),
"lag,PAIR,...", "lead,PAIR,...". Missing values are written NA. Run: python3
make_correlogram_fixture.py > correlogram_cases.csv
"""
import math
import random

NA = None


def ar1(n, seed):
    rng = random.Random(seed)
    values, previous = [], 0.0
    for _ in range(n + 50):  # 50 draws of burn-in
        previous = 0.6 * previous + rng.gauss(0.0, 1.0)
        values.append(previous)
    return values[50:]


def white_noise(n, seed):
    rng = random.Random(seed)
    return [rng.gauss(10.0, 2.0) for _ in range(n)]


def trend(n):
    return [float(t + 1) for t in range(n)]


def default_lags(n):
    k = 4 * int((n - 20) / 10) + 12
    return min(max(k, 12), n - 2, 36)


def autocorrelations(x, lags):
    kept = [t for t, v in enumerate(x) if v is not NA]
    n = len(kept)
    mean = sum(x[t] for t in kept) / n
    y = [NA if v is NA else v - mean for v in x]
    c = []
    for k in range(lags + 1):
        c.append(sum(y[t] * y[t - k] for t in range(k, len(x))
                     if y[t] is not NA and y[t - k] is not NA))
    return n, [c[k] / c[0] for k in range(1, lags + 1)]


def durbin_levinson(r):
    pac, phi = [], []
    for k in range(1, len(r) + 1):
        if k == 1:
            phi = [r[0]]
        else:
            numerator = r[k - 1] - sum(phi[j] * r[k - 2 - j] for j in range(k - 1))
            denominator = 1.0 - sum(phi[j] * r[j] for j in range(k - 1))
            last = numerator / denominator
            phi = [phi[j] - last * phi[k - 2 - j] for j in range(k - 1)] + [last]
        pac.append(phi[-1])
    return pac


def chi_square_tail(x, df):
    """Upper tail of chi-square with integer df (closed form)."""
    half = x / 2.0
    if df % 2 == 0:
        term, total = 1.0, 1.0
        for i in range(1, df // 2):
            term *= half / i
            total += term
        return math.exp(-half) * total
    total = math.erfc(math.sqrt(half))
    term = math.sqrt(half) / math.gamma(1.5)  # (x/2)^(1/2) / Gamma(3/2)
    for i in range(1, (df - 1) // 2 + 1):
        total += math.exp(-half) * term
        term *= half / (i + 0.5)  # Gamma(i + 3/2) = (i + 1/2) Gamma(i + 1/2)
    return total


def ljung_box(n, r):
    q, s = [], 0.0
    for k in range(1, len(r) + 1):
        s += r[k - 1] ** 2 / (n - k)
        q.append(n * (n + 2) * s)
    return q


def cross_correlations(x, y, lags):
    common = [t for t in range(len(x)) if x[t] is not NA and y[t] is not NA]
    n = len(common)
    mx = sum(x[t] for t in common) / n
    my = sum(y[t] for t in common) / n
    dx = [NA if v is NA else v - mx for v in x]
    dy = [NA if v is NA else v - my for v in y]
    d = math.sqrt(sum(dx[t] ** 2 for t in common) * sum(dy[t] ** 2 for t in common))
    first, last = common[0], common[-1]
    lag, lead = [], []
    for i in range(lags + 1):
        ts = range(first + i, last + 1)
        lag.append(sum(dx[t] * dy[t - i] for t in ts
                       if dx[t] is not NA and dy[t - i] is not NA) / d)
        lead.append(sum(dx[t - i] * dy[t] for t in ts
                        if dx[t - i] is not NA and dy[t] is not NA) / d)
    return lag, lead


def text(v):
    return "NA" if v is NA else repr(v)


def row(kind, name, values):
    print(",".join([kind, name] + [text(v) for v in values]))


def main():
    series = {
        "AR60": ar1(60, 11), "WN60": white_noise(60, 12), "TR60": trend(60),
        "AR200": ar1(200, 21), "WN200": white_noise(200, 22), "TR200": trend(200),
    }
    gappy = list(series["AR60"])
    gappy[20] = NA
    gappy[33] = NA
    series["NA60"] = gappy
    y = list(series["WN60"])
    y[25] = NA
    series["YNA60"] = y
    for name, values in series.items():
        row("data", name, values)
    for name, values in series.items():
        if name == "YNA60":
            continue
        kept = sum(1 for v in values if v is not NA)
        lags = default_lags(kept)
        n, r = autocorrelations(values, lags)
        q = ljung_box(n, r)
        row("ac", name, r)
        row("pac", name, durbin_levinson(r))
        row("q", name, q)
        row("prob", name, [chi_square_tail(v, k + 1) for k, v in enumerate(q)])
        row("prob2", name, [NA, NA] + [chi_square_tail(q[k], k + 1 - 2) for k in range(2, 6)])
    for name, (xs, ys) in {"AR60_WN60": ("AR60", "WN60"), "AR60_YNA60": ("AR60", "YNA60"),
                           "AR200_WN200": ("AR200", "WN200")}.items():
        x, yv = series[xs], series[ys]
        common = sum(1 for t in range(len(x)) if x[t] is not NA and yv[t] is not NA)
        k = min(max(int((common - 20) / 10) * 4 + 12, 1), common - 2, 36)
        lag, lead = cross_correlations(x, yv, k)
        row("lag", name, lag)
        row("lead", name, lead)


if __name__ == "__main__":
    main()
