#!/usr/bin/python3
# pool_procedures_reference.py: reference figures of the pool procedures on the Grunfeld data
# (grunfeld.csv, written by pool_grunfeld_reference.R), made with statsmodels and numpy.
# Rerun from this folder: /usr/bin/python3 pool_procedures_reference.py
# Writes pool_procedures_reference.csv (name, value with 17 significant digits):
#   resid_F<f>_<year>   the fixed-effects residuals: statsmodels OLS of INV on VALUE, CAPITAL and
#                       one dummy per firm (the within residuals of plm)
#   lnresid_F<f>_1935  the same residuals with log(INV) as the dependent variable; lninv_F1_1935
#   inv_<stat>_<year>   the per-year statistics of INV over the ten firms: obs, mean, median,
#                       var (divided by n), sd (divided by n - 1), skew and kurt (moments
#                       divided by n), jarq (n/6 (S^2 + (K-3)^2/4)), min, max
import csv

import numpy as np
import statsmodels.api as sm

with open("grunfeld.csv") as f:
    rows = list(csv.DictReader(f))
years = [int(r["year"]) for r in rows]
firms = range(1, 11)


def column(name):
    return np.array([float(r[name]) for r in rows])


out = {}
y = np.concatenate([column(f"INVF{f}") for f in firms])
x = np.column_stack([
    np.concatenate([column(f"VALUEF{f}") for f in firms]),
    np.concatenate([column(f"CAPITALF{f}") for f in firms]),
] + [np.repeat(np.eye(10)[f - 1], len(years)) for f in firms])
fit = sm.OLS(y, x).fit()
out["within_value"] = fit.params[0]
out["within_capital"] = fit.params[1]
for i, f in enumerate(firms):
    out[f"within_effect_F{f}"] = fit.params[2 + i]
    for t, year in enumerate(years):
        out[f"resid_F{f}_{year}"] = fit.resid[i * len(years) + t]

# The same with log(INV) as the dependent variable (the end-to-end program's pool).
lnfit = sm.OLS(np.log(y), x).fit()
for i, f in enumerate(firms):
    out[f"lnresid_F{f}_{years[0]}"] = lnfit.resid[i * len(years)]
out["lninv_F1_1935"] = np.log(y[0])

inv = np.column_stack([column(f"INVF{f}") for f in firms])
for t, year in enumerate(years):
    v = inv[t]
    n = len(v)
    m = v.mean()
    m2 = ((v - m) ** 2).mean()
    m3 = ((v - m) ** 3).mean()
    m4 = ((v - m) ** 4).mean()
    s = m3 / m2 ** 1.5
    k = m4 / m2 ** 2
    out[f"inv_obs_{year}"] = n
    out[f"inv_mean_{year}"] = m
    out[f"inv_med_{year}"] = np.median(v)
    out[f"inv_var_{year}"] = m2
    out[f"inv_sd_{year}"] = v.std(ddof=1)
    out[f"inv_skew_{year}"] = s
    out[f"inv_kurt_{year}"] = k
    out[f"inv_jarq_{year}"] = n / 6 * (s ** 2 + (k - 3) ** 2 / 4)
    out[f"inv_min_{year}"] = v.min()
    out[f"inv_max_{year}"] = v.max()

with open("pool_procedures_reference.csv", "w") as f:
    f.write("name,value\n")
    for name, value in out.items():
        f.write(f"{name},{float(value):.17g}\n")
