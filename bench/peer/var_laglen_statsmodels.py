#!/usr/bin/python3
"""Times statsmodels' VAR(y).select_order(12) on 10,000 observations of five variables simulated
by the rule of bench/var_laglen_bench.cpp (numpy's generator, so other draws); processor time,
best and median of 10 runs. Run with Debian's python3 and python3-statsmodels, pinned to the
core the benchmark uses:
    taskset -c 5 /usr/bin/python3 bench/peer/var_laglen_statsmodels.py
"""
import time

import numpy as np
from statsmodels.tsa.api import VAR

OBSERVATIONS = 10000
K = 5

rng = np.random.default_rng(152)
y = np.zeros((OBSERVATIONS, K))
e = rng.standard_normal((OBSERVATIONS, K))
for t in range(2, OBSERVATIONS):
    y[t] = 0.3 * y[t - 1] - 0.1 * y[t - 2] + 0.05 * np.roll(y[t - 1], -1) + e[t]

times = []
for _ in range(10):
    start = time.process_time()
    VAR(y).select_order(12, trend='c')
    times.append(time.process_time() - start)
times.sort()
print(f"select_order(12): best {times[0] * 1000:.1f} ms, median {times[len(times) // 2] * 1000:.1f} ms")
