// pseudo_inverse.cpp: the minimum-norm least-squares solution C = A^+ B through the singular
// value decomposition.
#include "numeric/matrix/matrix.h"

#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "numeric/linalg/linalg.h"
#include "platform/linalg/linpack.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// 2^-52, the spacing of doubles at 1.
constexpr double machineEpsilon = 2.220446049250313e-16;

// P (n x m) += v (u / s)', v a column of n and u one of m doubles.
void addScaledOuterProduct(std::vector<double> &p, int n, int m, const double *v, const double *u,
                           double s)
{
    for (int col = 0; col < m; ++col) {
        const double factor = u[col] / s;
        double *target = p.data() + static_cast<std::ptrdiff_t>(col) * n;
        for (int row = 0; row < n; ++row)
            target[row] += v[row] * factor;
    }
}

} // namespace

void Matrix::solvePseudoInverse(const Matrix &rightHandSide, Matrix &solution)
try {
    if (errorPending())
        return;
    const int m = rowCount();
    const int n = columnCount();
    const int k = rightHandSide.columnCount();
    // 1. Shapes: C = P B needs B of m rows and C of n rows and B's columns.
    if (m <= 0 || n <= 0 || rightHandSide.rowCount() != m || solution.rowCount() != n ||
        solution.columnCount() != k) {
        setErrorCode(errSizeMismatch);
        return;
    }
    // B is read before the decomposition overwrites A, which it may be.
    const std::vector<double> b(rightHandSide.storage(),
                                rightHandSide.storage() + scratchCount<double>(m, k));
    // 2.-3. A = U diag(s) V' with the first min(m, n) left vectors; A is overwritten.
    // All scratch is had before A is touched: P and C need n x m and n x k more.
    const int small = std::min(m, n);
    std::vector<double> s(std::min(m + 1, n));
    std::vector<double> e(n);
    std::vector<double> u(scratchCount<double>(m, small));
    std::vector<double> v(scratchCount<double>(n, n));
    std::vector<double> work(m);
    std::vector<double> p(scratchCount<double>(n, m), 0.0);
    std::vector<double> c(scratchCount<double>(n, k), 0.0);
    std::int32_t info = 0;
    platform::linpack::dsvdc(storage(), m, m, n, s.data(), e.data(), u.data(), m, v.data(), n,
                             work.data(), 21, info);
    if (info != 0) {
        setErrorCode(info == platform::noWorkSpace ? errOutOfMemory : errMaxIterations);
        return;
    }
    // 4.-5. P = sum over the singular values kept of v_i u_i' / s_i. A zero
    // singular value is never kept: the pseudo-inverse of a zero matrix is zero.
    const double tolerance = std::max(m, n) * s[0] * machineEpsilon;
    for (int i = 0; i < small; ++i) {
        if (!(s[i] >= tolerance) || s[i] == 0.0)
            break;
        addScaledOuterProduct(p, n, m, v.data() + static_cast<std::ptrdiff_t>(i) * n,
                              u.data() + static_cast<std::ptrdiff_t>(i) * m, s[i]);
    }
    // 6. C = P B, each element summed from 0 in increasing order; built apart
    // so that C may be the same object as B.
    for (int col = 0; col < k; ++col) {
        double *target = c.data() + static_cast<std::ptrdiff_t>(col) * n;
        for (int inner = 0; inner < m; ++inner) {
            const double factor = b[static_cast<std::ptrdiff_t>(col) * m + inner];
            const double *pColumn = p.data() + static_cast<std::ptrdiff_t>(inner) * n;
            for (int row = 0; row < n; ++row)
                target[row] += pColumn[row] * factor;
        }
    }
    std::copy(c.begin(), c.end(), solution.storage());
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
