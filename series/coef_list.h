// coef_list.h: `coef_list`, the list of coefficient elements an estimator works with.
#pragma once

#include "series/var_list.h"

namespace zolvin {

// A list of coefficient elements (type code 37, "COEFLIST"): C(1), C(2), ...
// of the workfile's coefficient vector C, elements of other coefficient
// vectors, vectors, matrices and syms. A member's lag is the element's
// position in its object's data (0-based), its text the element as written
// or generated (C(3) for position 2). Through `var_list::getRow` and
// `var_list::setRow` the list reads and writes the current coefficient
// values as one vector.
class coef_list : public var_list {
public:
    // An empty list with room for n members.
    explicit coef_list(int n);
    // A list of the coefficient elements the text names (room 30, no
    // duplicates, nothing created): "C(1) C(2) C(2)" gives C(1) and C(2).
    // Errors of the items stay pending (6, 132, 216); the members added
    // before the failing item stay.
    explicit coef_list(const vstring &text);

    int typeCode() const override; // 37

    // Appends every blank-separated item of the text (`addMemberByName`,
    // the constant allowed); stops at the first error; without one the room
    // is shrunk to the count.
    void addNameList(const vstring &text, bool createIfMissing, bool allowDuplicates,
                     int autoSeriesMode);
    // Room for n members, then the elements C(start) ... C(start + n - 1) of
    // the coefficient vector C appended (no duplicates). Errors as
    // `addElementByName` (132 for an element beyond C's length).
    void addCoefficientRange(int n, int start);
};

} // namespace zolvin
