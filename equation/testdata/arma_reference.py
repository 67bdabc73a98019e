#!/usr/bin/env python3
"""Reference values for the ARMA term tests (equation/arma_struct_test.cpp).

Written independently of the program from the textbook definitions:
- inverted roots: 1/z for every root z of each factor polynomial, the roots
  found by the Durand-Kerner iteration in complex double arithmetic and
  polished by Newton steps on the original polynomial;
- AR filter: w(t) = x(t) - sum phi(k) x(t - lag(k)) over the expanded AR
  terms (as a one-sided convolution filter with weights 1, -phi);
- MA innovations: e(t) = y(t) - sum theta(k) e(t - lag(k)) (a recursive
  filter with weights -theta), zero pre-sample innovations;
- backcast innovations: the four passes the estimator documents (backward
  pass, backcast of the pre-sample values, pre-sample innovations, forward
  pass), written out directly.
Run with plain Python 3; it writes arma_reference.txt beside itself.
"""
import cmath
import math
import os

def poly_eval(coefficients, z):
    value = 0j
    for c in reversed(coefficients):
        value = value * z + c
    return value

def poly_derivative(coefficients):
    return [k * coefficients[k] for k in range(1, len(coefficients))]

def poly_roots(coefficients):
    """Roots of sum coefficients[k] z^k (leading coefficient nonzero)."""
    degree = len(coefficients) - 1
    lead = coefficients[-1]
    monic = [c / lead for c in coefficients]
    radius = 1 + max(abs(c) for c in monic[:-1])
    roots = [radius * cmath.exp(2j * math.pi * (k + 0.25) / degree) for k in range(degree)]
    for _ in range(2000):
        change = 0.0
        for i in range(degree):
            denominator = 1 + 0j
            for j in range(degree):
                if j != i:
                    denominator *= roots[i] - roots[j]
            step = poly_eval(monic, roots[i]) / denominator
            roots[i] -= step
            change = max(change, abs(step))
        if change < 1e-16:
            break
    derivative = poly_derivative(coefficients)
    polished = []
    for z in roots:
        for _ in range(5):
            slope = poly_eval(derivative, z)
            if slope == 0:
                break
            z = z - poly_eval(coefficients, z) / slope
        polished.append(z)
    return polished

def inverted_roots(lag_values, sign):
    """Inverted roots of 1 + sign * sum value z^lag."""
    degree = max(lag for lag, _ in lag_values)
    coefficients = [0.0] * (degree + 1)
    coefficients[0] = 1.0
    for lag, value in lag_values:
        coefficients[lag] += sign * value
    return [1 / z for z in poly_roots(coefficients)]

def ar_filter(x, lags, values, first, last, excluded):
    """Filtered values over first..last; None stands for NA."""
    out = {}
    for i in range(max(first - max(lags), 0), last + 1):
        if i < first or i in excluded:
            out[i] = None
            continue
        total = x[i]
        for lag, value in zip(lags, values):
            total = None if total is None or i - lag < 0 else total - value * x[i - lag]
        out[i] = total
    return out

def innovations(y, lags, thetas, backcast):
    n, q = len(y), max(lags)
    e = {t: 0.0 for t in range(-q, n + q)}
    if backcast:
        for t in range(n - 1, -1, -1):
            e[t] = y[t] - sum(th * e[t + lag] for lag, th in zip(lags, thetas))
        for t in range(-1, -q - 1, -1):
            e[t] = sum(th * e[t + lag] for lag, th in zip(lags, thetas) if t + lag >= 0)
        for t in range(-q, 0):
            for lag, th in zip(lags, thetas):
                if lag - t < q:
                    e[t] -= th * e[t - lag]
    for t in range(n):
        e[t] = y[t] - sum(th * e[t - lag] for lag, th in zip(lags, thetas))
    return [e[t] for t in range(n)]

def data(count):
    return [math.sin(0.7 * t) + 0.3 * math.cos(1.9 * t) + 0.05 * t for t in range(count)]

def line(name, values):
    return name + " " + " ".join("NA" if v is None else repr(float(v)) for v in values)

def main():
    lines = []
    # Roots: AR(1) AR(2) SAR(4), MA(1) MA(2) SMA(4).
    phi1, phi2, sphi4 = 0.5, -0.3, 0.4
    th1, th2, sth4 = 0.4, 0.2, -0.5
    ar = inverted_roots([(1, phi1), (2, phi2)], -1) + inverted_roots([(4, sphi4)], -1)
    ma = inverted_roots([(1, th1), (2, th2)], 1) + inverted_roots([(4, sth4)], 1)
    lines.append(line("roots_coefficients", [phi1, phi2, sphi4, th1, th2, sth4]))
    lines.append(line("ar_roots", [p for z in ar for p in (z.real, z.imag)]))
    lines.append(line("ma_roots", [p for z in ma for p in (z.real, z.imag)]))

    # AR(1) SAR(4): expanded lags 1, 4, 5 with values phi1, phi4, -phi1 phi4.
    x = data(24)
    a1, s4 = 0.5, 0.4
    lags, values = [1, 4, 5], [a1, s4, -a1 * s4]
    filtered = ar_filter(x, lags, values, 6, 23, {12})
    lines.append(line("filter_input", x))
    lines.append(line("filter_coefficients", [a1, s4]))
    lines.append(line("filter_output", [filtered.get(i, x[i]) for i in range(24)]))

    # MA(1) SMA(4): expanded lags 1, 4, 5 with values th1, th4, th1 th4.
    y = data(30)
    m1, m4 = 0.4, -0.5
    lags, thetas = [1, 4, 5], [m1, m4, m1 * m4]
    lines.append(line("innovation_input", y))
    lines.append(line("innovation_coefficients", [m1, m4]))
    # The sample is observations 3 .. 29.
    lines.append(line("innovations_plain", innovations(y[3:], lags, thetas, False)))
    lines.append(line("innovations_backcast", innovations(y[3:], lags, thetas, True)))

    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "arma_reference.txt")
    with open(path, "w") as out:
        out.write("# Made by arma_reference.py; one name and its values per line.\n")
        out.write("\n".join(lines) + "\n")

main()
