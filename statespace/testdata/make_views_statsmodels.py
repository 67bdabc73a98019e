"""make_views_statsmodels.py: data and references of the state-space views.

Made with Debian's python3-numpy 1.24.2, python3-statsmodels 0.13.5 and python3-pandas 1.5.3;
rerun from this folder, after make_kalman_statsmodels.py (it reads partial_data.csv), with
    /usr/bin/python3 make_views_statsmodels.py
Writes
- views_data.csv: y and x over 1950-1999, simulated (seed 147) from
    y = 1 + sv1 + 0.5*sv2 + e, var(e) = 0.3
    sv1 = sv1(-1) + w1, var(w1) = 0.1
    sv2 = 0.6*sv2(-1) + w2, var(w2) = 0.5
  with x uniform on [0.5, 2], the data of the structure views;
- views_statsmodels.csv (name, value): the covariance and correlation of the standardized
  one-step prediction errors v_i / sqrt(F_ii) of the two-signal model of
  make_kalman_statsmodels.py (known prior a0, P0) over the observations 1-120 where both
  signals are present, numpy's moments with the divisor the number of those rows; and the
  variance of the standardized one-step errors of the Nile local level model at statsmodels'
  estimates (ml_statsmodels.csv), its diffuse state started at 1e6 times the larger error
  variance, as the filter does.
"""
import numpy as np
import pandas as pd
from statsmodels.tsa.statespace.mlemodel import MLEModel

rng = np.random.default_rng(147)
N = 50
sv1, sv2 = 0.0, 0.0
y = np.empty(N)
for t in range(N):
    y[t] = 1.0 + sv1 + 0.5 * sv2 + rng.normal(0.0, np.sqrt(0.3))
    sv1 = sv1 + rng.normal(0.0, np.sqrt(0.1))
    sv2 = 0.6 * sv2 + rng.normal(0.0, np.sqrt(0.5))
x = rng.uniform(0.5, 2.0, N)
pd.DataFrame({'year': np.arange(1950, 1950 + N), 'y': y, 'x': x}).to_csv(
    'views_data.csv', index=False, float_format='%.17g')

# The two-signal model of make_kalman_statsmodels.py.
T2 = np.array([[0.7, 0.2], [-0.1, 0.5]])
c2 = np.array([0.3, -0.2])
Q2 = np.array([[0.5, 0.1], [0.1, 0.3]])
Z2 = np.array([[1.0, 0.5], [0.3, 1.0]])
d2 = np.array([1.0, -2.0])
H2 = np.array([[0.4, 0.05], [0.05, 0.2]])
a0 = np.array([0.5, -0.5])
P0 = np.array([[2.0, 0.3], [0.3, 1.0]])
y2 = pd.read_csv('partial_data.csv')[['y1', 'y2']].to_numpy(dtype=float)
mod = MLEModel(y2, k_states=2, k_posdef=2)
mod.ssm['transition'] = T2
mod.ssm['design'] = Z2
mod.ssm['selection'] = np.eye(2)
mod.ssm['state_cov'] = Q2
mod.ssm['obs_cov'] = H2
mod.ssm['state_intercept'] = c2
mod.ssm['obs_intercept'] = d2
mod.ssm.initialize_known(a0, P0)
res = mod.ssm.filter()
complete = ~np.isnan(y2).any(axis=1)
v = res.forecasts_error[:, complete]
F = res.forecasts_error_cov[:, :, complete]
standardized = np.vstack([v[i] / np.sqrt(F[i, i]) for i in range(2)])
cov = np.cov(standardized, bias=True)
cor = np.corrcoef(standardized)
values = {
    'complete_rows': complete.sum(),
    'cov_11': cov[0, 0], 'cov_21': cov[1, 0], 'cov_22': cov[1, 1],
    'cor_21': cor[1, 0],
}

ml = pd.read_csv('ml_statsmodels.csv').set_index('name')['value']
nile = pd.read_csv('nile.csv')['nile'].to_numpy(dtype=float)
h, q = ml['nile_var_e'], ml['nile_var_w']
one = np.ones((1, 1))
level = MLEModel(nile, k_states=1, k_posdef=1)
level.ssm['transition'] = one
level.ssm['design'] = one
level.ssm['selection'] = one
level.ssm['state_cov'] = q * one
level.ssm['obs_cov'] = h * one
level.ssm.initialize_known(np.zeros(1), 1e6 * max(1.0, h, q) * one)
filtered = level.ssm.filter()
standardized = filtered.forecasts_error[0] / np.sqrt(filtered.forecasts_error_cov[0, 0])
values['nile_residcov'] = np.var(standardized)
pd.DataFrame({'name': list(values), 'value': [repr(float(v)) for v in values.values()]}).to_csv(
    'views_statsmodels.csv', index=False)
