#!/usr/bin/python3
"""Fixtures of the Hodrick-Prescott filter and exponential smoothing from statsmodels.

Made with statsmodels 0.13.5 (Debian python3-statsmodels) and Debian's python3. Rerun from this
folder with the system python (not a virtual environment's):
    /usr/bin/python3 statsmodels_filters.py
It writes
- macrodata.csv: year, quarter and realgdp of statsmodels' macrodata (1959Q1-2009Q3, 203 rows);
- hp_macrodata.csv: series, lambda, obs, trend, cycle: hpfilter(x, lamb) of realgdp and of its
  natural log, lambda 1600 and 100000;
- smoothing_statsmodels.csv: case, key, index, value for the Nile flows (nile.csv, R's Nile),
  key fitted (the one-step forecasts over the sample, then the forecasts of ten years), sse,
  level, trend (the last ones), params, start (the starting level and trend given to statsmodels).

Smoothing. statsmodels' SimpleExpSmoothing and Holt compute the same recursions as the single
and Holt-Winters no-seasonal methods; they differ in the start: statsmodels estimates the
starting level (and trend) or takes them known, the program computes them from the data (single:
the mean of the first (n + 1)/2 values; Holt: the trend (y[h] - y[1])/(h - 1) and the level
y[1] less one trend, h = n/2 + 1 for even n). Those starts are worked out here by hand from
their rule and given to statsmodels as known values (initialization_method="known"). Brown's
double smoothing with alpha a is Holt's method with smoothing_level a(2 - a) and smoothing_trend
a/(2 - a) from the same starting level and trend (the level 2 S' - S'' and trend
a/(1 - a)(S' - S'') of the double smoothed series follow Holt's recursions exactly). With free
parameters statsmodels minimises the sum of squares from the same start (params, sse): the
program's grid and line or pattern search must land near that minimum.
The seasonal Holt-Winters methods are not compared: the program renormalises the seasonal
factors after every cycle and updates the multiplicative factor with the new level, statsmodels
does neither.
"""
import csv

import numpy as np
import pandas as pd
import statsmodels.api as sm
from statsmodels.tsa.filters.hp_filter import hpfilter
from statsmodels.tsa.holtwinters import Holt, SimpleExpSmoothing

macro = sm.datasets.macrodata.load_pandas().data
macro[["year", "quarter", "realgdp"]].to_csv("macrodata.csv", index=False)

rows = []
for name, x in (("realgdp", macro["realgdp"]), ("lrealgdp", np.log(macro["realgdp"]))):
    for lamb in (1600, 100000):
        cycle, trend = hpfilter(x.to_numpy(), lamb=lamb)
        for t in range(len(x)):
            rows.append((name, lamb, t, repr(float(trend[t])), repr(float(cycle[t]))))
with open("hp_macrodata.csv", "w", newline="") as f:
    out = csv.writer(f)
    out.writerow(["series", "lambda", "obs", "trend", "cycle"])
    out.writerows(rows)

nile = pd.read_csv("nile.csv")["flow"].to_numpy(dtype=float)
n = len(nile)
# The starts by their rule, worked out by hand (see above).
single_level = nile[: (n + 1) // 2].mean()
h = n // 2 + 1
holt_trend = (nile[h - 1] - nile[0]) / (h - 1)
holt_level = nile[0] - holt_trend
# Double smoothing starts from the least-squares line of the first (n + 1)/2 values on 1 .. h.
hd = (n + 1) // 2
slope, intercept = np.polyfit(np.arange(1, hd + 1, dtype=float), nile[:hd], 1)

smoothing = []


def record(case, fit, start, params):
    forecasts = fit.forecast(10)
    values = list(fit.fittedvalues) + list(forecasts)
    smoothing.extend((case, "fitted", i, repr(float(v))) for i, v in enumerate(values))
    smoothing.append((case, "sse", 0, repr(float(fit.sse))))
    smoothing.append((case, "level", 0, repr(float(fit.level[-1]))))
    trend = fit.trend[-1] if fit.trend is not None else 0.0
    smoothing.append((case, "trend", 0, repr(float(trend))))
    smoothing.extend((case, "params", i, repr(float(p))) for i, p in enumerate(params))
    smoothing.extend((case, "start", i, repr(float(s))) for i, s in enumerate(start))


def simple(alpha):
    model = SimpleExpSmoothing(nile, initialization_method="known", initial_level=single_level)
    if alpha is None:
        # fit() would estimate the start again even when it is "known": it is held fixed.
        model = SimpleExpSmoothing(nile, initialization_method="estimated")
        with model.fix_params({"initial_level": single_level}):
            fit = model.fit()
    else:
        fit = model.fit(smoothing_level=alpha, optimized=False)
    return fit, [fit.params["smoothing_level"]]


def holt(level, trend, alpha, beta):
    model = Holt(nile, initialization_method="known", initial_level=level, initial_trend=trend)
    if alpha is None:
        model = Holt(nile, initialization_method="estimated")
        with model.fix_params({"initial_level": level, "initial_trend": trend}):
            fit = model.fit()
    else:
        fit = model.fit(smoothing_level=alpha, smoothing_trend=beta, optimized=False)
    return fit, [fit.params["smoothing_level"], fit.params["smoothing_trend"]]


fit, params = simple(0.3)
record("nile_s_0.3", fit, [single_level, 0.0], params)
fit, params = simple(None)
record("nile_s", fit, [single_level, 0.0], params)
fit, params = holt(holt_level, holt_trend, 0.5, 0.2)
record("nile_n_0.5_0.2", fit, [holt_level, holt_trend], params)
fit, params = holt(holt_level, holt_trend, None, None)
record("nile_n", fit, [holt_level, holt_trend], params)
for alpha in (0.2, 0.6):
    fit, params = holt(intercept, slope, alpha * (2 - alpha), alpha / (2 - alpha))
    record("nile_d_%g" % alpha, fit, [intercept, slope], [alpha])

with open("smoothing_statsmodels.csv", "w", newline="") as f:
    out = csv.writer(f)
    out.writerow(["case", "key", "index", "value"])
    out.writerows(smoothing)
