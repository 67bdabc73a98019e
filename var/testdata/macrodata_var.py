#!/usr/bin/python3
"""The macrodata VAR of statsmodels' documentation: the peer figures of var_macrodata_test.cpp.

Made with statsmodels 0.13.5 and numpy of Debian (python3-statsmodels) under /usr/bin/python3.
Rerun from any folder:
    /usr/bin/python3 var/testdata/macrodata_var.py
It writes, beside itself,
  macrodata.csv      DLGDP, DLCONS, DLINV: the log differences of realgdp, realcons and realinv of
                     statsmodels.api.datasets.macrodata (1959Q2-2009Q3, 202 observations), as
                     np.log(data).diff().dropna() makes them; 17 significant digits
  macrodata_var.csv  one line per result, "name,rows,columns,values row by row", of
                     VAR(data).fit(2) (a constant, T = 200) and its irf(10):
    coef_<l>, coef_se_<l>  A_l and its standard errors, rows = equations, columns = variables
    const, const_se        the constants (1 x n)
    sigma, sigma_mle       sigma_u (divided by T - k) and sigma_u_mle (divided by T)
    llf                    the log likelihood, -T/2 (n ln 2 pi + ln det sigma_u_mle + n)
    irf, orth_irf          responses, rows = periods 0..9, column shock * n + response
    irf_se, orth_irf_se    irf(10).stderr(orth=False / True), the asymptotic (delta-method) ones
    cum, orth_cum          cum_effects / orth_cum_effects, their standard errors cum_se and
    cum_se, orth_cum_se    orth_cum_se (cum_effect_stderr)
    lr, lr_se              lr_effects (inv(I - A_1 - A_2)) and lr_effect_stderr(orth=False),
    orth_lr, orth_lr_se    orth_lr_effects and lr_effect_stderr(orth=True); rows = responses,
                           columns = shocks. statsmodels 0.13's lr_effect_cov(orth=True) adds
                           the covariance term of the Cholesky factor without dividing it by T
                           (its _orth_cov and cum_effect_cov divide it), so orth_lr_se is too
                           large; hence also
    orth_lr_se_cum         cum_effect_stderr(orth=True) of irf(1000) at period 1000: the
                           accumulated responses' errors, which converge to the long-run ones
    fevd                   fevd(10).decomp in percent: row = period, column shock * n + variable
    mc_orth_irf_se,        the standard deviations over 2000 replications of irf_resim (orth =
    mc_irf_se              True / False): statsmodels' Monte Carlo, which simulates the fitted
                           VAR and re-estimates it. One call per replication with seeds
                           20261215 + i: statsmodels 0.13 hands one seed to every replication of
                           a call, so a call of 2000 replications repeats one draw 2000 times
"""
import os

import numpy as np
import statsmodels
import statsmodels.api as sm
from statsmodels.tsa.api import VAR

HERE = os.path.dirname(os.path.abspath(__file__))
PERIODS = 10
LAGS = 2

raw = sm.datasets.macrodata.load_pandas().data[["realgdp", "realcons", "realinv"]]
data = np.log(raw).diff().dropna()
data.columns = ["DLGDP", "DLCONS", "DLINV"]
data.to_csv(os.path.join(HERE, "macrodata.csv"), index=False, float_format="%.17g")

results = VAR(data.values).fit(LAGS)
n = results.neqs
irf = results.irf(PERIODS)
lines = []


def put(name, matrix):
    matrix = np.atleast_2d(np.asarray(matrix, dtype=float))
    values = ",".join("%.17g" % v for v in matrix.ravel())
    lines.append("%s,%d,%d,%s" % (name, matrix.shape[0], matrix.shape[1], values))


def by_period(responses):
    # (periods, response, shock) to rows of periods and columns shock * n + response.
    return np.array([responses[h].T.ravel() for h in range(PERIODS)])


for lag in range(LAGS):
    put("coef_%d" % (lag + 1), results.coefs[lag])
    put("coef_se_%d" % (lag + 1), results.stderr[1 + lag * n:1 + (lag + 1) * n].T)
put("const", results.intercept)
put("const_se", results.stderr[0])
put("sigma", results.sigma_u)
put("sigma_mle", results.sigma_u_mle)
put("llf", results.llf)
put("irf", by_period(irf.irfs))
put("orth_irf", by_period(irf.orth_irfs))
put("irf_se", by_period(irf.stderr(orth=False)))
put("orth_irf_se", by_period(irf.stderr(orth=True)))
put("cum", by_period(irf.cum_effects))
put("orth_cum", by_period(irf.orth_cum_effects))
put("cum_se", by_period(irf.cum_effect_stderr(orth=False)))
put("orth_cum_se", by_period(irf.cum_effect_stderr(orth=True)))
put("lr", irf.lr_effects)
put("lr_se", irf.lr_effect_stderr(orth=False))
put("orth_lr", irf.orth_lr_effects)
put("orth_lr_se", irf.lr_effect_stderr(orth=True))
put("orth_lr_se_cum", results.irf(1000).cum_effect_stderr(orth=True)[1000])
decomp = results.fevd(PERIODS).decomp  # (variable, period, shock)
put("fevd", np.array([[100 * decomp[v, h, s] for s in range(n) for v in range(n)]
                      for h in range(PERIODS)]))
for orth, name in ((True, "mc_orth_irf_se"), (False, "mc_irf_se")):
    draws = np.concatenate([results.irf_resim(orth=orth, repl=1, steps=PERIODS, seed=20261215 + i)
                            for i in range(2000)])
    put(name, by_period(draws.std(axis=0)))

with open(os.path.join(HERE, "macrodata_var.csv"), "w") as out:
    out.write("\n".join(lines) + "\n")
print("statsmodels", statsmodels.__version__, "T =", results.nobs)
