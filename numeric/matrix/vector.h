// vector.h: `Vector`, the one-dimensional matrix (column or row), and `coefficient`, the
// coefficient vector.
#pragma once

#include "numeric/matrix/matrix.h"

namespace zolvin {

class Scalar;
class sample;

// A vector (type code 42): a matrix with one column (a column vector, flag
// bit 0 clear) or one row (a row vector, bit 0 set). Its elements may be
// addressed as (i, 0) or (0, i). The series derives from it.
class Vector : public Matrix {
public:
    // n elements, each initialValue: n rows x 1 column with column set, else
    // 1 row x n columns. A negative n sets error 19 (an empty vector remains).
    explicit Vector(int n, int rowOrigin = 0, bool column = true, double initialValue = 0.0);
    // A column vector of n elements left unset, for a maker that writes each.
    Vector(int n, UnsetValues unset);
    // An empty column vector (0 rows).
    Vector();
    // The shape, row origin and flags of a matrix-like source, its contents
    // through assignFrom.
    explicit Vector(const nvMatrix &source);
    Vector(const Vector &source);

    int typeCode() const override; // 42

    // The index column + row (both must be at least 0) must lie in 0 to
    // length - 1; otherwise false and, with report, error 132 with the subject
    // "vector-series-coefficient " + name and the detail index + 1.
    bool checkIndex(int column, int row, bool report) const override;
    // Error 429 "Vectors, series and coefficients must be one dimensional"
    // unless columns or rows is 1; then as a matrix; a new length above 1
    // takes the orientation of the new shape.
    void resize(int columns, int rows, double fillValue, bool keep) override;
    int recordTypeCode() const override; // 14
    // The first index when positive, else the second (the same position
    // elementAddress uses). 0 while an error is pending.
    int linearIndex(int column, int row) const override;
    // storage + (first index when positive, else the second); null outside
    // the storage.
    double *elementAddress(int column, int row) const override;

    // --- Statistics of vectors (numeric/linalg/matrix_statistics.cpp) ---
    // The median, or the quantile p by the position method (as `quantile`),
    // of the elements at the places firstPosition .. firstPosition + count - 1
    // of the saved index (not changed; column is not read). Error 33 and NA
    // without an index, for first < 0, count <= 0, a block beyond the index,
    // or an index with more or larger positions than the vector's elements;
    // error 500 for an unknown method.
    double medianOfBlock(const Index *saved, int firstPosition, int count,
                         int column) const override;
    double quantileOfBlock(double p, int method, const Index *saved, int firstPosition, int count,
                           int column) const override;
    // A new scalar holding the covariance (divisor n, rows where either is NA
    // left out), or with the flag the correlation, of the two vectors. Error
    // 227 "Type mismatch" unless other is a plain vector (type 42), else 16
    // "Matrix size mismatch" for another length. Null on failure.
    virtual Scalar *covarianceWith(const nvMatrix &other, bool correlation) const;
    // The sum of the products of corresponding elements (matrix_products.cpp);
    // error 127 and 0 unless other is a matrix kind of the same storage length.
    virtual double innerProduct(const nvMatrix &other) const;
    virtual void reorderByKey(const nvMatrix &key, const sample *smpl, bool descending);
    virtual void sortValues(const sample *smpl, bool descending);
    virtual int rankValues(Vector *target, const sample *smpl, int tieRule, bool descending) const;
    virtual int rankDistinct(Vector *target, const sample *smpl, bool descending) const;
    virtual int quantileGroups(Vector *target, int k, const sample *smpl, int tieRule,
                               bool descending) const;
    virtual void plottingPositionsOfValues(Vector *target, const sample *smpl, int rule,
                                           bool descending) const;
    virtual void distinctSortedValues(Vector *target, const sample *smpl, bool descending) const;
    virtual void theoreticalQuantiles(Vector *target, const sample *smpl, int rule,
                                      int distribution, bool descending) const;
    virtual void empiricalQuantiles(Vector *target, int m, const sample *smpl, int rule,
                                    bool descending) const;

    // --- Sorting, ranking and interpolation (numeric/misc/vector_sorting.h
    // documents these; index is a sorted `Index` of element positions) ---
    static void rankWithTies(Vector &target, Index &index, int rule);
    static void siegelTukeyRanks(Vector &target, const Index &index);
    static void assignGroupNumbers(Vector &target, const Index &index);
    static int quantileGroupNumbers(Vector &target, Index &index, int k, int rule);
    static void plottingPositions(Vector &target, const Index &index, int rule);
    static void distributionQuantilesAtPositions(Vector &target, const Index &index, int rule,
                                                 int distribution);
    static void quantilesAtPositions(Vector &target, const Vector &source, int m,
                                     const Index &index, int rule);
    static void copyInIndexOrder(Vector &target, const Vector &source, const Index &index);
    static void permuteByIndex(Vector &x, const Index &index);
    static void gatherFromIndex(Vector &target, const Vector &source, const Index &index);
    static void reorderByIndexes(Vector &x, const Index &p, const Index &q);
    static void interpolateBetweenMarked(Vector &values, const Vector &x, const Vector &marks,
                                         const Index &index, int first, int count);
    static void interpolateFromTable(const Vector &y, Vector &target, const Vector &x,
                                     const Index &index, const Vector &tableX,
                                     const Index &tableIndex, int first, int count);
    static void transformValues(Vector &v, int type, double lambda, const sample *smpl);
    static void inverseTransformValues(Vector &v, int type, double lambda, const sample *smpl);

    // --- Linear algebra of vectors (defined in numeric/linalg) ---
    // p = -1 largest absolute value, 0 or 2 Euclidean, 1 or >= 3 the p-norm;
    // p < -1 error 122 and 0.0.
    double norm(int p) const override;
    // 1 for a vector with elements; an empty one sets error 121 and gives 0.
    int rank(double tolerance) const override;
    // The first element; an empty vector sets error 121 and gives 0.
    double trace() const override;

    // --- Products (matrix_products.cpp, moment_matrices.cpp) ---
    // result_j = sum over included t of y(column, t) x(j, t), y scaled by
    // W(t)^2 with weights (X'W^2 y), for j < X's column count. Error 16 when
    // result has fewer elements; result is zeroed first.
    static void computeMomentVector(Vector &result, const vmatrix &y, int column, const vmatrix &x,
                                    const sample &smpl, const vmatrix *weights);

    // The unit vector of length n with 1.0 at the 1-based position: resized
    // to a column of n rows (nothing kept) when its row count is not n, every
    // element 0, then the one; marked modified. Answers the vector. Error 156
    // "Bad argument to function" (null, unchanged) unless 1 <= position <= n;
    // null after a failed resize.
    Vector *makeUnitVector(int n, int position) override;

    // Whether the vector is a column (flag bit 0 clear).
    bool isColumn() const;
    // Column: the flags word becomes 0; row: bit 0 is set, the other bits
    // kept. Only the flag changes (the shape is the caller's). Nothing while
    // an error is pending.
    void setOrientation(bool column);
    // The number of elements.
    int length() const { return storedElementCount(); }

    // The position of x in a cumulative vector c (non-decreasing, as made
    // from weights): the smallest i with c[i] > x, so an entry whose weight is
    // 0 is never chosen, also for a draw of exactly 0; the length when x is at
    // or above the last entry; 0 for an empty vector, for NA x, and while an
    // error is pending (the caller stops on that error).
    static int searchCumulative(const Vector &c, double x);

    // The elements of a vector, or of a one-row or one-column matrix, put at
    // the included observations of a series from the sample's first on while
    // elements remain (later observations keep their values); the target or a
    // new series. Errors: 429 for a two-dimensional source, 135 with a target
    // lag text, 129 (source's name as subject) when the sample includes fewer
    // observations than the source has elements, 29 without a sample. Null on
    // failure.
    static Vector *toSeries(const BaseMatrix &source, const sample *smpl, const vstring *targetLag,
                            Vector *target);
};

// A coefficient vector (type code 43): a column vector whose values
// estimators set; the workfile's built-in "C" is one. It takes itself out of
// the workfile's lists when destroyed.
class coefficient : public Vector {
public:
    // n zeros.
    explicit coefficient(int n);
    // n zeros, then named through rename with check and persistent as given.
    coefficient(const vstring &name, int n, bool check, bool persistent);
    // The shape and contents of a matrix-like source (the copy of a vector
    // given the coefficient class).
    explicit coefficient(const nvMatrix &source);
    ~coefficient() override;

    int typeCode() const override;       // 43
    int recordTypeCode() const override; // 12
    // The vector named "C" fills the current workfile's C (the target's) with
    // its first values, as many as the shorter of the two holds, and gives it
    // its label and time stamp; it answers that C (null when the target has
    // none). Any other vector copies itself as every named object does.
    nobject *copyToWorkfile(workfile *target, const WorkfileCopy &how) override;
    // Stochastic simulation's operations: put the estimates back (nothing in
    // a plain coefficient vector) and draw new coefficients (a plain one
    // answers -1 and does not move).
    virtual void restoreMean();
    virtual int draw();
};

} // namespace zolvin
