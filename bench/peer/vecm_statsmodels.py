#!/usr/bin/python3
"""Times statsmodels' VECM(y, k_ar_diff=4, coint_rank=2, deterministic="co").fit() on 10,000
observations of five series tied by two cointegrating relations, as bench/vec_estimation_bench.cpp
simulates them (same rule and coefficients; numpy's generator, so other draws); processor time,
best and median of 5 fits (each takes seconds: statsmodels forms
T x T projection matrices). Run with Debian's python3 and python3-statsmodels, pinned to the core
the benchmark uses (bench/peer/pairs.py runs the pair):
    taskset -c 5 /usr/bin/python3 bench/peer/vecm_statsmodels.py
"""
import time

import numpy as np
from statsmodels.tsa.vector_ar.vecm import VECM

OBSERVATIONS = 10000

# Three random walks x1..x3 with drift 0.01, 0.02, 0.03; y4 = x1 - 0.5 x2 + u4 and
# y5 = x2 + 0.3 x3 + u5 with AR(1) errors u (coefficient 0.5): the rule of the benchmark.
rng = np.random.default_rng(119)
y = np.zeros((OBSERVATIONS, 5))
u4 = u5 = 0.0
for t in range(1, OBSERVATIONS):
    e = rng.standard_normal(5)
    y[t, 0] = y[t - 1, 0] + 0.01 + e[0]
    y[t, 1] = y[t - 1, 1] + 0.02 + e[1]
    y[t, 2] = y[t - 1, 2] + 0.03 + e[2]
    u4 = 0.5 * u4 + e[3]
    u5 = 0.5 * u5 + e[4]
    y[t, 3] = y[t, 0] - 0.5 * y[t, 1] + u4
    y[t, 4] = y[t, 1] + 0.3 * y[t, 2] + u5

times = []
for _ in range(5):
    start = time.process_time()
    VECM(y, k_ar_diff=4, coint_rank=2, deterministic="co").fit()
    times.append(time.process_time() - start)
times.sort()
print("statsmodels VECM fit: best %.3f ms, median %.3f ms" % (times[0] * 1e3, times[2] * 1e3))
