#!/usr/bin/python3
"""Times statsmodels' VAR(y).fit(4, trend='c') on 10,000 observations of a stable three-variable
VAR(1) with a constant, as bench/var_estimation_bench.cpp simulates them (same rule and
coefficients; numpy's generator, so other draws), then irf(10).orth_irfs of the fitted VAR and
their standard errors; processor time, best and median. Run with Debian's python3 and
python3-statsmodels, pinned to the core the benchmark uses (bench/peer/pairs.py runs the pair):
    taskset -c 5 /usr/bin/python3 bench/peer/var_statsmodels.py
"""
import sys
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
# With a file name as argument the data are also written there, so that the program can run
# the same command on them and its estimates be compared with those printed at the end.
if len(sys.argv) > 1:
    np.savetxt(sys.argv[1], y, delimiter=",", header="y1,y2,y3", comments="", fmt="%.17g")

times = []
for _ in range(20):
    start = time.process_time()
    VAR(y).fit(4, trend="c")
    times.append(time.process_time() - start)
times.sort()
print("statsmodels VAR(4) fit: best %.3f ms, median %.3f ms" % (times[0] * 1e3, times[10] * 1e3))

# Impulse responses of the fitted VAR(4) over 10 periods, Cholesky-orthogonalised, beside
# the command V.IMPULSE(10, T, MATBYS=M) Y1 Y2 Y3 @ Y1 Y2 Y3 (varImpulseCommand).
fitted = VAR(y).fit(4, trend="c")
times = []
for _ in range(200):
    start = time.process_time()
    fitted.irf(10).orth_irfs
    times.append(time.process_time() - start)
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
        start = time.process_time()
        compute()
        times.append(time.process_time() - start)
    times.sort()
    print("statsmodels %s: best %.3f ms, median %.3f ms" % (label, times[0] * 1e3, times[25] * 1e3))

np.set_printoptions(precision=10, linewidth=120)
print("coefficients (const, then lags 1-4; a column per equation):")
print(fitted.params)
print("orth_irfs, periods 0 and 10:")
print(fitted.irf(10).orth_irfs[[0, 10]])
