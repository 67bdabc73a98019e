// nv_matrix.h: `nvMatrix`, the named object with the numeric interface, and the table of matrix
// operations every matrix-like class answers.
#pragma once

#include "core/objects/nobject.h"
#include "numeric/matrix/vmatrix.h"

#include <cstdint>

namespace zolvin {

class Matrix;
class nvMatrix;
class TriangularMatrix;
class Vector;
class TransferFile;
struct FileInfo;
struct TransferCell;

// The driver of READ and WRITE that nvMatrix::foreignFileIO runs: target,
// direction, the text after the command word and the option slots as typed.
using ForeignFileHook = void (*)(nvMatrix &target, bool isWrite, const vstring &text,
                                 const vstring *options);
// Installs the driver (foreign/ at start-up); null restores error 950.
void installForeignFileHook(ForeignFileHook hook);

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
    // The target's side of a transfer (foreign/): which cells of the file are
    // data, names or dates, and where each value goes. The defaults answer as
    // a matrix does: cells are (row, column), all of them data; texts are
    // ignored. Groups override them (series/series_list.h).
    //
    // Before a loop: finds or makes what the transfer fills; nothing here.
    virtual void prepareTransfer(FileInfo &info);
    // At the start of a read, the transfer sample made, before any cell is
    // stored: sets what the read itself never writes; nothing here.
    virtual void prepareRead(const TransferFile &file);
    // After a loop: names and marks what was filled; nothing here.
    virtual void finishTransfer();
    // After a read that stored nothing from a count: releases what
    // prepareTransfer made; nothing here.
    virtual void discardUnreadSeries();
    // Whether the arguments suffice: a text file needs an NA code ("Procedure
    // requires a missing value identifier"), a spreadsheet a valid upper-left
    // cell. With show the message goes to the status line. Sets no error.
    virtual bool checkTransferArguments(FileInfo &info, bool show) const;
    // The NA code "NA" of a text file, the upper-left cell "B2" of a spreadsheet.
    virtual void setTransferDefaults(FileInfo &info) const;
    // READ (isWrite false) or WRITE of a foreign file: the text after the
    // command word (file name first, case kept) and the 20 option slots as
    // typed (null for none). Runs the driver that foreign/ installs
    // (installForeignFileHook); without one error 950. Failures stay in the
    // error state.
    virtual void foreignFileIO(bool isWrite, const vstring &text, const vstring *options);
    // Every element set to the value (the sample plays no part here).
    virtual void fillTransferRange(double value, const TransferFile &file);
    // The cells a write visits: rows x columns.
    virtual std::int64_t countWriteCells(const TransferFile &file) const;
    // A read cell made a target cell; unchanged here.
    virtual void mapReadCell(TransferCell &cell, const TransferFile &file) const;
    // The k-th cell of a write, row by row of the file (by observation: the
    // matrix's rows; by series: its columns).
    virtual void cellForIndex(std::int64_t k, TransferCell &cell, const TransferFile &file) const;
    // 0 <= row < rows and 0 <= column < columns.
    virtual bool isDataCell(const TransferCell &cell, const TransferFile &file) const;
    // Whether a text at the cell names a member; never here.
    virtual bool isNameCell(const TransferCell &cell, const TransferFile &file) const;
    // Whether the cell holds a name or a date of a write; never here.
    virtual bool isHeaderCell(const TransferCell &cell, const TransferFile &file) const;
    // The value stored at the cell (nothing at a null element address).
    virtual void storeCellValue(double value, const TransferCell &cell);
    // A name read from the file for the cell's member; nothing here.
    virtual void setNameFromFile(const vstring &name, const TransferCell &cell,
                                 const TransferFile &file);
    // The cell's element handed to the file's writeNumber.
    virtual void writeTargetCell(const TransferCell &cell, TransferFile &file) const;

    // --- Life in the workfile ---
    // Takes a named object out of the current workfile's lists and clears its
    // name (used before a coefficient vector is destroyed).
    void detachFromWorkfile();
};

} // namespace zolvin
