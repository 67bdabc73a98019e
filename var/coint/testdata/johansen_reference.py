#!/usr/bin/env python3
"""Reference numbers of the Johansen test for johansen_test.cpp (standard library only).

Writes johansen_fixture.csv (three series of 90 observations, seeded: Y1 and Y3 cointegrated,
Y2 a separate random walk) when asked with --write-fixture, then reads it and prints, for each
trend case and lag count of the test table, the eigenvalues, trace and maximum-eigenvalue
statistics, log likelihoods by rank and the relation normalized on Y1 (r = 1) with its
adjustment coefficients and standard errors.

Everything is done by hand: the short-run terms are partialled out by normal equations solved
through Cholesky, the generalised symmetric eigenproblem lambda S11 b = S10 S00^-1 S01 b is
reduced by the Cholesky factor of S11 and solved by cyclic Jacobi rotations, the normalized
adjustment coefficients come from the generalised least squares of the Kronecker form.
"""
import math
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURE = os.path.join(HERE, "johansen_fixture.csv")


def write_fixture():
    rng = random.Random(20261214)
    n = 90
    y1, y2, y3 = [], [], []
    a, b, u = 0.0, 0.0, 0.0
    for t in range(n):
        b += rng.gauss(0.0, 1.0)
        a += rng.gauss(0.0, 1.0) + 0.1
        u = 0.4 * u + rng.gauss(0.0, 0.5)
        y1.append(2.0 + 0.8 * b + u)
        y2.append(a)
        y3.append(b)
    with open(FIXTURE, "w") as f:
        f.write("Y1,Y2,Y3\n")
        for t in range(n):
            f.write("%.6f,%.6f,%.6f\n" % (y1[t], y2[t], y3[t]))


def read_fixture():
    with open(FIXTURE) as f:
        next(f)
        rows = [[float(x) for x in line.split(",")] for line in f if line.strip()]
    return [[row[i] for row in rows] for i in range(3)]


def zeros(r, c):
    return [[0.0] * c for _ in range(r)]


def mat_mul(a, b):
    return [[sum(a[i][h] * b[h][j] for h in range(len(b))) for j in range(len(b[0]))]
            for i in range(len(a))]


def transpose(a):
    return [list(col) for col in zip(*a)]


def cholesky(a):
    n = len(a)
    low = zeros(n, n)
    for j in range(n):
        d = a[j][j] - sum(low[j][h] ** 2 for h in range(j))
        low[j][j] = math.sqrt(d)
        for i in range(j + 1, n):
            low[i][j] = (a[i][j] - sum(low[i][h] * low[j][h] for h in range(j))) / low[j][j]
    return low


def inverse(a):
    n = len(a)
    m = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(a)]
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        m[col], m[piv] = m[piv], m[col]
        p = m[col][col]
        m[col] = [x / p for x in m[col]]
        for r in range(n):
            if r != col:
                f = m[r][col]
                m[r] = [x - f * y for x, y in zip(m[r], m[col])]
    return [row[n:] for row in m]


def determinant(a):
    n = len(a)
    m = [row[:] for row in a]
    det = 1.0
    for col in range(n):
        piv = max(range(col, n), key=lambda r: abs(m[r][col]))
        if piv != col:
            m[col], m[piv] = m[piv], m[col]
            det = -det
        det *= m[col][col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            m[r] = [x - f * y for x, y in zip(m[r], m[col])]
    return det


def jacobi(a):
    """Eigenvalues and eigenvectors (columns) of a symmetric matrix, cyclic Jacobi."""
    n = len(a)
    a = [row[:] for row in a]
    v = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < 1e-30:
            break
        for p in range(n):
            for q in range(p + 1, n):
                if abs(a[p][q]) < 1e-300:
                    continue
                theta = (a[q][q] - a[p][p]) / (2.0 * a[p][q])
                t = (1.0 if theta >= 0 else -1.0) / (abs(theta) + math.sqrt(theta * theta + 1.0))
                c = 1.0 / math.sqrt(t * t + 1.0)
                s = t * c
                for k in range(n):
                    akp, akq = a[k][p], a[k][q]
                    a[k][p], a[k][q] = c * akp - s * akq, s * akp + c * akq
                for k in range(n):
                    apk, aqk = a[p][k], a[q][k]
                    a[p][k], a[q][k] = c * apk - s * aqk, s * apk + c * aqk
                for k in range(n):
                    vkp, vkq = v[k][p], v[k][q]
                    v[k][p], v[k][q] = c * vkp - s * vkq, s * vkp + c * vkq
    return [a[i][i] for i in range(n)], v


def residuals(y_cols, z_cols):
    if not z_cols:
        return [col[:] for col in y_cols]
    m = len(z_cols)
    zz = [[sum(x * y for x, y in zip(z_cols[i], z_cols[j])) for j in range(m)] for i in range(m)]
    zz_inv = inverse(zz)
    out = []
    for y in y_cols:
        zy = [sum(x * w for x, w in zip(z, y)) for z in z_cols]
        c = [sum(zz_inv[i][j] * zy[j] for j in range(m)) for i in range(m)]
        out.append([y[t] - sum(c[j] * z_cols[j][t] for j in range(m)) for t in range(len(y))])
    return out


def design(series, case, lags):
    """dependent, levels and short-run columns as the C++ test builds them."""
    n = len(series[0])
    first = lags + 1
    obs = range(first, n)
    diff = lambda s, t: s[t] - s[t - 1]
    dependent = [[diff(s, t) for t in obs] for s in series]
    levels = [[s[t - 1] for t in obs] for s in series]
    trend = [float(t) for t in obs]
    const = [1.0 for _ in obs]
    if case in (1, 2):  # D, E: trend in the levels list
        levels.append(trend)
    if case != 3:  # every case but A: constant in the levels list
        levels.append(const)
    short = [[diff(s, t - j) for t in obs] for s in series for j in range(1, lags + 1)]
    if case in (0, 1, 2):
        short.append(const)
    if case == 2:
        short.append(trend)
    return dependent, levels, short


def johansen(series, case, lags):
    k = len(series)
    s = k + 1 if case in (1, 4) else k
    dependent, levels, short = design(series, case, lags)
    t_obs = len(dependent[0])
    r0 = residuals(dependent, short)
    r1 = residuals(levels[:s], short)
    mom = lambda a, b: [[sum(x * y for x, y in zip(p, q)) / t_obs for q in b] for p in a]
    s00, s11, s01 = mom(r0, r0), mom(r1, r1), mom(r0, r1)
    s10 = transpose(s01)
    low = cholesky(s11)
    low_inv = inverse(low)
    c = mat_mul(mat_mul(mat_mul(mat_mul(low_inv, s10), inverse(s00)), s01), transpose(low_inv))
    values, vectors = jacobi(c)
    order = sorted(range(s), key=lambda i: -values[i])
    values = [values[i] for i in order]
    v = [[vectors[row][i] for i in order] for row in range(s)]
    for col in range(s):
        big = max(range(s), key=lambda row: (abs(v[row][col]), -row))
        if v[big][col] < 0:
            for row in range(s):
                v[row][col] = -v[row][col]
    beta = mat_mul(transpose(low_inv), v)
    ln2pi = math.log(2 * math.pi)
    ll0 = -t_obs / 2 * (k + k * ln2pi + math.log(determinant(s00)))
    lls = [ll0]
    for r in range(1, k + 1):
        lls.append(lls[-1] - t_obs / 2 * math.log(1 - values[r - 1]))
    trace = [-t_obs * sum(math.log(1 - values[j]) for j in range(r, k)) for r in range(k)]
    maxeig = [-t_obs * math.log(1 - values[r]) for r in range(k)]
    # Relation normalized on the first series (r = 1) and its adjustment by the GLS form.
    r = 1
    nb = [beta[row][0] / beta[0][0] for row in range(s)]
    bmat = [[sum(nb[h] * s11[h][g] * nb[g] for h in range(s) for g in range(s))]]
    s01b = [[sum(s01[i][h] * nb[h] for h in range(s))] for i in range(k)]
    omega = [[s00[i][j] - s01b[i][0] * s01b[j][0] / bmat[0][0] for j in range(k)] for i in range(k)]
    om_inv = inverse(omega)
    vec_s10 = [s10[h][j] for j in range(k) for h in range(s)]
    y = [sum(om_inv[i][j] * sum(nb[h] * vec_s10[j * s + h] for h in range(s)) for j in range(k))
         for i in range(k)]
    kron = [[om_inv[i][j] * bmat[0][0] for j in range(k)] for i in range(k)]
    alpha = [sum(inverse(kron)[i][j] * y[j] for j in range(k)) for i in range(k)]
    p = len(short) + r
    info = sum(alpha[i] * om_inv[i][j] * alpha[j] for i in range(k) for j in range(k))
    s22 = [[s11[r + u][r + w] for w in range(s - r)] for u in range(s - r)]
    cov_beta = inverse([[info * x for x in row] for row in s22])
    se_beta = [0.0] + [math.sqrt(cov_beta[u][u] / (t_obs - p)) for u in range(s - r)]
    se_alpha = [math.sqrt(omega[i][i] / bmat[0][0] / (t_obs - p)) for i in range(k)]
    ll1 = -t_obs / 2 * (k * (1 + ln2pi) + math.log(determinant(omega)))
    return dict(T=t_obs, s00=s00, s01=s01, beta_all=beta, values_all=values, short=len(short),
                beta1=[beta[row][0] for row in range(s)], values=values[:k], trace=trace, maxeig=maxeig, ll=lls, beta=nb,
                alpha=alpha, se_beta=se_beta, se_alpha=se_alpha, ll1=ll1)


# ln 2 pi of the five-model summary: of the 12-digit value of 2 pi.
LOG_TWO_PI_12 = math.log(6.28318530718)


def summary(series, lags):
    """Per model (case code 0-4) and rank 0..k: log likelihood from the eigenvalues, AIC and SC
    with ln det Omega from the direct determinant of S00 - alpha_r alpha_r' (alpha = S01 beta,
    moments over T) at ranks 1..k and ln det S00 at rank 0; np = k^2 L + 2kr + the model's
    deterministic terms; trace and maximum-eigenvalue statistics from the log likelihoods."""
    k = len(series)
    out = {}
    for case in range(5):
        res = johansen(series, case, lags)
        t_obs, s00, s01, beta = res["T"], res["s00"], res["s01"], res["beta_all"]
        s = len(beta)
        alpha = mat_mul(s01, beta)
        ld = math.log(determinant(s00))
        ll, aic, sc = [], [], []
        for j in range(k + 1):
            if j >= 1:
                ld += math.log(1 - res["values_all"][j - 1])
            ll.append((k * LOG_TWO_PI_12 + ld + k) * -t_obs * 0.5)
            np_ = k * k * lags + 2 * k * j
            np_ += k if case in (0, 1, 2) else 0
            np_ += j if case in (1, 4) else 0
            np_ += k if case == 2 else 0
            if j == 0:
                ln_omega = math.log(determinant(s00))
            else:
                omega = [[s00[a][b] - sum(alpha[a][h] * alpha[b][h] for h in range(j))
                          for b in range(k)] for a in range(k)]
                ln_omega = math.log(determinant(omega))
            fit = k * (1 + LOG_TWO_PI_12) + ln_omega
            aic.append(np_ * 2 / t_obs + fit)
            sc.append(math.log(t_obs) * np_ / t_obs + fit)
        trace = [2 * (ll[k] - ll[j]) for j in range(k)]
        maxeig = [2 * (ll[j + 1] - ll[j]) for j in range(k)]
        out[case] = dict(T=t_obs, ll=ll, aic=aic, sc=sc, trace=trace, maxeig=maxeig)
    return out


def main():
    if "--summary" in sys.argv:
        fmt = lambda xs: "{" + ", ".join("%.12g" % x for x in xs) + "}"
        for lags in (1, 0):
            res = summary(read_fixture(), lags)
            for case in range(5):
                r = res[case]
                print("summary lags %d case %d T %d" % (lags, case, r["T"]))
                for key in ("ll", "aic", "sc", "trace", "maxeig"):
                    print("  %-6s %s" % (key, fmt(r[key])))
        return
    if "--write-fixture" in sys.argv:
        write_fixture()
    series = read_fixture()
    fmt = lambda xs: "{" + ", ".join("%.10g" % x for x in xs) + "}"
    for case, lags in [(0, 1), (1, 2), (2, 1), (3, 0), (4, 1)]:
        res = johansen(series, case, lags)
        print("case %d lags %d T %d" % (case, lags, res["T"]))
        for key in ("beta1", "values", "trace", "maxeig", "ll", "beta", "alpha", "se_beta", "se_alpha"):
            print("  %-8s %s" % (key, fmt(res[key])))
        print("  ll1      %.10g" % res["ll1"])


if __name__ == "__main__":
    main()
