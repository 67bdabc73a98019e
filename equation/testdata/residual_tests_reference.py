#!/usr/bin/env python3
"""residual_tests_reference.py: reference values for the ARCH LM, White and Breusch-Godfrey tests
and the gradients of a least-squares equation.

Writes residual_tests_reference.txt from textbook formulas, standard library only, on the 40
annual observations of specification_tests_reference.py (whose exact least squares and
probability functions it reuses):

    equation eq1.ls y c x z w

- Every test is an auxiliary least-squares regression: the LM statistic is n R^2 (R^2 centred),
  the F statistic the regression's own F = (R^2 / (m - 1)) / ((1 - R^2) / (n - m)) for the
  heteroskedasticity tests, with (m - 1, n - m) and m - 1 degrees of freedom.
- Breusch-Godfrey with p lags: e on C X Z W e(-1) .. e(-p), lags before the first observation
  set to 0; F = (n - k_A)(SSR_E - SSR_A) / (p SSR_A) with (p, n - k_A) df, n R^2 with p df.
- White: e^2 on C X X^2 Z Z^2 W W^2; with cross terms also X*Z X*W Z*W.
- ARCH with q lags: e^2 on C and e^2(-1) .. e^2(-q) over the observations where every lag
  exists (1963-2000 for q = 2).
- Breusch-Godfrey of TSLS Y C X @ C Z W TT with 2 lags: the residuals y - b1 - b2 x of the
  two-stage estimates on C, the fitted values of X on the instruments and e(-1), e(-2); n R^2.
- Gradients of the sum of squares: -2 e_t x_ti per observation; their sums are 0 at the estimates.

Not run by the build: run it by hand (python3 residual_tests_reference.py) after changing it.
"""
import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location(
    "specification_tests_reference", os.path.join(HERE, "specification_tests_reference.py"))
base = importlib.util.module_from_spec(spec)
spec.loader.exec_module(base)


def r_squared(y, fit):
    mean = sum(y) / len(y)
    return 1 - float(fit["ssr"]) / float(sum((v - mean) ** 2 for v in y))


def regression_tests(y, columns):
    fit = base.ols(y, columns)
    n, m = fit["n"], fit["k"]
    r2 = r_squared(y, fit)
    f = (r2 / (m - 1)) / ((1 - r2) / (n - m))
    return fit, n, m, r2, f


def main():
    y, x, z, w = base.data()
    n = len(y)
    ones = [1.0] * n
    eq1 = base.ols(y, [ones, x, z, w])
    e = [float(y[t] - eq1["fitted"][t]) for t in range(n)]
    out = []

    def put(name, value):
        out.append("%s %r" % (name, float(value)))

    # Breusch-Godfrey, p = 1 and 2.
    for p in (1, 2):
        lags = [[0.0 if t - j < 0 else e[t - j] for t in range(n)] for j in range(1, p + 1)]
        fit = base.ols(e, [ones, x, z, w] + lags)
        ka = fit["k"]
        r2 = r_squared(e, fit)
        f = (n - ka) * float(eq1["ssr"] - fit["ssr"]) / (p * float(fit["ssr"]))
        put("bg%d.f" % p, f)
        put("bg%d.f_probability" % p, base.f_probability(f, p, n - ka))
        put("bg%d.lm" % p, n * r2)
        put("bg%d.lm_probability" % p, base.chi_square_probability(n * r2, p))
    # Breusch-Godfrey of TSLS: x projected on the instruments, then e on C, the projection and lags.
    tt = [float(t) for t in range(1, n + 1)]
    first = base.ols(x, [ones, z, w, tt])
    xhat = [float(v) for v in first["fitted"]]
    second = base.ols(y, [ones, xhat])
    b1, b2 = (float(v) for v in second["b"])
    et = [y[t] - b1 - b2 * x[t] for t in range(n)]
    lags = [[0.0 if t - j < 0 else et[t - j] for t in range(n)] for j in (1, 2)]
    fit = base.ols(et, [ones, xhat] + lags)
    put("bgtsls.lm", n * r_squared(et, fit))
    put("bgtsls.lm_probability", base.chi_square_probability(n * r_squared(et, fit), 2))
    e2 = [v * v for v in e]
    # White without and with cross terms.
    squares = [x, [v * v for v in x], z, [v * v for v in z], w, [v * v for v in w]]
    cross = [x, [v * v for v in x], [a * b for a, b in zip(x, z)], [a * b for a, b in zip(x, w)],
             z, [v * v for v in z], [a * b for a, b in zip(z, w)], w, [v * v for v in w]]
    for name, columns in (("white", squares), ("whitec", cross)):
        fit, nn, m, r2, f = regression_tests(e2, [ones] + columns)
        put(name + ".f", f)
        put(name + ".f_probability", base.f_probability(f, m - 1, nn - m))
        put(name + ".lm", nn * r2)
        put(name + ".lm_probability", base.chi_square_probability(nn * r2, m - 1))
    # ARCH with 1 and 2 lags.
    for q in (1, 2):
        dep = e2[q:]
        lags = [e2[q - j:n - j] for j in range(1, q + 1)]
        fit, nn, m, r2, f = regression_tests(dep, [[1.0] * len(dep)] + lags)
        put("arch%d.n" % q, nn)
        put("arch%d.f" % q, f)
        put("arch%d.f_probability" % q, base.f_probability(f, m - 1, nn - m))
        put("arch%d.lm" % q, nn * r2)
        put("arch%d.lm_probability" % q, base.chi_square_probability(nn * r2, m - 1))
    # Gradients at three observations (1961, 1980, 2000).
    for t in (0, 19, 39):
        for i, column in enumerate([ones, x, z, w]):
            put("grad%d.obs%d" % (i + 1, t + 1), -2 * e[t] * column[t])
    with open(os.path.join(HERE, "residual_tests_reference.txt"), "w") as target:
        target.write("# Made by residual_tests_reference.py; name and value per line.\n")
        target.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
