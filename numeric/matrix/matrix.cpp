// matrix.cpp: construction, resizing and column access of the full matrix.
#include "numeric/matrix/matrix.h"

#include "core/memory/scratch_space.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix_internal.h"
#include "numeric/misc/na_comparisons.h"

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
    return static_cast<std::int64_t>(columns) * rows;
}

} // namespace

Matrix::Matrix(int columns, int rows, int rowOrigin, std::uint16_t flags)
    : BaseMatrix(fullCount(columns, rows), flags, 0, rowOrigin)
{
    setDimensions(columns, rows, 0);
}

Matrix::Matrix() : Matrix(0, 0) {}

Matrix::Matrix(const nvMatrix &source)
    : Matrix(source.columnCount(), source.rowCount(), source.rowOrigin(), flagsOf(source))
{
    (void)assignFrom(&source);
}

Matrix::Matrix(const Matrix &source) : Matrix(static_cast<const nvMatrix &>(source)) {}

int Matrix::typeCode() const
{
    return typeMatrix;
}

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
        old.assign(storage(), storage() + storedElementCount());
    }
    if (!sameSize) {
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
    columnEntries_.resize(static_cast<std::size_t>(columns));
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

double Matrix::medianOfBlock(const Index *saved, int firstPosition, int count, int column) const
{
    setNotBuilt("The median of a block of observations");
    return naValue;
}

double Matrix::quantileOfBlock(double p, int method, const Index *saved, int firstPosition,
                               int count, int column) const
{
    setNotBuilt("The quantile of a block of observations");
    return naValue;
}

void Matrix::basicStatistics(StatisticsRecord *record, int first, int second, int column,
                             bool keepNA) const
{
    setNotBuilt("Basic statistics of a column");
}

void Matrix::sumStatistics(StatisticsRecord *record, int first, int second, int column,
                           bool keepNA) const
{
    setNotBuilt("Sum statistics of a column");
}

void Matrix::momentStatistics(StatisticsRecord *record, int first, int second, int column,
                              bool keepNA) const
{
    setNotBuilt("Moment statistics of a column");
}

void Matrix::medianStatistic(StatisticsRecord *record, int first, int second, int column,
                             bool keepNA) const
{
    setNotBuilt("The median statistic of a column");
}

void Matrix::extraStatistic(StatisticsRecord *record, int first, int second, int column,
                            bool keepNA) const
{
    setNotBuilt("Extra statistics of a column");
}

void Matrix::setDimensions(int columns, int rows, int count)
{
    if (errorPending())
        return;
    if (count == 0 && columns > 0 && rows > 0)
        count = columns * rows;
    setShapeWords(columns, rows, count);
}

std::span<double> Matrix::column(int c) const
{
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
        for (int j = i; j < n; ++j) {
            const double a = values[i * n + j]; // row j, column i
            const double b = values[j * n + i]; // row i, column j
            const double tolerance = symmetryTolerance * (std::fabs(a) + 1.0);
            if (lessWithNA(a + tolerance, b) || greaterWithNA(a - tolerance, b))
                return 0;
        }
    }
    return 1;
}

} // namespace zolvin
