// linalg.h: the free functions of the linear algebra (scaled hypotenuse, linear solve, singular
// value decomposition) and the list interface of the collinear-dropping Cholesky.
#pragma once

namespace zolvin {

class Matrix;
class Vector;

// The pivot-ratio tolerance of the program's Cholesky factorisations: a column whose
// diagonal keeps less than this share after the earlier columns is near singular. The
// one place the number is typed (tests/layering/check_tolerance_literal.sh).
inline constexpr double choleskyTolerance = 1e-11;

// The list of variables whose columns a moment matrix holds (regressors of an
// estimator), as the collinear-dropping Cholesky sees it; the series layer
// adapts its variable lists to it.
class ColumnList {
public:
    virtual ~ColumnList() = default;
    // Removes the member at the 0-based position.
    virtual void removeMember(int index) = 0;
};

// sqrt(a^2 + b^2) without overflow: the larger magnitude times
// sqrt(1 + (smaller / larger)^2); 0 when both are 0.
double scaledHypotenuse(double a, double b);

// Solves A x = b into x. Errors: 205 unless b and x are vectors, 126 when A
// is not square, 127 when b's length differs from A's rows or x's from its
// columns, 15 near singular (x then holds b).
void solveLinearSystem(const Matrix &a, const Vector &b, Vector &x);

// X = U diag(s) V' for X of n rows and p <= n columns: X becomes the n x p
// matrix U, s a column of the p singular values (decreasing), V the p x p
// right vectors. Signs are fixed: the first largest-magnitude component of
// each column of U is positive (column j of V follows column j of U).
// Errors: 16 when p > n, 122 when the iteration fails.
void singularValueDecomposition(Matrix &x, Vector &s, Matrix &v);

} // namespace zolvin
