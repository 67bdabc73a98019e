// matrix.h: `Matrix`, the full column-major matrix, with its column pointers.
#pragma once

#include "numeric/matrix/base_matrix.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {

class Index;
class sample;
class StatisticsRecord;

// A general matrix (type code 41): columns x rows doubles in column-major
// order, element (row r, column c) at storage index c x rows + r. The
// constructor takes the number of columns before the number of rows. The
// vector kinds derive from it.
class Matrix : public BaseMatrix {
public:
    // A zero-filled matrix of the given shape. A negative dimension sets
    // error 19 and leaves a 0 x 0 matrix.
    Matrix(int columns, int rows, int rowOrigin = 0, std::uint16_t flags = 0);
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

    // Entry k of column c addresses logical row origin + k (stored row
    // origin + k - rowOrigin): origin 0 gives the rows by their logical
    // index, origin = rowOrigin the plain stored columns, origin -1 1-based
    // stored rows when rowOrigin is 0. Null while an error is pending.
    ColumnPointers columnPointers(int origin) const override;
    // The same as columnPointers.
    ColumnPointers vmatrixColumnPointers(int origin) const override;

    // --- Per-column statistics (kept for the statistics services; until
    // they exist each answers error 156 and NA or nothing) ---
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
    // The LU determinant, also of a near-singular matrix (error 15 cleared);
    // NA with error 126 when not square.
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
    // not the sample's included count.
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
