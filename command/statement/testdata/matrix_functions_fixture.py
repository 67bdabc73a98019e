#!/usr/bin/env python3
"""Reference values of the matrix-function tests (evaluate_matrix_functions_test.cpp).

Independent of any floating-point library: determinants, inverses, traces,
norms, products, covariances and correlations of small integer matrices in
exact rational arithmetic (fractions); square roots, the Cholesky factor, the
eigen-decomposition (cyclic Jacobi rotations) and the singular values (the
eigen-decomposition of A'A) in 60-digit decimal arithmetic. Prints every value
as %.17g. Run by hand; the test carries the printed numbers.
"""
from decimal import Decimal, getcontext
from fractions import Fraction

getcontext().prec = 60

# A well-conditioned general matrix, a matrix of rank 2 (row 3 = row 1 + row 2,
# row 4 = 2 row 1 - row 2) and a positive definite symmetric matrix.
A = [[4, -1, 2, 0],
     [1, 5, -2, 1],
     [0, 3, 6, -1],
     [2, 0, 1, 7]]
B = [[1, 2, 3, 4],
     [2, 0, 1, 3],
     [3, 2, 4, 7],
     [0, 4, 5, 5]]
S = [[4, 2, 0, 1],
     [2, 5, 1, 0],
     [0, 1, 3, 1],
     [1, 0, 1, 6]]
# A 5 x 3 data matrix for the covariance and correlation of columns.
D = [[1, 2, 0],
     [2, 1, 3],
     [4, 0, 1],
     [3, 5, 2],
     [6, 2, 5]]
q = [1, -2, 3]
v = [2, 0, 5]


def frac(m):
    return [[Fraction(x) for x in row] for row in m]


def det(m):
    m = frac(m)
    n = len(m)
    result = Fraction(1)
    for col in range(n):
        pivot = next((r for r in range(col, n) if m[r][col] != 0), None)
        if pivot is None:
            return Fraction(0)
        if pivot != col:
            m[col], m[pivot] = m[pivot], m[col]
            result = -result
        result *= m[col][col]
        for r in range(col + 1, n):
            f = m[r][col] / m[col][col]
            m[r] = [a - f * b for a, b in zip(m[r], m[col])]
    return result


def inverse(m):
    n = len(m)
    w = [row + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(frac(m))]
    for col in range(n):
        pivot = next(r for r in range(col, n) if w[r][col] != 0)
        w[col], w[pivot] = w[pivot], w[col]
        s = w[col][col]
        w[col] = [x / s for x in w[col]]
        for r in range(n):
            if r != col and w[r][col] != 0:
                f = w[r][col]
                w[r] = [a - f * b for a, b in zip(w[r], w[col])]
    return [row[n:] for row in w]


def transpose(m):
    return [list(col) for col in zip(*m)]


def product(a, b):
    return [[sum(x * y for x, y in zip(row, col)) for col in zip(*b)] for row in a]


def norm_inf(m):
    return max(sum(abs(x) for x in row) for row in m)


def norm_one(m):
    return norm_inf(transpose(m))


def norm_frobenius_squared(m):
    return sum(Fraction(x) ** 2 for row in m for x in row)


def jacobi(m):
    """Eigenvalues (ascending) and eigenvectors (columns) of a symmetric matrix."""
    n = len(m)
    a = [[Decimal(x.numerator) / Decimal(x.denominator) if isinstance(x, Fraction) else Decimal(x)
          for x in row] for row in m]
    vec = [[Decimal(int(i == j)) for j in range(n)] for i in range(n)]
    for _ in range(100):
        off = sum(a[i][j] ** 2 for i in range(n) for j in range(n) if i != j)
        if off < Decimal(10) ** -100:
            break
        for p in range(n - 1):
            for r in range(p + 1, n):
                if a[p][r] == 0:
                    continue
                theta = (a[r][r] - a[p][p]) / (2 * a[p][r])
                sign = 1 if theta >= 0 else -1
                t = sign / (abs(theta) + (theta * theta + 1).sqrt())
                c = 1 / (t * t + 1).sqrt()
                s = t * c
                for k in range(n):
                    akp, akr = a[k][p], a[k][r]
                    a[k][p], a[k][r] = c * akp - s * akr, s * akp + c * akr
                for k in range(n):
                    apk, ark = a[p][k], a[r][k]
                    a[p][k], a[r][k] = c * apk - s * ark, s * apk + c * ark
                for k in range(n):
                    vkp, vkr = vec[k][p], vec[k][r]
                    vec[k][p], vec[k][r] = c * vkp - s * vkr, s * vkp + c * vkr
    order = sorted(range(n), key=lambda i: a[i][i])
    return [a[i][i] for i in order], [[vec[k][i] for i in order] for k in range(n)]


def cholesky(m):
    n = len(m)
    low = [[Decimal(0)] * n for _ in range(n)]
    for j in range(n):
        d = Decimal(m[j][j]) - sum(low[j][k] ** 2 for k in range(j))
        low[j][j] = d.sqrt()
        for i in range(j + 1, n):
            low[i][j] = (Decimal(m[i][j]) - sum(low[i][k] * low[j][k] for k in range(j))) / low[j][j]
    return low


def show(name, value):
    if isinstance(value, Fraction):
        value = Decimal(value.numerator) / Decimal(value.denominator)
    print(f"{name} = {float(value):.17g}")


def show_matrix(name, m):
    for i, row in enumerate(m):
        print(f"{name} row {i + 1}: " + ", ".join(
            f"{float(Decimal(x.numerator) / Decimal(x.denominator) if isinstance(x, Fraction) else x):.17g}"
            for x in row))


show("det(A)", det(A))
show("det(B)", det(B))
show("det(S)", det(S))
show("trace(A)", sum(A[i][i] for i in range(4)))
show("norm(A, I)", norm_inf(A))
show("norm(A, O)", norm_one(A))
show("norm(A, F)", Decimal(int(norm_frobenius_squared(A))).sqrt())
ata = product(transpose(A), A)
w2, vecs = jacobi(ata)
show("norm(A, 2)", w2[-1].sqrt())
show("cond(A) = norm(A, I) norm(A^-1, I)", norm_inf(A) * norm_inf(inverse(A)))
show_matrix("cholesky(S)", cholesky(S))
values, vectors = jacobi(S)
show_matrix("eigenvalues(S)", [values])
show_matrix("eigenvectors(S)", vectors)
print("singular values of A (decreasing):", ", ".join(f"{float(x.sqrt()):.17g}" for x in reversed(w2)))
show_matrix("V of A (columns, decreasing order)", [list(reversed(row)) for row in vecs])
wb, _ = jacobi(product(transpose(B), B))
print("singular values of B (decreasing):", ", ".join(f"{float(x.sqrt()) if x > 0 else 0:.17g}" for x in reversed(wb)))
show_matrix("inner(A) = A'A", ata)
show_matrix("outer(q, v)", [[Fraction(x * y) for y in v] for x in q])
n = len(D)
means = [Fraction(sum(row[j] for row in D), n) for j in range(3)]
cov = [[sum((row[i] - means[i]) * (row[j] - means[j]) for row in D) / n for j in range(3)]
       for i in range(3)]
show_matrix("cov(D), divisor n", cov)
show_matrix("cor(D)", [[Decimal(cov[i][j].numerator) / Decimal(cov[i][j].denominator) /
                        (Decimal(cov[i][i].numerator) / Decimal(cov[i][i].denominator) *
                         Decimal(cov[j][j].numerator) / Decimal(cov[j][j].denominator)).sqrt()
                        for j in range(3)] for i in range(3)])
