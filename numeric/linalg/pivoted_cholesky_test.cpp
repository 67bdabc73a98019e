// pivoted_cholesky_test.cpp: the pivot-ratio Cholesky in double and long double, stopping at or
// dropping a failing column, its substitutions, and the least-squares factor built on it.
#include "numeric/linalg/pivoted_cholesky.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace zolvin {
namespace {

class PivotedCholeskyTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override
    {
        (void)platform::takeBreakRequest();
        clearError();
    }
};

// A packed lower triangle of order n in Real from its rows: (0,0), (1,0),
// (1,1), (2,0), ...
template <typename Real> std::vector<Real> packedFromRows(int n, const std::vector<double> &rowWise)
{
    std::vector<Real> packed(static_cast<std::size_t>(n) * (n + 1) / 2);
    std::size_t next = 0;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col <= row; ++col)
            packed[packedIndex(row, col, n)] = static_cast<Real>(rowWise[next++]);
    return packed;
}

// The packed Gram matrix X'X of the columns, in Real.
template <typename Real>
std::vector<Real> gramMatrix(const std::vector<std::vector<double>> &columns)
{
    const int p = static_cast<int>(columns.size());
    std::vector<Real> packed(static_cast<std::size_t>(p) * (p + 1) / 2);
    for (int col = 0; col < p; ++col)
        for (int row = col; row < p; ++row) {
            double sum = 0.0;
            for (std::size_t obs = 0; obs < columns[col].size(); ++obs)
                sum += columns[col][obs] * columns[row][obs];
            packed[packedIndex(row, col, p)] = static_cast<Real>(sum);
        }
    return packed;
}

// A = L L' with L = [[2,0,0],[1,3,0],[-1,1,2]] (worked by hand).
const std::vector<double> knownProduct = {4, 2, 10, -2, 2, 6};
const std::vector<double> knownFactor = {2, 1, 3, -1, 1, 2};

// The known product factors exactly in Real, alone and as the block 1..3 of
// an order-4 sym whose column 0 (a right-hand side) the factorisation leaves.
template <typename Real> void expectKnownFactor()
{
    std::vector<Real> a = packedFromRows<Real>(3, knownProduct);
    double smallest = 0.0;
    EXPECT_EQ(factorPivotRatioCholesky(a.data(), 3, 0, 1e-11, nullptr, &smallest), -1);
    EXPECT_EQ(a, packedFromRows<Real>(3, knownFactor));
    // Pivot ratios 4/4, 9/10, 4/6: the smallest is 2/3.
    EXPECT_DOUBLE_EQ(smallest, 4.0 / 6.0);

    std::vector<Real> augmented = packedFromRows<Real>(4, {7, 8, 4, 9, 2, 10, 5, -2, 2, 6});
    EXPECT_EQ(factorPivotRatioCholesky(augmented.data(), 4, 1, 1e-11, nullptr, nullptr), -1);
    EXPECT_EQ(augmented, packedFromRows<Real>(4, {7, 8, 2, 9, 1, 3, 5, -1, 1, 2}));
}

TEST_F(PivotedCholeskyTest, FactorsAKnownProductInBothPrecisions)
{
    expectKnownFactor<double>();
    expectKnownFactor<long double>();
    EXPECT_FALSE(errorPending());
}

// x3 = 2 x1 (collinear), x2 independent: dropping x3's column leaves
// exactly the factor of the Gram matrix of x1 and x2, bit for bit.
template <typename Real> void expectDroppedColumnSkipped()
{
    const std::vector<double> x1 = {1, 0, 1, 2};
    const std::vector<double> x2 = {0, 1, 1, 1};
    const std::vector<double> twice = {2, 0, 2, 4};
    std::vector<Real> reduced = gramMatrix<Real>({x1, x2});
    ASSERT_EQ(factorPivotRatioCholesky(reduced.data(), 2, 0, 1e-9, nullptr, nullptr), -1);

    std::vector<Real> a = gramMatrix<Real>({x1, twice, x2});
    std::vector<char> dropped(3, 0);
    EXPECT_EQ(factorPivotRatioCholesky(a.data(), 3, 0, 1e-9, dropped.data(), nullptr), -1);
    EXPECT_EQ(dropped, (std::vector<char>{0, 1, 0}));
    EXPECT_EQ(a[packedIndex(0, 0, 3)], reduced[packedIndex(0, 0, 2)]);
    EXPECT_EQ(a[packedIndex(2, 0, 3)], reduced[packedIndex(1, 0, 2)]);
    EXPECT_EQ(a[packedIndex(2, 2, 3)], reduced[packedIndex(1, 1, 2)]);
    // The dropped column is left as it was: its diagonal 4 x1'x1, 2 x1'x2 below it.
    EXPECT_EQ(a[packedIndex(1, 1, 3)], Real(24));
    EXPECT_EQ(a[packedIndex(2, 1, 3)], Real(6));

    // Without flags the same column stops the factorisation.
    std::vector<Real> stopped = gramMatrix<Real>({x1, twice, x2});
    EXPECT_EQ(factorPivotRatioCholesky(stopped.data(), 3, 0, 1e-9, nullptr, nullptr), 1);
}

TEST_F(PivotedCholeskyTest, DroppingSkipsACollinearColumnAndKeepsTheFactorOfTheRest)
{
    expectDroppedColumnSkipped<double>();
    expectDroppedColumnSkipped<long double>();
}

TEST_F(PivotedCholeskyTest, EveryColumnDroppedAnswersTheLastOne)
{
    // A zero matrix of order 3: each column fails; the block from column 1
    // answers its last column too, column 0 untouched and unflagged.
    std::vector<long double> zero(6, 0.0L);
    std::vector<char> dropped(3, 0);
    EXPECT_EQ(factorPivotRatioCholesky(zero.data(), 3, 0, 1e-11, dropped.data(), nullptr), 2);
    EXPECT_EQ(dropped, (std::vector<char>{1, 1, 1}));
    std::vector<double> block = packedFromRows<double>(3, {5, 1, 0, 1, 0, 0});
    std::vector<char> blockDropped(3, 0);
    EXPECT_EQ(factorPivotRatioCholesky(block.data(), 3, 1, 1e-11, blockDropped.data(), nullptr), 2);
    EXPECT_EQ(blockDropped, (std::vector<char>{0, 1, 1}));
    EXPECT_EQ(block[0], 5.0);
}

// A diagonal that is no positive finite number fails whatever the
// tolerance, in either precision (an infinite moment included, which the
// ratio inf / inf would otherwise let through).
template <typename Real> void expectUnusableDiagonalsFail()
{
    struct Case {
        const char *name;
        double diagonal;
    };
    const Case cases[] = {
        {"zero", 0.0},
        {"negative", -2.0},
        {"infinite", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case &c : cases) {
        std::vector<Real> a = packedFromRows<Real>(2, {1, 0.5, c.diagonal});
        EXPECT_EQ(factorPivotRatioCholesky(a.data(), 2, 0, -1.0, nullptr, nullptr), 1) << c.name;
        std::vector<char> dropped(2, 0);
        std::vector<Real> b = packedFromRows<Real>(2, {1, 0.5, c.diagonal});
        EXPECT_EQ(factorPivotRatioCholesky(b.data(), 2, 0, -1.0, dropped.data(), nullptr), -1)
            << c.name;
        EXPECT_EQ(dropped, (std::vector<char>{0, 1})) << c.name;
    }
}

TEST_F(PivotedCholeskyTest, DiagonalThatIsNoPositiveFiniteNumberFails)
{
    expectUnusableDiagonalsFail<double>();
    expectUnusableDiagonalsFail<long double>();
    EXPECT_FALSE(errorPending());
}

TEST_F(PivotedCholeskyTest, PivotRatioEqualToTheToleranceIsKept)
{
    // [[1, 0.5], [0.5, 1]]: the second column keeps 0.75 of its diagonal, exactly.
    PivotedCholesky factor;
    const std::vector<double> a = {1, 0.5, 1};
    EXPECT_EQ(factor.factorize(a, 2, 0.75, false), -1);
    EXPECT_EQ(factor.smallestRatio, 0.75);
    EXPECT_EQ(factor.factorize(a, 2, std::nextafter(0.75, 1.0), false), 1);
    EXPECT_EQ(factor.factorize(a, 2, std::nextafter(0.75, 1.0), true), -1);
    EXPECT_EQ(factor.keptCount(), 1);
}

TEST_F(PivotedCholeskyTest, UserBreakStopsTheFactorisationWithErrorOne)
{
    PivotedCholesky factor;
    platform::requestBreak();
    EXPECT_EQ(factor.factorize({4, 2, -2, 10, 2, 6}, 3, 1e-11, true), -1);
    EXPECT_EQ(errorCode(), errUserBreak);
    // Nothing runs while the error is pending.
    std::vector<double> a = packedFromRows<double>(3, knownProduct);
    EXPECT_EQ(factorPivotRatioCholesky(a.data(), 3, 0, 1e-11, nullptr, nullptr), -1);
    EXPECT_EQ(a, packedFromRows<double>(3, knownProduct));
}

// Solves A x = b, A the known product, b = A (1, 2, 3)' = (2, 28, 20)':
// z = L^-1 b = (1, 9, 6), x = (1, 2, 3), every step exact (by hand). A
// dropped row answers 0 and the others solve the system without it.
template <typename Factor, typename Real> void expectKnownSolve()
{
    const std::vector<Factor> l = packedFromRows<Factor>(3, knownFactor);
    std::vector<Real> b = {2, 28, 20};
    forwardSubstitute(l.data(), 3, 0, nullptr, b.data());
    EXPECT_EQ(b, (std::vector<Real>{1, 9, 6}));
    backSubstitute(l.data(), 3, 0, nullptr, b.data());
    EXPECT_EQ(b, (std::vector<Real>{1, 2, 3}));

    // The block 1..2 of the factor, L = [[3, 0], [1, 2]]: (9, 7) gives z = (3, 2), x = (2/3, 1).
    std::vector<Real> trailing = {9, 7};
    forwardSubstitute(l.data(), 3, 1, nullptr, trailing.data());
    backSubstitute(l.data(), 3, 1, nullptr, trailing.data());
    EXPECT_EQ(trailing[1], Real(1));
    EXPECT_EQ(trailing[0], (Real(3) - Real(1)) / Real(3));

    // Row 1 dropped: L = [[2, 0], [-1, 2]] over rows 0 and 2 solves (4, 2)
    // to z = (2, 2), x = (1.5, 1).
    const std::vector<char> dropped = {0, 1, 0};
    std::vector<Real> c = {4, 5, 2};
    forwardSubstitute(l.data(), 3, 0, dropped.data(), c.data());
    backSubstitute(l.data(), 3, 0, dropped.data(), c.data());
    EXPECT_EQ(c, (std::vector<Real>{1.5, 0, 1}));
}

TEST_F(PivotedCholeskyTest, SubstitutionsSolveInEveryPairOfPrecisions)
{
    expectKnownSolve<double, double>();
    expectKnownSolve<double, long double>();
    expectKnownSolve<long double, long double>();
}

TEST_F(PivotedCholeskyTest, LeastSquaresFactorSolvesAndInvertsOverTheKeptColumns)
{
    // x1, 2 x1 and x2: the middle column is dropped at 1e-9; b = X'y for
    // y = x1 + 3 x2 solves to (1, 0, 3), and the inverse is that of the Gram
    // matrix [[6, 3], [3, 3]] of x1 and x2: [[1, -1], [-1, 2]] / 3 (by hand).
    const std::vector<double> x1 = {1, 0, 1, 2};
    const std::vector<double> x2 = {0, 1, 1, 1};
    const std::vector<double> twice = {2, 0, 2, 4};
    const std::vector<long double> gram = gramMatrix<long double>({x1, twice, x2});
    PivotedCholesky factor;
    ASSERT_EQ(factor.factorize(std::vector<double>(gram.begin(), gram.end()), 3, 1e-9, true), -1);
    EXPECT_EQ(factor.keptCount(), 2);
    std::vector<long double> b = {6 + 9, 12 + 18, 3 + 9};
    factor.solve(b);
    EXPECT_NEAR(static_cast<double>(b[0]), 1.0, 1e-15);
    EXPECT_EQ(b[1], 0.0L);
    EXPECT_NEAR(static_cast<double>(b[2]), 3.0, 1e-15);
    const std::vector<double> inverse = factor.inverse();
    ASSERT_EQ(inverse.size(), 3u);
    EXPECT_NEAR(inverse[0], 1.0 / 3.0, 1e-16);
    EXPECT_NEAR(inverse[1], -1.0 / 3.0, 1e-16);
    EXPECT_NEAR(inverse[2], 2.0 / 3.0, 1e-16);
}

} // namespace
} // namespace zolvin
