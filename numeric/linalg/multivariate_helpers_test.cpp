// multivariate_helpers_test.cpp: cross moments, lagged covariances, block cumulation,
// Gauss-Jordan reduction with column pivoting, and the element tests and searches, on small
// data worked by hand.
#include "numeric/matrix/matrix.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::at;
using matrix_testing::matrixFromRows;

class MultivariateHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

TEST_F(MultivariateHelpersTest, CrossMoments)
{
    // Columns a = (1,2,3), b = (2,0,1), c = (1,1,2), d = (3,1,1).
    auto x = matrixFromRows({{1, 2, 1, 3}, {2, 0, 1, 1}, {3, 1, 2, 1}});
    // (1 x 2 x 1 + 2 x 0 x 1 + 3 x 1 x 2) / 3 = 8/3.
    EXPECT_DOUBLE_EQ(x->thirdCrossMoment(0, 1, 2), 8.0 / 3);
    // (2 x 3 + 0 + 6 x 1) / 3 = 4.
    EXPECT_DOUBLE_EQ(x->fourthCrossMoment(0, 1, 2, 3), 4.0);
    // (1 + 8 + 27) / 3 = 12: raw, not centred.
    EXPECT_DOUBLE_EQ(x->thirdCrossMoment(0, 0, 0), 12.0);
    EXPECT_TRUE(isNA(x->thirdCrossMoment(0, 1, 4)));
    EXPECT_TRUE(isNA(x->fourthCrossMoment(-1, 1, 2, 3)));
    setErrorCode(errInternal);
    EXPECT_TRUE(isNA(x->thirdCrossMoment(0, 1, 2)));
}

TEST_F(MultivariateHelpersTest, LaggedCovarianceByHand)
{
    // x = (1,2,4,7), y = (3,1,2,2), lag 1: usable rows t = 1..3.
    // x_t = (2,4,7), mean 13/3, deviations (-7,-1,8)/3; x_t-1 = (1,2,4),
    // mean 7/3, deviations (-4,-1,5)/3; y_t = (1,2,2), deviations (-2,1,1)/3;
    // y_t-1 = (3,1,2), deviations (1,-1,0).
    auto data = matrixFromRows({{1, 3}, {2, 1}, {4, 2}, {7, 2}});
    Matrix r(1, 1);
    for (int lag : {1, -1}) {
        data->laggedCovariance(r, lag);
        ASSERT_FALSE(errorPending());
        ASSERT_EQ(r.rowCount(), 2);
        ASSERT_EQ(r.columnCount(), 2);
        EXPECT_NEAR(at(r, 0, 0), (28 + 1 + 40) / 9.0 / 3, 1e-15); // 23/9
        EXPECT_NEAR(at(r, 0, 1), (-7 + 1 + 0) / 3.0 / 3, 1e-15);  // -2/3
        EXPECT_NEAR(at(r, 1, 0), (8 - 1 + 5) / 9.0 / 3, 1e-15);   // 4/9
        EXPECT_NEAR(at(r, 1, 1), (-2 - 1 + 0) / 3.0 / 3, 1e-15);  // -1/3
    }
}

TEST_F(MultivariateHelpersTest, LaggedCovarianceSkipsRowsWithNA)
{
    // Lag 0: the covariance over rows 0, 1 and 3 (row 2 has NA), divisor 3.
    // x = (1,2,5), mean 8/3, deviations (-5,-2,7)/3; y = (2,4,3), mean 3,
    // deviations (-1,1,0): cov = (5 - 2)/3/3 = 1/3, var x = 78/27, var y = 2/3.
    auto data = matrixFromRows({{1, 2}, {2, 4}, {naValue, 9}, {5, 3}});
    Matrix r;
    data->laggedCovariance(r, 0);
    EXPECT_NEAR(at(r, 0, 0), 78.0 / 27, 1e-15);
    EXPECT_NEAR(at(r, 0, 1), 1.0 / 3, 1e-15);
    EXPECT_NEAR(at(r, 1, 0), 1.0 / 3, 1e-15);
    EXPECT_NEAR(at(r, 1, 1), 2.0 / 3, 1e-15);
    // Lag 1: a pair needs both rows free of NA: t = 1 (rows 1, 0) only; a
    // single pair has zero covariance.
    data->laggedCovariance(r, 1);
    EXPECT_NEAR(at(r, 0, 1), 0.0, 1e-15);
    // Lag 2: t = 3 uses rows 3 and 1 (t = 2 has NA itself): again one pair.
    // Lag 4 and above: no row is usable, everything NA.
    data->laggedCovariance(r, 4);
    ASSERT_FALSE(errorPending());
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_TRUE(isNA(at(r, row, col)));
}

TEST_F(MultivariateHelpersTest, CumulateByBlocks)
{
    // Blocks of 2 over (1..6): (1,2), (1+3, 2+4), (4+5, 6+6).
    auto x = matrixFromRows({{1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}});
    x->cumulateByBlocks(2);
    const double expected[][2] = {{1, 10}, {2, 20}, {4, 40}, {6, 60}, {9, 90}, {12, 120}};
    for (int row = 0; row < 6; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(at(*x, row, col), expected[row][col]);
    // 6 rows are not a multiple of 4; a block length below 1 is no block.
    for (int blockLength : {4, 0, -2}) {
        clearError();
        x->cumulateByBlocks(blockLength);
        EXPECT_EQ(errorCode(), 19);
        EXPECT_STREQ(errorDetail().c_str(),
                     "Number of rows must be an integer multiple of block argument");
        EXPECT_EQ(at(*x, 5, 0), 12); // untouched
    }
}

TEST_F(MultivariateHelpersTest, GaussJordanWithColumnPivoting)
{
    // [A | b] = [[1,2,3 | 6],[2,1,1 | 4]]. By hand: row 1 pivots on column 3
    // (value 3), perm (2,1,0); row 2 then has (1/3, 5/3) in columns 2, 3 and
    // pivots on column 3, perm (2,0,1); b ends as (8/5, 6/5): x_2 = 8/5,
    // x_0 = 6/5 with x_1 = 0 solves the system (6/5 + 24/5 = 6, 12/5 + 8/5 = 4).
    auto a = matrixFromRows({{1, 2, 3}, {2, 1, 1}});
    Vector b(2);
    b.storage()[0] = 6;
    b.storage()[1] = 4;
    std::vector<int> permutation;
    ASSERT_EQ(a->reduceWithColumnPivoting(b, permutation), 1);
    EXPECT_EQ(permutation, (std::vector<int>{2, 0, 1}));
    EXPECT_NEAR(b.storage()[0], 8.0 / 5, 1e-15);
    EXPECT_NEAR(b.storage()[1], 6.0 / 5, 1e-15);
    // The first two columns are the identity; column 3 holds (3/5, 1/5).
    const double reduced[][3] = {{1, 0, 3.0 / 5}, {0, 1, 1.0 / 5}};
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            EXPECT_NEAR(at(*a, row, col), reduced[row][col], 1e-15);
    // A rank-one A leaves a zero pivot in row 2; an NA pivot stops as well.
    for (const auto &rows : {std::vector<std::vector<double>>{{1, 2}, {2, 4}},
                             std::vector<std::vector<double>>{{naValue, 1}, {1, 1}}}) {
        auto singular = matrixFromRows(rows);
        EXPECT_EQ(singular->reduceWithColumnPivoting(b, permutation), 0);
    }
    // A right-hand side of the wrong length, fewer columns than rows.
    Vector b3(3);
    EXPECT_EQ(a->reduceWithColumnPivoting(b3, permutation), 0);
    auto tall = matrixFromRows({{1}, {2}});
    EXPECT_EQ(tall->reduceWithColumnPivoting(b, permutation), 0);
}

TEST_F(MultivariateHelpersTest, IdentityTests)
{
    struct Case {
        std::vector<std::vector<double>> rows;
        int expected;
    };
    const Case cases[] = {
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1},
        {{{1, 0}, {0, 1}, {0, 0}}, 0}, // not square
        {{{1, 1e-300}, {0, 1}}, 0},    // exact zeros only
        {{{1, 0}, {0, naValue}}, 0},   // NA fails
        {{{1, 0}, {-0.0, 1}}, 1},      // -0 equals 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(matrixFromRows(c.rows)->isIdentity(), c.expected);
    TriangularMatrix sym(3);
    EXPECT_EQ(sym.isIdentity(), 0);
    for (int i = 0; i < 3; ++i)
        *sym.elementAddress(i, i) = 1;
    EXPECT_EQ(sym.isIdentity(), 1);
    *sym.elementAddress(0, 2) = 0.5;
    EXPECT_EQ(sym.isIdentity(), 0);
}

TEST_F(MultivariateHelpersTest, CountEqual)
{
    auto x = matrixFromRows({{1, naValue}, {1, 2}, {naValue, 1}});
    EXPECT_EQ(x->countEqual(1), 3);
    EXPECT_EQ(x->countEqual(naValue), 2);
    EXPECT_EQ(x->countEqual(3), 0);
}

TEST_F(MultivariateHelpersTest, FindExtremeFirstRowByRow)
{
    // The minimum 1 sits at (row 0, column 1) and (row 1, column 0): row by
    // row the first is (0, 1) (column by column it would be (1, 0)).
    auto x = matrixFromRows({{3, 1}, {1, 4}, {naValue, 4}});
    double value = 0;
    int row = 0, column = 0;
    x->findExtreme(true, value, row, column);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 1);
    // The maximum 4 at (1, 1) and (2, 1): the first.
    x->findExtreme(false, value, row, column);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 1);
    // All NA: the start values.
    auto allNA = matrixFromRows({{naValue}});
    allNA->findExtreme(true, value, row, column);
    EXPECT_EQ(value, std::numeric_limits<double>::max());
    EXPECT_EQ(row, -1);
    EXPECT_EQ(column, -1);
    allNA->findExtreme(false, value, row, column);
    EXPECT_EQ(value, -std::numeric_limits<double>::max());
}

TEST_F(MultivariateHelpersTest, MaxAbsoluteAndRelativeDifference)
{
    EXPECT_EQ(matrixFromRows({{-3, 2}, {naValue, 1}})->maxAbsolute(), 3);
    EXPECT_EQ(Matrix().maxAbsolute(), -1);
    // |1 - 1.5| / 1.5 = 1/3; |100 - 90| / 100 = 0.1; |0.5 - 0.2| / 1 = 0.3.
    auto x = matrixFromRows({{1, 100, 0.5}});
    auto y = matrixFromRows({{1.5, 90, 0.2}, {7, 7, 7}}); // a larger Y is allowed
    EXPECT_DOUBLE_EQ(x->maxRelativeDifference(*y), 1.0 / 3);
    EXPECT_EQ(Matrix().maxRelativeDifference(*y), -1);
    // A smaller Y would be read beyond its end: NA and error 16.
    EXPECT_TRUE(isNA(y->maxRelativeDifference(*x)));
    EXPECT_EQ(errorCode(), 16);
}

} // namespace
} // namespace zolvin
