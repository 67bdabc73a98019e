// vmatrix.cpp: the defaults of the numeric interface.
#include "numeric/matrix/vmatrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"

namespace zolvin {

namespace {

// Interface operation not implemented by the class (shown as an internal error).

} // namespace

ColumnPointers vmatrix::columnPointers(int origin) const
{
    setErrorCode(errNoObject);
    // The empty braces give a ColumnPointers that tests false, which elementAddress below turns
    // into a null address.
    return {};
}

ColumnPointers vmatrix::vmatrixColumnPointers(int origin) const
{
    setErrorCode(errNoObject);
    return {};
}

int vmatrix::columnCount() const
{
    setErrorCode(errNoObject);
    return 0;
}

int vmatrix::rowCount() const
{
    setErrorCode(errNoObject);
    return 0;
}

bool vmatrix::checkIndex(int column, int row, bool report) const
{
    // A negative column fails before either count is asked for. In a class that keeps the default
    // counts, asking sets errNoObject even when report is false.
    if (column >= 0 && column < columnCount() && row >= 0 && row < rowCount())
        return true;
    if (report)
        setErrorCode(errIndexRange);
    return false;
}

int vmatrix::rowOrigin() const
{
    return 0;
}

int vmatrix::smallestLag() const
{
    return 0;
}

int vmatrix::largestLag() const
{
    return 0;
}

int vmatrix::columnLag(int column) const
{
    return 0;
}

vstring vmatrix::columnLabel(int column) const
{
    return vstring("C") + formatInt(column + 1);
}

double *vmatrix::elementAddress(int column, int row) const
{
    // Origin 0 makes row a logical row. Only the column is checked here, so the caller must pass a
    // row that the column holds.
    const ColumnPointers columns = columnPointers(0);
    if (!columns || column < 0 || column >= columns.columnCount())
        return nullptr;
    return columns[column].address(row);
}

double elementValue(const vmatrix &matrix, int column, int row)
{
    if (errorPending())
        return naValue;
    // An error raised during this call still ends in NA when the address comes back null, as it
    // does with the default columnPointers.
    const double *address = matrix.elementAddress(column, row);
    return address ? *address : naValue;
}

} // namespace zolvin
