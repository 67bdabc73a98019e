#!/usr/bin/env python3
"""Reference values for the ARCH estimator where no installed peer has the model or the rule:
a hand computation from the textbook formulas (standard library only). GARCH(2,1) and threshold
GARCH at fixed coefficients come from fGarch instead (arch_reference.R, arch_fgarch.txt), and
the maximum-likelihood estimates of "r c" (GARCH and threshold GARCH) and of the explicit mean
equations of y from gretl's mle (arch_reference.inp), whose likelihood is anchored to gretl's
own garch. What stays here, and why no peer:
  - EGARCH (Nelson 1991, written as omega + alpha |z| + gamma z + beta ln h), the component
    and asymmetric component models (Engle and Lee 1999) and GARCH in mean (Engle, Lilien and
    Robins 1987): fGarch, tseries and gretl 2022c's garch have none of them;
  - the backcast pre-sample value lambda^T sigma2 + (1 - lambda) sum lambda^j e(j)^2
    (lambda 0.7, T <= 97): no installed peer backcasts (fGarch and gretl use the mean squared
    residual at the current coefficients, tseries the sample variance);
  - the starting regressions of a mean with ARCH in mean, which fix sigma2 (the program's
    definition);
  - the MA innovations with a backcast pre-sample innovation (Box and Jenkins' back-forecast,
    one pass) of the ARMA mean, which no installed peer has.
Rerun in this folder with /usr/bin/python3 arch_reference.py (a few minutes).

Writes, beside this script:
  arch_fixture.csv    simulated data: y = 0.1 + 0.5 x + e and r = 0.05 + e2 with GARCH(1,1)
                      errors (alpha 0.08, beta 0.9), positive variance regressors z, z1, z2,
                      and a = 0.2 + u, u(t) = 0.5 u(t-1) + e3(t) + 0.3 e3(t-1) with GARCH(1,1)
                      errors e3 (omega 0.05, alpha 0.1, beta 0.85).
  garch_bench.csv     10,000 GARCH(1,1) returns (alpha 0.08, beta 0.9) for the benchmark.
  arch_reference.txt  for each variance model at fixed coefficients, with backcast and with
                      no backcast (Z): sigma2, the log likelihood and every conditional variance;
                      the maximum-likelihood GARCH(1,1) estimates of "a c ar(1) ma(1)"
                      (observations 2 to 500, MA innovations with backcast pre-sample values);
                      the same mean with the conditional standard deviation in the mean (option
                      M: the in-mean term joins the innovation of its own observation, after the
                      ARMA filters), from the program's iterated starting regressions, which fix
                      sigma2, and "a c ar(1)" with the conditional variance in the mean (option
                      V); and the explicit equations a = c(1) + [ar(1)=0.5] and a = c(1) +
                      [ma(1)=0.3, backcast=2], whose ARMA values are fixed numbers.
The GARCH(1,1) and threshold estimates of "r c" and the explicit equations of y come from gretl
(arch_reference.inp, arch_gretl.txt).

The likelihood: l(t) = -0.5 (ln h(t) + e(t)^2 / h(t)) - 0.9189385, the program's constant. The
pre-sample value h0 is sigma2 = SSR/n of the starting least-squares fit with Z, else the
backcast lambda^T sigma2 + (1 - lambda) sum lambda^j e(j)^2 over the first T <= 97 residuals
(lambda 0.7; 0.8 for the permanent component).
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
CONST = 0.9189385
N = 500


def simulate():
    rng = random.Random(20261214)
    rows = []
    h = 0.05 / (1 - 0.98)
    e = 0.0
    h2 = 0.02 / (1 - 0.98)
    e2 = 0.0
    for _ in range(N + 100):
        h = 0.05 + 0.08 * e * e + 0.9 * h
        e = math.sqrt(h) * rng.gauss(0.0, 1.0)
        h2 = 0.02 + 0.08 * e2 * e2 + 0.9 * h2
        e2 = math.sqrt(h2) * rng.gauss(0.0, 1.0)
        x = rng.gauss(0.0, 1.0)
        z = 1.0 + rng.random()
        z1 = 0.5 + rng.random()
        z2 = 0.2 + 0.5 * rng.random()
        rows.append((0.1 + 0.5 * x + e, x, 0.05 + e2, z, z1, z2))
    return [tuple(float("%.10g" % v) for v in row) for row in rows[100:]]


def simulate_bench(n=10000):
    """GARCH(1,1) returns for the benchmark: omega 0.02, alpha 0.08, beta 0.9, mean 0.05."""
    rng = random.Random(10000)
    h = 0.02 / (1 - 0.98)
    e = 0.0
    out = []
    for _ in range(n + 100):
        h = 0.02 + 0.08 * e * e + 0.9 * h
        e = math.sqrt(h) * rng.gauss(0.0, 1.0)
        out.append(0.05 + e)
    return out[100:]


def simulate_arma():
    """a = 0.2 + u, u ARMA(1,1) (phi 0.5, theta 0.3) with GARCH(1,1) errors, its own stream."""
    rng = random.Random(20261215)
    h = 0.05 / (1 - 0.95)
    e = 0.0
    u = 0.0
    out = []
    for _ in range(N + 100):
        h = 0.05 + 0.1 * e * e + 0.85 * h
        e_new = math.sqrt(h) * rng.gauss(0.0, 1.0)
        u = 0.5 * u + e_new + 0.3 * e
        e = e_new
        out.append(float("%.10g" % (0.2 + u)))
    return out[100:]


def ma1_innovations(w, theta):
    """MA(1) innovations of w with the backcast pre-sample innovation: a backward pass
    b(t) = w(t) - theta b(t+1) from b(n) = 0, e(-1) = theta b(0), then forward
    e(t) = w(t) - theta e(t-1). An inverted root theta^2 above 0.995 leaves e(-1) = 0."""
    n = len(w)
    pre = 0.0
    if theta * theta <= 0.995:
        b = [0.0] * (n + 1)
        for t in range(n - 1, -1, -1):
            b[t] = w[t] - theta * b[t + 1]
        pre = theta * b[0]
    e = []
    last = pre
    for t in range(n):
        last = w[t] - theta * last
        e.append(last)
    return e


def ols(y, cols):
    k = len(cols)
    a = [[sum(ci * cj for ci, cj in zip(cols[i], cols[j])) for j in range(k)] for i in range(k)]
    b = [sum(ci * yi for ci, yi in zip(cols[i], y)) for i in range(k)]
    for i in range(k):  # Gauss-Jordan
        p = a[i][i]
        for j in range(k):
            a[i][j] /= p
        b[i] /= p
        for r in range(k):
            if r != i:
                f = a[r][i]
                for j in range(k):
                    a[r][j] -= f * a[i][j]
                b[r] -= f * b[i]
    return b


def inmean_start(y, cols, inmean):
    """The starting regressions of a list with an ARCH-in-mean term: least squares without
    the term, then regressions of the squared residuals on a proxy of their variance that
    give the term's values, until the residual variance settles (relative change below
    1e-4, at most 21 regressions). Returns the regression coefficients (the in-mean one
    first) and sigma2, the final mean squared residual."""
    n = len(y)
    b = ols(y, cols)
    e = [y[t] - sum(b[j] * cols[j][t] for j in range(len(cols))) for t in range(n)]
    u = [v * v for v in e]
    sigma2 = sum(u) / n
    m = [u[t - 1] if t > 0 else 0.0 for t in range(n)]
    previous = 0.0
    full = [0.0] + b
    rounds = 0

    def form(v):
        return math.sqrt(max(v, 0.0)) if inmean == 1 else v

    while True:
        rounds += 1
        sm, smm = sum(m), sum(v * v for v in m)
        sum_um, su = sum(a * b2 for a, b2 in zip(u, m)), sum(u)
        d = n * smm - sm * sm
        c1 = (n * sum_um - sm * su) / d if d != 0 else 0.0
        c0 = (su - c1 * sm) / n
        g = list(u)
        for t in range(n - 1, -1, -1):  # backwards: the earlier values still hold u
            if t > 1:
                v = c0 + c1 * (0.4 * g[t - 1] + 0.3 * g[t - 2] + 0.3 * sigma2)
            elif t == 1:
                v = c0 + c1 * (0.4 * g[t - 1] + 0.6 * sigma2)
            else:
                v = c0 + c1 * sigma2
            g[t] = form(v)
        if abs(previous - sigma2) / (previous + sigma2) < 0.0001 or rounds >= 21:
            return full, sigma2
        previous = sigma2
        full = ols(y, [g] + cols)
        new = []
        for t in range(n):
            u2 = new[t - 2] if t >= 2 else previous
            u1 = new[t - 1] if t >= 1 else previous
            m[t] = 0.4 * u2 + 0.3 * u1 + 0.3 * previous
            v = c0 + c1 * m[t]
            r = y[t] - sum(full[j + 1] * cols[j][t] for j in range(len(cols))) - full[0] * form(v)
            new.append(r * r)
        u = new
        sigma2 = sum(u) / n


def backcast(e, sigma2, lam, use):
    if not use:
        return sigma2
    t = 0
    while t < min(len(e), 97) and e[t] is not None:
        t += 1
    v = sigma2
    for j in range(t - 1, -1, -1):
        v = lam * v + (1 - lam) * e[j] ** 2
    return v


def loglik(model, c, data, backcast_on):
    """model: dict with kind ('garch','tarch','egarch','comp','acomp'), p, q, mean columns,
    inmean (0, 1, 2), perm and var regressor columns. c: coefficients (mean first)."""
    y, xs = data["y"], model["mean"]
    f = len(xs) + (1 if model["inmean"] else 0)
    off = 1 if model["inmean"] else 0
    n = len(y)
    if "resid" in model:  # an explicit or ARMA mean equation: f coefficients
        f = model["f"]
        base = model["resid"](c)
    else:
        base = [y[t] - sum(c[off + j] * xs[j][t] for j in range(len(xs))) for t in range(n)]
    sigma2 = model["sigma2"]
    e = list(base)
    h0 = backcast(e, sigma2, 0.7, backcast_on)
    if model["inmean"]:
        h0 = sigma2
    q0 = backcast(e, sigma2, 0.8, backcast_on)
    kind, p, q = model["kind"], model["p"], model["q"]
    v = c[f:]
    h, qq, E = [0.0] * n, [0.0] * n, [0.0] * n
    floor = 1e-10 * sigma2
    total = 0.0
    for t in range(n):
        if kind in ("garch", "tarch"):
            ht = v[0] + sum(d * col[t] for d, col in zip(v[len(v) - len(model["var"]):], model["var"]))
            for i in range(1, p + 1):
                ht += v[i] * (E[t - i] if t - i >= 0 else h0)
            g = 1 + p
            if kind == "tarch":
                if t > 0 and e[t - 1] < 0:
                    ht += v[g] * E[t - 1]
                g += 1
            for j in range(1, q + 1):
                ht += v[g + j - 1] * (h[t - j] if t - j >= 0 else h0)
        elif kind == "egarch":
            lnh = v[0]
            for i in range(1, p + 1):
                a, gm = v[2 * i - 1], v[2 * i]
                if t - i >= 0:
                    z = e[t - i] / math.sqrt(h[t - i])
                    lnh += a * abs(z) + gm * z
                else:
                    lnh += a * math.sqrt(0.6366197723675394)
            for j in range(1, q + 1):
                lnh += v[2 * p + j] * math.log(h[t - j] if t - j >= 0 else h0)
            nv = len(model["var"])
            lnh += sum(d * col[t] for d, col in zip(v[len(v) - nv:], model["var"]))
            ht = math.exp(lnh)
        else:
            omega, rho, phi = v[0], v[1], v[2]
            s = len(model["perm"])
            pis = v[3:3 + s]
            alpha = v[3 + s]
            gamma = v[4 + s] if kind == "acomp" else None
            beta = v[5 + s] if kind == "acomp" else v[4 + s]
            deltas = v[(6 if kind == "acomp" else 5) + s:]
            qt = omega + rho * ((qq[t - 1] if t > 0 else q0) - omega)
            if t > 0:
                qt += phi * (E[t - 1] - h[t - 1])
            qt += sum(pi * col[t] for pi, col in zip(pis, model["perm"]))
            qq[t] = qt
            if t > 0:
                ht = qt + alpha * (E[t - 1] - qq[t - 1]) + beta * (h[t - 1] - qq[t - 1])
                if gamma is not None and e[t - 1] < 0:
                    ht += gamma * (E[t - 1] - qq[t - 1])
            else:
                ht = qt + (alpha + beta) * (h0 - q0)
            ht += sum(d * col[t] for d, col in zip(deltas, model["var"]))
        if model["inmean"]:
            m = floor if ht < floor else (math.sqrt(ht) if model["inmean"] == 1 else ht)
            e[t] = base[t] - c[0] * m
        h[t] = ht
        E[t] = e[t] ** 2
        if ht < floor:
            total += -1e100
            h[t] = sigma2
        else:
            total += -0.5 * (math.log(ht) + E[t] / ht) - CONST
    return total, h, e


def per_obs(c, data, model, backcast_on):
    _, h, e = loglik(model, c, data, backcast_on)
    return [-0.5 * (math.log(ht) + et * et / ht) - CONST for ht, et in zip(h, e)]


def gradient(fn, c, rel=1e-4):
    g = []
    for i in range(len(c)):
        d = rel * max(abs(c[i]), 1e-3)
        def at(s):
            cc = list(c)
            cc[i] += s
            return fn(cc)
        d1 = (at(d) - at(-d)) / (2 * d)
        d2 = (at(d / 2) - at(-d / 2)) / d
        g.append((4 * d2 - d1) / 3)
    return g


def solve(a, b):
    k = len(b)
    a = [row[:] for row in a]
    b = b[:]
    for i in range(k):
        piv = max(range(i, k), key=lambda r: abs(a[r][i]))
        a[i], a[piv] = a[piv], a[i]
        b[i], b[piv] = b[piv], b[i]
        for r in range(i + 1, k):
            f = a[r][i] / a[i][i]
            for j in range(i, k):
                a[r][j] -= f * a[i][j]
            b[r] -= f * b[i]
    x = [0.0] * k
    for i in range(k - 1, -1, -1):
        x[i] = (b[i] - sum(a[i][j] * x[j] for j in range(i + 1, k))) / a[i][i]
    return x


def inverse(a):
    k = len(a)
    cols = [solve(a, [1.0 if r == j else 0.0 for r in range(k)]) for j in range(k)]
    return [[cols[j][i] for j in range(k)] for i in range(k)]


def maximise(model, data, start, backcast_on):
    c = list(start)
    fn = lambda cc: loglik(model, cc, data, backcast_on)[0]
    k = len(c)
    # BHHH steps from the start, then Newton on the numeric gradient.
    for it in range(200):
        scores = score_matrix(model, data, c, backcast_on)
        g = [sum(col) for col in scores]
        opg = [[sum(a * b for a, b in zip(scores[i], scores[j])) for j in range(k)] for i in range(k)]
        step = solve(opg, g)
        base = fn(c)
        t = 1.0
        while t > 1e-6:
            cand = [ci + t * si for ci, si in zip(c, step)]
            val = fn(cand)
            if val > base:
                break
            t /= 2
        c = cand if t > 1e-6 else c
        if max(abs(s) / max(abs(ci), 1e-3) for s, ci in zip(step, c)) < 1e-6:
            break
    for it in range(20):
        g = gradient(fn, c)
        hess = []
        for i in range(k):
            d = 1e-4 * max(abs(c[i]), 1e-3)
            cp, cm = list(c), list(c)
            cp[i] += d
            cm[i] -= d
            gp, gm = gradient(fn, cp), gradient(fn, cm)
            hess.append([(a - b) / (2 * d) for a, b in zip(gp, gm)])
        hess = [[(hess[i][j] + hess[j][i]) / 2 for j in range(k)] for i in range(k)]
        step = solve(hess, [-x for x in g])
        c = [ci + si for ci, si in zip(c, step)]
        if max(abs(s) / max(abs(ci), 1e-3) for s, ci in zip(step, c)) < 1e-11:
            break
    return c


def score_matrix(model, data, c, backcast_on):
    k = len(c)
    cols = []
    for i in range(k):
        d = 1e-5 * max(abs(c[i]), 1e-3)
        cp, cm, cp2, cm2 = list(c), list(c), list(c), list(c)
        cp[i] += d
        cm[i] -= d
        cp2[i] += d / 2
        cm2[i] -= d / 2
        lp, lm = per_obs(cp, data, model, backcast_on), per_obs(cm, data, model, backcast_on)
        lp2, lm2 = per_obs(cp2, data, model, backcast_on), per_obs(cm2, data, model, backcast_on)
        cols.append([(4 * (a2 - b2) / d - (a - b) / (2 * d)) / 3
                     for a, b, a2, b2 in zip(lp, lm, lp2, lm2)])
    return cols


def main():
    rows = simulate()
    with open(os.path.join(HERE, "arch_fixture.csv"), "w") as out:
        out.write("y,x,r,z,z1,z2,a\n")
        for row, av in zip(rows, simulate_arma()):
            out.write(",".join("%.10g" % v for v in row + (av,)) + "\n")
    with open(os.path.join(HERE, "garch_bench.csv"), "w") as out:
        out.write("r\n")
        for v in simulate_bench():
            out.write("%.10g\n" % v)
    y = [r[0] for r in rows]
    x = [r[1] for r in rows]
    rr = [r[2] for r in rows]
    z = [r[3] for r in rows]
    z1 = [r[4] for r in rows]
    z2 = [r[5] for r in rows]
    one = [1.0] * N
    b = ols(y, [one, x])
    sigma2 = sum((yi - b[0] - b[1] * xi) ** 2 for yi, xi in zip(y, x)) / N
    data = {"y": y}
    mean = [one, x]
    # name, kind, p, q, inmean, perm, var, coefficients
    cases = [
        ("egarch", "egarch", 1, 1, 0, [], [], [0.11, 0.48, -0.1, 0.15, -0.05, 0.95]),
        ("egarch_z", "egarch", 1, 1, 0, [], [z], [0.11, 0.48, -0.2, 0.15, -0.05, 0.9, 0.08]),
        ("comp_z1_z2", "comp", 1, 1, 0, [z1], [z2],
         [0.11, 0.48, 0.9, 0.95, 0.04, 0.05, 0.06, 0.7, 0.02]),
        ("acomp", "acomp", 1, 1, 0, [], [], [0.11, 0.48, 0.9, 0.96, 0.03, 0.04, 0.05, 0.75]),
        ("inmean_sd", "garch", 1, 1, 1, [], [], [0.2, 0.05, 0.48, 0.04, 0.08, 0.88]),
        ("inmean_var", "garch", 1, 1, 2, [], [], [0.1, 0.08, 0.48, 0.04, 0.08, 0.88]),
    ]
    lines = []
    lines.append("# ARCH reference values from arch_reference.py over arch_fixture.csv:")
    lines.append("# sigma2; per case its coefficients, and per case and rule (1 backcast, 0 Z)")
    lines.append("# the log likelihood and every h(t)")
    lines.append("sigma2 %.17g" % sigma2)
    for name, kind, p, q, inmean, perm, var, coefs in cases:
        model = {"kind": kind, "p": p, "q": q, "inmean": inmean, "perm": perm, "var": var,
                 "mean": mean, "sigma2": sigma2}
        lines.append("coef_%s %s" % (name, " ".join("%.17g" % v for v in coefs)))
        for bc in (1, 0):
            ll, h, _ = loglik(model, coefs, data, bc == 1)
            lines.append("ll_%s_%d %.17g" % (name, bc, ll))
            lines.append("h_%s_%d %s" % (name, bc, " ".join("%.17g" % v for v in h)))
    # ARMA(1,1) mean with a constant, GARCH(1,1), backcast: observation 1 is the AR lag.
    a = simulate_arma()
    na = N - 1
    ma = sum(a[1:]) / na
    s2a = sum((v - ma) ** 2 for v in a[1:]) / na

    def arma_resid(c):
        u = [v - c[0] for v in a]
        w = [u[t] - c[1] * u[t - 1] for t in range(1, N)]
        return ma1_innovations(w, c[2])

    amodel = {"kind": "garch", "p": 1, "q": 1, "inmean": 0, "perm": [], "var": [], "mean": [],
              "sigma2": s2a, "resid": arma_resid, "f": 3}
    adata = {"y": a[1:]}
    c = maximise(amodel, adata, [ma, 0.005, 0.005, 0.65 * s2a, 0.15, 0.6], True)
    ll, _, _ = loglik(amodel, c, adata, True)
    scores = score_matrix(amodel, adata, c, True)
    opg = [[sum(p1 * p2 for p1, p2 in zip(scores[i], scores[j])) for j in range(6)]
           for i in range(6)]
    cov = inverse(opg)
    lines.append("arma_sigma2 %.17g" % s2a)
    lines.append("arma_logl %.17g" % ll)
    lines.append("arma_coef %s" % " ".join("%.17g" % v for v in c))
    lines.append("arma_se_opg %s" % " ".join("%.17g" % math.sqrt(cov[i][i]) for i in range(6)))

    def estimate_lines(prefix, emodel, edata, start, bc):
        c = maximise(emodel, edata, start, bc)
        k = len(c)
        ll, _, _ = loglik(emodel, c, edata, bc)
        scores = score_matrix(emodel, edata, c, bc)
        opg = [[sum(p1 * p2 for p1, p2 in zip(scores[i], scores[j])) for j in range(k)]
               for i in range(k)]
        cov = inverse(opg)
        lines.append("%ssigma2 %.17g" % (prefix, emodel["sigma2"]))
        lines.append("%slogl %.17g" % (prefix, ll))
        lines.append("%scoef %s" % (prefix, " ".join("%.17g" % v for v in c)))
        lines.append("%sse_opg %s" % (prefix, " ".join("%.17g" % math.sqrt(cov[i][i])
                                                        for i in range(k))))

    # "a c ar(1) ma(1)" with the conditional standard deviation in the mean:
    # coefficients b0 (in mean), the constant, phi, theta, then the variance.
    start, s2m = inmean_start(a[1:], [[1.0] * na], 1)

    def inmean_arma_resid(c):
        u = [v - c[1] for v in a]
        w = [u[t] - c[2] * u[t - 1] for t in range(1, N)]
        return ma1_innovations(w, c[3])

    mmodel = {"kind": "garch", "p": 1, "q": 1, "inmean": 1, "perm": [], "var": [], "mean": [],
              "sigma2": s2m, "resid": inmean_arma_resid, "f": 4}
    estimate_lines("inmean_arma_", mmodel, adata,
                   start + [0.005, 0.005, 0.65 * s2m, 0.15, 0.6], True)

    # "a c ar(1)" with the conditional variance in the mean (option V).
    start, s2v = inmean_start(a[1:], [[1.0] * na], 2)

    def inmean_ar_resid(c):
        u = [v - c[1] for v in a]
        return [u[t] - c[2] * u[t - 1] for t in range(1, N)]

    vmodel = {"kind": "garch", "p": 1, "q": 1, "inmean": 2, "perm": [], "var": [], "mean": [],
              "sigma2": s2v, "resid": inmean_ar_resid, "f": 3}
    estimate_lines("inmean_var_ar_", vmodel, adata,
                   start + [0.005, 0.65 * s2v, 0.15, 0.6], True)

    # a = c(1) + [ar(1)=0.5] over observations 2 to 500 and a = c(1) + [ma(1)=0.3,
    # backcast=2] over all 500: the ARMA values are fixed numbers; sigma2 is that of the
    # least-squares constant over each sample.
    def fixed_ar_resid(c):
        return [a[t] - c[0] - 0.5 * (a[t - 1] - c[0]) for t in range(1, N)]

    fmodel = {"kind": "garch", "p": 1, "q": 1, "inmean": 0, "perm": [], "var": [], "mean": [],
              "sigma2": s2a, "resid": fixed_ar_resid, "f": 1}
    estimate_lines("fixed_ar_", fmodel, adata, [ma, 0.65 * s2a, 0.15, 0.6], True)
    mall = sum(a) / N
    s2all = sum((v - mall) ** 2 for v in a) / N

    def fixed_ma_resid(c):
        return ma1_innovations([v - c[0] for v in a], 0.3)

    fmodel = {"kind": "garch", "p": 1, "q": 1, "inmean": 0, "perm": [], "var": [], "mean": [],
              "sigma2": s2all, "resid": fixed_ma_resid, "f": 1}
    estimate_lines("fixed_ma_", fmodel, {"y": a}, [mall, 0.65 * s2all, 0.15, 0.6], True)
    with open(os.path.join(HERE, "arch_reference.txt"), "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
