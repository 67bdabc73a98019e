#!/usr/bin/env python3
"""Writes distribution_grid.csv: reference values of the distribution families.

Every value is computed with mpmath at 60 significant digits from the
regularized incomplete gamma function (its series below the mean, Legendre's
continued fraction above) and incomplete beta function (Gauss hypergeometric
series on the side of the mean where it converges), never from
double-precision routines. Quantiles are roots of those
functions, found by a bracketed Newton iteration in the logarithm of the
smaller tail at the same precision. Points are the doubles nearest the
reference quantiles, and the cdf, upper tail and density are evaluated again
at that exact double, so each row is self-consistent.

Run once by a developer (python3 make_distribution_grid.py > distribution_grid.csv);
the tests read only the CSV.
"""
import sys
import mpmath as m

m.mp.dps = 60
mpf = m.mpf

PROBABILITIES = ['1e-300', '1e-100', '1e-12', '0.025', '0.5', '0.975', '1-1e-12']


def probability(text):
    # The double the tests pass, taken exactly.
    value = 1.0 - 1e-12 if text == '1-1e-12' else float(text)
    return mpf(value), 1 - mpf(value)


def series_terms(z, c, d):
    """Terms the positive series sum (c)_n/(d)_n z^n needs to reach 1e-60 of its sum."""
    z, c, d = float(z), float(c), float(d)
    if z >= 1:
        return float('inf')
    peak = max(0.0, (z * c - d) / (1 - z))  # terms rise until about here
    ratio = z * (c + peak + 1) / (d + peak + 1)
    return peak + 140 / max(1 - ratio, 1e-300)


def positive_series(z, c, d):
    term, total, n = mpf(1), mpf(1), 0
    eps = mpf(10)**-(m.mp.dps - 5)
    while True:
        term *= z * (c + n) / (d + n)
        total += term
        n += 1
        if term < eps * total and z * (c + n) < d + n:
            return total


# Shapes above this are past the reach of the series at 60 digits (their terms
# number up to the shape times x): their tails are integrals of the density
# instead.
SERIES_REACH = mpf('1e9')


def tail_integral(log_density, x, direction, mode, width, lo, hi):
    """The integral of exp(log_density) from x away from the mode (direction
    -1 down to lo, +1 up to hi), at 90 digits by tanh-sinh quadrature over
    pieces that double in length from about the density's own scale at x,
    until the density has fallen by e^-300."""
    with m.workdps(90):
        x, mode, width = mpf(x), mpf(mode), mpf(width)
        # Beyond the mode the density falls off over width^2 / distance.
        distance = abs(x - mode)
        step = width if distance <= width else width * width / distance
        top = log_density(x)
        points = [x]
        k = mpf(1)
        while True:
            point = x + direction * step * k
            if (direction < 0 and point <= lo) or (direction > 0 and point >= hi):
                points.append(lo if direction < 0 else hi)
                break
            points.append(point)
            if log_density(point) < top - 300:
                break
            k *= 2
        if direction < 0:
            points.reverse()
        # The integrand is scaled to 1 at x, as the quadrature's tolerance is
        # absolute.
        return m.exp(top) * m.quad(lambda t: m.exp(log_density(t) - top), points)


def integral_tails(log_density, x, mode, width, lo, hi):
    """(lower, upper) of a unimodal density: the tail on the far side of x
    from the mode by quadrature, the other as its complement."""
    with m.workdps(90):
        if x <= mode:
            lower = tail_integral(log_density, x, -1, mode, width, lo, hi)
            return +lower, 1 - lower
        upper = tail_integral(log_density, x, 1, mode, width, lo, hi)
        return 1 - upper, +upper


def large_beta_tails(x, a, b, y):
    """(I_x(a, b), 1 - I_x(a, b)) for a shape past SERIES_REACH and the other at
    least 1 (a density with its mode inside), with y = 1 - x."""
    with m.workdps(90):
        a, b = mpf(a), mpf(b)
        log_b = m.loggamma(a) + m.loggamma(b) - m.loggamma(a + b)

        def log_density(t):
            return (a - 1) * m.log(t) + (b - 1) * m.log1p(-t) - log_b
        mode = (a - 1) / (a + b - 2)
        width = m.sqrt(a * b / (a + b + 1)) / (a + b)
        # x is taken from y where y is the smaller, so the given digits count.
        xw = mpf(x) if y is None or mpf(y) > mpf(1) / 2 else 1 - mpf(y)
        return integral_tails(log_density, xw, mode, width, mpf(0), mpf(1))


def beta_tails(x, a, b, y=None):
    """(I_x(a, b), 1 - I_x(a, b)): A&S 26.5.23, I_x(a, b) = x^a y^b / (a B(a, b))
    times the positive series sum (a + b)_n/(a + 1)_n x^n, at whichever end (x
    for the lower tail, y = 1 - x for the upper) needs fewer terms; the other
    tail is the complement, taken at the precision its size needs. y = 1 - x
    may be given when it is known exactly."""
    x, a, b = mpf(x), mpf(a), mpf(b)
    exact_y = y
    if (max(a, b) > SERIES_REACH and min(a, b) >= 1 and 0 < x and
            (x < 1 or (y is not None and y > 0))):
        return large_beta_tails(x, a, b, y)
    if x <= 0:
        return mpf(0), mpf(1)
    if x >= 1 and (y is None or y <= 0):
        return mpf(1), mpf(0)
    at_lower = series_terms(x, a + b, a + 1) <= series_terms(1 - x, a + b, b + 1)
    digits = 60
    while True:
        with m.workdps(digits):
            # The smaller of x and y is taken as given, the other as its exact
            # complement, so that the two tails add up to 1 at every precision.
            if exact_y is not None and exact_y <= mpf(1) / 2:
                y = +exact_y
                xw = 1 - y
            else:
                xw = x
                y = 1 - x
            log_b = m.loggamma(a) + m.loggamma(b) - m.loggamma(a + b)
            front = m.exp(a * m.log(xw) + b * m.log(y) - log_b)
            if at_lower:
                tail = front / a * positive_series(xw, a + b, a + 1)
            else:
                tail = front / b * positive_series(y, a + b, b + 1)
            other = 1 - tail
            # The complement is good once it lies 50 digits above the noise.
            lost = int(-m.log10(other)) if other > 0 else digits
            if lost <= digits - 50:
                return (+tail, +other) if at_lower else (+other, +tail)
            digits = max(2 * digits, digits + 60 + lost)


def beta_log_density(x, a, b):
    x, a, b = mpf(x), mpf(a), mpf(b)
    return ((a - 1) * m.log(x) + (b - 1) * m.log(1 - x) - m.loggamma(a) - m.loggamma(b) +
            m.loggamma(a + b))


def gamma_tails(a, x):
    """(P(a, x), Q(a, x)): below x = a the series of A&S 6.5.29, above it
    Legendre's continued fraction (A&S 6.5.31), summed at 60 digits."""
    a, x = mpf(a), mpf(x)
    if x <= 0:
        return mpf(0), mpf(1)
    if a > SERIES_REACH:
        with m.workdps(90):
            log_gamma = m.loggamma(a)
            return integral_tails(lambda t: (a - 1) * m.log(t) - t - log_gamma, x, a - 1,
                                  m.sqrt(a), mpf(0), m.inf)
    log_front = a * m.log(x) - x - m.loggamma(a)
    eps = mpf(10)**-55
    if x < a:
        term, total, n = mpf(1), mpf(1), 0
        while term > eps * total:
            n += 1
            term *= x / (a + n)
            total += term
        lower = m.exp(log_front) * total / a
        return lower, 1 - lower
    # Modified Lentz evaluation of 1/(x + 1 - a - 1 (1 - a)/(x + 3 - a - ...)).
    tiny = mpf(10)**-300
    b = x + 1 - a
    c, d = 1 / tiny, 1 / b
    h, i = d, 0
    while True:
        i += 1
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = tiny if d == 0 else d
        c = b + an / c
        c = tiny if c == 0 else c
        d = 1 / d
        change = d * c
        h *= change
        if abs(change - 1) < eps:
            break
    upper = m.exp(log_front) * h
    return 1 - upper, upper


def inside(lo, hi, x):
    """x when it lies in the bracket, else a point splitting it."""
    if x is not None and lo < x < hi:
        return x
    if lo == -m.inf:
        return hi - max(1, 2 * abs(hi))
    if hi == m.inf:
        return lo + max(1, 2 * abs(lo))
    if lo == 0:
        return hi * mpf(10)**-20
    if lo > 0 and hi > 4 * lo:
        return m.sqrt(lo * hi)
    return (lo + hi) / 2


def solve(tails, log_density, p, q, lo, hi, guess):
    """The point with lower tail p (upper tail q), lo < point < hi; None when
    it lies below the smallest double."""
    on_lower = p <= q
    target = p if on_lower else q
    positive = lo >= 0
    x = mpf(guess)
    for _ in range(2000):
        x = inside(lo, hi, x)
        if 0 < x < mpf('1e-320') or (0 <= lo and hi < mpf('1e-320')):
            return None
        lower, upper = tails(x)
        tail = lower if on_lower else upper
        if (tail < target) == on_lower:
            lo = x
        else:
            hi = x
        if tail <= 0:
            x = None
            continue
        slope = m.exp(log_density(x)) / tail * (1 if on_lower else -1)
        if positive:
            # On a positive support the step is taken in log x, exact for a
            # power-law tail.
            step = (m.log(tail) - m.log(target)) / (slope * x)
            x = x * m.exp(-step)
            if abs(step) <= mpf(10)**-40:
                return x
            continue
        step = (m.log(tail) - m.log(target)) / slope
        x = x - step
        if abs(step) <= abs(x) * mpf(10)**-40:
            return x
    raise RuntimeError('no convergence')


def fmt(value):
    if value is None:
        return ''
    return m.nstr(value, 20, min_fixed=1, max_fixed=0) if value != 0 else '0'


ROWS = []


def row(family, p1, p2, ptext, x, cdf, upper, density, quantile):
    ROWS.append([family, repr(p1), repr(p2), ptext, repr(float(x)), fmt(cdf), fmt(upper),
                 fmt(density), fmt(quantile)])


def continuous(family, p1, p2, tails, log_density, lo, hi, guess):
    """Rows at every probability: the quantile, then the tails and density at it."""
    sys.stderr.write('%s %r %r\n' % (family, p1, p2))
    for ptext in PROBABILITIES:
        p, q = probability(ptext)
        quantile = solve(tails, log_density, p, q, mpf(lo), mpf(hi), guess(p, q))
        if quantile is None or abs(quantile) > mpf('1e300'):
            continue  # the quantile is not a double
        x = float(quantile)
        lower, upper = tails(mpf(x))
        row(family, p1, p2, ptext, x, lower, upper, m.exp(log_density(mpf(x))), quantile)


def add_gamma(family, scale, shape):
    s, r = mpf(scale), mpf(shape)
    continuous(family, scale, shape, lambda x: gamma_tails(r, x / s),
               lambda x: (r - 1) * m.log(x) - x / s - r * m.log(s) - m.loggamma(r), 0, m.inf,
               lambda p, q: s * r)


def add_beta(a, b):
    continuous('beta', a, b, lambda x: beta_tails(x, a, b), lambda x: beta_log_density(x, a, b),
               0, 1, lambda p, q: mpf(a) / (a + b))


def add_t(df):
    d = mpf(df)

    def tails(t):
        if d > SERIES_REACH:
            # The series at y = t^2/(d + t^2) needs about d y terms.
            return integral_tails(log_density, t, mpf(0), mpf(1), -m.inf, m.inf)
        lower, upper = beta_tails(d / (d + t * t), d / 2, mpf(1) / 2, t * t / (d + t * t))
        if t >= 0:
            return 1 - lower / 2, lower / 2
        return lower / 2, 1 - lower / 2

    def log_density(t):
        return (m.loggamma((d + 1) / 2) - m.loggamma(d / 2) - m.log(d * m.pi) / 2 -
                (d + 1) / 2 * m.log1p(t * t / d))
    continuous('t', df, 0, tails, log_density, -m.inf, m.inf, lambda p, q: mpf(0))


def add_f(df1, df2):
    d1, d2 = mpf(df1), mpf(df2)

    def tails(x):
        return beta_tails(d1 * x / (d1 * x + d2), d1 / 2, d2 / 2, d2 / (d1 * x + d2))

    def log_density(x):
        return ((d1 / 2) * m.log(d1 / d2) + (d1 / 2 - 1) * m.log(x) -
                (d1 + d2) / 2 * m.log1p(d1 * x / d2) - m.loggamma(d1 / 2) - m.loggamma(d2 / 2) +
                m.loggamma((d1 + d2) / 2))
    continuous('f', df1, df2, tails, log_density, 0, m.inf, lambda p, q: mpf(1))


def add_normal():
    continuous('normal', 0, 0, lambda x: (m.ncdf(x), m.ncdf(-x)),
               lambda x: -x * x / 2 - m.log(2 * m.pi) / 2, -m.inf, m.inf, lambda p, q: mpf(0))


def add_ged(r):
    r = mpf(r)
    scale = m.sqrt(m.gamma(1 / r) / m.gamma(3 / r))  # unit variance

    def tails(x):
        half = gamma_tails(1 / r, (abs(x) / scale)**r)[1] / 2
        return (1 - half, half) if x >= 0 else (half, 1 - half)

    def log_density(x):
        return m.log(r) - m.log(2 * scale) - m.loggamma(1 / r) - (abs(x) / scale)**r
    continuous('ged', float(r), 0, tails, log_density, -m.inf, m.inf, lambda p, q: mpf(0))


def add_closed_forms():
    # Exponential (mean 2), lognormal (0.5, 1.5), Weibull (scale 2, shape 0.5),
    # Pareto (1, 3), logistic, extreme value (minimum), Laplace.
    mean = mpf(2)
    continuous('exponential', 2.0, 0, lambda x: (-m.expm1(-x / mean), m.exp(-x / mean)),
               lambda x: -x / mean - m.log(mean), 0, m.inf, lambda p, q: mean)
    mu, sigma = mpf('0.5'), mpf('1.5')
    continuous('lognormal', 0.5, 1.5,
               lambda x: (m.ncdf((m.log(x) - mu) / sigma), m.ncdf((mu - m.log(x)) / sigma)),
               lambda x: -((m.log(x) - mu) / sigma)**2 / 2 - m.log(x * sigma * m.sqrt(2 * m.pi)),
               0, m.inf, lambda p, q: m.exp(mu))
    b, c = mpf(2), mpf('0.5')
    continuous('weibull', 2.0, 0.5, lambda x: (-m.expm1(-(x / b)**c), m.exp(-(x / b)**c)),
               lambda x: (c - 1) * m.log(x) + m.log(c) - c * m.log(b) - (x / b)**c, 0, m.inf,
               lambda p, q: b)
    k, a = mpf(1), mpf(3)
    continuous('pareto', 1.0, 3.0, lambda x: (-m.expm1(a * m.log(k / x)), (k / x)**a),
               lambda x: m.log(a) + a * m.log(k) - (a + 1) * m.log(x), 1, m.inf,
               lambda p, q: mpf(2))
    continuous('logistic', 0, 0, lambda x: (1 / (1 + m.exp(-x)), 1 / (1 + m.exp(x))),
               lambda x: -x - 2 * m.log1p(m.exp(-x)), -m.inf, m.inf, lambda p, q: mpf(0))
    continuous('extremevalue', 0, 0, lambda x: (-m.expm1(-m.exp(x)), m.exp(-m.exp(x))),
               lambda x: x - m.exp(x), -m.inf, m.inf, lambda p, q: mpf(0))
    continuous('laplace', 0, 0,
               lambda x: (m.exp(x) / 2, 1 - m.exp(x) / 2) if x < 0 else
               (1 - m.exp(-x) / 2, m.exp(-x) / 2),
               lambda x: -abs(x) - m.log(2), -m.inf, m.inf, lambda p, q: mpf(0))
    # Cauchy (location 1, scale 2): the quantile only.
    for ptext in PROBABILITIES:
        p, q = probability(ptext)
        # tan(pi (p - 1/2)) = -cot(pi p) = cot(pi q): the tail probability
        # itself goes into the cotangent, as p - 1/2 would lose a tiny one.
        quantile = 1 + 2 * (-m.cot(m.pi * p) if p <= q else m.cot(m.pi * q))
        row('cauchy', 1.0, 2.0, ptext, float(quantile), None, None, None, quantile)


def discrete(family, p1, p2, cdf_tails, log_mass, ks):
    """Rows at given points (tails and mass) and at every probability (quantile)."""
    for k in ks:
        lower, upper = cdf_tails(mpf(k))
        row(family, p1, p2, '', k, lower, upper, m.exp(log_mass(mpf(k))), None)
    for ptext in PROBABILITIES:
        p, q = probability(ptext)
        if family == 'poisson' and (ptext == '1e-300' or ptext == '1e-100'):
            continue
        # The smallest k with cdf(k) >= p, by doubling and bisection; a cdf
        # within 1e-45 of p (an exact tie such as P(X <= 1) = 1/2 for the
        # negative binomial with n = 2, p = 1/2, summed at 60 digits) reaches it.
        reach = p * (1 - mpf(10)**-45)
        hi = 1
        while cdf_tails(mpf(hi))[0] < reach:
            hi *= 2
        lo = -1
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if cdf_tails(mpf(mid))[0] >= reach:
                hi = mid
            else:
                lo = mid
        row(family, p1, p2, ptext, hi, None, None, None, mpf(hi))


def add_discrete():
    def binomial(n, pr):
        n, pr = mpf(n), mpf(pr)

        def tails(k):
            if k < 0:
                return mpf(0), mpf(1)
            if k >= n:
                return mpf(1), mpf(0)
            return beta_tails(1 - pr, n - k, k + 1, pr)
        return tails, lambda k: (m.log(m.binomial(n, k)) + k * m.log(pr) + (n - k) * m.log1p(-pr))
    for n, pr, ks in [(10, 0.3, [0, 3, 9]), (1000, 1e-3, [0, 1, 12]),
                      (1000000, 0.5, [498000, 500000, 502500]),
                      (1e10, 0.5, [4999900000, 5000000000, 5000300000])]:
        tails, mass = binomial(n, pr)
        discrete('binomial', float(n), pr, tails, mass, ks)

    def poisson(lam):
        lam = mpf(lam)
        return (lambda k: (gamma_tails(k + 1, lam)[1], gamma_tails(k + 1, lam)[0]) if k >= 0 else
                (mpf(0), mpf(1)), lambda k: k * m.log(lam) - lam - m.loggamma(k + 1))
    for lam, ks in [(0.1, [0, 2, 10]), (3.0, [0, 3, 20]), (100.0, [10, 100, 160]),
                    (1e4, [9500, 10000, 10600]), (1e8, [99990000, 100000000, 100050000])]:
        tails, mass = poisson(lam)
        discrete('poisson', lam, 0.0, tails, mass, ks)

    def negative_binomial(n, pr):
        n, pr = mpf(n), mpf(pr)
        return (lambda k: beta_tails(pr, n, k + 1, 1 - pr) if k >= 0 else (mpf(0), mpf(1)),
                lambda k: (k * m.log1p(-pr) + n * m.log(pr) + m.loggamma(k + n) - m.loggamma(n) -
                           m.loggamma(k + 1)))
    for n, pr, ks in [(2.0, 0.5, [0, 2, 30]), (0.5, 0.01, [0, 40, 2000]),
                      (1e4, 0.9, [900, 1111, 1300])]:
        tails, mass = negative_binomial(n, pr)
        discrete('negativebinomial', n, pr, tails, mass, ks)


def main():
    add_normal()
    for df in [0.1, 1.0, 2.0, 7.5, 100.0, 1e4, 1e6, 1e8]:
        add_gamma('chisquare', 2.0, df / 2)
    for scale, shape in [(0.5, 0.1), (3.0, 1.0), (0.5, 3.5), (2.0, 1e8)]:
        add_gamma('gamma', scale, shape)
    for df in [0.1, 1.0, 3.0, 30.0, 1e4, 1e6, 1e8]:
        add_t(df)
    for df1, df2 in [(1.0, 1.0), (3.0, 20.0), (0.5, 7.0), (10.0, 1e4), (1e6, 1e6), (1e8, 5.0),
                     (1e12, 5.0), (3.0, 1e15)]:
        add_f(df1, df2)
    for a, b in [(0.1, 0.1), (0.5, 2.5), (2.0, 3.0), (300.0, 2.5), (1e4, 1e4), (0.5, 1e8),
                 (1e8, 3.0), (1e8, 1e8), (1e10, 1e10), (1e12, 1e12), (1e15, 1e15), (1e10, 1e15),
                 (1.5, 1e12), (1e15, 3.0)]:
        add_beta(a, b)
    for r in [0.5, 1.0, 1.5, 2.0, 5.0]:
        add_ged(r)
    add_closed_forms()
    add_discrete()
    out = sys.stdout
    out.write('# Reference values of the distribution families, written by\n')
    out.write('# make_distribution_grid.py (mpmath %s, 60 digits).\n' % m.__version__)
    out.write('family,parameter1,parameter2,probability,x,cdf,upper,density,quantile\n')
    for r in ROWS:
        out.write(','.join(r) + '\n')


if __name__ == '__main__':
    main()
