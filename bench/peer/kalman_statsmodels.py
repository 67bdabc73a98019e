#!/usr/bin/python3
"""Times the peers of bench/kalman_bench.cpp on the same data: statsmodels' log likelihood with
its plain (conventional) Kalman filter as shipped, on the 186-state (6,0,0)(15,0,0)12
autoregression in companion form (statespace/testdata/big_ar_*.csv, the stationary prior
given), on the same model in a random orthogonal state basis, and on the local level at Nile's
variances over 2,000,000 observations (the deterministic sequence of kalman_bench.cpp's
localLevelData); scipy's solve_discrete_lyapunov for the stationary prior. Processor time, best
and median. Run with Debian's python3 (statsmodels 0.13.5, scipy 1.10.1), pinned to the core
the benchmark uses:
    taskset -c 5 /usr/bin/python3 bench/peer/kalman_statsmodels.py
R's KalmanLike on the long local level: bench/peer/kalman_like.R.
"""
import os
import time

import numpy as np
import pandas as pd
import scipy.linalg
from statsmodels.tsa.statespace.mlemodel import MLEModel

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..', '..', 'statespace', 'testdata')


def timed(label, f, rounds):
    times = []
    value = None
    for _ in range(rounds):
        start = time.process_time()
        value = f()
        times.append(time.process_time() - start)
    print(f'{label}: median {np.median(times) * 1e3:.1f} ms, best {min(times) * 1e3:.1f} ms '
          f'(value {value})')


def model(y, T, Z, Q, H, a0, P0):
    m = T.shape[0]
    mod = MLEModel(np.asarray(y, float)[:, None], k_states=m, k_posdef=m)
    mod.ssm['transition'] = T
    mod.ssm['design'] = Z
    mod.ssm['selection'] = np.eye(m)
    mod.ssm['state_cov'] = Q
    mod.ssm['obs_cov'] = H
    mod.ssm.initialize_known(a0, P0)
    mod.ssm.loglikelihood_burn = 0
    return mod


coefficients = pd.read_csv(os.path.join(DATA, 'big_ar_coefficients.csv'))['coefficient'].to_numpy()
y = pd.read_csv(os.path.join(DATA, 'big_ar_data.csv'))['y'].to_numpy()
m = len(coefficients)
T = np.zeros((m, m))
T[0] = coefficients
T[np.arange(1, m), np.arange(m - 1)] = 1.0
Q = np.zeros((m, m))
Q[0, 0] = 1.0
Z = np.eye(1, m)
P0 = scipy.linalg.solve_discrete_lyapunov(T, Q)
timed('stationary prior, solve_discrete_lyapunov', lambda: scipy.linalg.solve_discrete_lyapunov(T, Q)[0, 0], 5)
structured = model(y, T, Z, Q, np.zeros((1, 1)), np.zeros(m), P0)
timed('186 states, companion form, loglike', lambda: structured.ssm.loglike(), 3)

rng = np.random.default_rng(186)
S, _ = np.linalg.qr(rng.standard_normal((m, m)))
dense = model(y, S @ T @ S.T, Z @ S.T, S @ Q @ S.T, np.zeros((1, 1)), np.zeros(m),
              S @ P0 @ S.T)
timed('186 states, rotated basis, loglike', lambda: dense.ssm.loglike(), 3)

count = 2000000
t = np.arange(count, dtype=float)
u1 = np.fmod(t * 0.6180339887498949, 1.0) - 0.5
u2 = np.fmod(t * 0.4142135623730951, 1.0) - 0.5
level = 1000 + np.concatenate(([0.0], np.cumsum(np.sqrt(12 * 1469.1) * u1)[:-1]))
long_y = level + np.sqrt(12 * 15099.0) * u2
one = np.ones((1, 1))
local = model(long_y, one, one, 1469.1 * one, 15099 * one, np.zeros(1), 1e6 * 15099 * one)
timed('local level, 2,000,000 observations, loglike', lambda: local.ssm.loglike(), 3)
