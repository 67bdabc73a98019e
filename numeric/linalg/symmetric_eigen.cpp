// symmetric_eigen.cpp: eigenvalues and eigenvectors of symmetric matrices by Householder
// tridiagonalisation and QL iteration with implicit shifts.
//
// The two steps follow tred2 and tqli of Press, Teukolsky, Vetterling and
// Flannery, Numerical Recipes in C, 2nd ed., sections 11.2 and 11.3, in
// 0-based indexing.
#include "numeric/matrix/triangular_matrix.h"

#include "core/app/shell_services.h"
#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"

#include <cmath>
#include <memory>
#include <new>
#include <numeric>
#include <vector>

namespace zolvin {

namespace {

// Iterations allowed for one eigenvalue before the QL step gives up.
constexpr int maxQlIterations = 30;

// The ascending order of the values by a stable insertion sort (an element
// moves left past every element strictly greater). Ends early, leaving the
// order partly sorted, when the busy pump reports an error.
std::vector<int> ascendingOrder(const double *values, int n)
{
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    for (int k = 1; k < n; ++k) {
        if (pumpAndCheckBreak() != 0)
            break;
        const int moving = order[k];
        int j = k;
        for (; j > 0 && values[order[j - 1]] > values[moving]; --j)
            order[j] = order[j - 1];
        order[j] = moving;
    }
    return order;
}

// d and e as columns of n zeros, reduced from the sym (and z when given).
bool tridiagonalise(const TriangularMatrix &sym, Vector &d, Vector &e, Matrix *z)
{
    sym.householderTridiagonal(&d, &e, z);
    return !errorPending();
}

} // namespace

double scaledHypotenuse(double a, double b)
{
    const double p = std::fabs(a);
    const double q = std::fabs(b);
    if (p > q)
        return p * std::sqrt(1.0 + std::pow(q / p, 2));
    if (q == 0.0)
        return 0.0;
    return q * std::sqrt(1.0 + std::pow(p / q, 2));
}

void TriangularMatrix::householderTridiagonal(Vector *d, Vector *e, Matrix *z) const
try {
    if (errorPending())
        return;
    if (!d || !e) {
        setErrorWithCStrings(errInvalidMatrix, "", " - Householder; diagonal or offDiagonal null");
        return;
    }
    const int n = order();
    if (n == 0)
        return;
    const bool vectors = z != nullptr;
    std::unique_ptr<Matrix> temporary;
    if (!vectors)
        temporary = std::make_unique<Matrix>(n, n);
    Matrix &work = vectors ? *z : *temporary;
    work.resize(n, n, 0.0, false);
    d->resize(1, n, 0.0, false);
    e->resize(1, n, 0.0, false);
    (void)toMatrix(&work);
    if (errorPending())
        return;
    double *values = work.storage();
    // Element (row i, column k) of the work matrix.
    auto a = [values, n](int i, int k) -> double & { return values[k * n + i]; };
    double *dv = d->storage();
    double *ev = e->storage();
    // 3. Householder reductions from the last row up.
    for (int i = n - 1; i >= 1; --i) {
        if (pumpAndCheckBreak() != 0)
            break;
        const int l = i - 1;
        double h = 0.0;
        if (l > 0) {
            double scale = 0.0;
            for (int k = 0; k <= l; ++k)
                scale += std::fabs(a(i, k));
            if (scale == 0.0) {
                ev[i] = a(i, l);
            } else {
                for (int k = 0; k <= l; ++k) {
                    a(i, k) /= scale;
                    h += a(i, k) * a(i, k);
                }
                double f = a(i, l);
                double g = f > 0.0 ? -std::sqrt(h) : std::sqrt(h);
                ev[i] = scale * g;
                h -= f * g;
                a(i, l) = f - g;
                f = 0.0;
                for (int j = 0; j <= l; ++j) {
                    if (vectors)
                        a(j, i) = a(i, j) / h;
                    g = 0.0;
                    for (int k = 0; k <= j; ++k)
                        g += a(j, k) * a(i, k);
                    for (int k = j + 1; k <= l; ++k)
                        g += a(k, j) * a(i, k);
                    ev[j] = g / h;
                    f += ev[j] * a(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = a(i, j);
                    g = ev[j] - hh * f;
                    ev[j] = g;
                    for (int k = 0; k <= j; ++k)
                        a(j, k) -= f * ev[k] + g * a(i, k);
                }
            }
        } else {
            ev[i] = a(i, l);
        }
        dv[i] = h;
    }
    if (vectors)
        dv[0] = 0.0;
    ev[0] = 0.0;
    // 5. The diagonal, and the transformation accumulated in the work matrix.
    for (int i = 0; i < n; ++i) {
        if (pumpAndCheckBreak() != 0)
            break;
        const int l = i - 1;
        if (vectors && dv[i] != 0.0 && l >= 0) {
            for (int j = 0; j <= l; ++j) {
                double g = 0.0;
                for (int k = 0; k <= l; ++k)
                    g += a(i, k) * a(k, j);
                for (int k = 0; k <= l; ++k)
                    a(k, j) -= g * a(k, i);
            }
        }
        dv[i] = a(i, i);
        if (vectors) {
            a(i, i) = 1.0;
            for (int j = 0; j <= l; ++j)
                a(j, i) = a(i, j) = 0.0;
        }
    }
    work.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

Vector *TriangularMatrix::qlImplicit(const Vector &d, const Vector &e, Matrix *z) const
try {
    if (errorPending())
        return nullptr;
    const int n = d.length();
    auto made = std::make_unique<Vector>(n);
    if (errorPending())
        return nullptr;
    std::vector<double> ev(e.storage(), e.storage() + std::min(n, e.length()));
    ev.resize(n, 0.0);
    Vector *result = made.release();
    double *dv = result->storage();
    std::copy(d.storage(), d.storage() + n, dv);
    // 1. The off-diagonal moved down: ev[i] couples i and i + 1.
    for (int i = 1; i < n; ++i)
        ev[i - 1] = ev[i];
    if (n > 0)
        ev[n - 1] = 0.0;
    const int rows = z ? z->rowCount() : 0;
    double *zv = z ? z->storage() : nullptr;
    for (int l = 0; l < n; ++l) {
        if (pumpAndCheckBreak() != 0)
            break;
        int iter = 0;
        int m = l;
        do {
            // 2.1 The first negligible off-diagonal element from l on.
            for (m = l; m < n - 1; ++m) {
                const double dd = std::fabs(dv[m]) + std::fabs(dv[m + 1]);
                if (std::fabs(ev[m]) + dd == dd)
                    break;
            }
            if (m == l)
                break;
            if (iter == maxQlIterations) {
                setErrorWithCStrings(errMaxIterations, "",
                                     " - Maximum iterations of QL algorithm exceeded");
                return result;
            }
            ++iter;
            // 2.4 The shift.
            double g = (dv[l + 1] - dv[l]) / (2.0 * ev[l]);
            double r = scaledHypotenuse(g, 1.0);
            g = dv[m] - dv[l] + ev[l] / (g + (g > 0.0 ? std::fabs(r) : -std::fabs(r)));
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            // 2.5 Plane rotations from m - 1 down to l.
            int i = m - 1;
            for (; i >= l; --i) {
                double f = s * ev[i];
                const double b = c * ev[i];
                r = scaledHypotenuse(f, g);
                ev[i + 1] = r;
                if (r == 0.0) {
                    dv[i + 1] -= p;
                    ev[m] = 0.0;
                    break;
                }
                s = f / r;
                c = g / r;
                g = dv[i + 1] - p;
                r = (dv[i] - g) * s + 2.0 * c * b;
                p = s * r;
                dv[i + 1] = g + p;
                g = c * r - b;
                for (int k = 0; k < rows; ++k) {
                    double &right = zv[static_cast<std::ptrdiff_t>(i + 1) * rows + k];
                    double &left = zv[static_cast<std::ptrdiff_t>(i) * rows + k];
                    f = right;
                    right = s * left + c * f;
                    left = c * left - s * f;
                }
            }
            // 2.6 A rotation that underflowed splits the matrix: start again
            // without the final update. Only a break out of the loop (i >= l)
            // means that; a loop that ran to its end always takes the update.
            if (r == 0.0 && i >= l)
                continue;
            dv[l] -= p;
            ev[l] = g;
            ev[m] = 0.0;
        } while (m != l && !errorPending());
    }
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

Vector *TriangularMatrix::eigenvalues() const
try {
    if (errorPending())
        return nullptr;
    const int n = order();
    Vector d(n);
    Vector e(n);
    if (n == 0)
        return new Vector(0);
    if (!tridiagonalise(*this, d, e, nullptr))
        return nullptr;
    Vector *values = qlImplicit(d, e, nullptr);
    if (!values || errorPending())
        return values;
    std::unique_ptr<Vector> owned(values);
    const std::vector<int> order = ascendingOrder(values->storage(), n);
    std::vector<double> sorted(n);
    for (int k = 0; k < n; ++k)
        sorted[k] = values->storage()[order[k]];
    std::copy(sorted.begin(), sorted.end(), values->storage());
    return owned.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

Matrix *TriangularMatrix::eigenvectors() const
try {
    if (errorPending())
        return nullptr;
    const int n = order();
    if (n == 0)
        return new Matrix();
    Vector d(n);
    Vector e(n);
    auto z = std::make_unique<Matrix>(n, n);
    if (!tridiagonalise(*this, d, e, z.get()))
        return nullptr;
    std::unique_ptr<Vector> values(qlImplicit(d, e, z.get()));
    if (!values || errorPending())
        return nullptr;
    const std::vector<int> order = ascendingOrder(values->storage(), n);
    if (errorPending())
        return nullptr;
    auto *result = new Matrix(n, n);
    if (errorPending()) {
        delete result;
        return nullptr;
    }
    for (int col = 0; col < n; ++col)
        std::copy(z->column(order[col]).begin(), z->column(order[col]).end(),
                  result->column(col).begin());
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

void Matrix::symmetricEigen(Vector &values, Matrix &vectors) const
try {
    if (errorPending())
        return;
    std::unique_ptr<TriangularMatrix> sym(copyLowerToTriangular(*this, nullptr, false));
    if (!sym)
        return;
    std::unique_ptr<Vector> eigenvalues(sym->eigenvalues());
    if (!eigenvalues || !values.assignFrom(eigenvalues.get()))
        return;
    std::unique_ptr<Matrix> eigenvectors(sym->eigenvectors());
    if (eigenvectors)
        (void)vectors.assignFrom(eigenvectors.get());
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
