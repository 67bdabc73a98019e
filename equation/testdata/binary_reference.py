#!/usr/bin/env python3
"""Reference values for the binary choice tests (equation/binary_choice_test.cpp and the
end-to-end test tests/equation/binary_choice.sh).

This script stands in for R, which this machine does not have: binary_reference.R beside it
checks the same numbers with glm and sandwich where R is installed. Plain Python 3, standard
library only, written from the textbook formulas and independent of the program:

- data: 400 observations of x1 (standard normal, Box-Muller) and x2 (uniform on 0..3) from
  Python's Mersenne Twister with a fixed seed, rounded to six decimals so that the CSV holds
  the exact values fitted; y = 1 when 0.3 + 0.9 x1 - 0.7 x2 + a logistic draw is positive;
- models, P(y = 1) = p(z), z = b0 + b1 x1 + b2 x2:
  logit p = 1 / (1 + exp(-z)), probit p = Phi(z), extreme value p = exp(-exp(-z))
  (a complementary log-log model of 1 - y with the coefficients negated);
- fit: Newton's method on the log likelihood sum y ln p + (1 - y) ln(1 - p) with the analytic
  Hessian, from zero, until the largest gradient element is below 1e-14 times n or stops
  falling;
- at the estimates: H = -(Hessian) and G = sum of g g' (per-observation scores); the
  covariances inv(H), inv(G), the Huber/White sandwich inv(H) G inv(H), and inv(H) times the
  GLM Pearson variance factor sum((y - p)^2 / (p (1 - p))) / (n - k);
- statistics: log likelihood, restricted log likelihood n1 ln(n1/n) + n0 ln(n0/n), LR,
  McFadden R-squared 1 - logL / r, probability of LR with 2 df (exactly exp(-LR / 2)),
  AIC = (2k - 2 logL) / n, SC = (k ln n - 2 logL) / n, HQ = (2k ln ln n - 2 logL) / n,
  logL / n, mean and S.D. (divisor n - 1) of y, sum of (y - p)^2 and its S.E. of regression
  sqrt(SSR / (n - k)).

Run with plain Python 3; it writes binary_fixture.csv and binary_reference.txt (the data again,
then the numbers) beside itself.
Sums use math.fsum so that the reference values carry no accumulation error.
"""
import math
import os
import random

N = 400
SEED = 20261214


def make_data():
    rng = random.Random(SEED)
    rows = []
    for _ in range(N):
        u1, u2 = rng.random(), rng.random()
        normal = math.sqrt(-2.0 * math.log(1.0 - u1)) * math.cos(2.0 * math.pi * u2)
        x1 = float("%.6f" % normal)
        x2 = float("%.6f" % (3.0 * rng.random()))
        u = rng.random()
        noise = math.log(u / (1.0 - u))
        y = 1.0 if 0.3 + 0.9 * x1 - 0.7 * x2 + noise > 0.0 else 0.0
        rows.append((y, x1, x2))
    return rows


# Each link gives p, 1 - p (without cancellation), p' and p'' at z.
def logit_link(z):
    if z >= 0.0:
        e = math.exp(-z)
        p, q = 1.0 / (1.0 + e), e / (1.0 + e)
    else:
        e = math.exp(z)
        p, q = e / (1.0 + e), 1.0 / (1.0 + e)
    d1 = p * q
    return p, q, d1, d1 * (q - p)


def probit_link(z):
    p = 0.5 * math.erfc(-z / math.sqrt(2.0))
    q = 0.5 * math.erfc(z / math.sqrt(2.0))
    d1 = math.exp(-0.5 * z * z) / math.sqrt(2.0 * math.pi)
    return p, q, d1, -z * d1


def extreme_link(z):
    e = math.exp(-z)
    p = math.exp(-e)
    q = -math.expm1(-e)
    d1 = e * p
    return p, q, d1, d1 * (e - 1.0)


def observation_terms(link, y, z):
    """ln of the probability of the outcome and its first two derivatives in z."""
    p, q, d1, d2 = link(z)
    if y == 1.0:
        return math.log(p), d1 / p, d2 / p - (d1 / p) ** 2
    return math.log(q), -d1 / q, -d2 / q - (d1 / q) ** 2


def regressors(row):
    return (1.0, row[1], row[2])


def evaluate(link, rows, b):
    k = len(b)
    terms, scores, hessian_terms = [], [], [[[] for _ in range(k)] for _ in range(k)]
    for row in rows:
        x = regressors(row)
        z = math.fsum(b[j] * x[j] for j in range(k))
        value, first, second = observation_terms(link, row[0], z)
        terms.append(value)
        scores.append([first * x[j] for j in range(k)])
        for i in range(k):
            for j in range(k):
                hessian_terms[i][j].append(second * x[i] * x[j])
    log_likelihood = math.fsum(terms)
    gradient = [math.fsum(s[j] for s in scores) for j in range(k)]
    hessian = [[math.fsum(hessian_terms[i][j]) for j in range(k)] for i in range(k)]
    return log_likelihood, gradient, hessian, scores


def solve(a, v):
    """Gauss-Jordan elimination with partial pivoting: a^-1 v for a list of columns v."""
    n = len(a)
    m = [list(a[i]) + [col[i] for col in v] for i in range(n)]
    for c in range(n):
        pivot = max(range(c, n), key=lambda r: abs(m[r][c]))
        m[c], m[pivot] = m[pivot], m[c]
        d = m[c][c]
        m[c] = [value / d for value in m[c]]
        for r in range(n):
            if r != c and m[r][c] != 0.0:
                f = m[r][c]
                m[r] = [m[r][j] - f * m[c][j] for j in range(len(m[r]))]
    return [[m[i][n + j] for i in range(n)] for j in range(len(v))]


def inverse(a):
    n = len(a)
    columns = solve(a, [[1.0 if i == j else 0.0 for i in range(n)] for j in range(n)])
    return [[columns[j][i] for j in range(n)] for i in range(n)]


def product(a, b):
    n = len(a)
    return [[math.fsum(a[i][r] * b[r][j] for r in range(n)) for j in range(n)] for i in range(n)]


def fit(link, rows, k=3):
    b = [0.0] * k
    best = None
    for _ in range(200):
        log_likelihood, gradient, hessian, _ = evaluate(link, rows, b)
        size = max(abs(g) for g in gradient)
        if best is not None and (size >= best or size < 1e-14 * len(rows)):
            if size < best:
                best = size
            break
        best = size
        step = solve([[-h for h in line] for line in hessian], [gradient])[0]
        # Halve the Newton step until the likelihood does not fall.
        t = 1.0
        while t > 1e-8:
            trial = [b[j] + t * step[j] for j in range(k)]
            if evaluate(link, rows, trial)[0] >= log_likelihood - 1e-12 * abs(log_likelihood):
                break
            t *= 0.5
        b = trial
    return b, best


def report(name, link, rows, out):
    n, k = len(rows), 3
    b, gradient_size = fit(link, rows)
    log_likelihood, gradient, hessian, scores = evaluate(link, rows, b)
    negative_hessian = [[-h for h in line] for line in hessian]
    outer = [[math.fsum(s[i] * s[j] for s in scores) for j in range(k)] for i in range(k)]
    v_hessian = inverse(negative_hessian)
    v_outer = inverse(outer)
    v_sandwich = product(v_hessian, product(outer, v_hessian))
    fitted = []
    for row in rows:
        x = regressors(row)
        fitted.append(link(math.fsum(b[j] * x[j] for j in range(k)))[0])
    pearson = math.fsum((row[0] - p) ** 2 / (p * (1.0 - p)) for row, p in zip(rows, fitted))
    factor = pearson / (n - k)
    v_glm = [[factor * v for v in line] for line in v_hessian]
    ssr = math.fsum((row[0] - p) ** 2 for row, p in zip(rows, fitted))
    n1 = sum(1 for row in rows if row[0] == 1.0)
    n0 = n - n1
    share = n1 / n
    restricted = n1 * math.log(share) + n0 * math.log(1.0 - share)
    lr = -2.0 * (restricted - log_likelihood)
    mean_y = math.fsum(row[0] for row in rows) / n
    sd_y = math.sqrt(math.fsum((row[0] - mean_y) ** 2 for row in rows) / (n - 1))

    def line(label, values):
        out.append(name + "_" + label + " " + " ".join(repr(v) for v in values))

    def matrix(label, m):
        line(label, [m[i][j] for i in range(k) for j in range(k)])

    out.append("# %s: largest gradient element at the estimates %.3g" % (name, gradient_size))
    line("coefficients", b)
    matrix("cov_hessian", v_hessian)
    matrix("cov_outer", v_outer)
    matrix("cov_sandwich", v_sandwich)
    matrix("cov_glm", v_glm)
    line("glm_factor", [factor])
    line("logl", [log_likelihood])
    line("restricted_logl", [restricted])
    line("lr", [lr])
    line("mcfadden", [1.0 - log_likelihood / restricted])
    line("lr_probability", [math.exp(-0.5 * lr)])
    line("aic", [(2.0 * k - 2.0 * log_likelihood) / n])
    line("sc", [(k * math.log(n) - 2.0 * log_likelihood) / n])
    line("hq", [(2.0 * k * math.log(math.log(n)) - 2.0 * log_likelihood) / n])
    line("avg_logl", [log_likelihood / n])
    line("mean_dependent", [mean_y])
    line("sd_dependent", [sd_y])
    line("ssr", [ssr])
    line("se_regression", [math.sqrt(ssr / (n - k))])
    line("counts", [float(n0), float(n1), float(n)])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    rows = make_data()
    with open(os.path.join(here, "binary_fixture.csv"), "w") as csv:
        csv.write("y,x1,x2\n")
        for y, x1, x2 in rows:
            csv.write("%d,%.6f,%.6f\n" % (int(y), x1, x2))
    out = ["# Made by binary_reference.py: the data of binary_fixture.csv (400 observations),",
           "# then the logit, probit and extreme value fits, their covariances and statistics.",
           "data_y " + " ".join("%d" % int(row[0]) for row in rows),
           "data_x1 " + " ".join("%.6f" % row[1] for row in rows),
           "data_x2 " + " ".join("%.6f" % row[2] for row in rows)]
    for name, link in (("logit", logit_link), ("probit", probit_link), ("extreme", extreme_link)):
        report(name, link, rows, out)
    with open(os.path.join(here, "binary_reference.txt"), "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
