// nv_matrix.cpp: the defaults of the matrix operations.
#include "numeric/matrix/nv_matrix.h"

#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "foreign/transfer/transfer_info.h"
#include "numeric/matrix/matrix_internal.h"

#include <algorithm>

namespace zolvin {

using matrix_internal::setNotAMatrix;
using matrix_internal::setNotOffered;

// Supplies the fallback answers of the matrix family: a numeric or structural operation that a
// class does not override records an error and hands back 0, false, null or NA, so callers learn
// of the failure from the error state. The transfer half does real work instead, building on the
// virtual columnCount, rowCount, fill and elementAddress, so a class that overrides those gets
// cell counting, cell order, storing and writing without further code. foreignFileIO passes a
// whole READ or WRITE to one shared driver, which must be installed beforehand.
void matrix_internal::setNotOffered()
{
    setErrorCode(errBadArgument);
}

void matrix_internal::setNotAMatrix()
{
    setErrorCode(errNotAMatrix);
}

void matrix_internal::setNotBuilt(const char *operation)
{
    setErrorWithText(errNotAvailable, vstring(operation), vstring());
}

nvMatrix::nvMatrix(std::size_t payloadBytes) : nobject(payloadBytes) {}

// The error is set even when report is false, because the flag is not read here.
bool nvMatrix::checkIndex(int column, int row, bool report) const
{
    setNotOffered();
    return false;
}

int nvMatrix::columnCount() const
{
    setNotOffered();
    return 0;
}

int nvMatrix::rowCount() const
{
    setNotOffered();
    return 0;
}

double nvMatrix::maximum() const
{
    setNotOffered();
    return naValue;
}

// The 0 returned on failure also reads as "not singular", so the answer means something only after
// the error state is checked.
int nvMatrix::isSingular() const
{
    setNotOffered();
    return 0;
}

double nvMatrix::minimum() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::mean() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::median() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::observations() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::standardDeviation() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::sum() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::sumOfSquares() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::variance() const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::quantile(double p, double unused, int method) const
{
    setNotOffered();
    return naValue;
}

void nvMatrix::fill(double value)
{
    setNotOffered();
}

// Goes through the virtual fill, so a class that overrides fill alone gets this too, and one that
// does not ends with fill's error.
void nvMatrix::fillNA()
{
    fill(naValue);
}

void nvMatrix::resize(int columns, int rows, double fillValue, bool keep)
{
    setNotOffered();
}

Vector *nvMatrix::extractColumn(int column) const
{
    setNotAMatrix();
    return nullptr;
}

void nvMatrix::placeColumn(const nvMatrix &vector, int column)
{
    setNotAMatrix();
}

double nvMatrix::conditionNumber(int normType) const
{
    setNotOffered();
    return naValue;
}

double nvMatrix::determinant() const
{
    setNotOffered();
    return naValue;
}

Vector *nvMatrix::stackColumns() const
{
    setNotAMatrix();
    return nullptr;
}

Vector *nvMatrix::stackLowerTriangle() const
{
    setNotAMatrix();
    return nullptr;
}

// A target passed in is left untouched and the result is still null, so a caller must not assume
// it gets its own target back.
Vector *nvMatrix::extractDiagonal(Vector *target) const
{
    setNotOffered();
    return nullptr;
}

TriangularMatrix *nvMatrix::crossProduct(TriangularMatrix *target) const
{
    setNotOffered();
    return nullptr;
}

nvMatrix *nvMatrix::inverse() const
{
    setNotOffered();
    return nullptr;
}

Matrix *nvMatrix::kroneckerProduct(const nvMatrix &other, Matrix *target) const
{
    setNotOffered();
    return nullptr;
}

Vector *nvMatrix::convertToVector() const
{
    setNotOffered();
    return nullptr;
}

double nvMatrix::norm(int type) const
{
    setNotOffered();
    return naValue;
}

int nvMatrix::rank(double tolerance) const
{
    setNotOffered();
    return 0;
}

Vector *nvMatrix::extractRow(int row) const
{
    setNotAMatrix();
    return nullptr;
}

void nvMatrix::placeRow(const nvMatrix &vector, int row)
{
    setNotAMatrix();
}

// The solution is left as it was; with no return value, the error state is the sole sign of
// failure.
void nvMatrix::solveSystem(const nvMatrix &rightHandSide, Vector &solution) const
{
    setNotOffered();
}

void nvMatrix::placeSubmatrix(const nvMatrix &source, int firstColumn, int firstRow)
{
    setNotAMatrix();
}

Matrix *nvMatrix::extractSubmatrix(int firstColumn, int firstRow, int lastColumn, int lastRow) const
{
    setNotAMatrix();
    return nullptr;
}

double nvMatrix::trace() const
{
    setNotOffered();
    return naValue;
}

Vector *nvMatrix::makeUnitVector(int n, int position)
{
    setNotOffered();
    return nullptr;
}

vstring nvMatrix::definitionText(int first, int second) const
{
    return nameText();
}

TriangularMatrix *nvMatrix::covarianceOfColumns() const
{
    setNotOffered();
    return nullptr;
}

namespace {

// One driver shared by all objects; a later install replaces the earlier one.
ForeignFileHook installedForeignFileHook = nullptr;

} // namespace

void installForeignFileHook(ForeignFileHook hook)
{
    installedForeignFileHook = hook;
}

void nvMatrix::prepareTransfer(FileInfo &) {}

void nvMatrix::prepareRead(const TransferFile &) {}

void nvMatrix::finishTransfer() {}

void nvMatrix::discardUnreadSeries() {}

bool nvMatrix::checkTransferArguments(FileInfo &info, bool show) const
{
    const char *problem = nullptr;
    // Only the field that belongs to the file's kind is tested, and only for emptiness. Running
    // setTransferDefaults first therefore fills exactly what this test asks for.
    if (!info.isSpreadsheet && info.ascii.naCode.isEmpty())
        problem = "Procedure requires a missing value identifier";
    else if (info.isSpreadsheet && info.upperLeftCell.isEmpty())
        problem = "Procedure requires a starting cell";
    if (!problem)
        return true;
    if (show)
        showStatusText(problem);
    return false;
}

void nvMatrix::setTransferDefaults(FileInfo &info) const
{
    if (info.isSpreadsheet) {
        // Only an empty field is filled, so a cell the user gave survives.
        if (info.upperLeftCell.isEmpty())
            info.upperLeftCell = "B2";
        return;
    }
    if (info.ascii.naCode.isEmpty())
        info.ascii.naCode = "NA";
}

void nvMatrix::foreignFileIO(bool isWrite, const vstring &text, const vstring *options)
{
    // An earlier error is kept and the driver does not run.
    if (errorPending())
        return;
    if (!installedForeignFileHook) {
        setErrorWithText(errNotAvailable, vstring(isWrite ? "WRITE" : "READ"), vstring());
        return;
    }
    installedForeignFileHook(*this, isWrite, text, options);
}

void nvMatrix::fillTransferRange(double value, const TransferFile &)
{
    fill(value);
}

std::int64_t nvMatrix::countWriteCells(const TransferFile &) const
{
    if (errorPending())
        return 0;
    // One factor is widened before multiplying: 50,000 columns by 50,000 rows is 2,500,000,000
    // cells, too many for a 32-bit int.
    return std::int64_t{columnCount()} * rowCount();
}

void nvMatrix::mapReadCell(TransferCell &, const TransferFile &) const {}

void nvMatrix::cellForIndex(std::int64_t k, TransferCell &cell, const TransferFile &file) const
{
    // At least 1, since both counts serve as divisors below and an empty object reports 0.
    const std::int64_t columns = std::max(columnCount(), 1);
    const std::int64_t rows = std::max(rowCount(), 1);
    // With 3 columns and 2 rows, k = 4 gives observation 1, member 1 by observation, and
    // observation 0, member 2 by series. The index is not checked against the size: k = 6 by
    // observation gives observation 2, which isDataCell rejects.
    if (file.info().byObservation) {
        cell.observation = k / columns;
        cell.member = k % columns;
        return;
    }
    cell.observation = k % rows;
    cell.member = k / rows;
}

bool nvMatrix::isDataCell(const TransferCell &cell, const TransferFile &) const
{
    // Both indexes are 0-based. A class without its own rowCount has 0 rows, so any non-negative
    // observation is rejected with that default's error left behind.
    return cell.observation >= 0 && cell.observation < rowCount() && cell.member >= 0 &&
           cell.member < columnCount();
}

bool nvMatrix::isNameCell(const TransferCell &, const TransferFile &) const
{
    return false;
}

bool nvMatrix::isHeaderCell(const TransferCell &, const TransferFile &) const
{
    return false;
}

void nvMatrix::storeCellValue(double value, const TransferCell &cell)
{
    if (errorPending())
        return;
    // The cell is held as (row, column) but elementAddress takes the column first, hence the
    // swapped order. The indexes must already fit an int.
    if (double *address =
            elementAddress(static_cast<int>(cell.member), static_cast<int>(cell.observation)))
        *address = value;
}

void nvMatrix::setNameFromFile(const vstring &, const TransferCell &, const TransferFile &) {}

void nvMatrix::writeTargetCell(const TransferCell &cell, TransferFile &file) const
{
    if (errorPending())
        return;
    const double *address =
        elementAddress(static_cast<int>(cell.member), static_cast<int>(cell.observation));
    // A missing element is still written, as NA, so the cell is not skipped in the file.
    file.writeNumber(address ? *address : naValue, cell);
}

void nvMatrix::detachFromWorkfile()
{
    // An unnamed object is left alone, which also makes a second call harmless.
    if (name()[0] == '\0')
        return;
    (void)removeFromWorkfile();
    // The name is cleared whatever the removal returned, and only after it, so the removal still
    // sees the name.
    clearName();
}

} // namespace zolvin
