// symmetric_eigen_routine.cpp: the eigen-routine over the numerical library's Householder
// reduction and implicit QL iteration.
#include "stats/multivariate/symmetric_eigen_routine.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

namespace zolvin {

// Solves the symmetric eigenproblem in three steps: the lower triangle of a is copied into a
// triangular matrix, reduced to tridiagonal form, and iterated by implicit QL, after which the
// eigenpairs are written out in ascending order. The early returns leave w and z unwritten, so a
// caller must look at ierr before using them.
void rs_(int nm, int n, const double *a, double *w, int matz, double *z, double * /*fv1*/,
         double * /*fv2*/, int &ierr)
{
    ierr = -1;
    if (errorPending() || n < 0 || nm < n)
        return;
    ierr = 0;
    if (n == 0)
        return;
    TriangularMatrix sym(n);
    if (errorPending())
        return;
    // The stride between columns of a is nm, not n: with nm = 5 and n = 3, the element of column
    // 1, row 2 is a[7].
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *sym.elementAddress(col, row) = a[static_cast<std::ptrdiff_t>(col) * nm + row];
    Vector d(n);
    Vector e(n);
    std::unique_ptr<Matrix> vectors(matz ? new Matrix(n, n) : nullptr);
    sym.householderTridiagonal(&d, &e, vectors.get());
    if (errorPending()) {
        ierr = -1;
        return;
    }
    std::unique_ptr<Vector> values(sym.qlImplicit(d, e, vectors.get()));
    // The iteration's own failure is this routine's answer, not an error: it
    // was raised here, by the solver this routine called.
    if (errorCode() == errMaxIterations) {
        (void)dropRecoverableError();
        ierr = errMaxIterations;
        return;
    }
    if (!values || errorPending()) {
        ierr = -1;
        return;
    }
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    const double *unsorted = values->storage();
    // Sorting places instead of the values lets one permutation select both the eigenvalues and
    // their vectors. Values 5, 1, 3 give the order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [unsorted](int left, int right) { return unsorted[left] < unsorted[right]; });
    for (int k = 0; k < n; ++k) {
        w[k] = unsorted[order[static_cast<std::size_t>(k)]];
        if (!matz)
            continue;
        const std::span<double> column = vectors->column(order[static_cast<std::size_t>(k)]);
        // Columns of z are nm apart, so rows n to nm - 1 stay untouched.
        std::copy(column.begin(), column.end(), z + static_cast<std::ptrdiff_t>(k) * nm);
    }
}

} // namespace zolvin
