// Tests of the ADF, Phillips-Perron, KPSS and DF-GLS tests on log real GNP (Nelson-Plosser,
// 1909-1970) against R's urca and tseries (testdata/nelson_plosser_reference.R): the statistics
// from their test equations, the probabilities and critical values read from a table
// file of known normal distributions, the tables with their footnotes and warning rows, and the
// failure when the table file is missing.
#include "stats/unitroot/unit_root_procedure.h"

#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "numeric/dist/distributions.h"
#include "output/table.h"
#include "platform/testing/scratch_folder.h"
#include "series/series_services.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_test_fixture_internal.h"
#include "stats/unitroot/unit_root_values.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace zolvin {
namespace {

using unit_root_testing::expectRelative;
using unit_root_testing::normalRuleCoefficient;
using unit_root_testing::normalShift;
using unit_root_testing::referenceValues;
using unit_root_testing::UnitRootFixture;
using unit_root_testing::writeTableFile;

class TestEquationTests : public UnitRootFixture {
protected:
    void SetUp() override
    {
        UnitRootFixture::SetUp();
        programState().programRunning = true;
        savedFolder = zolvinIni().programFolder;
        const std::string &folder = scratch.path();
        ASSERT_FALSE(folder.empty());
        tablePath = folder + "/urctab.bin";
        writeTableFile(tablePath, normalRuleCoefficient);
        zolvinIni().programFolder = vstring(folder.c_str());
        forgetUnitRootTables();
    }
    void TearDown() override
    {
        zolvinIni().programFolder = savedFolder;
        forgetUnitRootTables();
        programState().programRunning = false;
        UnitRootFixture::TearDown();
    }
    std::unique_ptr<UnitRootTest> makeTest(int type, int exogenous, int from, int to)
    {
        auto test = std::make_unique<UnitRootTest>(named("gnp_r"), sampleOf(from, to));
        test->testType = type;
        test->exogenous = exogenous;
        return test;
    }
    static std::string cell(viewObject &view, int col, int row)
    {
        auto &table = dynamic_cast<Table &>(view);
        return table.cellText(col, row, false).value_or(vstring("(none)")).toStdString();
    }

    vstring savedFolder;
    platform::ScratchFolder scratch;
    std::string tablePath;
};

TEST_F(TestEquationTests, AugmentedDickeyFullerStatisticsValuesAndTable)
{
    // GNP_R with a trend and 1 fixed lag over 1909-1970: T = 60; ur.df's tau,
    // and the normalized bias T b0 / (1 - b1) of its coefficients. The table
    // file's record idx is N(shift, 1): p = Phi(x - shift), cv = Phi^-1(level)
    // + shift. Two I(1) series read records 10 and 14 instead of 2 and 6.
    const std::vector<double> &expected = referenceValues("adf.gnp_r.trend.1");
    const double bias = expected[0] * expected[2] / (1.0 - expected[3]);
    for (int count : {1, 2}) {
        auto test = makeTest(adfTest, 2, 1909, 1970);
        test->lagCriterion = 0;
        test->lagLength = 1;
        test->integratedCount = count;
        std::unique_ptr<viewObject> view(test->run());
        ASSERT_NE(view, nullptr) << errorCode() << " " << errorSubject().toStdString();
        EXPECT_EQ(test->observations, expected[0]);
        expectRelative(test->statistic, expected[1], 1e-10, "t");
        expectRelative(test->secondStatistic, bias, 1e-9, "normalized bias");
        const int tIndex = unitRootTableIndex(count, 1, 3);
        const int biasIndex = unitRootTableIndex(count, 2, 3);
        EXPECT_NEAR(test->probability, normalCdf(test->statistic - normalShift(tIndex, 60)), 1e-7);
        EXPECT_NEAR(test->secondProbability,
                    normalCdf(test->secondStatistic - normalShift(biasIndex, 60)), 1e-7);
        EXPECT_NEAR(test->criticalValues[1], normalQuantile(0.05) + normalShift(tIndex, 60), 1e-7);
        EXPECT_NEAR(test->secondCriticalValues[2],
                    normalQuantile(0.10) + normalShift(biasIndex, 60), 1e-7);
        EXPECT_EQ(test->tableSizeWarning, 0);
        EXPECT_EQ(cell(*view, 0, 0), "Null Hypothesis: GNP_R has a unit root");
        EXPECT_EQ(cell(*view, 0, 1), "Exogenous: Constant, Linear Trend");
        EXPECT_EQ(cell(*view, 0, 2), "Lag Length: 1 (Fixed)");
        EXPECT_EQ(cell(*view, 3, 4), "t-Statistic");
        EXPECT_EQ(cell(*view, 4, 4), "  Prob.*");
        EXPECT_EQ(cell(*view, 0, 6), "Augmented Dickey-Fuller test statistic");
        EXPECT_EQ(cell(*view, 0, 7), "Test critical values:");
        EXPECT_EQ(cell(*view, 1, 9), "10% level");
        EXPECT_EQ(cell(*view, 0, 11), count == 1 ? "*MacKinnon (1996) one-sided p-values."
                                                 : "*MacKinnon (1996) one-sided p-values for 2 "
                                                   "unit root I(1) series.");
        EXPECT_EQ(cell(*view, 0, 13), "Augmented Dickey-Fuller Test Equation");
        EXPECT_EQ(cell(*view, 0, 14), "Dependent Variable: D(GNP_R)");
    }
}

TEST_F(TestEquationTests, ShortSampleShowsTheWarningRows)
{
    // 1951-1970 (Y(-1) reaching into 1950) with a constant and no lags: T = 20 below the record's
    // smallest size 21 (idx 1): the values of T = 21 and both warning rows.
    auto test = makeTest(adfTest, 1, 1951, 1970);
    test->lagCriterion = 0;
    test->lagLength = 0;
    std::unique_ptr<viewObject> view(test->run());
    ASSERT_NE(view, nullptr) << errorCode();
    EXPECT_EQ(test->observations, 20);
    EXPECT_EQ(test->tableSizeWarning, 21);
    EXPECT_NEAR(test->criticalValues[0], normalQuantile(0.01) + normalShift(1, 21), 1e-7);
    EXPECT_EQ(cell(*view, 0, 12),
              "Warning: Probabilities and critical values calculated for 21 observations");
    EXPECT_EQ(cell(*view, 0, 13),
              "                 and may not be accurate for a sample size of 20");
}

TEST_F(TestEquationTests, PhillipsPerronStatisticsAndVarianceRows)
{
    // ur.pp(Z-tau, trend, lags = "short"): truncation lag 3, the Bartlett
    // bandwidth 3. gamma0 = SSR/T of urca's residuals, f0 sandwich's lrvar;
    // the statistics tseries' pp.test with the exact inverse's factors
    // sqrt(1 - 1/T^2) and 1 - 1/T^2 on the corrections (nelson_plosser_test.cpp).
    const std::vector<double> &expected = referenceValues("pp.gnp_r.trend.short");
    ASSERT_EQ(expected[1], 3.0);
    const double T = expected[0];
    const double tauFirst = std::sqrt(expected[7] / expected[8]) * expected[4] / expected[5];
    const double tau = tauFirst - (tauFirst - expected[9]) * std::sqrt(1 - 1 / (T * T));
    const double alpha = T * expected[4] - (T * expected[4] - expected[10]) * (1 - 1 / (T * T));
    auto test = makeTest(ppTest, 2, 1909, 1970);
    test->spectralMethod = bartlettKernel;
    test->bandwidth = 3.0;
    test->bandwidthMethod = 0;
    std::unique_ptr<viewObject> view(test->run());
    ASSERT_NE(view, nullptr) << errorCode();
    EXPECT_EQ(test->observations, T);
    expectRelative(test->statistic, tau, 1e-9, "Zt");
    expectRelative(test->secondStatistic, alpha, 1e-9, "Z(alpha)");
    expectRelative(test->residualVariance, expected[7], 1e-10, "gamma0");
    expectRelative(test->longRunVariance, expected[8], 1e-10, "f0");
    EXPECT_EQ(cell(*view, 0, 2), "Bandwidth: 3 (Fixed using Bartlett kernel)");
    EXPECT_EQ(cell(*view, 3, 4), "Adj. t-Stat");
    EXPECT_EQ(cell(*view, 0, 6), "Phillips-Perron test statistic");
    EXPECT_EQ(cell(*view, 0, 11), "*MacKinnon (1996) one-sided p-values.");
    EXPECT_EQ(cell(*view, 0, 13), "Residual variance (no correction)");
    EXPECT_EQ(cell(*view, 0, 14), "HAC corrected variance (Bartlett kernel)");
    EXPECT_EQ(cell(*view, 0, 17), "Phillips-Perron Test Equation");
}

TEST_F(TestEquationTests, KpssStatisticAndTable)
{
    // ur.kpss(tau, lags = "long"): truncation lag 10, the Bartlett bandwidth 10.
    const std::vector<double> &expected = referenceValues("kpss.gnp_r.tau.long");
    ASSERT_EQ(expected[1], 10.0);
    auto test = makeTest(kpssTest, 2, 1909, 1970);
    test->spectralMethod = bartlettKernel;
    test->bandwidth = 10.0;
    test->bandwidthMethod = 0;
    std::unique_ptr<viewObject> view(test->run());
    ASSERT_NE(view, nullptr) << errorCode();
    EXPECT_EQ(test->observations, expected[0]);
    expectRelative(test->statistic, expected[2], 1e-10, "LM");
    expectRelative(test->residualVariance, expected[3], 1e-10, "gamma0");
    expectRelative(test->longRunVariance, expected[4], 1e-10, "f0");
    EXPECT_EQ(test->criticalValues, (std::array<double, 3>{0.216, 0.146, 0.119}));
    EXPECT_TRUE(isNA(test->probability));
    EXPECT_EQ(cell(*view, 0, 0), "Null Hypothesis: GNP_R is stationary");
    EXPECT_EQ(cell(*view, 4, 4), "LM-Stat.");
    EXPECT_EQ(cell(*view, 0, 6), "Kwiatkowski-Phillips-Schmidt-Shin test statistic");
    EXPECT_EQ(cell(*view, 2, 7), "1% level");
    EXPECT_EQ(cell(*view, 0, 11), "*Kwiatkowski-Phillips-Schmidt-Shin (1992, Table 1) ");
    EXPECT_EQ(cell(*view, 0, 17), "KPSS Test Equation");
    EXPECT_EQ(cell(*view, 0, 18), "Dependent Variable: GNP_R");
}

TEST_F(TestEquationTests, DfglsStatisticTableAndResid)
{
    // GNP_R over 1909-1970 with 2 fixed lags: T = 59, ur.ers(DF-GLS,
    // lag.max = 2)'s tau and yd. With a trend the critical
    // values interpolate the built-in table at 59 (w = 0.18); with a constant
    // they are the t-type values without terms at T (record 0 of the file).
    for (int exogenous : {1, 2}) {
        const std::string model = exogenous == 1 ? "constant" : "trend";
        const std::string key = "dfgls.gnp_r." + model + ".2";
        auto test = makeTest(dfglsTest, exogenous, 1909, 1970);
        test->lagCriterion = 0;
        test->lagLength = 2;
        std::unique_ptr<viewObject> view(test->run());
        ASSERT_NE(view, nullptr) << key << " error " << errorCode();
        EXPECT_EQ(test->observations, referenceValues(key)[0]);
        expectRelative(test->statistic, referenceValues(key)[1], 1e-9, key);
        const std::vector<double> &yd = referenceValues("gls.gnp_r." + model);
        ASSERT_EQ(yd.size(), 62u);
        if (exogenous == 2) {
            EXPECT_NEAR(test->criticalValues[0], 0.82 * -3.77 + 0.18 * -3.58, 1e-12);
            EXPECT_EQ(cell(*view, 0, 11), "*Elliott-Rothenberg-Stock (1996, Table 1)");
        } else {
            EXPECT_NEAR(test->criticalValues[1], normalQuantile(0.05) + normalShift(0, 59), 1e-7);
            EXPECT_EQ(cell(*view, 0, 11), "*MacKinnon (1996)");
        }
        EXPECT_EQ(cell(*view, 0, 2), "Lag Length: 2 (Fixed)");
        EXPECT_EQ(cell(*view, 4, 4), "t-Statistic");
        EXPECT_EQ(cell(*view, 0, 6), "Elliott-Rothenberg-Stock DF-GLS test statistic");
        EXPECT_EQ(cell(*view, 0, 13), "DF-GLS Test Equation on GLS Detrended Residuals");
        // RESID holds the detrended series over the test sample, NA elsewhere;
        // the detrended series never joins the workfile.
        const series *resid = wf->resid();
        ASSERT_NE(resid, nullptr);
        EXPECT_TRUE(isNA(resid->storage()[1908 - firstYear]));
        for (int i = 0; i < 62; ++i)
            expectRelative(resid->storage()[1909 - firstYear + i], yd[static_cast<std::size_t>(i)],
                           1e-9, "RESID at " + std::to_string(1909 + i));
        EXPECT_EQ(wf->findObject(vstring("GLSRESID"), 0, false), nullptr);
    }
    // A workfile series of that name stays as it was and in the workfile.
    series *own = seriesServices().makeNamedSeries(vstring("GLSRESID"), true, true);
    ASSERT_NE(own, nullptr);
    own->storage()[0] = 42.0;
    auto test = makeTest(dfglsTest, 2, 1909, 1970);
    test->lagCriterion = 0;
    test->lagLength = 2;
    std::unique_ptr<viewObject> view(test->run());
    ASSERT_NE(view, nullptr) << errorCode();
    expectRelative(test->statistic, referenceValues("dfgls.gnp_r.trend.2")[1], 1e-9,
                   "dfgls beside");
    test.reset();
    EXPECT_EQ(wf->findObject(vstring("GLSRESID"), 0, false), own);
    EXPECT_EQ(own->storage()[0], 42.0);
}

// A lag that the sample carries but no machine's memory could is refused
// before the test regression is built, with error 631 naming the sizes: on a
// million observations a fixed ADF or DF-GLS lag of 999,990, the same
// largest lag of an automatic choice and the same autoregressive spectral
// lag of Phillips-Perron (a moment matrix of 999,994 squared doubles, 8 TB).
TEST_F(TestEquationTests, LagsBeyondTheMachinesMemoryAreRefusedBeforeBuilding)
{
    workfile &big = openWorkfile("BIG", freqUndated, "1", "1000000");
    series *x = countingSeries("X");
    ASSERT_NE(x, nullptr);
    // A walk of bounded steps: no test regression fits it exactly.
    for (int obs = 1; obs < x->length(); ++obs)
        x->storage()[obs] = x->storage()[obs - 1] + std::sin(1.7 * obs);
    const struct {
        const char *name;
        int type;
        int lagLength;
        int maxLag;
        int spectralMethod;
        double bandwidth;
    } cases[] = {
        {"ADF LAG=999990", adfTest, 999990, -1, defaultSpectralMethod, -1.0},
        {"DFGLS LAG=999990", dfglsTest, 999990, -1, defaultSpectralMethod, -1.0},
        {"ADF MAXLAG=999990", adfTest, -1, 999990, defaultSpectralMethod, -1.0},
        {"PP HAC=AR BAND=999990", ppTest, -1, -1, spectralOlsRegression, 999990.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnitRootTest test(*x, *big.currentSample());
        test.testType = c.type;
        test.exogenous = 1;
        test.lagLength = c.lagLength;
        test.maxLag = c.maxLag;
        test.spectralMethod = c.spectralMethod;
        test.bandwidth = c.bandwidth;
        std::unique_ptr<viewObject> view(test.run());
        EXPECT_EQ(view, nullptr);
        EXPECT_EQ(errorCode(), errTooManyCoefficients);
        const std::string message = errorMessageText().text();
        EXPECT_NE(message.find("for a test regression of 999994 regressors on 1000000 "
                               "observations (needs "),
                  std::string::npos)
            << message;
        clearError();
    }
}

TEST_F(TestEquationTests, MissingTableFileEndsTheTestWithItsPath)
{
    std::remove(tablePath.c_str());
    forgetUnitRootTables();
    auto test = makeTest(adfTest, 1, 1909, 1970);
    test->lagCriterion = 0;
    test->lagLength = 1;
    EXPECT_EQ(test->run(), nullptr);
    EXPECT_EQ(errorCode(), errUnableToOpenFile);
    EXPECT_EQ(errorSubject(), vstring(tablePath.c_str()));
}

} // namespace
} // namespace zolvin
