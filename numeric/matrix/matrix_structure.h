// matrix_structure.h: diagonal matrices built from the elements of a matrix-like object.
// The structural operations themselves (columns, rows, vec, vech, sub-matrices,
// appending, element-wise functions) are members declared with their classes.
#pragma once

namespace zolvin {

class Matrix;
class nvMatrix;

// A new m x m matrix of zeros, m = n + |k| with n the stored element count of
// v, holding v's elements in storage order on diagonal k: element i at row i,
// column k + i for k >= 0, at row |k| + i, column i for k < 0. Error 117 for
// an object without stored elements; error 4 "Out of memory" with the detail
// " - Main Diagonal." when the matrix cannot be made. Null on failure and at
// once while an error is pending.
Matrix *makeDiagonalMatrix(const nvMatrix &v, int k);

} // namespace zolvin
