// vec_operators.cpp: the duplication, elimination and commutation matrices.
#include "numeric/matrix/vec_operators.h"

#include "numeric/matrix/matrix.h"

namespace zolvin {

// Builds 0/1 matrices that rearrange stacked elements, each resized to zeros before its ones are
// placed. Here column vech gets a one per mirrored position: for n = 2, column 1 has ones in rows
// 1 and 2.
void duplicationMatrix(int n, Matrix &result)
{
    result.resize(n * (n + 1) / 2, n * n, 0.0, false);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row) {
            const int vech = vechIndex(row, col, n);
            *result.elementAddress(vech, vecIndex(row, col, n)) = 1.0;
            *result.elementAddress(vech, vecIndex(col, row, n)) = 1.0;
        }
}

// For n = 2 the three rows pick vec positions 0, 1 and 3.
void eliminationMatrix(int n, Matrix &result)
{
    result.resize(n * n, n * (n + 1) / 2, 0.0, false);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *result.elementAddress(vecIndex(row, col, n), vechIndex(row, col, n)) = 1.0;
}

// Diagonal positions map to themselves.
void commutationMatrix(int n, Matrix &result)
{
    result.resize(n * n, n * n, 0.0, false);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            *result.elementAddress(vecIndex(i, j, n), vecIndex(j, i, n)) = 1.0;
}

} // namespace zolvin
