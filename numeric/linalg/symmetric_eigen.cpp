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

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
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

using Pair = double __attribute__((vector_size(16)));

Pair eigenLoadPair(const double *x)
{
    Pair p;
    std::memcpy(&p, x, sizeof p);
    return p;
}

void eigenStorePair(double *x, Pair p)
{
    std::memcpy(x, &p, sizeof p);
}

// y[j] += x[j] s for j < count, element by element.
void eigenAddScaled(double *__restrict y, const double *__restrict x, double s, int count)
{
    const Pair sv = {s, s};
    int j = 0;
    for (; j + 2 <= count; j += 2)
        eigenStorePair(y + j, eigenLoadPair(y + j) + eigenLoadPair(x + j) * sv);
    for (; j < count; ++j)
        y[j] += x[j] * s;
}

// y[j] -= x[j] s for j < count, element by element.
void eigenSubtractScaled(double *__restrict y, const double *__restrict x, double s, int count)
{
    const Pair sv = {s, s};
    int j = 0;
    for (; j + 2 <= count; j += 2)
        eigenStorePair(y + j, eigenLoadPair(y + j) - eigenLoadPair(x + j) * sv);
    for (; j < count; ++j)
        y[j] -= x[j] * s;
}

// y[k] -= f x[k] + g z[k] for k < count, element by element.
void eigenSubtractTwoScaled(double *__restrict y, double f, const double *__restrict x, double g,
                            const double *__restrict z, int count)
{
    const Pair fv = {f, f};
    const Pair gv = {g, g};
    int k = 0;
    for (; k + 2 <= count; k += 2)
        eigenStorePair(y + k, eigenLoadPair(y + k) -
                                  (fv * eigenLoadPair(x + k) + gv * eigenLoadPair(z + k)));
    for (; k < count; ++k)
        y[k] -= f * x[k] + g * z[k];
}

// The plane rotation of two columns: right = s left + c right and left =
// c left - s right, element by element (two at a time, the same operations).
void rotateColumns(double *__restrict left, double *__restrict right, int rows, double s, double c)
{
    const Pair sv = {s, s};
    const Pair cv = {c, c};
    int k = 0;
    for (; k + 2 <= rows; k += 2) {
        Pair l, r;
        std::memcpy(&l, left + k, sizeof l);
        std::memcpy(&r, right + k, sizeof r);
        const Pair newRight = sv * l + cv * r;
        const Pair newLeft = cv * l - sv * r;
        std::memcpy(right + k, &newRight, sizeof newRight);
        std::memcpy(left + k, &newLeft, sizeof newLeft);
    }
    for (; k < rows; ++k) {
        const double f = right[k];
        right[k] = s * left[k] + c * f;
        left[k] = c * left[k] - s * f;
    }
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
    // Element (row i, column k) of the work matrix, held by rows while the
    // reduction runs (the matrix is symmetric, so the copy reads the same) and
    // turned back to columns at the end: the loops below then walk rows.
    auto a = [values, n](int i, int k) -> double & { return values[i * n + k]; };
    const auto row = [values, n](int i) { return values + static_cast<std::ptrdiff_t>(i) * n; };
    double *dv = d->storage();
    double *ev = e->storage();
    // 3. Householder reductions from the last row up.
    for (int i = n - 1; i >= 1; --i) {
        if (pumpAndCheckBreak() != 0)
            break;
        const int l = i - 1;
        double h = 0.0;
        if (l > 0) {
            double *u = row(i);
            double scale = 0.0;
            for (int k = 0; k <= l; ++k)
                scale += std::fabs(u[k]);
            if (scale == 0.0) {
                ev[i] = u[l];
            } else {
                for (int k = 0; k <= l; ++k) {
                    u[k] /= scale;
                    h += u[k] * u[k];
                }
                double f = u[l];
                double g = f > 0.0 ? -std::sqrt(h) : std::sqrt(h);
                ev[i] = scale * g;
                h -= f * g;
                u[l] = f - g;
                f = 0.0;
                // ev[j] = the sum over k <= j of a(j, k) u[k], then over k > j
                // of a(k, j) u[k], each in increasing k (row i is not written
                // here, nor are the columns read).
                for (int j = 0; j <= l; ++j) {
                    const double *aj = row(j);
                    double sum = 0.0;
                    for (int k = 0; k <= j; ++k)
                        sum += aj[k] * u[k];
                    ev[j] = sum;
                }
                for (int k = 1; k <= l; ++k)
                    eigenAddScaled(ev, row(k), u[k], k);
                for (int j = 0; j <= l; ++j) {
                    if (vectors)
                        a(j, i) = u[j] / h;
                    ev[j] = ev[j] / h;
                    f += ev[j] * u[j];
                }
                const double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = u[j];
                    g = ev[j] - hh * f;
                    ev[j] = g;
                    eigenSubtractTwoScaled(row(j), f, ev, g, u, j + 1);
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
    // 5. The diagonal, and the transformation accumulated in the work matrix:
    // for every column j < i, g[j] = sum over k < i of a(i, k) a(k, j) in
    // increasing k, then a(k, j) -= g[j] a(k, i) (column i and row i are not
    // written, so all g come first).
    std::vector<double> gs(vectors ? static_cast<std::size_t>(n) : 0);
    for (int i = 0; i < n; ++i) {
        if (pumpAndCheckBreak() != 0)
            break;
        const int l = i - 1;
        if (vectors && dv[i] != 0.0 && l >= 0) {
            const double *ai = row(i);
            double *g = gs.data();
            std::fill(g, g + i, 0.0);
            for (int k = 0; k <= l; ++k)
                eigenAddScaled(g, row(k), ai[k], i);
            for (int k = 0; k <= l; ++k)
                eigenSubtractScaled(row(k), g, row(k)[i], i);
        }
        dv[i] = a(i, i);
        if (vectors) {
            a(i, i) = 1.0;
            for (int j = 0; j <= l; ++j)
                a(j, i) = a(i, j) = 0.0;
        }
    }
    // Back to columns: the transformation's column c holds row c.
    if (vectors)
        for (int c = 0; c < n; ++c)
            for (int r = c + 1; r < n; ++r)
                std::swap(values[static_cast<std::ptrdiff_t>(c) * n + r],
                          values[static_cast<std::ptrdiff_t>(r) * n + c]);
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
                if (zv)
                    rotateColumns(zv + static_cast<std::ptrdiff_t>(i) * rows,
                                  zv + static_cast<std::ptrdiff_t>(i + 1) * rows, rows, s, c);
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

bool TriangularMatrix::eigenSystem(Vector &values, Matrix &vectors) const
try {
    if (errorPending())
        return false;
    const int n = order();
    values.resize(1, n, 0.0, false);
    vectors.resize(n, n, 0.0, false);
    if (n == 0 || errorPending())
        return !errorPending();
    Vector d(n);
    Vector e(n);
    Matrix z(n, n);
    if (!tridiagonalise(*this, d, e, &z))
        return false;
    std::unique_ptr<Vector> found(qlImplicit(d, e, &z));
    if (!found || errorPending())
        return false;
    const std::vector<int> order = ascendingOrder(found->storage(), n);
    if (errorPending())
        return false;
    double *sorted = values.storage();
    for (int col = 0; col < n; ++col) {
        sorted[col] = found->storage()[order[col]];
        std::copy(z.column(order[col]).begin(), z.column(order[col]).end(),
                  vectors.column(col).begin());
    }
    values.markModified();
    vectors.markModified();
    return true;
} catch (const std::bad_alloc &) {
    scratchUnavailable();
    return false;
}

Matrix *TriangularMatrix::eigenvectors() const
{
    if (errorPending())
        return nullptr;
    Vector values(0);
    auto result = std::make_unique<Matrix>();
    if (!eigenSystem(values, *result))
        return nullptr;
    return result.release();
}

void Matrix::symmetricEigen(Vector &values, Matrix &vectors) const
try {
    if (errorPending())
        return;
    std::unique_ptr<TriangularMatrix> sym(copyLowerToTriangular(*this, nullptr, false));
    if (!sym)
        return;
    Vector foundValues(0);
    Matrix foundVectors;
    if (sym->eigenSystem(foundValues, foundVectors) && values.assignFrom(&foundValues))
        (void)vectors.assignFrom(&foundVectors);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
