// matrix.h: `Matrix`, the full column-major matrix, with its column pointers.
#pragma once

#include "numeric/matrix/base_matrix.h"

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

    // Writes the shape words; a count of 0 becomes columns x rows when both
    // are positive. Nothing while an error is pending.
    void setDimensions(int columns, int rows, int count);
    // Column c (0 <= c < columns) as a span of rows doubles.
    std::span<double> column(int c) const;
    // 1 when square and every pair (j, i), (i, j) agrees within 1e-10 x (|a| + 1)
    // (a pair with NA never disagrees); else 0.
    int isSymmetric() const;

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
