// symmetric.cpp: the packed Cholesky factorisation with its pivot-ratio test, the solve and
// inverse from the factor, the symmetric inverse and determinant.
#include "numeric/matrix/triangular_matrix.h"

#include "core/app/shell_services.h"
#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/linalg/pivoted_cholesky.h"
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

// The symmetric element (a, b) of packed storage, either order of the indices.
double &symmetricElement(double *values, int a, int b, int n)
{
    return values[symmetricPackedIndex(a, b, n)];
}

// Makes target an unfactored copy of source (order and elements).
void copySym(const TriangularMatrix &source, TriangularMatrix &target)
{
    target.resizeOrder(source.order(), 0.0, false);
    if (errorPending())
        return;
    std::copy(source.storage(), source.storage() + source.storedElementCount(), target.storage());
}

// Whether any element of rows and columns first..n-1 of the sym is NA; sets
// error 265 when one is, so no factorisation runs on it.
bool refuseMissingValues(const TriangularMatrix &sym, int first)
{
    const int n = sym.order();
    const double *a = sym.storage();
    for (int col = first; col < n; ++col)
        for (int row = col; row < n; ++row)
            if (isNA(a[packedIndex(row, col, n)])) {
                setErrorCode(errNaInMatrix);
                return true;
            }
    return false;
}

// The determinant of the sym, the factorisation done in work (an unfactored copy).
// A positive definite sym has the product of the squared pivots; one that
// fails the pivot test because a positive diagonal is used up within the
// tolerance (singular or nearly so) has 0.0; any other failure (a negative or
// zero diagonal, a pivot clearly negative: indefinite) has the determinant of
// the LU factors of the full matrix, 0 itself when the sym is singular.
double symmetricDeterminant(const TriangularMatrix &sym, TriangularMatrix &work)
{
    const int n = sym.order();
    const double *a = sym.storage();
    if (refuseMissingValues(sym, 0))
        return naValue;
    if (n == 1)
        return a[0];
    if (n == 2)
        return a[0] * a[packedIndex(1, 1, 2)] - a[1] * a[1];
    copySym(sym, work);
    if (errorPending())
        return naValue;
    const int failed = work.tryFactorCholesky(0, choleskyTolerance);
    if (errorPending())
        return naValue;
    if (failed >= 0) {
        // What is left of the failing diagonal: the columns before it hold L
        // and the diagonal itself is still the original.
        const double *w = work.storage();
        const double diagonal = w[packedIndex(failed, failed, n)];
        double h = diagonal;
        for (int k = 0; k < failed; ++k)
            h -= w[packedIndex(failed, k, n)] * w[packedIndex(failed, k, n)];
        if (diagonal > 0.0 && std::fabs(h) <= choleskyTolerance * diagonal)
            return 0.0;
        std::unique_ptr<Matrix> full(sym.toMatrix(nullptr));
        if (!full || errorPending())
            return naValue;
        return full->determinant();
    }
    double product = 1.0;
    for (int j = 0; j < n; ++j) {
        const double diagonal = work.storage()[packedIndex(j, j, n)];
        product *= diagonal * diagonal;
    }
    return product;
}

} // namespace

int TriangularMatrix::factorCholesky(int first, double tolerance)
{
    const int failed = tryFactorCholesky(first, tolerance);
    if (failed >= 0 && !errorPending())
        setErrorCode(errNearSingular);
    return failed;
}

int TriangularMatrix::tryFactorCholesky(int first, double tolerance)
{
    if (pumpAndCheckBreak() != 0)
        return -1;
    // An NA anywhere in the block would pass the pivot test off the diagonal
    // and spread NaN through the factor.
    if (refuseMissingValues(*this, first))
        return first;
    const int failed =
        factorPivotRatioCholesky(storage(), order(), first, tolerance, nullptr, nullptr);
    if (failed < 0 && !errorPending())
        markModified();
    return failed;
}

int TriangularMatrix::factorCholeskyDroppingCollinear(int first, ColumnList *list, double tolerance)
try {
    if (!list) {
        (void)factorCholesky(first, tolerance);
        return 0;
    }
    if (pumpAndCheckBreak() != 0 || refuseMissingValues(*this, first))
        return 0;
    const int n = order();
    std::vector<char> dropped(n, 0);
    const int failed =
        factorPivotRatioCholesky(storage(), n, first, tolerance, dropped.data(), nullptr);
    if (errorPending())
        return 0;
    // Every column of the block failed: the last one stays, unfactored, and
    // the sym is near singular.
    if (failed >= 0) {
        dropped[failed] = 0;
        setErrorCode(errNearSingular);
    }
    const int rounds = static_cast<int>(std::count(dropped.begin(), dropped.end(), 1));
    if (rounds > 0) {
        // The kept rows and columns, which hold the factor of the sym without
        // the dropped ones, packed again at the smaller order.
        const int m = n - rounds;
        std::vector<double> kept;
        kept.reserve(static_cast<std::size_t>(m) * (m + 1) / 2);
        for (int col = 0; col < n; ++col)
            for (int row = col; row < n; ++row)
                if (!dropped[row] && !dropped[col])
                    kept.push_back(storage()[packedIndex(row, col, n)]);
        resizeOrder(m, 0.0, false);
        if (errorPending())
            return 0;
        std::copy(kept.begin(), kept.end(), storage());
    }
    if (failed < 0)
        markModified();
    for (int index = n - 1; index >= 0 && rounds > 0; --index)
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
    const double *a = storage();
    double *r = rightHandSide ? rightHandSide->storage() : storage() + 1;
    // Had before r is overwritten, so that running out of memory leaves it whole.
    std::vector<double> x(m);
    // 3. Forward substitution, in place: L z = r, L the factor in use (the
    // trailing block without a right-hand side).
    forwardSubstitute(a, n, offset, nullptr, r);
    // 4. Back substitution: L' x = z.
    std::copy(r, r + m, x.begin());
    backSubstitute(a, n, offset, nullptr, x.data());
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
    auto factor = [&](int i, int k) { return a[packedIndex(i, k, n)]; };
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
            result->storage()[col * n + row] = clone.storage()[packedIndex(row, col, n)];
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
    if (n == 0 || refuseMissingValues(*this, 0))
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
            target.storage()[col * n + row] = a[packedIndex(row, col, n)];
    return n;
}

double TriangularMatrix::trace() const
{
    if (errorPending())
        return naValue;
    double sum = 0.0;
    for (int j = 0; j < order(); ++j)
        sum += storage()[packedIndex(j, j, order())];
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
