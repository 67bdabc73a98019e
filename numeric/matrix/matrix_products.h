// matrix_products.h: the error codes of the matrix products and arithmetic, the block length of
// moment matrices and the report of an operand that could not be converted.
#pragma once

namespace zolvin {

class object;

// The products themselves are members of the matrix classes
// (`BaseMatrix::applyBinaryOperator`, `Matrix::crossProduct`,
// `TriangularMatrix::computeMomentMatrix`, `Vector::innerProduct` ...); they are
// defined in matrix_products.cpp and moment_matrices.cpp.

// The observations a moment matrix of k columns gathers per block: 2048 / k
// (integer division), at least 1, so that a block holds about 2,048 values.
int momentBlockLength(int columns);

// The type mismatch of an operator whose operand could not be converted:
// error 172 "multiplied by" for '*', 170 "added to" for '+', 171 "subtracted
// from" for '-', with the left operand's type name as subject and the right
// one's in lower case as detail.
void reportOperatorMismatch(char op, const object &left, const object &right);

} // namespace zolvin
