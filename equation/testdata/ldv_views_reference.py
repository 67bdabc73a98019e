#!/usr/bin/env python3
"""Reference numbers of the binary, ordered and censored equation views.

The data are those of tests/equation/ldv_views.prg, 1961-2000 (tt = 1..40):
  x = tt/10 + sin(tt), z = cos(2 tt), y = 1 + 0.5 x + 0.3 sin(tt^2),
  v = 0.3 sin(tt^2) + 0.1 z, yb = (v > 0), yo = (v > -0.15) + (v > 0.15),
  yc = (y - 1.8) (y > 1.8).
The probit of yb on C, X, Z and the ordered probit of yo on X, Z are fitted by
Newton's method on the analytic score (the probit's analytic Hessian, the ordered model's by
central differences of its score; standard library only).
The views' statistics follow their textbook definitions:
  - counts, means and standard deviations (divisor n - 1) by category;
  - the expectation-prediction table at the cutoff 0.5;
  - Hosmer-Lemeshow: observations sorted by fitted probability into ten
    groups of four; sum over groups of (O1 - E1)^2 / (E0 E1 / n), 8 df;
  - Andrews: n R^2 of the uncentered regression of 1 on the cell
    indicators times (y - p) and the generalized residuals times the
    regressors, i.e. 1'S (S'S)^-1 S'1, with g = 10 df;
  - ordered probit: the limit points and, per category, the number of
    observations for which it is most probable and the sum of its
    probabilities.
Writes ldv_views_reference.csv (name,value), which the tests read.
"""
import math
import os

def phi(x):
    return math.exp(-0.5 * x * x) / math.sqrt(2 * math.pi)

def Phi(x):
    return 0.5 * math.erfc(-x / math.sqrt(2))

def solve(a, b):
    n = len(b)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c:
                f = m[r][c] / m[c][c]
                for k in range(c, n + 1):
                    m[r][k] -= f * m[c][k]
    return [m[i][n] / m[i][i] for i in range(n)]

tt = list(range(1, 41))
x = [t / 10 + math.sin(t) for t in tt]
z = [math.cos(2 * t) for t in tt]
y = [1 + 0.5 * a + 0.3 * math.sin(t * t) for a, t in zip(x, tt)]
v = [0.3 * math.sin(t * t) + 0.1 * b for t, b in zip(tt, z)]
yb = [1.0 if a > 0 else 0.0 for a in v]
yo = [(1 if a > -0.15 else 0) + (1 if a > 0.15 else 0) for a in v]
yc = [(a - 1.8) * (1 if a > 1.8 else 0) for a in y]
n = len(tt)
out = {}

# --- Probit of yb on C, X, Z ---
X = [[1.0, a, b] for a, b in zip(x, z)]
beta = [0.0, 0.0, 0.0]
for _ in range(100):
    g = [0.0] * 3
    h = [[0.0] * 3 for _ in range(3)]
    for xi, yi in zip(X, yb):
        q = 2 * yi - 1
        s = q * sum(b * c for b, c in zip(beta, xi))
        lam = q * phi(s) / Phi(s)
        w = lam * (lam + sum(b * c for b, c in zip(beta, xi)))
        for j in range(3):
            g[j] += lam * xi[j]
            for k in range(3):
                h[j][k] -= w * xi[j] * xi[k]
    step = solve(h, g)
    beta = [b - s for b, s in zip(beta, step)]
    if max(abs(s) for s in step) < 1e-14:
        break
xb = [sum(b * c for b, c in zip(beta, xi)) for xi in X]
p = [Phi(a) for a in xb]
for j, b in enumerate(beta):
    out["probit_b%d" % (j + 1)] = b

# Dependent frequencies and means by category.
m0 = yb.count(0.0)
m1 = yb.count(1.0)
out["count0"], out["count1"] = m0, m1
def mean_sd(values):
    mu = sum(values) / len(values)
    sd = math.sqrt(sum((a - mu) ** 2 for a in values) / (len(values) - 1))
    return mu, sd
for name, col in (("x", x), ("z", z)):
    for label, pick in (("dep0", 0.0), ("dep1", 1.0), ("all", None)):
        vals = [a for a, b in zip(col, yb) if pick is None or b == pick]
        mu, sd = mean_sd(vals)
        out["mean_%s_%s" % (name, label)] = mu
        out["sd_%s_%s" % (name, label)] = sd

# Expectation-prediction table at C = 0.5.
C = 0.5
a0 = sum(1 for pi, yi in zip(p, yb) if yi == 0 and pi > C)
a1 = sum(1 for pi, yi in zip(p, yb) if yi == 1 and pi > C)
e0 = sum(pi for pi, yi in zip(p, yb) if yi == 0)
e1 = sum(pi for pi, yi in zip(p, yb) if yi == 1)
out["class_gt_dep0"], out["class_gt_dep1"] = a0, a1
out["expect_dep1_dep0"], out["expect_dep1_dep1"] = e0, e1
pbar = m1 / n
# expectation block: correct = (m0 - e0) + e1
correct_eq = (m0 - e0) + e1
correct_const = m0 * (1 - pbar) + m1 * pbar
out["expect_pct_correct_total"] = 100 * correct_eq / n
out["expect_total_gain_total"] = 100 * (correct_eq - correct_const) / n
out["expect_pct_gain_total"] = 100 * (correct_eq - correct_const) / (m0 * pbar + m1 - m1 * pbar)

# Hosmer-Lemeshow and Andrews, ten quantile groups of the fitted probabilities.
order = sorted(range(n), key=lambda i: p[i])
cell = [0] * n
for r, i in enumerate(order, start=1):
    cell[i] = math.ceil(10 * r / n)
hl = 0.0
for c in range(1, 11):
    members = [i for i in range(n) if cell[i] == c]
    o1 = sum(yb[i] for i in members)
    ex1 = sum(p[i] for i in members)
    ex0 = len(members) - ex1
    hl += (o1 - ex1) ** 2 / (ex0 * ex1 / len(members))
out["hosmer_lemeshow"] = hl
rows = []
for i in range(n):
    r = [((1 - p[i]) if yb[i] else -p[i]) if cell[i] == c else 0.0 for c in range(1, 11)]
    gres = phi(xb[i]) * (yb[i] - p[i]) / (p[i] * (1 - p[i]))
    r += [gres * c for c in X[i]]
    rows.append(r)
K = len(rows[0])
SS = [[sum(r[a] * r[b] for r in rows) for b in range(K)] for a in range(K)]
S1 = [sum(r[a] for r in rows) for a in range(K)]
coef = solve(SS, S1)
out["andrews"] = sum(a * b for a, b in zip(coef, S1))

# --- Ordered probit of yo on X, Z ---
R = [[a, b] for a, b in zip(x, z)]
def ordered_gradient(theta):
    b = theta[:2]
    mu = theta[2:]
    g = [0.0] * 4
    for ri, yi in zip(R, yo):
        s = b[0] * ri[0] + b[1] * ri[1]
        up = Phi(mu[yi] - s) if yi < 2 else 1.0
        lo = Phi(mu[yi - 1] - s) if yi > 0 else 0.0
        fu = phi(mu[yi] - s) if yi < 2 else 0.0
        fl = phi(mu[yi - 1] - s) if yi > 0 else 0.0
        P = up - lo
        g[0] += -(fu - fl) * ri[0] / P
        g[1] += -(fu - fl) * ri[1] / P
        if yi < 2:
            g[2 + yi] += fu / P
        if yi > 0:
            g[2 + yi - 1] -= fl / P
    return g
theta = [0.0, 0.0, -0.5, 0.5]
for _ in range(200):
    g = ordered_gradient(theta)
    H = [[0.0] * 4 for _ in range(4)]
    h = 1e-6
    for i in range(4):
        tp = theta[:]; tp[i] += h
        tm = theta[:]; tm[i] -= h
        gp = ordered_gradient(tp)
        gm = ordered_gradient(tm)
        for j in range(4):
            H[j][i] = (gp[j] - gm[j]) / (2 * h)
    step = solve(H, g)
    theta = [a - s for a, s in zip(theta, step)]
    if max(abs(s) for s in step) < 1e-13:
        break
out["ordered_b1"], out["ordered_b2"] = theta[0], theta[1]
out["ordered_limit1"], out["ordered_limit2"] = theta[2], theta[3]
most = [0, 0, 0]
sums = [0.0, 0.0, 0.0]
for ri in R:
    s = theta[0] * ri[0] + theta[1] * ri[1]
    cdf = [Phi(theta[2] - s), Phi(theta[3] - s), 1.0]
    probs = [cdf[0], cdf[1] - cdf[0], 1.0 - cdf[1]]
    best = max(range(3), key=lambda j: (probs[j], -j))
    most[best] += 1
    for j in range(3):
        sums[j] += probs[j]
for j in range(3):
    out["ordered_count%d" % j] = yo.count(j)
    out["ordered_maxprob%d" % j] = most[j]
    out["ordered_probsum%d" % j] = sums[j]

# --- Censored statistics: YC, X by class (left-censored at 0, uncensored) ---
for name, col in (("yc", yc), ("x", x)):
    for label, pick in (("left", True), ("mid", False), ("all", None)):
        vals = [a for a, b in zip(col, yc) if pick is None or (b <= 0) == pick]
        mu, sd = mean_sd(vals)
        out["censored_mean_%s_%s" % (name, label)] = mu
        out["censored_sd_%s_%s" % (name, label)] = sd
out["censored_count_left"] = sum(1 for a in yc if a <= 0)
out["censored_count_mid"] = sum(1 for a in yc if a > 0)

here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "ldv_views_reference.csv"), "w") as f:
    f.write("name,value\n")
    for key, value in out.items():
        f.write("%s,%.12g\n" % (key, value))
