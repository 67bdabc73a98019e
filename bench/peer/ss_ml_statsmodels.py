"""ss_ml_statsmodels.py: statsmodels' SARIMAX fit of an ARMA(1,1) without mean over the 10,000
observations of bench/ss_ml_bench.cpp (Box-Muller on a Park-Miller sequence, seed 11);
processor time, median and best of 5. Run with Debian's python3-statsmodels, pinned to the
benchmark's core:
    taskset -c 5 /usr/bin/python3 bench/peer/ss_ml_statsmodels.py
"""
import math
import time

import numpy as np
from statsmodels.tsa.statespace.sarimax import SARIMAX

count = 10000
state = 11.0
u = []
for _ in range(2 * count):
    state = math.fmod(16807.0 * state, 2147483647.0)
    u.append(state / 2147483647.0)
y = np.zeros(count)
prev_y = prev_e = 0.0
for t in range(count):
    e = math.sqrt(-2.0 * math.log(u[2 * t])) * math.cos(2.0 * math.pi * u[2 * t + 1])
    y[t] = 0.6 * prev_y + e + 0.3 * prev_e
    prev_y, prev_e = y[t], e


def fit():
    return SARIMAX(y, order=(1, 0, 1), trend='n').fit(disp=False)


res = fit()
print(res.params, res.llf)
times = []
for _ in range(5):
    start = time.process_time()
    fit()
    times.append(time.process_time() - start)
print('SARIMAX fit, ARMA(1,1), 10,000 observations: median %.4f s processor time, best %.4f s'
      % (sorted(times)[2], min(times)))
