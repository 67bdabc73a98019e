// dbl_array.h: `dblArray`, a light one-column array of doubles with the numeric interface.
#pragma once

#include "core/objects/object.h"
#include "numeric/matrix/vmatrix.h"

namespace zolvin {

// A one-column array of doubles for scratch work and as the base of result
// records of other subsystems. Its doubles are the payload of its block from
// the object allocator; it is not a named object (type code that of `object`).
class dblArray : public bufferObject, public vmatrix {
public:
    // length doubles, every one set to the value. A negative length sets
    // error 19 and leaves an empty array; error 4 when memory runs out.
    explicit dblArray(int length, double value = 0.0);

    // A new array with the other's length and values; null (nothing left
    // behind) on an error.
    static dblArray *copyOf(const dblArray &other);

    // --- The numeric interface ---
    // One column whose entry k is element origin + k.
    ColumnPointers columnPointers(int origin) const override;
    ColumnPointers vmatrixColumnPointers(int origin) const override;
    int columnCount() const override; // 1
    int rowCount() const override;    // the length
    // The element (first index when positive, else the second); null outside.
    double *elementAddress(int column, int row) const override;

    // The number of doubles.
    int length() const;
    // Reallocates to n doubles keeping the first min(n, old) values. False
    // with error 19 for a negative n or error 4 when memory runs out (the old
    // values then stay).
    [[nodiscard]] bool setLength(int n);
    // Every element set to the value.
    void fill(double value);
    // The first double; null without a block.
    double *values() const;
    // NA to the placeholder 1e-37, and back (a genuine 1e-37 becomes NA too).
    void replaceNAWithTiny();
    void replaceTinyWithNA();

private:
    mutable ColumnEntries column_; // the one column, rebuilt by columnPointers
};

} // namespace zolvin
