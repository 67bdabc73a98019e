#!/usr/bin/python3
# The statsmodels peers of bench/logit_bench.cpp and bench/count_ordered_bench.cpp: Logit and
# Poisson over 1,000,000 observations, timed from the data in memory to the fitted model with
# its standard errors and log likelihood (the figures the command prints); the median
# processor time of 5 fits each. Never run by the tests; run it with Debian's python3 on the
# machine of the benchmark, pinned to its core (bench/peer/pairs.py runs the pairs):
#     /usr/bin/python3 bench/peer/discrete_statsmodels.py [LOGIT.csv POISSON.csv]
# Made with statsmodels 0.13.5 and numpy 1.24.2 (Debian bookworm).
# The data are made as the benchmarks make them (the same formulas, numpy's generator, so the
# numbers differ slightly but not the work): for the logit x1 standard normal, x2 uniform on
# 0..3, y = 1 when 0.3 + 0.9 x1 - 0.7 x2 plus a logistic draw is positive; for the Poisson
# the same regressors and yc Poisson of mean exp(0.4 + 0.3 x1 - 0.25 x2). With two file names
# the data are also written there (CSV), so that the program can run the same commands on
# them and its estimates be compared with those printed.
import statistics
import sys
import time

import numpy as np
import pandas as pd
import statsmodels.api as sm

n = 1000000
rng = np.random.default_rng(62)
x1 = rng.standard_normal(n)
x2 = 3.0 * rng.random(n)
y = (0.3 + 0.9 * x1 - 0.7 * x2 + rng.logistic(size=n) > 0).astype(float)
yc = rng.poisson(np.exp(0.4 + 0.3 * x1 - 0.25 * x2)).astype(float)
X = np.column_stack([np.ones(n), x1, x2])
if len(sys.argv) > 2:
    pd.DataFrame({"y": y, "x1": x1, "x2": x2}).to_csv(sys.argv[1], index=False)
    pd.DataFrame({"yc": yc, "x1": x1, "x2": x2}).to_csv(sys.argv[2], index=False)


def timed(fit):
    times = []
    for _ in range(5):
        start = time.process_time()
        result = fit()
        times.append(time.process_time() - start)
    return statistics.median(times), result


def logit():
    fit = sm.Logit(y, X).fit(disp=0)
    return fit.params, fit.bse, fit.llf


def poisson():
    fit = sm.Poisson(yc, X).fit(disp=0)
    return fit.params, fit.bse, fit.llf


t_logit, r_logit = timed(logit)
t_poisson, r_poisson = timed(poisson)
print("statsmodels Logit over %d observations: median %.4f s processor time of 5 fits" %
      (n, t_logit))
print("statsmodels Poisson over %d observations: median %.4f s processor time of 5 fits" %
      (n, t_poisson))
np.set_printoptions(precision=10)
for name, (params, bse, llf) in (("Logit", r_logit), ("Poisson", r_poisson)):
    print(name, "coefficients", params, "standard errors", bse, "log likelihood %.10f" % llf)
