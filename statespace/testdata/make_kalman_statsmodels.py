"""make_kalman_statsmodels.py: statsmodels, scipy and mpmath references for the Kalman filter.

Made with Debian's python3-statsmodels 0.13.5, python3-scipy 1.10.1 and python3-mpmath 1.2.1;
rerun from this folder, after make_kalman_r.R (it reads nile.csv, air_passengers.csv and
uk_gas.csv), with
    /usr/bin/python3 make_kalman_statsmodels.py
Every model is filtered from a known prior (initialize_known, no burn-in), the variance of a
diffuse state being 1e6 times the largest of 1 and the model's error variances.
Writes kalman_statsmodels.csv (name, value) and the data and per-observation results of the
simulated models (partial_*.csv, covariance_*.csv, big_ar_*.csv, airline_matrices.csv).
"""
import mpmath
import numpy as np
import pandas as pd
import scipy.linalg
from statsmodels.tsa.statespace.mlemodel import MLEModel
from statsmodels.tsa.statespace.sarimax import SARIMAX

results = {}


def known_model(y, T, Z, Q, H, a0, P0, c=None, d=None):
    y = np.asarray(y, dtype=float)
    if y.ndim == 1:
        y = y[:, None]
    m, n = T.shape[0], y.shape[1]
    mod = MLEModel(y, k_states=m, k_posdef=m)
    mod.ssm['transition'] = T
    mod.ssm['design'] = Z
    mod.ssm['selection'] = np.eye(m)
    mod.ssm['state_cov'] = Q
    mod.ssm['obs_cov'] = H
    if c is not None:
        mod.ssm['state_intercept'] = c
    if d is not None:
        mod.ssm['obs_intercept'] = d
    mod.ssm.initialize_known(np.asarray(a0, float), np.asarray(P0, float))
    mod.ssm.loglikelihood_burn = 0
    return mod.ssm.filter()


# --- Nile, local level at Durbin and Koopman's variances ---
nile = pd.read_csv('nile.csv')['nile'].to_numpy(dtype=float)
one = np.ones((1, 1))
for name, p0 in [('nile_p0_1e6', 1e6), ('nile_diffuse', 1e6 * 15099)]:
    res = known_model(nile, one, one, 1469.1 * one, 15099 * one, [0], p0 * one)
    results[name] = res.llf_obs.sum()
res = known_model(nile, one, one, 1469.1 * one, 15099 * one, [0], 1e6 * 15099 * one)
results['nile_diffuse_contribution_1871'] = res.llf_obs[0]
results['nile_diffuse_contribution_1872'] = res.llf_obs[1]
results['nile_diffuse_filtered_1871'] = res.filtered_state[0, 0]
results['nile_diffuse_filtered_1970'] = res.filtered_state[0, 99]
results['nile_diffuse_predicted_variance_beyond'] = res.predicted_state_cov[0, 0, 100]
gap = nile.copy()
gap[20:40] = np.nan
gap[60:80] = np.nan
res = known_model(gap, one, one, 1469.1 * one, 15099 * one, [0], 1e6 * 15099 * one)
results['nile_missing_diffuse'] = res.llf_obs.sum()

# --- Airline model: log AirPassengers, SARIMAX (0,1,1)(0,1,1)12 in state form ---
air = np.log(pd.read_csv('air_passengers.csv')['passengers'].to_numpy())
params = np.array([-0.4, -0.6, 0.0013])
for name, series in [('airline', air), ('airline_missing', air.copy())]:
    if name == 'airline_missing':
        series[[10, 50, 51, 52, 100]] = np.nan
    mod = SARIMAX(series, order=(0, 1, 1), seasonal_order=(0, 1, 1, 12))
    m = mod.k_states
    mod.initialize_known(np.zeros(m), 1e6 * np.eye(m))
    mod.ssm.loglikelihood_burn = 0
    results[name] = mod.loglike(params)
    if name == 'airline':
        mod.update(params)
        T = mod.ssm['transition']
        R = mod.ssm['selection']
        Q = R @ mod.ssm['state_cov'] @ R.T
        Z = mod.ssm['design']
        rows = []
        for name_, x in [('T', T), ('Q', Q), ('Z', Z)]:
            for i in range(x.shape[0]):
                for j in range(x.shape[1]):
                    if x[i, j] != 0:
                        rows.append((name_, i, j, repr(float(x[i, j]))))
        pd.DataFrame(rows, columns=['matrix', 'row', 'col', 'value']).to_csv(
            'airline_matrices.csv', index=False)
        results['airline_states'] = m

# --- UK gas: the basic structural model of log10(UKgas), 50-digit recursion ---
mpmath.mp.dps = 50
gas = [mpmath.log10(mpmath.mpf(x)) for x in pd.read_csv('uk_gas.csv')['gas']]
Tg = mpmath.matrix([[1, 1, 0, 0, 0], [0, 1, 0, 0, 0], [0, 0, -1, -1, -1], [0, 0, 1, 0, 0],
                    [0, 0, 0, 1, 0]])
Zg = mpmath.matrix([[1, 0, 1, 0, 0]])
Qg = mpmath.diag([0, mpmath.mpf('1.733002995e-5'), mpmath.mpf('7.136943468e-4'), 0, 0])
Hg = mpmath.mpf('3.677977676e-4')
a = mpmath.matrix(5, 1)
P = mpmath.eye(5) * mpmath.mpf(10) ** 6
ll = mpmath.mpf(0)
for y in gas:
    v = y - (Zg * a)[0]
    F = (Zg * P * Zg.T)[0] + Hg
    ll += -(mpmath.log(2 * mpmath.pi) + mpmath.log(F) + v * v / F) / 2
    K = P * Zg.T / F
    a = Tg * (a + K * v)
    P = Tg * (P - K * F * K.T) * Tg.T + Qg
results['uk_gas_bsm_mpmath'] = mpmath.nstr(ll, 20)
Tgd = np.array(Tg.tolist(), dtype=float)
Zgd = np.array(Zg.tolist(), dtype=float)
Qgd = np.array(Qg.tolist(), dtype=float)
res = known_model(np.log10(pd.read_csv('uk_gas.csv')['gas'].to_numpy()), Tgd, Zgd, Qgd,
                  3.677977676e-4 * one, np.zeros(5), 1e6 * np.eye(5))
results['uk_gas_bsm_statsmodels'] = res.llf_obs.sum()

# --- Two signals, two states, 10% of the values missing, three observations wholly ---
rng = np.random.default_rng(142)
T2 = np.array([[0.7, 0.2], [-0.1, 0.5]])
c2 = np.array([0.3, -0.2])
Q2 = np.array([[0.5, 0.1], [0.1, 0.3]])
Z2 = np.array([[1.0, 0.5], [0.3, 1.0]])
d2 = np.array([1.0, -2.0])
H2 = np.array([[0.4, 0.05], [0.05, 0.2]])
N2 = 120
state = np.zeros(2)
y2 = np.empty((N2, 2))
for t in range(N2):
    y2[t] = d2 + Z2 @ state + rng.multivariate_normal(np.zeros(2), H2)
    state = c2 + T2 @ state + rng.multivariate_normal(np.zeros(2), Q2)
whole = [15, 64, 101]
y2[whole] = np.nan
cells = [(t, j) for t in range(N2) for j in range(2) if t not in whole]
for index in rng.choice(len(cells), size=24 - 6, replace=False):
    y2[cells[index]] = np.nan
pd.DataFrame(y2, columns=['y1', 'y2']).to_csv('partial_data.csv', index=False, na_rep='NA')
a0 = np.array([0.5, -0.5])
P0 = np.array([[2.0, 0.3], [0.3, 1.0]])
res = known_model(y2, T2, Z2, Q2, H2, a0, P0, c=c2, d=d2)
out = pd.DataFrame({
    'loglike': res.llf_obs,
    'a1': res.predicted_state[0, :N2], 'a2': res.predicted_state[1, :N2],
    'p11': res.predicted_state_cov[0, 0, :N2], 'p21': res.predicted_state_cov[1, 0, :N2],
    'p22': res.predicted_state_cov[1, 1, :N2],
})
out.to_csv('partial_results.csv', index=False)
results['partial_loglike'] = res.llf_obs.sum()
results['partial_a1_beyond'] = res.predicted_state[0, N2]
results['partial_a2_beyond'] = res.predicted_state[1, N2]

# --- State and signal errors correlated: G = cov(w, e) through the equivalent system with
# T - G H^-1 Z, c + G H^-1 (y - d) and Q - G H^-1 G' ---
G2 = np.array([[0.1, 0.05], [0.0, -0.08]])
y3 = np.nan_to_num(y2, nan=0.0)
y3[:, 0] += 0.5
pd.DataFrame(y3, columns=['y1', 'y2']).to_csv('covariance_data.csv', index=False)
GH = G2 @ np.linalg.inv(H2)
c3 = (c2[:, None] + GH @ (y3 - d2).T)
res = known_model(y3, T2 - GH @ Z2, Z2, Q2 - GH @ G2.T, H2, a0, P0, c=c3, d=d2)
pd.DataFrame({'a1': res.predicted_state[0], 'a2': res.predicted_state[1]}).to_csv(
    'covariance_results.csv', index=False)
results['covariance_loglike'] = res.llf_obs.sum()

# --- Stationary priors: scipy's solve_discrete_lyapunov ---
results['stationary_ar1'] = scipy.linalg.solve_discrete_lyapunov(np.array([[0.8]]),
                                                                 np.array([[1.0]]))[0, 0]
Tar2 = np.array([[0.5, 0.3], [1.0, 0.0]])
Par2 = scipy.linalg.solve_discrete_lyapunov(Tar2, np.diag([1.0, 0.0]))
results['stationary_ar2_11'] = Par2[0, 0]
results['stationary_ar2_21'] = Par2[1, 0]
results['stationary_ar2_22'] = Par2[1, 1]

# The (6,0,0)(15,0,0)12 autoregression in companion form: 186 states.
phi = np.array([0.25, 0.15, -0.1, 0.08, 0.05, -0.04])
Phi = np.array([0.3, 0.15, 0.1, 0.05, 0.05, 0.04, 0.03, 0.03, 0.02, 0.02, 0.02, 0.01, 0.01,
                0.01, 0.01])
nonseasonal = np.concatenate(([1.0], -phi))
seasonal = np.zeros(12 * 15 + 1)
seasonal[0] = 1.0
seasonal[12::12] = -Phi
polynomial = np.convolve(nonseasonal, seasonal)
coefficients = -polynomial[1:]
mbig = len(coefficients)
Tbig = np.zeros((mbig, mbig))
Tbig[0] = coefficients
Tbig[np.arange(1, mbig), np.arange(mbig - 1)] = 1.0
Qbig = np.zeros((mbig, mbig))
Qbig[0, 0] = 1.0
Pbig = scipy.linalg.solve_discrete_lyapunov(Tbig, Qbig)
# The companion form's variance is the Toeplitz matrix of the autocovariances.
assert np.allclose(Pbig, scipy.linalg.toeplitz(Pbig[:, 0]), rtol=1e-12, atol=1e-12)
rng = np.random.default_rng(407)
burn = 2000
x = np.zeros(burn + 407 + mbig)
shocks = rng.standard_normal(len(x))
for t in range(mbig, len(x)):
    x[t] = coefficients @ x[t - mbig:t][::-1] + shocks[t]
ybig = x[-407:]
pd.DataFrame({'coefficient': coefficients}).to_csv('big_ar_coefficients.csv', index=False)
pd.DataFrame({'y': ybig}).to_csv('big_ar_data.csv', index=False)
pd.DataFrame({'autocovariance': Pbig[:, 0]}).to_csv('big_ar_prior.csv', index=False)
res = known_model(ybig, Tbig, np.eye(1, mbig), Qbig, np.zeros((1, 1)), np.zeros(mbig), Pbig)
results['big_ar_loglike'] = res.llf_obs.sum()
results['big_ar_nonzeros'] = int((Tbig != 0).sum())

pd.DataFrame({'name': list(results), 'value': [repr(float(v)) if not isinstance(v, str) else v
                                               for v in results.values()]}).to_csv(
    'kalman_statsmodels.csv', index=False)
for k, v in results.items():
    print(k, v)
