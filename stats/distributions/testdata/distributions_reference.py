#!/usr/bin/env python3
"""Reference values for the fitted distributions, computed with the Python standard library only.

Maximum likelihood: the roots of the score equations of each distribution, found by Newton's
method on a profile equation in one unknown (Weibull, gamma, chi-square, extreme value) or on the
two score equations (logistic), in double precision with digamma and trigamma taken from the
50-digit functions below; standard errors from the inverse of the summed negative second
derivatives of the log density at the root. Digamma and trigamma: recurrence up to x >= 40, then
the asymptotic series with Bernoulli numbers up to B30, in 50-digit decimal arithmetic.

Writes ml_reference.csv (case,name,value) and polygamma_reference.csv (x,digamma,trigamma).
Run from this folder: python3 distributions_reference.py
"""
import csv
import math
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60


def bernoulli(count):
    """B_0 .. B_count as fractions (B_1 = -1/2)."""
    b = [Fraction(0)] * (count + 1)
    for m in range(count + 1):
        a = [Fraction(0)] * (m + 1)
        for j in range(m + 1):
            a[j] = Fraction(1, j + 1)
            for k in range(j, 0, -1):
                a[k - 1] = k * (a[k - 1] - a[k])
        b[m] = a[0]  # Akiyama-Tanigawa gives B_1 = +1/2
    b[1] = -b[1]
    return b


BERNOULLI = bernoulli(30)


def dec(f):
    return Decimal(f.numerator) / Decimal(f.denominator)


def digamma_dec(x):
    x = Decimal(x)
    shift = Decimal(0)
    while x < 40:
        shift -= 1 / x
        x += 1
    s = x.ln() - 1 / (2 * x)
    for k in range(1, 16):
        s -= dec(BERNOULLI[2 * k]) / (2 * k * x ** (2 * k))
    return s + shift


def trigamma_dec(x):
    x = Decimal(x)
    shift = Decimal(0)
    while x < 40:
        shift += 1 / (x * x)
        x += 1
    s = 1 / x + 1 / (2 * x * x)
    for k in range(1, 16):
        s += dec(BERNOULLI[2 * k]) / x ** (2 * k + 1)
    return s + shift


def digamma(x):
    return float(digamma_dec(repr(x)))


def trigamma(x):
    return float(trigamma_dec(repr(x)))


def read_column(name, column):
    with open(name) as f:
        return [float(row[column]) for row in csv.DictReader(f)]


def newton(f, df, x, steps=100):
    for _ in range(steps):
        step = f(x) / df(x)
        x -= step
        if abs(step) <= 1e-15 * abs(x):
            break
    return x


def inverse2(h):
    (a, b), (_, d) = h
    det = a * d - b * b
    return [[d / det, -b / det], [-b / det, a / det]]


def weibull(x):
    """Location 0: scale s, shape a."""
    lx = [math.log(v) for v in x]
    mlx = sum(lx) / len(x)

    def g(a):
        w = [v ** a for v in x]
        return sum(wi * li for wi, li in zip(w, lx)) / sum(w) - 1 / a - mlx

    def dg(a):
        h = 1e-6 * a
        return (g(a + h) - g(a - h)) / (2 * h)

    a = newton(g, dg, 2.0)
    s = (sum(v ** a for v in x) / len(x)) ** (1 / a)
    hss = hsa = haa = 0.0
    for v in x:
        z = v / s
        p = z ** a
        lz = math.log(z)
        hss += -(a * (1 - p) / s ** 2 - a * a * p / s ** 2)
        hsa += -(-(1 - p) / s + a * lz * p / s)
        haa += 1 / a ** 2 + p * lz * lz
    v = inverse2([[hss, hsa], [hsa, haa]])
    return {"scale": s, "shape": a, "se_scale": math.sqrt(v[0][0]), "se_shape": math.sqrt(v[1][1]),
            "loglik": sum(math.log(a / s) + (a - 1) * math.log(t / s) - (t / s) ** a for t in x)}


def gamma(x):
    """Location 0: scale s, shape r."""
    n = len(x)
    mean = sum(x) / n
    target = math.log(mean) - sum(math.log(v) for v in x) / n
    r = newton(lambda r: math.log(r) - digamma(r) - target, lambda r: 1 / r - trigamma(r), 1.0)
    s = mean / r
    hss = hsr = 0.0
    for v in x:
        z = v / s
        hss += (2 * z - r) / s ** 2
        hsr += 1 / s
    hrr = n * trigamma(r)
    var = inverse2([[hss, hsr], [hsr, hrr]])
    return {"scale": s, "shape": r, "se_scale": math.sqrt(var[0][0]),
            "se_shape": math.sqrt(var[1][1])}


def chisq(x):
    n = len(x)
    target = sum(math.log(v) for v in x) / n - math.log(2)
    half = newton(lambda h: digamma(h) - target, trigamma, sum(x) / n / 2)
    nu = 2 * half
    return {"nu": nu, "se_nu": math.sqrt(1 / (n * 0.25 * trigamma(half)))}


def logistic(x):
    n = len(x)
    mean = sum(x) / n
    sd = math.sqrt(sum((v - mean) ** 2 for v in x) / (n - 1))
    mu, s = mean, math.sqrt(3) * sd / math.pi
    for _ in range(100):
        g = [0.0, 0.0]
        h = [[0.0, 0.0], [0.0, 0.0]]
        for v in x:
            z = (v - mu) / s
            f = 1 / (1 + math.exp(-z))
            t = 1 - 2 * f
            r = f * (1 - f)
            e = -1 / s
            a = -(v - mu) / s ** 2
            g[0] += e * t
            g[1] += -((v - mu) / s ** 2) * t + e
            h[0][0] += 2 * r / s ** 2
            h[0][1] += -(t / s ** 2 + 2 * r * a / s)
            h[1][1] += -(1 / s ** 2 - 2 * a * (t / s + a * r))
        h[1][0] = h[0][1]
        inv = inverse2(h)
        d0 = inv[0][0] * g[0] + inv[0][1] * g[1]
        d1 = inv[1][0] * g[0] + inv[1][1] * g[1]
        mu += d0
        s += d1
        if abs(d0) < 1e-13 * abs(mu) and abs(d1) < 1e-13 * s:
            break
    return {"mu": mu, "s": s, "se_mu": math.sqrt(inv[0][0]), "se_s": math.sqrt(inv[1][1])}


def extreme(x, maximum):
    """Gumbel by its profile equation in s; sign +1 for the maximum, -1 for the minimum."""
    n = len(x)
    sign = 1.0 if maximum else -1.0
    mean = sum(x) / n
    sd = math.sqrt(sum((v - mean) ** 2 for v in x) / (n - 1))
    base = min(x) if maximum else max(x)

    def g(s):
        w = [math.exp(-sign * (v - base) / s) for v in x]
        return sign * (mean - sum(wi * v for wi, v in zip(w, x)) / sum(w)) - s

    def dg(s):
        h = 1e-6 * s
        return (g(s + h) - g(s - h)) / (2 * h)

    s = newton(g, dg, math.sqrt(6) * sd / math.pi)
    w = sum(math.exp(-sign * (v - base) / s) for v in x) / n
    m = base - sign * s * math.log(w)
    hmm = hms = hss = 0.0
    for v in x:
        z = (v - m) / s
        big_e = math.exp(-sign * z)
        t = 1 - big_e
        vv = -(v - m) / s ** 2
        ww = -1 / s
        hmm += ww * ww * big_e
        if maximum:
            hms += -(-t / s ** 2 - vv * ww * big_e)
            hss += -(1 / s ** 2 + 2 * vv * t / s - vv * vv * big_e)
        else:
            hms += -(t / s ** 2 - vv * ww * big_e)
            hss += -(1 / s ** 2 - 2 * t * vv / s - vv * vv * big_e)
    var = inverse2([[hmm, hms], [hms, hss]])
    return {"m": m, "s": s, "se_m": math.sqrt(var[0][0]), "se_s": math.sqrt(var[1][1])}


def weibull_fixed_scale(x, s):
    """Location 0, scale fixed: the shape's score equation by Newton."""
    def g(a):
        return sum(math.log(v / s) * (1 - (v / s) ** a) + 1 / a for v in x)

    def dg(a):
        return -sum(1 / a ** 2 + (v / s) ** a * math.log(v / s) ** 2 for v in x)

    a = newton(g, dg, 2.0)
    return {"shape": a, "se_shape": math.sqrt(1 / -dg(a)),
            "loglik": sum(math.log(a / s) + (a - 1) * math.log(t / s) - (t / s) ** a for t in x)}


def gamma_loglik(x, s, r):
    return sum((r - 1) * math.log(v) - v / s - r * math.log(s) - math.lgamma(r) for v in x)


def logistic_loglik(x, mu, s):
    return sum(-(v - mu) / s - math.log(s) - 2 * math.log1p(math.exp(-(v - mu) / s)) for v in x)


def normal_loglik(x, mu, sigma):
    return sum(-0.5 * math.log(2 * math.pi) - math.log(sigma) - 0.5 * ((v - mu) / sigma) ** 2
               for v in x)


def main():
    precip = read_column("precip.csv", "precip")
    nile = read_column("nile.csv", "nile")
    cases = [("precip_weibull", weibull(precip)), ("precip_gamma", gamma(precip)),
             ("precip_chisq", chisq(precip)), ("nile_logistic", logistic(nile)),
             ("nile_extreme_max", extreme(nile, True)), ("nile_extreme_min", extreme(nile, False)),
             ("precip_weibull_scale40", weibull_fixed_scale(precip, 40.0))]
    gamma_fit = cases[1][1]
    gamma_fit["loglik"] = gamma_loglik(precip, gamma_fit["scale"], gamma_fit["shape"])
    logistic_fit = cases[3][1]
    logistic_fit["loglik"] = logistic_loglik(nile, logistic_fit["mu"], logistic_fit["s"])
    cases.append(("nile_normal_900_170", {"loglik": normal_loglik(nile, 900.0, 170.0)}))
    with open("ml_reference.csv", "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["case", "name", "value"])
        for case, values in cases:
            for name, value in values.items():
                out.writerow([case, name, repr(value)])
    with open("polygamma_reference.csv", "w", newline="") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(["x", "digamma", "trigamma"])
        for x in ["1e-06", "0.001", "0.1", "0.5", "1", "1.5", "2", "2.5", "3.7", "4.71707972654",
                  "8.4", "8.6", "16.1275169636", "25", "100", "1000", "123456.5"]:
            out.writerow([x, repr(float(digamma_dec(x))), repr(float(trigamma_dec(x)))])


if __name__ == "__main__":
    main()
