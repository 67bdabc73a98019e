#!/usr/bin/env python3
"""stability_reference.py: reference values for the Chow tests and recursive least squares.

Writes stability_reference.txt from textbook formulas, standard library only. The data (40
annual observations, 1961-2000) are built as the command program builds them:

    series tt = @trend(1960)        (1, 2, ..., 40)
    series x = tt/10 + @sin(tt)
    series y = 1 + 0.5*x + 0.3*@sin(tt^2)
    equation eq0.ls y c x

a shifted dependent variable, ys = y + 0.6 (tt > 30), whose forecast tests reject, and a second
regressor set for a rank-deficient start:

    series z = tt*(tt > 5) ... z = 0 for 1961-1965, else cos(tt)
    equation eqz.ls y c x z

Every least-squares fit is solved exactly (fractions.Fraction over the doubles of the data) on
its own sub-sample; nothing is updated recursively. The formulas:

- OLS on observations 1..t: b_t = (X_t'X_t)^-1 X_t'y_t, SSR_t, s_t = sqrt(SSR_t / (t - k)).
- Recursive residual (Brown, Durbin and Evans 1975): w_t = (y_t - x_t'b_{t-1}) /
  sqrt(1 + x_t'(X_{t-1}'X_{t-1})^-1 x_t), for t after the first k observations.
- Recursive coefficient standard errors: sqrt of the diagonal of s_t^2 (X_t'X_t)^-1.
- CUSUM: W_t = sum of w up to t / sd(w) (divisor n - 1), bounds +-(a + 2a i / (n - 1)) with
  a = 0.948 sqrt(n), i = 0 .. n - 1.
- CUSUM of squares: S_t = sum of w^2 up to t / sum of all w^2; its 5% critical value c0 from the
  polynomial approximations in t = m/2 + 1 (the program's own constants, evaluated here).
- One-step forecast test at t: P(F(1, t-1-k) > w_t^2 / s_{t-1}^2), the same as
  2 P(T(t-1-k) < -|w_t| / s_{t-1}).
- N-step forecast test at t: the Chow forecast test of observations t+1..T from the fit through
  t: F = (SSR_T - SSR_t) / (T - t) / (SSR_t / (t - k)) with (T - t, t - k) degrees of freedom.
- Chow breakpoint test with m breakpoints: F = ((SSR - S)/(m k)) / (S / (n - (m+1) k)), S the
  sum of the pieces' SSR; LR = 2 (-n/2 (c + ln(S/n)) - logL) with c = 2.837877 as the program
  prints it (the exact 1 + ln 2 pi is written too).
- Chow forecast test from b: F = ((SSR - SSR_1)/d) / (SSR_1/(n_1 - k)), d = n - n_1;
  LR = 2 (-n/2 (c + ln(SSR_1/n)) - logL).
- Probabilities: the upper tails of F and chi-square as in specification_tests_reference.py.

The same values can be had in R with strucchange (recresid, efp, sctest) and lm on the pieces;
this script stands in for them here. Not run by the build: run it by hand
(python3 stability_reference.py) after changing it.
"""
from fractions import Fraction as Fr
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from specification_tests_reference import (chi_square_probability, f_probability,  # noqa: E402
                                           invert)

CONSTANT = 2.837877


def data():
    tt = [float(t) for t in range(1, 41)]
    x = [t / 10 + math.sin(t) for t in tt]
    y = [1 + 0.5 * xv + 0.3 * math.sin(t ** 2) for xv, t in zip(x, tt)]
    z = [0.0 if t <= 5 else math.cos(t) for t in tt]
    return y, x, z


def fit(y, rows):
    """OLS of y on the rows (lists of regressor values), exact."""
    n, k = len(y), len(rows[0])
    xs = [[Fr(v) for v in r] for r in rows]
    ys = [Fr(v) for v in y]
    xtx = [[sum(xs[t][i] * xs[t][j] for t in range(n)) for j in range(k)] for i in range(k)]
    xty = [sum(xs[t][i] * ys[t] for t in range(n)) for i in range(k)]
    inverse = invert(xtx)
    b = [sum(inverse[i][j] * xty[j] for j in range(k)) for i in range(k)]
    ssr = sum((ys[t] - sum(b[j] * xs[t][j] for j in range(k))) ** 2 for t in range(n))
    return {"b": b, "inverse": inverse, "ssr": ssr, "n": n, "k": k}


def loglik(ssr, n):
    return -n / 2 * (1 + math.log(2 * math.pi) + math.log(float(ssr) / n))


def recursive(y, rows, first):
    """w, s, b and se by observation (0-based); first = the first recursive observation."""
    k = len(rows[0])
    out = {"w": {}, "s": {}, "b": {}, "se": {}}
    for t in range(first, len(y)):
        before = fit(y[:t], rows[:t])
        xt = [Fr(v) for v in rows[t]]
        pred = sum(before["b"][j] * xt[j] for j in range(k))
        d = sum(xt[i] * before["inverse"][i][j] * xt[j] for i in range(k) for j in range(k))
        out["w"][t] = float(Fr(y[t]) - pred) / math.sqrt(float(1 + d))
        through = fit(y[:t + 1], rows[:t + 1])
        s2 = through["ssr"] / (t + 1 - k)
        out["s"][t] = math.sqrt(float(s2))
        out["b"][t] = [float(v) for v in through["b"]]
        out["se"][t] = [math.sqrt(float(s2 * through["inverse"][j][j])) for j in range(k)]
        out.setdefault("ssr", {})[t] = through["ssr"]
    return out


def critical_value(m):
    t = 0.5 * m + 1
    if t >= 20:
        return 9.301385 / t + 0.044682 - 287.02 / t ** 2 + 6886.5 / t ** 3 - 93726 / t ** 4 \
            + 531041 / t ** 5
    return 2.78845 / t + 0.12219 - 12.7339 / t ** 2 + 32.522 / t ** 3 - 40.3152 / t ** 4 \
        + 18.0665 / t ** 5


def main():
    y, x, z = data()
    n = len(y)
    rows = [[1.0, xv] for xv in x]
    lines = []

    def put(name, *values):
        lines.append(name + " " + " ".join("NA" if v is None else f"{v:.17g}" for v in values))

    full = fit(y, rows)
    k = full["k"]
    ssr, logl = float(full["ssr"]), loglik(full["ssr"], n)
    put("eq0.ssr", ssr)
    put("eq0.loglik", logl)

    # Chow breakpoint tests (observation index of 1971 is 10, of 1981 20, of 1991 30).
    def breakpoint(points, name):
        edges = [0] + points + [n]
        pooled = sum(fit(y[a:b], rows[a:b])["ssr"] for a, b in zip(edges, edges[1:]))
        m = len(points)
        f = float((full["ssr"] - pooled) / (m * k) / (pooled / (n - (m + 1) * k)))
        lr = 2 * (-n / 2 * (CONSTANT + math.log(float(pooled) / n)) - logl)
        exact = 2 * (-n / 2 * (1 + math.log(2 * math.pi) + math.log(float(pooled) / n)) - logl)
        put(name + ".f", f, f_probability(f, m * k, n - (m + 1) * k))
        put(name + ".lr", lr, chi_square_probability(lr, m * k))
        put(name + ".lr_exact_constant", exact)

    breakpoint([10, 30], "chow_1971_1991")
    breakpoint([20], "chow_1981")

    # Chow forecast test from 1991.
    short = fit(y[:30], rows[:30])
    d = n - 30
    f = float((full["ssr"] - short["ssr"]) / d / (short["ssr"] / (30 - k)))
    lr = 2 * (-n / 2 * (CONSTANT + math.log(float(short["ssr"]) / n)) - logl)
    put("chowforecast_1991.f", f, f_probability(f, d, n - d - k))
    put("chowforecast_1991.lr", lr, chi_square_probability(lr, d))
    put("chowforecast_1991.short_b", *[float(v) for v in short["b"]])

    # Recursive least squares of EQ0 from 1963 (index 2).
    rec = recursive(y, rows, k)
    w = [rec["w"][t] for t in range(k, n)]
    put("rls.w", *w)
    put("rls.s", *[rec["s"][t] for t in range(k, n)])
    for j in range(k):
        put(f"rls.b{j + 1}", *[rec["b"][t][j] for t in range(k, n)])
        put(f"rls.se{j + 1}", *[rec["se"][t][j] for t in range(k, n)])
    put("eq0.b", *[float(v) for v in full["b"]])
    put("eq0.se_regression", math.sqrt(ssr / (n - k)))

    # CUSUM and CUSUM of squares over 1963-2000.
    m = len(w)
    mean = sum(w) / m
    sd = math.sqrt(sum((v - mean) ** 2 for v in w) / (m - 1))
    cum, cusum = 0.0, []
    for v in w:
        cum += v / sd
        cusum.append(cum)
    a = 0.948 * math.sqrt(m)
    put("cusum.w", *cusum)
    put("cusum.bound", *[a + i * 2 * a / (m - 1) for i in range(m)])
    total = sum(v * v for v in w)
    cum, squares = 0.0, []
    for v in w:
        cum += v * v
        squares.append(cum / total)
    put("cusumsq.s", *squares)
    for mm in (10, 37, 38, 60):
        put(f"cusumsq.c0_{mm}", critical_value(mm))

    # One-step and N-step forecast tests by observation 1963-2000.
    one, nstep = [], []
    for t in range(k, n):
        q = t - k
        if q > 0 and rec["ssr"].get(t - 1, full["ssr"]) is not None and t - 1 >= k:
            s2 = float(rec["ssr"][t - 1]) / q
            one.append(f_probability(rec["w"][t] ** 2 / s2, 1, q) if s2 > 1e-10 else None)
        else:
            one.append(None)
        g = t + 1
        if g < n:
            ssr_t = float(rec["ssr"][t])
            fn = (ssr - ssr_t) / (n - g) / (ssr_t / (g - k))
            nstep.append(f_probability(fn, n - g, g - k))
        else:
            nstep.append(None)
    put("onestep.p", *one)
    put("nstep.p", *nstep)

    # A shift of 0.6 in y from 1991 (ys = y + 0.6 (tt > 30)): small forecast-test probabilities.
    ys = [v + (0.6 if t >= 30 else 0.0) for t, v in enumerate(y)]
    full_s = fit(ys, rows)
    rec_s = recursive(ys, rows, k)
    one, nstep = [], []
    for t in range(k, n):
        q = t - k
        s2 = float(rec_s["ssr"][t - 1]) / q if q > 0 else 0.0
        one.append(f_probability(rec_s["w"][t] ** 2 / s2, 1, q) if s2 > 1e-10 else None)
        g = t + 1
        ssr_t = float(rec_s["ssr"][t])
        nstep.append(f_probability((float(full_s["ssr"]) - ssr_t) / (n - g) / (ssr_t / (g - k)),
                                   n - g, g - k) if g < n else None)
    put("shift.onestep.p", *one)
    put("shift.nstep.p", *nstep)

    # A regressor zero over the first five observations: the window runs to 1966.
    rows_z = [[1.0, xv, zv] for xv, zv in zip(x, z)]
    full_z = fit(y, rows_z)
    rec_z = recursive(y, rows_z, 6)
    put("eqz.w_1967", rec_z["w"][6])
    put("eqz.w_2000", rec_z["w"][n - 1])
    put("eqz.se_regression", math.sqrt(float(full_z["ssr"]) / (n - 3)))
    put("eqz.b", *[float(v) for v in full_z["b"]])

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stability_reference.txt")
    with open(path, "w") as out:
        out.write("# Written by stability_reference.py; do not edit.\n")
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
