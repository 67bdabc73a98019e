// type_codes.cpp: the type-name table and the type filter.
#include "core/objects/type_codes.h"

namespace zolvin {

namespace {

// Indexed by type code; messages show these names in lower case.
// clang-format off
constexpr const char* typeNames[typeNameCount] = {
    "OBJECT", "SAMPLE", "FORMULA", "EQUATION", "GRAPH", "TABLE", "TEXT", "PROGRAM",  // 0-7
    "MODEL", "SYSTEM", "VAR", "STRING", "POOL", "SSPACE", "LOGL",                    // 8-14
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",              // 15-31
    "DATABASE", "WORKFILE", "STRINGARRAY", "SCALAR", "MATRIX", "COEFLIST",           // 32-37
    "GROUP", "MATVECLIST", "SYM", "MATRIX", "VECTOR", "COEF", "SERIES", "UNDEFINED", // 38-45
};
// clang-format on

} // namespace

const char *typeNameText(int code)
{
    if (code < 0 || code >= typeNameCount)
        return "";
    return typeNames[code];
}

vstring typeName(int code)
{
    return vstring(typeNameText(code));
}

bool typeFilterAccepts(int filter, int code)
{
    if (filter == 0 || filter == code)
        return true;
    if (filter == typeMatrixFamily)
        return code > typeMatrixFamily;
    if (filter == typePool)
        return code == typeSeries || code == typeGroup;
    return false;
}

} // namespace zolvin
