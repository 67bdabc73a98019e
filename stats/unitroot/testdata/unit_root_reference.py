#!/usr/bin/env python3
"""Reference values of the unit-root regressions, lag selection and long-run variances.

Writes unit_root_fixture.csv (three annual series over 1860-1970 made by a fixed linear
congruential generator, NA before each series starts) and unit_root_reference.txt (one line
per quantity: a key and its values). Every least-squares fit is solved exactly in rational
arithmetic (fractions.Fraction) from the six-decimal data, so the references carry no rounding
of their own until the final logarithms, powers and trigonometric weights.

Usage: python3 unit_root_reference.py   (standard library only)
"""
import math
import os
from fractions import Fraction as F

HERE = os.path.dirname(os.path.abspath(__file__))
FIRST_YEAR, LAST_YEAR = 1860, 1970
NOBS = LAST_YEAR - FIRST_YEAR + 1


# ---- the fixture ------------------------------------------------------------------------------

class Lcg:
    def __init__(self, seed):
        self.state = seed

    def uniform(self):
        self.state = (1664525 * self.state + 1013904223) % 2**32
        return self.state / 2**32

    def normal(self):
        return sum(self.uniform() for _ in range(12)) - 6.0


def make_series():
    g = Lcg(20261214)
    y = [None] * NOBS  # from 1909: log level with an AR(1) growth rate
    level, growth = 4.6, 0.03
    for t in range(1909 - FIRST_YEAR, NOBS):
        growth = 0.03 + 0.35 * (growth - 0.03) + 0.05 * g.normal()
        level += growth
        y[t] = round(level, 6)
    z = [None] * NOBS  # whole range: AR(2) around a trend
    u1 = u2 = 0.0
    for t in range(NOBS):
        u = 1.1 * u1 - 0.3 * u2 + 0.2 * g.normal()
        u2, u1 = u1, u
        z[t] = round(2.0 + 0.01 * t + u, 6)
    w = [None] * NOBS  # from 1930: a random walk seen with noise
    walk = 1.0
    for t in range(1930 - FIRST_YEAR, NOBS):
        walk += 0.1 * g.normal()
        w[t] = round(walk + 0.05 * g.normal(), 6)
    return {"Y": y, "Z": z, "W": w}


# ---- exact least squares ---------------------------------------------------------------------

def solve(a, b):
    """Gaussian elimination in rationals: a x = b."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [x - f * y for x, y in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def ols(rows):
    """rows: lists [y, x1, ..., xk] of Fractions; returns (b, residuals)."""
    k = len(rows[0]) - 1
    xtx = [[sum(r[i + 1] * r[j + 1] for r in rows) for j in range(k)] for i in range(k)]
    xty = [sum(r[i + 1] * r[0] for r in rows) for i in range(k)]
    b = solve(xtx, xty)
    resid = [r[0] - sum(bi * xi for bi, xi in zip(b, r[1:])) for r in rows]
    return b, resid


# ---- the steps -------------------------------------------------------------------------------

def present(values):
    return [t for t, v in enumerate(values) if v is not None]


def difference(values, d):
    out = [None] * NOBS
    for t in range(NOBS):
        terms = [values[t - j] if t - j >= 0 else None for j in range(d + 1)]
        if None in terms:
            continue
        out[t] = terms[0] if d == 0 else terms[0] - terms[1] if d == 1 else \
            terms[0] - 2 * terms[1] + terms[2]
    return out


def ols_detrend(x, obs, exog):
    """Residuals of x on C (and a trend) over the observations obs where x exists."""
    used = [t for t in obs if x[t] is not None]
    out = [None] * NOBS
    if exog == 0:
        for t in used:
            out[t] = x[t]
        return out
    rows = [[x[t], F(1)] + ([F(t)] if exog == 2 else []) for t in used]
    _, e = ols(rows)
    for t, v in zip(used, e):
        out[t] = v
    return out


def gls_detrend(x, obs, exog, cbar=None):
    used = [t for t in obs if x[t] is not None]
    size = len(used)
    if cbar is None:
        cbar = F(-7) if exog == 1 else F(-27, 2)
    a = 1 + cbar / size
    i0 = used[0]
    rows = []
    for k in range(i0, obs[-1] + 1):
        tt = k - i0 + 1
        if k == i0:
            rows.append([x[k], F(1)] + ([F(1)] if exog == 2 else []))
        elif x[k] is not None and x[k - 1] is not None and k in used:
            rows.append([x[k] - a * x[k - 1], 1 - a] + ([tt - a * (tt - 1)] if exog == 2 else []))
    b, e = ols(rows)
    out = [None] * NOBS
    for t in used:
        out[t] = x[t] - b[0] - (b[1] * (t - i0 + 1) if exog == 2 else 0)
    return out, a, sum(v * v for v in e)


def df_rows(target, lags, terms, exog, start_obs):
    """Rows [D(target), target(-1), C, trend, D(target)(-1..-lags)] where all exist."""
    dt = [None] * NOBS
    for t in range(1, NOBS):
        if target[t] is not None and target[t - 1] is not None:
            dt[t] = target[t] - target[t - 1]
    rows, used = [], []
    for t in range(NOBS):
        if t - lags < 0 or dt[t] is None or target[t - 1] is None:
            continue
        lagged = [dt[t - j] for j in range(1, lags + 1)]
        if None in lagged:
            continue
        row = [dt[t], target[t - 1]]
        if terms and exog >= 1:
            row.append(F(1))
        if terms and exog == 2:
            row.append(F(t - start_obs))
        rows.append(row + lagged)
        used.append(t)
    return rows, used


def criteria(n, k, s2, tau):
    ls = math.log(s2)
    return [ls + 2 * k / n, ls + k * math.log(n) / n, ls + 2 * k * math.log(math.log(n)) / n,
            ls + 2 * (tau + k) / n, ls + (tau + k) * math.log(n) / n,
            ls + 2 * (tau + k) * math.log(math.log(n)) / n]


def select_lags(values, exog, d, start=0):
    """Selected lag of each criterion over one common sample: the test sample start .. the
    last observation, extended backward by maxlag + d + 1 observations where the range has them."""
    x = difference(values, d)
    count = sum(1 for t in range(start, NOBS) if x[t] is not None)
    maxlag = int(12 * (count / 100) ** 0.25)
    obs = list(range(max(0, start - (maxlag + d + 1)), NOBS))
    target = ols_detrend(x, obs, exog)
    start = obs[0]
    rows_all, used = df_rows(target, maxlag, True, exog, start)
    n = len(rows_all)
    fixed = 2 + (1 if exog >= 1 else 0) + (1 if exog == 2 else 0)
    level_squares = sum(r[1] * r[1] for r in rows_all)
    table = []
    for p in range(0, maxlag + 1):
        rows = [r[:fixed + p] for r in rows_all]
        b, e = ols(rows)
        s2 = float(sum(v * v for v in e) / n)
        tau = float(b[0] * b[0] * level_squares) / s2
        table.append(criteria(n, fixed + p - 1, s2, tau))
    chosen = []
    for c in range(6):
        best = min(range(len(table)), key=lambda p: (table[p][c], p))
        chosen.append(best)
    return maxlag, n, chosen


def ar_spectral(values, obs, exog, kind, lags):
    if kind == 7:
        target, _, _ = gls_detrend(values, obs, exog)
    else:
        target = ols_detrend(values, obs, exog)
    terms = kind == 5
    rows, _ = df_rows(target, lags, terms, exog, obs[0])
    b, e = ols(rows)
    s2 = sum(v * v for v in e) / len(rows)
    total = sum(b[len(b) - lags:])
    return float(s2 / (1 - total) ** 2)


# ---- long-run variances ----------------------------------------------------------------------

def pair_sum(e, lag):
    return sum(e[t] * e[t - lag] for t in range(lag, len(e)))


def weight(kernel, x):
    if kernel == 0:
        return 1.0 if x <= 1 else 0.0
    if kernel == 1:
        return (1 + math.cos(math.pi * x)) / 2 if abs(x) <= 1 else 0.0
    if kernel == 2:
        return 1 - abs(x) if x <= 1 else 0.0
    if kernel == 3:
        if x < 0.5:
            return 1 - 6 * x * x + 6 * x ** 3
        return 2 * (1 - x) ** 3 if x < 1 else 0.0
    if x == 0:
        return 1.0
    z = 6 * math.pi * x / 5
    return 25 / (12 * math.pi ** 2 * x * x) * (math.sin(z) / z - math.cos(z))


def kernel_variance(e, b, kernel):
    n = len(e)
    # Lags at or beyond n have no pairs: their autocovariance is 0.
    gamma = [float(F(pair_sum(e, j)) / n) for j in range(n)]
    gamma += [0.0] * (int(b) + 1 - n if b == b and b < 1e6 else 0)
    if kernel == 4:
        lags = range(1, n) if b > 0 else []
        div = b
    else:
        lags = range(1, int(b) + 1)
        div = b if kernel == 0 else b + 1
    return gamma[0] + math.fsum(2 * weight(kernel, j / div) * gamma[j] for j in lags)


def newey_west(e, kernel):
    n = len(e)
    exponent = {2: 2 / 9, 3: 4 / 25, 4: 2 / 25}[kernel]
    lag = int(math.floor(4 * (n / 100) ** exponent))
    sigma = [pair_sum(e, j) for j in range(lag + 1)]
    s0 = sigma[0] + 2 * sum(sigma[1:])
    q = 1 if kernel == 2 else 2
    s1 = 2 * sum(j ** q * sigma[j] for j in range(1, lag + 1))
    r = float((s1 / s0) ** 2)
    if kernel == 2:
        bw = math.floor(1.1447 * r ** (1 / 3) * n ** (1 / 3))
    elif kernel == 3:
        bw = math.floor(2.6614 * r ** 0.2 * n ** 0.2)
    else:
        bw = 1.3221 * r ** 0.2 * n ** 0.2
    return lag, (n - 1 if bw >= n else bw)


def andrews(e, kernel):
    n = len(e)
    rho = sum(e[t] * e[t + 1] for t in range(n - 1)) / sum(e[t] ** 2 for t in range(n - 1))
    sigma2 = sum((e[t] - rho * e[t - 1]) ** 2 for t in range(1, n)) / (n - 1)
    rho, sigma2 = float(rho), float(sigma2)
    s4 = sigma2 ** 2
    den = s4 / (1 - rho) ** 4
    if kernel == 2:
        alpha = 4 * rho ** 2 * s4 / ((1 - rho) ** 6 * (1 + rho) ** 2) / den
    else:
        alpha = 4 * rho ** 2 * s4 / (1 - rho) ** 8 / den
    c = [0.6611, 1.7462, 1.1447, 2.6614, 1.3221][kernel]
    return rho, sigma2, c * (alpha * n) ** (1 / 3 if kernel == 2 else 0.2)


def ers_kernel_variance(y, obs, exog):
    """Bartlett kernel, Newey-West bandwidth, on the residuals of D(yd1) on yd1(-1) and the
    terms, yd1 the OLS-detrended series: (bandwidth, variance)."""
    yd1 = ols_detrend(y, obs, exog)
    rows, _ = df_rows(yd1, 0, True, exog, obs[0])
    _, resid = ols(rows)
    lag, bw = newey_west(resid, 2)
    return [bw, kernel_variance(resid, bw, 2)]


def test_regression(rows):
    """Least squares of rows [y, x1, ...]: coefficients, residuals, SSR and the variance of
    the first coefficient, s2 (X'X)^-1[0][0] with s2 = SSR / (T - k), all exact."""
    k = len(rows[0]) - 1
    b, e = ols(rows)
    ssr = sum(v * v for v in e)
    xtx = [[sum(r[i + 1] * r[j + 1] for r in rows) for j in range(k)] for i in range(k)]
    inverse00 = solve(xtx, [F(1)] + [F(0)] * (k - 1))[0]
    return b, e, ssr, ssr / (len(rows) - k) * inverse00


def dickey_fuller_rows(y, first, last, lags):
    """[D(y), y(-1), D(y(-1)) .. D(y(-lags)), 1, t] for the years whose terms all exist."""
    rows = []
    for t in range(first, last + 1):
        terms = [y[t - j] for j in range(lags + 2)]
        if None in terms:
            continue
        d = [terms[j] - terms[j + 1] for j in range(lags + 1)]
        rows.append([d[0], terms[1]] + d[1:] + [F(1), F(t - first)])
    return rows


# ---- output ----------------------------------------------------------------------------------

def main():
    data = make_series()
    with open(os.path.join(HERE, "unit_root_fixture.csv"), "w") as f:
        f.write("year,Y,Z,W\n")
        for t in range(NOBS):
            cells = ["NA" if data[s][t] is None else "%.6f" % data[s][t] for s in ("Y", "Z", "W")]
            f.write("%d,%s\n" % (FIRST_YEAR + t, ",".join(cells)))
    exact = {s: [None if v is None else F(str("%.6f" % v)) for v in data[s]] for s in data}
    out = []

    def put(key, values):
        out.append(key + " " + " ".join(repr(float(v)) if not isinstance(v, int) else str(v)
                                        for v in values))

    y = exact["Y"]
    y_obs = present(y)
    # GLS detrending of Y over its 62 observations, constant and trend.
    for exog in (1, 2):
        yd, a, ssr = gls_detrend(y, y_obs, exog)
        put("gls_alpha_%d" % exog, [a])
        put("gls_ssr_%d" % exog, [ssr])
        put("gls_resid_%d" % exog, [yd[t] for t in y_obs])
    # Lag selection of every series, terms and difference order: maximum, n, lag by criterion.
    for name in ("Y", "Z", "W"):
        for exog in (0, 1, 2):
            for d in (0, 1):
                maxlag, n, chosen = select_lags(exact[name], exog, d)
                put("lags_%s_%d_%d" % (name, exog, d), [maxlag, n] + chosen)
    # A test sample from 1900: the regressions still start in 1900, the lags reaching back.
    for exog in (1, 2):
        maxlag, n, chosen = select_lags(exact["Z"], exog, 0, 1900 - FIRST_YEAR)
        put("lags_Z_from1900_%d" % exog, [maxlag, n] + chosen)
    # Autoregressive spectral variances of Y with 2 lags.
    for exog in (1, 2):
        for kind in (5, 6, 7):
            put("ar_%d_%d" % (exog, kind), [ar_spectral(y, y_obs, exog, kind, 2)])
    # Kernels on the trend residuals of Y.
    e = [v for v in (ols_detrend(y, y_obs, 2)[t] for t in y_obs)]
    put("trend_resid", e)
    put("kernel_b4", [kernel_variance(e, 4.0, k) for k in range(5)])
    for kernel in (2, 3, 4):
        lag, bw = newey_west(e, kernel)
        put("nw_%d" % kernel, [lag, bw, kernel_variance(e, bw, kernel)])
    for kernel in range(5):
        rho, sigma2, bw = andrews(e, kernel)
        put("andrews_%d" % kernel, [rho, sigma2, bw, kernel_variance(e, bw, kernel)])
    # The ERS/Ng-Perron kernel path: residuals of D(yd1) on yd1(-1) and C, Bartlett, Newey-West.
    yd1 = ols_detrend(y, y_obs, 1)
    rows, _ = df_rows(yd1, 0, True, 1, y_obs[0])
    _, resid = ols(rows)
    lag, bw = newey_west(resid, 2)
    put("zero_frequency_bartlett_nw", [bw, kernel_variance(resid, bw, 2)])
    put("zero_frequency_bartlett_nw_2", ers_kernel_variance(y, y_obs, 2))
    # ERS point-optimal P = (S(a) - a S(1)) / f0 and the Ng-Perron statistics of Y, with the
    # autoregressive spectral variances of 2 lags above and the Bartlett kernel variance.
    for exog in (1, 2):
        _, a, ssr_a = gls_detrend(y, y_obs, exog)
        _, _, ssr_1 = gls_detrend(y, y_obs, exog, F(0))
        f_ols = ar_spectral(y, y_obs, exog, 5, 2)
        f_kernel = ers_kernel_variance(y, y_obs, exog)[1]
        p = float(ssr_a - a * ssr_1)
        put("ers_%d" % exog, [len(y_obs), p / f_ols, p / f_kernel])
        yd, _, _ = gls_detrend(y, y_obs, exog)
        values = [yd[t] for t in y_obs]
        n = len(values)
        total = float(sum(v * v for v in values[:-1]))
        last = float(values[-1])
        f0 = ar_spectral(y, y_obs, exog, 7, 2)
        kappa = total / (n - 1) ** 2
        mza = (last * last / (n - 1) - f0) / (2 * kappa)
        msb = math.sqrt(kappa / f0)
        cbar = -7.0 if exog == 1 else -13.5
        if exog == 1:
            mpt = (cbar * cbar * kappa - cbar * last * last / n) / f0
        else:
            mpt = (cbar * cbar * kappa + (1 - cbar) * last * last / n) / f0
        put("ngperron_%d" % exog, [n, mza, mza * msb, msb, mpt, f0])
    # ADF with a trend and 1 lag over 1909-1970: t, normalized bias T b0 / (1 - b1), T.
    first, last = 1909 - FIRST_YEAR, NOBS - 1
    b, e, ssr, v0 = test_regression(dickey_fuller_rows(y, first, last, 1))
    T = len(e)
    put("adf_trend_lag1", [T, float(b[0]) / math.sqrt(v0), float(T * b[0] / (1 - b[1]))])
    # Phillips-Perron with a trend, Bartlett kernel, bandwidth 3 fixed:
    # Zt = t sqrt(g0/f0) - (f0 - g0) T se / (2 s sqrt(f0)), Za = T b0 - (f0 - g0) (T se)^2 / (2 s2).
    b, e, ssr, v0 = test_regression(dickey_fuller_rows(y, first, last, 0))
    T, k = len(e), len(b)
    g0, s2 = float(ssr / T), float(ssr / (T - k))
    f0 = kernel_variance(e, 3.0, 2)
    se = math.sqrt(v0)
    t = float(b[0]) / se
    zt = t * math.sqrt(g0 / f0) - 0.5 * (f0 - g0) * (T * se / math.sqrt(s2)) / math.sqrt(f0)
    za = float(T * b[0]) - 0.5 * (f0 - g0) * (T * se) ** 2 / s2
    put("pp_trend_b3", [T, zt, za, g0, f0])
    # KPSS with a trend, Bartlett kernel, bandwidth 4: LM = sum S_t^2 / T^2 / f0.
    e = [v for v in (ols_detrend(y, y_obs, 2)[t] for t in y_obs)]
    T = len(e)
    partial, squares = F(0), F(0)
    for v in e:
        partial += v
        squares += partial * partial
    f0 = kernel_variance(e, 4.0, 2)
    put("kpss_trend_b4", [T, float(squares / T ** 2) / f0, float(sum(v * v for v in e) / T), f0])
    # DF-GLS with 2 lags: D(yd) on yd(-1), D(yd(-1)), D(yd(-2)), no terms, yd the GLS-detrended Y.
    for exog in (1, 2):
        yd, _, _ = gls_detrend(y, y_obs, exog)
        rows = []
        for t in range(y_obs[0] + 3, NOBS):
            d = [yd[t - j] - yd[t - j - 1] for j in range(3)]
            rows.append([d[0], yd[t - 1], d[1], d[2]])
        b, e, ssr, v0 = test_regression(rows)
        put("dfgls_%d_lag2" % exog, [len(e), float(b[0]) / math.sqrt(v0)])
    with open(os.path.join(HERE, "unit_root_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
