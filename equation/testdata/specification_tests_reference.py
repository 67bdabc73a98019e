#!/usr/bin/env python3
"""specification_tests_reference.py: reference values for the Wald, omitted, redundant and RESET tests.

Writes specification_tests_reference.txt from textbook formulas, standard library only. The data
(40 annual observations, 1961-2000) are built as the command program builds them:

    series tt = @trend(1960)        (1, 2, ..., 40)
    series x = tt/10 + @sin(tt)
    series z = @cos(2*tt)
    series w = @sin(3*tt)
    series y = 1 + 0.5*x + 0.3*@sin(tt^2)
    equation eq1.ls y c x z w
    equation eq0.ls y c x

Least squares is solved exactly (fractions.Fraction over the doubles of the data); only square
roots, logarithms and the probabilities are taken in floating point. The formulas:

- OLS: b = (X'X)^-1 X'y, SSR = e'e, s2 = SSR / (n - k), V = s2 (X'X)^-1,
  log likelihood = -n/2 (1 + log(2 pi) + log(SSR / n)).
- Wald test of R b = r: W = (R b - r)' (R V R')^-1 (R b - r), F = W / q with (q, n - k) df,
  chi-square W with q df; standard error of restriction j: sqrt of (R V R')_jj.
- Delta method for g(b) = b2 b3: value b2 b3, gradient (0, b3, b2, 0), S.E. sqrt(g' V g).
- Nested models U and R: F = (n - k_U)(SSR_R - SSR_U) / ((k_U - k_R) SSR_U), LR = 2 (logL_U - logL_R),
  with (k_U - k_R, n - k_U) and k_U - k_R degrees of freedom.
- RESET(2): the fitted values f of EQ1, regressors f^2 and f^3 added.
- Probabilities: the upper tail of the F distribution through the regularised incomplete beta
  function (continued fraction, Numerical Recipes 6.4), of the chi-square through the
  regularised incomplete gamma function (series and continued fraction, Numerical Recipes 6.2).

The same tests written for R (lm, car::linearHypothesis, car::deltaMethod, anova, lmtest::lrtest
and lmtest::resettest) are in specification_tests_reference.R, for anyone who wants to check these
values there; this script stands in for them here. Not run by the build: run it by hand
(python3 specification_tests_reference.py) after changing it.
"""
from fractions import Fraction as Fr
import math
import os


def data():
    tt = [float(t) for t in range(1, 41)]
    x = [t / 10 + math.sin(t) for t in tt]
    z = [math.cos(2 * t) for t in tt]
    w = [math.sin(3 * t) for t in tt]
    y = [1 + 0.5 * xv + 0.3 * math.sin(t ** 2) for xv, t in zip(x, tt)]
    return y, x, z, w


def invert(m):
    k = len(m)
    a = [row[:] + [Fr(int(i == j)) for j in range(k)] for i, row in enumerate(m)]
    for col in range(k):
        pivot = next(r for r in range(col, k) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(k):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [v - f * u for v, u in zip(a[r], a[col])]
    return [row[k:] for row in a]


def ols(y, columns):
    n, k = len(y), len(columns)
    xs = [[Fr(v) for v in c] for c in columns]
    ys = [Fr(v) for v in y]
    xtx = [[sum(a[t] * b[t] for t in range(n)) for b in xs] for a in xs]
    xty = [sum(a[t] * ys[t] for t in range(n)) for a in xs]
    inverse = invert(xtx)
    b = [sum(inverse[i][j] * xty[j] for j in range(k)) for i in range(k)]
    fitted = [sum(b[j] * xs[j][t] for j in range(k)) for t in range(n)]
    ssr = sum((ys[t] - fitted[t]) ** 2 for t in range(n))
    s2 = ssr / (n - k)
    cov = [[s2 * v for v in row] for row in inverse]
    loglik = -n / 2 * (1 + math.log(2 * math.pi) + math.log(float(ssr) / n))
    return {"b": b, "cov": cov, "ssr": ssr, "n": n, "k": k, "loglik": loglik, "fitted": fitted}


def betacf(a, b, x):
    tiny = 1e-300
    qab, qap, qam = a + b, a + 1, a - 1
    c, d = 1.0, 1 - qab * x / qap
    d = 1 / (d if abs(d) > tiny else tiny)
    h = d
    for m in range(1, 1000):
        m2 = 2 * m
        aa = m * (b - m) * x / ((qam + m2) * (a + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c
        c = c if abs(c) > tiny else tiny
        h *= d * c
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2))
        d = 1 + aa * d
        d = 1 / (d if abs(d) > tiny else tiny)
        c = 1 + aa / c
        c = c if abs(c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-16:
            break
    return h


def incomplete_beta(a, b, x):
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x)
                     + b * math.log(1 - x))
    if x < (a + 1) / (a + b + 2):
        return front * betacf(a, b, x) / a
    return 1 - front * betacf(b, a, 1 - x) / b


def f_probability(f, df1, df2):
    """Upper tail P(F > f)."""
    return incomplete_beta(df2 / 2, df1 / 2, df2 / (df2 + df1 * f))


def chi_square_probability(x, df):
    """Upper tail P(X > x): Q(df/2, x/2)."""
    a, xx = df / 2, x / 2
    if xx < a + 1:
        term = total = 1 / a
        ap = a
        for _ in range(10000):
            ap += 1
            term *= xx / ap
            total += term
            if abs(term) < abs(total) * 1e-17:
                break
        return 1 - total * math.exp(-xx + a * math.log(xx) - math.lgamma(a))
    tiny = 1e-300
    b = xx + 1 - a
    c, d = 1 / tiny, 1 / b
    h = d
    for i in range(1, 10000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = 1 / (d if abs(d) > tiny else tiny)
        c = b + an / c
        c = c if abs(c) > tiny else tiny
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-17:
            break
    return math.exp(-xx + a * math.log(xx) - math.lgamma(a)) * h


def nested(unrestricted, restricted):
    n, ku, kr = unrestricted["n"], unrestricted["k"], restricted["k"]
    f = float((n - ku) * (restricted["ssr"] - unrestricted["ssr"]) / ((ku - kr) * unrestricted["ssr"]))
    lr = 2 * (unrestricted["loglik"] - restricted["loglik"])
    return f, f_probability(f, ku - kr, n - ku), lr, chi_square_probability(lr, ku - kr)


def main():
    y, x, z, w = data()
    ones = [1.0] * len(y)
    eq1 = ols(y, [ones, x, z, w])
    eq0 = ols(y, [ones, x])
    lines = []

    def put(name, value):
        lines.append(f"{name} {value:.17g}")

    for i, b in enumerate(eq1["b"]):
        put(f"eq1.b{i + 1}", float(b))
    for i in range(4):
        put(f"eq1.se{i + 1}", math.sqrt(float(eq1["cov"][i][i])))
    put("eq1.ssr", float(eq1["ssr"]))
    put("eq1.loglik", eq1["loglik"])
    put("eq0.ssr", float(eq0["ssr"]))
    put("eq0.loglik", eq0["loglik"])

    # Wald test of C(3) = 0, C(4) = 0 in EQ1.
    b, v = eq1["b"], eq1["cov"]
    r = [b[2], b[3]]
    vr = [[v[2][2], v[2][3]], [v[3][2], v[3][3]]]
    vi = invert(vr)
    wald = float(sum(r[i] * vi[i][j] * r[j] for i in range(2) for j in range(2)))
    df2 = eq1["n"] - eq1["k"]
    put("wald.f", wald / 2)
    put("wald.f_probability", f_probability(wald / 2, 2, df2))
    put("wald.chi_square", wald)
    put("wald.chi_square_probability", chi_square_probability(wald, 2))
    put("wald.value3", float(b[2]))
    put("wald.se3", math.sqrt(float(v[2][2])))
    put("wald.value4", float(b[3]))
    put("wald.se4", math.sqrt(float(v[3][3])))

    # Delta method for C(2)*C(3) = 0.
    g = [Fr(0), b[2], b[1], Fr(0)]
    variance = sum(g[i] * v[i][j] * g[j] for i in range(4) for j in range(4))
    put("delta.value", float(b[1] * b[2]))
    put("delta.se", math.sqrt(float(variance)))
    delta_w = float((b[1] * b[2]) ** 2 / variance)
    put("delta.f", delta_w)
    put("delta.f_probability", f_probability(delta_w, 1, df2))

    # Omitted Z W in EQ0 (and redundant Z W in EQ1): the same nested pair.
    f, fp, lr, lrp = nested(eq1, eq0)
    put("nested.f", f)
    put("nested.f_probability", fp)
    put("nested.lr", lr)
    put("nested.lr_probability", lrp)

    # RESET with two fitted terms.
    fitted = [float(v) for v in eq1["fitted"]]
    reset = ols(y, [ones, x, z, w, [f * f for f in fitted], [f * f * f for f in fitted]])
    f, fp, lr, lrp = nested(reset, eq1)
    put("reset2.f", f)
    put("reset2.f_probability", fp)
    put("reset2.lr", lr)
    put("reset2.lr_probability", lrp)
    # RESET with one fitted term.
    reset1 = ols(y, [ones, x, z, w, [f * f for f in fitted]])
    f, fp, lr, lrp = nested(reset1, eq1)
    put("reset1.f", f)
    put("reset1.f_probability", fp)
    put("reset1.lr", lr)
    put("reset1.lr_probability", lrp)

    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "specification_tests_reference.txt"), "w") as out:
        out.write("# Made by specification_tests_reference.py; name and value per line.\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
