#!/usr/bin/env python3
"""Reference values for the ordered choice and count model tests (equation/ordered_count_test.cpp
and the end-to-end test tests/equation/ordered_count.prg).

This script stands in for R, which this machine does not have: ordered_count_reference.R beside
it checks the same numbers with MASS::polr, ordinal::clm, glm and MASS::glm.nb where R is
installed. Plain Python 3, standard library only, written from the textbook formulas and
independent of the program:

- data: 500 observations of x1 (standard normal, Box-Muller) and x2 (uniform on 0..3) from
  Python's Mersenne Twister with a fixed seed, rounded to six decimals so that the CSV holds
  the exact values fitted; an ordered y in 0, 1, 2 (the index 0.8 x1 - 0.5 x2 plus a logistic
  draw cut at -1.3 and -0.2), y2 the same categories coded 1, 3, 7, and a count yc drawn
  from a Poisson distribution whose mean exp(0.4 + 0.3 x1 - 0.25 x2) is mixed by a gamma draw
  of mean 1 and variance 0.5 (a negative binomial with eta^2 = 0.5);
- ordered models: P(y = category j) = F(g_j - z) - F(g_{j-1} - z), z = b1 x1 + b2 x2, F normal,
  logistic or extreme value (1 - exp(-exp(x)));
- count models, mu = exp(b0 + b1 x1 + b2 x2): Poisson, the negative binomial with variance
  mu (1 + eta^2 mu) and SHAPE = ln eta^2, the exponential quasi-likelihood -z - y / mu, the
  normal quasi-likelihood with variance V (its score taken without 1/V), and the negative
  binomial with eta^2 fixed at V;
- fit: Newton's method with the analytic Hessian until the largest gradient element stops
  falling below 1e-9;
- covariances at the estimates, H the negative Hessian and G the sum of the per-observation
  score products: inv(H), inv(G), the sandwich inv(H) G inv(H), and for count models the GLM
  form inv(H) times the Pearson factor sum((y - mu)^2 / v(mu)) / (n - k);
- statistics: log likelihood, restricted log likelihood (ordered: sum n_j ln(n_j / n); count:
  the constant-only model at mu = mean(y), the Poisson one for the negative binomial), LR,
  1 - logL / r, its chi-square probability, AIC, SC and HQ over n, logL / n, and for count
  models the least-squares statistics of y - mu.

Run with plain Python 3; it writes ordered_count_fixture.csv and ordered_count_reference.txt
beside itself. Sums use math.fsum.
"""
import math
import os
import random

N = 500
SEED = 20261215


def make_data():
    rng = random.Random(SEED)
    rows = []
    for _ in range(N):
        u1, u2 = rng.random(), rng.random()
        x1 = float("%.6f" % (math.sqrt(-2.0 * math.log(1.0 - u1)) * math.cos(2.0 * math.pi * u2)))
        x2 = float("%.6f" % (3.0 * rng.random()))
        u = rng.random()
        latent = 0.8 * x1 - 0.5 * x2 + math.log(u / (1.0 - u))
        y = 0 if latent < -1.3 else (1 if latent < -0.2 else 2)
        mean = math.exp(0.4 + 0.3 * x1 - 0.25 * x2) * rng.gammavariate(2.0, 0.5)
        # Poisson draw by multiplying uniforms (Knuth).
        limit, count, product = math.exp(-mean), 0, rng.random()
        while product > limit:
            count += 1
            product *= rng.random()
        rows.append((y, [1, 3, 7][y], count, x1, x2))
    return rows


# ---- small dense linear algebra

def solve(a, b):
    n = len(b)
    m = [list(a[i]) + [b[i]] for i in range(n)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(c + 1, n):
            f = m[r][c] / m[c][c]
            for j in range(c, n + 1):
                m[r][j] -= f * m[c][j]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (m[r][n] - math.fsum(m[r][j] * x[j] for j in range(r + 1, n))) / m[r][r]
    return x


def inverse(a):
    n = len(a)
    cols = [solve(a, [1.0 if i == j else 0.0 for i in range(n)]) for j in range(n)]
    return [[cols[j][i] for j in range(n)] for i in range(n)]


def product(a, b):
    n, m, p = len(a), len(b), len(b[0])
    return [[math.fsum(a[i][r] * b[r][j] for r in range(m)) for j in range(p)] for i in range(n)]


def newton(model, start):
    """model(theta) -> (logL, gradient, negative Hessian, per-observation scores)."""
    theta = list(start)
    best = None
    for _ in range(200):
        ll, g, h, _ = model(theta)
        size = max(abs(v) for v in g)
        if best is not None and size < 1e-9 and size >= best:
            break
        best = size if best is None else min(best, size)
        step = solve(h, g)
        t = 1.0
        while True:
            trial = [theta[i] + t * step[i] for i in range(len(theta))]
            try:
                if model(trial)[0] >= ll - 1e-9 * abs(ll):
                    break
            except (ValueError, OverflowError):
                pass
            t /= 2.0
            if t < 1e-10:
                return theta
        theta = trial
    return theta


def outer(scores):
    k = len(scores[0])
    return [[math.fsum(s[i] * s[j] for s in scores) for j in range(k)] for i in range(k)]


# ---- ordered models: F, f, f'

def normal_cdf(x):
    return 0.5 * math.erfc(-x / math.sqrt(2.0))


def normal_pdf(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2.0 * math.pi)


def logistic_cdf(x):
    return 1.0 / (1.0 + math.exp(-x)) if x >= 0 else math.exp(x) / (1.0 + math.exp(x))


def ev_cdf(x):
    return -math.expm1(-math.exp(x))


LINKS = {
    "probit": (normal_cdf, normal_pdf, lambda x: -x * normal_pdf(x)),
    "logit": (logistic_cdf,
              lambda x: logistic_cdf(x) * logistic_cdf(-x),
              lambda x: logistic_cdf(x) * logistic_cdf(-x) * (1.0 - 2.0 * logistic_cdf(x))),
    "extreme": (ev_cdf,
                lambda x: math.exp(x - math.exp(x)),
                lambda x: (1.0 - math.exp(x)) * math.exp(x - math.exp(x))),
}


def ordered_model(link, xs, cats, m):
    F, f, fd = LINKS[link]
    p = len(xs[0])

    def model(theta):
        b, g = theta[:p], theta[p:]
        if any(g[j] <= g[j - 1] for j in range(1, len(g))):
            return -1e300, None, None, None
        k = len(theta)
        terms, scores = [], []
        grad = [[] for _ in range(k)]
        hess = [[[] for _ in range(k)] for _ in range(k)]
        for x, c in zip(xs, cats):
            z = math.fsum(b[i] * x[i] for i in range(p))
            up = F(g[c - 1] - z) if c < m else 1.0
            lo = F(g[c - 2] - z) if c > 1 else 0.0
            P = up - lo
            terms.append(math.log(P))
            fu = f(g[c - 1] - z) if c < m else 0.0
            fl = f(g[c - 2] - z) if c > 1 else 0.0
            du = fd(g[c - 1] - z) if c < m else 0.0
            dl = fd(g[c - 2] - z) if c > 1 else 0.0
            # d ln P / d theta and the second derivatives, from P's derivatives.
            dP = [0.0] * k
            d2P = [[0.0] * k for _ in range(k)]
            for i in range(p):
                dP[i] = -x[i] * (fu - fl)
                for q in range(p):
                    d2P[i][q] = x[i] * x[q] * (du - dl)
            if c < m:
                u = p + c - 1
                dP[u] = fu
                d2P[u][u] = du
                for i in range(p):
                    d2P[i][u] = d2P[u][i] = -x[i] * du
            if c > 1:
                l = p + c - 2
                dP[l] = -fl
                d2P[l][l] = -dl
                for i in range(p):
                    d2P[i][l] = d2P[l][i] = x[i] * dl
            s = [v / P for v in dP]
            scores.append(s)
            for i in range(k):
                grad[i].append(s[i])
                for j in range(k):
                    hess[i][j].append(s[i] * s[j] - d2P[i][j] / P)
        return (math.fsum(terms), [math.fsum(v) for v in grad],
                [[math.fsum(v) for v in row] for row in hess], scores)

    return model


# ---- count models

def lgamma(x):
    return math.lgamma(x)


def digamma(x):
    # Recurrence to x >= 20, then the asymptotic series (error below 1e-16).
    r = 0.0
    while x < 20.0:
        r -= 1.0 / x
        x += 1.0
    x2 = 1.0 / (x * x)
    return r + math.log(x) - 0.5 / x - x2 * (1.0 / 12 - x2 * (1.0 / 120 - x2 * (
        1.0 / 252 - x2 * (1.0 / 240 - x2 * (1.0 / 132)))))


def trigamma(x):
    r = 0.0
    while x < 20.0:
        r += 1.0 / (x * x)
        x += 1.0
    x2 = 1.0 / (x * x)
    return r + 1.0 / x + x2 / 2.0 + (1.0 / x) * x2 * (1.0 / 6 - x2 * (1.0 / 30 - x2 * (
        1.0 / 42 - x2 * (1.0 / 30 - x2 * (5.0 / 66)))))


def count_model(method, xs, ys, v=1.0):
    p = len(xs[0])

    def model(theta):
        b = theta[:p]
        k = len(theta)
        terms, scores = [], []
        grad = [[] for _ in range(k)]
        hess = [[[] for _ in range(k)] for _ in range(k)]
        for x, y in zip(xs, ys):
            z = math.fsum(b[i] * x[i] for i in range(p))
            mu = math.exp(z)
            if method == "nb":
                s = theta[p]
                e2 = math.exp(s)
                a = 1.0 / e2
                w = mu * e2
                l = (lgamma(y + a) - lgamma(a) - lgamma(y + 1) + y * (z + s)
                     - (y + a) * math.log1p(w))
                h = (y - mu) / (1.0 + w)
                D = digamma(y + a) - digamma(a) - math.log1p(w)
                T = trigamma(y + a) - trigamma(a)
                sc = [h * xi for xi in x] + [h - a * D]
                H = [[0.0] * k for _ in range(k)]
                for i in range(p):
                    for j in range(p):
                        H[i][j] = mu * (1.0 + e2 * y) / (1.0 + w) ** 2 * x[i] * x[j]
                    H[i][p] = H[p][i] = w * (y - mu) / (1.0 + w) ** 2 * x[i]
                H[p][p] = w * (y - mu) / (1.0 + w) ** 2 - a * D - a * a * T - a * w / (1.0 + w)
            else:
                if method == "poisson":
                    l, h, wt = y * z - mu - lgamma(y + 1), y - mu, mu
                elif method == "exponential":
                    l, h, wt = -z - y / mu, (y - mu) / mu, y / mu
                elif method == "normal":
                    l = -0.5 * math.log(v) - 0.5 * math.log(2 * math.pi) - 0.5 * (y - mu) ** 2 / v
                    h, wt = (y - mu) * mu, mu * (2 * mu - y)
                else:  # negative binomial with eta^2 = v fixed
                    w = mu * v
                    l = (y * math.log(w) if y > 0 else 0.0) - (y + 1 / v) * math.log1p(w)
                    l += lgamma(y + 1 / v) - lgamma(1 / v) - lgamma(y + 1)
                    h = (y - mu) / (1.0 + w)
                    wt = mu * (1 + y * v) / (1 + mu * v) ** 2
                sc = [h * xi for xi in x]
                H = [[wt * x[i] * x[j] for j in range(k)] for i in range(k)]
            terms.append(l)
            scores.append(sc)
            for i in range(k):
                grad[i].append(sc[i])
                for j in range(k):
                    hess[i][j].append(H[i][j])
        return (math.fsum(terms), [math.fsum(t) for t in grad],
                [[math.fsum(t) for t in row] for row in hess], scores)

    return model


def chi2_survival(x, df):
    if df == 1:
        return math.erfc(math.sqrt(x / 2.0))
    if df == 2:
        return math.exp(-x / 2.0)
    if df == 3:
        return math.erfc(math.sqrt(x / 2.0)) + math.sqrt(2.0 * x / math.pi) * math.exp(-x / 2.0)
    raise ValueError(df)


def likelihood_rows(prefix, out, ll, r, k, n, df):
    out[prefix + "_logl"] = [ll]
    out[prefix + "_aic"] = [(2 * k - 2 * ll) / n]
    out[prefix + "_sc"] = [(k * math.log(n) - 2 * ll) / n]
    out[prefix + "_hq"] = [(2 * k * math.log(math.log(n)) - 2 * ll) / n]
    out[prefix + "_avg_logl"] = [ll / n]
    if r is not None:
        lr = 2 * (ll - r)
        out[prefix + "_restricted_logl"] = [r]
        out[prefix + "_lr"] = [lr]
        out[prefix + "_pseudo_r2"] = [1 - ll / r]
        out[prefix + "_lr_probability"] = [chi2_survival(lr, df)]


def flat(m):
    return [v for row in m for v in row]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rows = make_data()
    out = {}
    out["data_y"] = [r[0] for r in rows]
    out["data_y2"] = [r[1] for r in rows]
    out["data_yc"] = [r[2] for r in rows]
    out["data_x1"] = [r[3] for r in rows]
    out["data_x2"] = [r[4] for r in rows]
    n = N
    xs = [[r[3], r[4]] for r in rows]
    cats = [r[0] + 1 for r in rows]
    counts = [cats.count(j) for j in (1, 2, 3)]
    restricted = math.fsum(c * math.log(c / n) for c in counts)
    for link in ("probit", "logit", "extreme"):
        model = ordered_model(link, xs, cats, 3)
        Q = {"probit": lambda q: solve_quantile(normal_cdf, q),
             "logit": lambda q: math.log(q / (1 - q)),
             "extreme": lambda q: math.log(-math.log(1 - q))}[link]
        start = [0.0, 0.0, Q(counts[0] / n), Q((counts[0] + counts[1]) / n)]
        theta = newton(model, start)
        ll, g, h, scores = model(theta)
        hinv = inverse(h)
        G = outer(scores)
        name = "ordered_" + link
        out[name + "_coefficients"] = theta
        out[name + "_gradient"] = g
        out[name + "_cov_hessian"] = flat(hinv)
        out[name + "_cov_outer"] = flat(inverse(G))
        out[name + "_cov_sandwich"] = flat(product(product(hinv, G), hinv))
        likelihood_rows(name, out, ll, restricted, 4, n, 2)
        # The generalized residuals d ln P / d z: sum of squares.
        out[name + "_generalized_ssr"] = [math.fsum(
            (s[0] / -x[0]) ** 2 if x[0] != 0 else 0.0 for s, x in zip(scores, xs))]
    # The model with the limit points alone: its estimates are the quantiles.
    out["ordered_counts"] = counts
    out["ordered_restricted_logl"] = [restricted]

    ys = [r[2] for r in rows]
    xc = [[1.0, r[3], r[4]] for r in rows]
    ybar = math.fsum(ys) / n
    tss = math.fsum((y - ybar) ** 2 for y in ys)
    out["count_mean_dependent"] = [ybar]
    out["count_sd_dependent"] = [math.sqrt(tss / (n - 1))]
    poisson_r = -n * ybar + math.fsum(y * math.log(ybar) - math.lgamma(y + 1) for y in ys)
    ls_start = solve([[math.fsum(a[i] * a[j] for a in xc) for j in range(3)] for i in range(3)],
                     [math.fsum(a[i] * math.log(y + 0.5) for a, y in zip(xc, ys))
                      for i in range(3)])
    out["count_ls_start"] = ls_start
    cases = [("poisson", "poisson", 1.0, poisson_r, 3),
             ("negbin", "nb", 1.0, poisson_r, 4),
             ("exponential", "exponential", 1.0,
              -n * math.log(ybar) - math.fsum(y / ybar for y in ys), 3),
             ("normal4", "normal", 4.0,
              n * (-0.5 * math.log(2 * math.pi) - 0.5 * math.log(4.0))
              - math.fsum((y - ybar) ** 2 for y in ys) / 8.0, 3),
             ("negbinfixed2", "nbfixed", 2.0,
              math.fsum(y * math.log(2 * ybar) - (y + 0.5) * math.log1p(2 * ybar)
                        + math.lgamma(0.5 + y) - math.lgamma(0.5) - math.lgamma(1 + y)
                        for y in ys), 3)]
    for name, method, v, r, k in cases:
        model = count_model(method, xc, ys, v)
        start = list(ls_start) + ([0.0] if method == "nb" else [])
        theta = newton(model, start)
        ll, g, h, scores = model(theta)
        hinv = inverse(h)
        G = outer(scores)
        prefix = "count_" + name
        out[prefix + "_coefficients"] = theta
        out[prefix + "_gradient"] = g
        out[prefix + "_cov_hessian"] = flat(hinv)
        out[prefix + "_cov_outer"] = flat(inverse(G))
        out[prefix + "_cov_sandwich"] = flat(product(product(hinv, G), hinv))
        mus = [math.exp(math.fsum(theta[i] * a[i] for i in range(3))) for a in xc]
        e2 = math.exp(theta[3]) if method == "nb" else v
        variance = {"poisson": lambda mu: mu, "nb": lambda mu: mu * (1 + e2 * mu),
                    "exponential": lambda mu: mu * mu, "normal": lambda mu: v,
                    "nbfixed": lambda mu: mu * (1 + v * mu)}[method]
        pearson = math.fsum((y - mu) ** 2 / variance(mu) for y, mu in zip(ys, mus)) / (n - k)
        out[prefix + "_glm_factor"] = [pearson]
        out[prefix + "_cov_glm"] = [c * pearson for c in flat(hinv)]
        ssr = math.fsum((y - mu) ** 2 for y, mu in zip(ys, mus))
        out[prefix + "_ssr"] = [ssr]
        out[prefix + "_se_regression"] = [math.sqrt(ssr / (n - k))]
        out[prefix + "_r2"] = [1 - ssr / tss]
        likelihood_rows(prefix, out, ll, r, k, n, k - 1)
    # The constant-only models of the edge cases: the Poisson fit of C alone is ln(mean).
    out["count_poisson_constant_only"] = [math.log(ybar)]

    with open(os.path.join(here, "ordered_count_fixture.csv"), "w") as f:
        f.write("y,y2,yc,x1,x2\n")
        for r in rows:
            f.write("%d,%d,%d,%.6f,%.6f\n" % r)
    with open(os.path.join(here, "ordered_count_reference.txt"), "w") as f:
        f.write("# Made by ordered_count_reference.py: the data of ordered_count_fixture.csv "
                "(500 observations),\n# then the ordered and count fits, their covariances "
                "and statistics.\n")
        for key, values in out.items():
            f.write(key + " " + " ".join(repr(float(v)) if not isinstance(v, int) else str(v)
                                          for v in values) + "\n")


def solve_quantile(cdf, q):
    lo, hi = -40.0, 40.0
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if cdf(mid) < q:
            lo = mid
        else:
            hi = mid
    return 0.5 * (lo + hi)


if __name__ == "__main__":
    main()
