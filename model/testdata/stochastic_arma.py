#!/usr/bin/env python3
"""Stochastic solves of a one-equation model with ARMA errors, repeated with the standard library.

Annual 1961-2000, t = year - 1960, x = t/10 + sin(t), y = 1 + 0.5 y(-1) + x exactly from y = 1
in 1961 (so the structural residuals, their innovations and the ARMA disturbance forecasts are
0). Model "y = 1 + 0.5*y(-1) + x + [TERMS]" with "@INNOV Y 0.5"; RNDSEED(TYPE=MT) 2024;
SMPL 1991 2000; 20 repetitions; means and S.D.s.

Draws as in stochastic_replication.py (MT19937 and the polar method, imported from there): the
covariance of the zero residuals is below 1e-10, so the variance is the specified 0.25 and
e = 0.5 z, one draw per period. A dynamic solve runs 1991 to 2000 and adds the draw passed
through the error process: the AR polynomial multiplied out by hand (AR(1) times SAR(2):
(1 - a L)(1 - s L^2) = 1 - a L - s L^2 + a s L^3), u_t = e_t + sum phi_k u_{t-k}
+ sum theta_k e_{t-k}, zero before each repetition; y_t = 1 + 0.5 y_{t-1} + x_t + u_t from the
actual 1990 value. A static solve runs 2000 down to 1991, reads actual lagged values and adds
the raw draw: y_t = 1 + 0.5 y*_{t-1} + x_t + e_t.

Prints per case and year: mean and S.D. (deviations from the mean, over n).
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from stochastic_replication import MT  # noqa: E402

# name, dynamic, AR lag -> phi (multiplied out), MA lag -> theta
CASES = [
    ("ar1ma1", True, {1: 0.6}, {1: 0.3}),
    ("ar1sar2ma2", True, {1: 0.5, 2: 0.3, 3: -(0.5 * 0.3)}, {2: -0.4}),
    ("static", False, {1: 0.6}, {1: 0.3}),
]
REPETITIONS = 20
SEED = 2024


def main():
    xs = [(i + 1) / 10 + math.sin(i + 1) for i in range(40)]
    ys = []
    for i in range(40):
        ys.append(1.0 if i == 0 else 1 + 0.5 * ys[i - 1] + xs[i])
    first = 1991 - 1961
    for name, dynamic, ar, ma in CASES:
        gen = MT(SEED)
        paths = []
        for _ in range(REPETITIONS):
            path = [0.0] * 40
            if dynamic:
                u_hist = {}
                e_hist = {}
                previous = ys[first - 1]
                for i in range(first, 40):
                    e = 0.5 * gen.normal()
                    u = e
                    for lag, phi in ar.items():
                        u += phi * u_hist.get(i - lag, 0.0)
                    for lag, theta in ma.items():
                        u += theta * e_hist.get(i - lag, 0.0)
                    u_hist[i] = u
                    e_hist[i] = e
                    previous = 1 + 0.5 * previous + xs[i] + u
                    path[i] = previous
            else:
                for i in range(39, first - 1, -1):
                    path[i] = 1 + 0.5 * ys[i - 1] + xs[i] + 0.5 * gen.normal()
            paths.append(path)
        for i in range(first, 40):
            values = [p[i] for p in paths]
            mean = sum(values) / len(values)
            sd = math.sqrt(sum((v - mean) ** 2 for v in values) / len(values))
            print("%s,%d,%.17g,%.17g" % (name, 1961 + i, mean, sd))


if __name__ == "__main__":
    main()
