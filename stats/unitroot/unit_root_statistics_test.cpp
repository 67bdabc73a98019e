// Tests of the ERS point-optimal and Ng-Perron tests of log real GNP (Nelson-Plosser, 1909-1970)
// against R's urca and sandwich (testdata/nelson_plosser_reference.R): the statistics with
// autoregressive and kernel zero-frequency variances, the narrowed sample, the
// critical values by sample size with their warning rows, the tables and the SAVE matrix.
#include "stats/unitroot/unit_root_procedure.h"

#include "core/app/program_state.h"
#include "numeric/matrix/matrix.h"
#include "output/table.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_test_fixture_internal.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using unit_root_testing::expectRelative;
using unit_root_testing::referenceValues;
using unit_root_testing::UnitRootFixture;

class PointOptimalTests : public UnitRootFixture {
protected:
    void SetUp() override
    {
        UnitRootFixture::SetUp();
        programState().programRunning = true;
    }
    void TearDown() override
    {
        programState().programRunning = false;
        UnitRootFixture::TearDown();
    }
    // A test of GNP_R over the given years with fixed autoregressive lag 2 of
    // the given spectral method.
    std::unique_ptr<UnitRootTest> makeTest(int type, int exogenous, int from, int to, int method)
    {
        auto test = std::make_unique<UnitRootTest>(named("gnp_r"), sampleOf(from, to));
        test->testType = type;
        test->exogenous = exogenous;
        test->spectralMethod = method;
        test->bandwidth = 2.0;
        test->bandwidthMethod = 0;
        return test;
    }
    // A cell's expected text.
    struct Cell {
        int col, row;
        const char *text;
    };
    static void expectCells(Table &table, std::span<const Cell> cells)
    {
        for (const Cell &cell : cells) {
            const std::optional<vstring> text = table.cellText(cell.col, cell.row, false);
            EXPECT_EQ(text.value_or(vstring("(none)")).toStdString(), std::string(cell.text))
                << "cell (" << cell.row << ", " << cell.col << ")";
        }
    }
};

TEST_F(PointOptimalTests, ErsStatisticWithAutoregressiveAndKernelVariances)
{
    // The whole range 1860-1970: the sample narrows to GNP_R's 62 observations.
    // P = (S(abar) - abar S(1)) / f0 with the parts of urca's yd and S(1) in
    // closed form; f0 the 2-lag spectral OLS autoregression (ur.df's
    // regression) or the Bartlett kernel of the Newey-West bandwidth (sandwich
    // on ur.df's residuals). Critical values at T = 62: w = 0.24 between the 50
    // and 100 rows.
    const struct {
        int exogenous, method;
        double cv1, cv10;
    } cases[] = {
        {1, spectralOlsRegression, 0.76 * 1.87 + 0.24 * 1.95, 0.76 * 3.91 + 0.24 * 4.17},
        {2, spectralOlsRegression, 0.76 * 4.22 + 0.24 * 4.26, 0.76 * 6.77 + 0.24 * 6.79},
        {1, bartlettKernel, 0.76 * 1.87 + 0.24 * 1.95, 0.76 * 3.91 + 0.24 * 4.17},
        {2, bartlettKernel, 0.76 * 4.22 + 0.24 * 4.26, 0.76 * 6.77 + 0.24 * 6.79},
    };
    for (const auto &c : cases) {
        const std::string model = c.exogenous == 1 ? "constant" : "trend";
        const std::vector<double> &parts = referenceValues("ersparts.gnp_r." + model);
        const std::vector<double> &kernel = referenceValues("zerofreq.gnp_r." + model);
        const double f0 = c.method == bartlettKernel ? kernel[1] : parts[4];
        const double expected = (parts[1] - parts[0] * parts[2]) / f0;
        auto test = makeTest(ersTest, c.exogenous, 1860, 1970, c.method);
        if (c.method == bartlettKernel) {
            test->bandwidth = -1.0;
            test->bandwidthMethod = 2;
        }
        std::unique_ptr<viewObject> table(test->run());
        ASSERT_NE(table, nullptr) << model << " error " << errorCode();
        EXPECT_EQ(test->observations, 62);
        EXPECT_EQ(test->testSample.first(), 1909 - firstYear);
        expectRelative(test->secondStatistic, expected, 1e-9, model);
        expectRelative(test->longRunVariance, f0, 1e-9, model + " f0");
        EXPECT_NEAR(test->secondCriticalValues[0], c.cv1, 1e-12);
        EXPECT_NEAR(test->secondCriticalValues[2], c.cv10, 1e-12);
        EXPECT_EQ(test->tableSizeWarning, 0);
        EXPECT_TRUE(isNA(test->probability));
        if (c.method == bartlettKernel)
            EXPECT_EQ(test->bandwidth, kernel[0]);
    }
}

TEST_F(PointOptimalTests, PhillipsPerronRefusesABandwidthBeyondTheSample)
{
    // The PP regression of GNP_R has 61 observations: a fixed kernel bandwidth
    // of 61 or more weighs autocovariances the sample does not have (1e10 gave
    // a statistic of thousands, 1e300 an internal error); 60 still gives a
    // long-run variance.
    const struct {
        const char *band;
        bool refused;
    } cases[] = {{"BAND=1E300", true}, {"BAND=1E10", true}, {"BAND=61", true}, {"BAND=60", false}};
    for (const auto &c : cases) {
        UnitRootTest test(named("gnp_r"), sampleOf(1860, 1970));
        const std::vector<vstring> options = {vstring("PP"), vstring(c.band)};
        const std::span<const vstring> span(options);
        ASSERT_EQ(test.parseOptions(&span), 0) << c.band;
        std::unique_ptr<viewObject> table(test.run());
        if (c.refused) {
            EXPECT_EQ(table, nullptr) << c.band;
            EXPECT_EQ(errorCode(), errInsufficientObservations) << c.band;
            clearError();
        } else {
            // The bandwidth passes; this fixture has no probability tables, so
            // the run may end later for want of them.
            EXPECT_NE(errorCode(), errInsufficientObservations) << c.band;
            EXPECT_TRUE(std::isfinite(test.longRunVariance)) << c.band;
            clearError();
        }
    }
}

TEST_F(PointOptimalTests, FixedLagOptionGivesTheAutoregressionOrder)
{
    // LAG=2 fixes the spectral autoregression's order as the bandwidth 2 does:
    // ERS gives the statistic of the 2-lag spectral OLS autoregression (urca's
    // parts, as above); Ng-Perron runs on the same fixed lag. Neither runs a
    // lag selection (which has no criterion for a fixed lag).
    const std::vector<double> &parts = referenceValues("ersparts.gnp_r.constant");
    const double expected = (parts[1] - parts[0] * parts[2]) / parts[4];
    for (const char *type : {"ERS", "NP"}) {
        UnitRootTest test(named("gnp_r"), sampleOf(1860, 1970));
        const std::vector<vstring> options = {vstring(type), vstring("LAG=2")};
        const std::span<const vstring> span(options);
        ASSERT_EQ(test.parseOptions(&span), 0) << type;
        std::unique_ptr<viewObject> table(test.run());
        ASSERT_NE(table, nullptr) << type << " error " << errorCode() << " "
                                  << errorSubject().toStdString();
        EXPECT_EQ(test.bandwidth, 2.0) << type;
        if (std::string(type) == "ERS")
            expectRelative(test.secondStatistic, expected, 1e-9, type);
    }
}

TEST_F(PointOptimalTests, ErsTableWithItsWarningRows)
{
    // 40 observations (1931-1970): the 50-observation row and both warning rows.
    auto test = makeTest(ersTest, 1, 1931, 1970, spectralOlsRegression);
    std::unique_ptr<viewObject> view(test->run());
    ASSERT_NE(view, nullptr) << errorCode();
    EXPECT_EQ(test->observations, 40);
    EXPECT_EQ(test->tableSizeWarning, 50);
    EXPECT_EQ(test->secondCriticalValues, (std::array<double, 3>{1.87, 2.97, 3.91}));
    auto &table = dynamic_cast<Table &>(*view);
    EXPECT_EQ(table.title(), vstring("ERS Point-Optimal Unit Root Test on GNP_R"));
    // Rows 3 and 4 describe the sample.
    const Cell cells[] = {
        {0, 0, "Null Hypothesis: GNP_R has a unit root"},
        {0, 1, "Exogenous: Constant"},
        {0, 2, "Lag length: 2 (Fixed Spectral OLS AR)"},
        {4, 6, "P-Statistic"},
        {0, 8, "Elliott-Rothenberg-Stock test statistic"},
        {0, 9, "Test critical values:"},
        {1, 9, "1% level"},
        {4, 9, " 1.870000"},
        {1, 10, "5% level"},
        {1, 11, "10% level"},
        {4, 11, " 3.910000"},
        {0, 13, "*Elliott-Rothenberg-Stock (1996, Table 1) "},
        {0, 14, "Warning: Test critical values calculated for 50 observations"},
        {0, 15, "                 and may not be accurate for a sample size of 40"},
        {0, 17, "HAC corrected variance (Spectral OLS autoregression)"},
    };
    expectCells(table, cells);
    // No residual variance row: the HAC row between two rules ends the table.
    for (int row : {5, 7, 12, 16, 18})
        EXPECT_TRUE(table.isRuleRow(row, 0, 4)) << row;
    EXPECT_TRUE(table.isCellEmpty(0, 19, true));
}

TEST_F(PointOptimalTests, NgPerronStatisticsTableAndSaveMatrix)
{
    // urca's yd and DF-GLS regression with 2 lags give T = 62, y_T, S (the
    // sum of squares of all but the last) and f0; the statistics are Ng and
    // Perron's (2001) closed forms of those, with T - 1 in kappa and MZa.
    for (int exogenous : {1, 2}) {
        const std::string key =
            std::string("dfgls.gnp_r.") + (exogenous == 1 ? "constant" : "trend") + ".2";
        const std::vector<double> &peer = referenceValues(key);
        const double T = 62;
        const double yT = peer[peer.size() - 3];
        const double kappa = peer[peer.size() - 2] / ((T - 1) * (T - 1));
        const double f0 = peer.back();
        const double mza = (yT * yT / (T - 1) - f0) / (2 * kappa);
        const double msb = std::sqrt(kappa / f0);
        const double cbar = exogenous == 1 ? -7.0 : -13.5;
        const double mpt = exogenous == 1 ? (cbar * cbar * kappa - cbar * yT * yT / T) / f0
                                          : (cbar * cbar * kappa + (1 - cbar) * yT * yT / T) / f0;
        const double expected[4] = {mza, mza * msb, msb, mpt};
        auto test = makeTest(ngPerronTest, exogenous, 1860, 1970, spectralGlsDetrended);
        test->saveName = "NPSAVE";
        std::unique_ptr<viewObject> view(test->run());
        ASSERT_NE(view, nullptr) << key << " error " << errorCode();
        EXPECT_EQ(test->observations, 62);
        expectRelative(test->longRunVariance, f0, 1e-9, key + " f0");
        expectRelative(test->secondStatistic, mza, 1e-9, key + " MZa");
        expectRelative(test->statistic, mpt, 1e-9, key + " MPT");
        // The SAVE matrix: T, lag, MZa, MZt, MSB, MPT, f0.
        auto *saved = dynamic_cast<Matrix *>(wf->findObject(vstring("NPSAVE"), 0, false));
        ASSERT_NE(saved, nullptr);
        ASSERT_EQ(saved->rowCount(), 7);
        EXPECT_EQ(*saved->elementAddress(0, 0), 62);
        EXPECT_EQ(*saved->elementAddress(0, 1), 2);
        for (int row = 2; row <= 5; ++row)
            expectRelative(*saved->elementAddress(0, row),
                           expected[static_cast<std::size_t>(row - 2)], 1e-9,
                           key + " row " + std::to_string(row));
        expectRelative(*saved->elementAddress(0, 6), f0, 1e-9, key + " f0 saved");
        if (exogenous == 1)
            continue;
        // The last table (constant and trend): the statistics, shown to the
        // format's places, and the asymptotic values in the four columns; the
        // rows after the last are hidden.
        auto &table = dynamic_cast<Table &>(*view);
        EXPECT_EQ(table.title(), vstring("Ng-Perron Modified Unit Root Tests on GNP_R"));
        for (int col = 2; col <= 5; ++col) {
            const std::string text =
                table.cellText(col, 8, false).value_or(vstring("")).toStdString();
            const double shown = expected[col - 2];
            EXPECT_NEAR(std::stod(text), shown, 5e-5 * std::max(1.0, std::abs(shown)))
                << "column " << col << " " << text;
        }
        // Rows 3 and 4 describe the sample.
        const Cell cells[] = {
            {0, 1, "Exogenous: Constant, Linear Trend"},
            {0, 2, "Lag length: 2 (Fixed Spectral GLS-detrended AR)"},
            {2, 6, "   MZa"},
            {5, 6, "   MPT"},
            {0, 8, "Ng-Perron test statistics"},
            {0, 9, "Asymptotic critical values*:"},
            {1, 9, "1%"},
            {2, 9, "-23.8000"},
            {3, 10, "-2.91000"},
            {4, 11, "0.18500"},
            {5, 11, "6.67000"},
            {0, 13, "*Ng-Perron (2001, Table 1) "},
            {0, 15, "HAC corrected variance (Spectral GLS-detrended AR)"},
        };
        expectCells(table, cells);
        EXPECT_LT(table.countVisibleRows(0), table.rowCount());
    }
}

TEST_F(PointOptimalTests, ZeroFrequencyVarianceThatIsNotPositiveIsAnError)
{
    // 1, 0, 0 repeated over 1931-1970: the residuals of D(yd1) on yd1(-1) and
    // C repeat 0, -0.5, 0.5 (up to the ends), so gamma(1) = gamma(2) = -1/12
    // against gamma(0) = 1/6, and the truncated kernel with bandwidth 2 gives
    // 1/6 - 2/12 - 2/12 < 0: error 74 naming the test, no table.
    series &periodic = named("bnd");
    for (int obs = 1931 - firstYear; obs <= 1970 - firstYear; ++obs)
        periodic.storage()[obs] = obs % 3 == 0 ? 1.0 : 0.0;
    for (int type : {ersTest, ngPerronTest}) {
        auto test = std::make_unique<UnitRootTest>(periodic, sampleOf(1931, 1970));
        test->testType = type;
        test->spectralMethod = truncatedKernel;
        test->bandwidth = 2.0;
        test->bandwidthMethod = 0;
        EXPECT_EQ(test->run(), nullptr);
        EXPECT_EQ(errorCode(), errZeroVariance);
        EXPECT_EQ(errorSubject(), vstring(type == ersTest ? "ERS test" : "Ng-Perron test"));
        clearError();
    }
}

} // namespace
} // namespace zolvin
