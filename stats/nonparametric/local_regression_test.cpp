// local_regression_test.cpp: the LOESS engine and the robust polynomial against R on the cars
// data (testdata/cars_fits.R: lowess, lm, and a transcription of the local regression steps
// for subsampling, other degrees and spans), against statsmodels' lowess
// (testdata/cars_statsmodels.py), and the engine's edge cases by hand.
#include "stats/nonparametric/local_regression.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/vector.h"
#include "stats/index/index.h"
#include "stats/nonparametric/nonparametric_fit_testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

Vector vectorOf(const std::vector<double> &values)
{
    Vector v(static_cast<int>(values.size()));
    std::copy(values.begin(), values.end(), v.storage());
    return v;
}

// The identity index of x sorted ascending by x (ties in observation order, as R's order()).
Index sortedIndex(const Vector &x)
{
    Index index(x.length());
    index.sortByKey(x.storage(), false, 0);
    return index;
}

// The largest relative difference of fitted from the reference.
double largestRelativeError(const Vector &fitted, const std::vector<double> &reference)
{
    double worst = 0.0;
    for (std::size_t obs = 0; obs < reference.size(); ++obs) {
        const double f = fitted.storage()[obs];
        if (isNA(f) || isNA(reference[obs]))
            return isNA(f) && isNA(reference[obs]) ? worst : INFINITY;
        worst = std::max(worst, std::fabs(f - reference[obs]) / std::fabs(reference[obs]));
    }
    return worst;
}

class LocalRegressionCars : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    Vector speed = vectorOf(carsColumn(0));
    Vector dist = vectorOf(carsColumn(1));
};

TEST_F(LocalRegressionCars, MatchesLowessAndTheTranscription)
{
    // Fitted 5.65868492524 at speed 4 and 13.1210814379 at speed 7 (R lowess, f = 0.3, k = 15).
    struct Case {
        const char *reference;
        int degree, k, iterations;
        double delta;
        double tolerance;
    };
    const double delta100 = 21.0 / 99.0;
    const Case cases[] = {
        {"lowess_0", 1, 15, 0, 0.0, 1e-12},
        {"lowess_3", 1, 15, 3, 0.0, 1e-12},
        {"statsmodels_0", 1, 15, 0, 0.0, 1e-12},
        {"statsmodels_3", 1, 15, 3, 0.0, 1e-12},
        {"loess_1_15_0_0", 1, 15, 0, 0.0, 1e-13},
        {"loess_1_15_3_0", 1, 15, 3, 0.0, 1e-13},
        {"loess_0_15_0_0", 0, 15, 0, 0.0, 1e-13},
        {"loess_2_15_0_0", 2, 15, 0, 0.0, 1e-12},
        {"loess_2_15_2_0", 2, 15, 2, 0.0, 1e-12},
        {"loess_1_15_0_2.5", 1, 15, 0, 2.5, 1e-13},
        {"loess_1_15_0_0.21212121212121213", 1, 15, 0, delta100, 1e-13},
        {"loess_1_15_2_2.5", 1, 15, 2, 2.5, 1e-13},
        {"loess_1_50_0_0", 1, 50, 0, 0.0, 1e-13},
        {"loess_1_1_0_0", 1, 1, 0, 0.0, 1e-13},
        {"loess_1_15_0_100", 1, 15, 0, 100.0, 1e-13},
    };
    const Index index = sortedIndex(speed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        Vector fitted(50, 0, true, naValue);
        localRegressionFit(dist, fitted, speed, c.degree, c.k, c.iterations, true, c.delta, index,
                           false);
        ASSERT_FALSE(errorPending());
        EXPECT_LT(largestRelativeError(fitted, carsReference(c.reference)), c.tolerance);
    }
    Vector fitted(50, 0, true, naValue);
    localRegressionFit(dist, fitted, speed, 1, 15, 0, true, 0.0, index, false);
    EXPECT_NEAR(fitted.storage()[0], 5.65868492524, 1e-10);
    EXPECT_NEAR(fitted.storage()[2], 13.1210814379, 1e-10);
}

TEST_F(LocalRegressionCars, RobustPolynomialMatchesLm)
{
    struct Case {
        const char *reference;
        int degree, iterations;
    };
    const Case cases[] = {
        {"lm_1", 1, 0}, {"lm_3", 3, 0}, {"robust_poly_1_2", 1, 2}, {"robust_poly_3_2", 3, 2}};
    const Index index = sortedIndex(speed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reference);
        Vector fitted(50, 0, true, naValue);
        robustPolynomialFit(dist, fitted, speed, c.degree, c.iterations, index);
        ASSERT_FALSE(errorPending());
        EXPECT_LT(largestRelativeError(fitted, carsReference(c.reference)), 1e-12);
    }
    // lm(dist ~ poly(speed, 3, raw = TRUE)) at speed 4.
    Vector fitted(50, 0, true, naValue);
    robustPolynomialFit(dist, fitted, speed, 3, 0, index);
    EXPECT_NEAR(fitted.storage()[0], 2.76098084161, 1e-10);
}

TEST(LocalRegressionNeighbours, WindowsAndTies)
{
    clearError();
    // x: 0 1 2 2 2 5 6 (sorted already).
    const Vector x = vectorOf({0, 1, 2, 2, 2, 5, 6});
    const Index index(7);
    int count = 0;
    // k = 3 at x0 = 1 (centre 1): window 0..2, h = 1; the ties at 2 join: 0..4.
    EXPECT_EQ(nearestNeighbours(x, count, 1.0, 3, index, 1), 0);
    EXPECT_EQ(count, 5);
    // k = 2 at x0 = 5 (centre 5): the window 5..6, h = 1; nothing else at distance 1.
    EXPECT_EQ(nearestNeighbours(x, count, 5.0, 2, index, 5), 5);
    EXPECT_EQ(count, 2);
    // k = 2 at x0 = 6: the window stays at 5..6 (cannot pass the end).
    EXPECT_EQ(nearestWindowStart(x, 6.0, 2, index, 6), 5);

    // Symmetric: k = 10 spans 4 on each side, k = 2 or 3 the point alone, k = 1 nothing.
    const Index wide(20);
    struct SymmetricCase {
        int k, centre, start, count;
    };
    const SymmetricCase symmetric[] = {
        {10, 10, 6, 9}, {10, 1, 0, 6}, {2, 5, 5, 1}, {3, 5, 5, 1}, {1, 5, 6, -1}};
    for (const SymmetricCase &c : symmetric) {
        EXPECT_EQ(symmetricNeighbours(count, c.k, wide, c.centre), c.start) << c.k;
        EXPECT_EQ(count, c.count) << c.k;
    }
}

TEST(LocalRegressionEdges, HandWorkedFits)
{
    clearError();
    const Vector x = vectorOf({0, 1, 2, 2, 2, 5, 6});
    const Vector y = vectorOf({1, 3, 4, 6, 11, 2, 8});
    const Index index(7);
    Vector w(7, 0, true, 1.0);
    LocalPolynomial polynomial;

    // The boundary ties get tricube weight 0: at x0 = 1 with k = 3 the window 0..4 has h = 1,
    // so only x = 1 weighs (1) and the fit is y there, whatever the degree can do.
    EXPECT_EQ(localWeightedFit(y, polynomial, x, w, 1, true, 1.0, index, 0, 5), 1);
    EXPECT_DOUBLE_EQ(polynomial.valueAt(1.0), 3.0);

    // All neighbours at x0 (h = 0): no tricube weights, the degree drops to the weighted mean.
    EXPECT_EQ(localWeightedFit(y, polynomial, x, w, 2, true, 2.0, index, 2, 3), 1);
    EXPECT_DOUBLE_EQ(polynomial.valueAt(2.0), 7.0);
    ASSERT_FALSE(errorPending());

    // No positive weight: NA, no error.
    Vector zero(7, 0, true, 0.0);
    (void)localWeightedFit(y, polynomial, x, zero, 1, false, 0.0, index, 0, 7);
    EXPECT_TRUE(isNA(polynomial.valueAt(0.0)));
    EXPECT_FALSE(errorPending());

    // Symmetric neighbours with k = 3 are the point alone: the fit is y itself.
    Vector fitted(7, 0, true, naValue);
    localRegressionFit(y, fitted, x, 1, 3, 0, true, 0.0, index, true);
    for (int obs = 0; obs < 7; ++obs)
        EXPECT_DOUBLE_EQ(fitted.storage()[obs], y.storage()[obs]) << obs;
    // With k = 1 the neighbourhood is empty: error 33.
    localRegressionFit(y, fitted, x, 1, 1, 0, true, 0.0, index, true);
    EXPECT_EQ(errorCode(), errInvalidIndex);
    clearError();
}

TEST(LocalRegressionEdges, SubsamplingBeyondTheRangeIsAStraightLine)
{
    clearError();
    const Vector x = vectorOf({0, 1, 2, 3, 4, 10});
    const Vector y = vectorOf({0, 5, 1, 7, 2, 20});
    const Index index(6);
    Vector marks(6);
    EXPECT_EQ(selectFitPoints(x, marks, 100.0, index, 0, 6), 2);
    const std::vector<double> expectedMarks = {1, 0, 0, 0, 0, 1};
    for (int obs = 0; obs < 6; ++obs)
        EXPECT_EQ(marks.storage()[obs], expectedMarks[obs]) << obs;
    // delta 1: 1 is not fitted (2 <= 0 + 1? no: fitted), hand walk: last 0; p=1: x2 = 2 > 1,
    // fitted, last 1; p=2: x3 = 3 > 2 fitted; p=3: 4 > 3 fitted; p=4: 10 > 4 fitted.
    EXPECT_EQ(selectFitPoints(x, marks, 1.0, index, 0, 6), 6);
    // delta 2.5: p=1: 2 <= 2.5 not; p=2: 3 <= 2.5? no, fitted, last 2; p=3: 4 <= 4.5 not;
    // p=4: 10 > 4.5 fitted.
    EXPECT_EQ(selectFitPoints(x, marks, 2.5, index, 0, 6), 4);

    // k = 6 (all), degree 1, delta beyond the range: the two ends are fitted by their local
    // lines and everything between lies on the straight line joining them.
    Vector fitted(6, 0, true, naValue);
    localRegressionFit(y, fitted, x, 1, 6, 0, true, 100.0, index, false);
    ASSERT_FALSE(errorPending());
    const double *f = fitted.storage();
    for (int obs = 1; obs < 5; ++obs)
        EXPECT_NEAR(f[obs], f[0] + (f[5] - f[0]) * x.storage()[obs] / 10.0, 1e-12) << obs;
}

TEST(LocalRegressionEdges, RobustnessWeights)
{
    clearError();
    // |r| = 1 2 3 4 12 -> median 3, 6M = 18: u = 1/18, ..., 12/18; and an outlier at 18 = 6M.
    const Vector residuals = vectorOf({1, -2, 3, -4, 12, 18, -3});
    Vector weights(7);
    const Index index(7);
    const double M = robustnessWeightsFromResiduals(residuals, weights, index, 0, 7);
    EXPECT_DOUBLE_EQ(M, 3.0);
    const double r[] = {1, 2, 3, 4, 12, 18, 3};
    for (int obs = 0; obs < 7; ++obs) {
        const double u = r[obs] / 18.0;
        const double expected = u >= 1.0 ? 0.0 : (1 - u * u) * (1 - u * u);
        EXPECT_DOUBLE_EQ(weights.storage()[obs], expected) << obs;
    }
    EXPECT_EQ(weights.storage()[5], 0.0);
}

TEST(LocalRegressionEdges, ExactFitAtMostPointsKeepsTheLastFit)
{
    clearError();
    // Zeros but for one point: every local line except the last is exactly 0, so the median
    // absolute residual is 0 and bisquare weights would all be 0 (the next pass NA
    // everywhere). The passes stop and the first fit stands.
    const Vector x = vectorOf({0, 1, 2, 3, 4, 5, 6});
    const Vector y = vectorOf({0, 0, 0, 0, 0, 0, 9});
    const Index index(7);
    Vector fitted(7, 0, true, naValue);
    localRegressionFit(y, fitted, x, 1, 3, 2, true, 0.0, index, false);
    ASSERT_FALSE(errorPending());
    for (int obs = 0; obs < 7; ++obs)
        EXPECT_NEAR(fitted.storage()[obs], obs == 6 ? 9.0 : 0.0, 1e-12) << obs;

    // The global line through 5 of 7 points has residuals 0 there after a robust pass or two;
    // with all points on the line the passes stop at once.
    const Vector line = vectorOf({0, 2, 4, 6, 8, 10, 12});
    robustPolynomialFit(line, fitted, x, 1, 2, index);
    ASSERT_FALSE(errorPending());
    for (int obs = 0; obs < 7; ++obs)
        EXPECT_NEAR(fitted.storage()[obs], 2.0 * obs, 1e-12) << obs;
}

TEST(LocalRegressionEdges, LengthsAndRanges)
{
    clearError();
    const Vector x = vectorOf({0, 1, 2});
    const Vector y = vectorOf({0, 1});
    Vector fitted(3);
    const Index index(3);
    localRegressionFit(y, fitted, x, 1, 2, 0, true, 0.0, index, false);
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    robustPolynomialFit(y, fitted, x, 1, 0, index);
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
    Vector w(3, 0, true, 1.0);
    LocalPolynomial polynomial;
    const Vector y3 = vectorOf({0, 1, 2});
    const int ranges[][2] = {{-1, 2}, {0, 0}, {2, 2}};
    for (const auto &range : ranges) {
        (void)localWeightedFit(y3, polynomial, x, w, 1, false, 0.0, index, range[0], range[1]);
        EXPECT_EQ(errorCode(), errInvalidIndex) << range[0] << "," << range[1];
        clearError();
    }
}

} // namespace
} // namespace zolvin
