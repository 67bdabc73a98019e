#!/usr/bin/env python3
"""Reference values for the censored regression tests (equation/censored_regression_test.cpp and
the end-to-end test tests/equation/censored_tobit.prg).

This script stands in for R, which this machine does not have: censored_reference.R beside it
checks the same fits with survival::survreg (and an optim of the truncated likelihood) where R
is installed. Plain Python 3, standard library only, written from the textbook formulas and
independent of the program:

- data: 400 observations of x1 (standard normal, Box-Muller) and x2 (uniform on 0..3) from
  Python's Mersenne Twister with a fixed seed, rounded to six decimals so that the CSV holds the
  exact values fitted; the latent y* = -0.1 + 1.0 x1 + 0.5 x2 + 1.2 e with e standard normal;
  Y = max(0, y*) (about a third at 0); limits LO (about -0.6 .. -0.2) and HI (about 1.6 ..
  2.4) per observation and YC = y* kept between them (censored at the limit beyond them);
  the indicators DL = 1 where YC = LO and DR = 1 where YC = HI;
- models, y* = x'b + sigma e with e normal, logistic F = 1 / (1 + exp(-e)) or extreme value
  (minimum) F = 1 - exp(-exp(e)); sigma is the scale itself. An observation at or below its
  left point contributes ln F((L - z) / sigma), at or above its right point ln S((R - z) /
  sigma), in between ln f((y - z) / sigma) - ln sigma; the truncated model (left at 0, the
  observations with Y > 0 only) subtracts ln(F(tR) - F(tL));
- fit: Newton's method on the analytic gradient (scores in z and sigma from d ln F / dt =
  f / F, d ln S / dt = -f / S and d ln f / dt of each density) with the Hessian by central
  differences of that gradient, from the least-squares start, until the largest gradient
  element is below 1e-11;
- at the estimates: H = minus the Hessian (differences of the gradient, steps 1e-5), G = sum
  of the per-observation score products; covariances inv(H), inv(G) and the Huber/White
  sandwich inv(H) G inv(H);
- statistics: log likelihood, AIC = (2k - 2 logL) / n, SC = (k ln n - 2 logL) / n,
  HQ = (2k ln ln n - 2 logL) / n, logL / n; from the ordinary residuals y - E(y): their sum
  of squares, S.E. of regression sqrt(SSR / (n - k)), R-squared 1 - SSR / sum (y - mean)^2
  and its adjusted form 1 - (1 - R2)(n - 1) / (n - k); mean and S.D. (divisor n - 1) of y;
- E(y) = L F(tL) + R S(tR) + integral of (z + sigma e) f(e) over tL < e < tR (untruncated),
  z + sigma (integral of e f over the interval) / (F(tR) - F(tL)) (truncated), and Var(y)
  from the second moment likewise: every integral by composite 20-point Gauss-Legendre
  quadrature over panels of width 1/2 (1 for the logistic) on the part of the line that
  carries all but 1e-19 of the integral, to about 1e-14;
- a table of E(y), m and Var(y) for chosen z, sigma and points, and the partial moments
  M1(c), M2(c) of the three distributions, by the same quadrature;
- the generalized residuals: the derivative of each observation's log likelihood by z
  (truncation term left out), from the formulas above.

Run with plain Python 3; it writes censored_fixture.csv and censored_reference.txt beside
itself. Sums use math.fsum so that the reference values carry no accumulation error.
"""
import math
import os
import random

N = 400
SEED = 20261215

# ---------------------------------------------------------------- data


def make_data():
    rng = random.Random(SEED)
    rows = []
    for _ in range(N):
        u1, u2 = rng.random(), rng.random()
        normal = math.sqrt(-2.0 * math.log(1.0 - u1)) * math.cos(2.0 * math.pi * u2)
        x1 = float("%.6f" % normal)
        x2 = float("%.6f" % (3.0 * rng.random()))
        u3, u4 = rng.random(), rng.random()
        e = math.sqrt(-2.0 * math.log(1.0 - u3)) * math.cos(2.0 * math.pi * u4)
        ystar = float("%.6f" % (-0.1 + 1.0 * x1 + 0.5 * x2 + 1.2 * e))
        lo = float("%.6f" % (-0.6 + 0.4 * rng.random()))
        hi = float("%.6f" % (1.6 + 0.8 * rng.random()))
        y = max(0.0, ystar)
        yc = min(max(lo, ystar), hi)
        dl = 1.0 if yc == lo else 0.0
        dr = 1.0 if yc == hi else 0.0
        rows.append({"Y": y, "X1": x1, "X2": x2, "LO": lo, "HI": hi, "YC": yc, "DL": dl,
                     "DR": dr})
    return rows


# ---------------------------------------------------------------- distributions
# Each gives F, S, f and d ln f / dt at t; t may be very large in either direction.


def normal_dist(t):
    F = 0.5 * math.erfc(-t / math.sqrt(2.0))
    S = 0.5 * math.erfc(t / math.sqrt(2.0))
    f = math.exp(-0.5 * t * t) / math.sqrt(2.0 * math.pi)
    return F, S, f, -t


def logistic_dist(t):
    if t >= 0:
        e = math.exp(-t)
        F, S = 1.0 / (1.0 + e), e / (1.0 + e)
    else:
        e = math.exp(t)
        F, S = e / (1.0 + e), 1.0 / (1.0 + e)
    return F, S, F * S, S - F


def extreme_dist(t):
    if t > 700:
        return 1.0, 0.0, 0.0, -math.inf
    et = math.exp(t)
    S = math.exp(-et)
    F = -math.expm1(-et)
    f = math.exp(t - et)
    return F, S, f, 1.0 - et


DISTS = {"normal": normal_dist, "logistic": logistic_dist, "extreme": extreme_dist}
# Where each density and its moments are negligible (below 1e-19 of the integrals): the
# integrals run over this part of the line, widened to 45 beyond the nearer limit when
# both limits lie in one tail, where every tail falls at least as e^-|e|.
SUPPORT = {"normal": (-12.0, 12.0), "logistic": (-50.0, 50.0), "extreme": (-50.0, 4.5)}
TAIL_WINDOW = 45.0


# ---------------------------------------------------------------- quadrature


def gauss_legendre(n):
    nodes, weights = [], []
    for i in range(1, n + 1):
        x = math.cos(math.pi * (i - 0.25) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1.0)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-16:
                break
        nodes.append(x)
        weights.append(2.0 / ((1.0 - x * x) * dp * dp))
    return nodes, weights


GL_NODES, GL_WEIGHTS = gauss_legendre(20)


def integrate(fn, a, b, width=0.25):
    if b <= a:
        return 0.0
    panels = max(1, int(math.ceil((b - a) / width)))
    h = (b - a) / panels
    terms = []
    for p in range(panels):
        lo = a + p * h
        mid, half = lo + 0.5 * h, 0.5 * h
        for x, w in zip(GL_NODES, GL_WEIGHTS):
            terms.append(w * half * fn(mid + half * x))
    return math.fsum(terms)


def partial_moment(name, order, a, b):
    """Integral of e^order f(e) over a < e < b by quadrature."""
    lo, hi = SUPPORT[name]
    a, b = max(a, min(lo, b - TAIL_WINDOW)), min(b, max(hi, a + TAIL_WINDOW))
    dist = DISTS[name]
    # Panels of width 1/2 (1 for the logistic, whose nearest poles lie at +-i pi).
    return integrate(lambda e: e ** order * dist(e)[2], a, b,
                     width=1.0 if name == "logistic" else 0.5)


# ---------------------------------------------------------------- the model


def limits(model, row):
    """L and R of a row (None when there is no point)."""
    if model["kind"] in ("tobit", "truncated"):
        return 0.0, None
    return row["LO"], row["HI"]


def row_terms(model, row, z, s):
    name = model["dist"]
    dist = DISTS[name]
    y = row[model["dep"]]
    L, R = limits(model, row)
    ll = 0.0
    gz = gs = 0.0
    if L is not None and y <= L:
        t = (L - z) / s
        F, S, f, _ = dist(t)
        ll = math.log(F)
        lam = f / F
        gz, gs = -lam / s, -lam * t / s
    elif R is not None and y >= R:
        t = (R - z) / s
        F, S, f, _ = dist(t)
        ll = math.log(S)
        lam = f / S
        gz, gs = lam / s, lam * t / s
    else:
        c = (y - z) / s
        F, S, f, g = dist(c)
        ll = math.log(f) - math.log(s)
        gz, gs = -g / s, -g * c / s - 1.0 / s
    if model["kind"] == "truncated":
        tL = (L - z) / s
        _, SL, fL, _ = dist(tL)
        # D = 1 - F(tL) = S(tL); dD/dz = fL / s, dD/ds = fL tL / s.
        ll -= math.log(SL)
        gz -= fL / s / SL
        gs -= fL * tL / s / SL
    return ll, gz, gs


def included(model, rows):
    if model["kind"] == "truncated":
        return [r for r in rows if r["Y"] > 0.0]
    return rows


def regressors(row):
    return [1.0, row["X1"], row["X2"]]


def loglik_and_scores(model, rows, theta):
    b, s = theta[:-1], theta[-1]
    total, scores = [], []
    for row in rows:
        x = regressors(row)
        z = math.fsum(bi * xi for bi, xi in zip(b, x))
        ll, gz, gs = row_terms(model, row, z, s)
        total.append(ll)
        scores.append([gz * xi for xi in x] + [gs])
    return math.fsum(total), scores


def gradient(model, rows, theta):
    _, scores = loglik_and_scores(model, rows, theta)
    return [math.fsum(sc[j] for sc in scores) for j in range(len(theta))]


def solve(a, b):
    n = len(b)
    m = [list(a[i]) + [b[i]] for i in range(n)]
    for c in range(n):
        piv = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[piv] = m[piv], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]


def inverse(a):
    n = len(a)
    cols = [solve(a, [1.0 if i == j else 0.0 for i in range(n)]) for j in range(n)]
    return [[cols[j][i] for j in range(n)] for i in range(n)]


def neg_hessian(model, rows, theta, step=1e-5):
    k = len(theta)
    h = [[0.0] * k for _ in range(k)]
    for j in range(k):
        d = step * max(1.0, abs(theta[j]))
        up = list(theta)
        dn = list(theta)
        up[j] += d
        dn[j] -= d
        gu, gd = gradient(model, rows, up), gradient(model, rows, dn)
        for i in range(k):
            h[i][j] = -(gu[i] - gd[i]) / (2.0 * d)
    return [[0.5 * (h[i][j] + h[j][i]) for j in range(k)] for i in range(k)]


def least_squares(model, rows):
    xs = [regressors(r) for r in rows]
    ys = [r[model["dep"]] for r in rows]
    k = 3
    xtx = [[math.fsum(x[i] * x[j] for x in xs) for j in range(k)] for i in range(k)]
    xty = [math.fsum(x[i] * y for x, y in zip(xs, ys)) for i in range(k)]
    b = solve(xtx, xty)
    ssr = math.fsum((y - math.fsum(bi * xi for bi, xi in zip(b, x))) ** 2 for x, y in zip(xs, ys))
    return b + [math.sqrt(ssr / (len(rows) - k))]


def fit(model, rows):
    theta = least_squares(model, rows)
    if model["dist"] == "logistic":
        theta[-1] *= math.sqrt(3.0) / math.pi
    for _ in range(200):
        g = gradient(model, rows, theta)
        if max(abs(v) for v in g) < 1e-11:
            break
        h = neg_hessian(model, rows, theta)
        step = solve(h, g)
        base, _ = loglik_and_scores(model, rows, theta)
        t = 1.0
        while True:
            trial = [a + t * d for a, d in zip(theta, step)]
            if trial[-1] > 0:
                try:
                    value, _ = loglik_and_scores(model, rows, trial)
                    if value >= base - 1e-9:
                        break
                except (ValueError, ZeroDivisionError):
                    pass
            t *= 0.5
        theta = trial
    return theta, max(abs(v) for v in gradient(model, rows, theta))


# ---------------------------------------------------------------- expected values


def moments(name, truncated, z, s, L, R):
    """E(y), the correction m and Var(y) for one observation by quadrature."""
    dist = DISTS[name]
    lo = -math.inf if L is None else (L - z) / s
    hi = math.inf if R is None else (R - z) / s
    FL = 0.0 if L is None else dist(lo)[0]
    SR = 0.0 if R is None else dist(hi)[1]
    p0 = partial_moment(name, 0, lo, hi)
    p1 = partial_moment(name, 1, lo, hi)
    p2 = partial_moment(name, 2, lo, hi)
    m = s * p1 / p0
    if truncated:
        e = z + m
        q = (z * z * p0 + 2.0 * z * s * p1 + s * s * p2) / p0
    else:
        e = (0.0 if L is None else L * FL) + (0.0 if R is None else R * SR) + z * p0 + s * p1
        q = ((0.0 if L is None else L * L * FL) + (0.0 if R is None else R * R * SR) +
             z * z * p0 + 2.0 * z * s * p1 + s * s * p2)
    return e, m, q - e * e


def statistics(model, rows, theta):
    n, k = len(rows), len(theta)
    logl, scores = loglik_and_scores(model, rows, theta)
    b, s = theta[:-1], theta[-1]
    resid, gen = [], []
    for row in rows:
        z = math.fsum(bi * xi for bi, xi in zip(b, regressors(row)))
        L, R = limits(model, row)
        e, _, _ = moments(model["dist"], model["kind"] == "truncated", z, s, L, R)
        resid.append(row[model["dep"]] - e)
    ys = [r[model["dep"]] for r in rows]
    mean = math.fsum(ys) / n
    tss = math.fsum((y - mean) ** 2 for y in ys)
    ssr = math.fsum(e * e for e in resid)
    r2 = 1.0 - ssr / tss
    out = {
        "logl": logl,
        "aic": (2.0 * k - 2.0 * logl) / n,
        "sc": (k * math.log(n) - 2.0 * logl) / n,
        "hq": (2.0 * k * math.log(math.log(n)) - 2.0 * logl) / n,
        "avg_logl": logl / n,
        "ssr": ssr,
        "se_regression": math.sqrt(ssr / (n - k)),
        "r2": r2,
        "adjusted_r2": 1.0 - (1.0 - r2) * (n - 1) / (n - k),
        "mean_dependent": mean,
        "sd_dependent": math.sqrt(tss / (n - 1)),
    }
    return out, resid


def covariances(model, rows, theta):
    _, scores = loglik_and_scores(model, rows, theta)
    k = len(theta)
    h = neg_hessian(model, rows, theta)
    g = [[math.fsum(sc[i] * sc[j] for sc in scores) for j in range(k)] for i in range(k)]
    hi = inverse(h)
    gi = inverse(g)
    sand = [[math.fsum(hi[i][a] * g[a][c] * hi[c][j] for a in range(k) for c in range(k))
             for j in range(k)] for i in range(k)]
    return hi, gi, sand


def flat(m):
    return [v for row in m for v in row]


def generalized(model, rows, theta):
    b, s = theta[:-1], theta[-1]
    out = []
    truncated = dict(model, kind="tobit") if model["kind"] == "truncated" else model
    for row in rows:
        z = math.fsum(bi * xi for bi, xi in zip(b, regressors(row)))
        _, gz, _ = row_terms(truncated, row, z, s)
        out.append(gz)
    return out


def fmt(values):
    return " ".join(repr(float(v)) for v in values)


MODELS = [
    ("tobit", {"kind": "tobit", "dist": "normal", "dep": "Y"}),
    ("tobit_logistic", {"kind": "tobit", "dist": "logistic", "dep": "Y"}),
    ("tobit_extreme", {"kind": "tobit", "dist": "extreme", "dep": "Y"}),
    ("interval", {"kind": "interval", "dist": "normal", "dep": "YC"}),
    ("interval_logistic", {"kind": "interval", "dist": "logistic", "dep": "YC"}),
    ("interval_extreme", {"kind": "interval", "dist": "extreme", "dep": "YC"}),
    ("truncated", {"kind": "truncated", "dist": "normal", "dep": "Y"}),
    ("truncated_logistic", {"kind": "truncated", "dist": "logistic", "dep": "Y"}),
    ("truncated_extreme", {"kind": "truncated", "dist": "extreme", "dep": "Y"}),
]

# The moment table: distribution, form, z, sigma, L, R (None: no point).
MOMENT_CASES = [
    ("normal", "left", 0.0, 1.0, 0.0, None),
    ("normal", "left", 0.7, 1.3, -0.2, None),
    ("normal", "right", -0.4, 0.8, None, 0.5),
    ("normal", "both", 0.3, 1.1, -0.5, 1.9),
    ("normal", "truncated", 0.3, 1.1, -0.5, 1.9),
    ("normal", "truncated", -1.0, 0.9, 0.0, None),
    ("logistic", "left", 0.7, 1.3, -0.2, None),
    ("logistic", "right", -0.4, 0.8, None, 0.5),
    ("logistic", "both", 0.3, 1.1, -0.5, 1.9),
    ("logistic", "truncated", 0.3, 1.1, -0.5, 1.9),
    ("logistic", "truncated", -1.0, 0.9, 0.0, None),
    ("extreme", "left", 0.7, 1.3, -0.2, None),
    ("extreme", "right", -0.4, 0.8, None, 0.5),
    ("extreme", "both", 0.3, 1.1, -0.5, 1.9),
    ("extreme", "truncated", 0.3, 1.1, -0.5, 1.9),
    ("extreme", "truncated", -1.0, 0.9, 0.0, None),
]
MOMENT_POINTS = [-30.0, -6.0, -1.5, 0.0, 0.4, 2.5, 6.0, 30.0]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rows = make_data()
    names = ["Y", "X1", "X2", "LO", "HI", "YC", "DL", "DR"]
    with open(os.path.join(here, "censored_fixture.csv"), "w") as out:
        out.write(",".join(names) + "\n")
        for r in rows:
            out.write(",".join("%.6f" % r[c] if c not in ("DL", "DR") else "%d" % r[c]
                               for c in names) + "\n")
    lines = ["# Made by censored_reference.py: the fits of censored_fixture.csv, their",
             "# covariances and statistics, the moment table and the partial moments."]
    for name in names:
        lines.append("data_%s %s" % (name.lower(), fmt(r[name] for r in rows)))
    for label, model in MODELS:
        sample = included(model, rows)
        theta, grad = fit(model, sample)
        stats, resid = statistics(model, sample, theta)
        hi, gi, sand = covariances(model, sample, theta)
        lines.append("# %s: largest gradient element at the estimates %.2e" % (label, grad))
        lines.append("%s_coefficients %s" % (label, fmt(theta)))
        lines.append("%s_cov_hessian %s" % (label, fmt(flat(hi))))
        lines.append("%s_cov_outer %s" % (label, fmt(flat(gi))))
        lines.append("%s_cov_sandwich %s" % (label, fmt(flat(sand))))
        for key, value in stats.items():
            lines.append("%s_%s %r" % (label, key, value))
        counts = [0, 0, 0]
        for row in sample:
            L, R = limits(model, row)
            y = row[model["dep"]]
            counts[0 if (L is not None and y <= L) else 2 if (R is not None and y >= R) else 1] += 1
        lines.append("%s_counts %s" % (label, fmt(counts)))
        lines.append("%s_residuals_head %s" % (label, fmt(resid[:10])))
        lines.append("%s_generalized_head %s" % (label, fmt(generalized(model, sample, theta)[:10])))
    for i, (name, form, z, s, L, R) in enumerate(MOMENT_CASES):
        e, m, v = moments(name, form == "truncated", z, s, L, R)
        lines.append("moment_%s_%s_%d %s" % (name, form, i,
                                             fmt([z, s, -1e300 if L is None else L,
                                                  1e300 if R is None else R, e, m, v])))
    lines.append("partial_points %s" % fmt(MOMENT_POINTS))
    for name in ("normal", "logistic", "extreme"):
        lines.append("%s_partial_mean %s" % (name, fmt(partial_moment(name, 1, -math.inf, c)
                                                        for c in MOMENT_POINTS)))
        lines.append("%s_partial_second %s" % (name, fmt(partial_moment(name, 2, -math.inf, c)
                                                          for c in MOMENT_POINTS)))
    with open(os.path.join(here, "censored_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
