// nv_matrix.cpp: the defaults of the matrix operations.
#include "numeric/matrix/nv_matrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix_internal.h"

namespace zolvin {

using matrix_internal::setNotAMatrix;
using matrix_internal::setNotOffered;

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

void nvMatrix::transferHookFirst() {}

void nvMatrix::transferHookSecond() {}

void nvMatrix::transferHookThird() {}

int nvMatrix::hasMissingValueCode(const TransferSettings *settings, bool report) const
{
    setNotOffered();
    return 0;
}

vstring nvMatrix::missingValueText(const TransferSettings *settings) const
{
    setNotOffered();
    return vstring();
}

void nvMatrix::transfer(int direction, const vstring &arguments, const vstring &options)
{
    setNotOffered();
}

void nvMatrix::fillForTransfer(double value)
{
    fill(value);
}

int nvMatrix::cellCount() const
{
    if (errorPending())
        return 0;
    return columnCount() * rowCount();
}

void nvMatrix::transferHookFourth() {}

bool nvMatrix::cellPosition(int number, CellPosition &position,
                            const TransferSettings *settings) const
{
    setNotOffered();
    return false;
}

int nvMatrix::isCellPosition(const CellPosition &position) const
{
    if (errorPending())
        return 0;
    return position.row >= 0 && position.row < rowCount() && position.column >= 0 &&
                   position.column < columnCount()
               ? 1
               : 0;
}

int nvMatrix::transferQueryFirst() const
{
    return 0;
}

int nvMatrix::transferQuerySecond() const
{
    return 0;
}

void nvMatrix::storeCell(double value, const CellPosition &position)
{
    if (errorPending())
        return;
    if (double *address = elementAddress(position.column, position.row))
        *address = value;
}

void nvMatrix::transferHookFifth() {}

void nvMatrix::writeCell(const CellPosition &position, TransferWriter *writer) const
{
    setNotOffered();
}

void nvMatrix::detachFromWorkfile()
{
    if (name()[0] == '\0')
        return;
    (void)removeFromWorkfile();
    clearName();
}

} // namespace zolvin
