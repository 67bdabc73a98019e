// matrix_kernels.cpp: the arithmetic kernels of the matrix family, which work on the objects'
// storage with no allocation: element-wise arithmetic, products, rank-one updates and block copies.
#include "numeric/matrix/matrix_kernels.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/matrix/packed_index.h"
#include "numeric/matrix/triangular_matrix.h"

#include <cassert>
#include <cstdint>

namespace zolvin {

// S(row, column) of the sym.
static inline double symElement(const TriangularMatrix &s, int row, int column)
{
    // Callers pass row and column from either triangle, so this relies on the index function
    // mapping (0, 1) and (1, 0) to the same packed slot, slot 1 for order 2.
    return s.storage()[symmetricPackedIndex(row, column, s.order())];
}

// The first double of column c of a full matrix.
static inline double *columnStart(const BaseMatrix &m, int column)
{
    // The column is widened before the multiplication so that the product is formed in 64 bits.
    // With 3 rows, column 2 starts at element 6. The pointer is writable even though m is const,
    // so a const operand's elements are protected only by callers that take it as const double *.
    return m.storage() + static_cast<std::int64_t>(column) * m.rowCount();
}

// +1 for a sign of 1 (addition), -1 for any other sign (subtraction).
static inline double signFactor(int sign)
{
    return sign == 1 ? 1.0 : -1.0;
}

// a / b, or NA when b is NA or exactly 0 (and then divisionFailed is set).
static inline double divideOrNA(double a, double b, bool &divisionFailed)
{
    // Only the divisor is examined: an NA in a goes through the plain division and leaves the flag
    // alone. Both 7 / 0 and 0 / 0 give NA and set the flag, which is never reset here.
    if (isNA(b) || b == 0.0) {
        divisionFailed = true;
        return naValue;
    }
    return a / b;
}

// c_i = op(a_i) over a's stored elements.
template <class Op> static void mapElements(const BaseMatrix &a, BaseMatrix &c, Op op)
{
    // The count comes from a alone, so c must hold at least as many elements. Each element is read
    // before the same index is written, so a and c may be one object, as negate and scaleInto use
    // it.
    const double *from = a.storage();
    double *out = c.storage();
    const int n = a.storedElementCount();
    for (int i = 0; i < n; ++i)
        out[i] = op(from[i]);
}

// c_i = op(a_i, b_i) over a's stored elements.
template <class Op>
static void combineElements(const BaseMatrix &a, const BaseMatrix &b, BaseMatrix &c, Op op)
{
    const double *from = a.storage();
    const double *other = b.storage();
    double *out = c.storage();
    const int n = a.storedElementCount();
    for (int i = 0; i < n; ++i)
        out[i] = op(from[i], other[i]);
}

// --- Element-wise kernels ---

void BaseMatrix::negate()
{
    // This runs without looking at the pending error, unlike negateInto.
    mapElements(*this, *this, [](double x) { return -x; });
}

void BaseMatrix::negateInto(BaseMatrix &c) const
{
    if (errorPending())
        return;
    mapElements(*this, c, [](double x) { return -x; });
}

void BaseMatrix::scale(double x)
{
    // Passing the object as its own target works because the mapping goes index by index; the
    // pending-error check is the one in scaleInto.
    scaleInto(x, *this);
}

void BaseMatrix::scaleInto(double x, BaseMatrix &c) const
{
    if (errorPending())
        return;
    mapElements(*this, c, [x](double a) { return x * a; });
}

void BaseMatrix::addScalar(double x, int sign)
{
    addScalarInto(x, sign, *this);
}

void BaseMatrix::addScalarInto(double x, int sign, BaseMatrix &c) const
{
    if (errorPending())
        return;
    // The sign is tested once, outside the loop; any value other than 1 subtracts.
    if (sign == 1)
        mapElements(*this, c, [x](double a) { return a + x; });
    else
        mapElements(*this, c, [x](double a) { return a - x; });
}

void BaseMatrix::addElementsInPlace(const BaseMatrix &b, int sign)
{
    sumElementsInto(b, sign, *this);
}

void BaseMatrix::sumElementsInto(const BaseMatrix &b, int sign, BaseMatrix &c) const
{
    if (errorPending())
        return;
    // Both operands are read at an index before c is written there, so c may be this object or b.
    if (sign == 1)
        combineElements(*this, b, c, [](double x, double y) { return x + y; });
    else
        combineElements(*this, b, c, [](double x, double y) { return x - y; });
}

void BaseMatrix::addElementsInto(const BaseMatrix &b, BaseMatrix &c, int sign) const
{
    if (errorPending())
        return;
    // The copy finishes before b is read, so c must not be b: its values would be overwritten by
    // this object's first. sumElementsInto has no such restriction.
    mapElements(*this, c, [](double x) { return x; });
    c.addElementsInPlace(b, sign);
}

void BaseMatrix::multiplyElementsInPlace(const BaseMatrix &b, int mode)
{
    multiplyElementsInto(b, mode, *this);
}

void BaseMatrix::multiplyElementsInto(const BaseMatrix &b, int mode, BaseMatrix &c) const
{
    if (errorPending())
        return;
    // Mode 1 multiplies; every other mode divides this object's elements by b's.
    if (mode == 1) {
        combineElements(*this, b, c, [](double x, double y) { return x * y; });
        return;
    }
    // The whole loop runs before the error is raised, so every element of the
    // target is written.
    bool divisionFailed = false;
    combineElements(*this, b, c, [&divisionFailed](double x, double y) {
        return divideOrNA(x, y, divisionFailed);
    });
    // For {6, 5} divided by {2, 0} the target holds {3, NA} by now, and only then is the error
    // raised. A caller must therefore check the error and not take an unchanged target as the sign
    // of failure.
    if (divisionFailed)
        setErrorCode(errDivisionByZero);
}

void BaseMatrix::addInPlace(const BaseMatrix &b, int sign, bool transpose)
{
    if (!transpose) {
        addElementsInPlace(b, sign);
        return;
    }
    if (errorPending())
        return;
    // B must be a different object here. With A = B = {1, 2, 3, 4} as a 2 x 2 matrix and sign 1,
    // column 0 becomes {2, 5}; A(0, 1) would then add the new 5 to its 3 and give 8, where A + A'
    // has 5.
    const double factor = signFactor(sign);
    const int rows = rowCount();
    const int brows = b.rowCount();
    for (int col = 0; col < columnCount(); ++col) {
        double *a = columnStart(*this, col);
        // B(col, row) walks row col of B: stride brows.
        const double *other = b.storage() + col;
        for (int row = 0; row < rows; ++row)
            a[row] += factor * other[static_cast<std::int64_t>(row) * brows];
    }
}

void BaseMatrix::addInto(const BaseMatrix &b, BaseMatrix &c, int sign, bool transpose) const
{
    if (errorPending())
        return;
    // With c the same object as b, this copy would destroy b before addInPlace reads it. The error
    // check above keeps c unchanged, since the copy itself checks nothing.
    mapElements(*this, c, [](double x) { return x; });
    c.addInPlace(b, sign, transpose);
}

// --- Sums with transposition and syms ---

void Matrix::addSymmetricInPlace(const TriangularMatrix &s, int sign)
{
    if (errorPending())
        return;
    const double factor = signFactor(sign);
    const int n = rowCount();
    // The whole square is visited, so an off-diagonal element of s is used twice, once for (row,
    // col) and once for (col, row).
    for (int col = 0; col < columnCount(); ++col) {
        double *a = columnStart(*this, col);
        for (int row = 0; row < n; ++row)
            a[row] += factor * symElement(s, row, col);
    }
}

void Matrix::addSymmetricInto(const TriangularMatrix &s, Matrix &c, int sign) const
{
    if (errorPending())
        return;
    mapElements(*this, c, [](double x) { return x; });
    c.addSymmetricInPlace(s, sign);
}

void Matrix::sumInto(const Matrix &b, Matrix &c, int sign, bool sameOrientation) const
{
    if (sameOrientation) {
        sumElementsInto(b, sign, c);
        return;
    }
    if (errorPending())
        return;
    const double factor = signFactor(sign);
    // The one count n serves as row count, column count and stride for A, B and C, so all three
    // must be square and of the same order. C must be neither A nor B, because elements still to
    // be read would already be overwritten.
    const int n = rowCount();
    // C(r, c) = A(c, r) +- B(c, r): column col of C reads row col of A and B.
    for (int col = 0; col < n; ++col) {
        double *out = columnStart(c, col);
        for (int row = 0; row < n; ++row) {
            const std::int64_t at = static_cast<std::int64_t>(row) * n + col;
            out[row] = storage()[at] + factor * b.storage()[at];
        }
    }
}

void Matrix::transposeSumWithSymmetric(const TriangularMatrix &s, Matrix &c, int sign) const
{
    if (errorPending())
        return;
    // The sign applies to the sym: the result is A' + S or A' - S. S needs no transposing, being
    // equal to its own transpose.
    const double factor = signFactor(sign);
    const int n = rowCount();
    for (int col = 0; col < n; ++col) {
        double *out = columnStart(c, col);
        for (int row = 0; row < n; ++row)
            out[row] = storage()[static_cast<std::int64_t>(row) * n + col] +
                       factor * symElement(s, row, col);
    }
}

void TriangularMatrix::sumWithMatrix(const Matrix &b, Matrix &c, int sign, bool transpose) const
{
    if (errorPending())
        return;
    const double factor = signFactor(sign);
    const int n = order();
    for (int col = 0; col < n; ++col) {
        double *out = columnStart(c, col);
        for (int row = 0; row < n; ++row) {
            // The sign applies to the matrix, giving S - B and not B - S. With transpose, c must
            // not be b, since column col of c is written while later columns still read across the
            // rows of b.
            const double other = transpose ? b.storage()[static_cast<std::int64_t>(row) * n + col]
                                           : b.storage()[static_cast<std::int64_t>(col) * n + row];
            out[row] = symElement(*this, row, col) + factor * other;
        }
    }
}

// --- Products ---

// out(:) = sum over k < inner of A(:, k) factor(k): whole columns of A, read
// contiguously.
template <class Factor>
static void accumulateColumns(const Matrix &a, double *out, int rows, int inner, Factor factor)
{
    // Clearing first makes the old contents of out irrelevant and leaves zeros when inner is 0. It
    // also means out must not overlap a or the values behind factor.
    for (int row = 0; row < rows; ++row)
        out[row] = 0.0;
    for (int k = 0; k < inner; ++k) {
        // The factor is fetched once per column of A, which matters when it is a packed sym lookup
        // and not a plain read.
        const double f = factor(k);
        const double *acol = columnStart(a, k);
        for (int row = 0; row < rows; ++row)
            out[row] += acol[row] * f;
    }
}

// out(r) = sum over k < inner of A(k, r) other(k) for r < rows: column r of A
// against the other operand's column.
template <class Other>
static void dotWithColumns(const Matrix &a, double *out, int rows, int inner, Other other)
{
    for (int row = 0; row < rows; ++row) {
        const double *acol = columnStart(a, row);
        double sum = 0.0;
        for (int k = 0; k < inner; ++k)
            sum += acol[k] * other(k);
        out[row] = sum;
    }
}

void Matrix::multiplyInto(const Matrix &b, Matrix &c, bool transposeA, bool transposeB) const
{
    if (errorPending())
        return;
    // This is the dimension summed over. Nothing here compares shapes: op(B) must have at least
    // this many rows, and c must already have the result's size. For a 2 x 3 A and a 3 x 2 B,
    // inner is 3 and c is 2 x 2.
    const int inner = transposeA ? rowCount() : columnCount();
    const std::int64_t brows = b.rowCount();
    const int crows = c.rowCount();
    for (int col = 0; col < c.columnCount(); ++col) {
        double *out = columnStart(c, col);
        // op(B)(k, c): column c of B, or row c with transposeB.
        const double *bvalues = transposeB ? b.storage() + col : columnStart(b, col);
        // Successive elements of a row of B lie brows apart, those of a column next to each other.
        // The 64-bit step also makes k * bstep a 64-bit product.
        const std::int64_t bstep = transposeB ? brows : 1;
        const auto opB = [bvalues, bstep](int k) { return bvalues[k * bstep]; };
        if (transposeA)
            dotWithColumns(*this, out, crows, inner, opB);
        else
            accumulateColumns(*this, out, crows, inner, opB);
    }
}

void Matrix::multiplyBySymmetric(const TriangularMatrix &s, Matrix &c, bool transpose) const
{
    if (errorPending())
        return;
    const int inner = transpose ? rowCount() : columnCount();
    const int crows = c.rowCount();
    for (int col = 0; col < c.columnCount(); ++col) {
        // Column col of the sym is read through the folded index, because the part above the
        // diagonal is not stored contiguously.
        const auto symColumn = [&s, col](int k) { return symElement(s, k, col); };
        if (transpose)
            dotWithColumns(*this, columnStart(c, col), crows, inner, symColumn);
        else
            accumulateColumns(*this, columnStart(c, col), crows, inner, symColumn);
    }
}

void TriangularMatrix::multiplyMatrix(const Matrix &x, Matrix &c, bool transposeX) const
{
    if (errorPending())
        return;
    // The order gives both the inner dimension and the rows written, so c needs n rows. It must
    // not be x, as each column is cleared before x is read.
    const int n = order();
    const std::int64_t xrows = x.rowCount();
    for (int col = 0; col < c.columnCount(); ++col) {
        double *out = columnStart(c, col);
        for (int row = 0; row < n; ++row)
            out[row] = 0.0;
        // C(:, c) = sum over l of S(:, l) X(l, c): column l of S is the packed
        // column l below the diagonal and row l of the packed triangle above.
        for (int l = 0; l < n; ++l) {
            const double factor =
                transposeX ? x.storage()[l * xrows + col] : x.storage()[col * xrows + l];
            // Rows above the diagonal come from S(l, row), equal to S(row, l). For n = 3 and l =
            // 1, row 0 takes packed slot 1, and rows 1 and 2 then take slots 3 and 4 straight from
            // the pointer set below.
            for (int row = 0; row < l; ++row)
                out[row] += symElement(*this, l, row) * factor;
            const double *below = storage() + symmetricPackedIndex(l, l, n);
            for (int row = l; row < n; ++row)
                out[row] += below[row - l] * factor;
        }
    }
}

// --- Rank-one updates ---

void Matrix::addOuterProduct(const BaseMatrix &q, const BaseMatrix &v, int sign)
{
    if (errorPending())
        return;
    const double factor = signFactor(sign);
    const int rows = rowCount();
    for (int col = 0; col < columnCount(); ++col) {
        double *a = columnStart(*this, col);
        // The sign and v's element are combined once per column. q needs an element for each row
        // and v one for each column.
        const double vc = factor * v.storage()[col];
        for (int row = 0; row < rows; ++row)
            a[row] += q.storage()[row] * vc;
    }
}

void Matrix::setOuterProduct(const object *source, const BaseMatrix &q, const BaseMatrix &v,
                             int sign)
{
    // The error test comes first so that assignFrom is not even called while an error is pending.
    // A null result ends the call before the update is added.
    if (errorPending() || assignFrom(source) == nullptr)
        return;
    addOuterProduct(q, v, sign);
}

void TriangularMatrix::addOuterProduct(const BaseMatrix &q, int sign)
{
    if (errorPending())
        return;
    const double factor = signFactor(sign);
    const int n = order();
    // One pointer runs through the triangle, so the loops must keep storage order: each column
    // from its diagonal down. For q = (1, 2) and sign 1 the three slots grow by 1, 2 and 4.
    double *packed = storage();
    for (int col = 0; col < n; ++col) {
        const double qc = factor * q.storage()[col];
        for (int row = col; row < n; ++row)
            *packed++ += q.storage()[row] * qc;
    }
}

void TriangularMatrix::setOuterProduct(const object *source, const BaseMatrix &q, int sign)
{
    if (errorPending() || assignFrom(source) == nullptr)
        return;
    addOuterProduct(q, sign);
}

// --- Vector and block copies ---

void Matrix::storeVector(const BaseMatrix &v, int index, bool asColumn)
{
    if (errorPending())
        return;
    // The vector's length sets how much is written, so a shorter vector leaves the rest of the row
    // or column as it was; a longer one would run past it.
    const int n = v.storedElementCount();
    const double *from = v.storage();
    if (asColumn) {
        double *to = columnStart(*this, index);
        for (int row = 0; row < n; ++row)
            to[row] = from[row];
        return;
    }
    // Elements of a row are rows apart: with 2 rows and index 1, the slots written are 1, 3 and 5.
    const std::int64_t rows = rowCount();
    for (int col = 0; col < n; ++col)
        storage()[col * rows + index] = from[col];
}

void TriangularMatrix::storeVector(const BaseMatrix &v, int index)
{
    if (errorPending())
        return;
    const int n = order();
    // One store serves both S(i, index) and S(index, i). For order 3 and index 1 the slots are 1,
    // 3 and 4.
    for (int i = 0; i < v.storedElementCount(); ++i)
        storage()[symmetricPackedIndex(i, index, n)] = v.storage()[i];
}

void scatterVectorToSeries(std::span<const SeriesTarget> targets, const BaseMatrix &v,
                           int observation)
{
    if (errorPending())
        return;
    const int n = v.storedElementCount();
    assert(targets.size() >= static_cast<std::size_t>(n) && "a target for every element");
    for (int i = 0; i < n; ++i) {
        const SeriesTarget &target = targets[i];
        const std::int64_t position = static_cast<std::int64_t>(target.offset) + observation;
        const bool inside = position >= 0 && position < target.series->storedElementCount();
        assert(inside && "the position lies within the target's observations");
        // The assert vanishes when NDEBUG is defined, so this test is what skips a bad position
        // then, for example offset -1 at observation 0. The remaining targets are still written.
        if (!inside)
            continue;
        target.series->storage()[position] = v.storage()[i];
    }
}

void Matrix::copyBlockFromSym(const TriangularMatrix &s, int a, int b, bool transpose)
{
    if (errorPending())
        return;
    // Without transpose, a is the first column and b the first row; transpose swaps them. The
    // block may cross the diagonal, since each element is looked up through the folded index.
    const int firstRow = transpose ? a : b;
    const int firstColumn = transpose ? b : a;
    const int rows = rowCount();
    for (int col = 0; col < columnCount(); ++col) {
        double *to = columnStart(*this, col);
        for (int row = 0; row < rows; ++row)
            to[row] = symElement(s, firstRow + row, firstColumn + col);
    }
}

void TriangularMatrix::placeBlock(const Matrix &x, int a, int b)
{
    if (errorPending())
        return;
    const int n = order();
    const int rows = x.rowCount();
    // If the target block crosses the diagonal, two elements of x share a slot and the later one
    // stays. With a = b = 0 and a 2 x 2 x, x(1, 0) is written to slot 1 first and then replaced by
    // x(0, 1).
    for (int col = 0; col < x.columnCount(); ++col) {
        const double *from = columnStart(x, col);
        for (int row = 0; row < rows; ++row)
            storage()[symmetricPackedIndex(b + row, a + col, n)] = from[row];
    }
}

void TriangularMatrix::placeDiagonalBlock(const TriangularMatrix &m, int a)
{
    if (errorPending())
        return;
    const int n = order();
    const int blockOrder = m.order();
    const double *from = m.storage();
    for (int col = 0; col < blockOrder; ++col) {
        // The source is read without gaps, but the target restarts at each column's diagonal,
        // because its columns continue below the block. Placing order 2 at a = 0 in order 3 fills
        // slots 0, 1 and 3 and steps over slot 2.
        double *to = storage() + symmetricPackedIndex(a + col, a + col, n);
        for (int row = col; row < blockOrder; ++row)
            *to++ = *from++;
    }
}

void TriangularMatrix::extractDiagonalBlock(const TriangularMatrix &larger, int a)
{
    if (errorPending())
        return;
    const int n = larger.order();
    const int blockOrder = order();
    double *to = storage();
    // This mirrors placeDiagonalBlock: here the larger triangle is the side that restarts per
    // column. The block must fit, so a + blockOrder may not exceed n.
    for (int col = 0; col < blockOrder; ++col) {
        const double *from = larger.storage() + symmetricPackedIndex(a + col, a + col, n);
        for (int row = col; row < blockOrder; ++row)
            *to++ = *from++;
    }
}

void TriangularMatrix::diagonalToVector(BaseMatrix &v, int mode) const
{
    if (errorPending())
        return;
    const int n = order();
    // The length of v decides how many diagonal elements are read, so it must not exceed the
    // order.
    for (int i = 0; i < v.storedElementCount(); ++i) {
        double d = storage()[symmetricPackedIndex(i, i, n)];
        // Mode 1 turns -0.5 into 0, while in other modes the next test turns it into NA. Testing
        // for NA first keeps a missing value from being clamped to 0.
        if (mode == 1 && !isNA(d) && d < 0.0)
            d = 0.0;
        if (isNA(d) || d < 0.0)
            d = naValue;
        v.storage()[i] = d;
    }
}

} // namespace zolvin
