// matrix_statistics_test.cpp: descriptive statistics, covariances, correlations and comparisons of
// the matrix family.
#include "numeric/matrix/base_matrix.h"

#include "core/testing/na_testing.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/matrix_test_doubles.h"
#include "stats/index/index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

using matrix_testing::matrixOf;
using matrix_testing::symOf;
using matrix_testing::vectorOf;
using na_testing::sameValue;

const double NA = naValue;

TEST(MatrixStatistics, VectorWithNAAndDegenerateCases)
{
    clearError();
    // (1, NA, 3): the NA takes no part; variance ((1-2)^2 + (3-2)^2)/2 = 1.
    const auto v = vectorOf({1, NA, 3});
    EXPECT_EQ(v->observations(), 2);
    EXPECT_EQ(v->sum(), 4);
    EXPECT_EQ(v->sumOfSquares(), 10);
    EXPECT_EQ(v->mean(), 2);
    EXPECT_EQ(v->variance(), 1);
    EXPECT_DOUBLE_EQ(v->standardDeviation(), std::sqrt(2.0));
    EXPECT_EQ(v->median(), 2);
    EXPECT_EQ(v->maximum(), 3);
    EXPECT_EQ(v->minimum(), 1);

    // All NA: counts and sums 0, every other statistic NA, no error.
    const auto none = vectorOf({NA, NA});
    EXPECT_EQ(none->observations(), 0);
    EXPECT_EQ(none->sum(), 0);
    EXPECT_EQ(none->sumOfSquares(), 0);
    for (const double statistic :
         {none->maximum(), none->minimum(), none->mean(), none->median(), none->variance(),
          none->standardDeviation(), none->quantile(0.5, 0, 1)})
        EXPECT_TRUE(isNA(statistic));

    // One element: variance 0, no standard deviation.
    const auto one = vectorOf({7});
    EXPECT_EQ(one->variance(), 0);
    EXPECT_TRUE(isNA(one->standardDeviation()));

    // The maximum is found wherever the first usable element stands.
    const auto late = vectorOf({NA, -5, NA, -2, -9});
    EXPECT_EQ(late->maximum(), -2);
    EXPECT_EQ(late->minimum(), -9);
    EXPECT_EQ(late->median(), -5);
    EXPECT_FALSE(errorPending());
}

TEST(MatrixStatistics, SymDescribesItsFullMatrix)
{
    clearError();
    // [[1,2],[2,3]]: sum 1 + 2 + 2 + 3 = 8 over 4 elements; squares 1 + 4 + 4 + 9 = 18.
    const auto s = symOf(2, {1, 2, 3});
    EXPECT_EQ(s->sum(), 8);
    EXPECT_EQ(s->observations(), 4);
    EXPECT_EQ(s->mean(), 2);
    EXPECT_EQ(s->sumOfSquares(), 18);
    // Deviations -1, 0, 0, 1: variance 2/4; median of 1 2 2 3 is 2.
    EXPECT_EQ(s->variance(), 0.5);
    EXPECT_DOUBLE_EQ(s->standardDeviation(), std::sqrt(2.0 / 3.0));
    EXPECT_EQ(s->median(), 2);
    // Method 1, p = 0.25: 1-based position 1 of 1 2 2 3.
    EXPECT_EQ(s->quantile(0.25, 0, 1), 1);

    // An NA off the diagonal leaves both its places out: [[4,NA],[NA,6]].
    const auto withNA = symOf(2, {4, NA, 6});
    EXPECT_EQ(withNA->observations(), 2);
    EXPECT_EQ(withNA->sum(), 10);
    EXPECT_EQ(withNA->mean(), 5);
    EXPECT_EQ(withNA->variance(), 1);
    EXPECT_EQ(withNA->median(), 5);
    EXPECT_FALSE(errorPending());
}

// NIST StRD univariate summary statistics: certified mean and standard
// deviation (denominator n - 1) from the headers of the data files.
struct Certified {
    const char *name;
    std::vector<double> data;
    double mean;
    double standardDeviation;
    // The standard deviation of the data as parsed into doubles, computed in
    // exact rational arithmetic (Python fractions.Fraction) and rounded: the
    // decimals x.1 and x.3 are not doubles, and near 1e6 and 1e7 their
    // rounding moves the exact answer off the certified 0.1 by 3.5e-10 and
    // 5.6e-9 relative. The algorithm is held to 1e-13 of this value.
    double standardDeviationOfDoubles;
};

// NumAcc2 to NumAcc4: the first value base + 0.2, then 500 pairs base + 0.1,
// base + 0.3 (lines 61 to 1061 of the files).
std::vector<double> alternating(double first, double low, double high)
{
    std::vector<double> data = {first};
    for (int pair = 0; pair < 500; ++pair) {
        data.push_back(low);
        data.push_back(high);
    }
    return data;
}

// Michelso.dat, lines 61 to 160.
const std::vector<double> michelson = {
    299.85, 299.74, 299.90, 300.07, 299.93, 299.85, 299.95, 299.98, 299.98, 299.88, 300.00, 299.98,
    299.93, 299.65, 299.76, 299.81, 300.00, 300.00, 299.96, 299.96, 299.96, 299.94, 299.96, 299.94,
    299.88, 299.80, 299.85, 299.88, 299.90, 299.84, 299.83, 299.79, 299.81, 299.88, 299.88, 299.83,
    299.80, 299.79, 299.76, 299.80, 299.88, 299.88, 299.88, 299.86, 299.72, 299.72, 299.62, 299.86,
    299.97, 299.95, 299.88, 299.91, 299.85, 299.87, 299.84, 299.84, 299.85, 299.84, 299.84, 299.84,
    299.89, 299.81, 299.81, 299.82, 299.80, 299.77, 299.76, 299.74, 299.75, 299.76, 299.91, 299.92,
    299.89, 299.86, 299.88, 299.72, 299.84, 299.85, 299.85, 299.78, 299.89, 299.84, 299.78, 299.81,
    299.76, 299.81, 299.79, 299.81, 299.82, 299.85, 299.87, 299.87, 299.81, 299.74, 299.81, 299.94,
    299.95, 299.80, 299.81, 299.87};

TEST(MatrixStatistics, NistCertifiedMeanAndStandardDeviation)
{
    clearError();
    const Certified cases[] = {
        {"NumAcc1", {10000001, 10000003, 10000002}, 10000002, 1, 1},
        {"NumAcc2", alternating(1.2, 1.1, 1.3), 1.2, 0.1, 0.1},
        {"NumAcc3", alternating(1000000.2, 1000000.1, 1000000.3), 1000000.2, 0.1,
         0.1000000000349246},
        {"NumAcc4", alternating(10000000.2, 10000000.1, 10000000.3), 10000000.2, 0.1,
         0.10000000055879354},
        {"Michelso", michelson, 299.852400000000, 0.0790105478190518, 0.0790105478190518},
    };
    for (const Certified &c : cases) {
        const auto v = vectorOf(c.data);
        EXPECT_NEAR(v->mean(), c.mean, 1e-13 * std::fabs(c.mean)) << c.name;
        EXPECT_NEAR(v->standardDeviation(), c.standardDeviationOfDoubles,
                    1e-13 * c.standardDeviation)
            << c.name;
        EXPECT_NEAR(v->standardDeviation(), c.standardDeviation, 1e-8 * c.standardDeviation)
            << c.name;
    }
    EXPECT_FALSE(errorPending());
}

TEST(MatrixStatistics, QuantileMethodsAndFailures)
{
    // The values 4 1 3 2 (m = 4), sorted 1 2 3 4.
    const auto v = vectorOf({4, 1, NA, 3, 2});
    struct Case {
        double p;
        int method;
        double expected; // 1-based position from the method's formula
    };
    const Case cases[] = {
        {0.5, 0, 2.5},   // 0.5 x 4 + 1/2 = 2.5
        {0.5, 1, 2},     // 0.5 x 4 = 2
        {1.0, 1, 4},     // 4: the last value
        {0.25, 2, 1.25}, // 0.25 x 5 = 1.25
        {0.5, 3, 2.5},   // 0.5 x 4.25 + 0.375 = 2.5
        {0.5, 4, 2.5},   // 0.5 x 13/3 + 1/3 = 2.5
        {0.1, 0, NA},    // 0.9 falls below the first value
        {1.0, 0, NA},    // 4.5 falls beyond the last
        {0.0, 1, NA},    // 0
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_TRUE(sameValue(v->quantile(c.p, 0, c.method), c.expected))
            << "p " << c.p << " method " << c.method;
        EXPECT_FALSE(errorPending());
    }

    for (const double p : {-0.1, 1.5}) {
        clearError();
        EXPECT_TRUE(isNA(v->quantile(p, 0, 1)));
        EXPECT_EQ(errorCode(), 605) << p;
    }
    clearError();
    EXPECT_TRUE(isNA(v->quantile(0.5, 0, 7)));
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(MatrixStatistics, BlockMedianAndQuantileOfAVector)
{
    clearError();
    const auto v = vectorOf({5, 1, NA, 3, 2});
    Index index(5);
    // Places 1..3 hold the positions 1, 2, 3: values 1, NA, 3.
    EXPECT_EQ(v->medianOfBlock(&index, 1, 3, 0), 2);
    EXPECT_EQ(v->quantileOfBlock(1.0, 1, &index, 1, 3, 0), 3);
    // Places 0..4: 5 1 3 2, median (2 + 3)/2.
    EXPECT_EQ(v->medianOfBlock(&index, 0, 5, 0), 2.5);
    EXPECT_EQ(index.position(0), 0); // the saved index keeps its order
    EXPECT_EQ(index.position(4), 4);
    // A block of NA only gives NA without an error.
    EXPECT_TRUE(isNA(v->medianOfBlock(&index, 2, 1, 0)));
    EXPECT_FALSE(errorPending());

    Index longer(6);
    struct Bad {
        const Index *index;
        int first;
        int count;
    };
    const Bad bad[] = {
        {nullptr, 0, 1}, {&index, -1, 2}, {&index, 0, 0}, {&index, 3, 3}, {&longer, 0, 2}};
    for (const Bad &b : bad) {
        clearError();
        EXPECT_TRUE(isNA(v->medianOfBlock(b.index, b.first, b.count, 0)));
        EXPECT_EQ(errorCode(), 33) << b.first << " " << b.count;
        clearError();
        EXPECT_TRUE(isNA(v->quantileOfBlock(0.5, 1, b.index, b.first, b.count, 0)));
        EXPECT_EQ(errorCode(), 33) << b.first << " " << b.count;
    }
    clearError();
}

TEST(MatrixStatistics, CovarianceAndCorrelationOfColumns)
{
    clearError();
    // x = (1, 2, NA, 3), y = (1, 3, 7, 2): row 3 is left out. Over rows 1, 2,
    // 4: means 2 and 2, deviations (-1, 0, 1) and (-1, 1, 0): var x = 2/3,
    // var y = 2/3, cov = 1/3, correlation 1/2.
    const auto m = matrixOf(2, 4, {1, 2, NA, 3, 1, 3, 7, 2});
    const std::unique_ptr<TriangularMatrix> covariance(m->covarianceOfColumns());
    ASSERT_TRUE(covariance);
    EXPECT_EQ(covariance->order(), 2);
    EXPECT_DOUBLE_EQ(*covariance->elementAddress(0, 0), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(*covariance->elementAddress(1, 1), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(*covariance->elementAddress(0, 1), 1.0 / 3.0);
    const std::unique_ptr<TriangularMatrix> correlation(m->covarianceOrCorrelation(true));
    ASSERT_TRUE(correlation);
    EXPECT_DOUBLE_EQ(*correlation->elementAddress(0, 1), 0.5);
    EXPECT_DOUBLE_EQ(*correlation->elementAddress(1, 1), 1.0);

    // A 3 x 2 matrix with an NA in row 2 uses rows 1 and 3, divisor 2:
    // x (1, 5), y (2, 4): var 4, 1, cov 2.
    const auto small = matrixOf(2, 3, {1, 9, 5, 2, NA, 4});
    const std::unique_ptr<TriangularMatrix> smallCovariance(small->covarianceOfColumns());
    ASSERT_TRUE(smallCovariance);
    EXPECT_EQ(*smallCovariance->elementAddress(0, 0), 4);
    EXPECT_EQ(*smallCovariance->elementAddress(1, 1), 1);
    EXPECT_EQ(*smallCovariance->elementAddress(1, 0), 2);

    // Every row has an NA: a sym of NA, no error.
    const auto unusable = matrixOf(2, 2, {NA, 1, 2, NA});
    const std::unique_ptr<TriangularMatrix> allNA(unusable->covarianceOfColumns());
    ASSERT_TRUE(allNA);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(isNA(allNA->storage()[i]));

    // The sym [[1,2],[2,3]] as columns (1, 2) and (2, 3): every element 1/4.
    const auto s = symOf(2, {1, 2, 3});
    const std::unique_ptr<TriangularMatrix> symCovariance(s->covarianceOfColumns());
    ASSERT_TRUE(symCovariance);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(symCovariance->storage()[i], 0.25);
    EXPECT_FALSE(errorPending());
}

TEST(MatrixStatistics, CovarianceOfTwoVectors)
{
    clearError();
    // (1, 2, 3) and (1, 3, 2): cov ((-1)(-1) + 0 + 0)/3 = 1/3; var 2/3 each, correlation 1/2.
    const auto a = vectorOf({1, 2, 3});
    const auto b = vectorOf({1, 3, 2});
    const std::unique_ptr<Scalar> covariance(a->covarianceWith(*b, false));
    ASSERT_TRUE(covariance);
    EXPECT_DOUBLE_EQ(covariance->value(), 1.0 / 3.0);
    const std::unique_ptr<Scalar> correlation(a->covarianceWith(*b, true));
    ASSERT_TRUE(correlation);
    EXPECT_DOUBLE_EQ(correlation->value(), 0.5);

    // A constant vector has no correlation: NA, no error.
    const auto constant = vectorOf({4, 4, 4});
    const std::unique_ptr<Scalar> noCorrelation(a->covarianceWith(*constant, true));
    ASSERT_TRUE(noCorrelation);
    EXPECT_TRUE(isNA(noCorrelation->value()));
    EXPECT_FALSE(errorPending());

    const auto shorter = vectorOf({1, 2});
    const auto square = matrixOf(3, 1, {1, 2, 3});
    const auto wide = matrixOf(2, 1, {1, 2});
    struct Bad {
        const nvMatrix *other;
        int error;
    };
    // Length 16; type 227; both wrong: 227.
    for (const Bad &bad : {Bad{shorter.get(), 16}, Bad{square.get(), 227}, Bad{wide.get(), 227}}) {
        clearError();
        EXPECT_EQ(a->covarianceWith(*bad.other, false), nullptr);
        EXPECT_EQ(errorCode(), bad.error);
    }
    clearError();
}

TEST(MatrixStatistics, CompareAllWithScalar)
{
    clearError();
    struct Case {
        std::vector<double> values;
        double x;
        int relation;
        int expected;
    };
    const double large = std::numeric_limits<double>::max();
    const Case cases[] = {
        {{1, NA, 2}, 0, 1, 1},  // NA passed over by "greater than"
        {{1, NA, 2}, 1, 1, 0},  // 1 > 1 fails
        {{1, NA, 2}, 1, 2, 1},  // >= 1
        {{1, NA, 2}, 2, 3, 0},  // 2 < 2 fails
        {{1, NA, 2}, 2, 4, 1},  // <= 2
        {{NA, NA}, NA, 0, 1},   // NA equals NA
        {{NA, 1}, NA, 0, 0},    // 1 is not NA
        {{3, 3}, 3, 0, 1},      // equal
        {{3, 4}, 0, 9, 1},      // unknown code: no test
        {{large}, large, 2, 1}, // large values compare as numbers
    };
    for (const Case &c : cases) {
        const auto v = vectorOf(c.values);
        EXPECT_EQ(v->compareAllWithScalar(c.x, c.relation), c.expected)
            << "x " << c.x << " relation " << c.relation;
    }
    EXPECT_FALSE(errorPending());
}

TEST(MatrixStatistics, CompareAllOfTwoMatrices)
{
    clearError();
    const auto a = matrixOf(2, 2, {1, 2, 2, 3});
    const auto b = matrixOf(2, 2, {1, 2, 2, 3});
    const auto c = matrixOf(2, 2, {0, 1, NA, 2});
    EXPECT_EQ(a->compareAll(*b, 0), 1);
    EXPECT_EQ(a->compareAll(*c, 0), 0);
    EXPECT_EQ(a->compareAll(*c, 1), 1); // every pair greater, the NA pair passed over
    EXPECT_EQ(c->compareAll(*a, 3), 1);
    EXPECT_EQ(c->compareAll(*a, 2), 0);

    // A sym against its full matrix, element by element, in either order.
    const auto s = symOf(2, {1, 2, 3});
    EXPECT_EQ(s->compareAll(*a, 0), 1);
    EXPECT_EQ(a->compareAll(*s, 0), 1);
    const auto upper = matrixOf(2, 2, {1, 2, 5, 3}); // (0, 1) = 5 differs from the sym's 2
    EXPECT_EQ(s->compareAll(*upper, 0), 0);
    EXPECT_EQ(s->compareAll(*upper, 4), 1);
    EXPECT_EQ(s->compareAll(*symOf(2, {1, 2, 3}), 0), 1);
    EXPECT_FALSE(errorPending());

    const auto wider = matrixOf(4, 1, {1, 2, 2, 3});
    EXPECT_EQ(a->compareAll(*wider, 0), 0);
    EXPECT_EQ(errorCode(), 127);
    clearError();
    EXPECT_EQ(a->compareAll(*symOf(3, {1, 2, 3, 4, 5, 6}), 0), 0);
    EXPECT_EQ(errorCode(), 127);

    // Nothing while an error is pending.
    clearError();
    setErrorCode(errSyntax);
    EXPECT_EQ(a->compareAll(*b, 0), 0);
    EXPECT_EQ(a->compareAllWithScalar(1, 9), 0);
    EXPECT_EQ(a->correlationOfColumns(), nullptr);
    EXPECT_EQ(vectorOf({1, 2})->covarianceWith(*vectorOf({1, 2}), false), nullptr);
    EXPECT_EQ(errorCode(), 14);
    clearError();
}

} // namespace
} // namespace zolvin
