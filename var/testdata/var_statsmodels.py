#!/usr/bin/python3
"""Peer figures of the impulse-response and forecast tests (var/var_impulse_test.cpp,
var/var_views_test.cpp and the end-to-end programs tests/var/impulse_*.sh) from statsmodels, on
the committed fixture var_estimation_fixture.csv and the VAR of `var v1.ls 1 2 y1 y2 y3` (VAR(2)
with a constant, T = 60).

Made with statsmodels 0.13.5 of Debian (python3-statsmodels) under /usr/bin/python3. Rerun from
any folder:
    /usr/bin/python3 var/testdata/var_statsmodels.py
It writes var_statsmodels.csv beside itself, one line per result, "name,rows,columns,
values row by row"; responses have rows = periods 0..9 and columns shock * 3 + response:
  chol, chol_se        irf(10).orth_irfs (P = chol(sigma_u), sigma_u divided by T - k) and
                       stderr(orth=True)
  unit, unit_se        irfs and stderr(orth=False)
  acc, acc_se          orth_cum_effects and cum_effect_stderr(orth=True)
  order312,            the same as chol for the VAR of Y3, Y1, Y2 (responses and shocks in
  order312_se          that order)
  decomp, decomp_fse   fevd(10).decomp in percent (column shock * 3 + variable) and the
                       forecast standard errors sqrt(diag(mse(h))), h = 1..10 (3 columns)
  impfact              P
  lrrsp, lrrsp_unit    orth_lr_effects and lr_effects (rows responses, columns shocks)
  lrrspse_unit         lr_effect_stderr(orth=False)
  lrrspse_chol         cum_effect_stderr(orth=True) of irf(1000) at period 1000: statsmodels
                       0.13's lr_effect_stderr(orth=True) leaves out the 1/T of the factor's
                       covariance term, its accumulated responses' errors have it and converge
                       to the long-run ones
  forecast             forecast(y[-2:], 4): the dynamic forecast of observations 63 to 66 (rows)
The other impulse types (MLECHOL, NONORT, GEN, a user matrix) have no statsmodels counterpart;
var_impulse_reference.py builds them from statsmodels' results by the published formulas.
"""
import os

import numpy as np
import pandas as pd
from statsmodels.tsa.api import VAR

HERE = os.path.dirname(os.path.abspath(__file__))
PERIODS = 10
data = pd.read_csv(os.path.join(HERE, "var_estimation_fixture.csv"))
lines = []


def put(name, matrix):
    matrix = np.atleast_2d(np.asarray(matrix, dtype=float))
    values = ",".join("%.17g" % v for v in matrix.ravel())
    lines.append("%s,%d,%d,%s" % (name, matrix.shape[0], matrix.shape[1], values))


def by_period(responses):
    # (periods, response, shock) to rows of periods and columns shock * n + response.
    return np.array([responses[h].T.ravel() for h in range(PERIODS)])


results = VAR(data[["Y1", "Y2", "Y3"]].values).fit(2)
assert results.nobs == 60
irf = results.irf(PERIODS)
put("chol", by_period(irf.orth_irfs))
put("chol_se", by_period(irf.stderr(orth=True)))
put("unit", by_period(irf.irfs))
put("unit_se", by_period(irf.stderr(orth=False)))
put("acc", by_period(irf.orth_cum_effects))
put("acc_se", by_period(irf.cum_effect_stderr(orth=True)))
reordered = VAR(data[["Y3", "Y1", "Y2"]].values).fit(2).irf(PERIODS)
put("order312", by_period(reordered.orth_irfs))
put("order312_se", by_period(reordered.stderr(orth=True)))
decomp = results.fevd(PERIODS).decomp  # (variable, period, shock)
put("decomp", np.array([[100 * decomp[v, h, s] for s in range(3) for v in range(3)]
                        for h in range(PERIODS)]))
put("decomp_fse", np.sqrt(np.array([np.diag(m) for m in results.mse(PERIODS)])))
put("impfact", np.linalg.cholesky(results.sigma_u))
put("lrrsp", irf.orth_lr_effects)
put("lrrsp_unit", irf.lr_effects)
put("lrrspse_unit", irf.lr_effect_stderr(orth=False))
put("lrrspse_chol", results.irf(1000).cum_effect_stderr(orth=True)[1000])
put("forecast", results.forecast(data[["Y1", "Y2", "Y3"]].values[-2:], 4))

with open(os.path.join(HERE, "var_statsmodels.csv"), "w") as out:
    out.write("\n".join(lines) + "\n")
