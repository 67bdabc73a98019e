# vec_denmark_statsmodels.py: the vector error-correction model of the Danish money data
# (Johansen and Juselius 1990; LRM, LRY, IBO, IDE, 1974Q1-1987Q3, denmark.csv beside this file)
# fitted by statsmodels' VECM, the peer figures of vec_estimation_test.cpp and of the VEC
# output files and end-to-end programs.
#
# Made with Debian's python3-statsmodels 0.13.5 (/usr/bin/python3). Rerun from this folder:
#     /usr/bin/python3 vec_denmark_statsmodels.py
# It writes vec_denmark_statsmodels.csv with the columns case, rank, quantity, row, col, value:
#   case      A, B, C, D, E: deterministic = "n", "ci", "co", "coli", "colo"
#   rank      the number of cointegrating relations r
#   beta      statsmodels' beta (k x r, the first r rows the identity), then its det_coef_coint
#             (the restricted constant of B, the restricted trend of D) in the rows after it
#   beta_se                  stderr_coint and stderr_det_coef_coint in the same rows
#   alpha, alpha_se          alpha and stderr_alpha (k x r)
#   gamma, gamma_se          gamma and stderr_gamma (row: equation, col: D(y_j(-1)))
#   det, det_se              det_coef and stderr_det_coef: the unrestricted C (cases C, D, E),
#                            the trend of E, then S1, S2, S3 (row: equation)
#   llf, nobs                the log likelihood and T
#   resid_ssr                sum of squared residuals of each equation (row)
#   relation                 case B's relation beta' y(-1) + C over 1974Q3-1987Q3 (row)
#   irf                      irf(9).irfs of case B (row: period * k + response, col: shock)
#   sigma_u                  sigma_u (divisor T)
#   table                    the statistics of the estimation output worked by hand from
#                            statsmodels' residuals and the differences D(y) (row: equation;
#                            col 0-9: R-squared, adjusted R-squared, sum of squared residuals,
#                            S.E. of the equation sqrt(SSR / (T - p)), F = (TSS - SSR) / (p - 1)
#                            over SSR / (T - p), log likelihood -T/2 (1 + ln 2 pi + ln(SSR / T)),
#                            Akaike -2 l / T + 2 p / T, Schwarz -2 l / T + p ln T / T, mean and
#                            standard deviation of D(y)), p the regressors of an equation
#   system                   det S with S = e'e / (T - p); log likelihood with it,
#                            -T/2 (k (1 + ln 2 pi) + ln det S); Akaike and Schwarz criteria with
#                            P = p k + r k (+ r for a restricted constant or trend) parameters
# The statsmodels standard errors divide the residual sums by T; the program by T less the
# regressors of an equation, so its are these times sqrt(T / (T - p)).
# The exogenous dummies are S1..S3 of denmark.csv, the centred seasonal dummies of quarters 1-3
# (@seas(q) - 0.25), given to VECM as exog.
import os

import numpy as np
import pandas as pd
from statsmodels.tsa.vector_ar.vecm import VECM

here = os.path.dirname(os.path.abspath(__file__))
data = pd.read_csv(os.path.join(here, "denmark.csv"))
y = data[["LRM", "LRY", "IBO", "IDE"]].values
dummies = data[["SD1", "SD2", "SD3"]].values

rows = []


def put(case, rank, quantity, matrix):
    matrix = np.atleast_2d(np.asarray(matrix, dtype=float))
    for i in range(matrix.shape[0]):
        for j in range(matrix.shape[1]):
            rows.append((case, rank, quantity, i, j, matrix[i, j]))


cases = {"A": "n", "B": "ci", "C": "co", "D": "coli", "E": "colo"}
for rank in (1, 2):
    for case, deterministic in cases.items():
        if rank == 2 and case != "C":
            continue
        res = VECM(y, exog=dummies, k_ar_diff=1, coint_rank=rank,
                   deterministic=deterministic).fit()
        beta = res.beta
        if res.det_coef_coint.size:
            beta = np.vstack([beta, res.det_coef_coint.T])
        put(case, rank, "beta", beta)
        beta_se = res.stderr_coint
        if res.det_coef_coint.size:
            beta_se = np.vstack([beta_se, res.stderr_det_coef_coint.T])
        put(case, rank, "beta_se", beta_se)
        put(case, rank, "alpha", res.alpha)
        put(case, rank, "alpha_se", res.stderr_alpha)
        put(case, rank, "gamma", res.gamma)
        put(case, rank, "gamma_se", res.stderr_gamma)
        put(case, rank, "det", res.det_coef)
        put(case, rank, "det_se", res.stderr_det_coef)
        put(case, rank, "llf", [[res.llf]])
        put(case, rank, "nobs", [[res.nobs]])
        put(case, rank, "resid_ssr", (res.resid ** 2).sum(axis=0)[:, None])
        put(case, rank, "sigma_u", res.sigma_u)
        # The output table's statistics from the residuals by the textbook formulas.
        T = res.nobs
        e = res.resid
        dy = np.diff(y, axis=0)[-T:]
        p = rank + y.shape[1] + res.det_coef.shape[1]  # CointEq, D(y(-1)), deterministic, S1-S3
        stats = []
        for i in range(y.shape[1]):
            ssr = (e[:, i] ** 2).sum()
            tss = ((dy[:, i] - dy[:, i].mean()) ** 2).sum()
            ll = -T / 2 * (1 + np.log(2 * np.pi) + np.log(ssr / T))
            stats.append([1 - ssr / tss, 1 - (ssr / (T - p)) / (tss / (T - 1)), ssr,
                          np.sqrt(ssr / (T - p)), (tss - ssr) / (p - 1) / (ssr / (T - p)), ll,
                          -2 * ll / T + 2 * p / T, -2 * ll / T + p * np.log(T) / T,
                          dy[:, i].mean(), dy[:, i].std(ddof=1)])
        put(case, rank, "table", stats)
        k = y.shape[1]
        S = e.T @ e / (T - p)
        lls = -T / 2 * (k * (1 + np.log(2 * np.pi)) + np.log(np.linalg.det(S)))
        P = p * k + rank * k + (rank if case in ("B", "D") else 0)
        put(case, rank, "system", [[np.linalg.det(S), lls, -2 * lls / T + 2 * P / T,
                                    -2 * lls / T + P * np.log(T) / T]])
        if case == "B" and rank == 1:
            # The relation over 1974Q3-1987Q3: beta' y(-1) plus the restricted constant.
            put(case, rank, "relation", (y[1:-1] @ res.beta + res.det_coef_coint.T)[:, :1])
            irfs = res.irf(9).irfs
            put(case, rank, "irf", irfs.reshape(-1, irfs.shape[2]))

out = pd.DataFrame(rows, columns=["case", "rank", "quantity", "row", "col", "value"])
out.to_csv(os.path.join(here, "vec_denmark_statsmodels.csv"), index=False, float_format="%.15g")
