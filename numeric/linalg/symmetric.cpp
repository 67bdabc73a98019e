// symmetric.cpp: the packed Cholesky factorisation with its pivot-ratio test, the solve and
// inverse from the factor, the symmetric inverse and determinant.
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
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// The packed position of (row, column), row >= column, in a sym of order n.
std::int64_t packed(int row, int column, int n)
{
    return static_cast<std::int64_t>(column) * n + row -
           static_cast<std::int64_t>(column) * (column + 1) / 2;
}

// The symmetric element (a, b) of packed storage, either order of the indices.
double &symmetricElement(double *values, int a, int b, int n)
{
    return values[a >= b ? packed(a, b, n) : packed(b, a, n)];
}

// Makes target an unfactored copy of source (order and elements).
void copySym(const TriangularMatrix &source, TriangularMatrix &target)
{
    target.resizeOrder(source.order(), 0.0, false);
    if (errorPending())
        return;
    std::copy(source.storage(), source.storage() + source.storedElementCount(), target.storage());
}

// The determinant of the sym, the factorisation done in work (an unfactored copy).
double symmetricDeterminant(const TriangularMatrix &sym, TriangularMatrix &work)
{
    const int n = sym.order();
    const double *a = sym.storage();
    if (n == 1)
        return a[0];
    if (n == 2)
        return a[0] * a[packed(1, 1, 2)] - a[1] * a[1];
    copySym(sym, work);
    if (errorPending())
        return naValue;
    const int failed = work.tryFactorCholesky(0, choleskyTolerance);
    if (errorPending())
        return naValue;
    if (failed >= 0)
        return 0.0;
    double product = 1.0;
    for (int j = 0; j < n; ++j) {
        const double diagonal = work.storage()[packed(j, j, n)];
        product *= diagonal * diagonal;
    }
    return product;
}

} // namespace

int TriangularMatrix::factorCholesky(int first, double tolerance)
{
    const int failed = tryFactorCholesky(first, tolerance);
    if (failed >= 0)
        setErrorCode(errNearSingular);
    return failed;
}

int TriangularMatrix::tryFactorCholesky(int first, double tolerance)
{
    if (pumpAndCheckBreak() != 0)
        return -1;
    const int n = order();
    double *a = storage();
    for (int j = first; j < n; ++j) {
        if (pumpAndCheckBreak() != 0)
            return -1;
        // 1. What is left of the diagonal after the columns first..j-1.
        const double diagonal = a[packed(j, j, n)];
        double h = diagonal;
        for (int k = first; k < j; ++k)
            h -= a[packed(j, k, n)] * a[packed(j, k, n)];
        // 2. The pivot-ratio test against the original diagonal, still in place.
        if (isNA(diagonal) || diagonal <= 0.0 || h / diagonal < tolerance)
            return j;
        // 3-4. Column j of L over column j of the matrix.
        const double pivot = std::sqrt(h);
        a[packed(j, j, n)] = pivot;
        for (int i = j + 1; i < n; ++i) {
            double sum = a[packed(i, j, n)];
            for (int k = first; k < j; ++k)
                sum -= a[packed(j, k, n)] * a[packed(i, k, n)];
            a[packed(i, j, n)] = sum / pivot;
        }
    }
    markModified();
    return -1;
}

int TriangularMatrix::factorCholeskyDroppingCollinear(int first, ColumnList *list, double tolerance)
try {
    if (!list) {
        (void)factorCholesky(first, tolerance);
        return 0;
    }
    if (errorPending())
        return 0;
    std::vector<char> dropped(order(), 0);
    TriangularMatrix kept(order());
    copySym(*this, kept);
    int rounds = 0;
    for (;;) {
        const int failed = tryFactorCholesky(first, tolerance);
        if (failed < 0 || errorPending())
            break;
        if (order() - first <= 1) {
            setErrorCode(errNearSingular);
            break;
        }
        // Every column dropped before lies before this one.
        dropped[failed + rounds] = 1;
        ++rounds;
        const int n = kept.order();
        resizeOrder(n - 1, 0.0, false);
        if (errorPending())
            break;
        double *target = storage();
        const double *source = kept.storage();
        std::int64_t next = 0;
        for (int col = 0; col < n; ++col)
            for (int row = col; row < n; ++row)
                if (row != failed && col != failed)
                    target[next++] = source[packed(row, col, n)];
        copySym(*this, kept);
        if (errorPending())
            break;
    }
    for (int index = static_cast<int>(dropped.size()) - 1; index >= 0 && rounds > 0; --index)
        if (dropped[index])
            list->removeMember(index);
    return rounds;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(0);
}

void TriangularMatrix::solveCholesky(nvMatrix &target, Vector *rightHandSide)
try {
    if (pumpAndCheckBreak() != 0)
        return;
    const int n = order();
    const int offset = rightHandSide ? 0 : 1;
    const int m = n - offset;
    if (m <= 0)
        return;
    // A right-hand side shorter than the system would be read past its end.
    if (rightHandSide && rightHandSide->length() < m) {
        setErrorCode(errSizesDiffer);
        return;
    }
    double *a = storage();
    double *r = rightHandSide ? rightHandSide->storage() : a + 1;
    // L(i, k) of the factor in use (the trailing block without a right-hand side).
    auto factor = [&](int i, int k) { return a[packed(i + offset, k + offset, n)]; };
    // Had before r is overwritten, so that running out of memory leaves it whole.
    std::vector<double> x(m);
    // 3. Forward substitution, in place: L z = r.
    for (int i = 0; i < m; ++i) {
        double sum = r[i];
        for (int k = 0; k < i; ++k)
            sum -= factor(i, k) * r[k];
        r[i] = sum / factor(i, i);
    }
    // 4. Back substitution: L' x = z.
    for (int i = m - 1; i >= 0; --i) {
        double sum = r[i];
        for (int k = i + 1; k < m; ++k)
            sum -= factor(k, i) * x[k];
        x[i] = sum / factor(i, i);
    }
    if (pumpAndCheckBreak() != 0)
        return;
    // 6. Into a row of the target when it is wide enough, else a column.
    const bool intoRow = target.columnCount() >= m;
    if (!intoRow && target.rowCount() < m) {
        setErrorCode(errTargetSize);
        return;
    }
    for (int k = 0; k < m; ++k) {
        double *element = intoRow ? target.elementAddress(k, 0) : target.elementAddress(0, k);
        if (element)
            *element = x[k];
    }
    target.markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void TriangularMatrix::invertFromCholesky(TriangularMatrix &result, int first) const
{
    if (pumpAndCheckBreak() != 0)
        return;
    const int n = order();
    const int b = n - first;
    const std::int64_t count = static_cast<std::int64_t>(b) * (b + 1) / 2;
    // The storage is checked before the order is set, so a result too small
    // never claims more elements than it holds.
    if (result.storageLength() < count) {
        setErrorCode(errSizeMismatch);
        return;
    }
    result.setShapeWords(b, b, static_cast<int>(count));
    if (b <= 0)
        return;
    const double *a = storage();
    double *x = result.storage();
    // L and X in the full numbering; X is packed from first on.
    auto factor = [&](int i, int k) { return a[packed(i, k, n)]; };
    auto inverse = [&](int i, int k) -> double & {
        return symmetricElement(x, i - first, k - first, b);
    };
    const int last = n - 1;
    inverse(last, last) = 1.0 / (factor(last, last) * factor(last, last));
    // (L L')^-1 from the bottom-right corner, one column of X at a time.
    for (int i = last - 1; i >= first; --i) {
        if (errorPending())
            return;
        const double pivot = factor(i, i);
        for (int j = last; j > i; --j) {
            double sum = 0.0;
            for (int k = i + 1; k <= last; ++k)
                sum += factor(k, i) * inverse(k, j);
            inverse(j, i) = -sum / pivot;
        }
        double sum = 0.0;
        for (int k = i + 1; k <= last; ++k)
            sum += factor(k, i) * inverse(k, i);
        inverse(i, i) = (1.0 / pivot - sum) / pivot;
    }
    result.markModified();
}

Matrix *TriangularMatrix::choleskyFactor(Matrix *target) const
try {
    if (errorPending())
        return nullptr;
    const int n = order();
    Matrix *result = target ? target : new Matrix(n, n);
    if (target)
        result->resize(n, n, 0.0, false);
    result->fill(0.0);
    TriangularMatrix clone(n);
    copySym(*this, clone);
    (void)clone.factorCholesky(0, choleskyTolerance);
    if (errorPending()) {
        if (!target)
            delete result;
        return nullptr;
    }
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            result->storage()[col * n + row] = clone.storage()[packed(row, col, n)];
    result->markModified();
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

void TriangularMatrix::invertInPlace()
try {
    if (errorPending())
        return;
    const int n = order();
    double *a = storage();
    if (n == 0)
        return;
    if (n == 1) {
        if (isNA(a[0]) || a[0] == 0.0) {
            setErrorCode(errNearSingular);
            return;
        }
        a[0] = 1.0 / a[0];
        markModified();
        return;
    }
    if (n == 2) {
        const double det = a[0] * a[2] - a[1] * a[1];
        if (isNA(det) || det == 0.0) {
            setErrorCode(errNearSingular);
            return;
        }
        const double first = a[0];
        a[0] = a[2] / det;
        a[1] = -a[1] / det;
        a[2] = first / det;
        markModified();
        return;
    }
    TriangularMatrix work(n);
    copySym(*this, work);
    const int failed = errorPending() ? -1 : work.tryFactorCholesky(0, choleskyTolerance);
    if (errorPending())
        return;
    if (failed >= 0) {
        // Not positive definite within the tolerance: the general inverse.
        std::unique_ptr<Matrix> full(toMatrix(nullptr));
        if (!full)
            return;
        full->invertInPlace();
        if (!errorPending())
            (void)Matrix::copyLowerToTriangular(*full, this, false);
        return;
    }
    TriangularMatrix result(n);
    work.invertFromCholesky(result, 0);
    if (errorPending())
        return;
    copySym(result, *this);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

TriangularMatrix *TriangularMatrix::inverse() const
try {
    if (errorPending())
        return nullptr;
    auto *copy = new TriangularMatrix(order());
    copySym(*this, *copy);
    copy->invertInPlace();
    if (errorPending()) {
        delete copy;
        return nullptr;
    }
    return copy;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

double TriangularMatrix::determinant() const
{
    if (errorPending())
        return naValue;
    TriangularMatrix work(order());
    return symmetricDeterminant(*this, work);
}

double TriangularMatrix::determinant(TriangularMatrix &work) const
{
    if (errorPending())
        return naValue;
    return symmetricDeterminant(*this, work);
}

int TriangularMatrix::copyToLowerTriangle(Matrix &target) const
{
    if (errorPending())
        return 0;
    const int n = order();
    if (target.rowCount() != n || target.columnCount() != n)
        target.resize(n, n, 0.0, false);
    if (errorPending())
        return 0;
    target.fill(0.0);
    const double *a = storage();
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            target.storage()[col * n + row] = a[packed(row, col, n)];
    return n;
}

double TriangularMatrix::trace() const
{
    if (errorPending())
        return naValue;
    double sum = 0.0;
    for (int j = 0; j < order(); ++j)
        sum += storage()[packed(j, j, order())];
    return sum;
}

void Matrix::invertSymmetricInPlace()
try {
    if (errorPending())
        return;
    std::unique_ptr<TriangularMatrix> sym(copyLowerToTriangular(*this, nullptr, false));
    if (!sym)
        return;
    sym->invertInPlace();
    if (errorPending())
        return;
    (void)sym->toMatrix(this);
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void Matrix::solveSymmetric(Vector &rightHandSide, nvMatrix &solution) const
try {
    if (errorPending())
        return;
    std::unique_ptr<TriangularMatrix> sym(copyLowerToTriangular(*this, nullptr, false));
    if (!sym)
        return;
    (void)sym->factorCholesky(0, choleskyTolerance);
    if (errorPending())
        return;
    sym->solveCholesky(solution, &rightHandSide);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

} // namespace zolvin
