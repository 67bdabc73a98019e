// vec_operators.h: the duplication, elimination and commutation matrices that turn vec, vech and
// transposes into one another.
#pragma once

namespace zolvin {

class Matrix;

// Element (row r, column c), r >= c, of an n x n matrix: its index in vech
// (the lower triangle stacked column by column) and in vec (the columns stacked).
inline int vechIndex(int row, int column, int n)
{
    return column * n - column * (column - 1) / 2 + (row - column);
}
inline int vecIndex(int row, int column, int n)
{
    return row + n * column;
}

// D (n^2 x n(n+1)/2): vec(S) = D vech(S) for a symmetric S.
void duplicationMatrix(int n, Matrix &result);
// E (n(n+1)/2 x n^2): vech(A) = E vec(A); E(vech (r, c), vec (r, c)) = 1, r >= c.
void eliminationMatrix(int n, Matrix &result);
// K (n^2 x n^2): vec(A') = K vec(A) for an n x n A.
void commutationMatrix(int n, Matrix &result);

} // namespace zolvin
