// triangular_matrix.cpp: the packed symmetric matrix: construction, packed access and resizing.
#include "numeric/matrix/triangular_matrix.h"

#include "core/memory/scratch_space.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/matrix/packed_index.h"

#include <algorithm>
#include <new>
#include <vector>

namespace zolvin {

using matrix_internal::setNotBuilt;

namespace {

// The record code of a sym.
constexpr int symRecordCode = 15;

} // namespace

// Keeps a symmetric matrix as one packed lower triangle, so an element and its mirror share a
// double. Construction sizes the storage first and records the shape after. Element access,
// resizing and expansion go through symmetricPackedIndex, whose result depends on the order as
// well as the position. The column statistics expand one column into a temporary full matrix and
// hand the work to it. Failures travel through the pending error state, which is tested before
// storage is touched.
TriangularMatrix::TriangularMatrix(int n) : BaseMatrix(packedCount(n), 0, 0, 0)
{
    if (errorPending())
        return;
    setShapeWords(n, n, static_cast<int>(packedCount(n)));
}

// Allocates by the source's row count before copying. The result of assignFrom is dropped because
// a constructor cannot return it, so callers must test the pending error.
TriangularMatrix::TriangularMatrix(const nvMatrix &source) : TriangularMatrix(source.rowCount())
{
    (void)assignFrom(&source);
}

// The cast selects the nvMatrix constructor; without it this constructor would delegate to itself.
TriangularMatrix::TriangularMatrix(const TriangularMatrix &source)
    : TriangularMatrix(static_cast<const nvMatrix &>(source))
{
}

int TriangularMatrix::typeCode() const
{
    return typeSym;
}

void TriangularMatrix::resize(int columns, int rows, double fillValue, bool keep)
{
    if (errorPending())
        return;
    if (columns != rows) {
        setErrorCode(errTriangularSize);
        return;
    }
    resizeOrder(columns, fillValue, keep);
}

// Differs from typeCode (15 here, 40 there), so the two codes are not interchangeable.
int TriangularMatrix::recordTypeCode() const
{
    return symRecordCode;
}

// The order of the arguments does not matter: with order 4, (1, 2) and (2, 1) both give 2 + 1 x 4
// - 1 = 5. Both must lie within the order, as only elementAddress checks that. The 0 answered
// under a pending error is also the position of (0, 0).
int TriangularMatrix::linearIndex(int column, int row) const
{
    if (errorPending())
        return 0;
    return static_cast<int>(symmetricPackedIndex(column, row, order()));
}

double *TriangularMatrix::elementAddress(int column, int row) const
{
    if (errorPending() || column < 0 || row < 0 || column >= order() || row >= order())
        return nullptr;
    return storage() + symmetricPackedIndex(column, row, order());
}

void TriangularMatrix::foreignFileIO(bool isWrite, const vstring &text, const vstring *options)
{
    if (errorPending())
        return;
    // The expansion can itself fail, hence the second error test before any input or output.
    Matrix full(*this);
    if (errorPending())
        return;
    full.foreignFileIO(isWrite, text, options);
    // A write ends here with the sym unmodified. A failed read also returns before the copy back,
    // so partial input never reaches the packed storage.
    if (isWrite || errorPending())
        return;
    // Only row >= column is copied; values read above the diagonal are ignored, even where they
    // differ from their mirrors.
    for (int column = 0; column < order(); ++column)
        for (int row = column; row < order(); ++row)
            *elementAddress(column, row) = *full.elementAddress(column, row);
    markModified();
}

namespace {

// Whether column lies in the sym; error 33 when it does not.
bool checkSymColumn(const TriangularMatrix &s, int column)
{
    if (column >= 0 && column < s.order())
        return true;
    setErrorCode(errInvalidIndex);
    return false;
}

// Copies column c of the sym's full expansion into the one-column target of
// order rows. False when the target could not be made (its error pending).
bool expandColumn(const TriangularMatrix &s, int column, Matrix &target)
{
    // Catches a failed construction of the caller's one-column matrix before its storage is
    // written.
    if (errorPending())
        return false;
    const int n = s.order();
    const double *values = s.storage();
    // Rows above the diagonal come from the mirrored element: for order 3, column 1 gathers packed
    // positions 1, 3 and 4.
    double *out = target.storage();
    for (int row = 0; row < n; ++row)
        out[row] = values[symmetricPackedIndex(column, row, n)];
    return true;
}

} // namespace

// Each statistic works on its column of the full matrix: only that column is
// expanded (element (r, c) of the sym), and the full matrix's operation runs
// on it as column 0, so the sym's statistics are those of its expansion.

double TriangularMatrix::medianOfBlock(const Index *saved, int firstPosition, int count,
                                       int column) const
{
    if (errorPending() || !checkSymColumn(*this, column))
        return naValue;
    Matrix expanded(1, order());
    if (!expandColumn(*this, column, expanded))
        return naValue;
    // Rows keep their numbers in the expansion, so the saved index and block positions pass
    // through unchanged; only the column becomes 0.
    return expanded.medianOfBlock(saved, firstPosition, count, 0);
}

double TriangularMatrix::quantileOfBlock(double p, int method, const Index *saved,
                                         int firstPosition, int count, int column) const
{
    if (errorPending() || !checkSymColumn(*this, column))
        return naValue;
    Matrix expanded(1, order());
    if (!expandColumn(*this, column, expanded))
        return naValue;
    return expanded.quantileOfBlock(p, method, saved, firstPosition, count, 0);
}

void TriangularMatrix::basicStatistics(StatisticsRecord *record, int first, int second, int column,
                                       bool keepNA) const
{
    // The record is tested before the column, so a null record returns quietly even when the
    // column is invalid.
    if (errorPending() || record == nullptr || !checkSymColumn(*this, column))
        return;
    Matrix expanded(1, order());
    if (expandColumn(*this, column, expanded))
        expanded.basicStatistics(record, first, second, 0, keepNA);
}

void TriangularMatrix::sumStatistics(StatisticsRecord *record, int first, int second, int column,
                                     bool keepNA) const
{
    if (errorPending() || record == nullptr || !checkSymColumn(*this, column))
        return;
    Matrix expanded(1, order());
    if (expandColumn(*this, column, expanded))
        expanded.sumStatistics(record, first, second, 0, keepNA);
}

void TriangularMatrix::momentStatistics(StatisticsRecord *record, int first, int second, int column,
                                        bool keepNA) const
{
    if (errorPending() || record == nullptr || !checkSymColumn(*this, column))
        return;
    Matrix expanded(1, order());
    if (expandColumn(*this, column, expanded))
        expanded.momentStatistics(record, first, second, 0, keepNA);
}

void TriangularMatrix::medianStatistic(StatisticsRecord *record, int first, int second, int column,
                                       bool keepNA) const
{
    if (errorPending() || record == nullptr || !checkSymColumn(*this, column))
        return;
    Matrix expanded(1, order());
    if (expandColumn(*this, column, expanded))
        expanded.medianStatistic(record, first, second, 0, keepNA);
}

void TriangularMatrix::extraStatistic(StatisticsRecord *record, int first, int second, int column,
                                      bool keepNA) const
{
    if (errorPending() || record == nullptr || !checkSymColumn(*this, column))
        return;
    Matrix expanded(1, order());
    if (expandColumn(*this, column, expanded))
        expanded.extraStatistic(record, first, second, 0, keepNA);
}

void TriangularMatrix::resizeOrder(int n, double fillValue, bool keep)
try {
    if (errorPending())
        return;
    if (n < 0) {
        setErrorCode(errNonPositiveSize);
        return;
    }
    const int oldOrder = order();
    std::vector<double> old;
    if (keep && storedElementCount() > 0) {
        // Applies only with keep; without it, an unchanged order still has its elements
        // overwritten by fillValue.
        if (n == oldOrder)
            return;
        // The old elements need a copy because a new order moves them: (1, 1) sits at position 2
        // for order 2 but at 3 for order 3.
        old.assign(storage(), storage() + storedElementCount());
    }
    const std::int64_t count = packedCount(n);
    // Compares with the allocated length, not the elements in use, so shrinking and regrowing
    // within it needs no allocation. On failure the old order stays recorded.
    if (storageLength() < count && !resizeStorage(count))
        return;
    setShapeWords(n, n, static_cast<int>(count));
    fill(fillValue);
    double *values = storage();
    // Without keep, old is empty and the loop ends at once. Otherwise the overlap of both orders
    // is restored, read with the old order and written with the new.
    for (int col = 0; col < std::min(n, oldOrder) && !old.empty(); ++col)
        for (int row = col; row < std::min(n, oldOrder); ++row)
            values[symmetricPackedIndex(col, row, n)] =
                old[symmetricPackedIndex(col, row, oldOrder)];
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

// A newly made matrix belongs to the caller; a given target is returned itself.
Matrix *TriangularMatrix::toMatrix(Matrix *target) const
try {
    if (errorPending())
        return nullptr;
    const int n = order();
    Matrix *result = target;
    if (!result) {
        result = new Matrix(n, n);
    } else if (result->rowCount() != n || result->columnCount() != n) {
        result->resize(n, n, 0.0, false);
    }
    if (errorPending()) {
        // Only a matrix made here is deleted; a failed target stays with its owner.
        if (!target)
            delete result;
        return nullptr;
    }
    const double *values = storage();
    double *full = result->storage();
    for (int col = 0; col < n; ++col) {
        for (int row = col; row < n; ++row) {
            const double value = values[symmetricPackedIndex(col, row, n)];
            // Full storage runs column by column, so for order 3 the element at column 0, row 2
            // goes to positions 2 and 6. Diagonal elements are written twice to the same place.
            full[col * n + row] = value;
            full[row * n + col] = value;
        }
    }
    result->markModified();
    return result;
} catch (const std::bad_alloc &) {
    return scratchUnavailable(nullptr);
}

} // namespace zolvin
