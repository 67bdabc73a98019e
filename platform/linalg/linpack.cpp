// linpack.cpp: the LINPACK contracts over Debian's LAPACK and reference BLAS.
#include "platform/linalg/linpack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

// The Fortran entry points used here (gfortran calling convention: every
// argument by reference, the length of each character argument appended).
extern "C" {
void dgetrf_(const std::int32_t *m, const std::int32_t *n, double *a, const std::int32_t *lda,
             std::int32_t *ipiv, std::int32_t *info);
void dgetrs_(const char *trans, const std::int32_t *n, const std::int32_t *nrhs, const double *a,
             const std::int32_t *lda, const std::int32_t *ipiv, double *b, const std::int32_t *ldb,
             std::int32_t *info, std::size_t transLength);
void dgetri_(const std::int32_t *n, double *a, const std::int32_t *lda, const std::int32_t *ipiv,
             double *work, const std::int32_t *lwork, std::int32_t *info);
void dgecon_(const char *norm, const std::int32_t *n, const double *a, const std::int32_t *lda,
             const double *anorm, double *rcond, double *work, std::int32_t *iwork,
             std::int32_t *info, std::size_t normLength);
double dlange_(const char *norm, const std::int32_t *m, const std::int32_t *n, const double *a,
               const std::int32_t *lda, double *work, std::size_t normLength);
void dgesvd_(const char *jobu, const char *jobvt, const std::int32_t *m, const std::int32_t *n,
             double *a, const std::int32_t *lda, double *s, double *u, const std::int32_t *ldu,
             double *vt, const std::int32_t *ldvt, double *work, const std::int32_t *lwork,
             std::int32_t *info, std::size_t jobuLength, std::size_t jobvtLength);

// The steps of the blocked LU and inverse, called one block or one column at a time.
void dgetrf2_(const std::int32_t *m, const std::int32_t *n, double *a, const std::int32_t *lda,
              std::int32_t *ipiv, std::int32_t *info);
void dlaswp_(const std::int32_t *n, double *a, const std::int32_t *lda, const std::int32_t *k1,
             const std::int32_t *k2, const std::int32_t *ipiv, const std::int32_t *incx);
void dtrti2_(const char *uplo, const char *diag, const std::int32_t *n, double *a,
             const std::int32_t *lda, std::int32_t *info, std::size_t uploLength,
             std::size_t diagLength);
std::int32_t ilaenv_(const std::int32_t *ispec, const char *name, const char *opts,
                     const std::int32_t *n1, const std::int32_t *n2, const std::int32_t *n3,
                     const std::int32_t *n4, std::size_t nameLength, std::size_t optsLength);
void dtrsm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const std::int32_t *m, const std::int32_t *n, const double *alpha, const double *a,
            const std::int32_t *lda, double *b, const std::int32_t *ldb, std::size_t sideLength,
            std::size_t uploLength, std::size_t transaLength, std::size_t diagLength);
void dtrmm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const std::int32_t *m, const std::int32_t *n, const double *alpha, const double *a,
            const std::int32_t *lda, double *b, const std::int32_t *ldb, std::size_t sideLength,
            std::size_t uploLength, std::size_t transaLength, std::size_t diagLength);
void dgemm_(const char *transa, const char *transb, const std::int32_t *m, const std::int32_t *n,
            const std::int32_t *k, const double *alpha, const double *a, const std::int32_t *lda,
            const double *b, const std::int32_t *ldb, const double *beta, double *c,
            const std::int32_t *ldc, std::size_t transaLength, std::size_t transbLength);
void dtrtri_(const char *uplo, const char *diag, const std::int32_t *n, double *a,
             const std::int32_t *lda, std::int32_t *info, std::size_t uploLength,
             std::size_t diagLength);
void dswap_(const std::int32_t *n, double *x, const std::int32_t *incx, double *y,
            const std::int32_t *incy);

// LAPACK's report of an illegal argument. The library's own version prints and
// stops the process; the wrappers check their arguments first, so reaching
// this is a fault of this file, and the call simply returns with its negative
// status.
void xerbla_(const char *name, const std::int32_t *position, std::size_t nameLength) {}
}

namespace zolvin::platform::linpack {

namespace {

// Whether every element of the n x p column-major block is finite.
bool allFinite(const double *a, std::int32_t lda, std::int32_t rows, std::int32_t columns)
{
    for (std::int32_t col = 0; col < columns; ++col)
        for (std::int32_t row = 0; row < rows; ++row)
            if (!std::isfinite(a[static_cast<std::ptrdiff_t>(col) * lda + row]))
                return false;
    return true;
}

constexpr std::int32_t one = 1;
constexpr double unit = 1.0;
constexpr double minusUnit = -1.0;

// The address of element (row, col), 0-based, of a column-major array.
double *address(double *a, std::int32_t lda, std::int32_t row, std::int32_t col)
{
    return a + static_cast<std::ptrdiff_t>(col) * lda + row;
}

// The library's block size for the routine on order n (ILAENV's first question).
std::int32_t blockSize(const char *name, const char *opts, std::int32_t n1, std::int32_t n2)
{
    const std::int32_t ispec = 1;
    const std::int32_t none = -1;
    return ilaenv_(&ispec, name, opts, &n1, &n2, &none, &none, std::strlen(name),
                   std::strlen(opts));
}

// LU with partial pivoting in place, as dgetrf does it, asking stop between
// columns: dgetrf's blocked algorithm (LAPACK 3, dgetrf.f) with the work right
// of each panel (row interchanges, the block row of U, the update of the
// trailing matrix) done one column at a time. Reference BLAS computes each
// column of those products alone, in the same order, so the factors are
// dgetrf's own. Answers dgetrf's info, or stoppedOnRequest.
std::int32_t factorAskingStop(double *a, std::int32_t lda, std::int32_t n, std::int32_t *ipvt,
                              StopRequest stop)
{
    const std::int32_t nb = blockSize("DGETRF", " ", n, n);
    std::int32_t info = 0;
    if (stop == nullptr || nb <= 1 || nb >= n) {
        dgetrf_(&n, &n, a, &lda, ipvt, &info);
        return info;
    }
    for (std::int32_t j = 0; j < n; j += nb) {
        if (stop())
            return stoppedOnRequest;
        const std::int32_t jb = std::min(n - j, nb);
        const std::int32_t rows = n - j;
        std::int32_t panelInfo = 0;
        dgetrf2_(&rows, &jb, address(a, lda, j, j), &lda, ipvt + j, &panelInfo);
        if (info == 0 && panelInfo > 0)
            info = panelInfo + j;
        for (std::int32_t i = j; i < j + jb; ++i)
            ipvt[i] += j;
        const std::int32_t first = j + 1; // the panel's interchanges, 1-based
        const std::int32_t last = j + jb;
        dlaswp_(&j, a, &lda, &first, &last, ipvt, &one);
        const std::int32_t below = n - j - jb;
        for (std::int32_t col = j + jb; col < n; ++col) {
            if (stop())
                return stoppedOnRequest;
            dlaswp_(&one, address(a, lda, 0, col), &lda, &first, &last, ipvt, &one);
            dtrsm_("L", "L", "N", "U", &jb, &one, &unit, address(a, lda, j, j), &lda,
                   address(a, lda, j, col), &lda, 1, 1, 1, 1);
            dgemm_("N", "N", &below, &one, &jb, &minusUnit, address(a, lda, j + jb, j), &lda,
                   address(a, lda, j, col), &lda, &unit, address(a, lda, j + jb, col), &lda, 1, 1);
        }
    }
    return info;
}

// The inverse of the upper triangle of a (non-unit diagonal) in place, as
// dtrtri does it (LAPACK 3, dtrtri.f, blocked), the product with the inverse
// found so far taken one column at a time with stop asked before each. a has
// order n > the block size nb. Answers dtrtri's info (k for a zero diagonal
// element k), or stoppedOnRequest.
std::int32_t invertUpperAskingStop(double *a, std::int32_t lda, std::int32_t n, std::int32_t nb,
                                   StopRequest stop)
{
    for (std::int32_t i = 0; i < n; ++i)
        if (*address(a, lda, i, i) == 0.0)
            return i + 1;
    for (std::int32_t j = 0; j < n; j += nb) {
        const std::int32_t jb = std::min(nb, n - j);
        for (std::int32_t col = j; col < j + jb; ++col) {
            if (stop())
                return stoppedOnRequest;
            dtrmm_("L", "U", "N", "N", &j, &one, &unit, a, &lda, address(a, lda, 0, col), &lda, 1,
                   1, 1, 1);
        }
        dtrsm_("R", "U", "N", "N", &j, &jb, &minusUnit, address(a, lda, j, j), &lda,
               address(a, lda, 0, j), &lda, 1, 1, 1, 1);
        std::int32_t info = 0;
        dtrti2_("U", "N", &jb, address(a, lda, j, j), &lda, &info, 1, 1);
    }
    return 0;
}

// The inverse from dgetrf's factors in place, as dgetri does it (LAPACK 3,
// dgetri.f, blocked with work n x nb), asking stop before each column of the
// products and of the triangular inverse. Answers dgetri's info,
// stoppedOnRequest or noWorkSpace.
std::int32_t invertAskingStop(double *a, std::int32_t lda, std::int32_t n, const std::int32_t *ipvt,
                              StopRequest stop)
{
    const std::int32_t nb = blockSize("DGETRI", " ", n, -1);
    const std::int32_t triangleBlock = blockSize("DTRTRI", "UN", n, -1);
    std::size_t count = 0;
    std::vector<double> work;
    if (!workCount(n, nb, sizeof(double), count) || !obtainWork(work, count))
        return noWorkSpace;
    std::int32_t info = 0;
    if (triangleBlock > 1 && triangleBlock < n)
        info = invertUpperAskingStop(a, lda, n, triangleBlock, stop);
    else
        dtrtri_("U", "N", &n, a, &lda, &info, 1, 1);
    if (info != 0)
        return info;
    // Solves inv(A) L = inv(U) for inv(A), block column by block column from
    // the right; work holds the block's columns of L.
    for (std::int32_t j = ((n - 1) / nb) * nb; j >= 0; j -= nb) {
        const std::int32_t jb = std::min(nb, n - j);
        for (std::int32_t jj = j; jj < j + jb; ++jj) {
            for (std::int32_t i = jj + 1; i < n; ++i) {
                work[static_cast<std::size_t>(jj - j) * n + i] = *address(a, lda, i, jj);
                *address(a, lda, i, jj) = 0.0;
            }
        }
        const std::int32_t right = n - j - jb;
        for (std::int32_t jj = j; right > 0 && jj < j + jb; ++jj) {
            if (stop())
                return stoppedOnRequest;
            dgemm_("N", "N", &n, &one, &right, &minusUnit, address(a, lda, 0, j + jb), &lda,
                   &work[static_cast<std::size_t>(jj - j) * n + j + jb], &n, &unit,
                   address(a, lda, 0, jj), &lda, 1, 1);
        }
        if (stop())
            return stoppedOnRequest;
        dtrsm_("R", "L", "N", "U", &n, &jb, &unit, &work[j], &n, address(a, lda, 0, j), &lda, 1, 1,
               1, 1);
    }
    // The column interchanges, last to first.
    for (std::int32_t j = n - 2; j >= 0; --j) {
        const std::int32_t jp = ipvt[j] - 1;
        if (jp != j)
            dswap_(&n, address(a, lda, 0, j), &one, address(a, lda, 0, jp), &one);
    }
    return 0;
}

} // namespace

bool dgeco(double *a, std::int32_t lda, std::int32_t n, std::int32_t *ipvt, double &rcond,
           double *z, StopRequest stop)
{
    rcond = 0.0;
    if (n <= 0) {
        rcond = 1.0;
        return true;
    }
    // The work space is had before a is touched, so a failure leaves it as it was.
    std::vector<double> work;
    std::vector<std::int32_t> iwork;
    if (!obtainWork(work, static_cast<std::size_t>(4) * n) || !obtainWork(iwork, n))
        return false;
    const double anorm = dlange_("1", &n, &n, a, &lda, work.data(), 1);
    std::int32_t info = factorAskingStop(a, lda, n, ipvt, stop);
    std::fill(z, z + n, 0.0);
    if (info == stoppedOnRequest)
        return true;
    // An exact zero pivot (info > 0) or NA anywhere: LINPACK's estimate is 0.
    if (info != 0 || !std::isfinite(anorm) || !allFinite(a, lda, n, n))
        return true;
    dgecon_("1", &n, a, &lda, &anorm, &rcond, work.data(), iwork.data(), &info, 1);
    if (info != 0 || !std::isfinite(rcond))
        rcond = 0.0;
    return true;
}

void dgesl(const double *a, std::int32_t lda, std::int32_t n, const std::int32_t *ipvt, double *b,
           std::int32_t job)
{
    if (n <= 0)
        return;
    const std::int32_t one = 1;
    std::int32_t info = 0;
    dgetrs_(job == 0 ? "N" : "T", &n, &one, a, &lda, ipvt, b, &n, &info, 1);
}

int dgedi(double *a, std::int32_t lda, std::int32_t n, const std::int32_t *ipvt, double det[2],
          double *work, std::int32_t job, StopRequest stop)
{
    if (job / 10 != 0) {
        // LINPACK: the product of U's diagonal, its sign turned for every row
        // exchange, kept as a mantissa in [1, 10) and a power of ten.
        det[0] = 1.0;
        det[1] = 0.0;
        for (std::int32_t i = 0; i < n; ++i) {
            if (ipvt[i] != i + 1)
                det[0] = -det[0];
            det[0] *= a[static_cast<std::ptrdiff_t>(i) * lda + i];
            if (det[0] == 0.0 || !std::isfinite(det[0]))
                break;
            while (std::fabs(det[0]) < 1.0) {
                det[0] *= 10.0;
                det[1] -= 1.0;
            }
            while (std::fabs(det[0]) >= 10.0) {
                det[0] /= 10.0;
                det[1] += 1.0;
            }
        }
    }
    if (job % 10 == 0 || n <= 0)
        return 0;
    const std::int32_t nb = blockSize("DGETRI", " ", n, -1);
    if (stop != nullptr && nb >= 2 && nb < n)
        return invertAskingStop(a, lda, n, ipvt, stop);
    std::int32_t info = 0;
    std::int32_t lwork = -1;
    double size = 0.0;
    dgetri_(&n, a, &lda, ipvt, &size, &lwork, &info);
    std::vector<double> scratch;
    if (!workLength(size, n, lwork) || !obtainWork(scratch, lwork))
        return noWorkSpace;
    dgetri_(&n, a, &lda, ipvt, scratch.data(), &lwork, &info);
    return info;
}

void dsvdc(double *x, std::int32_t ldx, std::int32_t n, std::int32_t p, double *s, double *e,
           double *u, std::int32_t ldu, double *v, std::int32_t ldv, double *work, std::int32_t job,
           std::int32_t &info)
{
    info = 0;
    std::fill(e, e + p, 0.0);
    if (n <= 0 || p <= 0)
        return;
    if (!allFinite(x, ldx, n, p)) {
        info = 1;
        return;
    }
    const int leftJob = job / 10;
    const bool wantRight = job % 10 != 0;
    const char *jobu = leftJob == 0 ? "N" : (leftJob == 1 ? "A" : "S");
    const char *jobvt = wantRight ? "A" : "N";
    const std::int32_t one = 1;
    const std::int32_t ldvt = wantRight ? p : 1;
    // V' comes back in a work array of p x p doubles: had before x is touched.
    std::size_t vtCount = 1;
    std::vector<double> vt;
    if ((wantRight && !workCount(p, p, sizeof(double), vtCount)) || !obtainWork(vt, vtCount)) {
        info = noWorkSpace;
        return;
    }
    double dummy = 0.0;
    double *left = leftJob == 0 ? &dummy : u;
    const std::int32_t *leftDimension = leftJob == 0 ? &one : &ldu;
    std::int32_t lwork = -1;
    double size = 0.0;
    dgesvd_(jobu, jobvt, &n, &p, x, &ldx, s, left, leftDimension, vt.data(), &ldvt, &size, &lwork,
            &info, 1, 1);
    if (info != 0)
        return;
    std::vector<double> scratch;
    if (!workLength(size, 1, lwork) || !obtainWork(scratch, lwork)) {
        info = noWorkSpace;
        return;
    }
    dgesvd_(jobu, jobvt, &n, &p, x, &ldx, s, left, leftDimension, vt.data(), &ldvt, scratch.data(),
            &lwork, &info, 1, 1);
    if (info != 0 || !wantRight)
        return;
    // LAPACK returns V'; LINPACK hands back V.
    for (std::int32_t col = 0; col < p; ++col)
        for (std::int32_t row = 0; row < p; ++row)
            v[static_cast<std::ptrdiff_t>(col) * ldv + row] =
                vt[static_cast<std::ptrdiff_t>(row) * p + col];
}

} // namespace zolvin::platform::linpack
