// type_codes.h: the object type codes, their names and the type filter of object lookups.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The type code every object answers (object slot `typeCode`). Codes 15 to 31
// have no name; 25 and 29 are used by the program runner and the dependency
// records, the others by the object classes.
enum ObjectTypeCode : int {
    typeObject = 0,
    typeSample = 1,
    typeFormula = 2,
    typeEquation = 3,
    typeGraph = 4,
    typeTable = 5,
    typeText = 6,
    typeProgram = 7,
    typeModel = 8,
    typeSystem = 9,
    typeVar = 10,
    typeString = 11,
    typePool = 12,
    typeSspace = 13,
    typeLogl = 14,
    typeAlias = 25,      // a subroutine argument standing for another object
    typePhantomDep = 29, // a placeholder for a missing referenced object
    typeDatabase = 32,
    typeWorkfile = 33,
    typeStringArray = 34,
    typeScalar = 35,
    typeMatrixFamily = 36, // as a filter: every code above 36 as well
    typeCoefList = 37,
    typeGroup = 38,
    typeMatVecList = 39,
    typeSym = 40,
    typeMatrix = 41,
    typeVector = 42,
    typeCoef = 43,
    typeSeries = 44,
    typeUndefined = 45,
};

// Number of entries in the type-name table (codes 0 to 45).
inline constexpr int typeNameCount = 46;

// The upper-case name of a type code ("SERIES" for 44); empty for codes 15 to
// 31 and for any code outside 0 to 45.
vstring typeName(int code);
// The same as a C text that lives as long as the program.
const char *typeNameText(int code);

// Whether a type filter lets an object of the given type code through: filter
// 0 accepts everything; otherwise the codes must be equal, except that filter
// 36 also accepts every code above 36 (the matrix family, groups and series)
// and filter 12 also accepts series (44) and groups (38).
bool typeFilterAccepts(int filter, int code);

} // namespace zolvin
