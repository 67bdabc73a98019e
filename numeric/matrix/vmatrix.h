// vmatrix.h: the two-dimensional numeric interface through which numerical code reads
// column-organised numbers (matrices, series, groups, scratch arrays), and its column pointers.
#pragma once

#include "core/text/vstring.h"

#include <cstddef>
#include <span>

namespace zolvin {

// One column as `columnPointers` gives it: entry k is start[k + shift]. The
// start is always a real address (the column's first stored element, or null
// for an empty column); the shift carries the origin, so 1-based or
// observation-based numbering never forms a pointer outside the storage.
struct ColumnEntries {
    double *start = nullptr;  // the column's first stored element
    std::ptrdiff_t shift = 0; // stored position of entry 0

    double &operator[](std::ptrdiff_t entry) const { return start[entry + shift]; }
    double *address(std::ptrdiff_t entry) const { return start + (entry + shift); }
};

// The columns of an object as one array, entry k of column c addressing the
// element of logical row origin + k (logical row = stored row + the object's
// row origin; for a list of lagged series, the observation + the member's
// lag). The array holds each column's start and its shift for origin 0, which
// change only when the object is resized; the origin is kept here, so arrays
// asked for with different origins stay valid side by side. An empty (null)
// array stands for a failure. The array belongs to the object that made it.
class ColumnPointers {
public:
    ColumnPointers() = default;
    ColumnPointers(std::span<const ColumnEntries> columns, std::ptrdiff_t origin)
        : columns_(columns), origin_(origin), valid_(true)
    {
    }

    // False for the failure answer.
    explicit operator bool() const { return valid_; }
    int columnCount() const { return static_cast<int>(columns_.size()); }
    ColumnEntries operator[](int column) const
    {
        return {columns_[column].start, columns_[column].shift + origin_};
    }

private:
    std::span<const ColumnEntries> columns_; // one entry per column, for origin 0
    std::ptrdiff_t origin_ = 0;              // added to every column's shift
    bool valid_ = false;                     // false for the failure answer
};

// The numeric interface of anything viewable as columns of doubles; column
// index first, row index second throughout. The defaults answer as an object
// that offers no data: error 200 for the data operations.
class vmatrix {
public:
    vmatrix() = default;
    virtual ~vmatrix() = default;
    vmatrix(const vmatrix &) = delete;
    vmatrix &operator=(const vmatrix &) = delete;

    // The columns with entry k of each at logical row origin + k. Default:
    // error 200, null.
    virtual ColumnPointers columnPointers(int origin) const;
    // The same, reached through the owning class. Default: error 200, null.
    virtual ColumnPointers vmatrixColumnPointers(int origin) const;
    // Numbers of columns and rows. Default: error 200, 0.
    virtual int columnCount() const;
    virtual int rowCount() const;
    // True when 0 <= column < columns and 0 <= row < rows; otherwise false,
    // and with report error 119 "Matrix-Vector index is out of range".
    virtual bool checkIndex(int column, int row, bool report) const;
    // The logical index of the first stored row. Default: 0.
    virtual int rowOrigin() const;
    // The most negative and the largest column lag (lists of lagged series).
    // Default: 0.
    virtual int smallestLag() const;
    virtual int largestLag() const;
    // The lag applied to a column. Default: 0.
    virtual int columnLag(int column) const;
    // The label of a column. Default: "C" followed by column + 1.
    virtual vstring columnLabel(int column) const;
    // The address of one element, or null. Default: entry row of the column
    // from columnPointers(0); null when the object has no such column.
    virtual double *elementAddress(int column, int row) const;
};

// The double at the object's element address; NA while an error is pending or
// when the address is null.
double elementValue(const vmatrix &matrix, int column, int row);

} // namespace zolvin
