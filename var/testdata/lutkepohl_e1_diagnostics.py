#!/usr/bin/python3
# lutkepohl_e1_diagnostics.py: reference figures of the residual autocorrelation views of a VAR
# on the West German data of Lutkepohl (2005), Table E.1 (investment, income, consumption,
# 1960Q1-1982Q4), as statsmodels ships it (tsa/vector_ar/tests/results/e1.dat).
#
# Peer: Debian's python3-statsmodels 0.13.5 with numpy. Rerun from the repository root:
#     /usr/bin/python3 var/testdata/lutkepohl_e1_diagnostics.py
# Writes var/testdata/lutkepohl_e1.csv (the data) and var/testdata/lutkepohl_e1_diagnostics.csv
# (the figures: statistic, lag, row, column, value).
#
# The model: DLI, DLY, DLC the first differences of the logs, 1960Q2-1978Q4, a VAR(2) with a
# constant (T = 73, m = 7 regressors per equation), as in the book's Section 3.2.3.
# - qstat / qadj: statsmodels' test_whiteness(nlags=h) and (nlags=h, adjusted=True) for
#   h = 3 .. 12 (statistic, probability, df); for every h the portmanteau sums of Lutkepohl
#   (4.4.23) over statsmodels' residual autocovariances.
# - correl: statsmodels' resid_acorr: row i, column j the correlation of residual i at t with
#   residual j at t - h.
# - lm: the LM statistic of lag h alone, written out here with numpy from Edgerton and
#   Shukur's likelihood-ratio form: the auxiliary regression of the residuals on the model's
#   regressors and the residuals lagged h (zero before the sample), S_u and S_e with divisor
#   T, LM = (T - m - k - 0.5) ln(det S_u / det S_e), chi-square with k^2 df.
import os

import numpy as np
import pandas as pd
import scipy.stats
import statsmodels
from statsmodels.tsa.api import VAR

here = os.path.dirname(os.path.abspath(__file__))
source = os.path.join(os.path.dirname(statsmodels.__file__),
                      'tsa/vector_ar/tests/results/e1.dat')
levels = np.loadtxt(source, skiprows=7)
# Quarterly from 1960Q1, one row per quarter; the workfile gives the dates.
pd.DataFrame({'invest': levels[:, 0], 'income': levels[:, 1],
              'cons': levels[:, 2]}).to_csv(os.path.join(here, 'lutkepohl_e1.csv'), index=False)

y = np.diff(np.log(levels[:76]), axis=0)  # 1960Q2 .. 1978Q4
res = VAR(y).fit(2, trend='c')
u = res.resid
T, k = u.shape
rows = []


def put(statistic, lag, row, col, value):
    rows.append((statistic, lag, row, col, repr(float(value))))


for h in range(3, 13):
    for adjusted, name in ((False, 'qstat'), (True, 'qadj')):
        w = res.test_whiteness(nlags=h, adjusted=adjusted)
        put(name, h, 0, 0, w.test_statistic)
        put(name, h, 0, 1, w.pvalue)
        put(name, h, 0, 2, w.df)

acorr = res.resid_acorr(12)
for h in range(0, 13):
    for i in range(k):
        for j in range(k):
            put('correl', h, i, j, acorr[h][i, j])

# Q_h and the adjusted Q_h for every h from statsmodels' residual autocovariances.
gamma = res.resid_acov(12)
c0inv = np.linalg.inv(gamma[0])
q = adj = 0.0
for h in range(1, 13):
    tau = np.trace(gamma[h].T @ c0inv @ gamma[h] @ c0inv)
    q += T * tau
    adj += T * T * tau / (T - h)
    put('qsum', h, 0, 0, q)
    put('qsum', h, 0, 1, adj)

x = np.column_stack([np.ones(T), y[1:-1], y[:-2]])
m = x.shape[1]
det_u = np.linalg.det(np.cov(u.T, bias=True))
for h in range(1, 6):
    lagged = np.zeros((T, k))
    lagged[h:] = u[:-h]
    z = np.column_stack([x, lagged])
    b = np.linalg.lstsq(z, u, rcond=None)[0]
    e = u - z @ b
    lm = (T - m - k - 0.5) * np.log(det_u / np.linalg.det(np.cov(e.T, bias=True)))
    put('lm', h, 0, 0, lm)
    put('lm', h, 0, 1, scipy.stats.chi2.sf(lm, k * k))

pd.DataFrame(rows, columns=['statistic', 'lag', 'row', 'col', 'value']).to_csv(
    os.path.join(here, 'lutkepohl_e1_diagnostics.csv'), index=False)
