// simulation_coef_test.cpp: the repacked Cholesky factor and the coefficient draws mean + L z
// against hand-factored covariances, and the dropped covariance that is not positive definite.
#include "equation/simulation_coef.h"

#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolvin {
namespace {

class SimulationCoefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        selectRandomGenerator(mersenneTwisterType);
    }
    void TearDown() override { clearError(); }

    static std::unique_ptr<TriangularMatrix> sym(int n, const std::vector<double> &lower)
    {
        auto s = std::make_unique<TriangularMatrix>(n);
        std::size_t k = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
                *s->elementAddress(j, i) = lower[k++];
        return s;
    }
    // The next n standard normal draws after seeding.
    static std::vector<double> normals(int seed, int n)
    {
        seedRandomGenerator(seed);
        std::vector<double> z;
        for (int i = 0; i < n; ++i)
            z.push_back(drawStandardNormal());
        return z;
    }
};

TEST_F(SimulationCoefTest, DrawsMeanPlusFactorTimesNormals)
{
    // One coefficient, estimate 2, variance 0.25: L = 0.5.
    SimulationCoef one(1);
    *one.elementAddress(0, 0) = 2.0;
    one.setCovariance(sym(1, {0.25}));
    ASSERT_TRUE(one.hasFactor());
    const std::vector<double> z1 = normals(99, 3);
    seedRandomGenerator(99);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(one.draw(), 0);
        EXPECT_DOUBLE_EQ(*one.elementAddress(0, 0), 2.0 + 0.5 * z1[static_cast<std::size_t>(i)]);
    }
    one.restoreMean();
    EXPECT_EQ(*one.elementAddress(0, 0), 2.0);

    // [[4, 2], [2, 2]]: L = [[2, 0], [1, 1]], stored row by row from the last
    // row as 1, 1, 2; c1 = m1 + z0 + z1, c0 = m0 + 2 z0.
    SimulationCoef two(2);
    *two.elementAddress(0, 0) = 10.0;
    *two.elementAddress(0, 1) = -3.0;
    two.setCovariance(sym(2, {4, 2, 2}));
    ASSERT_TRUE(two.hasFactor());
    const double *packed = two.factor()->storage();
    EXPECT_EQ(std::vector<double>(packed, packed + 3), (std::vector<double>{1, 1, 2}));
    EXPECT_EQ(two.lowerFactor(1, 0), 1.0);
    EXPECT_EQ(two.lowerFactor(0, 0), 2.0);
    const std::vector<double> z2 = normals(5, 2);
    seedRandomGenerator(5);
    ASSERT_EQ(two.draw(), 0);
    EXPECT_DOUBLE_EQ(*two.elementAddress(0, 0), 10.0 + 2 * z2[0]);
    EXPECT_DOUBLE_EQ(*two.elementAddress(0, 1), -3.0 + z2[0] + z2[1]);
    two.restoreMean();
    EXPECT_EQ(*two.elementAddress(0, 0), 10.0);
    EXPECT_EQ(*two.elementAddress(0, 1), -3.0);
}

TEST_F(SimulationCoefTest, CovarianceNotPositiveDefiniteLeavesTheEstimates)
{
    for (const std::vector<double> &lower :
         {std::vector<double>{1, 1, 1}, std::vector<double>{1, 2, 1}}) {
        SimulationCoef c(2);
        *c.elementAddress(0, 0) = 1.5;
        *c.elementAddress(0, 1) = 2.5;
        c.setCovariance(sym(2, lower));
        EXPECT_FALSE(errorPending());
        EXPECT_FALSE(c.hasFactor());
        EXPECT_EQ(c.draw(), -1);
        c.restoreMean();
        EXPECT_EQ(*c.elementAddress(0, 0), 1.5);
        EXPECT_EQ(*c.elementAddress(0, 1), 2.5);
    }
    // A plain coefficient vector never draws.
    coefficient plain(2);
    EXPECT_EQ(plain.draw(), -1);
    // An error pending stops a draw.
    SimulationCoef held(1);
    held.setCovariance(sym(1, {1.0}));
    setErrorCode(errNearSingular);
    EXPECT_EQ(held.draw(), -1);
    clearError();
}

} // namespace
} // namespace zolvin
