// schur.cpp: the real Schur form by LAPACK's dgees, the product by BLAS's dgemm and the general
// solve by dgetrf, dgecon and dgetrs.
#include "platform/linalg/schur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

extern "C" {
using SchurSelect = std::int32_t (*)(const double *, const double *);
void dgees_(const char *jobvs, const char *sort, SchurSelect select, const std::int32_t *n,
            double *a, const std::int32_t *lda, std::int32_t *sdim, double *wr, double *wi,
            double *vs, const std::int32_t *ldvs, double *work, const std::int32_t *lwork,
            std::int32_t *bwork, std::int32_t *info, std::size_t jobvsLength,
            std::size_t sortLength);
void dgemm_(const char *transa, const char *transb, const std::int32_t *m, const std::int32_t *n,
            const std::int32_t *k, const double *alpha, const double *a, const std::int32_t *lda,
            const double *b, const std::int32_t *ldb, const double *beta, double *c,
            const std::int32_t *ldc, std::size_t transaLength, std::size_t transbLength);
void dgetrf_(const std::int32_t *m, const std::int32_t *n, double *a, const std::int32_t *lda,
             std::int32_t *ipiv, std::int32_t *info);
void dgecon_(const char *norm, const std::int32_t *n, const double *a, const std::int32_t *lda,
             const double *anorm, double *rcond, double *work, std::int32_t *iwork,
             std::int32_t *info, std::size_t normLength);
void dgetrs_(const char *trans, const std::int32_t *n, const std::int32_t *nrhs, const double *a,
             const std::int32_t *lda, const std::int32_t *ipiv, double *b, const std::int32_t *ldb,
             std::int32_t *info, std::size_t transLength);
}

namespace zolvin::platform::lapack {

// Works in place: on success a holds the quasi-triangular T and u the orthogonal U with A = U T
// U', both n x n with leading dimension n. The diagonal of T may carry 2 x 2 blocks, whose complex
// conjugate eigenvalues fill neighbouring entries of wr and wi.
bool realSchur(std::int32_t n, double *a, double *u, double *wr, double *wi)
{
    // Order 0 counts as done, a negative order as a failure; neither reaches LAPACK.
    if (n <= 0)
        return n == 0;
    const std::size_t count = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    // NaN and infinities are turned away while a is still unchanged.
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(a[i]))
            return false;
    try {
        std::int32_t sdim = 0;
        std::int32_t info = 0;
        std::int32_t lwork = -1;
        double query = 0;
        // The first call asks for the best work size only.
        dgees_("V", "N", nullptr, &n, a, &n, &sdim, wr, wi, u, &n, &query, &lwork, nullptr, &info,
               1, 1);
        if (info != 0)
            return false;
        // dgees demands at least 3n doubles, so that is the floor under its own answer: for n =
        // 10, never below 30.
        lwork = std::max<std::int32_t>(3 * n, static_cast<std::int32_t>(query));
        std::vector<double> work(static_cast<std::size_t>(lwork));
        // Sort "N" means no eigenvalue ordering, so the select function and bwork are not
        // referenced and may be null.
        dgees_("V", "N", nullptr, &n, a, &n, &sdim, wr, wi, u, &n, work.data(), &lwork, nullptr,
               &info, 1, 1);
        // A positive info means the QR iteration did not converge; a has been overwritten by then.
        return info == 0;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void multiply(bool transposeA, bool transposeB, std::int32_t rows, std::int32_t columns,
              std::int32_t inner, double alpha, const double *a, std::int32_t lda, const double *b,
              std::int32_t ldb, double beta, double *c, std::int32_t ldc)
{
    if (rows <= 0 || columns <= 0)
        return;
    // With no inner dimension the product is zero, which leaves C = beta C; a and b are not read.
    if (inner <= 0) {
        // dgemm leaves C untouched when beta is 1 and scales it otherwise.
        for (std::int32_t col = 0; col < columns; ++col)
            for (std::int32_t row = 0; row < rows; ++row) {
                double &x = c[static_cast<std::ptrdiff_t>(col) * ldc + row];
                // A zero beta assigns 0 instead of multiplying, so a NaN or uninitialised value in
                // C does not survive.
                x = beta == 0 ? 0.0 : beta * x;
            }
        return;
    }
    dgemm_(transposeA ? "T" : "N", transposeB ? "T" : "N", &rows, &columns, &inner, &alpha, a, &lda,
           b, &ldb, &beta, c, &ldc, 1, 1);
}

// Overwrites a with its LU factors and b, n x columns with leading dimension n, with the solution.
// A tiny rcond alone is no failure here: the caller has to judge it.
bool solveGeneral(std::int32_t n, double *a, std::int32_t columns, double *b, double &rcond)
{
    rcond = 1;
    if (n <= 0)
        return n == 0;
    // Must be taken before dgetrf overwrites a, since dgecon needs the norm of the original
    // matrix. Columns (1, 2) and (3, -4) sum to 3 and 7, giving 7.
    double norm = 0; // the largest column sum of |a|
    for (std::int32_t col = 0; col < n; ++col) {
        double sum = 0;
        for (std::int32_t row = 0; row < n; ++row) {
            const double x = a[static_cast<std::size_t>(col) * n + row];
            if (!std::isfinite(x))
                return false;
            sum += std::fabs(x);
        }
        norm = std::max(norm, sum);
    }
    try {
        std::vector<std::int32_t> pivots(static_cast<std::size_t>(n));
        std::int32_t info = 0;
        dgetrf_(&n, &n, a, &n, pivots.data(), &info);
        // A positive info marks an exactly zero pivot; rcond then still holds its initial 1, so it
        // means nothing without a true result.
        if (info != 0)
            return false;
        std::vector<double> work(4 * static_cast<std::size_t>(n));
        std::vector<std::int32_t> iwork(static_cast<std::size_t>(n));
        dgecon_("1", &n, a, &n, &norm, &rcond, work.data(), iwork.data(), &info, 1);
        if (info != 0)
            return false;
        // Without right-hand sides the call still factors a and estimates rcond, leaving b alone.
        if (columns > 0)
            dgetrs_("N", &n, &columns, a, &n, pivots.data(), b, &n, &info, 1);
        return info == 0;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace zolvin::platform::lapack
