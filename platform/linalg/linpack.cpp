// linpack.cpp: the LINPACK contracts over Debian's LAPACK and reference BLAS.
#include "platform/linalg/linpack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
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

} // namespace

bool dgeco(double *a, std::int32_t lda, std::int32_t n, std::int32_t *ipvt, double &rcond,
           double *z)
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
    std::int32_t info = 0;
    dgetrf_(&n, &n, a, &lda, ipvt, &info);
    std::fill(z, z + n, 0.0);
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
          double *work, std::int32_t job)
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
