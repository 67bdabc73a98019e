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
import numpy as np
import scipy.linalg

from kalman_models import big_ar, big_ar_models, model, timed

y, T, Z, Q, P0 = big_ar()
timed('stationary prior, solve_discrete_lyapunov', lambda: scipy.linalg.solve_discrete_lyapunov(T, Q)[0, 0], 5)
structured, dense = big_ar_models()
timed('186 states, companion form, loglike', lambda: structured.ssm.loglike(), 3)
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
