#!/usr/bin/env python3
"""Reference values for the equation forecast tests (equation/views/equation_forecast_test.cpp
and tests/equation/forecast.prg).

Written independently of the program, from textbook formulas, in plain Python 3 with exact
rational arithmetic where a linear system is solved:
- D40: tt = 1 .. 40 (1961 .. 2000), x = tt/10 + sin(tt), yd(1961) = 1,
  yd = 0.5 + 0.6 yd(-1) + x + 0.3 sin(tt^2) from 1962 on;
- OLS of yd on (1, x, yd(-1)) over 1962 .. 1990: b = (X'X)^-1 X'y, s^2 = e'e / (n - k),
  V = s^2 (X'X)^-1;
- static forecast f = x_t'b, its standard error sqrt(x_t'V x_t + s^2) (the prediction
  standard error of a linear regression);
- dynamic forecast: the same recursion reading its own forecasts of yd(-1); its standard
  error se(t)^2 = sum_{j=0..h} b3^(2j) (s^2 + g'V g at t - j), g = (1, x, yfd(-1));
- AR(1) data y3 = 1 + 0.5 x + u, u(t) = 0.7 u(t-1) + 0.3 sin(tt^2), u(1961) = 0, and its
  conditional least squares (CSS) fit of y3 = b1 + b2 x + u, u(t) = phi u(t-1) + e(t) over
  1962 .. 1990: for each phi the regression is linear (quasi-differenced data), so the sum
  of squares is profiled over phi and minimised by golden-section search; forecasts
  b1 + b2 x + phi^h (y3(1990) - b1 - b2 x(1990));
- forecast evaluation: RMSE, MAE, MAPE (per cent), Theil's U and its bias, variance and
  covariance proportions (population moments).
Run: python3 forecast_reference.py > forecast_reference.txt
Lines: a name and its numbers. "d40" rows: year, yd, static forecast, its S.E., dynamic
forecast, its S.E.; "evaluation_static" and "evaluation_dynamic": RMSE, MAE, MAPE, Theil's U,
bias, variance and covariance proportions; "ar1_coefficients": b1, b2, phi, s; "ar1" rows: year,
y3, forecast, S.E. of the dynamic AR(1) forecast without coefficient uncertainty.
"""
import math
from fractions import Fraction

YEARS = list(range(1961, 2001))
TT = [y - 1960 for y in YEARS]
X = [t / 10 + math.sin(t) for t in TT]
YD = [1.0]
for i in range(1, 40):
    YD.append(0.5 + 0.6 * YD[i - 1] + X[i] + 0.3 * math.sin(TT[i] ** 2))


def index(year):
    return year - 1961


def solve(a, b):
    """Solves a x = b exactly (Gauss-Jordan on fractions of the doubles)."""
    n = len(b)
    m = [[Fraction(v) for v in row] + [Fraction(b[i])] for i, row in enumerate(a)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if m[r][col] != 0)
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(n):
            if r != col and m[r][col] != 0:
                f = m[r][col] / m[col][col]
                m[r] = [u - f * v for u, v in zip(m[r], m[col])]
    return [float(m[i][n] / m[i][i]) for i in range(n)]


def inverse(a):
    n = len(a)
    cols = [solve(a, [1.0 if r == c else 0.0 for r in range(n)]) for c in range(n)]
    return [[cols[c][r] for c in range(n)] for r in range(n)]


def ols(rows, y):
    k = len(rows[0])
    xtx = [[sum(r[i] * r[j] for r in rows) for j in range(k)] for i in range(k)]
    xty = [sum(r[i] * v for r, v in zip(rows, y)) for i in range(k)]
    b = solve(xtx, xty)
    e = [v - sum(bi * ri for bi, ri in zip(b, r)) for r, v in zip(rows, y)]
    ssr = math.fsum(v * v for v in e)
    return b, ssr, inverse(xtx)


def quad(g, v):
    return math.fsum(g[i] * v[i][j] * g[j] for i in range(len(g)) for j in range(len(g)))


def evaluation(actual, forecast):
    n = len(actual)
    e = [a - f for a, f in zip(actual, forecast)]
    mse = math.fsum(v * v for v in e) / n
    ma = math.fsum(actual) / n
    mf = math.fsum(forecast) / n
    maa = math.fsum(a * a for a in actual) / n
    mff = math.fsum(f * f for f in forecast) / n
    maf = math.fsum(a * f for a, f in zip(actual, forecast)) / n
    sa = math.sqrt(max(maa - ma * ma, 0.0))
    sf = math.sqrt(max(mff - mf * mf, 0.0))
    return {
        "rmse": math.sqrt(mse),
        "mae": math.fsum(abs(v) for v in e) / n,
        "mape": 100 * math.fsum(abs(v / a) for v, a in zip(e, actual) if a != 0) / n,
        "theil": math.sqrt(mse) / (math.sqrt(maa) + math.sqrt(mff)),
        "bias": (ma - mf) ** 2 / mse,
        "variance": (sa - sf) ** 2 / mse,
        "covariance": 2 * (sa * sf - (maf - ma * mf)) / mse,
    }


def main():
    out = []
    # OLS of yd on c, x, yd(-1) over 1962 .. 1990.
    est = range(index(1962), index(1990) + 1)
    rows = [[1.0, X[i], YD[i - 1]] for i in est]
    b, ssr, xtxi = ols(rows, [YD[i] for i in est])
    s2 = ssr / (len(rows) - 3)
    v = [[s2 * c for c in row] for row in xtxi]
    out.append("coefficients %.17g %.17g %.17g" % tuple(b))
    out.append("s %.17g" % math.sqrt(s2))
    fc = range(index(1991), index(2000) + 1)
    static = []
    dynamic = []
    previous = YD[index(1990)]
    static_c = []
    dynamic_c = []
    for i in fc:
        g = [1.0, X[i], YD[i - 1]]
        static.append(sum(bi * gi for bi, gi in zip(b, g)))
        static_c.append(quad(g, v))
        gd = [1.0, X[i], previous]
        value = sum(bi * gi for bi, gi in zip(b, gd))
        dynamic_c.append(quad(gd, v))
        dynamic.append(value)
        previous = value
    for h, i in enumerate(fc):
        static_se = math.sqrt(static_c[h] + s2)
        dynamic_var = math.fsum(b[2] ** (2 * j) * (s2 + dynamic_c[h - j]) for j in range(h + 1))
        out.append("d40 %d %.17g %.17g %.17g %.17g %.17g" % (
            YEARS[i], YD[i], static[h], static_se, dynamic[h], math.sqrt(dynamic_var)))
    actual = [YD[i] for i in fc]
    for name, forecast in (("static", static), ("dynamic", dynamic)):
        stats = evaluation(actual, forecast)
        out.append("evaluation_%s %s" % (name, " ".join(
            "%.17g" % stats[k] for k in
            ("rmse", "mae", "mape", "theil", "bias", "variance", "covariance"))))
    # AR(1) data and the CSS fit.
    u = [0.0]
    for i in range(1, 40):
        u.append(0.7 * u[i - 1] + 0.3 * math.sin(TT[i] ** 2))
    y3 = [1 + 0.5 * X[i] + u[i] for i in range(40)]

    def profile(phi):
        rows = [[1 - phi, X[i] - phi * X[i - 1]] for i in est]
        values = [y3[i] - phi * y3[i - 1] for i in est]
        coefficients, ssr, _ = ols(rows, values)
        return ssr, coefficients

    low, high = 0.0, 0.99
    ratio = (math.sqrt(5) - 1) / 2
    a = high - ratio * (high - low)
    c = low + ratio * (high - low)
    fa, fcv = profile(a)[0], profile(c)[0]
    while high - low > 1e-13:
        if fa < fcv:
            high, c, fcv = c, a, fa
            a = high - ratio * (high - low)
            fa = profile(a)[0]
        else:
            low, a, fa = a, c, fcv
            c = low + ratio * (high - low)
            fcv = profile(c)[0]
    phi = (low + high) / 2
    ssr, (b1, b2) = profile(phi)
    s_ar = math.sqrt(ssr / (len(est) - 3))
    out.append("ar1_coefficients %.17g %.17g %.17g %.17g" % (b1, b2, phi, s_ar))
    last = y3[index(1990)] - b1 - b2 * X[index(1990)]
    for h, i in enumerate(fc, start=1):
        forecast = b1 + b2 * X[i] + phi ** h * last
        se = s_ar * math.sqrt(math.fsum(phi ** (2 * j) for j in range(h)))
        out.append("ar1 %d %.17g %.17g %.17g" % (YEARS[i], y3[i], forecast, se))
    print("\n".join(out))


if __name__ == "__main__":
    main()
