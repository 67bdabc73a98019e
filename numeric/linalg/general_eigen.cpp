// general_eigen.cpp: the eigenvalues of a general real matrix through the EISPACK routines
// (balancing, Hessenberg form, QR iteration), optionally ordered by modulus.
#include "numeric/matrix/matrix.h"

#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "numeric/linalg/linalg.h"
#include "platform/linalg/eispack.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <numeric>
#include <vector>

namespace zolvin {

namespace {

// The code of a failed eigenvalue iteration; the string table has no text for
// it, the subject says what happened.

// Rewrites column values (n doubles) in the order of the positions.
void permute(double *values, const std::vector<int> &order)
{
    std::vector<double> copy(values, values + order.size());
    for (std::size_t place = 0; place < order.size(); ++place)
        values[place] = copy[order[place]];
}

} // namespace

void Matrix::generalEigenvalues(Matrix &result, bool sortByModulus) const
try {
    if (errorPending())
        return;
    const int n = columnCount();
    if (rowCount() != n || result.rowCount() != n || result.columnCount() < 2) {
        setErrorCode(errSizeMismatch);
        return;
    }
    if (n == 0)
        return;
    // 1. Work on a copy: balancing and the reductions destroy it.
    std::vector<double> a(storage(), storage() + static_cast<std::size_t>(n) * n);
    std::vector<double> scale(n);
    std::vector<std::int32_t> interchanges(n);
    std::int32_t low = 0;
    std::int32_t igh = 0;
    std::int32_t ierr = 0;
    double *wr = result.column(0).data();
    double *wi = result.column(1).data();
    // 2.-4. Balance, reduce to upper Hessenberg form, QR iteration.
    platform::eispack::balanc(n, n, a.data(), low, igh, scale.data());
    platform::eispack::elmhes(n, n, low, igh, a.data(), interchanges.data());
    platform::eispack::hqr(n, n, low, igh, a.data(), wr, wi, ierr);
    if (ierr == platform::noWorkSpace) {
        setErrorCode(errOutOfMemory);
        return;
    }
    if (ierr != 0) {
        setErrorWithCStrings(errMessageInSubject,
                             "Max iterations exceeded in eigenvalue computation.", nullptr);
        return;
    }
    if (!sortByModulus)
        return;
    // 6. Decreasing modulus; a stable sort keeps the QR order of equal moduli,
    // so a conjugate pair stays positive imaginary part first.
    std::vector<double> modulus(n);
    for (int i = 0; i < n; ++i)
        modulus[i] = std::sqrt(wr[i] * wr[i] + wi[i] * wi[i]);
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&modulus](int a, int b) { return modulus[a] > modulus[b]; });
    permute(wr, order);
    permute(wi, order);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
