// triangular_matrix.h: `TriangularMatrix`, the symmetric matrix (sym) kept as its packed lower
// triangle.
#pragma once

#include "numeric/matrix/base_matrix.h"

namespace zolvin {

class ColumnList;
class Index;
class Matrix;
class Vector;
struct StatisticsRecord;
class sample;

// A symmetric matrix of order n (type code 40): the lower triangle packed by
// columns, n(n+1)/2 doubles (column 0 rows 0..n-1, column 1 rows 1..n-1, ...);
// element (r, c) and (c, r) are the same double. The storage only grows, so a
// sym reused at varying orders reallocates only when the order grows. It has
// no column pointers (the interface defaults answer error 200).
class TriangularMatrix : public BaseMatrix {
public:
    // Order n, n(n+1)/2 zeros. A negative order sets error 19 (order 0 remains).
    explicit TriangularMatrix(int n);
    // Order = the source's row count, contents through assignFrom (a
    // non-square source fails with error 116).
    explicit TriangularMatrix(const nvMatrix &source);
    TriangularMatrix(const TriangularMatrix &source);

    int typeCode() const override; // 40

    // Columns must equal rows, else error 124 "Triangular matrix too small or
    // source matrix asymmetric"; then resizeOrder.
    void resize(int columns, int rows, double fillValue, bool keep) override;
    int recordTypeCode() const override; // 15
    // FILL as the full matrix's, through the packed lower triangle in storage
    // order (column after column); O=n starts at packed element n. B and S
    // both give error 285.
    void fillFromList(const vstring &list, std::span<const vstring> options) override;
    // The packed position of (a, b): hi + lo x n - lo(lo + 1)/2 with
    // hi = max(a, b), lo = min(a, b). 0 while an error is pending.
    int linearIndex(int column, int row) const override;
    // storage + packed position; null for a position outside the order.
    double *elementAddress(int column, int row) const override;
    // READ and WRITE through a full copy: a write writes the expansion; a
    // read reads into a full matrix of the same order and keeps its lower
    // triangle (a failed read leaves the sym as it was).
    void foreignFileIO(bool isWrite, const vstring &text, const vstring *options) override;

    // --- Statistic operations of the sym: each gives what the full matrix's
    // operation of the same name gives on the sym's expansion (see Matrix),
    // column c being row and column c of the sym. A column outside the order
    // is error 33 (NA, record untouched); without a record nothing happens;
    // NA or nothing while an error is pending or when the column cannot be
    // expanded (error 4) ---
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

    // --- Descriptive statistics of the full symmetric matrix
    // (numeric/linalg/matrix_statistics.cpp); maximum and minimum scan the
    // packed elements as BaseMatrix does ---
    // Off-diagonal elements count twice in the sum, sum of squares and count.
    double mean() const override;
    double observations() const override;
    double sum() const override;
    double sumOfSquares() const override;
    // Over the expansion to the full matrix.
    double median() const override;
    double variance() const override;
    double standardDeviation() const override;
    double quantile(double p, double unused, int method) const override;
    // The covariance of the columns of the full matrix.
    TriangularMatrix *covarianceOfColumns() const override;

    // 1 when every diagonal element is exactly 1 and every other exactly 0
    // (NA fails); 0 otherwise and while an error is pending (numeric/linalg).
    int isIdentity() const;

    // The order n (rows = columns = n).
    int order() const { return rowCount(); }
    // Order n, every stored element v; with keep (and a non-empty sym) the
    // old elements within both orders are put back, and an unchanged order
    // returns at once. The storage grows when it holds fewer than n(n+1)/2
    // doubles and never shrinks. Nothing while an error is pending; error 113
    // for a negative order, 4 when memory runs out.
    void resizeOrder(int n, double fillValue, bool keep);
    // --- Symmetric linear algebra (defined in numeric/linalg) ---
    // Every one does nothing while an error is pending (objects null, doubles
    // NA). first (0 or 1) = 1 works on the block of rows and columns 1..n-1
    // and leaves column 0 untouched.
    // Cholesky factor L (A = L L') in place, column by column. -1 on success;
    // error 265 and column first, nothing factored, when the block first..n-1
    // holds an NA; else error 15 "Near singular matrix" and the failing column
    // j (non-positive diagonal, or the share of the diagonal left after the
    // earlier columns below the tolerance); columns before j then hold L, the
    // others are unchanged. -1 without work while the pump reports an error.
    int factorCholesky(int first, double tolerance);
    // The same factorisation with a failing column as an answer, not an
    // error: -1 on success, else the failing column j and no error. -1 with
    // the error pending while one is pending or the pump reports a user break;
    // column first with error 265 when the block holds an NA.
    int tryFactorCholesky(int first, double tolerance);
    // As factorCholesky; with a list, each failing column is removed from the
    // sym and from the list, and the sym keeps the factor of the columns left.
    // Answers the count of dropped columns; error 15 when every column of the
    // block fails (the last one then stays, unfactored). Nothing is dropped
    // after a user break or with an NA in the block (error 265).
    int factorCholeskyDroppingCollinear(int first, ColumnList *list, double tolerance);
    // From the factor: solves L L' x = b into the target (row 0 when it has
    // at least m columns, else column 0 when it has at least m rows, else
    // error 125). Without b the right-hand side is column 0 below the
    // diagonal and the factor that of the block 1..n-1 (m = n - 1). The
    // right-hand side is overwritten by the forward substitution.
    void solveCholesky(nvMatrix &target, Vector *rightHandSide);
    // The inverse of the factored block first..n-1 into result (order
    // n - first). Error 16 when result's storage is too small.
    void invertFromCholesky(TriangularMatrix &result, int first) const;
    // L as a full lower-triangular matrix in the target (resized) or a new
    // one; null with error 15 when the sym is not positive definite.
    Matrix *choleskyFactor(Matrix *target) const;
    // The inverse in place: closed forms for orders 1 and 2, Cholesky above,
    // falling back on the general inverse when the factorisation fails.
    // Error 15 for a singular matrix, 265 when any element is NA (the sym then
    // unchanged).
    void invertInPlace();
    // A new sym holding the inverse, or null with the error pending.
    TriangularMatrix *inverse() const override;
    // The determinant: closed forms for orders 1 and 2, else the product of
    // the squared Cholesky diagonal. When the pivot test fails: 0.0 without
    // error if the failing pivot vanishes within the tolerance (singular),
    // else (indefinite) the determinant of the LU factors. NA with error 265
    // when any element is NA.
    double determinant() const override;
    // The same, the factorisation done in the caller's work sym.
    double determinant(TriangularMatrix &work) const;
    // A new column of the eigenvalues in ascending order; with error 122 after
    // 30 QL iterations on one eigenvalue (then unsorted). Null on failure.
    Vector *eigenvalues() const;
    // A new n x n matrix of the eigenvectors as columns, in the order of
    // eigenvalues. Null on failure.
    Matrix *eigenvectors() const;
    // Both from one reduction: values (ascending) and vectors (columns in that
    // order), the same numbers as eigenvalues and eigenvectors give. False on
    // failure (error 122 after 30 QL iterations on one eigenvalue).
    bool eigenSystem(Vector &values, Matrix &vectors) const;
    // Householder reduction to tridiagonal form: diagonal into d, sub-diagonal
    // into e (e(0) = 0), the transformation into z when given. Error 121 when
    // d or e is missing.
    void householderTridiagonal(Vector *d, Vector *e, Matrix *z) const;
    // QL with implicit shifts on (d, e) as householderTridiagonal leaves them;
    // a new vector of the eigenvalues, unsorted; the rotations applied to z
    // when given. d and e are not changed.
    Vector *qlImplicit(const Vector &d, const Vector &e, Matrix *z) const;
    // The lower triangle into the square target, zeros above. Answers n.
    int copyToLowerTriangle(Matrix &target) const;
    // The variants that go through the full matrix (toMatrix).
    int isSingular() const override;
    double conditionNumber(int normType) const override;
    double norm(int type) const override;
    int rank(double tolerance) const override;
    void solveSystem(const nvMatrix &rightHandSide, Vector &solution) const override;
    // The sum of the diagonal.
    double trace() const override;

    // --- Products (matrix_products.cpp, moment_matrices.cpp) ---
    // The square A A of the symmetric matrix, into the target (set to the
    // order, nothing kept) or a new sym. Runs the busy-time pump first; null
    // after a break (error 1) or another failure.
    TriangularMatrix *crossProduct(TriangularMatrix *target) const override;
    // The Kronecker product of the expanded sym with other (see
    // `Matrix::kroneckerProduct`). Null on failure.
    Matrix *kroneckerProduct(const nvMatrix &other, Matrix *target) const override;
    // S = X'X over the included observations of the sample (entry t of a
    // column is observation t), summed in blocks of momentBlockLength(k)
    // observations. S takes order k = X's column count without growing: error
    // 16 when its storage holds fewer than k(k+1)/2 doubles (S keeps its
    // order). NA at an included observation makes NA every element of that
    // column's row and column. Nothing for k < 1; an empty range leaves S's
    // elements as they were. A user break (error 1, pump before every tenth
    // block) stops with partial sums.
    static void computeMomentMatrix(TriangularMatrix &s, const vmatrix &x, const sample &smpl);
    // Without weights computeMomentMatrix. With weights S = Z'Z for the m =
    // columns - first columns of X from first on, row t of Z scaled by W(t)
    // (column 0 of weights): X'W^2X. S is zeroed, then takes order m (error 16
    // as above). The pump runs about every 1,000 values read.
    static void computeWeightedMomentMatrix(TriangularMatrix &s, const vmatrix &x,
                                            const sample &smpl, const vmatrix *weights, int first);
    // One step of iterative refinement of the least-squares coefficients
    // solved from this sym, the factor (factorCholesky with first 1) of the
    // augmented moment matrix [y'y, y'X; X'y, X'X] that computeMomentMatrix
    // made of x (column 0 the dependent variable, columns 1..k the
    // regressors) over the sample, or computeWeightedMomentMatrix with first 0
    // and the same weights (row t scaled by W(t)). The residuals e = y - X beta
    // and the gradient X'e are formed and summed in long double and beta gains
    // the solution d of X'X d = X'e through the factor, so the coefficients
    // keep the digits that rounding the moments and the factor took (the
    // error then scales with the condition of X, not of X'X). Answers the
    // residual sum of squares of the refined beta, e'e - d'X'e in long double
    // (for a beta from the solve d is small and the answer exact to
    // rounding), never below 0. NA and beta unchanged on failure: error 16 when the order
    // is not k + 1 or beta holds fewer than k values, 265 when an included
    // value is NA, the column sources' errors, error 1 from the pump.
    double refineLeastSquares(Vector &beta, const vmatrix &x, const sample &smpl,
                              const vmatrix *weights) const;
    // One Newton step on the inverse of a moment matrix: this sym holds Z,
    // near (X'X)^-1 for the m = columns - first columns of x from first on
    // over the sample (each row scaled by W(t) when weights are given), as
    // invertFromCholesky leaves it from the factor of computeMomentMatrix or
    // computeWeightedMomentMatrix. Z becomes Z + Z (I - X'X Z), symmetric, with
    // X'X summed exactly from the data (double-double) and the residual
    // I - X'X Z formed in double-double, so the inverse, and the standard
    // errors read from its diagonal, keep the digits the factor lost to the
    // condition of X'X. Costs a pass of m(m+1)/2 exact products per
    // observation. Z unchanged on failure: error 16 when the order is not m,
    // 265 when an included value is NA, the column sources' errors, 1 from
    // the pump.
    void refineMomentInverse(const vmatrix &x, const sample &smpl, const vmatrix *weights,
                             int first);

    // --- Quadratic forms and transforms (quadratic_forms.cpp) ---
    // Every one does nothing while an error is pending (NA or null). Size
    // errors are 127 "Sizes do not match in matrix function" with the detail
    // "in quadratic form".
    // x'Sx: NA on failure (127 unless the order equals x's rows).
    double quadraticFormScalar(const Vector &x) const;
    // As `Matrix::quadraticForm` with this sym as the middle matrix, the lower
    // triangle of the sym result computed: C = B'SB (p = B's columns) or, with
    // transpose, C = BSB' (p = B's rows). C's order must be p; the order must
    // equal B's rows (B's columns with transpose); a given work vector must
    // have the order as its rows.
    void quadraticForm(const Matrix &b, TriangularMatrix &result, bool transpose,
                       Vector *work) const;
    // C = B A B with A this sym: C's order and A's must equal B's; a given
    // work vector must have A's order as its rows (127 otherwise).
    void sandwichProduct(const TriangularMatrix &b, TriangularMatrix &result, Vector *work) const;
    // A new sym of the correlations S(r, c) / sqrt(S(r, r) S(c, c)); NA where
    // that product is NA or not positive (a zero variance makes its whole row
    // and column NA). Null on failure (4).
    TriangularMatrix *toCorrelation() const;
    // Order n, the identity. The sym, or null on failure (113 for n < 0, 4).
    TriangularMatrix *setIdentity(int n);
    // The inverse in place through the caller's work sym, which must have the
    // same order (116 otherwise): orders 1 and 2 by invertInPlace; above, the
    // Cholesky factor of a copy in work (tolerance 1e-11) and the inverse from
    // it. A failing factor leaves error 15 "Near singular matrix" and this sym
    // unchanged (no fall-back to the general inverse).
    void invertWithWork(TriangularMatrix &work);

    // --- Structural operations of the full symmetric matrix
    // (matrix_structure.cpp); as those of `Matrix`, each element read
    // through its packed address. Placement keeps the default 117. ---
    Vector *extractColumn(int column) const override;
    Vector *extractRow(int row) const override;
    // vec of the full n x n matrix.
    Vector *stackColumns() const override;
    // vech: a copy of the packed storage, n(n+1)/2 elements.
    Vector *stackLowerTriangle() const override;
    // Error 4 with the detail " - Alloc failure" when the vector cannot be made.
    Vector *extractDiagonal(Vector *target) const override;
    Matrix *extractSubmatrix(int firstColumn, int firstRow, int lastColumn,
                             int lastRow) const override;

    // --- Arithmetic kernels (matrix_kernels.cpp) ---
    // As those of BaseMatrix: no allocation and no checks (the caller
    // guarantees conforming shapes); nothing while an error is pending. A
    // sign of 1 adds, any other value subtracts. S is this sym of order n.
    // B and C n x n: C = S +- B, or S +- B' with transpose, as a full matrix.
    void sumWithMatrix(const Matrix &b, Matrix &c, int sign, bool transpose) const;
    // C = S X (order flag clear) or C = S X' (set): C(r, c) = sum over l < n
    // of S(r, l) X(l, c), or S(r, l) X(c, l).
    void multiplyMatrix(const Matrix &x, Matrix &c, bool transposeX) const;
    // S = S +- q q': S(r, c) +- q_r q_c for every c and r >= c.
    void addOuterProduct(const BaseMatrix &q, int sign);
    // S assigned from the source (assignFrom), then addOuterProduct; nothing
    // more when the assignment failed.
    void setOuterProduct(const object *source, const BaseMatrix &q, int sign);
    // Element i of v into S(i, index) (and so its mirror), for every element of v.
    void storeVector(const BaseMatrix &v, int index);
    // S(b + r, a + c) = X(r, c) over X (a the column, b the row offset; the
    // mirror follows).
    void placeBlock(const Matrix &x, int a, int b);
    // The sym M of order m onto the diagonal block at offset a:
    // S(a + r, a + c) = M(r, c) for c <= r < m.
    void placeDiagonalBlock(const TriangularMatrix &m, int a);
    // This sym, of order m, receives the diagonal block of the larger sym at
    // offset a: M(r, c) = larger(a + r, a + c) for c <= r < m.
    void extractDiagonalBlock(const TriangularMatrix &larger, int a);
    // v_i = S(i, i) for i below v's element count: with mode 1 a negative
    // diagonal element gives 0, with any other mode NA; NA stays NA.
    void diagonalToVector(BaseMatrix &v, int mode) const;

    // The full square matrix: the target (resized to n x n when its shape
    // differs, nothing kept) or a new one; element (r, c) and (c, r) both take
    // the packed (r, c). Null on failure.
    Matrix *toMatrix(Matrix *target) const;
};

} // namespace zolvin
