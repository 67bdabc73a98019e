#!/usr/bin/env python3
"""Reference figures for the VAR coefficient-matrix tests (var/var_matrices_test.cpp).

A VAR(2) in three variables with a constant (k = 7, T = 200), coefficients chosen by hand.
Everything is computed here from the textbook definitions, independently of the program:
  - moving-average matrices by the recursion Phi_0 = I, Phi_h = sum_{j=1..min(h,p)} Phi_{h-j} A_j
    (Luetkepohl 2005, eq. 2.1.22), not by powers of the companion matrix;
  - the long-run matrix (I - A_1 - A_2)^-1 by Gauss-Jordan elimination;
  - the coefficient covariance of equation 1: (X'X)^-1 * SSR_1 / (T - k).
Run: python3 var_matrices_reference.py (standard library only).
"""

A1 = [[0.5, 0.1, 0.0], [0.2, 0.3, 0.1], [-0.1, 0.2, 0.4]]
A2 = [[-0.2, 0.05, 0.1], [0.0, -0.1, 0.05], [0.1, 0.0, -0.15]]
n = 3


def mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(len(b))) for j in range(len(b[0]))]
            for i in range(len(a))]


def add(a, b):
    return [[a[i][j] + b[i][j] for j in range(len(a[0]))] for i in range(len(a))]


def identity(m):
    return [[1.0 if i == j else 0.0 for j in range(m)] for i in range(m)]


def inverse(a):
    m = len(a)
    work = [row[:] + identity(m)[i] for i, row in enumerate(a)]
    for col in range(m):
        pivot = max(range(col, m), key=lambda r: abs(work[r][col]))
        work[col], work[pivot] = work[pivot], work[col]
        scale = work[col][col]
        work[col] = [x / scale for x in work[col]]
        for r in range(m):
            if r != col:
                factor = work[r][col]
                work[r] = [x - factor * y for x, y in zip(work[r], work[col])]
    return [row[m:] for row in work]


phi = [identity(n)]
for h in range(1, 10):
    total = [[0.0] * n for _ in range(n)]
    for j, a in enumerate([A1, A2], start=1):
        if j <= h:
            total = add(total, mul(phi[h - j], a))
    phi.append(total)

for h in (1, 2, 5, 9):
    print("Phi_%d row 1:" % h, ", ".join("%.15g" % x for x in phi[h][0]))

long_run = inverse([[(1.0 if i == j else 0.0) - A1[i][j] - A2[i][j] for j in range(n)]
                    for i in range(n)])
for i in range(n):
    print("(I - A1 - A2)^-1 row %d:" % (i + 1), ", ".join("%.15g" % x for x in long_run[i]))

# Inverse moments of the fixture: M(i, j) = 0.02 / (1 + |i - j|) + 0.05 [i == j], order 7.
k, T, ssr1 = 7, 200, 0.386
scale = ssr1 / (T - k)
print("equation 1 covariance (0,0), (3,1), (6,6):",
      ", ".join("%.15g" % (scale * (0.02 / (1 + abs(i - j)) + (0.05 if i == j else 0.0)))
                for i, j in ((0, 0), (3, 1), (6, 6))))
