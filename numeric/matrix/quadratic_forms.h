// quadratic_forms.h: the error codes of the quadratic forms and the column means of a data object
// over a sample. The forms and transforms themselves (x'Ax, B'AB, BAB', the sandwich BAB of two
// syms, correlations, identities, unit vectors, the in-place transpose and the sym inverse in a
// work sym) are members of the matrix classes, defined in quadratic_forms.cpp.
#pragma once

namespace zolvin {

class dblArray;
class sample;
class vmatrix;

// The detail text of every size or squareness failure of a quadratic form.
inline constexpr const char *quadraticFormDetail = "in quadratic form";

// means_i = (sum of X(i, t) over the included observations t of the sample) /
// d for i < min(X's columns, means' length), entry t of a column being
// observation t; d is the sample's included count when at least 2, else 1.
// Nothing without means or sample, or while an error is pending. NA in a
// column makes its mean NA.
void computeColumnMeans(const vmatrix &x, dblArray *means, const sample *smpl);

} // namespace zolvin
