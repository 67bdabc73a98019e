// dense_matrix.cpp: the products of the dense work matrix and its copies to and from matrix
// objects.
#include "numeric/matrix/dense_matrix.h"

#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"

namespace zolvin {

// Builds each result in a new matrix sized up front, so operands are only read and the same matrix
// may be passed twice, as in a'a. Constructors and element calls take the column first, so a rows
// x columns result is made as (columns, rows). The matrix object copies go element by element
// through elementAddress, and only storeDense consults the error state.
DenseMatrix denseIdentity(int n)
{
    DenseMatrix result(n, n);
    for (int i = 0; i < n; ++i)
        result(i, i) = 1.0;
    return result;
}

DenseMatrix denseProduct(const DenseMatrix &a, const DenseMatrix &b, bool transposeA)
{
    const int rows = transposeA ? a.columns : a.rows;
    const int inner = transposeA ? a.rows : a.columns;
    DenseMatrix result(b.columns, rows);
    for (int col = 0; col < b.columns; ++col)
        for (int k = 0; k < inner; ++k) {
            // Each b element scales a whole column of a into the result column. With a = [1 2 3; 4
            // 5 6] and b's column (1, 0, -1), the result is (1, 4) - (3, 6) = (-2, -2).
            const double factor = b(col, k);
            if (factor == 0.0)
                continue;
            for (int row = 0; row < rows; ++row)
                result(col, row) += (transposeA ? a(row, k) : a(k, row)) * factor;
        }
    return result;
}

DenseMatrix denseTranspose(const DenseMatrix &a)
{
    DenseMatrix result(a.rows, a.columns);
    for (int col = 0; col < a.columns; ++col)
        for (int row = 0; row < a.rows; ++row)
            result(row, col) = a(col, row);
    return result;
}

DenseMatrix denseKronecker(const DenseMatrix &a, const DenseMatrix &b)
{
    DenseMatrix result(a.columns * b.columns, a.rows * b.rows);
    for (int aCol = 0; aCol < a.columns; ++aCol)
        for (int aRow = 0; aRow < a.rows; ++aRow) {
            const double left = a(aCol, aRow);
            // Each element of a scales a full copy of b. For [1 2] (x) [0 1; 1 0], aCol 1, bCol 0,
            // bRow 1 writes column 1 x 2 + 0 = 2, row 1, with 2 x 1 = 2.
            for (int bCol = 0; bCol < b.columns; ++bCol)
                for (int bRow = 0; bRow < b.rows; ++bRow)
                    result(aCol * b.columns + bCol, aRow * b.rows + bRow) = left * b(bCol, bRow);
        }
    return result;
}

DenseMatrix denseFromMatrix(const Matrix &m)
{
    DenseMatrix result(m.columnCount(), m.rowCount());
    for (int col = 0; col < m.columnCount(); ++col)
        for (int row = 0; row < m.rowCount(); ++row)
            result(col, row) = *m.elementAddress(col, row);
    return result;
}

void storeDense(const DenseMatrix &dense, Matrix &target)
{
    target.resize(dense.columns, dense.rows, 0.0, false);
    // Stops for an error pending beforehand as well as for a failed resize. In both cases the
    // target may still have its old shape, which the loops below must not index by dense's.
    if (errorPending())
        return;
    for (int col = 0; col < dense.columns; ++col)
        for (int row = 0; row < dense.rows; ++row)
            *target.elementAddress(col, row) = dense(col, row);
}

} // namespace zolvin
