#!/usr/bin/python3
# lutkepohl_e1_normality.py: reference figures of the residual normality and heteroskedasticity
# views of a VAR on the West German data of Lutkepohl (2005), Table E.1 (lutkepohl_e1.csv, as
# lutkepohl_e1_diagnostics.py writes it from statsmodels' copy).
#
# Peers: Debian's python3-statsmodels 0.13.5 with numpy and scipy; the White auxiliary
# regressions are checked once more by R's lm in lutkepohl_e1_white.R. Rerun from the
# repository root:
#     /usr/bin/python3 var/testdata/lutkepohl_e1_normality.py
# Writes var/testdata/lutkepohl_e1_normality.csv (statistic, row, col, value).
#
# The model: DLI, DLY, DLC the first differences of the logs, 1960Q2-1978Q4, a VAR(2) with a
# constant (T = 73, m = 7 regressors per equation).
# - sm_joint: statsmodels' test_normality() (Cholesky of the residual covariance with divisor T,
#   Lutkepohl (2005) Section 4.5): the sum of the skewness and kurtosis statistics.
# - chol0 / chol / cor / cov, rows 0..k-1: skewness (col 0), its statistic (1), kurtosis (2),
#   its statistic (3); row k the joint statistics (col 0 Urzua's joint J for cov, cols 1 and 3
#   the sums). Written out with numpy from the published formulas:
#   * chol0: the Cholesky factor of C0 (divisor T), statistics T sk^2/6 and T (ku - 3)^2/24
#     (Lutkepohl (2005) (4.5.3)); chol: the same with S = C0 T/(T - m);
#   * cor: Doornik and Hansen (2008), "An Omnibus Test for Univariate and Multivariate
#     Normality", Oxford Bull. Econ. Stat. 70: residuals standardised by
#     H Lambda^-1/2 H' V, V = diag(S)^-1/2, C = V S V = H Lambda H', S with divisor T - m;
#     the skewness through D'Agostino's transformation (their z1), the kurtosis through the
#     Wilson-Hilferty cube root of the gamma approximation (their z2);
#   * cov: Urzua (1997), "Omnibus tests for multivariate normality based on a class of
#     maximum entropy distributions", Adv. Econometrics 12: residuals standardised by the
#     symmetric S^-1/2, statistics with the exact finite-sample moments of the univariate
#     skewness and kurtosis (E b2 = 3(n-1)/(n+1), var sqrt(b1) = 6(n-2)/((n+1)(n+3)),
#     var b2 = 24n(n-2)(n-3)/((n+1)^2(n+3)(n+5))) and the joint statistic over the third and
#     fourth cross moments, degrees of freedom k(k+1)(k+2)(k+7)/24.
# - white / whitec: White's test without / with cross terms: the regressions of the demeaned
#   squares and cross products of the residuals (res1*res1, res2*res2, res3*res3, res2*res1,
#   res3*res1, res3*res2) on a constant, the model's regressors, their squares (and their
#   products), solved by numpy lstsq with the regressors of rank deficit dropped; rows q:
#   R^2 (col 0), F (1), its probability (2), n R^2 (3), its probability (4); row g the joint
#   chi-square n (g - tr(Se Omega^-1)) (Doornik (1996), "Testing vector error
#   autocorrelation and heteroscedasticity"), its df d g, d, n - d - 1 and d; its probability
#   under white_jointprob / whitec_jointprob.
# - cov1: DLI alone (a constant and its lags 1 and 2): Urzua's joint statistic of one variable.
# - chol_jbprob, cor_jbprob, cov_jbprob: the probabilities of the joint Jarque-Bera statistics.
import itertools
import os

import numpy as np
import pandas as pd
import scipy.stats
from statsmodels.tsa.api import VAR

here = os.path.dirname(os.path.abspath(__file__))
levels = pd.read_csv(os.path.join(here, 'lutkepohl_e1.csv')).values
y = np.diff(np.log(levels[:76]), axis=0)  # 1960Q2 .. 1978Q4
res = VAR(y).fit(2, trend='c')
u = res.resid - res.resid.mean(0)
T, k = u.shape
x = np.column_stack([np.ones(T), y[1:-1], y[:-2]])
m = x.shape[1]
rows = []


def put(statistic, row, col, value):
    rows.append((statistic, row, col, repr(float(value))))


put('sm_joint', 0, 0, res.test_normality().test_statistic)
c0 = u.T @ u / T
s = c0 * T / (T - m)


def moments(w):
    return (w ** 3).mean(0), (w ** 4).mean(0)


def write_block(name, sk, ku, skstat, kustat, joint):
    for i in range(k):
        put(name, i, 0, sk[i])
        put(name, i, 1, skstat[i])
        put(name, i, 2, ku[i])
        put(name, i, 3, kustat[i])
    put(name, k, 0, joint)
    put(name, k, 1, skstat.sum())
    put(name, k, 3, kustat.sum())


# Lutkepohl's Cholesky forms.
for name, cov in (('chol0', c0), ('chol', s)):
    w = u @ np.linalg.inv(np.linalg.cholesky(cov)).T
    sk, ku = moments(w)
    write_block(name, sk, ku, T * sk ** 2 / 6, T * (ku - 3) ** 2 / 24, np.nan)


def inverse_sqrt(a):
    lam, h = np.linalg.eigh(a)
    return h @ np.diag(lam ** -0.5) @ h.T


# Doornik and Hansen (2008), Section 3 (the transformed sample) and Section 2 (z1, z2).
v = np.diag(np.diag(s) ** -0.5)
w = u @ (inverse_sqrt(v @ s @ v) @ v).T
sk, ku = moments(w)
n = float(T)
beta = 3 * (n * n + 27 * n - 70) * (n + 1) * (n + 3) / ((n - 2) * (n + 5) * (n + 7) * (n + 9))
omega2 = -1 + np.sqrt(2 * (beta - 1))
delta = 1 / np.sqrt(np.log(np.sqrt(omega2)))
yy = sk * np.sqrt((omega2 - 1) * (n + 1) * (n + 3) / (12 * (n - 2)))
z1 = delta * np.log(yy + np.sqrt(yy ** 2 + 1))
dd = (n - 3) * (n + 1) * (n * n + 15 * n - 4)
a = (n - 2) * (n + 5) * (n + 7) * (n * n + 27 * n - 70) / (6 * dd)
c = (n - 7) * (n + 5) * (n + 7) * (n * n + 2 * n - 5) / (6 * dd)
kk = (n + 5) * (n + 7) * (n ** 3 + 37 * n * n + 11 * n - 313) / (12 * dd)
alpha = a + sk ** 2 * c
chi = (ku - 1 - sk ** 2) * 2 * kk
z2 = (np.cbrt(chi / (2 * alpha)) - 1 + 1 / (9 * alpha)) * np.sqrt(9 * alpha)
write_block('cor', sk, ku, z1 ** 2, z2 ** 2, np.nan)


# Urzua (1997): exact moments and the joint statistic over the cross moments.
def urzua_joint(w):
    rows_, kk_ = w.shape

    def m3(a_, b_, c_):
        return (w[:, a_] * w[:, b_] * w[:, c_]).mean()

    def m4(a_, b_, c_, d_):
        return (w[:, a_] * w[:, b_] * w[:, c_] * w[:, d_]).mean()

    sk_, ku_ = moments(w)
    j1 = rows_ * ((sk_ ** 2).sum() / 6 + ((ku_ - 3) ** 2).sum() / 24)
    pairs = [(i, j) for i in range(kk_) for j in range(kk_) if i != j]
    j2 = rows_ * (0.5 * sum(m3(i, i, j) ** 2 for i, j in pairs) +
                  sum(m3(*t) ** 2 for t in itertools.combinations(range(kk_), 3)))
    j3 = rows_ * (0.25 * sum((m4(i, i, j, j) - 1) ** 2
                             for i, j in itertools.combinations(range(kk_), 2)) +
                  sum(m4(i, i, i, j) ** 2 for i, j in pairs) / 6 +
                  0.5 * sum(m4(i, i, j, l) ** 2 for i in range(kk_)
                            for j, l in itertools.combinations(
                                [q for q in range(kk_) if q != i], 2)) +
                  sum(m4(*t) ** 2 for t in itertools.combinations(range(kk_), 4)))
    return j1 + j2 + j3


w = u @ inverse_sqrt(s).T
sk, ku = moments(w)
e2 = 3 * (n - 1) / (n + 1)
v1 = 6 * (n - 2) / ((n + 1) * (n + 3))
v2 = 24 * n * (n - 2) * (n - 3) / ((n + 1) ** 2 * (n + 3) * (n + 5))
write_block('cov', sk, ku, sk ** 2 / v1, (ku - e2) ** 2 / v2, urzua_joint(w))
# One variable alone (DLI on a constant and its lags 1 and 2, m = 3): Urzua's joint statistic
# is n (sk^2/6 + (ku - 3)^2/24) of the standardized residual (2 df).
x1 = np.column_stack([np.ones(T), y[1:-1, 0], y[:-2, 0]])
e1 = y[2:, 0] - x1 @ np.linalg.lstsq(x1, y[2:, 0], rcond=None)[0]
e1 = e1 - e1.mean()
w1 = (e1 / np.sqrt(e1 @ e1 / (T - 3)))[:, None]
put('cov1', 0, 0, urzua_joint(w1))


# White's test.
def white(name, cross):
    xr = x[:, 1:]
    parts = [xr, xr ** 2]
    if cross:
        parts.append(np.column_stack([xr[:, i] * xr[:, j] for i in range(m - 1) for j in range(i)]))
    r = np.column_stack(parts)
    d = np.linalg.matrix_rank(r - r.mean(0))
    assert d == r.shape[1]
    dep = [u[:, i] * u[:, i] for i in range(k)] + \
          [u[:, i] * u[:, j] for i in range(1, k) for j in range(i)]
    ydep = np.column_stack(dep)
    ydep = ydep - ydep.mean(0)
    g = ydep.shape[1]
    z = np.column_stack([np.ones(T), r])
    e = ydep - z @ np.linalg.lstsq(z, ydep, rcond=None)[0]
    for q in range(g):
        sst = (ydep[:, q] ** 2).sum()
        ssr = (e[:, q] ** 2).sum()
        r2 = 1 - ssr / sst
        f = (sst / ssr - 1) * (T - d - 1) / d
        put(name, q, 0, r2)
        put(name, q, 1, f)
        put(name, q, 2, scipy.stats.f.sf(f, d, T - d - 1))
        put(name, q, 3, T * r2)
        put(name, q, 4, scipy.stats.chi2.sf(T * r2, d))
    omega = ydep.T @ ydep / T
    se = e.T @ e / T
    joint = T * (g - np.trace(se @ np.linalg.inv(omega)))
    put(name, g, 0, joint)
    put(name, g, 1, d * g)
    put(name, g, 2, d)
    put(name, g, 3, T - d - 1)
    put(name, g, 4, d)
    put(name + '_jointprob', 0, 0, scipy.stats.chi2.sf(joint, d * g))


white('white', False)
white('whitec', True)

# Probabilities of the joint statistics of the tables.
for name, df in (('chol', 2 * k), ('cor', 2 * k)):
    block = {(r_, c_): float(v_) for (s_, r_, c_, v_) in rows if s_ == name}
    put(name + '_jbprob', 0, 0, scipy.stats.chi2.sf(block[(k, 1)] + block[(k, 3)], df))
block = {(r_, c_): float(v_) for (s_, r_, c_, v_) in rows if s_ == 'cov'}
put('cov_jbprob', 0, 0, scipy.stats.chi2.sf(block[(k, 0)], k * (k + 1) * (k + 2) * (k + 7) // 24))

pd.DataFrame(rows, columns=['statistic', 'row', 'col', 'value']).to_csv(
    os.path.join(here, 'lutkepohl_e1_normality.csv'), index=False)
