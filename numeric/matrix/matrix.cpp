// matrix.cpp: construction, resizing and column access of the full matrix.
#include "numeric/matrix/matrix.h"

#include "core/memory/scratch_space.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/misc/na_comparisons.h"
#include "stats/index/index.h"
#include "stats/index/statistics_record.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace zolvin {

using matrix_internal::setNotBuilt;

namespace {

// The record code of a matrix.
constexpr int matrixRecordCode = 13;

// Relative tolerance of the symmetry test.
constexpr double symmetryTolerance = 1e-10;

// The element count of a full shape; -1 (refused) for a negative dimension.
std::int64_t fullCount(int columns, int rows)
{
    if (columns < 0 || rows < 0)
        return -1;
    // Widened before multiplying, so 100000 x 100000 gives 10^10 rather than overflowing an int.
    return static_cast<std::int64_t>(columns) * rows;
}

} // namespace

Matrix::Matrix(int columns, int rows, int rowOrigin, std::uint16_t flags, double initialValue)
    : BaseMatrix(fullCount(columns, rows), flags, 0, rowOrigin, initialValue)
{
    // The count of 0 asks setDimensions to work out columns x rows. After a refused shape the
    // pending error makes this call do nothing.
    setDimensions(columns, rows, 0);
}

Matrix::Matrix(int columns, int rows, int rowOrigin, std::uint16_t flags, UnsetValues unset)
    : BaseMatrix(fullCount(columns, rows), flags, 0, rowOrigin, unset)
{
    setDimensions(columns, rows, 0);
}

Matrix::Matrix() : Matrix(0, 0) {}

Matrix::Matrix(const nvMatrix &source)
    : Matrix(source.columnCount(), source.rowCount(), source.rowOrigin(), flagsOf(source))
{
    (void)assignFrom(&source);
}

// The cast picks the nvMatrix constructor; without it this constructor would delegate to itself.
Matrix::Matrix(const Matrix &source) : Matrix(static_cast<const nvMatrix &>(source)) {}

int Matrix::typeCode() const
{
    return typeMatrix;
}

// Works in a fixed order: save the old values, change the storage, write the shape, fill, then put
// the overlap back. The shape is written only after the storage has been resized, so a refusal or
// failure before that leaves the old shape standing.
void Matrix::resize(int columns, int rows, double fillValue, bool keep)
try {
    if (errorPending())
        return;
    if (columns <= 0 || rows <= 0) {
        setErrorCode(errNonPositiveSize);
        return;
    }
    const int oldColumns = columnCount();
    const int oldRows = rowCount();
    const bool sameSize = columns == oldColumns && rows == oldRows;
    std::vector<double> old;
    if (keep && storedElementCount() > 0) {
        if (sameSize)
            return;
        // The copy must be taken before resizeStorage, because the row count sets the stride and
        // old elements no longer lie at their places afterwards. Without keep it stays empty,
        // which later skips the restore.
        old.assign(storage(), storage() + storedElementCount());
    }
    if (!sameSize) {
        // Checked only when the size changes, so a built-in object or a series can still be
        // refilled at its present size. The virtual typeCode lets a derived class answer for
        // itself.
        if (isBuiltIn() || typeCode() == typeSeries) {
            setErrorWithText(errCannotRenameOrDelete, nameText(), vstring());
            return;
        }
        if (!resizeStorage(static_cast<std::int64_t>(columns) * rows))
            return;
        setDimensions(columns, rows, columns * rows);
    }
    fill(fillValue);
    if (!old.empty()) {
        double *values = storage();
        // Old and new offsets use their own row counts. Going from 2 to 4 rows, the element at
        // column 1, row 1 moves from 1 x 2 + 1 = 3 to 1 x 4 + 1 = 5. Cells outside the overlap
        // keep the fill value.
        for (int col = 0; col < std::min(columns, oldColumns); ++col)
            for (int row = 0; row < std::min(rows, oldRows); ++row)
                values[col * rows + row] = old[col * oldRows + row];
    }
    markModified();
} catch (const std::bad_alloc &) {
    scratchUnavailable();
}

int Matrix::recordTypeCode() const
{
    return matrixRecordCode;
}

ColumnPointers Matrix::columnPointers(int origin) const
try {
    if (errorPending())
        return {};
    const int columns = columnCount();
    // Although the method is const, each call rewrites this mutable member, so calls on one matrix
    // share the same table.
    columnEntries_.resize(static_cast<std::size_t>(columns));
    // Each entry pairs the column's start with minus the row origin, which the requested origin
    // offsets. With rowOrigin 3 and origin 3 the two cancel, and entry 0 is stored row 0.
    for (int col = 0; col < columns; ++col)
        columnEntries_[col] = {storage() + static_cast<std::ptrdiff_t>(col) * rowCount(),
                               -static_cast<std::ptrdiff_t>(rowOrigin())};
    return ColumnPointers(columnEntries_, origin);
} catch (const std::bad_alloc &) {
    return scratchUnavailable(ColumnPointers());
}

ColumnPointers Matrix::vmatrixColumnPointers(int origin) const
{
    return columnPointers(origin);
}

namespace {

// The column's values as a run; false with error 33 for a column outside the
// matrix.
bool columnRun(const Matrix &m, int column, ValueRun &run)
{
    // The storage test also turns down a matrix without elements, so callers that get true can
    // read from the run's start.
    if (column < 0 || column >= m.columnCount() || m.storage() == nullptr) {
        setErrorCode(errInvalidIndex);
        return false;
    }
    run =
        ValueRun{m.storage() + static_cast<std::ptrdiff_t>(column) * m.rowCount(), m.rowCount(), 1};
    return true;
}

// The positions first .. first + count - 1 of a copy of the saved index over
// the column, checked; null with error 33 when they do not fit.
const double *checkedBlock(const Matrix &m, const Index *saved, int firstPosition, int count,
                           int column)
{
    // The sum is formed in long long so that a large first position plus count cannot overflow.
    // Positions 3 with count 4 need an index of at least 7 entries. The largest position is tested
    // against the rows because the entries themselves are used as row numbers within the column.
    if (saved == nullptr || column < 0 || column >= m.columnCount() || firstPosition < 0 ||
        count <= 0 || static_cast<long long>(firstPosition) + count > saved->count() ||
        saved->count() > m.rowCount() || saved->largestPosition() >= m.rowCount() ||
        m.storage() == nullptr) {
        setErrorCode(errInvalidIndex);
        return nullptr;
    }
    return m.storage() + static_cast<std::ptrdiff_t>(column) * m.rowCount();
}

} // namespace

double Matrix::medianOfBlock(const Index *saved, int firstPosition, int count, int column) const
{
    if (errorPending())
        return naValue;
    const double *values = checkedBlock(*this, saved, firstPosition, count, column);
    if (values == nullptr)
        return naValue;
    // The selection works on a private copy, so the caller's saved index keeps its order.
    // checkedBlock has already required at least one entry, so an empty copy here means that
    // copying failed, and the answer is NA.
    Index copy(*saved);
    if (copy.count() == 0)
        return naValue;
    return computeMedian(copy.positions() + firstPosition, count, values);
}

double Matrix::quantileOfBlock(double p, int method, const Index *saved, int firstPosition,
                               int count, int column) const
{
    if (errorPending())
        return naValue;
    const double *values = checkedBlock(*this, saved, firstPosition, count, column);
    if (values == nullptr)
        return naValue;
    // As in medianOfBlock, the copy shields the saved index, and an empty one can only come from a
    // failed copy.
    Index copy(*saved);
    if (copy.count() == 0)
        return naValue;
    return computeQuantile(copy.positions() + firstPosition, count, values, method, p);
}

// The two unnamed integers are ignored: the run spans the whole column whatever range is passed.
// An invalid column leaves the record as it was.
void Matrix::basicStatistics(StatisticsRecord *record, int, int, int column, bool keepNA) const
{
    ValueRun run;
    if (errorPending() || record == nullptr || !columnRun(*this, column, run))
        return;
    momentsOf(*record, run, keepNA);
}

// The call is virtual, so a derived class that overrides basicStatistics changes the sums too.
void Matrix::sumStatistics(StatisticsRecord *record, int first, int last, int column,
                           bool keepNA) const
{
    // The sums come with the moments' one pass over the column.
    basicStatistics(record, first, last, column, keepNA);
}

void Matrix::momentStatistics(StatisticsRecord *record, int, int, int column, bool keepNA) const
{
    ValueRun run;
    if (errorPending() || record == nullptr || !columnRun(*this, column, run))
        return;
    descriptiveOf(*record, run, keepNA);
}

void Matrix::medianStatistic(StatisticsRecord *record, int, int, int column, bool keepNA) const
{
    ValueRun run;
    if (errorPending() || record == nullptr || !columnRun(*this, column, run))
        return;
    const int rows = rowCount();
    Index all(rows);
    // The block covers every row. The test for rows avoids asking for a block of 0, which
    // checkedBlock would refuse with error 33.
    record->median = rows > 0 ? medianOfBlock(&all, 0, rows, column) : naValue;
    // A count already in the record is kept. Otherwise the usable rows are counted here: for 4,
    // NA, 7 that is 2, or 3 with keepNA. The condition groups as (keepNA || !isNA) ? 1 : 0.
    if (record->count == 0) {
        int used = 0;
        for (int row = 0; row < rows; ++row)
            used += keepNA || !isNA(run.at(row)) ? 1 : 0;
        record->count = used;
    }
}

void Matrix::extraStatistic(StatisticsRecord *record, int, int, int column, bool keepNA) const
{
    ValueRun run;
    if (errorPending() || record == nullptr || !columnRun(*this, column, run))
        return;
    extremesOf(record->minimum, record->maximum, run, keepNA);
}

void Matrix::setDimensions(int columns, int rows, int count)
{
    if (errorPending())
        return;
    // Only a zero count is derived, so a caller's nonzero count is stored as given. A shape with a
    // zero dimension keeps count 0.
    if (count == 0 && columns > 0 && rows > 0)
        count = columns * rows;
    setShapeWords(columns, rows, count);
}

std::span<double> Matrix::column(int c) const
{
    // The column index is not checked here. The start and length come from the present row count,
    // so a span taken earlier does not follow a resize. It is writable even from a const matrix.
    return {storage() + static_cast<std::ptrdiff_t>(c) * rowCount(),
            static_cast<std::size_t>(rowCount())};
}

int Matrix::isSymmetric() const
{
    const int n = rowCount();
    if (n != columnCount())
        return 0;
    const double *values = storage();
    for (int i = 0; i < n; ++i) {
        // Starting at j = i visits each mirrored pair once. A 0 x 0 matrix runs no pass and counts
        // as symmetric.
        for (int j = i; j < n; ++j) {
            const double a = values[i * n + j]; // row j, column i
            const double b = values[j * n + i]; // row i, column j
            // The 1 added keeps the tolerance from vanishing near zero: a = 0 allows 1e-10, a =
            // 1000 about 1.001e-7. It is scaled by the lower triangle's element only.
            const double tolerance = symmetryTolerance * (std::fabs(a) + 1.0);
            if (lessWithNA(a + tolerance, b) || greaterWithNA(a - tolerance, b))
                return 0;
        }
    }
    return 1;
}

} // namespace zolvin
