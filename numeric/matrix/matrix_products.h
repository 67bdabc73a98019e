// matrix_products.h: the error codes of the matrix products and arithmetic, the block length of
// moment matrices and the report of an operand that could not be converted.
#pragma once

namespace zolvin {

class object;

// The products themselves are members of the matrix classes
// (`BaseMatrix::applyBinaryOperator`, `Matrix::crossProduct`,
// `TriangularMatrix::computeMomentMatrix`, `Vector::innerProduct` ...); they are
// defined in matrix_products.cpp and moment_matrices.cpp.
namespace matrix_errors {
inline constexpr int momentSize = 16;        // "Matrix size mismatch"
inline constexpr int kroneckerOperand = 114; // "Invalid operand for Kronecker"
inline constexpr int sizeMismatch = 127;     // "Sizes do not match in matrix function"
inline constexpr int addedTo = 170;          // "added to"
inline constexpr int subtractedFrom = 171;   // "subtracted from"
inline constexpr int multipliedBy = 172;     // "multiplied by"
} // namespace matrix_errors

// The observations a moment matrix of k columns gathers per block: 2048 / k
// (integer division), at least 1, so that a block holds about 2,048 values.
int momentBlockLength(int columns);

// The type mismatch of an operator whose operand could not be converted:
// error 172 "multiplied by" for '*', 170 "added to" for '+', 171 "subtracted
// from" for '-', with the left operand's type name as subject and the right
// one's in lower case as detail.
void reportOperatorMismatch(char op, const object &left, const object &right);

} // namespace zolvin
