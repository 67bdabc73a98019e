// eispack.cpp: the EISPACK contracts of balanc, elmhes and hqr; balancing and the QR iteration
// over Debian's LAPACK, the elimination to Hessenberg form written out as EISPACK has it.
#include "platform/linalg/eispack.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

// The Fortran entry points used here (gfortran calling convention: every
// argument by reference, the length of each character argument appended).
// An illegal argument reaches the xerbla_ of linpack.cpp, which returns.
extern "C" {
void dgebal_(const char *job, const std::int32_t *n, double *a, const std::int32_t *lda,
             std::int32_t *ilo, std::int32_t *ihi, double *scale, std::int32_t *info,
             std::size_t jobLength);
void dhseqr_(const char *job, const char *compz, const std::int32_t *n, const std::int32_t *ilo,
             const std::int32_t *ihi, double *h, const std::int32_t *ldh, double *wr, double *wi,
             double *z, const std::int32_t *ldz, double *work, const std::int32_t *lwork,
             std::int32_t *info, std::size_t jobLength, std::size_t compzLength);
}

namespace zolvin::platform::eispack {

namespace {

const double notAvailable = std::numeric_limits<double>::quiet_NaN();

// Element (row, col), both 1-based as in the EISPACK sources, of a column-major
// array with leading dimension nm.
double &at(double *a, std::int32_t nm, std::int32_t row, std::int32_t col)
{
    return a[static_cast<std::ptrdiff_t>(col - 1) * nm + (row - 1)];
}

// Whether every element of the n x n block is finite; with hessenbergOnly the
// entries below the subdiagonal are not looked at.
bool allFinite(double *a, std::int32_t nm, std::int32_t n, bool hessenbergOnly)
{
    for (std::int32_t col = 1; col <= n; ++col) {
        const std::int32_t lastRow = hessenbergOnly ? std::min(n, col + 1) : n;
        for (std::int32_t row = 1; row <= lastRow; ++row)
            if (!std::isfinite(at(a, nm, row, col)))
                return false;
    }
    return true;
}

} // namespace

void balanc(std::int32_t nm, std::int32_t n, double *a, std::int32_t &low, std::int32_t &igh,
            double *scale)
{
    low = 1;
    igh = n;
    if (n <= 0 || nm < n)
        return;
    std::fill(scale, scale + n, 1.0);
    if (!allFinite(a, nm, n, false))
        return;
    // dgebal ("B": permute and scale) is balanc translated: same ilo, ihi and
    // scale meaning.
    std::int32_t info = 0;
    dgebal_("B", &n, a, &nm, &low, &igh, scale, &info, 1);
    if (info != 0) {
        low = 1;
        igh = n;
    }
}

void elmhes(std::int32_t nm, std::int32_t n, std::int32_t low, std::int32_t igh, double *a,
            std::int32_t *interchanges)
{
    if (n <= 0 || nm < n || low < 1 || igh > n)
        return;
    // Wilkinson and Reinsch, Handbook for Automatic Computation II, contribution
    // II/13 (EISPACK elmhes), with the same 1-based indices.
    for (std::int32_t m = low + 1; m <= igh - 1; ++m) {
        const std::int32_t mm1 = m - 1;
        // 1. The pivot: the largest |a(j, m-1)| for j = m..igh, the first one on ties.
        double x = 0.0;
        std::int32_t i = m;
        for (std::int32_t j = m; j <= igh; ++j)
            if (std::fabs(at(a, nm, j, mm1)) > std::fabs(x)) {
                x = at(a, nm, j, mm1);
                i = j;
            }
        interchanges[m - 1] = i;
        // 2. Interchange rows and columns i and m.
        if (i != m) {
            for (std::int32_t j = mm1; j <= n; ++j)
                std::swap(at(a, nm, i, j), at(a, nm, m, j));
            for (std::int32_t j = 1; j <= igh; ++j)
                std::swap(at(a, nm, j, i), at(a, nm, j, m));
        }
        if (x == 0.0)
            continue;
        // 3. Eliminate below the subdiagonal, keeping the multipliers there.
        for (i = m + 1; i <= igh; ++i) {
            double y = at(a, nm, i, mm1);
            if (y == 0.0)
                continue;
            y /= x;
            at(a, nm, i, mm1) = y;
            for (std::int32_t j = m; j <= n; ++j)
                at(a, nm, i, j) -= y * at(a, nm, m, j);
            for (std::int32_t j = 1; j <= igh; ++j)
                at(a, nm, j, m) += y * at(a, nm, j, i);
        }
    }
}

void hqr(std::int32_t nm, std::int32_t n, std::int32_t low, std::int32_t igh, double *h, double *wr,
         double *wi, std::int32_t &ierr)
{
    ierr = 0;
    if (n <= 0 || nm < n)
        return;
    if (low < 1 || igh > n || low > igh) {
        low = 1;
        igh = n;
    }
    if (!allFinite(h, nm, n, true)) {
        std::fill(wr, wr + n, notAvailable);
        std::fill(wi, wi + n, notAvailable);
        ierr = n;
        return;
    }
    // The multipliers elmhes leaves below the subdiagonal are not part of the
    // Hessenberg matrix; dhseqr must see zeros there.
    for (std::int32_t col = 1; col <= n; ++col)
        for (std::int32_t row = col + 2; row <= n; ++row)
            at(h, nm, row, col) = 0.0;
    std::fill(wr, wr + n, notAvailable);
    std::fill(wi, wi + n, notAvailable);
    const std::int32_t one = 1;
    double z = 0.0;
    std::int32_t lwork = -1;
    double size = 0.0;
    std::int32_t info = 0;
    dhseqr_("E", "N", &n, &low, &igh, h, &nm, wr, wi, &z, &one, &size, &lwork, &info, 1, 1);
    if (info < 0) {
        ierr = n;
        return;
    }
    std::vector<double> work;
    if (!workLength(size, n, lwork) || !obtainWork(work, lwork)) {
        ierr = noWorkSpace;
        return;
    }
    dhseqr_("E", "N", &n, &low, &igh, h, &nm, wr, wi, &z, &one, work.data(), &lwork, &info, 1, 1);
    // dhseqr's info > 0 has hqr's meaning: places info+1..n (and those below
    // low) hold eigenvalues; the rest are set to NA.
    if (info == 0)
        return;
    ierr = info < 0 ? n : info;
    for (std::int32_t place = low; place <= std::min(ierr, n); ++place) {
        wr[place - 1] = notAvailable;
        wi[place - 1] = notAvailable;
    }
}

} // namespace zolvin::platform::eispack
