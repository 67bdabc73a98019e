#!/usr/bin/env python3
"""Reference estimates for the ARMA estimation tests (equation/arma_estimation_test.cpp).

No statistics package is used: this script stands in for R's
arima(..., method="CSS") and is written from the textbook definitions alone,
in plain Python 3 (standard library only).

- Data: generated here from seeded draws (random.Random(seed).gauss) and
  written to arma_estimation_data.csv; the tests read the file, never run
  this script.
- Objective: the conditional sum of squares of the innovations. With u(t) =
  y(t) - x(t)'b, w(t) = u(t) - sum phi(k) u(t - lag(k)) over the sample that
  starts after the largest AR lag, and e(t) = w(t) - sum theta(k) e(t -
  lag(k)). Pre-sample innovations are 0 (option Z), or backcast by four
  passes: a backward pass over the sample with zero post-sample values, the
  backcasts of the q pre-sample values, their innovations, and the forward
  pass (backcasting only where every inverted MA root lies inside squared
  modulus 0.995). Seasonal terms multiply out: AR(1) SAR(4) gives lags 1,
  4, 5 with values phi1, phi4, -phi1 phi4.
- TSLS: the second-stage residuals e(t) + sum (x_j(t) - xhat_j(t)) b_j, xhat
  the fitted values of the regressors on the instruments (the listed ones,
  the constant, and the dependent variable and regressors at the AR lags).
- Minimisation: Levenberg-Marquardt on the residual vector with a central
  difference Jacobian, until the relative change of the sum of squares and
  of the coefficients is below 1e-12.
- Standard errors: s^2 (G'G)^-1, s^2 = SSR / (n - k), G the Jacobian of the
  residuals at the estimates by Richardson extrapolation of two central
  differences (steps h and h/2).
- Log likelihood (LS only): -n/2 (1 + ln 2 pi + ln(SSR / n)), n the
  observations after the AR lags.

Run with plain Python 3; it writes arma_estimation_data.csv and
arma_estimation_reference.txt beside itself.
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))


# --- Linear algebra on lists ---

def solve(a, b):
    """Solves a x = b by Gaussian elimination with partial pivoting."""
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[pivot] = m[pivot], m[col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            for c in range(col, n + 1):
                m[r][c] -= f * m[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - sum(m[r][c] * x[c] for c in range(r + 1, n))) / m[r][r]
    return x


def inverse(a):
    n = len(a)
    columns = [solve(a, [1.0 if i == j else 0.0 for i in range(n)]) for j in range(n)]
    return [[columns[j][i] for j in range(n)] for i in range(n)]


def cross(columns):
    return [[sum(p * q for p, q in zip(ci, cj)) for cj in columns] for ci in columns]


def ols(y, columns):
    xtx = cross(columns)
    xty = [sum(p * q for p, q in zip(c, y)) for c in columns]
    return solve(xtx, xty)


# --- Polynomial roots (Durand-Kerner), for the backcast decision ---

def poly_roots(coefficients):
    degree = len(coefficients) - 1
    while degree > 0 and coefficients[degree] == 0:
        degree -= 1
    if degree == 0:
        return []
    monic = [c / coefficients[degree] for c in coefficients[:degree + 1]]
    roots = [(0.4 + 0.9j) ** k for k in range(degree)]
    for _ in range(500):
        for i in range(degree):
            value = 0j
            for c in reversed(monic):
                value = value * roots[i] + c
            denominator = 1 + 0j
            for j in range(degree):
                if j != i:
                    denominator *= roots[i] - roots[j]
            roots[i] -= value / denominator
    return roots


def ma_roots_inside(ma_lags, thetas):
    """Every inverted root of 1 + sum theta z^lag inside squared modulus 0.995."""
    degree = max(ma_lags)
    coefficients = [0.0] * (degree + 1)
    coefficients[0] = 1.0
    for lag, theta in zip(ma_lags, thetas):
        coefficients[lag] += theta
    return all(abs(1 / z) ** 2 <= 0.995 for z in poly_roots(coefficients))


# --- The model ---

class Model:
    """A list specification: dependent y, regressor columns xs (by observation),
    AR and SAR lags, MA and SMA lags, backcasting, instruments for TSLS."""

    def __init__(self, y, xs, ar=(), sar=(), ma=(), sma=(), backcast=True, instruments=None):
        self.y, self.xs = y, xs
        self.ar, self.sar, self.ma, self.sma = list(ar), list(sar), list(ma), list(sma)
        self.backcast = backcast
        self.p_ar = max([a + s for a in self.ar for s in self.sar] + self.ar + self.sar + [0])
        self.first = self.p_ar
        self.count = len(y)
        self.k = len(xs) + len(self.ar) + len(self.sar) + len(self.ma) + len(self.sma)
        self.projected = None
        if instruments is not None:
            rows = range(self.first, self.count)
            z = [[col[t] for t in rows] for col in instruments]
            z.append([1.0] * len(rows))
            for lag in self.ar:
                z.append([y[t - lag] for t in rows])
                for x in xs:
                    if any(v != 1.0 for v in x):
                        z.append([x[t - lag] for t in rows])
            self.projected = []
            for x in xs:
                xr = [x[t] for t in rows]
                pi = ols(xr, z)
                self.projected.append([sum(p * zc[i] for p, zc in zip(pi, z)) for i in range(len(rows))])

    def split(self, beta):
        r = len(self.xs)
        b = beta[:r]
        rest = beta[r:]
        phi = rest[:len(self.ar)]
        rest = rest[len(self.ar):]
        sphi = rest[:len(self.sar)]
        rest = rest[len(self.sar):]
        theta = rest[:len(self.ma)]
        stheta = rest[len(self.ma):]
        return b, phi, sphi, theta, stheta

    def expanded(self, beta):
        b, phi, sphi, theta, stheta = self.split(beta)
        ar_lags = self.ar + self.sar + [s + a for s in self.sar for a in self.ar]
        ar_values = phi + sphi + [-(ps * pa) for ps in sphi for pa in phi]
        ma_lags = self.ma + self.sma + [s + m for s in self.sma for m in self.ma]
        ma_values = theta + stheta + [ts * tm for ts in stheta for tm in theta]
        return b, ar_lags, ar_values, ma_lags, ma_values

    def innovations(self, beta):
        b, ar_lags, ar_values, ma_lags, ma_values = self.expanded(beta)
        u = [self.y[t] - sum(bj * x[t] for bj, x in zip(b, self.xs)) for t in range(self.count)]
        w = [u[t] - sum(v * u[t - lag] for lag, v in zip(ar_lags, ar_values))
             for t in range(self.first, self.count)]
        if not ma_lags:
            return w
        n, q = len(w), max(ma_lags)
        e = {t: 0.0 for t in range(-q, n + q)}
        if self.backcast and ma_roots_inside(ma_lags, ma_values):
            for t in range(n - 1, -1, -1):
                e[t] = w[t] - sum(th * e[t + lag] for lag, th in zip(ma_lags, ma_values))
            for t in range(-1, -q - 1, -1):
                e[t] = sum(th * e[t + lag] for lag, th in zip(ma_lags, ma_values) if t + lag >= 0)
            for t in range(-q, 0):
                for lag, th in zip(ma_lags, ma_values):
                    if lag - t < q:
                        e[t] -= th * e[t - lag]
        for t in range(n):
            e[t] = w[t] - sum(th * e[t - lag] for lag, th in zip(ma_lags, ma_values))
        return [e[t] for t in range(n)]

    def residuals(self, beta):
        """What is minimised: the innovations, for TSLS the second-stage residuals."""
        e = self.innovations(beta)
        if self.projected is None:
            return e
        b = beta[:len(self.xs)]
        out = []
        for i, t in enumerate(range(self.first, self.count)):
            out.append(e[i] + sum(bj * (x[t] - xh[i]) for bj, x, xh in zip(b, self.xs, self.projected)))
        return out


def jacobian(f, beta, richardson):
    columns = []
    for j in range(len(beta)):
        h = 1e-3 * max(1.0, abs(beta[j])) if richardson else 1e-7 * max(1.0, abs(beta[j]))

        def central(step):
            up, down = beta[:], beta[:]
            up[j] += step
            down[j] -= step
            return [(a - b) / (2 * step) for a, b in zip(f(up), f(down))]

        d = central(h)
        if richardson:
            half = central(h / 2)
            d = [(4 * dh - dd) / 3 for dh, dd in zip(half, d)]
        columns.append(d)
    return columns


def minimise(f, beta):
    """Levenberg-Marquardt on sum f(beta)^2 to a relative change of 1e-12."""
    lam = 1e-3
    r = f(beta)
    ssr = sum(v * v for v in r)
    for _ in range(500):
        j = jacobian(f, beta, False)
        jtj = cross(j)
        jtr = [sum(a * b for a, b in zip(col, r)) for col in j]
        while True:
            damped = [[jtj[i][c] * (1 + (lam if i == c else 0)) for c in range(len(beta))]
                      for i in range(len(beta))]
            step = solve(damped, [-g for g in jtr])
            trial = [b + s for b, s in zip(beta, step)]
            rt = f(trial)
            st = sum(v * v for v in rt)
            if st <= ssr:
                lam = max(lam / 10, 1e-12)
                break
            lam *= 10
            if lam > 1e12:
                return beta
        change = max(abs(s) / max(1.0, abs(b)) for s, b in zip(step, beta))
        done = (ssr - st) <= 1e-14 * ssr and change < 1e-12
        beta, r, ssr = trial, rt, st
        if done:
            break
    return beta


def estimate(name, model, start, lines):
    beta = minimise(model.residuals, start)
    e = model.innovations(beta)
    n, k = len(e), model.k
    ssr = sum(v * v for v in e)
    g = jacobian(model.residuals, beta, True)
    covariance = inverse(cross(g))
    s2 = ssr / (n - k)
    se = [math.sqrt(s2 * covariance[i][i]) for i in range(k)]
    values = beta + se + [ssr]
    if model.projected is None:
        values.append(-n / 2 * (1 + math.log(2 * math.pi) + math.log(ssr / n)))
    lines.append(name + " " + " ".join(repr(v) for v in values))


def generate(seed, count):
    draw = random.Random(seed)
    return [draw.gauss(0.0, 1.0) for _ in range(count)]


def main():
    count = 240
    a = generate(61, count + 10)
    b = generate(62, count + 10)
    c = generate(63, count + 10)
    d = generate(64, count + 10)
    one = [1.0] * count
    # x and two instruments that move with it.
    z1 = [c[t] for t in range(count)]
    z2 = [d[t] for t in range(count)]
    x = [0.8 * z1[t] + 0.5 * z2[t] + 0.3 * b[t] for t in range(count)]
    # MA(2) errors about 1 + 0.5 x.
    yma = [1.0 + 0.5 * x[t] + a[t + 2] + 0.4 * a[t + 1] + 0.3 * a[t] for t in range(count)]
    # AR(1) SAR(4): (1 - 0.5 L)(1 - 0.4 L^4) v = a about 2.
    v = [0.0] * count
    for t in range(count):
        v[t] = a[t] + 0.5 * (v[t - 1] if t >= 1 else 0) + 0.4 * (v[t - 4] if t >= 4 else 0) \
            - 0.2 * (v[t - 5] if t >= 5 else 0)
    yq = [2.0 + v[t] for t in range(count)]
    # ARMA(1,1): (1 - 0.6 L) v = (1 + 0.3 L) a about 3.
    v = [0.0] * count
    for t in range(count):
        v[t] = a[t + 1] + 0.3 * a[t] + 0.6 * (v[t - 1] if t >= 1 else 0)
    yarma = [3.0 + v[t] for t in range(count)]
    # AR(1) errors with x endogenous: the error enters x too.
    v = [0.0] * count
    for t in range(count):
        v[t] = a[t] + 0.5 * (v[t - 1] if t >= 1 else 0)
    xe = [x[t] + 0.4 * a[t] for t in range(count)]
    yiv = [1.0 + 0.7 * xe[t] + v[t] for t in range(count)]

    with open(os.path.join(HERE, "arma_estimation_data.csv"), "w") as out:
        out.write("x,z1,z2,yma,yq,yarma,xe,yiv\n")
        for t in range(count):
            out.write(",".join(repr(col[t]) for col in (x, z1, z2, yma, yq, yarma, xe, yiv)) + "\n")

    with open(os.path.join(HERE, "series_a.csv")) as source:
        series_a = [float(line) for line in source.read().split()[1:]]

    lines = []
    estimate("ma1_ma2_z", Model(yma, [one, x], ma=[1, 2], backcast=False),
             [1.0, 0.5, 0.0025, 0.0025], lines)
    estimate("ar1_sar4_z", Model(yq, [one], ar=[1], sar=[4], backcast=False),
             [2.0, 0.0025, 0.01], lines)
    estimate("ar1_ma1_backcast", Model(yarma, [one], ar=[1], ma=[1]), [3.0, 0.0025, 0.0025], lines)
    estimate("series_a_backcast", Model(series_a, [[1.0] * len(series_a)], ar=[1], ma=[1]),
             [17.0, 0.0025, 0.0025], lines)
    estimate("series_a_z", Model(series_a, [[1.0] * len(series_a)], ar=[1], ma=[1], backcast=False),
             [17.0, 0.0025, 0.0025], lines)
    estimate("tsls_ar1", Model(yiv, [one, xe], ar=[1], instruments=[z1, z2]),
             [1.0, 0.7, 0.0025], lines)

    with open(os.path.join(HERE, "arma_estimation_reference.txt"), "w") as out:
        out.write("# Made by arma_estimation_reference.py: per case the coefficients, their\n"
                  "# standard errors, the SSR and (LS) the log likelihood.\n")
        out.write("\n".join(lines) + "\n")


main()
