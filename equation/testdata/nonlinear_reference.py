#!/usr/bin/env python3
"""nonlinear_reference.py: independent reference values for the nonlinear least-squares tests.

Writes nonlinear_reference.txt: two seeded problems (every value a double, written so that it
reads back to the same bits) with the starting values the test uses and the least-squares
solution: estimates, standard errors s * sqrt(diag (J'J)^-1) with s^2 = SSR / (n - k), the SSR
and s. The solution is Gauss-Newton in mpmath at 50 digits, iterated until the step is below
1e-40 of the coefficients: the minimum to far more digits than a double holds.

  growth: y = c1 * exp(c2 * x)
  power:  y = c1 + c2 * x ^ c3

Not run by the build: run it by hand (python3 nonlinear_reference.py) after changing it.
"""
import random

import mpmath

mpmath.mp.dps = 50


def growth(c, x):
    return c[0] * mpmath.exp(c[1] * x)


def growth_jacobian(c, x):
    e = mpmath.exp(c[1] * x)
    return [e, c[0] * x * e]


def power(c, x):
    return c[0] + c[1] * mpmath.power(x, c[2])


def power_jacobian(c, x):
    p = mpmath.power(x, c[2])
    return [mpmath.mpf(1), p, c[1] * p * mpmath.log(x)]


def solve(model, jacobian, xs, ys, start):
    c = [mpmath.mpf(v) for v in start]
    k = len(c)
    for _ in range(500):
        rows = [jacobian(c, mpmath.mpf(x)) for x in xs]
        residuals = [mpmath.mpf(y) - model(c, mpmath.mpf(x)) for x, y in zip(xs, ys)]
        jtj = mpmath.matrix(k, k)
        jtr = mpmath.matrix(k, 1)
        for row, r in zip(rows, residuals):
            for i in range(k):
                jtr[i] += row[i] * r
                for j in range(k):
                    jtj[i, j] += row[i] * row[j]
        step = mpmath.lu_solve(jtj, jtr)
        c = [c[i] + step[i] for i in range(k)]
        if max(abs(step[i]) / (abs(c[i]) + 1) for i in range(k)) < mpmath.mpf('1e-40'):
            break
    else:
        raise SystemExit("no convergence")
    residuals = [mpmath.mpf(y) - model(c, mpmath.mpf(x)) for x, y in zip(xs, ys)]
    ssr = sum(r * r for r in residuals)
    s2 = ssr / (len(xs) - k)
    rows = [jacobian(c, mpmath.mpf(x)) for x in xs]
    jtj = mpmath.matrix(k, k)
    for row in rows:
        for i in range(k):
            for j in range(k):
                jtj[i, j] += row[i] * row[j]
    inverse = jtj ** -1
    se = [mpmath.sqrt(s2 * inverse[i, i]) for i in range(k)]
    return c, se, ssr, mpmath.sqrt(s2)


def number(v):
    return mpmath.nstr(v, 20, min_fixed=-5, max_fixed=5) if isinstance(v, mpmath.mpf) else repr(v)


def main():
    rng = random.Random(20261213)
    problems = []
    xs = [float(repr(0.25 * (t + 1))) for t in range(30)]
    ys = [float(repr(2.5 * 2.718281828459045 ** (0.3 * x) + rng.gauss(0.0, 0.4))) for x in xs]
    problems.append(("growth", growth, growth_jacobian, xs, ys, [1.0, 0.1]))
    xs = [float(repr(0.5 + 0.4 * t)) for t in range(25)]
    ys = [float(repr(1.0 + 2.0 * x ** 0.7 + rng.gauss(0.0, 0.2))) for x in xs]
    problems.append(("power", power, power_jacobian, xs, ys, [0.5, 1.5, 1.0]))
    lines = ["# Written by nonlinear_reference.py; do not edit by hand."]
    for name, model, jacobian, xs, ys, start in problems:
        c, se, ssr, s = solve(model, jacobian, xs, ys, start)
        lines.append(f"{name}_x " + " ".join(repr(x) for x in xs))
        lines.append(f"{name}_y " + " ".join(repr(y) for y in ys))
        lines.append(f"{name}_start " + " ".join(repr(v) for v in start))
        lines.append(f"{name}_coefficients " + " ".join(number(v) for v in c))
        lines.append(f"{name}_se " + " ".join(number(v) for v in se))
        lines.append(f"{name}_ssr {number(ssr)}")
        lines.append(f"{name}_regression_se {number(s)}")
    with open("nonlinear_reference.txt", "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
