// vec_operators_test.cpp: the duplication, elimination and commutation matrices turn vech, vec
// and transposes into one another.
#include "numeric/matrix/vec_operators.h"

#include "numeric/matrix/matrix.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

// y = M x for a matrix and plain vectors.
std::vector<double> times(const Matrix &m, const std::vector<double> &x)
{
    std::vector<double> y(static_cast<std::size_t>(m.rowCount()), 0.0);
    for (int col = 0; col < m.columnCount(); ++col)
        for (int row = 0; row < m.rowCount(); ++row)
            y[static_cast<std::size_t>(row)] +=
                *m.elementAddress(col, row) * x[static_cast<std::size_t>(col)];
    return y;
}

TEST(VecOperators, TurnVechVecAndTransposeIntoOneAnother)
{
    for (int n : {1, 2, 4}) {
        // A(r, c) = 10 r + c, and the symmetric S(r, c) = A(max, min).
        std::vector<double> vecA;
        std::vector<double> vecAt;
        std::vector<double> vecS;
        std::vector<double> vechS;
        for (int c = 0; c < n; ++c)
            for (int r = 0; r < n; ++r) {
                vecA.push_back(10 * r + c);
                vecAt.push_back(10 * c + r);
                vecS.push_back(r >= c ? 10 * r + c : 10 * c + r);
                if (r >= c)
                    vechS.push_back(10 * r + c);
            }
        Matrix d;
        Matrix e;
        Matrix k;
        duplicationMatrix(n, d);
        eliminationMatrix(n, e);
        commutationMatrix(n, k);
        EXPECT_EQ(d.rowCount(), n * n);
        EXPECT_EQ(d.columnCount(), n * (n + 1) / 2);
        EXPECT_EQ(times(d, vechS), vecS) << n;
        EXPECT_EQ(times(e, vecS), vechS) << n;
        EXPECT_EQ(times(k, vecA), vecAt) << n;
        // Positions as the comments give them: (2, 1) of a 4 x 4 matrix.
        if (n == 4) {
            EXPECT_EQ(vechIndex(2, 1, 4), 5);
            EXPECT_EQ(vecIndex(2, 1, 4), 6);
        }
    }
}

} // namespace
} // namespace zolvin
