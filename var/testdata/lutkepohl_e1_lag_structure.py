#!/usr/bin/python3
# lutkepohl_e1_lag_structure.py: reference figures of the lag-structure views of a VAR (LAGLEN,
# ARROOTS, TESTEXOG, TESTLAGS) on the West German data of Lutkepohl (2005), Table E.1
# (var/testdata/lutkepohl_e1.csv, written by lutkepohl_e1_diagnostics.py).
#
# Peer: Debian's python3-statsmodels 0.13.5 with numpy. Rerun from the repository root:
#     /usr/bin/python3 var/testdata/lutkepohl_e1_lag_structure.py
# Writes var/testdata/lutkepohl_e1_lag_structure.csv (statistic, row, column, value).
#
# The model: DLI, DLY, DLC the first differences of the logs, 1960Q2-1978Q4, a VAR(2) with a
# constant (T = 73).
# - laglen: statsmodels' select_order(4) (the common sample 1961Q2-1978Q4, Tc = 71): its FPE;
#   its AIC, BIC and HQIC plus c0 = k (1 + ln 2 pi) (statsmodels leaves the constant out);
#   LogL = -Tc/2 (ln det S_p + c0) and the modified LR statistic
#   (Tc - 1 - k q) (ln det S_{q-1} - ln det S_q) from numpy least squares on the same
#   sample, S_p with divisor Tc. Rows 0 .. 4 are the orders; row 5 the choices.
# - roots: the eigenvalues of the companion matrix (1 / statsmodels' roots), by decreasing
#   modulus; columns real, imaginary, modulus.
# - exog: statsmodels' test_causality(caused, causing, kind='wald'): row j (excluded variable,
#   3 = all others), column e (equation); statistic only (df and p-value as chi-square).
# - lags: the Wald statistics of excluding all three variables at one lag, per equation with
#   the equation's sigma_ee and (X'X)^-1, and jointly with Sigma (x) (X'X)^-1 (Sigma the
#   residual covariance with divisor T - m, as statsmodels' sigma_u).
import os

import numpy as np
import scipy.stats
from statsmodels.tsa.api import VAR

here = os.path.dirname(os.path.abspath(__file__))
levels = np.loadtxt(os.path.join(here, 'lutkepohl_e1.csv'), delimiter=',', skiprows=1)
y = np.diff(np.log(levels[:76]), axis=0)  # 1960Q2 .. 1978Q4
names = ['dli', 'dly', 'dlc']
k = 3
rows = []


def put(statistic, row, col, value):
    rows.append((statistic, row, col, repr(float(value))))


# --- LAGLEN ---
pmax = 4
sel = VAR(y).select_order(pmax, trend='c')
c0 = k * (1 + np.log(2 * np.pi))
Tc = y.shape[0] - pmax
logdet = []
for p in range(pmax + 1):
    Y = y[pmax:]
    X = [np.ones(Tc)]
    for j in range(1, p + 1):
        X += [y[pmax - j:y.shape[0] - j, v] for v in range(k)]
    X = np.column_stack(X)
    B = np.linalg.lstsq(X, Y, rcond=None)[0]
    U = Y - X @ B
    logdet.append(np.log(np.linalg.det(U.T @ U / Tc)))
choice = {}
for col, key in ((2, 'fpe'), (3, 'aic'), (4, 'bic'), (5, 'hqic')):
    shift = 0.0 if key == 'fpe' else c0
    values = [sel.ics[key][p] + shift for p in range(pmax + 1)]
    for p in range(pmax + 1):
        put('laglen', p, col, values[p])
    choice[col] = sel.selected_orders[key]
lr_choice = 0
for p in range(pmax + 1):
    put('laglen', p, 0, -Tc / 2 * (logdet[p] + c0))
    if p > 0:
        lr = (Tc - 1 - k * p) * (logdet[p - 1] - logdet[p])
        put('laglen', p, 1, lr)
# The sequential test: from the largest order down, the first rejection at 5%.
for p in range(pmax, 0, -1):
    lr = (Tc - 1 - k * p) * (logdet[p - 1] - logdet[p])
    if scipy.stats.chi2.sf(lr, k * k) < 0.05:
        lr_choice = p
        break
put('laglen', pmax + 1, 1, lr_choice)
for col in (2, 3, 4, 5):
    put('laglen', pmax + 1, col, choice[col])
put('laglen', -1, 0, Tc)

# --- The VAR(2) over 1960Q4 .. 1978Q4 ---
import pandas as pd
res = VAR(pd.DataFrame(y, columns=names)).fit(2, trend="c")
inverse = 1.0 / res.roots
order = np.argsort(-np.abs(inverse), kind='stable')
for i, z in enumerate(inverse[order]):
    put('roots', i, 0, z.real)
    put('roots', i, 1, z.imag)
    put('roots', i, 2, abs(z))
F = np.zeros((6, 6))
F[:3, :] = np.hstack(res.coefs)
F[3:, :3] = np.eye(3)
for i, z in enumerate(sorted(np.linalg.eigvals(F), key=lambda z: -abs(z))):
    put('eig', i, 0, z.real)
    put('eig', i, 1, z.imag)

for e in range(k):
    for j in range(k):
        if j != e:
            put('exog', j, e, res.test_causality(names[e], [names[j]], kind='wald').test_statistic)
    others = [names[j] for j in range(k) if j != e]
    put('exog', k, e, res.test_causality(names[e], others, kind='wald').test_statistic)
    put('exog', e, e, np.nan)

# Regressors in statsmodels' order: const, then lag 1 of dli dly dlc, then lag 2.
Z = np.asarray(res.endog_lagged)  # T x 7
XtXinv = np.linalg.inv(Z.T @ Z)
B = np.asarray(res.params)  # 7 x 3
S = np.asarray(res.sigma_u)
m = Z.shape[1]
for lag in (1, 2):
    idx = [1 + (lag - 1) * k + v for v in range(k)]
    for e in range(k):
        b = B[idx, e]
        V = XtXinv[np.ix_(idx, idx)] * S[e, e]
        put('lags', lag - 1, e, b @ np.linalg.solve(V, b))
    full = np.kron(S, XtXinv)  # index e*m + r
    fidx = [e * m + r for e in range(k) for r in idx]
    b = np.array([B[r, e] for e in range(k) for r in idx])
    put('lags', lag - 1, k, b @ np.linalg.solve(full[np.ix_(fidx, fidx)], b))
    # The same joint statistic through statsmodels' coefficient covariance, whose index
    # r * k + e runs over the rows of params (regressor r, equation e).
    R = np.zeros((k * k, m * k))
    for i, (e, r) in enumerate((e, r) for e in range(k) for r in idx):
        R[i, r * k + e] = 1.0
    vecb = B.reshape(-1)
    w = (R @ vecb) @ np.linalg.solve(R @ np.asarray(res.cov_params()) @ R.T, R @ vecb)
    put('lags_cov', lag - 1, k, w)

with open(os.path.join(here, 'lutkepohl_e1_lag_structure.csv'), 'w') as out:
    out.write('statistic,row,column,value\n')
    for r in rows:
        out.write(','.join(str(x) for x in r) + '\n')
