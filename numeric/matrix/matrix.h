// matrix.h: `Matrix`, the full column-major matrix, with its column pointers.
#pragma once

#include "numeric/matrix/base_matrix.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

class Index;
class sample;
struct StatisticsRecord;

// A general matrix (type code 41): columns x rows doubles in column-major
// order, element (row r, column c) at storage index c x rows + r. The
// constructor takes the number of columns before the number of rows. The
// vector kinds derive from it.
class Matrix : public BaseMatrix {
public:
    // A matrix of the given shape, every element initialValue. A negative
    // dimension sets error 19 and leaves a 0 x 0 matrix.
    Matrix(int columns, int rows, int rowOrigin = 0, std::uint16_t flags = 0,
           double initialValue = 0.0);
    // The same shape with the elements unset, for a maker that writes each.
    Matrix(int columns, int rows, int rowOrigin, std::uint16_t flags, UnsetValues);
    // An empty 0 x 0 matrix.
    Matrix();
    // The shape, row origin and flags of a matrix-like source, its contents
    // through assignFrom.
    explicit Matrix(const nvMatrix &source);
    Matrix(const Matrix &source);

    int typeCode() const override; // 41

    // New shape (columns, rows), every element the fill value; with keep the
    // overlapping block of the old contents is put back in place. Nothing
    // while an error is pending. Errors: 113 for a dimension <= 0; 11 with the
    // name as subject when a built-in object (C, RESID) or a series would
    // change size; 4 when memory runs out. An unchanged size with keep
    // returns at once; without keep it refills.
    void resize(int columns, int rows, double fillValue, bool keep) override;
    int recordTypeCode() const override; // 13
    // FILL (matrix_fill.cpp): the items of the comma list (split raw, each
    // evaluated by the expression hook at the first observation of the
    // current sample) stored from the start position on. Options: L loops
    // over the list; B=R fills by rows, B=C (or no B) by columns; O=n starts
    // at element n (by rows at column n). Errors: 285 "Fill option not
    // available for this type of object" for another B value or for S; 286
    // when O is not an integer; 33 when n - 1 lies outside the elements; 282
    // "Incorrect number of elements provided for fill" for an empty list, or
    // without L when items remain after the last element (those before are
    // stored); an item's evaluation error stops the fill. A list shorter than
    // the elements without L leaves the rest as they were. Marked modified.
    void fillFromList(const vstring &list, std::span<const vstring> options) override;

    // Entry k of column c addresses logical row origin + k (stored row
    // origin + k - rowOrigin): origin 0 gives the rows by their logical
    // index, origin = rowOrigin the plain stored columns, origin -1 1-based
    // stored rows when rowOrigin is 0. Null while an error is pending.
    ColumnPointers columnPointers(int origin) const override;
    // The same as columnPointers.
    ColumnPointers vmatrixColumnPointers(int origin) const override;

    // --- Per-column statistics (the statistics record's seven operations)
    // Each answers at once while an error is pending; a column outside the
    // matrix is error 33 (NA, record untouched). medianOfBlock and
    // quantileOfBlock select over the places firstPosition .. firstPosition +
    // count - 1 of a copy of the saved index (error 33 when they do not fit
    // the index or the column); basicStatistics and sumStatistics fill the
    // record's moments, momentStatistics adds the third pass, medianStatistic
    // the median of the whole column (and the count when still 0),
    // extraStatistic the minimum and maximum. first and second are unused. ---
    virtual double medianOfBlock(const Index *saved, int firstPosition, int count,
                                 int column) const;
    virtual double quantileOfBlock(double p, int method, const Index *saved, int firstPosition,
                                   int count, int column) const;
    virtual void basicStatistics(StatisticsRecord *record, int first, int second, int column,
                                 bool keepNA) const;
    virtual void sumStatistics(StatisticsRecord *record, int first, int second, int column,
                               bool keepNA) const;
    virtual void momentStatistics(StatisticsRecord *record, int first, int second, int column,
                                  bool keepNA) const;
    virtual void medianStatistic(StatisticsRecord *record, int first, int second, int column,
                                 bool keepNA) const;
    virtual void extraStatistic(StatisticsRecord *record, int first, int second, int column,
                                bool keepNA) const;

    // The covariance sym of the columns (numeric/linalg/matrix_statistics.cpp):
    // rows with an NA in any column are left out, divisor n (the usable
    // rows); all NA when no row is usable. Null on failure (4).
    TriangularMatrix *covarianceOfColumns() const override;

    // --- Products (matrix_products.cpp) ---
    // X'X as a sym of order columns: the target, which must have that order
    // (else error 125), or a new sym. Null on failure.
    TriangularMatrix *crossProduct(TriangularMatrix *target) const override;
    // The Kronecker product A (x) B, (rows(A) rows(B)) x (columns(A)
    // columns(B)), block (j, i) being A(j, i) B: into the target (resized,
    // nothing kept) or a new matrix. A sym B is expanded; an operand below
    // code 40 sets error 114. Null on failure.
    Matrix *kroneckerProduct(const nvMatrix &other, Matrix *target) const override;
    // The new matrix a b' (rows: a's length, columns: b's). Error 127 unless
    // a and b have the same storage length; the matrix then stays zero.
    static Matrix *outerProduct(const BaseMatrix &a, const BaseMatrix &b);
    // y = M x; error 127 unless x has M's columns and y M's rows elements.
    static void multiplyVector(const Matrix &m, const BaseMatrix &x, BaseMatrix &y);
    // y = M'x; error 127 unless x has M's rows and y M's columns elements.
    static void multiplyTransposedVector(const Matrix &m, const BaseMatrix &x, BaseMatrix &y);

    // Writes the shape words; a count of 0 becomes columns x rows when both
    // are positive. Nothing while an error is pending.
    void setDimensions(int columns, int rows, int count);
    // Column c (0 <= c < columns) as a span of rows doubles.
    std::span<double> column(int c) const;
    // 1 when square and every pair (j, i), (i, j) agrees within 1e-10 x (|a| + 1)
    // (a pair with NA never disagrees); else 0.
    int isSymmetric() const;

    // --- Arithmetic kernels (matrix_kernels.cpp) ---
    // As those of BaseMatrix: no allocation and no checks (the caller
    // guarantees conforming shapes and that C is neither operand); nothing
    // while an error is pending. A sign of 1 adds, any other value subtracts.
    // S(r, c) of a sym reads its packed element, S(r, c) = S(c, r).
    // A(r, c) = A(r, c) +- S(r, c) over the square A.
    void addSymmetricInPlace(const TriangularMatrix &s, int sign);
    // C takes A's elements, then addSymmetricInPlace on C.
    void addSymmetricInto(const TriangularMatrix &s, Matrix &c, int sign) const;
    // A and B square: C = A +- B with sameOrientation, else C = (A +- B)'.
    void sumInto(const Matrix &b, Matrix &c, int sign, bool sameOrientation) const;
    // A square: C(r, c) = A(c, r) +- S(r, c).
    void transposeSumWithSymmetric(const TriangularMatrix &s, Matrix &c, int sign) const;
    // C = op(A) op(B), op the transpose when its flag is set (A B, A B',
    // A' B or A' B'); C already has the result's shape.
    void multiplyInto(const Matrix &b, Matrix &c, bool transposeA, bool transposeB) const;
    // C = A S (inner length A's columns), or C = A' S with transpose (inner
    // length A's rows).
    void multiplyBySymmetric(const TriangularMatrix &s, Matrix &c, bool transpose) const;
    // M = M +- q v': M(r, c) +- q_r v_c over every element of M.
    void addOuterProduct(const BaseMatrix &q, const BaseMatrix &v, int sign);
    // M assigned from the source (assignFrom), then addOuterProduct; nothing
    // more when the assignment failed.
    void setOuterProduct(const object *source, const BaseMatrix &q, const BaseMatrix &v, int sign);
    // v's elements into column index (element i into row i) with asColumn,
    // else into row index (element i into column i).
    void storeVector(const BaseMatrix &v, int index, bool asColumn);
    // M(r, c) = S(a + r, b + c) with transpose, else M(r, c) = S(b + r, a + c),
    // over every element of M.
    void copyBlockFromSym(const TriangularMatrix &s, int a, int b, bool transpose);

    // --- Linear algebra (defined in numeric/linalg) ---
    // Every one does nothing while an error is pending (doubles NA,
    // isSingular 1, rank 0, objects null).
    // LU factors with partial pivoting in place; pivots receives the columns'
    // pivot indices. Error 126 when not square; error 15 "Near singular
    // matrix" when the reciprocal condition estimate is below 2^-53 (the
    // factors stay). Marks the matrix modified.
    void factorLU(std::vector<std::int32_t> &pivots);
    // The inverse in place. Errors 126 and 15 (the matrix then holds its LU factors).
    void invertInPlace();
    // A new matrix holding the inverse, or null with 126 or 15 pending.
    Matrix *inverse() const override;
    // The LU determinant, also of a near-singular matrix (no error 15); NA
    // with error 126 when not square.
    double determinant() const override;
    // 1 when the condition estimate is below 2^-53, else 0 (also with error
    // 126 left pending for a non-square matrix).
    int isSingular() const override;
    // Solves A x = b into the solution vector. Errors: 205 when the solution
    // is not a vector, 126 not square, 127 when its length is not rows, 15
    // near singular (the solution untouched), 116 when b's shape differs.
    void solveSystem(const nvMatrix &rightHandSide, Vector &solution) const override;
    // The singular values, decreasing, into values (resized to a column of
    // columns elements). Error 122 when the iteration fails.
    void singularValues(Vector &values) const;
    // The count of singular values above the tolerance; a negative tolerance
    // means 1e-12 x the largest; an NA tolerance gives 0.
    int rank(double tolerance) const override;
    // 0 Frobenius, 1 largest absolute column sum, -1 largest absolute row
    // sum, 2 spectral; other types error 122 and 0.0.
    double norm(int type) const override;
    // norm(A) x norm(A^-1) of the type; NA with the inverse's error pending.
    double conditionNumber(int normType) const override;
    // The sum of the diagonal elements (i, i), i < min(rows, columns).
    double trace() const override;
    // The inverse of a symmetric matrix through its lower triangle as a sym
    // (the upper triangle is never read). Errors as the sym's invertInPlace.
    void invertSymmetricInPlace();
    // Solves A x = b for a symmetric positive definite A (lower triangle) by
    // Cholesky; b is overwritten by the forward substitution. Error 15 when
    // the factorisation fails (x untouched).
    void solveSymmetric(Vector &rightHandSide, nvMatrix &solution) const;
    // Eigenvalues (ascending) and eigenvectors (columns, same order) of the
    // symmetric matrix given by the lower triangle, assigned to the results.
    void symmetricEigen(Vector &values, Matrix &vectors) const;

    // --- Routines of the multivariate estimators (defined in numeric/linalg) ---
    // Unless said otherwise each returns at once while an error is pending
    // (doubles NA, integers 0).
    // The eigenvalues of the square matrix (balanced, reduced to Hessenberg
    // form, QR iteration): result (n rows, at least 2 columns) receives the
    // real parts in column 0 and the imaginary parts in column 1, a complex
    // pair positive imaginary part first. With sortByModulus the rows are
    // ordered by decreasing modulus (equal moduli keep their order), else
    // they keep the order of the QR iteration. Error 998 with the subject
    // "Max iterations exceeded in eigenvalue computation." when the iteration
    // fails or the matrix holds NA (result then holds NA in the undetermined
    // places); error 16 when the matrix is not square or result has the wrong shape.
    void generalEigenvalues(Matrix &result, bool sortByModulus) const;
    // C = A^+ B, the minimum-norm least-squares solution, through the
    // singular value decomposition; singular values below max(m, n) s_0
    // 2^-52 are dropped. The matrix is overwritten by the decomposition.
    // Errors: 16 unless the matrix is not empty, B has its rows and C its
    // columns as rows (C's columns must be B's); 122 when the decomposition
    // fails (also for NA).
    void solvePseudoInverse(const Matrix &rightHandSide, Matrix &solution);
    // (1/T) sum over the T rows of x_ta x_tb x_tc (x_td): raw moments, NA
    // propagates; NA for a column out of range or no rows.
    double thirdCrossMoment(int a, int b, int c) const;
    double fourthCrossMoment(int a, int b, int c, int d) const;
    // result becomes k x k: element (p, q) the covariance of column p at t
    // with column q at t - |lag| over the rows where neither row has NA
    // (divisor n, their count); all NA when no row is usable.
    void laggedCovariance(Matrix &result, int lag) const;
    // Each block of blockLength rows becomes the running sum of the blocks up
    // to it. Error 19 "Number of rows must be an integer multiple of block
    // argument" otherwise (or for a block length below 1).
    void cumulateByBlocks(int blockLength);
    // Gauss-Jordan reduction of [A | b] (m rows, q >= m columns) in place
    // with column interchanges recorded in permutation (resized to q): 1 with
    // the first m columns the identity in permuted order and b the solution,
    // 0 at a zero (or NA) pivot. Runs whatever error is pending; 0 when b
    // has not m elements or q < m.
    int reduceWithColumnPivoting(Vector &b, std::vector<int> &permutation);
    // 1 when square with exact 1 on the diagonal and exact 0 elsewhere.
    int isIdentity() const;
    // The count of NA elements for an NA value, else of elements equal to it.
    int countEqual(double value) const;
    // The smallest (minimum) or largest element skipping NA, the first one
    // row by row on ties, with its 0-based row and column; an all-NA or
    // empty matrix gives +-1.7976931348623157e308 and -1, -1.
    void findExtreme(bool minimum, double &value, int &row, int &column) const;
    // The largest |x|, -1 for an empty or all-NA matrix.
    double maxAbsolute() const;
    // The largest |x - y| / max(|z|, 1), z the larger of x and y in
    // magnitude; -1 for an empty matrix. NA with error 16 when other has
    // fewer rows or columns than this matrix. Runs whatever error is pending.
    double maxRelativeDifference(const Matrix &other) const;

    // --- Quadratic forms and transforms (quadratic_forms.cpp) ---
    // Every one does nothing while an error is pending (NA or null).
    // x'Ax of this square matrix A: NA on failure. Errors: 127 "Sizes do not
    // match in matrix function" (detail "in quadratic form") unless A's columns
    // equal x's rows; 622 "Quadratic form requires a square matrix" when A is
    // not square (it prevails when both fail).
    double quadraticFormScalar(const Vector &x) const;
    // With this square A as the middle matrix: C = B'AB (transpose false; p =
    // B's columns) or C = BAB' (transpose true; p = B's rows) into result,
    // which must be p x p. A's columns must equal B's rows (B's columns with
    // transpose); a given work vector must have A's rows; otherwise 127 ("in
    // quadratic form"); 622 when A is not square. Without a work vector one is
    // made for the call.
    void quadraticForm(const Matrix &b, Matrix &result, bool transpose, Vector *work) const;
    // Resized to n x n (nothing kept), the identity; marked modified. Answers
    // the matrix; on a failed resize (113 for n <= 0, 11, 4) it is unchanged.
    Matrix *setIdentity(int n);
    // Transposes in place: the rows become the columns; row origin 0; the
    // name, label and the rest of the header stay (a vector also turns its
    // orientation). Marked modified. Error 4 when memory runs out (unchanged).
    void transposeInPlace();

    // --- Structural operations (matrix_structure.cpp) ---
    // Every one does nothing while an error is pending (objects null).
    // Indices are 0-based. A matrix-like source has a type code above 40
    // (matrix, vector, coef, series); a sym is not one.
    // Column c (rows elements) as a new column vector; error 119
    // "Matrix-Vector index is out of range" and null for c outside the columns.
    Vector *extractColumn(int column) const override;
    // Row r (columns elements) as a new row vector; error 119 and null for r
    // outside the rows.
    Vector *extractRow(int row) const override;
    // Column 0 of the source into column c. Errors, checked before anything is
    // written: 117 for a source that is not matrix-like, 119 for c, 16 "Matrix
    // size mismatch" unless the source has the matrix's rows. Marked modified.
    void placeColumn(const nvMatrix &vector, int column) override;
    // Row 0 of the source into row r: as placeColumn with rows and columns
    // exchanged (the source must have the matrix's columns).
    void placeRow(const nvMatrix &vector, int row) override;
    // vec: a new column vector of the columns one after another.
    Vector *stackColumns() const override;
    // vech: a new column vector of rows j..rows-1 of each column j below
    // min(columns, rows).
    Vector *stackLowerTriangle() const override;
    // The min(rows, columns) diagonal elements into the target (resized to a
    // column of that length, nothing kept) or a new column vector. Error 4
    // "Out of memory" and null when the vector cannot be made.
    Vector *extractDiagonal(Vector *target) const override;
    // The source into the block whose top-left element is (firstRow,
    // firstColumn); note the column offset comes first. Errors: 117 for a
    // source that is not matrix-like, 119 for an offset outside the matrix, 16
    // when the block does not fit. Marked modified.
    void placeSubmatrix(const nvMatrix &source, int firstColumn, int firstRow) override;
    // The block of columns firstColumn..lastColumn and rows firstRow..lastRow
    // (-1 for a last index: the last column or row): a column vector when
    // one column (a 1 x 1 block too), a row vector when one row, else a
    // matrix. Error 119 and null unless 0 <= first <= last < count for both.
    Matrix *extractSubmatrix(int firstColumn, int firstRow, int lastColumn,
                             int lastRow) const override;
    // Appends the source's columns at the right. Without allowRowMismatch
    // the source must have the matrix's rows (16, nothing changes); with it
    // the matrix grows to the larger row count. New elements are the fill
    // value. Marked modified.
    void appendColumns(const nvMatrix &source, bool allowRowMismatch, double fillValue);
    // Appends the elements of the vector as a new last row. Without
    // allowLengthMismatch its element count must equal the columns (16);
    // with it the matrix widens to the longer length. New elements are the
    // fill value.
    void appendRow(const BaseMatrix &vector, bool allowLengthMismatch, double fillValue);
    // A one-row matrix gets count more columns, any other count more rows;
    // contents kept, new elements the fill value.
    void growBy(double fillValue, int count);

    // --- Conversions ---
    // The lower triangle of a square matrix as a sym: the target (set to the
    // order first when it differs, nothing kept) or a new one. With the check
    // the source must be symmetric. Errors: 124 for a non-symmetric (checked)
    // or non-square source, 4. Null on failure.
    static TriangularMatrix *copyLowerToTriangular(const Matrix &source, TriangularMatrix *target,
                                                   bool checkSymmetry);
    // The series of a group (or one series) over the sample as the columns of
    // the target, after its existing columns when appending. Element t of a
    // member is NA where observation t + its lag falls outside the range.
    // Errors: 29 for a sample without observations, 75 for a source that is
    // neither series nor group, 125 when appending to a target whose rows are
    // not the sample's included count; 4 when the target cannot grow; 1 when
    // the pump reports a user break between members (the target then holds
    // part of the members).
    [[nodiscard]] static bool loadFromSeries(Matrix &target, const nvMatrix &source,
                                             const sample *smpl, bool append);
    // Copies logical rows (sample first - lag) to (sample last) of one column
    // of the source into the same rows of one column of the target, all rows
    // whatever the include flags. Error 19 when a column does not exist or
    // the rows fall outside either object.
    [[nodiscard]] static bool copyColumnOverSample(nvMatrix &target, const nvMatrix &source,
                                                   const sample &smpl, int targetColumn,
                                                   int sourceColumn, int lag);

private:
    // Column starts for origin 0, refreshed by every columnPointers; reallocated
    // only when the column count changes.
    mutable std::vector<ColumnEntries> columnEntries_;
};

} // namespace zolvin
