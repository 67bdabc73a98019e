"""make_forecast_statsmodels.py: statsmodels figures of the forecasts of Nile's local level.

Made with Debian's python3-statsmodels; rerun from this folder with
    /usr/bin/python3 make_forecast_statsmodels.py
The local level with fixed variances (irregular 15099, level 1469.1), filtered over 1871-1950
from the known prior a0 = 0, P0 = 1e6 x 15099 (no burn-in). Writes forecast_statsmodels.csv,
one row per year 1871-1970 (NA where a column has no figure):
- dynamic, dynamic_se: get_forecast(20) for 1951-1970;
- onestep, onestep_se: the one-step predictions of the signal over 1871-1950;
- smoothed: the smoothed signal over 1871-1950;
- nstep4, nstep4_se: the 4-step-ahead forecast of each year 1951-1970, made from the data up to
  four years before it (the filter refitted on the shorter data) or, when that reaches beyond
  1950, from the data up to 1950 at the longer horizon;
- user, user_se: get_forecast-like predictions over 1951-1970 from the known state a = 1000,
  P = 100 at 1951 (a filter over 20 missing observations).
"""
import numpy as np
import pandas as pd
from statsmodels.tsa.statespace.mlemodel import MLEModel

H, Q = 15099.0, 1469.1
nile = pd.read_csv('nile.csv')['nile'].to_numpy(dtype=float)[:80]  # 1871-1950


def local_level(data, a0, p0):
    mod = MLEModel(data[:, None], k_states=1, k_posdef=1)
    for name, value in [('transition', 1.0), ('design', 1.0), ('selection', 1.0),
                        ('state_cov', Q), ('obs_cov', H)]:
        mod.ssm[name] = np.array([[value]])
    mod.ssm.initialize_known(np.array([a0]), np.array([[p0]]))
    mod.ssm.loglikelihood_burn = 0
    return mod.ssm.smooth()


def forecast(data, steps):
    res = local_level(data, 0.0, 1e6 * H)
    # The prediction beyond the data, carried steps - 1 further.
    a = res.predicted_state[0, len(data)]
    p = res.predicted_state_cov[0, 0, len(data)]
    means = [a] * steps
    ses = [np.sqrt(p + k * Q + H) for k in range(steps)]
    return means, ses


full = local_level(nile, 0.0, 1e6 * H)
years = np.arange(1871, 1971)
columns = {name: np.full(100, np.nan) for name in
           ['dynamic', 'dynamic_se', 'onestep', 'onestep_se', 'smoothed', 'nstep4', 'nstep4_se',
            'user', 'user_se']}
columns['onestep'][:80] = full.forecasts[0]
columns['onestep_se'][:80] = np.sqrt(full.forecasts_error_cov[0, 0])
columns['smoothed'][:80] = full.smoothed_state[0]
# The peer's own forecast call for the whole window.
mod = MLEModel(nile[:, None], k_states=1, k_posdef=1)
for name, value in [('transition', 1.0), ('design', 1.0), ('selection', 1.0),
                    ('state_cov', Q), ('obs_cov', H)]:
    mod.ssm[name] = np.array([[value]])
mod.ssm.initialize_known(np.zeros(1), 1e6 * H * np.ones((1, 1)))
mod.ssm.loglikelihood_burn = 0
res = mod.smooth([])
fc = res.get_forecast(20)
columns['dynamic'][80:] = fc.predicted_mean.ravel()
columns['dynamic_se'][80:] = np.sqrt(fc.var_pred_mean.ravel())
for obs in range(80, 100):
    start = obs - 3            # the window's first observation
    last_data = min(start, 80)  # observations used: 0 .. last_data - 1
    means, ses = forecast(nile[:last_data], obs - last_data + 1)
    columns['nstep4'][obs] = means[-1]
    columns['nstep4_se'][obs] = ses[-1]
user = local_level(np.full(20, np.nan), 1000.0, 100.0)
columns['user'][80:] = user.forecasts[0]
columns['user_se'][80:] = np.sqrt(user.forecasts_error_cov[0, 0])
frame = pd.DataFrame({'year': years, **columns})
frame.to_csv('forecast_statsmodels.csv', index=False, float_format='%.17g', na_rep='NA')
