// regression_statistics_test.cpp: the parts of the regression statistics and covariances that
// the reference estimations do not reach: lag truncation, Durbin-Watson over gaps, the sandwich
// scaling at n = k, statistics that cannot be formed.
#include "equation/regression_statistics.h"

#include "core/text/na.h"
#include "equation/least_squares_kernel.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

TEST(RegressionStatistics, NeweyWestLagTruncation)
{
    // trunc(4 (n/100)^(2/9)): 4 (n/100)^(2/9) is 3.99 at 99 and 6.66 at 1000.
    const std::pair<std::int64_t, int> cases[] = {{100, 4}, {99, 3}, {1000, 6}, {20, 2}, {1, 1}};
    for (const auto &[n, lag] : cases)
        EXPECT_EQ(neweyWestLag(n), lag) << n;
}

// Residuals 1, -1, 1, -1 (SSR 4): consecutive, S = 12 over 3 pairs and DW =
// 12 / 4 = 3; with a gap between the second and third, the pairs (1,2) and
// (3,4) give S = 8 and DW = n S / ((pairs + 1) SSR) = 4 * 8 / (3 * 4) = 8/3.
TEST(RegressionStatistics, DurbinWatsonSkipsGaps)
{
    const std::vector<double> e{1.0, -1.0, 1.0, -1.0};
    const std::vector<double> y{2.0, 0.0, 3.0, 1.0};
    const std::vector<std::int64_t> consecutive{10, 11, 12, 13};
    const std::vector<std::int64_t> gap{10, 11, 13, 14};
    struct Case {
        std::span<const std::int64_t> positions;
        double dw;
    };
    const Case cases[] = {{{}, 3.0}, {consecutive, 3.0}, {gap, 8.0 / 3.0}};
    for (const Case &test : cases) {
        RegressionStatisticsInput input;
        input.residuals = e;
        input.dependent = y;
        input.positions = test.positions;
        input.ssr = 4.0;
        input.coefficientCount = 1;
        EXPECT_NEAR(computeRegressionStatistics(input)[statDurbinWatson], test.dw, 1e-15);
    }
}

// A constant dependent variable has no R-squared; without C there is no F;
// an estimator other than LS has no likelihood and no information criteria.
TEST(RegressionStatistics, StatisticsThatCannotBeFormedStayNA)
{
    const std::vector<double> e{0.5, -0.5, 0.25};
    const std::vector<double> flat{2.0, 2.0, 2.0};
    RegressionStatisticsInput input;
    input.residuals = e;
    input.dependent = flat;
    input.ssr = 0.5625;
    input.coefficientCount = 2;
    input.formsF = true;
    input.formsLogLikelihood = false;
    const SummaryStatistics stats = computeRegressionStatistics(input);
    EXPECT_TRUE(isNA(stats[statRSquared]));
    EXPECT_TRUE(isNA(stats[statAdjustedRSquared]));
    EXPECT_TRUE(isNA(stats[statF])); // a total sum of squares of 0 gives no positive F
    EXPECT_TRUE(isNA(stats[statLogLikelihood]));
    EXPECT_TRUE(isNA(stats[statAkaike]));
    EXPECT_EQ(stats[statDependentSD], 0.0);
    EXPECT_NEAR(stats[statRegressionSE], 0.75, 1e-15);
}

// V Omega V of order 2 by hand: V = diag(1, 2), Omega = [[1, 1], [1, 3]]
// gives [[1, 2], [2, 12]], times n / (n - k) = 2 at n = 4, unscaled at n = k.
TEST(RegressionStatistics, SandwichScalesOnlyWhenNExceedsK)
{
    const std::vector<double> middle{1.0, 1.0, 3.0};
    const std::pair<std::int64_t, double> cases[] = {{4, 2.0}, {2, 1.0}};
    for (const auto &[n, scale] : cases) {
        std::vector<double> v{1.0, 0.0, 2.0};
        sandwichCovariance(v, middle, 2, n);
        EXPECT_EQ(v, (std::vector<double>{1.0 * scale, 2.0 * scale, 12.0 * scale})) << n;
    }
}

} // namespace
} // namespace zolvin
