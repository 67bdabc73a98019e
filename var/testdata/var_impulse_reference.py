#!/usr/bin/python3
"""Impulse responses of the types statsmodels has no option for (MLECHOL, NONORT, GEN and two
user matrices) for var/var_impulse_test.cpp, built from statsmodels' VAR results by the published
formulas, on the committed fixture var_estimation_fixture.csv and the VAR of
`var v1.ls 1 2 y1 y2 y3` (VAR(2) with a constant, T = 60, k = 7 coefficients per equation).

Made with statsmodels 0.13.5 and numpy of Debian (python3-statsmodels) under /usr/bin/python3.
Rerun from any folder:
    /usr/bin/python3 var/testdata/var_impulse_reference.py
It writes var_impulse_reference.csv beside itself, one line per result, "name,rows,columns,
values row by row"; rows are periods 0..9 and columns shock * 3 + response.

From statsmodels (VARResults and its IRAnalysis irf(10)):
  Phi_h          ma_rep(9): the moving-average coefficients, Phi_0 = I (the non-orthogonalised
                 responses)
  Sigma          sigma_u, the residual covariance divided by T - k
  Sigma_ML       sigma_u_mle, divided by T
  G_h            irf.G: d vec(Phi_h) / d alpha' (Luetkepohl 2005, eq. 3.7.3)
  Sigma_alpha    irf.cov_a, the covariance of the lag coefficients
  Sigma_sigma    irf.cov_sig = 2 D+ (Sigma x Sigma) D+', the asymptotic covariance of vech Sigma

The formulas:
  responses      Theta_h = Phi_h F for the impact matrix F (Luetkepohl 2005, section 2.3.2)
  MLECHOL        F = chol(Sigma_ML), the Cholesky factor of the maximum-likelihood residual
                 covariance (no degrees-of-freedom correction), = P sqrt((T - k)/T)
  NONORT         F = diag(sqrt(Sigma_ii)): a shock of one standard deviation of each residual,
                 not orthogonalised
  GEN            generalised impulses of Pesaran and Shin (1998, Economics Letters 58:17-29,
                 eq. 10): column j of F is Sigma e_j / sqrt(Sigma_jj)
  user3, user1   F given: a 3 x 3 lower-triangular matrix, and one column (shock 1; the other
                 shocks' columns zero)
  standard       the delta method of Luetkepohl (2005, Proposition 3.6 and eq. 3.7.8):
  errors         Cov(vec Theta_h) = C_h Sigma_alpha C_h' + Cbar_h Sigma_sigma Cbar_h' / T with
                 C_h = (F' x I) G_h (C_0 = 0) and Cbar_h = (I x Phi_h) dvec(F)/dvech(Sigma)';
                 a user matrix has no second term. dvec(F)/dvech(Sigma)' is taken by central
                 differences of F as a function of Sigma (step 1e-6 on each vech element, both
                 off-diagonal places moved together). MLECHOL's factor F = chol(Sigma_ML) is a
                 function of Sigma_ML: its derivative and Sigma_sigma = 2 D+ (Sigma_ML x
                 Sigma_ML) D+' are both taken at Sigma_ML (D+ the Moore-Penrose inverse of
                 statsmodels' duplication matrix). This equals the factor term of P = chol(Sigma)
                 (statsmodels' irf.H and irf.cov_sig) times (T - k)/T = 53/60, since chol is
                 homogeneous of degree 1/2; those of P unscaled would overstate it.
"""
import os

import numpy as np
import pandas as pd
from statsmodels.tsa.api import VAR
from statsmodels.tsa.tsatools import duplication_matrix

HERE = os.path.dirname(os.path.abspath(__file__))
PERIODS = 10
N = 3
USER3 = np.array([[1.0, 0.0, 0.0], [0.5, 2.0, 0.0], [-0.25, 0.5, 1.5]])
USER1 = np.array([[1.0, 0.0, 0.0], [-0.5, 0.0, 0.0], [2.0, 0.0, 0.0]])

data = pd.read_csv(os.path.join(HERE, "var_estimation_fixture.csv"))
results = VAR(data[["Y1", "Y2", "Y3"]].values).fit(2)
assert results.nobs == 60
irf = results.irf(PERIODS)
phi = results.ma_rep(PERIODS - 1)
sigma = np.asarray(results.sigma_u)
sigma_ml = np.asarray(results.sigma_u_mle)
vech = [(i, j) for j in range(N) for i in range(j, N)]  # column-major lower triangle


def impact(kind, s):
    if kind == "mlechol":
        return np.linalg.cholesky(s)
    if kind == "nonort":
        return np.diag(np.sqrt(np.diag(s)))
    if kind == "gen":
        return s / np.sqrt(np.diag(s))[np.newaxis, :]
    return USER3 if kind == "user3" else USER1


def impact_derivative(kind, sigma):
    """d vec(F) / d vech(Sigma)' at sigma by central differences, n^2 x n(n+1)/2."""
    step = 1e-6
    columns = []
    for i, j in vech:
        move = np.zeros((N, N))
        move[i, j] = move[j, i] = step
        up, down = impact(kind, sigma + move), impact(kind, sigma - move)
        columns.append(((up - down) / (2 * step)).ravel(order="F"))
    return np.column_stack(columns)


lines = []


def put(name, matrix):
    values = ",".join("%.17g" % v for v in matrix.ravel())
    lines.append("%s,%d,%d,%s" % (name, matrix.shape[0], matrix.shape[1], values))


eye = np.eye(N)
for kind in ("mlechol", "nonort", "gen", "user3", "user1"):
    f = impact(kind, sigma_ml if kind == "mlechol" else sigma)
    # vec(Phi_h F) is column-major: index shock * n + response.
    put(kind, np.array([(phi[h] @ f).ravel(order="F") for h in range(PERIODS)]))
    cov_sig = irf.cov_sig
    if kind == "mlechol":
        jacobian = impact_derivative(kind, sigma_ml)
        d_plus = np.linalg.pinv(duplication_matrix(N))
        cov_sig = 2 * d_plus @ np.kron(sigma_ml, sigma_ml) @ d_plus.T
    elif kind in ("nonort", "gen"):
        jacobian = impact_derivative(kind, sigma)
    else:
        jacobian = None
    rows = []
    for h in range(PERIODS):
        cov = np.zeros((N * N, N * N))
        if h > 0:
            c = np.kron(f.T, eye) @ irf.G[h - 1]
            cov += c @ irf.cov_a @ c.T
        if jacobian is not None:
            cbar = np.kron(eye, phi[h]) @ jacobian
            cov += cbar @ cov_sig @ cbar.T / irf.T
        rows.append(np.sqrt(np.diag(cov)))
    put(kind + "_se", np.array(rows))

with open(os.path.join(HERE, "var_impulse_reference.csv"), "w") as out:
    out.write("\n".join(lines) + "\n")
