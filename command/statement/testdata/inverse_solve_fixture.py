#!/usr/bin/env python3
"""Reference values of the statement evaluator's inverse and solve tests.

Gauss-Jordan elimination in exact rational arithmetic (fractions), so the
values do not depend on any floating-point library. Prints each inverse
element and solution element as a fraction and as a double.
"""
from fractions import Fraction

A = [[4, -2, 1],
     [3, 6, -4],
     [2, 1, 8]]
b = [12, -25, 32]


def inverse(matrix):
    n = len(matrix)
    work = [[Fraction(v) for v in row] + [Fraction(int(i == j)) for j in range(n)]
            for i, row in enumerate(matrix)]
    for col in range(n):
        pivot = next(r for r in range(col, n) if work[r][col] != 0)
        work[col], work[pivot] = work[pivot], work[col]
        scale = work[col][col]
        work[col] = [v / scale for v in work[col]]
        for r in range(n):
            if r != col and work[r][col] != 0:
                factor = work[r][col]
                work[r] = [v - factor * p for v, p in zip(work[r], work[col])]
    return [row[n:] for row in work]


inv = inverse(A)
print("inverse (row by row):")
for row in inv:
    print("  ", ", ".join(f"{v} ({float(v)!r})" for v in row))
x = [sum(inv[i][j] * b[j] for j in range(3)) for i in range(3)]
print("solution of A x = b:", ", ".join(f"{v} ({float(v)!r})" for v in x))
