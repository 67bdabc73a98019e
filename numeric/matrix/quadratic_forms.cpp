// quadratic_forms.cpp: quadratic forms x'Ax, B'AB and BAB', the sandwich product of two syms,
// correlations from a covariance sym, identities, unit vectors, the in-place transpose, column
// means over a sample and the sym inverse in a work sym.
#include "numeric/matrix/quadratic_forms.h"

#include "core/dates/sample.h"
#include "core/memory/scratch_space.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/dbl_array.h"
#include "numeric/matrix/matrix_products.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace zolvin {

namespace {

// The size failure of a quadratic form.
void reportSizeMismatch()
{
    setErrorWithText(errSizesDiffer, vstring(), vstring(quadraticFormDetail));
}

// The squareness failure of a quadratic form's middle matrix.
void reportNotSquare()
{
    setErrorWithText(errSquareQuadraticForm, vstring(), vstring(quadraticFormDetail));
}

// Element (row, column) of a packed sym of order n, either triangle.
inline double symElement(const double *packed, int row, int column, int n)
{
    return packed[symmetricPackedIndex(row, column, n)];
}

// The caller's work vector, or one made for the call (kept in made) of n rows.
double *workValues(Vector *given, int n, std::unique_ptr<Vector> &made)
{
    if (given)
        return given->storage();
    made = std::make_unique<Vector>(n);
    return errorPending() ? nullptr : made->storage();
}

// Where a result of count doubles is written: straight into target, or into
// scratch when target is also an operand (copied back by `finishResult`).
double *resultValues(BaseMatrix &target, bool aliased, int count, std::vector<double> &scratch)
{
    if (!aliased)
        return target.storage();
    try {
        scratch.assign(static_cast<std::size_t>(count), 0.0);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
    return scratch.data();
}

void finishResult(BaseMatrix &target, const std::vector<double> &scratch)
{
    std::copy(scratch.begin(), scratch.end(), target.storage());
    target.markModified();
}

} // namespace

// ---- Scalar forms ------------------------------------------------------------------------------

double Matrix::quadraticFormScalar(const Vector &x) const
{
    if (errorPending())
        return naValue;
    // Squareness first: with the first failure kept, 622 then prevails over 127.
    if (columnCount() != rowCount()) {
        reportNotSquare();
        return naValue;
    }
    if (columnCount() != x.rowCount()) {
        reportSizeMismatch();
        return naValue;
    }
    const int n = rowCount();
    const double *a = storage();
    const double *xs = x.storage();
    double total = 0.0;
    for (int col = 0; col < n; ++col) {
        double inner = 0.0;
        for (int row = 0; row < n; ++row)
            inner += xs[row] * a[static_cast<std::size_t>(col) * n + row];
        total += xs[col] * inner;
    }
    return total;
}

double TriangularMatrix::quadraticFormScalar(const Vector &x) const
{
    if (errorPending())
        return naValue;
    const int n = order();
    if (n != x.rowCount()) {
        reportSizeMismatch();
        return naValue;
    }
    // x'Sx = sum_j x_j^2 S(j, j) + 2 sum_{j < k} x_j x_k S(k, j), one pass over
    // the packed columns.
    const double *s = storage();
    const double *xs = x.storage();
    double diagonal = 0.0;
    double offDiagonal = 0.0;
    std::size_t at = 0;
    for (int col = 0; col < n; ++col) {
        diagonal += xs[col] * xs[col] * s[at++];
        for (int row = col + 1; row < n; ++row)
            offDiagonal += xs[col] * xs[row] * s[at++];
    }
    return diagonal + 2.0 * offDiagonal;
}

// ---- Matrix forms ------------------------------------------------------------------------------

void Matrix::quadraticForm(const Matrix &b, Matrix &result, bool transpose, Vector *work) const
try {
    if (errorPending())
        return;
    const int n = rowCount();
    const int p = transpose ? b.rowCount() : b.columnCount();
    if (columnCount() != n) {
        reportNotSquare();
        return;
    }
    if (result.rowCount() != p || result.columnCount() != p ||
        n != (transpose ? b.columnCount() : b.rowCount()) || (work && work->rowCount() != n)) {
        reportSizeMismatch();
        return;
    }
    std::unique_ptr<Vector> madeWork;
    double *w = workValues(work, n, madeWork);
    std::vector<double> scratch;
    const bool aliased = &result == this || &result == &b;
    double *c = resultValues(result, aliased, p * p, scratch);
    if (!w || !c)
        return;
    const double *a = storage();
    const double *bv = b.storage();
    const int bRows = b.rowCount();
    // A(i, k) is a[k n + i]; B(i, k) is bv[k bRows + i]; C(r, c) is c[c p + r].
    for (int outer = 0; outer < p; ++outer) {
        // Step 2 (B'AB): w = A B(., outer). Step 3 (BAB'): w = A B(outer, .)'.
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                const double bk = transpose ? bv[static_cast<std::size_t>(k) * bRows + outer]
                                            : bv[static_cast<std::size_t>(outer) * bRows + k];
                sum += a[static_cast<std::size_t>(k) * n + i] * bk;
            }
            w[i] = sum;
        }
        // B'AB: C(r, outer) = B(., r)' w. BAB': C(r, outer) = B(r, .) w.
        for (int r = 0; r < p; ++r) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                const double bi = transpose ? bv[static_cast<std::size_t>(i) * bRows + r]
                                            : bv[static_cast<std::size_t>(r) * bRows + i];
                sum += w[i] * bi;
            }
            c[static_cast<std::size_t>(outer) * p + r] = sum;
        }
    }
    if (aliased)
        finishResult(result, scratch);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void TriangularMatrix::quadraticForm(const Matrix &b, TriangularMatrix &result, bool transpose,
                                     Vector *work) const
try {
    if (errorPending())
        return;
    const int n = order();
    const int p = transpose ? b.rowCount() : b.columnCount();
    if (result.order() != p || n != (transpose ? b.columnCount() : b.rowCount()) ||
        (work && work->rowCount() != n)) {
        reportSizeMismatch();
        return;
    }
    std::unique_ptr<Vector> madeWork;
    double *w = workValues(work, n, madeWork);
    std::vector<double> scratch;
    const bool aliased = &result == this;
    double *c = resultValues(result, aliased, p * (p + 1) / 2, scratch);
    if (!w || !c)
        return;
    const double *s = storage();
    const double *bv = b.storage();
    const int bRows = b.rowCount();
    for (int outer = 0; outer < p; ++outer) {
        // w = S B(., outer) for B'SB, w = S B(outer, .)' for BSB'.
        for (int i = 0; i < n; ++i) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k) {
                const double bk = transpose ? bv[static_cast<std::size_t>(k) * bRows + outer]
                                            : bv[static_cast<std::size_t>(outer) * bRows + k];
                sum += symElement(s, i, k, n) * bk;
            }
            w[i] = sum;
        }
        // The elements on and below the diagonal of result column outer.
        for (int r = outer; r < p; ++r) {
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                const double bi = transpose ? bv[static_cast<std::size_t>(i) * bRows + r]
                                            : bv[static_cast<std::size_t>(r) * bRows + i];
                sum += w[i] * bi;
            }
            c[packedIndex(r, outer, p)] = sum;
        }
    }
    if (aliased)
        finishResult(result, scratch);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

void TriangularMatrix::sandwichProduct(const TriangularMatrix &b, TriangularMatrix &result,
                                       Vector *work) const
try {
    if (errorPending())
        return;
    const int n = order();
    if (result.order() != b.order() || n != b.order() || (work && work->rowCount() != n)) {
        reportSizeMismatch();
        return;
    }
    std::unique_ptr<Vector> madeWork;
    double *w = workValues(work, n, madeWork);
    std::vector<double> scratch;
    const bool aliased = &result == this || &result == &b;
    double *c = resultValues(result, aliased, n * (n + 1) / 2, scratch);
    if (!w || !c)
        return;
    const double *a = storage();
    const double *bv = b.storage();
    for (int i = 0; i < n; ++i) {
        // w = A B(., i); then C(i, l) = w' B(., l) for l <= i: C = B A B.
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += symElement(a, j, k, n) * symElement(bv, k, i, n);
            w[j] = sum;
        }
        for (int l = 0; l <= i; ++l) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += w[k] * symElement(bv, k, l, n);
            c[packedIndex(i, l, n)] = sum;
        }
    }
    if (aliased)
        finishResult(result, scratch);
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

// ---- Transforms --------------------------------------------------------------------------------

TriangularMatrix *TriangularMatrix::toCorrelation() const
try {
    if (errorPending())
        return nullptr;
    const int n = order();
    auto correlations = std::make_unique<TriangularMatrix>(n);
    if (errorPending())
        return nullptr;
    const double *s = storage();
    double *r = correlations->storage();
    for (int col = 0; col < n; ++col) {
        const double columnVariance = s[packedIndex(col, col, n)];
        for (int row = col; row < n; ++row) {
            const double v = s[packedIndex(row, row, n)] * columnVariance;
            const double covariance = s[packedIndex(row, col, n)];
            r[packedIndex(row, col, n)] =
                !isNA(v) && v > 0.0 && !isNA(covariance) ? covariance / std::sqrt(v) : naValue;
        }
    }
    return correlations.release();
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

TriangularMatrix *TriangularMatrix::setIdentity(int n)
{
    if (errorPending())
        return nullptr;
    resizeOrder(n, 0.0, false);
    if (errorPending())
        return nullptr;
    double *s = storage();
    for (int i = 0; i < n; ++i)
        s[packedIndex(i, i, n)] = 1.0;
    markModified();
    return this;
}

Matrix *Matrix::setIdentity(int n)
{
    if (errorPending())
        return this;
    resize(n, n, 0.0, false);
    if (errorPending())
        return this;
    fill(0.0);
    double *a = storage();
    for (int i = 0; i < n; ++i)
        a[static_cast<std::size_t>(i) * n + i] = 1.0;
    markModified();
    return this;
}

Vector *Vector::makeUnitVector(int n, int position)
{
    if (errorPending())
        return nullptr;
    if (position < 1 || position > n) {
        setErrorWithText(errBadArgument, vstring(),
                         "unit vector position " + formatInt(position) + " outside 1 to " +
                             formatInt(n));
        return nullptr;
    }
    if (rowCount() != n) {
        resize(1, n, 0.0, false);
        if (errorPending())
            return nullptr;
    }
    fill(0.0);
    storage()[position - 1] = 1.0;
    markModified();
    return this;
}

void Matrix::transposeInPlace()
{
    if (errorPending())
        return;
    const int oldColumns = columnCount();
    const int oldRows = rowCount();
    const int count = storedElementCount();
    std::vector<double> old;
    try {
        old.assign(storage(), storage() + count);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    // The header (name, label, stamps) stays with the object: only the shape
    // and the doubles change, so a named matrix stays what its workfile knows.
    if (!setStoredShape(oldRows, oldColumns, count, 0, flags()))
        return;
    double *values = storage();
    for (int col = 0; col < oldColumns; ++col)
        for (int row = 0; row < oldRows; ++row)
            values[static_cast<std::size_t>(row) * oldColumns + col] =
                old[static_cast<std::size_t>(col) * oldRows + row];
    if (auto *vector = dynamic_cast<Vector *>(this))
        vector->setOrientation(oldRows == 1);
    markModified();
}

void TriangularMatrix::invertWithWork(TriangularMatrix &work)
{
    if (errorPending() || order() == 0)
        return;
    if (&work == this) {
        setErrorWithText(errBadArgument, nameText(),
                         vstring("the work sym of an inverse is the sym itself"));
        return;
    }
    if (order() <= 2) {
        invertInPlace();
        return;
    }
    if (!work.assignFrom(this))
        return;
    if (work.factorCholesky(0, choleskyTolerance) != -1 || errorPending())
        return;
    work.invertFromCholesky(*this, 0);
    if (!errorPending())
        markModified();
}

// ---- Column means ------------------------------------------------------------------------------

void computeColumnMeans(const vmatrix &x, dblArray *means, const sample *smpl)
{
    if (errorPending() || !means || !smpl)
        return;
    const int n = std::min(x.columnCount(), means->length());
    const double d = smpl->included() >= 2 ? smpl->included() : 1.0;
    if (n <= 0)
        return;
    // Entry t of a column is observation t: the included range must lie in the rows.
    if (smpl->included() > 0 &&
        (smpl->first() < x.rowOrigin() || smpl->last() >= x.rowOrigin() + x.rowCount())) {
        setErrorWithText(errSizesDiffer, vstring(),
                         "sample ends at observation " + formatInt(smpl->last() + 1) +
                             ", data has " + formatInt(x.rowCount()) + " rows");
        return;
    }
    const ColumnPointers columns = x.columnPointers(0);
    if (!columns)
        return;
    double *r = means->values();
    for (int col = 0; col < n; ++col) {
        double sum = 0.0;
        if (smpl->included() > 0)
            for (int obs = smpl->first(); obs <= smpl->last(); ++obs)
                if (smpl->isIncluded(obs))
                    sum += columns[col][obs];
        r[col] = sum / d;
    }
}

} // namespace zolvin
