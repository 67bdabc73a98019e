#!/usr/bin/python3
"""Reference figures of the structural factorization tests (long-run restrictions, structural
impulse responses and their analytic standard errors).

Made with Debian's python3-numpy (/usr/bin/python3). Rerun from the repository root:
    /usr/bin/python3 var/testdata/svar_lr_reference.py
It reads lutkepohl_e1.csv beside itself (Luetkepohl's West German investment, income and
consumption, 1960Q1-1982Q4) and writes svar_lr_reference.csv (name,value rows) beside itself.

The VAR: `dli dly dlc` with lags 1 2 and a constant over 1960Q1-1978Q4 (T = 73, Sigma with
divisor T - 7), M = I - A1 - A2.

Long run (Blanchard-Quah): with A = I and the long-run responses M^-1 B lower triangular, the
model is just identified and B = M chol(M^-1 Sigma M^-T). The free long-run elements are
numbered column by column, C(1) = LR(1,1), C(2) = LR(2,1), ..., C(6) = LR(3,3); vec B =
(I (x) M) vec LR gives their selector, whose information-matrix standard errors follow the
formula of svar_reference.py.

Impulse responses Theta_h = Phi_h F and their delta-method covariance (Luetkepohl 2005,
Prop. 3.6 and 3.4):
  Var vec Theta_h = (1/T) [C_h Sigma_alpha C_h' + (I (x) Phi_h) H_F Sigma_sigma H_F' (I (x) Phi_h)'],
  C_h = (F' (x) I) G_h,  G_h = sum_{m<h} J (A')^(h-1-m) (x) Phi_m,
  Sigma_alpha = T (X'X)^-1_lags (x) S.
Cholesky: F = P = chol(Sigma), S = Sigma, H_F = L'[L(I+K)(P (x) I)L']^-1,
  Sigma_sigma = 2 D+ (Sigma (x) Sigma) D+'.
Structural: F = A^-1 B, S = F F', H_F = [-(F' (x) A^-1), I (x) A^-1] (derivative of vec(A^-1 B)
  with respect to (vec A, vec B)), Sigma_sigma = T Cov(vec A, vec B) = T S_sel (2/T) I^-1 S_sel'.
For the just-identified recursive model both give the same figures (checked below).
Over-identified model A(3,1) = 0: the closed-form estimates of svar_reference.py.
"""
import os
import numpy as np
import pandas as pd

HERE = os.path.dirname(os.path.abspath(__file__))
n = 3
H = 10


def var_fit():
    data = pd.read_csv(os.path.join(HERE, 'lutkepohl_e1.csv')).to_numpy(dtype=float)
    dy = np.diff(np.log(data), axis=0)[:75]
    T = dy.shape[0] - 2
    X = np.column_stack([np.ones(T), dy[1:-1], dy[:-2]])
    Y = dy[2:]
    beta = np.linalg.lstsq(X, Y, rcond=None)[0]
    U = Y - X @ beta
    Sigma = U.T @ U / (T - X.shape[1])
    A1 = beta[1:4].T
    A2 = beta[4:7].T
    Q = T * np.linalg.inv(X.T @ X)[1:, 1:]   # lag-major: lag 1 vars, lag 2 vars
    return T, Sigma, [A1, A2], Q


def info_cov(A, B, S, T):
    Binv = np.linalg.inv(B)
    K = Binv @ A
    Kinv = np.linalg.inv(K)
    I_n = np.eye(n)
    bracket = np.hstack([np.kron(I_n, Binv), -np.kron(K.T, Binv)])
    D = bracket @ S
    comm = commutation()
    X = np.kron(Kinv, I_n)
    middle = 2.0 * X @ (np.eye(n * n) + comm) @ X.T
    info = D.T @ middle @ D
    return np.linalg.inv(info) * 2.0 / T


def commutation():
    K = np.zeros((n * n, n * n))
    for i in range(n):
        for j in range(n):
            K[i * n + j, j * n + i] = 1.0
    return K


def selector(positions):
    S = np.zeros((2 * n * n, len(positions)))
    for col, (mat, i, j) in enumerate(positions):
        S[(0 if mat == 'A' else n * n) + j * n + i, col] = 1.0
    return S


def vec(m):
    return m.reshape(-1, order='F')


def ma_and_derivatives(lags):
    p = len(lags)
    comp = np.zeros((n * p, n * p))
    comp[:n, :] = np.hstack(lags)
    comp[n:, :-n] = np.eye(n * (p - 1))
    J = np.hstack([np.eye(n), np.zeros((n, n * (p - 1)))])
    phi = [np.linalg.matrix_power(comp, h)[:n, :n] for h in range(H)]
    G = []
    for h in range(H):
        g = np.zeros((n * n, n * n * p))
        for m in range(h):
            g += np.kron(J @ np.linalg.matrix_power(comp.T, h - 1 - m), phi[m])
        G.append(g)
    return phi, G


def response_se(T, F, S, Q, phi, G, HF, Ssig):
    sa = np.kron(Q, S)
    out = np.zeros((H, n * n))
    for h in range(H):
        C = np.kron(F.T, np.eye(n)) @ G[h]
        left = np.kron(np.eye(n), phi[h]) @ HF
        V = C @ sa @ C.T + left @ Ssig @ left.T
        out[h] = np.sqrt(np.diag(V) / T)
    return out


def elimination():
    L = np.zeros((n * (n + 1) // 2, n * n))
    g = 0
    for j in range(n):
        for i in range(j, n):
            L[g, j * n + i] = 1.0
            g += 1
    return L


def duplication_plus():
    D = np.zeros((n * n, n * (n + 1) // 2))
    g = 0
    for j in range(n):
        for i in range(j, n):
            D[j * n + i, g] = 1.0
            D[i * n + j, g] = 1.0
            g += 1
    return np.linalg.pinv(D)


def main():
    T, Sigma, lags, Q = var_fit()
    rows = []
    M = np.eye(n) - lags[0] - lags[1]
    Minv = np.linalg.inv(M)
    # Long run.
    LR = np.linalg.cholesky(Minv @ Sigma @ Minv.T)
    B = M @ LR
    for i in range(n):
        for j in range(n):
            rows.append((f'lr_B{i+1}{j+1}', B[i, j]))
    free = [(0, 0), (1, 0), (2, 0), (1, 1), (2, 1), (2, 2)]
    sel_lr = np.zeros((2 * n * n, 6))
    kronM = np.kron(np.eye(n), M)
    for c, (i, j) in enumerate(free):
        e = np.zeros(n * n)
        e[j * n + i] = 1.0
        sel_lr[n * n:, c] = kronM @ e
        rows.append((f'lr_c{c+1}', LR[i, j]))
    cov = info_cov(np.eye(n), B, sel_lr, T)
    for c in range(6):
        rows.append((f'lr_se{c+1}', np.sqrt(cov[c, c])))
    K = np.linalg.inv(B)
    KKS = K.T @ K @ Sigma
    ll = T / 2 * (np.log(np.linalg.det(K) ** 2) - n * np.log(2 * np.pi) - np.trace(KKS))
    rows.append(('lr_loglik', ll))

    phi, G = ma_and_derivatives(lags)
    # Cholesky responses and standard errors.
    P = np.linalg.cholesky(Sigma)
    L = elimination()
    Kc = commutation()
    HFc = L.T @ np.linalg.inv(L @ (np.eye(n * n) + Kc) @ np.kron(P, np.eye(n)) @ L.T)
    Dp = duplication_plus()
    Ssig_c = 2 * Dp @ np.kron(Sigma, Sigma) @ Dp.T
    se_chol = response_se(T, P, Sigma, Q, phi, G, HFc, Ssig_c)

    # Just-identified recursive SVAR: A unit lower triangular, B diagonal.
    Bj = np.diag(np.diag(P))
    Aj = Bj @ np.linalg.inv(P)
    sel = selector([('A', 1, 0), ('A', 2, 0), ('A', 2, 1), ('B', 0, 0), ('B', 1, 1), ('B', 2, 2)])
    F = np.linalg.inv(Aj) @ Bj
    se_struct = structural_se(T, Aj, Bj, sel, Q, phi, G)
    assert np.max(np.abs(se_struct - se_chol)) < 1e-12 * np.max(se_chol), 'STRUCT != Cholesky'
    for h in range(H):
        for c in range(n * n):
            rows.append((f'chol_se_{h}_{c}', se_chol[h, c]))

    # Over-identified: A(3,1) = 0.
    a21 = -Sigma[1, 0] / Sigma[0, 0]
    a32 = -Sigma[2, 1] / Sigma[1, 1]
    Ao = np.array([[1, 0, 0], [a21, 1, 0], [0, a32, 1]])
    Bo = np.diag(np.sqrt(np.diag(Ao @ Sigma @ Ao.T)))
    sel = selector([('A', 1, 0), ('A', 2, 1), ('B', 0, 0), ('B', 1, 1), ('B', 2, 2)])
    Fo = np.linalg.inv(Ao) @ Bo
    se_over = structural_se(T, Ao, Bo, sel, Q, phi, G)
    for h in range(H):
        theta = phi[h] @ Fo
        for c in range(n * n):
            rows.append((f'over_resp_{h}_{c}', vec(theta)[c]))
            rows.append((f'over_se_{h}_{c}', se_over[h, c]))
    Ko = np.linalg.inv(Bo) @ Ao
    KKS = Ko.T @ Ko @ Sigma
    rows.append(('over_lr', T * (np.trace(KKS) - np.log(np.linalg.det(KKS)) - n)))
    pd.DataFrame(rows, columns=['name', 'value']).to_csv(
        os.path.join(HERE, 'svar_lr_reference.csv'), index=False, float_format='%.15g')


def structural_se(T, A, B, sel, Q, phi, G):
    Ainv = np.linalg.inv(A)
    F = Ainv @ B
    HF = np.hstack([-np.kron(F.T, Ainv), np.kron(np.eye(n), Ainv)])
    cov = info_cov(A, B, sel, T)
    Ssig = T * sel @ cov @ sel.T
    return response_se(T, F, F @ F.T, Q, phi, G, HF, Ssig)


if __name__ == '__main__':
    main()
