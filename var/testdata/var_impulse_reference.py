#!/usr/bin/env python3
"""Hand computation of the impulse types statsmodels does not have, for var/var_impulse_test.cpp:
MLECHOL (the Cholesky factor times sqrt((T - k)/T)), NONORT (diag(sqrt(Sigma_ii))), GEN
(Sigma_.j / sqrt(Sigma_jj), Pesaran and Shin 1998) and two user matrices, on the committed
fixture var_estimation_fixture.csv and `var v1.ls 1 2 y1 y2 y3` (T = 60, k = 7). The Cholesky,
unit, accumulated and reordered responses, their standard errors, the decomposition and the
long-run responses come from statsmodels (var_statsmodels.py).
The coefficients and Sigma = E'E/(T - k) are solved exactly in rationals by
var_estimation_reference.py, then in floats:
  responses R_h = Phi_h F, Phi_0 = I, Phi_h = sum_l A_l Phi_{h-l} (h = 0 .. 9), F the impact;
  their delta-method standard errors (Luetkepohl 2005, 3.7) for each type (name_se), H x n^2:
  the coefficient term exact, the factor term by central differences of the impact matrix.
Output: var_impulse_reference.csv, one line per case: name, rows, columns, values row by row.
Standard library only.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import var_estimation_reference as est  # noqa: E402
from fractions import Fraction  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
N, H = 3, 10
USER3 = [[1.0, 0.0, 0.0], [0.5, 2.0, 0.0], [-0.25, 0.5, 1.5]]
USER1 = [[1.0], [-0.5], [2.0]]


def estimate():
    data = est.read()
    rows = range(2, len(data))
    x = [[data[t - lag][v] for v in range(N) for lag in (1, 2)] + [Fraction(1)] for t in rows]
    T, k = len(x), len(x[0])
    xtx = [[sum(r[i] * r[j] for r in x) for j in range(k)] for i in range(k)]
    coefficients, residuals = [], []
    for e in range(N):
        y = [data[t][e] for t in rows]
        b = est.solve(xtx, [sum(r[i] * yt for r, yt in zip(x, y)) for i in range(k)])
        coefficients.append(b)
        residuals.append([yt - sum(bi * ri for bi, ri in zip(b, r)) for r, yt in zip(x, y)])
    sigma = [[float(sum(a * b for a, b in zip(residuals[i], residuals[j])) / (T - k))
              for j in range(N)] for i in range(N)]
    # A[l][e][v]: row v*2 + l of equation e.
    a = [[[float(coefficients[e][v * 2 + l]) for v in range(N)] for e in range(N)] for l in range(2)]
    inv = [[float(v) for v in row] for row in est.inverse(xtx)]
    return T, k, a, sigma, inv


def matmul(a, b):
    return [[sum(a[i][m] * b[m][j] for m in range(len(b))) for j in range(len(b[0]))]
            for i in range(len(a))]


def transpose(a):
    return [list(r) for r in zip(*a)]


def chol(s):
    n = len(s)
    low = [[0.0] * n for _ in range(n)]
    for j in range(n):
        d = s[j][j] - sum(low[j][m] ** 2 for m in range(j))
        low[j][j] = math.sqrt(d)
        for i in range(j + 1, n):
            low[i][j] = (s[i][j] - sum(low[i][m] * low[j][m] for m in range(j))) / low[j][j]
    return low


def phis(a):
    out = [[[float(i == j) for j in range(N)] for i in range(N)]]
    for h in range(1, H):
        total = [[0.0] * N for _ in range(N)]
        for l in range(2):
            if h - l - 1 >= 0:
                prod = matmul(a[l], out[h - l - 1])
                total = [[total[i][j] + prod[i][j] for j in range(N)] for i in range(N)]
        out.append(total)
    return out


def by_shock(responses):
    """H x n^2: row h, column s*n + j = response of j to shock s."""
    cols = len(responses[0][0])
    return [[responses[h][j][s] for s in range(cols) for j in range(N)] for h in range(H)]


def response_std_errors(T, k, a, sigma, inv):
    """Delta-method standard errors of the responses, H x n^2 in the by-shock layout:
    var(theta) = g_a' Cov(alpha) g_a + g_s' Cov(vech Sigma) g_s, with
    Cov(A_l(e, v), A_m(e', v')) = Sigma_ee' (X'X)^-1_(v l),(v' m) and
    Cov(sigma_ij, sigma_kl) = (sigma_ik sigma_jl + sigma_il sigma_jk) / T.
    g_a is exact (forward recursion of dPhi_h / dA_l(e, v)); g_s by central differences
    of the impact matrix in vech Sigma (a fixed impact matrix has none)."""
    lags = (1, 2)
    coefs = [(l, e, v) for l in range(len(lags)) for e in range(N) for v in range(N)]

    def dphi(pa):
        """d[h][(l, e, v)] = dPhi_h / dA_l(e, v)."""
        phi = phis(pa)
        d = [{c: [[0.0] * N for _ in range(N)] for c in coefs}]
        for h in range(1, H):
            cur = {}
            for c in coefs:
                l0, e0, v0 = c
                total = [[0.0] * N for _ in range(N)]
                for li, lag in enumerate(lags):
                    if h - lag < 0:
                        continue
                    prod = matmul(pa[li], d[h - lag][c])
                    for i in range(N):
                        for j in range(N):
                            total[i][j] += prod[i][j]
                    if li == l0:
                        for j in range(N):
                            total[e0][j] += phi[h - lag][v0][j]
                cur[c] = total
            d.append(cur)
        return phi, d

    vech = [(i, j) for j in range(N) for i in range(j, N)]
    scale = math.sqrt((T - k) / T)

    def impact_of(kind, s):
        if kind == "mlechol":
            return [[v * scale for v in row] for row in chol(s)]
        if kind == "nonort":
            return [[math.sqrt(s[i][i]) if i == j else 0.0 for j in range(N)] for i in range(N)]
        if kind == "gen":
            return [[s[i][j] / math.sqrt(s[j][j]) for j in range(N)] for i in range(N)]
        if kind == "unit":
            return [[float(i == j) for j in range(N)] for i in range(N)]
        if kind == "user3":
            return USER3
        return [[USER1[i][0], 0.0, 0.0] for i in range(N)]

    def one(kind, pa, s, pinv):
        phi, d = dphi(pa)
        f = impact_of(kind, s)
        fixed = kind in ("unit", "user3", "user1")
        step = 1e-6
        dfs = {}
        if not fixed:
            for (i, j) in vech:
                up = [row[:] for row in s]
                down = [row[:] for row in s]
                for s_, sign in ((up, 1), (down, -1)):
                    s_[i][j] += sign * step
                    if i != j:
                        s_[j][i] += sign * step
                fu, fd = impact_of(kind, up), impact_of(kind, down)
                dfs[(i, j)] = [[(fu[r][c] - fd[r][c]) / (2 * step) for c in range(N)]
                               for r in range(N)]
        rows = []
        for h in range(H):
            ph, dh = phi[h], d[h]
            row = []
            for sh in range(N):
                for x in range(N):
                    ga = {c: sum(dh[c][x][m] * f[m][sh] for m in range(N)) for c in coefs}
                    var_a = 0.0
                    for c1 in coefs:
                        if ga[c1] == 0.0:
                            continue
                        for c2 in coefs:
                            var_a += (ga[c1] * ga[c2] * s[c1[1]][c2[1]]
                                      * pinv[c1[2] * 2 + c1[0]][c2[2] * 2 + c2[0]])
                    var_s = 0.0
                    if not fixed:
                        gs = {q: sum(ph[x][m] * dfs[q][m][sh] for m in range(N)) for q in vech}
                        for q1 in vech:
                            for q2 in vech:
                                (i, j), (kk, ll) = q1, q2
                                cov = s[i][kk] * s[j][ll] + s[i][ll] * s[j][kk]
                                var_s += gs[q1] * gs[q2] * cov
                        var_s /= T
                    row.append(math.sqrt(max(var_a + var_s, 0.0)))
            rows.append(row)
        return rows

    out = {}
    for kind in ("mlechol", "nonort", "gen", "user3", "user1"):
        out[kind + "_se"] = one(kind, a, sigma, inv)
    return out


def main():
    T, k, a, sigma, inv = estimate()
    phi = phis(a)
    p = chol(sigma)
    cases = {}
    impacts = {
        "mlechol": [[v * math.sqrt((T - k) / T) for v in row] for row in p],
        "nonort": [[math.sqrt(sigma[i][i]) if i == j else 0.0 for j in range(N)] for i in range(N)],
        "gen": [[sigma[i][j] / math.sqrt(sigma[j][j]) for j in range(N)] for i in range(N)],
        "user3": USER3,
        "user1": [[USER1[i][0], 0.0, 0.0] for i in range(N)],
    }
    for name, impact in impacts.items():
        cases[name] = by_shock([matmul(phi[h], impact) for h in range(H)])
    cases.update(response_std_errors(T, k, a, sigma, inv))
    with open(os.path.join(HERE, "var_impulse_reference.csv"), "w") as out:
        for name, matrix in cases.items():
            values = [v for row in matrix for v in row]
            out.write("%s,%d,%d,%s\n" % (name, len(matrix), len(matrix[0]),
                                         ",".join("%.17g" % v for v in values)))


if __name__ == "__main__":
    main()
