// schur_test.cpp: the real Schur form (U S U' gives A back, S quasi-triangular, eigenvalues in
// place) and the matrix product.
#include "platform/linalg/schur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zolvin::platform::lapack {
namespace {

TEST(RealSchur, ReconstructsTheMatrix)
{
    // Eigenvalues 2 and the pair 0.5 +- 0.5i (by hand: the lower 2 x 2 block has trace 1 and
    // determinant 0.5).
    const int n = 3;
    const std::vector<double> a = {2, 0, 0, 1, 0.5, -0.5, 3, 0.5, 0.5}; // column-major
    std::vector<double> s = a, u(9), wr(3), wi(3);
    ASSERT_TRUE(realSchur(n, s.data(), u.data(), wr.data(), wi.data()));
    std::vector<double> us(9), back(9);
    multiply(false, false, n, n, n, 1.0, u.data(), n, s.data(), n, 0.0, us.data(), n);
    multiply(false, true, n, n, n, 1.0, us.data(), n, u.data(), n, 0.0, back.data(), n);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(back[i], a[i], 1e-14) << i;
    // Below the subdiagonal S is zero; the eigenvalues are those above, in some order.
    EXPECT_EQ(s[2], 0.0);
    double realSum = 0, modulusProduct = 1;
    for (int i = 0; i < 3; ++i) {
        realSum += wr[i];
        modulusProduct *= std::hypot(wr[i], wi[i]);
    }
    EXPECT_NEAR(realSum, 3.0, 1e-14);
    EXPECT_NEAR(modulusProduct, 1.0, 1e-14);
}

TEST(RealSchur, RefusesNaAndTakesEmpty)
{
    std::vector<double> s = {1, std::numeric_limits<double>::quiet_NaN(), 0, 1};
    std::vector<double> u(4), wr(2), wi(2);
    EXPECT_FALSE(realSchur(2, s.data(), u.data(), wr.data(), wi.data()));
    EXPECT_TRUE(realSchur(0, nullptr, nullptr, nullptr, nullptr));
}

TEST(MatrixProduct, TransposesAndEmptyInner)
{
    const std::vector<double> a = {1, 2, 3, 4}; // [[1, 3], [2, 4]]
    std::vector<double> c(4, 7.0);
    multiply(true, false, 2, 2, 2, 1.0, a.data(), 2, a.data(), 2, 0.0, c.data(), 2);
    // A'A = [[5, 11], [11, 25]].
    EXPECT_EQ(c, (std::vector<double>{5, 11, 11, 25}));
    multiply(false, false, 2, 2, 0, 1.0, a.data(), 2, a.data(), 2, 0.0, c.data(), 2);
    EXPECT_EQ(c, (std::vector<double>{0, 0, 0, 0}));
}

TEST(GeneralSolve, SolvesAndEstimatesTheCondition)
{
    // A = [[4, 1], [2, 3]] (column-major below): A^-1 = [[3, -1], [-2, 4]] / 10, so X = A^-1 B
    // for B = I is the inverse, and the 1-norm condition is 6 x 0.5 = 3 (by hand; the
    // estimate is exact for order 2).
    std::vector<double> a = {4, 2, 1, 3}, b = {1, 0, 0, 1};
    double rcond = 0;
    ASSERT_TRUE(solveGeneral(2, a.data(), 2, b.data(), rcond));
    const std::vector<double> inverse = {0.3, -0.2, -0.1, 0.4};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(b[i], inverse[i], 1e-15) << i;
    EXPECT_NEAR(rcond, 1 / 3.0, 1e-15);
    // Singular, NA, empty.
    std::vector<double> singular = {1, 2, 2, 4},
                        nan = {1, std::numeric_limits<double>::quiet_NaN(), 0, 1};
    EXPECT_FALSE(solveGeneral(2, singular.data(), 2, b.data(), rcond));
    EXPECT_FALSE(solveGeneral(2, nan.data(), 2, b.data(), rcond));
    EXPECT_TRUE(solveGeneral(0, nullptr, 0, nullptr, rcond));
}

} // namespace
} // namespace zolvin::platform::lapack
