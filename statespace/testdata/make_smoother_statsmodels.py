"""make_smoother_statsmodels.py: statsmodels and mpmath references for the Kalman smoother.

Made with Debian's python3-statsmodels 0.13.5 and python3-mpmath 1.2.1; rerun from this folder,
after make_kalman_r.R and make_kalman_statsmodels.py (it reads nile.csv, uk_gas.csv,
air_passengers.csv, partial_data.csv and airline_matrices.csv), with
    /usr/bin/python3 make_smoother_statsmodels.py
Every model is filtered from a known prior (initialize_known, no burn-in) and smoothed with
smooth(). Mapping to the smoother's kinds: r and N are statsmodels' scaled_smoothed_estimator
and _cov entry for entry, u its smoothing_error, e^ and w^ its smoothed_measurement_disturbance
and smoothed_state_disturbance; the variances of the disturbance weights (Omega S Omega) are H
(or Q) less statsmodels' conditional ..._disturbance_cov. The smoothed signal and its variance
are Z a^ + d and Z V Z' from statsmodels' smoothed_state and smoothed_state_cov; the cross
block Cov(w^, e^) = -Q N L H (G = 0) is formed from statsmodels' N and its filter's P.
Writes smoother_*.csv.
"""
import mpmath
import numpy as np
import pandas as pd
from statsmodels.tsa.statespace.mlemodel import MLEModel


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
    return mod.ssm.smooth()


def lower(x):
    """The packed lower triangle by columns of a square matrix."""
    k = x.shape[0]
    return [x[r, c] for c in range(k) for r in range(c, k)]


def write(name, rows, columns):
    pd.DataFrame(rows, columns=columns).to_csv(name, index=False, float_format='%.17g',
                                              na_rep='NA')


# --- Nile, local level, P0 = 1e6 H; whole and with 1891-1910 and 1931-1950 missing ---
nile = pd.read_csv('nile.csv')['nile'].to_numpy(dtype=float)
one = np.ones((1, 1))
for name, y in [('smoother_nile.csv', nile), ('smoother_nile_gap.csv', nile.copy())]:
    if 'gap' in name:
        y[20:40] = np.nan
        y[60:80] = np.nan
    res = known_model(y, one, one, 1469.1 * one, 15099 * one, [0], 1e6 * 15099 * one)
    assert res.scaled_smoothed_estimator[0, -1] == 0
    rows = []
    for t in range(100):
        rows.append([res.scaled_smoothed_estimator[0, t],
                     res.scaled_smoothed_estimator_cov[0, 0, t],
                     res.smoothing_error[0, t],
                     res.smoothed_state[0, t], res.smoothed_state_cov[0, 0, t],
                     res.smoothed_measurement_disturbance[0, t],
                     15099 - res.smoothed_measurement_disturbance_cov[0, 0, t],
                     res.smoothed_state_disturbance[0, t],
                     1469.1 - res.smoothed_state_disturbance_cov[0, 0, t]])
    write(name, rows, ['r', 'n', 'u', 'state', 'statecov', 'e', 'ecov', 'w', 'wcov'])

# --- Two signals, two states, partly and wholly missing observations ---
T2 = np.array([[0.7, 0.2], [-0.1, 0.5]])
c2 = np.array([0.3, -0.2])
Q2 = np.array([[0.5, 0.1], [0.1, 0.3]])
Z2 = np.array([[1.0, 0.5], [0.3, 1.0]])
d2 = np.array([1.0, -2.0])
H2 = np.array([[0.4, 0.05], [0.05, 0.2]])
y2 = pd.read_csv('partial_data.csv').to_numpy(dtype=float)
res = known_model(y2, T2, Z2, Q2, H2, [0.5, -0.5], [[2.0, 0.3], [0.3, 1.0]], c=c2, d=d2)
rows = []
for t in range(y2.shape[0]):
    a = res.smoothed_state[:, t]
    V = res.smoothed_state_cov[:, :, t]
    N = res.scaled_smoothed_estimator_cov[:, :, t]
    avail = ~np.isnan(y2[t])
    # The prediction gain on the available signals, spread with zero columns.
    P = res.predicted_state_cov[:, :, t]
    L = np.zeros((2, 2))
    if avail.any():
        Zs = Z2[avail]
        F = Zs @ P @ Zs.T + H2[np.ix_(avail, avail)]
        L[:, avail] = T2 @ P @ Zs.T @ np.linalg.inv(F)
    cross = -Q2 @ N @ L @ H2
    rows.append(list(res.scaled_smoothed_estimator[:, t]) + lower(N) +
                list(res.smoothing_error[:, t]) + list(Z2 @ a + d2) + lower(Z2 @ V @ Z2.T) +
                list(res.smoothed_measurement_disturbance[:, t]) +
                lower(H2 - res.smoothed_measurement_disturbance_cov[:, :, t]) +
                list(a) + lower(V) + list(res.smoothed_state_disturbance[:, t]) +
                lower(Q2 - res.smoothed_state_disturbance_cov[:, :, t]) +
                list(cross.flatten(order='F')))
write('smoother_partial.csv', rows,
      ['r1', 'r2', 'n11', 'n21', 'n22', 'u1', 'u2', 'y1', 'y2', 'yv11', 'yv21', 'yv22', 'e1',
       'e2', 'ev11', 'ev21', 'ev22', 'a1', 'a2', 'v11', 'v21', 'v22', 'w1', 'w2', 'wv11',
       'wv21', 'wv22', 'x11', 'x21', 'x12', 'x22'])

# --- Time-varying T and H: a level and an AR state with coefficient A_t = 0.3 + 0.015 t, H_t =
# B_t = 0.5 + 0.05 t, 40 observations, y_t = 2 sin(0.7 t) + 0.1 t, y_7 missing ---
N3 = 40
tt = np.arange(N3)
A = 0.3 + 0.015 * tt
B = 0.5 + 0.05 * tt
T3 = np.zeros((2, 2, N3))
T3[0, 0, :] = 1.0
T3[1, 1, :] = A
H3 = B.reshape(1, 1, N3)
y3 = 2 * np.sin(0.7 * tt) + 0.1 * tt
y3[7] = np.nan
res = known_model(y3, T3, np.array([[1.0, 1.0]]), np.diag([0.5, 1.0]), H3, [0.0, 0.0],
                  np.diag([10.0, 2.0]))
rows = []
for t in range(N3):
    rows.append(list(res.smoothed_state[:, t]) + lower(res.smoothed_state_cov[:, :, t]) +
                [res.smoothed_measurement_disturbance[0, t], res.scaled_smoothed_estimator[0, t],
                 res.scaled_smoothed_estimator[1, t]])
write('smoother_varying.csv', rows, ['a1', 'a2', 'v11', 'v21', 'v22', 'e', 'r1', 'r2'])

# --- Airline model: log AirPassengers in SARIMAX's state form, 27 states all at 1e6 ---
mat = pd.read_csv('airline_matrices.csv')
Ta = np.zeros((27, 27))
Qa = np.zeros((27, 27))
Za = np.zeros((1, 27))
for _, row in mat.iterrows():
    {'T': Ta, 'Q': Qa, 'Z': Za}[row['matrix']][int(row['row']), int(row['col'])] = row['value']
air = np.log(pd.read_csv('air_passengers.csv')['passengers'].to_numpy(dtype=float))
res = known_model(air, Ta, Za, Qa, np.zeros((1, 1)), np.zeros(27), 1e6 * np.eye(27))
chosen = [0, 1, 12, 50, 100, 143]
write('smoother_airline.csv', [[t] + list(res.smoothed_state[:, t]) for t in chosen],
      ['t'] + ['a%d' % i for i in range(27)])
AIRLINE = (air, Ta, Za, Qa, chosen)

# --- UK gas, the basic structural model of log10(UKgas): a 50-digit smoother ---
mpmath.mp.dps = 50
gas = [mpmath.log10(mpmath.mpf(x)) for x in pd.read_csv('uk_gas.csv')['gas']]
Tg = mpmath.matrix([[1, 1, 0, 0, 0], [0, 1, 0, 0, 0], [0, 0, -1, -1, -1], [0, 0, 1, 0, 0],
                    [0, 0, 0, 1, 0]])
Zg = mpmath.matrix([[1, 0, 1, 0, 0]])
Qg = mpmath.diag([0, mpmath.mpf('1.733002995e-5'), mpmath.mpf('7.136943468e-4'), 0, 0])
Hg = mpmath.mpf('3.677977676e-4')
a = mpmath.matrix(5, 1)
P = mpmath.eye(5) * mpmath.mpf(10) ** 6
stored = []
for y in gas:
    v = y - (Zg * a)[0]
    F = (Zg * P * Zg.T)[0] + Hg
    K = Tg * P * Zg.T / F
    L = Tg - K * Zg
    stored.append((a, P, v, F, L))
    a = Tg * a + K * v
    P = Tg * P * L.T + Qg
r = mpmath.matrix(5, 1)
Nm = mpmath.zeros(5, 5)
rows = [None] * len(gas)
for t in range(len(gas) - 1, -1, -1):
    a, P, v, F, L = stored[t]
    r = Zg.T * (v / F) + L.T * r
    Nm = Zg.T * Zg / F + L.T * Nm * L
    ahat = a + P * r
    V = P - P * Nm * P
    rows[t] = [mpmath.nstr(x, 20) for x in (ahat[0], ahat[1], ahat[2], V[0, 0], V[1, 1])]
write('smoother_uk_gas.csv', rows, ['level', 'slope', 'season', 'levelvar', 'slopevar'])

# The airline model's states at 50 digits too: statsmodels' doubles are rounding-bound there in
# the eighth digit of the least determined states.
air, Ta, Za, Qa, chosen = AIRLINE
Tm = mpmath.matrix(Ta.tolist())
Zm = mpmath.matrix(Za.tolist())
Qm = mpmath.matrix(Qa.tolist())
a = mpmath.matrix(27, 1)
P = mpmath.eye(27) * mpmath.mpf(10) ** 6
stored = []
for y in air:
    y = mpmath.mpf(float(y))
    v = y - (Zm * a)[0]
    F = (Zm * P * Zm.T)[0]
    K = Tm * P * Zm.T / F
    L = Tm - K * Zm
    stored.append((a, P, v, F, L))
    a = Tm * a + K * v
    P = Tm * P * L.T + Qm
r = mpmath.matrix(27, 1)
rows = {}
for t in range(len(air) - 1, -1, -1):
    a, P, v, F, L = stored[t]
    r = Zm.T * (v / F) + L.T * r
    if t in chosen:
        rows[t] = [t] + [mpmath.nstr(x, 20) for x in (a + P * r)]
write('smoother_airline_mpmath.csv', [rows[t] for t in chosen],
      ['t'] + ['a%d' % i for i in range(27)])
print('written')
