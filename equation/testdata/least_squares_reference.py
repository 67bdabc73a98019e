#!/usr/bin/env python3
"""least_squares_reference.py: independent reference values for the linear least-squares tests.

Writes least_squares_reference.txt: seeded data (every value a double, written so that it reads
back to the same bits) and, for each case, the values the estimator must give. The linear algebra
is exact (fractions.Fraction over the doubles of the data); square roots, logarithms and the F
probability are taken with mpmath at 50 digits. The formulas are the system's own definitions:
R-squared centred; a weighted estimation reports the mean, S.D. and R-squared of w*y, its F from
the weighted total sum of squares sum w^2 (y - yw)^2; the TSLS F from the second-stage SSR; White
and Newey-West as V Omega V scaled by n / (n - k); Durbin-Watson scaled by n / (pairs + 1).

Not run by the build: run it by hand (python3 least_squares_reference.py) after changing it.
"""
from fractions import Fraction as F
import random

import mpmath

mpmath.mp.dps = 50


def draw(rng, n, scale, shift=0.0):
    return [float(repr(shift + scale * rng.gauss(0.0, 1.0))) for _ in range(n)]


def transpose_product(a_cols, b_cols, w2):
    """A' W^2 B for column lists, exact."""
    return [[sum(w2[t] * F(a[t]) * F(b[t]) for t in range(len(w2))) for b in b_cols] for a in a_cols]


def invert(m):
    """Gauss-Jordan inverse of a square matrix of Fractions."""
    k = len(m)
    a = [row[:] + [F(int(i == j)) for j in range(k)] for i, row in enumerate(m)]
    for col in range(k):
        pivot = next(r for r in range(col, k) if a[r][col] != 0)
        a[col], a[pivot] = a[pivot], a[col]
        p = a[col][col]
        a[col] = [v / p for v in a[col]]
        for r in range(k):
            if r != col and a[r][col] != 0:
                factor = a[r][col]
                a[r] = [v - factor * u for v, u in zip(a[r], a[col])]
    return [row[k:] for row in a]


def mat_vec(m, v):
    return [sum(a * b for a, b in zip(row, v)) for row in m]


def mat_mul(a, b):
    return [[sum(a[i][q] * b[q][j] for q in range(len(b))) for j in range(len(b[0]))] for i in range(len(a))]


def fitted(cols, coef):
    n = len(cols[0])
    return [sum(F(c[t]) * b for c, b in zip(cols, coef)) for t in range(n)]


def newey_west_lag(n):
    return int(mpmath.floor(4 * mpmath.power(mpmath.mpf('0.01') * n, mpmath.mpf(0.2222222222222222))))


def middle_matrix(cols, u, positions, lag):
    """sum over l of (1 - l/(lag+1)) sum [x(t)x(s)' + x(s)x(t)'] u(t)u(s), pos(t) - pos(s) = l."""
    k = len(cols)
    n = len(u)
    omega = [[F(0)] * k for _ in range(k)]
    index = {p: t for t, p in enumerate(positions)}
    for l in range(lag + 1):
        weight = 1 - F(l, lag + 1)
        for t in range(n):
            s = index.get(positions[t] - l)
            if s is None:
                continue
            for i in range(k):
                for j in range(k):
                    term = F(cols[i][t]) * F(cols[j][s]) * u[t] * u[s]
                    if l > 0:
                        term += F(cols[i][s]) * F(cols[j][t]) * u[t] * u[s]
                    omega[i][j] += weight * term
    return omega


def f_probability(f, d1, d2):
    f = mpmath.mpf(f.numerator) / f.denominator if isinstance(f, F) else mpmath.mpf(f)
    return mpmath.betainc(mpmath.mpf(d2) / 2, mpmath.mpf(d1) / 2, 0, d2 / (d2 + d1 * f), regularized=True)


def to_mp(x):
    return mpmath.mpf(x.numerator) / x.denominator


def estimate(y, xs, weights=None, instruments=None, covariance='ordinary', positions=None, has_c=True):
    """Everything a case checks, by the definitions in the module text."""
    n = len(y)
    k = len(xs)
    w = [F(v) for v in weights] if weights else [F(1)] * n
    w2 = [v * v for v in w]
    positions = positions or list(range(n))
    used = xs
    if instruments is not None:
        zs = instruments + [[1.0] * n]
        pi = mat_mul(invert(transpose_product(zs, zs, w2)), transpose_product(zs, xs, w2))
        used = [[sum(F(zs[i][t]) * pi[i][j] for i in range(len(zs))) for t in range(n)] for j in range(k)]
    v0 = invert(transpose_product(used, used, w2))
    b = mat_vec(v0, [row[0] for row in transpose_product(used, [y], w2)])
    e = [F(y[t]) - f for t, f in enumerate(fitted(xs, b))]
    ssr = sum(w2[t] * e[t] ** 2 for t in range(n))
    out = {'coefficients': b}
    d = n - k
    s2 = ssr / d
    if covariance == 'ordinary':
        cov = [[v * s2 for v in row] for row in v0]
    else:
        u = [w2[t] * e[t] for t in range(n)]
        lag = 0 if covariance == 'white' else newey_west_lag(n)
        omega = middle_matrix(used, u, positions, lag)
        cov = [[v * F(n, n - k) for v in row] for row in mat_mul(mat_mul(v0, omega), v0)]
    out['se'] = [mpmath.sqrt(to_mp(cov[j][j])) for j in range(k)]

    def pass_statistics(resid, dep, ssr_pass, first):
        mean = sum(dep) / n
        var = sum((v - mean) ** 2 for v in dep) / n
        sd2 = var * n / (n - 1)
        stats = {'ssr': ssr_pass, 'se_regression': mpmath.sqrt(to_mp(ssr_pass / d)), 'mean': mean,
                 'sd': mpmath.sqrt(to_mp(sd2)), 'r2': 1 - ssr_pass / (n * var),
                 'adjusted_r2': 1 - (ssr_pass / d) / sd2}
        pairs = [t for t in range(1, n) if positions[t] == positions[t - 1] + 1]
        stats['dw'] = n * sum((resid[t] - resid[t - 1]) ** 2 for t in pairs) / ((len(pairs) + 1) * ssr_pass)
        if not first:
            return stats
        if has_c:
            if weights:
                yw = sum(w2[t] * F(y[t]) for t in range(n)) / sum(w2)
                tss = sum(w2[t] * (F(y[t]) - yw) ** 2 for t in range(n))
            else:
                tss = n * var
            s17 = ssr
            if instruments is not None:
                s17 = sum(w2[t] * (F(y[t]) - f) ** 2 for t, f in enumerate(fitted(used, b)))
            fstat = (tss - s17) * d / ((k - 1) * ssr)
            stats['f'] = fstat
            stats['f_probability'] = f_probability(fstat, k - 1, d)
        if instruments is None:
            constant = 1 + mpmath.log(2) + mpmath.log(mpmath.pi)
            logl = -mpmath.mpf(n) / 2 * (constant + mpmath.log(to_mp(ssr) / n))
            stats['logl'] = logl
            stats['aic'] = (-2 * logl + 2 * k) / n
            stats['sc'] = (k * mpmath.log(n) - 2 * logl) / n
        return stats

    we = [w[t] * e[t] for t in range(n)]
    wy = [w[t] * F(y[t]) for t in range(n)]
    out['stats'] = pass_statistics(we, wy, ssr, True)
    if weights:
        out['unweighted'] = pass_statistics(e, [F(v) for v in y], sum(v * v for v in e), False)
    return out


def text(value):
    if isinstance(value, F):
        value = to_mp(value)
    return mpmath.nstr(value, 25, min_fixed=-5, max_fixed=5) if isinstance(value, mpmath.mpf) else repr(value)


def main():
    rng = random.Random(20261213)
    n = 20
    x1 = draw(rng, n, 2.0, 5.0)
    x2 = draw(rng, n, 1.0)
    z1 = [float(repr(a + 0.5 * rng.gauss(0, 1))) for a in x1]
    z2 = draw(rng, n, 1.5, 1.0)
    y = [float(repr(1.0 + 0.8 * a - 0.5 * b + rng.gauss(0, 1) * (1 + abs(b)))) for a, b in zip(x1, x2)]
    w = [float(repr(0.5 + rng.random())) for _ in range(n)]
    c = [1.0] * n
    gap_positions = list(range(8)) + list(range(9, n + 1))
    lines = ['# least_squares_reference.txt: written by least_squares_reference.py; do not edit.']
    for name, values in [('data_y', y), ('data_x1', x1), ('data_x2', x2), ('data_z1', z1),
                         ('data_z2', z2), ('data_w', w)]:
        lines.append(name + ' ' + ' '.join(repr(v) for v in values))
    cases = {
        'ls': estimate(y, [c, x1, x2]),
        'ls_white': estimate(y, [c, x1, x2], covariance='white'),
        'ls_neweywest': estimate(y, [c, x1, x2], covariance='neweywest'),
        'ls_gap_neweywest': estimate(y, [c, x1, x2], covariance='neweywest', positions=gap_positions),
        'ls_noc': estimate(y, [x1, x2], has_c=False),
        'wls': estimate(y, [c, x1, x2], weights=w),
        'wls_white': estimate(y, [c, x1, x2], weights=w, covariance='white'),
        'tsls': estimate(y, [c, x1, x2], instruments=[z1, z2, x2]),
        'tsls_white': estimate(y, [c, x1, x2], instruments=[z1, z2, x2], covariance='white'),
        'wtsls': estimate(y, [c, x1, x2], weights=w, instruments=[z1, z2, x2]),
    }
    for case, result in cases.items():
        lines.append(case + '.coefficients ' + ' '.join(text(v) for v in result['coefficients']))
        lines.append(case + '.se ' + ' '.join(text(v) for v in result['se']))
        for part in ('stats', 'unweighted'):
            for key, value in result.get(part, {}).items():
                lines.append('%s.%s.%s %s' % (case, part, key, text(value)))
    with open(__file__.replace('.py', '.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
