"""The models the Kalman benchmarks' peer scripts time (kalman_statsmodels.py,
kalman_smoother_statsmodels.py): statsmodels state-space models built from given matrices, the
186-state (6,0,0)(15,0,0)12 autoregression in companion form (statespace/testdata/big_ar_*.csv,
the stationary prior given) and the same model in a random orthogonal state basis, and a
processor-time reporter. Debian's python3 (statsmodels 0.13.5, scipy 1.10.1).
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
    """Prints the median and best processor time of rounds calls of f, with its last value."""
    times = []
    value = None
    for _ in range(rounds):
        start = time.process_time()
        value = f()
        times.append(time.process_time() - start)
    print(f'{label}: median {np.median(times) * 1e3:.1f} ms, best {min(times) * 1e3:.1f} ms '
          f'(value {value})')


def model(y, T, Z, Q, H, a0, P0):
    """A model with every state disturbed (selection I) and the known prior (a0, P0)."""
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


def big_ar():
    """The 186-state autoregression's data and matrices: (y, T, Z, Q, P0)."""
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
    return y, T, Z, Q, P0


def big_ar_models():
    """The companion-form model and the same model in a random orthogonal basis (seed 186)."""
    y, T, Z, Q, P0 = big_ar()
    m = T.shape[0]
    structured = model(y, T, Z, Q, np.zeros((1, 1)), np.zeros(m), P0)
    rng = np.random.default_rng(186)
    S, _ = np.linalg.qr(rng.standard_normal((m, m)))
    dense = model(y, S @ T @ S.T, Z @ S.T, S @ Q @ S.T, np.zeros((1, 1)), np.zeros(m),
                  S @ P0 @ S.T)
    return structured, dense
