// Tests of the unit-root regressions on the Nelson-Plosser series against R's urca
// (testdata/nelson_plosser_reference.R): GLS detrending, the lag choice on one common sample
// reaching before a later test sample; the failures and edges of lag selection and of the
// autoregressive spectral variance, the regressor lists and the criteria. The comparisons over
// all fourteen series are nelson_plosser_test.cpp's.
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
    // GNP_R over its 62 years: alpha = 1 + cbar / 62; the detrended series is
    // urca's yd, the SSR of the quasi-differenced regression the sum of
    // squares of yd quasi-differenced (its first value kept).
    const sample &smpl = sampleOf(1909, 1970);
    for (int exogenous : {1, 2}) {
        const std::string model = exogenous == 1 ? "constant" : "trend";
        series target;
        double alpha = 0.0;
        double ssr = 0.0;
        ASSERT_TRUE(glsDetrend(named("gnp_r"), 0, smpl, exogenous, alpha, &target, nullptr, &ssr))
            << errorCode();
        EXPECT_DOUBLE_EQ(alpha, 1.0 + (exogenous == 1 ? -7.0 : -13.5) / 62);
        const std::vector<double> &parts = referenceValues("ersparts.gnp_r." + model);
        expectRelative(alpha, parts[0], 1e-15, "alpha");
        expectRelative(ssr, parts[1], 1e-10, "ssr");
        const std::vector<double> &expected = referenceValues("gls.gnp_r." + model);
        ASSERT_EQ(expected.size(), 62u);
        for (int i = 0; i < 62; ++i)
            expectRelative(target.storage()[1909 - firstYear + i], expected[i], 1e-9,
                           "GLSResid " + model + " at " + std::to_string(1909 + i));
        EXPECT_TRUE(isNA(target.storage()[1908 - firstYear]));
    }
}

TEST_F(UnitRootFixture, LagSelectionOverTheWholeRange)
{
    // The whole workfile range as test sample: the common sample still loses
    // maxLag + d + 1 observations after each series begins, as ur.df's does.
    // urca chooses among lags 1..m: MINLAG=1.
    sampleOf(1860, 1970);
    for (const char *key : {"gnp_r", "emp", "sp"})
        for (int exogenous : {0, 1, 2})
            for (int d : {0, 1})
                for (int criterion : {1, 2}) {
                    const char *types[3] = {"none", "drift", "trend"};
                    const std::string name = "adfsel." + std::string(key) + "." + types[exogenous] +
                                             "." + (criterion == 1 ? "AIC" : "BIC") + "." +
                                             std::to_string(d);
                    const std::vector<double> &expected = referenceValues(name);
                    UnitRootTest test(named(key), *wf->currentSample());
                    test.differenceOrder = d;
                    test.lagCriterion = criterion;
                    test.minLag = 1;
                    const int lag = test.selectLagLength(named(key), test.testSample, exogenous,
                                                         false, testRegressionKind);
                    ASSERT_FALSE(errorPending()) << name << " error " << errorCode();
                    EXPECT_EQ(test.maxLag, expected[0]) << name;
                    EXPECT_EQ(lag, expected[1]) << name;
                }
}

TEST_F(UnitRootFixture, LagSelectionReachesBeforeALaterSample)
{
    // A test sample from 1900: the lags come from the years before it, so the
    // regressions use all 71 observations 1900-1970, as ur.df on the series
    // from 1888 with 11 lags does.
    sampleOf(1900, 1970);
    for (const char *key : {"ip", "cpi"})
        for (int exogenous : {1, 2})
            for (int criterion : {1, 2}) {
                const std::string name = "adfsel1900." + std::string(key) + "." +
                                         (exogenous == 1 ? "drift" : "trend") + "." +
                                         (criterion == 1 ? "AIC" : "BIC");
                UnitRootTest test(named(key), *wf->currentSample());
                test.lagCriterion = criterion;
                test.minLag = 1;
                EXPECT_EQ(test.selectLagLength(named(key), test.testSample, exogenous, false,
                                               testRegressionKind),
                          referenceValues(name)[1])
                    << name;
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
        UnitRootTest test(named("ip"), *wf->currentSample());
        EXPECT_GE(test.selectLagLength(named("ip"), test.testSample, 1, false, 9), 0);
        EXPECT_EQ(test.maxLag, c.maxLag) << c.from;
    }
    // MINLAG = MAXLAG = 3: the one regression's lag.
    sampleOf(1860, 1970);
    UnitRootTest fixed(named("ip"), *wf->currentSample());
    fixed.minLag = fixed.maxLag = 3;
    EXPECT_EQ(fixed.selectLagLength(named("ip"), fixed.testSample, 1, false, 9), 3);
    // An exact fit: a constant Q gives D(Q) = 0 = 0 * Q(-1), s2 = 0: error 74.
    series *q = seriesServices().makeNamedSeries(vstring("Q"), true, true);
    q->fill(3.0);
    UnitRootTest exact(*q, *wf->currentSample());
    exact.minLag = exact.maxLag = 0;
    EXPECT_EQ(exact.selectLagLength(*q, exact.testSample, 0, false, 9), -1);
    EXPECT_EQ(errorCode(), errZeroVariance);
    clearError();
    // An unknown criterion, and a minimum above the rule's maximum.
    UnitRootTest unknown(named("ip"), *wf->currentSample());
    unknown.lagCriterion = 7;
    EXPECT_EQ(unknown.selectLagLength(named("ip"), unknown.testSample, 1, false, 9), -1);
    EXPECT_EQ(errorCode(), errInternal);
    EXPECT_EQ(errorSubject(), "unknown info_type");
    clearError();
    sampleOf(1930, 1970);
    UnitRootTest high(named("ip"), *wf->currentSample());
    high.minLag = 10; // 41 observations: the rule gives 9
    EXPECT_EQ(high.selectLagLength(named("ip"), high.testSample, 1, false, 9), -1);
    EXPECT_EQ(errorCode(), errLagRange);
    clearError();
    // A series with no observation in the sample.
    sampleOf(1860, 1900);
    UnitRootTest empty(named("gnp_r"), *wf->currentSample());
    EXPECT_EQ(empty.selectLagLength(named("gnp_r"), empty.testSample, 1, false, 9), -1);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
}

TEST_F(UnitRootFixture, AutoregressiveSpectralVarianceFailuresAndChoice)
{
    // The values of kinds 5-7 against urca are nelson_plosser_test.cpp's.
    const sample &smpl = sampleOf(1909, 1970);
    // Only kinds 5 to 7.
    UnitRootTest other(named("gnp_r"), smpl);
    other.bandwidth = 2.0;
    EXPECT_TRUE(isNA(other.arSpectralVariance(named("gnp_r"), other.testSample, 1, 2)));
    EXPECT_FALSE(errorPending());
    // 40 lags leave 21 observations of 62: error 29 naming the lag count.
    UnitRootTest tooMany(named("gnp_r"), smpl);
    tooMany.bandwidth = 40.0;
    EXPECT_TRUE(isNA(tooMany.arSpectralVariance(named("gnp_r"), tooMany.testSample, 1, 6)));
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_EQ(errorDetail(), "for autoregressive spectral estimation with 40 lags");
    clearError();
    // A negative bandwidth is chosen by the criterion and written back.
    UnitRootTest chosen(named("gnp_r"), smpl);
    EXPECT_FALSE(isNA(chosen.arSpectralVariance(named("gnp_r"), chosen.testSample, 1, 5)));
    EXPECT_GE(chosen.bandwidth, 0.0);
    EXPECT_EQ(chosen.maxLag, 10);
}

TEST_F(UnitRootFixture, ZeroFrequencyVarianceOfTheKernelPath)
{
    // Residuals of D(yd1) on yd1(-1) and C, Bartlett with the Newey-West
    // bandwidth: sandwich on ur.df's residuals of the demeaned series.
    const sample &smpl = sampleOf(1909, 1970);
    UnitRootTest test(named("gnp_r"), smpl);
    test.spectralMethod = bartlettKernel;
    test.zeroFrequencyVariance(named("gnp_r"), test.testSample);
    const std::vector<double> &expected = referenceValues("zerofreq.gnp_r.constant");
    EXPECT_EQ(test.bandwidth, expected[0]);
    expectRelative(test.longRunVariance, expected[1], 1e-10, "long-run variance");
    // An autoregressive method takes the spectral estimate of its kind: kind 6
    // from ur.df without terms on the demeaned series.
    UnitRootTest ar(named("gnp_r"), smpl);
    ar.spectralMethod = spectralOlsDetrended;
    ar.bandwidth = 2.0;
    ar.zeroFrequencyVariance(named("gnp_r"), ar.testSample);
    expectRelative(ar.longRunVariance, referenceValues("ar.gnp_r")[1], 1e-10, "AR estimate");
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
    ASSERT_TRUE(differenceSeries(named("gnp_r"), target, smpl, 2));
    const double *y = named("gnp_r").storage();
    const int at = 1911 - firstYear;
    EXPECT_DOUBLE_EQ(target.storage()[at], y[at] - 2 * y[at - 1] + y[at - 2]);
    EXPECT_TRUE(isNA(target.storage()[at - 1])); // 1910 needs 1908, which is NA
    EXPECT_EQ(countDifferencedObservations(named("gnp_r"), smpl, 0), 5);
    EXPECT_EQ(countDifferencedObservations(named("gnp_r"), smpl, 1), 4);
    EXPECT_EQ(countDifferencedObservations(named("gnp_r"), smpl, 2), 3);
    EXPECT_EQ(countDifferencedObservations(named("gnp_r"), smpl, -1), -1);
    EXPECT_FALSE(differenceSeries(named("gnp_r"), target, smpl, 3));
    EXPECT_EQ(errorCode(), errNotImplemented);
    EXPECT_EQ(errorSubject(), "dd>2");
}

TEST_F(UnitRootFixture, RegressorListsAndTheirTexts)
{
    const sample &smpl = sampleOf(1909, 1970);
    series target;
    series_list list;
    ASSERT_TRUE(buildTestRegressors(named("gnp_r"), 0, false, 2, 2, smpl, target,
                                    vstring("ydtrend"), list, testRegressionKind));
    EXPECT_EQ(list.getNamesText(true, false),
              "D(ydtrend) ydtrend(-1) C @TREND(1909) D(ydtrend(-1)) D(ydtrend(-2)) ");
    // Kind 6 and the GLS flag leave the deterministic terms out.
    ASSERT_TRUE(buildTestRegressors(named("gnp_r"), 0, false, 2, 1, smpl, target,
                                    vstring("ydtrend"), list, spectralOlsDetrended));
    EXPECT_EQ(list.count(), 3);
    ASSERT_TRUE(buildTestRegressors(named("gnp_r"), 0, true, 1, 0, smpl, target,
                                    vstring("GLSResid"), list, testRegressionKind));
    EXPECT_EQ(list.getNamesText(true, false), "D(GLSResid) GLSResid(-1) ");
    // Least squares with too few observations, and from a moment matrix too
    // large for the list.
    sampleOf(1909, 1910);
    std::vector<double> b;
    ASSERT_TRUE(buildTestRegressors(named("gnp_r"), 0, false, 0, 0, *wf->currentSample(), target,
                                    vstring("ydtrend"), list, testRegressionKind));
    series_list three;
    three.insertMember(&named("gnp_r"), 0, false, -1, true);
    three.insertMember(&named("ip"), 0, false, -1, true);
    three.insertMember(&named("cpi"), 0, false, -1, true);
    sampleOf(1907, 1908); // before GNP_R begins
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
