"""make_ml_version3.py: data and statsmodels/scipy references for the ML estimation of the
version-3 text of the old state-space record (sspace_old_v800021 of statespace_image_seeds.py).

Made with Debian's python3-numpy, python3-scipy and python3-statsmodels; rerun from this folder
with
    /usr/bin/python3 make_ml_version3.py
The old text
    Y = C(1) + SV1
    @STATE SV1 = SV1(-1) + C(2)*SV1(-2)
reads, once translated, as
    Y = C(1) + SV1 + [var=exp(C(3))]
    @STATE SV1 = SV1(-1) + C(2)*SV1_L1(-1) + [var=exp(C(4))]
    @STATE SV1_L1 = SV1(-1)
so y_t = c1 + a_t + e_t, a_t = a_(t-1) + c2 a_(t-2) + w_t, var(e) = exp(c3), var(w) = exp(c4).
Fifty observations (the record's sample "1 50") are drawn from that text at c1 = 2, c2 = -0.4,
exp(c3) = 0.5, exp(c4) = 1, the states started from their stationary distribution.

The likelihood is filtered from a known prior at every trial point (initialize_known, no
burn-in): when both roots of the transition lie inside the unit circle, a0 = 0 and P0 the
stationary variance; otherwise every state is diffuse, a0 = 0 and P0 = 1e6 max(1, exp(c3),
exp(c4)) I. scipy maximises it from c = (0, -0.2, 0, 0). Writes version3_data.csv (y) and
ml_version3.csv (name, value).
"""
import numpy as np
import pandas as pd
import scipy.linalg
import scipy.optimize
from statsmodels.tsa.statespace.mlemodel import MLEModel


def system(c):
    T = np.array([[1.0, c[1]], [1.0, 0.0]])
    Q = np.diag([np.exp(c[3]), 0.0])
    H = np.exp(c[2]) * np.ones((1, 1))
    return T, Q, H


def prior(c):
    T, Q, H = system(c)
    if np.all(np.abs(np.linalg.eigvals(T)) < 1.0):
        return scipy.linalg.solve_discrete_lyapunov(T, Q)
    return 1e6 * max(1.0, np.exp(c[2]), np.exp(c[3])) * np.eye(2)


def terms(c, y):
    T, Q, H = system(c)
    mod = MLEModel(y[:, None] - c[0], k_states=2, k_posdef=2)
    mod.ssm['transition'] = T
    mod.ssm['design'] = np.array([[1.0, 0.0]])
    mod.ssm['selection'] = np.eye(2)
    mod.ssm['state_cov'] = Q
    mod.ssm['obs_cov'] = H
    mod.ssm.initialize_known(np.zeros(2), prior(c))
    mod.ssm.loglikelihood_burn = 0
    return mod.ssm.filter().llf_obs


rng = np.random.default_rng(20261216)
true = np.array([2.0, -0.4, np.log(0.5), 0.0])
T, Q, H = system(true)
n = 50
a = rng.multivariate_normal(np.zeros(2), prior(true))
y = np.empty(n)
for t in range(n):
    a = T @ a + np.array([rng.normal(0.0, np.sqrt(Q[0, 0])), 0.0])
    y[t] = true[0] + a[0] + rng.normal(0.0, np.sqrt(H[0, 0]))
y = np.round(y, 6)
pd.DataFrame({'y': y}).to_csv('version3_data.csv', index=False, float_format='%.6f')

objective = lambda c: -np.sum(terms(c, y))
best = scipy.optimize.minimize(objective, np.array([0.0, -0.2, 0.0, 0.0]), method='Nelder-Mead',
                               options={'xatol': 1e-12, 'fatol': 1e-14, 'maxiter': 40000})
best = scipy.optimize.minimize(objective, best.x, method='BFGS', options={'gtol': 1e-10})
c = best.x
results = {'c1': c[0], 'c2': c[1], 'var_e': np.exp(c[2]), 'var_w': np.exp(c[3]),
           'loglik': -best.fun, 'stationary': float(np.all(np.abs(np.linalg.eigvals(
               system(c)[0])) < 1.0))}
pd.DataFrame({'name': list(results), 'value': list(results.values())}).to_csv(
    'ml_version3.csv', index=False, float_format='%.17g')
for k, v in results.items():
    print(k, repr(v))
