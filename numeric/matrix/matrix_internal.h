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

} // namespace matrix_internal
} // namespace zolvin
