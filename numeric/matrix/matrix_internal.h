// matrix_internal.h: helpers shared by the matrix classes' own files.
#pragma once

#include <cstdint>

namespace zolvin {

struct KeywordEntry;

// The keyword table of the views and procedures of the matrix kinds
// (matrix_views.cpp).
const KeywordEntry *matrixKeywords();

namespace matrix_internal {

// Sets error 156 "Bad argument to function": the operation is not offered.
void setNotOffered();
// Sets error 117 "Submatrix extracted from non matrix / vector".
void setNotAMatrix();
// Sets error 950 "is not available in this version" with the operation as
// subject: a statistic slot kept for the statistics services, not built yet.
void setNotBuilt(const char *operation);

// The packed position of (row, column), either triangle, in a sym of order n.
inline std::int64_t symPackedIndex(int row, int column, int n)
{
    const std::int64_t hi = row > column ? row : column;
    const std::int64_t lo = row > column ? column : row;
    return hi + lo * n - lo * (lo + 1) / 2;
}

} // namespace matrix_internal
} // namespace zolvin
