// dense_matrix_test.cpp: the dense work matrix's (column, row) order, its products and its copies
// to and from matrix objects, against products worked by hand.
#include "numeric/matrix/dense_matrix.h"

#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

// A matrix of the given shape from its rows as written on paper.
DenseMatrix fromRows(int rows, int columns, const std::vector<double> &byRows)
{
    DenseMatrix made(columns, rows);
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col)
            made(col, row) = byRows[static_cast<std::size_t>(row * columns + col)];
    return made;
}

TEST(DenseMatrix, ProductsTransposeAndIdentityByHand)
{
    // A = [1 2 3; 4 5 6] (2 x 3), B = [1 0; 0 2; -1 1] (3 x 2):
    // A B = [1-3, 4+3; 4-6, 10+6] = [-2 7; -2 16].
    const DenseMatrix a = fromRows(2, 3, {1, 2, 3, 4, 5, 6});
    const DenseMatrix b = fromRows(3, 2, {1, 0, 0, 2, -1, 1});
    EXPECT_EQ(a.columns, 3);
    EXPECT_EQ(a.rows, 2);
    EXPECT_EQ(a.values, (std::vector<double>{1, 4, 2, 5, 3, 6})); // column after column
    const DenseMatrix ab = denseProduct(a, b);
    EXPECT_EQ(ab.values, fromRows(2, 2, {-2, 7, -2, 16}).values);
    // A'A = [17 22 27; 22 29 36; 27 36 45], through the transpose flag and the transpose.
    const DenseMatrix ata = fromRows(3, 3, {17, 22, 27, 22, 29, 36, 27, 36, 45});
    EXPECT_EQ(denseProduct(a, a, true).values, ata.values);
    EXPECT_EQ(denseProduct(denseTranspose(a), a).values, ata.values);
    EXPECT_EQ(denseTranspose(a).values, fromRows(3, 2, {1, 4, 2, 5, 3, 6}).values);
    EXPECT_EQ(denseProduct(denseIdentity(2), a).values, a.values);
    EXPECT_EQ(denseIdentity(0).values.size(), 0U);
    // [1 2] (x) [0 1; 1 0] = [0 1 0 2; 1 0 2 0].
    const DenseMatrix k = denseKronecker(fromRows(1, 2, {1, 2}), fromRows(2, 2, {0, 1, 1, 0}));
    EXPECT_EQ(k.columns, 4);
    EXPECT_EQ(k.rows, 2);
    EXPECT_EQ(k.values, fromRows(2, 4, {0, 1, 0, 2, 1, 0, 2, 0}).values);
}

TEST(DenseMatrix, CopiesToAndFromAMatrixKeepElementPlaces)
{
    clearError();
    Matrix m(3, 2); // 3 columns, 2 rows
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row)
            *m.elementAddress(col, row) = 10 * row + col;
    const DenseMatrix dense = denseFromMatrix(m);
    EXPECT_EQ(dense.columns, 3);
    EXPECT_EQ(dense.rows, 2);
    EXPECT_EQ(dense(2, 1), 12.0);
    Matrix target;
    storeDense(denseTranspose(dense), target);
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(target.columnCount(), 2);
    EXPECT_EQ(target.rowCount(), 3);
    EXPECT_EQ(*target.elementAddress(1, 2), 12.0);
    EXPECT_EQ(*target.elementAddress(0, 2), 2.0);
}

} // namespace
} // namespace zolvin
