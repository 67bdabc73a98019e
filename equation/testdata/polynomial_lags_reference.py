#!/usr/bin/env python3
"""polynomial_lags_reference.py: independent reference values for the polynomial distributed lags.

Writes polynomial_lags_reference.txt: seeded data (every value a double, written so that it reads
back to the same bits) and, for each case, the Almon variables built by hand from the textbook
definition, the OLS estimates on them, their covariance s^2 (X'X)^-1, and the lag coefficients,
their standard errors, the sum of the lags and its standard error from the linear map from the
polynomial coefficients to the lags applied to that covariance.

A term PDL(x, L, d, k): near = k in (1, 3), far = k >= 2, centre c = 0 with near else L // 2; the
lag l sits at position s = l + near - c; powers j run from near to d - far; with u = L + 1 + near - c
the weight of power j at s is s^j - far * s^d * u^j / u^d. The variable of power j at t is
sum over l of weight(j, s(l)) * x(t - l); rows where any variable or y is missing are dropped.

The linear algebra is exact (fractions.Fraction over the doubles of the data); square roots are
taken with mpmath at 50 digits. Not run by the build: run it by hand
(python3 polynomial_lags_reference.py) after changing it.
"""
from fractions import Fraction as F
import os
import random
import sys

import mpmath

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from least_squares_reference import invert  # noqa: E402

mpmath.mp.dps = 50

N = 40


def shape(lags, degree, constraint):
    near = 1 if constraint in (1, 3) else 0
    far = 1 if constraint >= 2 else 0
    centre = 0 if near else lags // 2
    u = lags + 1 + near - centre
    powers = list(range(near, degree - far + 1))

    def weight(j, s):
        r = F(s) ** j
        if far:
            r -= F(s) ** degree * F(u) ** j / F(u) ** degree
        return r

    positions = [lag + near - centre for lag in range(lags + 1)]
    return powers, positions, weight


def almon_variables(x, lags, degree, constraint):
    powers, positions, weight = shape(lags, degree, constraint)
    columns = []
    for j in powers:
        column = []
        for t in range(len(x)):
            window = [x[t - lag] if t - lag >= 0 else None for lag in range(lags + 1)]
            if any(v is None for v in window):
                column.append(None)
            else:
                column.append(sum(weight(j, s) * F(v) for s, v in zip(positions, window)))
        columns.append(column)
    return columns


def ols(y, columns):
    """Estimates and covariance s^2 (X'X)^-1 over the rows where nothing is missing."""
    rows = [t for t in range(len(y)) if y[t] is not None and all(c[t] is not None for c in columns)]
    xs = [[F(c[t]) for t in rows] for c in columns]
    ys = [F(y[t]) for t in rows]
    xtx = [[sum(a * b for a, b in zip(p, q)) for q in xs] for p in xs]
    xty = [sum(a * b for a, b in zip(p, ys)) for p in xs]
    inverse = invert(xtx)
    beta = [sum(inverse[i][j] * xty[j] for j in range(len(xs))) for i in range(len(xs))]
    resid = [ys[t] - sum(b * c[t] for b, c in zip(beta, xs)) for t in range(len(rows))]
    s2 = sum(e * e for e in resid) / (len(rows) - len(xs))
    covariance = [[s2 * v for v in row] for row in inverse]
    return rows, beta, covariance


def sqrt(value):
    return mpmath.sqrt(mpmath.mpf(value.numerator) / value.denominator)


def lag_distribution(terms, first, beta, covariance):
    """Lag coefficients and the PDL array: per term the lag SEs, the sum and its SE; a final 0."""
    lag_values, array = [], []
    for lags, degree, constraint in terms:
        powers, positions, weight = shape(lags, degree, constraint)
        idx = list(range(first, first + len(powers)))

        def se(r):
            return sqrt(max(F(0), sum(r[a] * r[b] * covariance[idx[a]][idx[b]]
                                      for a in range(len(r)) for b in range(len(r)))))

        summed = [F(0)] * len(powers)
        total = F(0)
        for s in positions:
            r = [weight(j, s) for j in powers]
            value = sum(w * beta[i] for w, i in zip(r, idx))
            lag_values.append(value)
            total += value
            summed = [a + b for a, b in zip(summed, r)]
            array.append(se(r))
        array.append(total)
        array.append(se(summed))
        first += len(powers)
    array.append(F(0))
    return lag_values, array


def text(value):
    if value is None:
        return 'NA'
    if isinstance(value, float):
        return repr(value)
    if isinstance(value, F):
        value = mpmath.mpf(value.numerator) / value.denominator
    return mpmath.nstr(value, 25, min_fixed=-5, max_fixed=5)


def main():
    rng = random.Random(20261213)
    x = [float(repr(5.0 + 2.0 * rng.gauss(0.0, 1.0))) for _ in range(N)]
    z = [float(repr(1.0 + rng.gauss(0.0, 1.0))) for _ in range(N)]
    z[20] = None  # a missing value shortens the Z term's variables only
    true_lags = [0.4, 0.7, 0.8, 0.6, 0.2]
    y = []
    for t in range(N):
        value = 1.5 + 0.3 * rng.gauss(0.0, 1.0)
        value += sum(w * x[t - lag] for lag, w in enumerate(true_lags) if t - lag >= 0)
        if t >= 2 and z[t] is not None and z[t - 1] is not None and z[t - 2] is not None:
            value += 0.5 * z[t] + 0.25 * z[t - 1] - 0.1 * z[t - 2]
        y.append(float(repr(value)))

    lines = ['# polynomial_lags_reference.txt: written by polynomial_lags_reference.py; do not edit.']
    lines.append('data_x ' + ' '.join(text(v) for v in x))
    lines.append('data_z ' + ' '.join(text(v) for v in z))
    lines.append('data_y ' + ' '.join(text(v) for v in y))

    # The Almon variables of the three edge shapes, from X, for the builder's test.
    for name, spec in (('unconstrained', (4, 2, 0)), ('near', (4, 2, 1)), ('far', (4, 2, 2)),
                       ('both', (6, 3, 3))):
        for j, column in enumerate(almon_variables(x, *spec)):
            lines.append('variable_%s_%d ' % (name, j) + ' '.join(text(v) for v in column))

    # Y C PDL(X,4,2): coefficients C, theta0 .. theta2.
    # Y C PDL(X,4,2,1) PDL(Z,2,2,2): two terms of lags 4 and 2.
    cases = {
        'one': [('x', 4, 2, 0)],
        'two': [('x', 4, 2, 1), ('z', 2, 2, 2)],
    }
    for name, terms in cases.items():
        columns = [[1.0] * N]
        for source, lags, degree, constraint in terms:
            columns += almon_variables(x if source == 'x' else z, lags, degree, constraint)
        rows, beta, covariance = ols(y, columns)
        lag_values, array = lag_distribution([t[1:] for t in terms], 1, beta, covariance)
        lines.append('%s_observations %d' % (name, len(rows)))
        lines.append('%s_coefficients ' % name + ' '.join(text(v) for v in beta))
        lines.append('%s_covariance ' % name + ' '.join(text(v) for row in covariance for v in row))
        lines.append('%s_lags ' % name + ' '.join(text(v) for v in lag_values))
        lines.append('%s_pdl_array ' % name + ' '.join(text(v) for v in array))

    with open(__file__.replace('.py', '.txt'), 'w') as out:
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
