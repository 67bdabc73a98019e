// triangular_matrix.h: `TriangularMatrix`, the symmetric matrix (sym) kept as its packed lower
// triangle.
#pragma once

#include "numeric/matrix/base_matrix.h"

namespace zolvin {

class Index;
class Matrix;
class StatisticsRecord;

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
    // The packed position of (a, b): hi + lo x n - lo(lo + 1)/2 with
    // hi = max(a, b), lo = min(a, b). 0 while an error is pending.
    int linearIndex(int column, int row) const override;
    // storage + packed position; null for a position outside the order.
    double *elementAddress(int column, int row) const override;

    // --- Statistic operations of the sym (kept for the statistics services;
    // until they exist each answers error 156 and NA or nothing) ---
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

    // The order n (rows = columns = n).
    int order() const { return rowCount(); }
    // Order n, every stored element v; with keep (and a non-empty sym) the
    // old elements within both orders are put back, and an unchanged order
    // returns at once. The storage grows when it holds fewer than n(n+1)/2
    // doubles and never shrinks. Nothing while an error is pending; error 113
    // for a negative order, 4 when memory runs out.
    void resizeOrder(int n, double fillValue, bool keep);
    // The full square matrix: the target (resized to n x n when its shape
    // differs, nothing kept) or a new one; element (r, c) and (c, r) both take
    // the packed (r, c). Null on failure.
    Matrix *toMatrix(Matrix *target) const;
};

} // namespace zolvin
