#!/usr/bin/python3
"""Reference figures of the structural VAR tests (var/svar).

Made with Debian's python3-numpy and python3-statsmodels 0.13.5 (/usr/bin/python3).
Rerun from the repository root:  /usr/bin/python3 var/testdata/svar_reference.py
It reads lutkepohl_e1.csv beside itself (the West German investment, income and
consumption data of Luetkepohl, 1960Q1-1982Q4, levels; made by lutkepohl_e1_diagnostics.py)
and checks it against statsmodels' own copy (lutkepohl2.dta). It writes, beside itself:
  svar_reference.csv  name,value rows: the residual covariance of the VAR
                      `dli dly dlc` with lags 1 2 and a constant over 1960Q1-1978Q4
                      (73 observations after the lags, divisor T - 7), and for three
                      models the estimates, standard errors, log likelihood and LR test.

Closed forms (numpy): the just-identified recursive model A unit lower triangular, B
diagonal is the Cholesky factor P of Sigma: A = diag(P) P^-1, B = diag(P). With A(3,1) = 0
the model is two regressions of the orthogonalised system, solved in closed form below.
Standard errors: the information matrix of the likelihood of A e = B u, E uu' = I, with
respect to the free elements theta (vec A and vec B = S theta), at the estimates,
  I(theta) = D' [ (K^-1 (x) I)(I + K_nn)(K^-1 (x) I)' ] D,  D = d vec(B^-1 A) / d theta',
is a standard result (Amisano and Giannini, Topics in Structural VAR Econometrics, ch. 4);
the covariance is (2/T) I^-1 in the scaling where the objective is 2/T times the log
likelihood less its constant. The log likelihood is
  T/2 (ln det(K)^2 - n ln 2 pi - tr(K' K Sigma)),
the LR statistic of over-identification T (tr(K'K Sigma) - ln det(K'K Sigma) - n).
statsmodels' SVAR(svar_type='AB') checks A and B of the same models by its own
maximisation (solver bfgs); it uses Sigma with divisor T - k as well.
"""
import os
import numpy as np
import pandas as pd
from scipy import stats
import statsmodels
from statsmodels.tsa.vector_ar.svar_model import SVAR

HERE = os.path.dirname(os.path.abspath(__file__))
DTA = os.path.join(os.path.dirname(statsmodels.__file__),
                   'tsa', 'tests', 'results', 'lutkepohl2.dta')


def fixture():
    data = pd.read_csv(os.path.join(HERE, 'lutkepohl_e1.csv'))
    d = pd.read_stata(DTA)
    shipped = np.column_stack([d['inv'], d['inc'], d['consump']]).astype(float)
    assert np.array_equal(data.to_numpy(dtype=float), shipped), 'fixture differs from statsmodels'
    # 92 quarters from 1960Q1 on, one column per series.
    return data.set_axis(['inv', 'inc', 'cons'], axis=1)


def var_residuals(levels):
    y = np.log(levels[['inv', 'inc', 'cons']].to_numpy())
    dy = np.diff(y, axis=0)                 # 1960Q2 ...
    dy = dy[: 76 - 1]                       # through 1978Q4 (row 75 of the levels)
    T = dy.shape[0] - 2
    X = np.column_stack([np.ones(T), dy[1:-1], dy[:-2]])
    Y = dy[2:]
    beta = np.linalg.lstsq(X, Y, rcond=None)[0]
    U = Y - X @ beta
    return T, U.T @ U / (T - X.shape[1]), dy


def info_se(A, B, S, T):
    n = A.shape[0]
    Binv = np.linalg.inv(B)
    K = Binv @ A
    Kinv = np.linalg.inv(K)
    I_n = np.eye(n)
    # d vec(K) / d [vec A; vec B]'
    bracket = np.hstack([np.kron(I_n, Binv), -np.kron(K.T, Binv)])
    D = bracket @ S
    comm = np.zeros((n * n, n * n))
    for i in range(n):
        for j in range(n):
            comm[i * n + j, j * n + i] = 1.0
    X = np.kron(Kinv, I_n)
    middle = 2.0 * X @ (np.eye(n * n) + comm) @ X.T
    info = D.T @ middle @ D
    cov = np.linalg.inv(info) * 2.0 / T
    return np.sqrt(np.diag(cov))


def loglik(A, B, Sigma, T):
    n = A.shape[0]
    K = np.linalg.inv(B) @ A
    KKS = K.T @ K @ Sigma
    ll = T / 2 * (np.log(np.linalg.det(K) ** 2) - n * np.log(2 * np.pi) - np.trace(KKS))
    lr = T * (np.trace(KKS) - np.log(np.linalg.det(KKS)) - n)
    return ll, lr


def selector(n, positions):
    """S: rows of vec(A) then vec(B) (column-major), one column per free element."""
    S = np.zeros((2 * n * n, len(positions)))
    for col, (mat, i, j) in enumerate(positions):
        S[(0 if mat == 'A' else n * n) + j * n + i, col] = 1.0
    return S


def main():
    levels = fixture()
    T, Sigma, dy = var_residuals(levels)
    n = 3
    rows = [('T', T)]
    for i in range(n):
        for j in range(n):
            rows.append((f'sigma_{i+1}{j+1}', Sigma[i, j]))

    # Just identified: P = chol(Sigma); B = diag(P), A = B P^-1.
    P = np.linalg.cholesky(Sigma)
    B = np.diag(np.diag(P))
    A = B @ np.linalg.inv(P)
    free = [('A', 1, 0), ('A', 2, 0), ('A', 2, 1), ('B', 0, 0), ('B', 1, 1), ('B', 2, 2)]
    theta = [A[1, 0], A[2, 0], A[2, 1], B[0, 0], B[1, 1], B[2, 2]]
    se = info_se(A, B, selector(n, free), T)
    ll, _ = loglik(A, B, Sigma, T)
    for k in range(6):
        rows.append((f'just_c{k+1}', theta[k]))
        rows.append((f'just_se{k+1}', se[k]))
    rows.append(('just_loglik', ll))

    # Over-identified, A(3,1) = 0: row 2 regresses e2 on e1, row 3 e3 on e2.
    a21 = -Sigma[1, 0] / Sigma[0, 0]
    a32 = -Sigma[2, 1] / Sigma[1, 1]
    A = np.array([[1, 0, 0], [a21, 1, 0], [0, a32, 1]])
    V = A @ Sigma @ A.T
    B = np.diag(np.sqrt(np.diag(V)))
    free = [('A', 1, 0), ('A', 2, 1), ('B', 0, 0), ('B', 1, 1), ('B', 2, 2)]
    theta = [a21, a32, B[0, 0], B[1, 1], B[2, 2]]
    se = info_se(A, B, selector(n, free), T)
    ll, lr = loglik(A, B, Sigma, T)
    for k in range(5):
        rows.append((f'over_c{k+1}', theta[k]))
        rows.append((f'over_se{k+1}', se[k]))
    rows.append(('over_loglik', ll))
    rows.append(('over_lr', lr))
    rows.append(('over_lr_prob', stats.chi2.sf(lr, 1)))

    # statsmodels' own maximisation of the same two models.
    data = pd.DataFrame(dy, columns=['dli', 'dly', 'dlc'])
    E = np.nan
    for label, Apat in (('just', [[1, 0, 0], ['E', 1, 0], ['E', 'E', 1]]),
                        ('over', [[1, 0, 0], ['E', 1, 0], [0, 'E', 1]])):
        Am = np.array(Apat, dtype=object)
        Bm = np.array([['E', 0, 0], [0, 'E', 0], [0, 0, 'E']], dtype=object)
        model = SVAR(data, svar_type='AB', A=Am, B=Bm)
        res = model.fit(maxlags=2, trend='c', solver='bfgs', maxiter=2000,
                        A_guess=np.full(3 if label == 'just' else 2, 0.1) * -1,
                        B_guess=np.full(3, 0.02))
        for i in range(n):
            for j in range(n):
                rows.append((f'sm_{label}_A{i+1}{j+1}', res.A[i, j]))
                rows.append((f'sm_{label}_B{i+1}{j+1}', res.B[i, j]))
    pd.DataFrame(rows, columns=['name', 'value']).to_csv(
        os.path.join(HERE, 'svar_reference.csv'), index=False, float_format='%.15g')


if __name__ == '__main__':
    main()
