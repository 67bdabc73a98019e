// schur.h: the real Schur decomposition of a general square matrix, the general matrix
// product and the solution of a general square system, over Debian's LAPACK and BLAS.
#pragma once

#include <cstdint>

namespace zolvin::platform::lapack {

// The real Schur form A = U S U' of the n x n column-major matrix a (leading
// dimension n): S is quasi upper triangular (1 x 1 and 2 x 2 diagonal blocks,
// a 2 x 2 block for each complex conjugate pair of eigenvalues, its two
// off-diagonal elements of opposite sign) and U orthogonal. a is replaced by S,
// u (n x n) receives U, wr and wi (n each) the real and imaginary parts of the
// eigenvalues in the order of S's diagonal. False, with the outputs of no
// use, when a holds NA (NaN or an infinity), the QR iteration failed, or the
// work space could not be had. n = 0 answers true and touches nothing.
[[nodiscard]] bool realSchur(std::int32_t n, double *a, double *u, double *wr, double *wi);

// C = alpha op(A) op(B) + beta C for column-major matrices, op(X) = X or X'
// as transposeA and transposeB say: op(A) is rows x inner, op(B) inner x
// columns, C rows x columns; lda, ldb and ldc are the leading dimensions.
// Sizes of 0 are allowed (nothing is done).
void multiply(bool transposeA, bool transposeB, std::int32_t rows, std::int32_t columns,
              std::int32_t inner, double alpha, const double *a, std::int32_t lda, const double *b,
              std::int32_t ldb, double beta, double *c, std::int32_t ldc);

// Solves A X = B for the n x n column-major a (leading dimension n), replaced by its LU
// factors with partial pivoting, and the n x columns b (leading dimension n), replaced by X;
// rcond receives the reciprocal condition number of A in the 1-norm, as estimated from the
// factors. False, with the outputs of no use, when a holds NA, a pivot is exactly zero or the
// work space could not be had. n = 0 answers true with rcond 1.
[[nodiscard]] bool solveGeneral(std::int32_t n, double *a, std::int32_t columns, double *b,
                                double &rcond);

} // namespace zolvin::platform::lapack
