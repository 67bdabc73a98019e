// Tests of the kernel long-run variance and its bandwidth rules on small residual vectors whose
// autocovariances are worked by hand.
#include "numeric/longrun/long_run_covariance.h"

#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

namespace zolvin {
namespace {

// e = (1, -1, 2, 0, 1, -2), n = 6: gamma(0..5) = 11/6, -5/6, 4/6, -5/6, 3/6, -2/6.
const std::vector<double> handResiduals = {1.0, -1.0, 2.0, 0.0, 1.0, -2.0};

class LongRunVarianceTest : public ::testing::Test {
protected:
    void TearDown() override { clearError(); }
    sample handSample{6, nullptr};
};

TEST_F(LongRunVarianceTest, AutocovariancesOverPairs)
{
    const double expected[] = {11.0 / 6, -5.0 / 6, 4.0 / 6, -5.0 / 6, 3.0 / 6, -2.0 / 6, 0.0};
    for (int lag = 0; lag <= 6; ++lag)
        EXPECT_DOUBLE_EQ(autocovariance(handResiduals, handSample, 6, lag), expected[lag]) << lag;
    EXPECT_DOUBLE_EQ(autocovariance(handResiduals, handSample, 6, -2), 4.0 / 6);
    // An excluded observation takes its pairs out: dropping obs 2 (value 2)
    // leaves gamma(1) = (1*-1 + 0 + 0 + 1*-2) / 6.
    sample gap(handSample);
    gap.setFlag(2, false);
    gap.countObs();
    EXPECT_DOUBLE_EQ(autocovariance(handResiduals, gap, 6, 1), -3.0 / 6);
}

TEST_F(LongRunVarianceTest, KernelWeightsAtTheirBreakPoints)
{
    // Bartlett at b = 3 weighs lags 1-3 with x = j / (b + 1).
    EXPECT_DOUBLE_EQ(bartlettWeight(1.0 / 4), 0.75);
    EXPECT_DOUBLE_EQ(bartlettWeight(2.0 / 4), 0.5);
    EXPECT_DOUBLE_EQ(bartlettWeight(3.0 / 4), 0.25);
    EXPECT_DOUBLE_EQ(bartlettWeight(1.5), 0.0);
    EXPECT_DOUBLE_EQ(truncatedWeight(1.0), 1.0);
    EXPECT_DOUBLE_EQ(truncatedWeight(1.0000001), 0.0);
    EXPECT_DOUBLE_EQ(tukeyHanningWeight(0.5), 0.5);
    EXPECT_NEAR(tukeyHanningWeight(1.0), 0.0, 1e-16);
    // Parzen: 1 - 6x^2 + 6x^3 below 0.5, 2(1 - x)^3 from 0.5: both 0.25 at 0.5.
    EXPECT_DOUBLE_EQ(parzenWeight(0.25), 1 - 6 * 0.0625 + 6 * 0.015625);
    EXPECT_DOUBLE_EQ(parzenWeight(0.5), 0.25);
    EXPECT_DOUBLE_EQ(parzenWeight(0.75), 2 * 0.015625);
    EXPECT_DOUBLE_EQ(parzenWeight(1.0), 0.0);
    // Quadratic Spectral: 1 at 0, 25/(12 pi^2 x^2) (sin z / z - cos z) with z = 6 pi x / 5.
    EXPECT_DOUBLE_EQ(quadraticSpectralWeight(0.0), 1.0);
    const double z = 6 * std::numbers::pi / 5;
    EXPECT_DOUBLE_EQ(quadraticSpectralWeight(1.0), 25 / (12 * std::numbers::pi * std::numbers::pi) *
                                                       (std::sin(z) / z - std::cos(z)));
}

TEST_F(LongRunVarianceTest, KernelSumsWorkedByHand)
{
    struct Case {
        int kernel;
        double bandwidth;
        double omega;
    };
    const Case cases[] = {
        // 11/6 + 2 (0.75 (-5/6) + 0.5 (4/6) + 0.25 (-5/6)) = 5/6.
        {bartlettKernel, 3.0, 5.0 / 6},
        // Lags 1 and 2 with weight 1: 11/6 + 2 (-5/6 + 4/6) = 9/6.
        {truncatedKernel, 2.5, 9.0 / 6},
        // Quadratic Spectral at b = 0: gamma(0) alone.
        {quadraticSpectralKernel, 0.0, 11.0 / 6},
        // Every lag with weight 1: 11/6 + 2 (-5 + 4 - 5 + 3 - 2)/6 = 1/6; lags
        // past the last pair add nothing and are not visited.
        {truncatedKernel, 100.0, 1.0 / 6},
        {bartlettKernel, 1e12, 1.0 / 6},
        {parzenKernel, 1e300, 1.0 / 6},
        // A bandwidth that is not finite gives gamma(0).
        {bartlettKernel, naValue, 11.0 / 6},
        {parzenKernel, INFINITY, 11.0 / 6},
        // Tukey-Hanning at b = 1: x = 1/2, weight 1/2: 11/6 + (-5/6).
        {tukeyHanningKernel, 1.0, 6.0 / 6},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(kernelLongRunVariance(handResiduals, handSample, 6, c.bandwidth, c.kernel),
                    c.omega, 1e-11)
            << "kernel " << c.kernel << " b=" << c.bandwidth;
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(isNA(kernelLongRunVariance(handResiduals, handSample, 6, 2.0, 7)));
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_EQ(errorSubject(), "unknown kernel type");
}

TEST_F(LongRunVarianceTest, NeweyWestLagAndItsKernels)
{
    for (int kernel : {bartlettKernel, parzenKernel, quadraticSpectralKernel})
        EXPECT_EQ(neweyWestLagSelectionParameter(100, kernel), 4) << kernel;
    // floor(4 (62/100)^e): 3 for each kernel.
    EXPECT_EQ(neweyWestLagSelectionParameter(62, bartlettKernel), 3);
    EXPECT_EQ(neweyWestLagSelectionParameter(1000, bartlettKernel), 6); // 4 * 10^(2/9) = 6.64
    for (int kernel : {truncatedKernel, tukeyHanningKernel}) {
        clearError();
        double bandwidth = -1.0;
        EXPECT_TRUE(isNA(estimateLongRunVariance(handResiduals, handSample, 6, bandwidth, kernel,
                                                 neweyWestMethod)));
        EXPECT_EQ(errorCode(), errInternal);
        EXPECT_EQ(errorSubject(), "unknown kernel type in NeweyWestLagSelectionParameter()");
    }
    clearError();
    EXPECT_TRUE(isNA(selectBandwidth(handResiduals, handSample, 6, bartlettKernel, 3)));
    EXPECT_EQ(errorCode(), errNotImplemented);
}

TEST_F(LongRunVarianceTest, AndrewsRuleAtItsEdges)
{
    // Residuals 1, 1, -1, -1, ... have no first-order correlation: rho = 0
    // (the pair products cancel over whole periods) and the bandwidth is 0.
    std::vector<double> square;
    for (int t = 0; t < 41; ++t)
        square.push_back((t / 2) % 2 == 0 ? 1.0 : -1.0);
    sample whole(41, nullptr);
    double rho = 0.0;
    double sigma2 = 0.0;
    andrewsAR1(square, whole, 41, rho, sigma2);
    EXPECT_DOUBLE_EQ(rho, 0.0);
    EXPECT_DOUBLE_EQ(sigma2, 1.0); // 40 squares of 1 over n - 1
    EXPECT_DOUBLE_EQ(andrewsBandwidth(rho, sigma2, 41, bartlettKernel), 0.0);
    // A constant residual gives rho = 1: no finite bandwidth, reported as NA,
    // and the estimate falls back on gamma(0) without an error.
    const std::vector<double> constant(20, 2.0);
    sample twenty(20, nullptr);
    double bandwidth = -1.0;
    EXPECT_DOUBLE_EQ(
        estimateLongRunVariance(constant, twenty, 20, bandwidth, bartlettKernel, andrewsMethod),
        4.0);
    EXPECT_TRUE(isNA(bandwidth));
    EXPECT_FALSE(errorPending());
}

TEST_F(LongRunVarianceTest, CovarianceOfScoreColumnsWorkedByHand)
{
    // s1 = (1, -1, 2, 0), s2 = (1, 1, 0, 1) at observations 0, 1, 2, 4 (3 missing):
    // the pairs one apart are rows (1, 0) and (2, 1) only. Divisor 1.
    // Gamma(0) = [6 0; 0 3] (s1's squares 1 + 1 + 4; s1 s2: 1 - 1 + 0 + 0; s2's 3).
    // Gamma(1)(a, b) = sum s_a(t) s_b(t - 1): (1,1) = -1 - 2 = -3, (1,2) = -1 + 2 = 1,
    // (2,1) = 1 + 0 = 1, (2,2) = 1 + 0 = 1. Bartlett at b = 1: weight 1/2, so
    // Omega = Gamma(0) + (Gamma(1) + Gamma(1)') / 2 = [3 1; 1 4].
    const std::vector<double> s1 = {1, -1, 2, 0};
    const std::vector<double> s2 = {1, 1, 0, 1};
    const std::vector<std::int64_t> positions = {0, 1, 2, 4};
    const std::span<const double> columns[] = {s1, s2};
    const ScoreColumns scores{columns, positions};
    EXPECT_EQ(kernelLongRunCovariance(scores, 1.0, 1.0, bartlettKernel),
              (std::vector<double>{3, 1, 4}));
    // Without Gamma(0): the lags alone, [-3 1; 1 1].
    EXPECT_EQ(kernelLongRunCovariance(scores, 1.0, 1.0, bartlettKernel, 1),
              (std::vector<double>{-3, 1, 1}));
    // Consecutive rows (no positions): pairs (1,0), (2,1), (3,2); Gamma(1)(1,1) = -3 + 0,
    // (1,2) = -1 + 2 + 0 = 1, (2,1) = 1 + 0 + 2 = 3, (2,2) = 1 + 0 + 0 = 1: the divisor 4
    // divides each sum. Omega = [6 0; 0 3]/4 + ([-3 1; 3 1] + [-3 3; 1 1])/8 = [0.75 0.5; 0.5 1].
    EXPECT_EQ(kernelLongRunCovariance(ScoreColumns{columns, {}}, 4.0, 1.0, bartlettKernel),
              (std::vector<double>{0.75, 0.5, 1.0}));
    // One column over the sample is the long-run variance, bit for bit, for every kernel.
    const std::span<const double> residual[] = {handResiduals};
    for (int kernel = truncatedKernel; kernel <= quadraticSpectralKernel; ++kernel)
        for (const double bandwidth : {0.5, 2.0, 3.7, 9.0}) {
            const std::vector<double> omega =
                kernelLongRunCovariance(ScoreColumns{residual, {}}, 6.0, bandwidth, kernel);
            ASSERT_EQ(omega.size(), 1U);
            EXPECT_EQ(omega[0],
                      kernelLongRunVariance(handResiduals, handSample, 6, bandwidth, kernel))
                << kernel << " " << bandwidth;
        }
    // An unknown kernel is error 500 and an empty result.
    EXPECT_TRUE(kernelLongRunCovariance(scores, 1.0, 1.0, 9).empty());
    EXPECT_EQ(errorCode(), errInternal);
}

} // namespace
} // namespace zolvin
