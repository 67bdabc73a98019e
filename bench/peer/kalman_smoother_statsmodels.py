#!/usr/bin/python3
"""Times the peer of kalman_bench.cpp's smoother passes: statsmodels' smooth() (its filter and
its smoother for states, state variances and disturbances, as shipped) on the 186-state
(6,0,0)(15,0,0)12 autoregression in companion form (statespace/testdata/big_ar_*.csv, the
stationary prior given) and on the same model in a random orthogonal state basis. Processor
time, best and median. Run with Debian's python3 (statsmodels 0.13.5, scipy 1.10.1), pinned to
the core the benchmark uses:
    taskset -c 5 /usr/bin/python3 bench/peer/kalman_smoother_statsmodels.py
"""
from kalman_models import big_ar_models, timed

structured, dense = big_ar_models()
timed('186 states, companion form, smooth()',
      lambda: structured.ssm.smooth().smoothed_state_cov[0, 0, 0], 3)
timed('186 states, rotated basis, smooth()',
      lambda: dense.ssm.smooth().smoothed_state_cov[0, 0, 0], 3)
