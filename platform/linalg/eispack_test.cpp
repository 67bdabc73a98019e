// eispack_test.cpp: the EISPACK contracts of balanc, elmhes and hqr.
#include "platform/linalg/eispack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zolvin::platform::eispack {
namespace {

TEST(Eispack, ElmhesEliminatesWithRowAndColumnInterchange)
{
    // A = [[1,2,3],[4,5,6],[7,8,10]], column-major. By hand (EISPACK elmhes):
    // pivot 7 in row 3 -> rows and columns 2, 3 exchanged, giving
    // [[1,3,2],[7,10,8],[4,6,5]]; multiplier y = 4/7 stored at (3,1); row 3
    // becomes (., 6 - 40/7, 5 - 32/7) = (., 2/7, 3/7); column 2 gains y x
    // column 3: (3 + 8/7, 10 + 32/7, 2/7 + 12/49) = (29/7, 102/7, 26/49).
    std::vector<double> a = {1, 4, 7, 2, 5, 8, 3, 6, 10};
    std::vector<std::int32_t> interchanges(3, -1);
    elmhes(3, 3, 1, 3, a.data(), interchanges.data());
    const double expected[] = {1, 7, 4.0 / 7, 29.0 / 7, 102.0 / 7, 26.0 / 49, 2, 8, 3.0 / 7};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], expected[i], 1e-14) << "element " << i;
    EXPECT_EQ(interchanges[1], 3);
    EXPECT_EQ(interchanges[0], -1); // positions outside low+1..igh untouched
}

TEST(Eispack, BalancIsolatesTriangularPartAndScalesByPowersOfTwo)
{
    // An upper triangular matrix is all isolated: low = igh for the permuted
    // order and the eigenvalues are the diagonal.
    std::vector<double> triangular = {2, 0, 0, 1, -3, 0, 4, 5, 0.5};
    std::vector<double> scale(3);
    std::int32_t low = 0, igh = 0;
    balanc(3, 3, triangular.data(), low, igh, scale.data());
    EXPECT_EQ(low, igh);
    // [[1, 1024],[1/1024, 1]]: nothing to isolate; the scale factors are
    // powers of two.
    std::vector<double> skewed = {1, 1.0 / 1024, 1024, 1};
    std::vector<double> factors(2);
    balanc(2, 2, skewed.data(), low, igh, factors.data());
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 2);
    for (double f : factors) {
        int exponent = 0;
        EXPECT_EQ(std::frexp(f, &exponent), 0.5) << f;
    }
    // Before: off-diagonal magnitudes 1024 and 1/1024. After: D^-1 A D with
    // radix-2 steps stops once column and row norm are within a factor of
    // the squared radix, 4.
    const double ratio = std::fabs(skewed[2]) / std::fabs(skewed[1]);
    EXPECT_LE(ratio, 4.0);
    EXPECT_GE(ratio, 0.25);
    // The product of the off-diagonal pair is invariant under diagonal scaling.
    EXPECT_DOUBLE_EQ(skewed[1] * skewed[2], 1.0);
}

TEST(Eispack, NAIsRefusedWithoutStopping)
{
    const double na = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> a = {1, na, 2, 3};
    std::vector<double> scale(2, 0.0);
    std::int32_t low = 0, igh = 0;
    balanc(2, 2, a.data(), low, igh, scale.data());
    EXPECT_EQ(low, 1);
    EXPECT_EQ(igh, 2);
    EXPECT_EQ(scale[0], 1.0);
    EXPECT_EQ(a[2], 2.0); // untouched
    std::vector<double> wr(2, 0.0), wi(2, 0.0);
    std::int32_t ierr = 0;
    hqr(2, 2, 1, 2, a.data(), wr.data(), wi.data(), ierr);
    EXPECT_EQ(ierr, 2);
    EXPECT_TRUE(std::isnan(wr[0]) && std::isnan(wi[1]));
}

TEST(Eispack, HqrIgnoresMultipliersBelowSubdiagonal)
{
    // Hessenberg [[1,2,3],[4,5,6],[0,7,8]] with garbage 99 at (3,1), where
    // elmhes leaves a multiplier. The eigenvalues must sum to the trace 14
    // and multiply to the determinant 1(40 - 42) - 2(32 - 0) + 3(28 - 0) = 18.
    std::vector<double> h = {1, 4, 99, 2, 5, 7, 3, 6, 8};
    std::vector<double> wr(3), wi(3);
    std::int32_t ierr = -1;
    hqr(3, 3, 1, 3, h.data(), wr.data(), wi.data(), ierr);
    ASSERT_EQ(ierr, 0);
    double sum = 0, productRe = 1, productIm = 0;
    for (int i = 0; i < 3; ++i) {
        sum += wr[i];
        const double re = productRe * wr[i] - productIm * wi[i];
        productIm = productRe * wi[i] + productIm * wr[i];
        productRe = re;
    }
    EXPECT_NEAR(sum, 14.0, 1e-12);
    EXPECT_NEAR(productRe, 18.0, 1e-11);
    EXPECT_NEAR(productIm, 0.0, 1e-11);
}

} // namespace
} // namespace zolvin::platform::eispack
