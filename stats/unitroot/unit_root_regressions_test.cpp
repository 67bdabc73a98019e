// Tests of the unit-root regressions against testdata/unit_root_reference.py, which solves every
// fit exactly in rational arithmetic: GLS detrending, lag selection by the six criteria on one
// common sample, the autoregressive spectral variances, and the kernel long-run variances with
// the Newey-West and Andrews bandwidths on the trend residuals of a series; with the failures and
// the edges of lag selection.
#include "stats/unitroot/unit_root_regressions.h"

#include "core/text/na.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_procedure.h"
#include "stats/unitroot/unit_root_test_fixture_internal.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using unit_root_testing::expectRelative;
using unit_root_testing::referenceValues;
using unit_root_testing::UnitRootFixture;

TEST_F(UnitRootFixture, GlsDetrendingWithConstantAndTrend)
{
    const sample &smpl = sampleOf(1909, 1970);
    for (int exogenous : {1, 2}) {
        const std::string suffix = std::to_string(exogenous);
        series target;
        double alpha = 0.0;
        double ssr = 0.0;
        ASSERT_TRUE(glsDetrend(named("Y"), 0, smpl, exogenous, alpha, &target, nullptr, &ssr))
            << errorCode();
        // alpha = 1 + cbar / 62 with cbar -7 and -13.5.
        EXPECT_DOUBLE_EQ(alpha, 1.0 + (exogenous == 1 ? -7.0 : -13.5) / 62);
        expectRelative(alpha, referenceValues("gls_alpha_" + suffix)[0], 1e-15, "alpha");
        expectRelative(ssr, referenceValues("gls_ssr_" + suffix)[0], 1e-11, "ssr");
        const std::vector<double> &expected = referenceValues("gls_resid_" + suffix);
        ASSERT_EQ(expected.size(), 62u);
        for (int i = 0; i < 62; ++i)
            expectRelative(target.storage()[1909 - firstYear + i], expected[i], 1e-11,
                           "GLSResid " + suffix + " at " + std::to_string(1909 + i));
        EXPECT_TRUE(isNA(target.storage()[1908 - firstYear]));
    }
}

TEST_F(UnitRootFixture, LagSelectionBySixCriteriaOnOneSample)
{
    // Whole range as test sample: the common sample loses maxLag + d + 1
    // observations after each series starts, as the script's does.
    sampleOf(1860, 1970);
    for (const char *name : {"Y", "Z", "W"})
        for (int exogenous : {0, 1, 2})
            for (int d : {0, 1})
                for (int criterion = 1; criterion <= 6; ++criterion) {
                    const std::string key = std::string("lags_") + name + "_" +
                                            std::to_string(exogenous) + "_" + std::to_string(d);
                    const std::vector<double> &expected = referenceValues(key);
                    ASSERT_EQ(expected.size(), 8u) << key;
                    UnitRootTest test(named(name), *wf->currentSample());
                    test.differenceOrder = d;
                    test.lagCriterion = criterion;
                    const int lag = test.selectLagLength(named(name), test.testSample, exogenous,
                                                         false, testRegressionKind);
                    EXPECT_EQ(test.maxLag, expected[0]) << key;
                    EXPECT_EQ(lag, expected[2 + criterion - 1])
                        << key << " criterion " << criterion;
                    ASSERT_FALSE(errorPending()) << key << " error " << errorCode();
                }
}

TEST_F(UnitRootFixture, LagSelectionReachesBeforeALaterSample)
{
    // A test sample from 1900: the lags come from the years before it, so the
    // regressions use all 71 observations 1900-1970 (the script's n).
    sampleOf(1900, 1970);
    for (int exogenous : {1, 2})
        for (int criterion = 1; criterion <= 6; ++criterion) {
            const std::vector<double> &expected =
                referenceValues("lags_Z_from1900_" + std::to_string(exogenous));
            UnitRootTest test(named("Z"), *wf->currentSample());
            test.lagCriterion = criterion;
            EXPECT_EQ(test.selectLagLength(named("Z"), test.testSample, exogenous, false,
                                           testRegressionKind),
                      expected[2 + criterion - 1])
                << exogenous << " " << criterion;
            EXPECT_EQ(test.maxLag, 11); // trunc(12 * 0.71^0.25)
        }
}

TEST_F(UnitRootFixture, LagSelectionRangeAndFailures)
{
    // The default maximum follows the differenced observation count:
    // trunc(12 (T/100)^0.25) = 12 at T = 100, 10 at T = 50.
    struct RangeCase {
        int from;
        int to;
        int maxLag;
    };
    for (const RangeCase &c : {RangeCase{1871, 1970, 12}, RangeCase{1921, 1970, 10}}) {
        sampleOf(c.from, c.to);
        UnitRootTest test(named("Z"), *wf->currentSample());
        EXPECT_GE(test.selectLagLength(named("Z"), test.testSample, 1, false, 9), 0);
        EXPECT_EQ(test.maxLag, c.maxLag) << c.from;
    }
    // MINLAG = MAXLAG = 3: the one regression's lag.
    sampleOf(1860, 1970);
    UnitRootTest fixed(named("Z"), *wf->currentSample());
    fixed.minLag = fixed.maxLag = 3;
    EXPECT_EQ(fixed.selectLagLength(named("Z"), fixed.testSample, 1, false, 9), 3);
    // An exact fit: a constant Q gives D(Q) = 0 = 0 * Q(-1), s2 = 0: error 74.
    series *q = seriesServices().makeNamedSeries(vstring("Q"), true, true);
    q->fill(3.0);
    UnitRootTest exact(*q, *wf->currentSample());
    exact.minLag = exact.maxLag = 0;
    EXPECT_EQ(exact.selectLagLength(*q, exact.testSample, 0, false, 9), -1);
    EXPECT_EQ(errorCode(), errZeroVariance);
    clearError();
    // An unknown criterion, and a minimum above the rule's maximum.
    UnitRootTest unknown(named("Z"), *wf->currentSample());
    unknown.lagCriterion = 7;
    EXPECT_EQ(unknown.selectLagLength(named("Z"), unknown.testSample, 1, false, 9), -1);
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_EQ(errorSubject(), "unknown info_type");
    clearError();
    UnitRootTest high(named("W"), *wf->currentSample());
    high.minLag = 10; // W has 41 observations: the rule gives 9
    EXPECT_EQ(high.selectLagLength(named("W"), high.testSample, 1, false, 9), -1);
    EXPECT_EQ(errorCode(), errLagRange);
    clearError();
    // A series with no observation in the sample.
    sampleOf(1860, 1900);
    UnitRootTest empty(named("W"), *wf->currentSample());
    EXPECT_EQ(empty.selectLagLength(named("W"), empty.testSample, 1, false, 9), -1);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
}

TEST_F(UnitRootFixture, AutoregressiveSpectralVariances)
{
    const sample &smpl = sampleOf(1909, 1970);
    for (int exogenous : {1, 2})
        for (int kind : {5, 6, 7}) {
            UnitRootTest test(named("Y"), smpl);
            test.bandwidth = 2.0;
            const std::string key = "ar_" + std::to_string(exogenous) + "_" + std::to_string(kind);
            expectRelative(test.arSpectralVariance(named("Y"), test.testSample, exogenous, kind),
                           referenceValues(key)[0], 1e-10, key);
            ASSERT_FALSE(errorPending()) << key << " error " << errorCode();
        }
    // Only kinds 5 to 7.
    UnitRootTest other(named("Y"), smpl);
    other.bandwidth = 2.0;
    EXPECT_TRUE(isNA(other.arSpectralVariance(named("Y"), other.testSample, 1, 2)));
    EXPECT_FALSE(errorPending());
    // 40 lags leave 21 observations of 62: error 29 naming the lag count.
    UnitRootTest tooMany(named("Y"), smpl);
    tooMany.bandwidth = 40.0;
    EXPECT_TRUE(isNA(tooMany.arSpectralVariance(named("Y"), tooMany.testSample, 1, 6)));
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_EQ(errorDetail(), "for autoregressive spectral estimation with 40 lags");
    clearError();
    // A negative bandwidth is chosen by the criterion and written back.
    UnitRootTest chosen(named("Y"), smpl);
    EXPECT_FALSE(isNA(chosen.arSpectralVariance(named("Y"), chosen.testSample, 1, 5)));
    EXPECT_GE(chosen.bandwidth, 0.0);
    EXPECT_EQ(chosen.maxLag, 10);
}

TEST_F(UnitRootFixture, KernelVariancesOfTrendResiduals)
{
    const sample &smpl = sampleOf(1909, 1970);
    series residuals;
    ASSERT_TRUE(olsDetrend(named("Y"), 0, smpl, 2, residuals));
    const std::vector<double> &e = referenceValues("trend_resid");
    for (int i = 0; i < 62; ++i)
        expectRelative(residuals.storage()[1909 - firstYear + i], e[i], 1e-10, "residual");
    const std::span<const double> values = valuesOf(residuals);
    const std::vector<double> &omega = referenceValues("kernel_b4");
    for (int kernel = 0; kernel <= 4; ++kernel)
        expectRelative(kernelLongRunVariance(values, smpl, 62, 4.0, kernel), omega[kernel], 1e-12,
                       spectralMethodName(kernel));
    // Newey-West: l = 3 at n = 62; the bandwidth (floored for Bartlett and
    // Parzen) and the estimate with it.
    for (int kernel : {bartlettKernel, parzenKernel, quadraticSpectralKernel}) {
        const std::vector<double> &nw = referenceValues("nw_" + std::to_string(kernel));
        EXPECT_EQ(neweyWestLagSelectionParameter(62, kernel), nw[0]);
        double bandwidth = -1.0;
        const double estimate =
            estimateLongRunVariance(values, smpl, 62, bandwidth, kernel, neweyWestMethod);
        expectRelative(bandwidth, nw[1], 1e-12, "Newey-West bandwidth");
        expectRelative(estimate, nw[2], 1e-12, "Newey-West estimate");
    }
    // Andrews: rho 0.936 gives bandwidths of 17 to 70 at n = 62, used as they
    // are (not floored, not capped); lags past 61 have no pairs.
    for (int kernel = 0; kernel <= 4; ++kernel) {
        const std::vector<double> &andrews = referenceValues("andrews_" + std::to_string(kernel));
        double rho = 0.0;
        double sigma2 = 0.0;
        andrewsAR1(values, smpl, 62, rho, sigma2);
        expectRelative(rho, andrews[0], 1e-12, "rho");
        expectRelative(sigma2, andrews[1], 1e-12, "sigma2");
        double bandwidth = -1.0;
        const double estimate =
            estimateLongRunVariance(values, smpl, 62, bandwidth, kernel, andrewsMethod);
        expectRelative(bandwidth, andrews[2], 1e-12, "Andrews bandwidth");
        expectRelative(estimate, andrews[3], 1e-12, "Andrews estimate");
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(UnitRootFixture, ZeroFrequencyVarianceOfTheKernelPath)
{
    // Residuals of D(yd1) on yd1(-1) and C, Bartlett with the Newey-West bandwidth.
    const sample &smpl = sampleOf(1909, 1970);
    UnitRootTest test(named("Y"), smpl);
    test.spectralMethod = bartlettKernel;
    test.zeroFrequencyVariance(named("Y"), test.testSample);
    const std::vector<double> &expected = referenceValues("zero_frequency_bartlett_nw");
    EXPECT_EQ(test.bandwidth, expected[0]);
    expectRelative(test.longRunVariance, expected[1], 1e-11, "long-run variance");
    // An autoregressive method takes the spectral estimate of its kind.
    UnitRootTest ar(named("Y"), smpl);
    ar.spectralMethod = spectralOlsDetrended;
    ar.bandwidth = 2.0;
    ar.zeroFrequencyVariance(named("Y"), ar.testSample);
    expectRelative(ar.longRunVariance, referenceValues("ar_1_6")[0], 1e-10, "AR estimate");
    ASSERT_NE(ar.temporaries().find(vstring("ydtrend")), nullptr);
    EXPECT_EQ(ar.temporaries().find(vstring("GLSResid")), nullptr);
    // Nothing of the run entered the workfile.
    EXPECT_EQ(wf->findObject(vstring("YDTREND"), 0, false), nullptr);
    EXPECT_EQ(wf->findObject(vstring("YD1"), 0, false), nullptr);
}

TEST_F(UnitRootFixture, DifferencesAndTheirCounts)
{
    const sample &smpl = sampleOf(1909, 1913);
    series target;
    ASSERT_TRUE(differenceSeries(named("Y"), target, smpl, 2));
    const double *y = named("Y").storage();
    const int at = 1911 - firstYear;
    EXPECT_DOUBLE_EQ(target.storage()[at], y[at] - 2 * y[at - 1] + y[at - 2]);
    EXPECT_TRUE(isNA(target.storage()[at - 1])); // 1910 needs 1908, which is NA
    EXPECT_EQ(countDifferencedObservations(named("Y"), smpl, 0), 5);
    EXPECT_EQ(countDifferencedObservations(named("Y"), smpl, 1), 4);
    EXPECT_EQ(countDifferencedObservations(named("Y"), smpl, 2), 3);
    EXPECT_EQ(countDifferencedObservations(named("Y"), smpl, -1), -1);
    EXPECT_FALSE(differenceSeries(named("Y"), target, smpl, 3));
    EXPECT_EQ(errorCode(), errNotImplemented);
    EXPECT_EQ(errorSubject(), "dd>2");
}

TEST_F(UnitRootFixture, RegressorListsAndTheirTexts)
{
    const sample &smpl = sampleOf(1909, 1970);
    series target;
    series_list list;
    ASSERT_TRUE(buildTestRegressors(named("Y"), 0, false, 2, 2, smpl, target, vstring("ydtrend"),
                                    list, testRegressionKind));
    EXPECT_EQ(list.getNamesText(true, false),
              "D(ydtrend) ydtrend(-1) C @TREND(1909) D(ydtrend(-1)) D(ydtrend(-2)) ");
    // Kind 6 and the GLS flag leave the deterministic terms out.
    ASSERT_TRUE(buildTestRegressors(named("Y"), 0, false, 2, 1, smpl, target, vstring("ydtrend"),
                                    list, spectralOlsDetrended));
    EXPECT_EQ(list.count(), 3);
    ASSERT_TRUE(buildTestRegressors(named("Y"), 0, true, 1, 0, smpl, target, vstring("GLSResid"),
                                    list, testRegressionKind));
    EXPECT_EQ(list.getNamesText(true, false), "D(GLSResid) GLSResid(-1) ");
    // Least squares with too few observations, and from a moment matrix too
    // large for the list.
    sampleOf(1909, 1910);
    std::vector<double> b;
    ASSERT_TRUE(buildTestRegressors(named("Y"), 0, false, 0, 0, *wf->currentSample(), target,
                                    vstring("ydtrend"), list, testRegressionKind));
    series_list three;
    three.insertMember(&named("Y"), 0, false, -1, true);
    three.insertMember(&named("Z"), 0, false, -1, true);
    three.insertMember(&named("W"), 0, false, -1, true);
    EXPECT_FALSE(regressWithResiduals(three, *wf->currentSample(), b, nullptr, nullptr));
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    TriangularMatrix moments(4);
    double ssr = 0.0;
    EXPECT_FALSE(regressFromMoments(moments, three, b, *wf->currentSample(), ssr));
    EXPECT_EQ(errorCode(), errMatrixSize);
}

TEST(UnitRootCriteria, ValuesAndMissingArguments)
{
    // n = 50, k = 3, s2 = 2, tau = 1.5.
    const double ls = std::log(2.0);
    EXPECT_DOUBLE_EQ(akaikeCriterion(50, 3, 2), ls + 6.0 / 50);
    EXPECT_DOUBLE_EQ(schwarzCriterion(50, 3, 2), ls + 3 * std::log(50.0) / 50);
    EXPECT_DOUBLE_EQ(hannanQuinnCriterion(50, 3, 2), ls + 6 * std::log(std::log(50.0)) / 50);
    EXPECT_DOUBLE_EQ(modifiedAkaikeCriterion(50, 3, 2, 1.5), ls + 2 * 4.5 / 50);
    EXPECT_DOUBLE_EQ(modifiedSchwarzCriterion(50, 3, 2, 1.5), ls + 4.5 * std::log(50.0) / 50);
    EXPECT_DOUBLE_EQ(modifiedHannanQuinnCriterion(50, 3, 2, 1.5),
                     ls + 9 * std::log(std::log(50.0)) / 50);
    struct Arguments {
        double n, k, s2, tau;
    };
    for (const Arguments &a :
         {Arguments{-1, 3, 2, 1}, Arguments{50, -1, 2, 1}, Arguments{50, 3, -2, 1}}) {
        EXPECT_TRUE(isNA(akaikeCriterion(a.n, a.k, a.s2)));
        EXPECT_TRUE(isNA(schwarzCriterion(a.n, a.k, a.s2)));
        EXPECT_TRUE(isNA(hannanQuinnCriterion(a.n, a.k, a.s2)));
        EXPECT_TRUE(isNA(modifiedSchwarzCriterion(a.n, a.k, a.s2, a.tau)));
    }
    EXPECT_TRUE(isNA(modifiedAkaikeCriterion(50, 3, 2, -0.5)));
    EXPECT_TRUE(isNA(modifiedHannanQuinnCriterion(50, 3, 2, -0.5)));
}

} // namespace
} // namespace zolvin
