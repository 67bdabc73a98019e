// nv_matrix.h: `nvMatrix`, the named object with the numeric interface, and the table of matrix
// operations every matrix-like class answers.
#pragma once

#include "core/objects/nobject.h"
#include "numeric/matrix/vmatrix.h"

namespace zolvin {

class Matrix;
class TransferSettings;
class TransferWriter;
class TriangularMatrix;
class Vector;

// A cell of a foreign-data transfer, 0-based.
struct CellPosition {
    int row = 0;
    int column = 0;
};

// A named object that is also viewable as columns of doubles: the root of the
// matrix family (matrices, vectors, coefficient vectors, syms, series) and of
// the lists of series (groups). It declares the matrix operations in their
// fixed order; each default answers the operation as not offered: error 156
// "Bad argument to function", or 117 "Submatrix extracted from non matrix /
// vector" for the extraction and placement operations, with a result of 0,
// null or NA. Every operation returns its failure result at once while an
// error is pending. Objects returned as new belong to the caller.
class nvMatrix : public nobject, public vmatrix {
public:
    // A named object with a payload of the given size (nobject).
    explicit nvMatrix(std::size_t payloadBytes = 0);

    // --- Named-object operations ---
    // Index test of the object; here error 156, false.
    bool checkIndex(int column, int row, bool report) const override;

    // --- Matrix operations ---
    int columnCount() const override;
    int rowCount() const override;
    virtual double maximum() const;
    virtual int isSingular() const; // 1 when singular
    virtual double minimum() const;
    virtual double mean() const;
    virtual double median() const;
    virtual double observations() const; // count of elements that are not NA
    virtual double standardDeviation() const;
    virtual double sum() const;
    virtual double sumOfSquares() const;
    virtual double variance() const;
    // The quantile p by the position method; the middle argument is not read
    // by the matrix kinds.
    virtual double quantile(double p, double unused, int method) const;
    // Every stored element set to the value; the object marked modified.
    virtual void fill(double value);
    // fill with NA.
    virtual void fillNA();
    // New shape, every element the fill value, the overlapping block kept with
    // keep. Failure shows in the error state.
    virtual void resize(int columns, int rows, double fillValue, bool keep);
    virtual Vector *extractColumn(int column) const;              // 117 by default
    virtual void placeColumn(const nvMatrix &vector, int column); // 117 by default
    virtual double conditionNumber(int normType) const;
    virtual double determinant() const;
    virtual Vector *stackColumns() const;       // 117 by default
    virtual Vector *stackLowerTriangle() const; // 117 by default
    virtual Vector *extractDiagonal(Vector *target) const;
    virtual TriangularMatrix *crossProduct(TriangularMatrix *target) const;
    virtual nvMatrix *inverse() const;
    virtual Matrix *kroneckerProduct(const nvMatrix &other, Matrix *target) const;
    // A new vector of the elements of a one-row or one-column object.
    virtual Vector *convertToVector() const;
    virtual double norm(int type) const;
    virtual int rank(double tolerance) const;
    virtual Vector *extractRow(int row) const;              // 117 by default
    virtual void placeRow(const nvMatrix &vector, int row); // 117 by default
    virtual void solveSystem(const nvMatrix &rightHandSide, Vector &solution) const;
    virtual void placeSubmatrix(const nvMatrix &source, int firstColumn, int firstRow); // 117
    // Last column or row -1 means to the end.
    virtual Matrix *extractSubmatrix(int firstColumn, int firstRow, int lastColumn,
                                     int lastRow) const; // 117 by default
    virtual double trace() const;
    // The object made the unit vector of length n with a 1 at the 1-based position.
    virtual Vector *makeUnitVector(int n, int position);
    // The text that defines the object: here its name, whatever the arguments.
    virtual vstring definitionText(int first, int second) const;
    virtual TriangularMatrix *covarianceOfColumns() const;
    // The covariance sym turned into correlations (numeric/linalg/
    // matrix_statistics.cpp): NA where a variance product is NA or not
    // positive. Null on failure.
    TriangularMatrix *correlationOfColumns() const;
    // correlationOfColumns with the flag, else covarianceOfColumns.
    TriangularMatrix *covarianceOrCorrelation(bool correlation) const;

    // --- Foreign-data transfer (READ and WRITE) ---
    // Hooks of the transfer that do nothing here.
    virtual void transferHookFirst();
    virtual void transferHookSecond();
    virtual void transferHookThird();
    // Whether the settings give a code for missing values. Until the transfer
    // exists: error 156, 0.
    virtual int hasMissingValueCode(const TransferSettings *settings, bool report) const;
    // The text standing for a missing value. Until the transfer exists: error 156, empty.
    virtual vstring missingValueText(const TransferSettings *settings) const;
    // READ (direction 0) or WRITE (1). Until the transfer exists: error 156.
    virtual void transfer(int direction, const vstring &arguments, const vstring &options);
    // fill with the value.
    virtual void fillForTransfer(double value);
    // columns x rows.
    virtual int cellCount() const;
    virtual void transferHookFourth();
    // The position of the cell of the given running number in the file's
    // order. Until the transfer exists: error 156, false.
    virtual bool cellPosition(int number, CellPosition &position,
                              const TransferSettings *settings) const;
    // 1 when the position lies inside the object.
    virtual int isCellPosition(const CellPosition &position) const;
    // Queries of the transfer: 0.
    virtual int transferQueryFirst() const;
    virtual int transferQuerySecond() const;
    // Writes the value at the position through elementAddress (nothing at a null address).
    virtual void storeCell(double value, const CellPosition &position);
    virtual void transferHookFifth();
    // Passes the element at the position to the writer. Until the transfer
    // exists: error 156.
    virtual void writeCell(const CellPosition &position, TransferWriter *writer) const;

    // --- Life in the workfile ---
    // Takes a named object out of the current workfile's lists and clears its
    // name (used before a coefficient vector is destroyed).
    void detachFromWorkfile();
};

} // namespace zolvin
