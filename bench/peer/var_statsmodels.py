#!/usr/bin/env python3
"""Times statsmodels' VAR(y).fit(4, trend='c') on 10,000 observations of a stable three-variable
VAR(1) with a constant, as bench/var_estimation_bench.cpp simulates them (same rule and
coefficients; numpy's generator, so other draws). For a peer machine with numpy and statsmodels
installed; it is not run on the build machine. Then times irf(10).orth_irfs of the fitted VAR. Run pinned to the core the benchmark uses:
    taskset -c 5 python3 bench/peer/var_statsmodels.py
"""
import time

import numpy as np
from statsmodels.tsa.api import VAR

OBSERVATIONS = 10000
A = np.array([[0.5, 0.1, 0.0], [0.2, 0.3, 0.1], [-0.1, 0.2, 0.4]])
CONSTANT = np.array([0.1, 0.2, 0.3])

rng = np.random.default_rng(98)
y = np.zeros((OBSERVATIONS, 3))
for t in range(1, OBSERVATIONS):
    y[t] = CONSTANT + A @ y[t - 1] + rng.standard_normal(3)

times = []
for _ in range(20):
    start = time.perf_counter()
    VAR(y).fit(4, trend="c")
    times.append(time.perf_counter() - start)
times.sort()
print("statsmodels VAR(4) fit: best %.3f ms, median %.3f ms" % (times[0] * 1e3, times[10] * 1e3))

# Impulse responses of the fitted VAR(4) over 10 periods, Cholesky-orthogonalised, beside
# the command V.IMPULSE(10, T, MATBYS=M) Y1 Y2 Y3 @ Y1 Y2 Y3 (varImpulseCommand).
fitted = VAR(y).fit(4, trend="c")
times = []
for _ in range(200):
    start = time.perf_counter()
    fitted.irf(10).orth_irfs
    times.append(time.perf_counter() - start)
times.sort()
print("statsmodels irf(10).orth_irfs: best %.3f ms, median %.3f ms" % (times[0] * 1e3,
                                                                        times[100] * 1e3))

# Their analytic standard errors over 10 periods, Cholesky and accumulated, beside
# V.IMPULSE(10, T, SE=A[, A], MATBYS=M) (varImpulseStdErrors/0 and /1).
for label, compute in (("irf(10).stderr()", lambda: fitted.irf(10).stderr()),
                       ("irf(10).cum_effect_stderr(orth=True)",
                        lambda: fitted.irf(10).cum_effect_stderr(orth=True))):
    times = []
    for _ in range(50):
        start = time.perf_counter()
        compute()
        times.append(time.perf_counter() - start)
    times.sort()
    print("statsmodels %s: best %.3f ms, median %.3f ms" % (label, times[0] * 1e3, times[25] * 1e3))
