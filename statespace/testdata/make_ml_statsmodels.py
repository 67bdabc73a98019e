"""make_ml_statsmodels.py: statsmodels and scipy references of the state-space ML estimation.

Made with Debian's python3-statsmodels and python3-scipy; rerun from this folder, after
make_ml_arma.R, with
    /usr/bin/python3 make_ml_statsmodels.py
The local level model of the Nile data with log variances as coefficients,
    y_t = a_t + e_t, var(e_t) = exp(c1);  a_(t+1) = a_t + w_t, var(w_t) = exp(c2),
is filtered from a known prior (initialize_known, no burn-in): a0 = 0 and, the state being
diffuse, P0 = 1e6 max(1, exp(c1), exp(c2)), recomputed at every trial point. scipy maximises
the likelihood; the standard errors are those of the inverse outer product of the central-
difference scores (per-observation log likelihood terms) at the maximum. The ARMA(1,1) data of
make_ml_arma.R are filtered in the two-state form with the stationary prior, at R's estimates.
Writes ml_statsmodels.csv (name, value).
"""
import numpy as np
import pandas as pd
import scipy.linalg
import scipy.optimize
from statsmodels.tsa.statespace.mlemodel import MLEModel

results = {}


def filtered(y, T, Z, Q, H, a0, P0):
    y = np.asarray(y, dtype=float)[:, None]
    m = T.shape[0]
    mod = MLEModel(y, k_states=m, k_posdef=m)
    mod.ssm['transition'] = T
    mod.ssm['design'] = Z
    mod.ssm['selection'] = np.eye(m)
    mod.ssm['state_cov'] = Q
    mod.ssm['obs_cov'] = H
    mod.ssm.initialize_known(np.asarray(a0, float), np.asarray(P0, float))
    mod.ssm.loglikelihood_burn = 0
    return mod.ssm.filter()


one = np.ones((1, 1))


def level_terms(c, y):
    h, q = np.exp(c[0]), np.exp(c[1])
    p0 = 1e6 * max(1.0, h, q)
    res = filtered(y, one, one, q * one, h * one, [0.0], p0 * one)
    return res.llf_obs


def fit_level(y, start):
    objective = lambda c: -np.nansum(level_terms(c, y))
    best = scipy.optimize.minimize(objective, start, method='Nelder-Mead',
                                   options={'xatol': 1e-12, 'fatol': 1e-14, 'maxiter': 20000})
    best = scipy.optimize.minimize(objective, best.x, method='BFGS', options={'gtol': 1e-10})
    return best.x, -best.fun


def opg_covariance(c, y):
    scores = []
    for i in range(len(c)):
        h = max(abs(c[i]) * 1e-6, 1e-9) * 100
        up, down = c.copy(), c.copy()
        up[i] += h
        down[i] -= h
        scores.append((level_terms(up, y) - level_terms(down, y)) / (2 * h))
    s = np.nan_to_num(np.array(scores).T)
    return np.linalg.inv(s.T @ s)


nile = pd.read_csv('nile.csv')['nile'].to_numpy(dtype=float)
c, logl = fit_level(nile, np.array([9.6, 7.3]))
cov = opg_covariance(c, nile)
se = np.sqrt(np.diag(cov))
n = len(nile)
h, q = np.exp(c)
res = filtered(nile, one, one, q * one, h * one, [0.0], 1e6 * max(1.0, h, q) * one)
results.update({'nile_cov_12': cov[0, 1], 'nile_final_state': res.predicted_state[0, n],
                'nile_final_rmse': np.sqrt(res.predicted_state_cov[0, 0, n])})
results.update({'nile_c1': c[0], 'nile_c2': c[1], 'nile_var_e': np.exp(c[0]),
                'nile_var_w': np.exp(c[1]), 'nile_loglik': logl, 'nile_se_c1': se[0],
                'nile_se_c2': se[1], 'nile_aic': (-2 * logl + 4) / n,
                'nile_sc': (2 * np.log(n) - 2 * logl) / n,
                'nile_hq': (4 * np.log(np.log(n)) - 2 * logl) / n})
res = filtered(nile, one, one, 1469.1 * one, 15099 * one, [0.0], 1e6 * 15099 * one)
results['nile_fixed_loglik'] = res.llf_obs.sum()
results['nile_fixed_final_state'] = res.predicted_state[0, n]
results['nile_fixed_final_variance'] = res.predicted_state_cov[0, 0, n]

# 1891-1910 missing: the likelihood at the start values and the ML fit.
gap = nile.copy()
gap[20:40] = np.nan
c, logl = fit_level(gap, np.array([9.6, 7.3]))
results.update({'nile_gap_c1': c[0], 'nile_gap_c2': c[1], 'nile_gap_loglik': logl})

# ARMA(1,1) in two states with the stationary prior, at R's estimates.
r = pd.read_csv('ml_arma_r.csv').set_index('name')['value']
y = pd.read_csv('arma11.csv')['y'].to_numpy(dtype=float)
phi, theta, s2 = r['phi'], r['theta'], r['sigma2']
T = np.array([[phi, 1.0], [0.0, 0.0]])
R = np.array([[1.0], [theta]])
Q = s2 * R @ R.T
P0 = scipy.linalg.solve_discrete_lyapunov(T, Q)
res = filtered(y, T, np.array([[1.0, 0.0]]), Q, np.zeros((1, 1)), [0.0, 0.0], P0)
results['arma_loglik_at_r'] = res.llf_obs.sum()

pd.DataFrame({'name': list(results), 'value': list(results.values())}).to_csv(
    'ml_statsmodels.csv', index=False, float_format='%.17g')
for k, v in results.items():
    print(k, repr(v))
