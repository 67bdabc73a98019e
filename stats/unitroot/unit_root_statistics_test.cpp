// Tests of the ERS point-optimal and Ng-Perron tests against testdata/unit_root_reference.py: the
// statistics with autoregressive and kernel zero-frequency variances, the narrowed sample, the
// critical values by sample size with their warning rows, the tables and the SAVE matrix.
#include "stats/unitroot/unit_root_procedure.h"

#include "core/app/program_state.h"
#include "numeric/matrix/matrix.h"
#include "output/table.h"
#include "stats/unitroot/long_run_variance.h"
#include "stats/unitroot/unit_root_test_fixture_internal.h"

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
    // A test of Y over the given years with fixed autoregressive lag 2 of the
    // given spectral method.
    std::unique_ptr<UnitRootTest> makeTest(int type, int exogenous, int from, int to, int method)
    {
        auto test = std::make_unique<UnitRootTest>(named("Y"), sampleOf(from, to));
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
    // The whole range 1860-1970: the sample narrows to Y's 62 observations.
    // Critical values at T = 62: w = 0.24 between the 50 and 100 rows.
    const struct {
        int exogenous, method, referenceIndex;
        double cv1, cv10;
    } cases[] = {
        {1, spectralOlsRegression, 1, 0.76 * 1.87 + 0.24 * 1.95, 0.76 * 3.91 + 0.24 * 4.17},
        {2, spectralOlsRegression, 1, 0.76 * 4.22 + 0.24 * 4.26, 0.76 * 6.77 + 0.24 * 6.79},
        {1, bartlettKernel, 2, 0.76 * 1.87 + 0.24 * 1.95, 0.76 * 3.91 + 0.24 * 4.17},
        {2, bartlettKernel, 2, 0.76 * 4.22 + 0.24 * 4.26, 0.76 * 6.77 + 0.24 * 6.79},
    };
    for (const auto &c : cases) {
        const std::string key = "ers_" + std::to_string(c.exogenous);
        auto test = makeTest(ersTest, c.exogenous, 1860, 1970, c.method);
        if (c.method == bartlettKernel) {
            test->bandwidth = -1.0;
            test->bandwidthMethod = 2;
        }
        std::unique_ptr<viewObject> table(test->run());
        ASSERT_NE(table, nullptr) << key << " error " << errorCode();
        EXPECT_EQ(test->observations, 62);
        EXPECT_EQ(test->testSample.first(), 1909 - firstYear);
        expectRelative(test->secondStatistic, referenceValues(key)[c.referenceIndex], 1e-9, key);
        EXPECT_NEAR(test->secondCriticalValues[0], c.cv1, 1e-12);
        EXPECT_NEAR(test->secondCriticalValues[2], c.cv10, 1e-12);
        EXPECT_EQ(test->tableSizeWarning, 0);
        EXPECT_TRUE(isNA(test->probability));
        if (c.method == bartlettKernel)
            EXPECT_EQ(test->bandwidth,
                      referenceValues("zero_frequency_bartlett_nw" +
                                      std::string(c.exogenous == 2 ? "_2" : ""))[0]);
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
    EXPECT_EQ(table.title(), vstring("ERS Point-Optimal Unit Root Test on Y"));
    // Rows 3 and 4 describe the sample.
    const Cell cells[] = {
        {0, 0, "Null Hypothesis: Y has a unit root"},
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
    for (int exogenous : {1, 2}) {
        const std::string key = "ngperron_" + std::to_string(exogenous);
        const std::vector<double> &expected = referenceValues(key);
        auto test = makeTest(ngPerronTest, exogenous, 1860, 1970, spectralGlsDetrended);
        test->saveName = "NPSAVE";
        std::unique_ptr<viewObject> view(test->run());
        ASSERT_NE(view, nullptr) << key << " error " << errorCode();
        EXPECT_EQ(test->observations, 62);
        expectRelative(test->longRunVariance, expected[5], 1e-10, key + " f0");
        expectRelative(test->secondStatistic, expected[1], 1e-9, key + " MZa");
        expectRelative(test->statistic, expected[4], 1e-9, key + " MPT");
        // The SAVE matrix: T, lag, MZa, MZt, MSB, MPT, f0.
        auto *saved = dynamic_cast<Matrix *>(wf->findObject(vstring("NPSAVE"), 0, false));
        ASSERT_NE(saved, nullptr);
        ASSERT_EQ(saved->rowCount(), 7);
        EXPECT_EQ(*saved->elementAddress(0, 0), 62);
        EXPECT_EQ(*saved->elementAddress(0, 1), 2);
        for (int row = 2; row <= 5; ++row)
            expectRelative(*saved->elementAddress(0, row),
                           expected[static_cast<std::size_t>(row - 1)], 1e-9,
                           key + " row " + std::to_string(row));
        expectRelative(*saved->elementAddress(0, 6), expected[5], 1e-10, key + " f0 saved");
    }
    // The last table (constant and trend): the statistics and the asymptotic
    // values in the four columns; the rows after the last are hidden.
    auto test = makeTest(ngPerronTest, 2, 1860, 1970, spectralGlsDetrended);
    std::unique_ptr<viewObject> view(test->run());
    ASSERT_NE(view, nullptr);
    auto &table = dynamic_cast<Table &>(*view);
    EXPECT_EQ(table.title(), vstring("Ng-Perron Modified Unit Root Tests on Y"));
    // Rows 3 and 4 describe the sample.
    const Cell cells[] = {
        {0, 1, "Exogenous: Constant, Linear Trend"},
        {0, 2, "Lag length: 2 (Fixed Spectral GLS-detrended AR)"},
        {2, 6, "   MZa"},
        {5, 6, "   MPT"},
        {0, 8, "Ng-Perron test statistics"},
        {2, 8, "-5.09635"},
        {3, 8, "-1.59054"},
        {4, 8, "0.31209"},
        {5, 8, "17.8544"},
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

TEST_F(PointOptimalTests, ZeroFrequencyVarianceThatIsNotPositiveIsAnError)
{
    // 1, 0, 0 repeated over 1931-1970: the residuals of D(yd1) on yd1(-1) and
    // C repeat 0, -0.5, 0.5 (up to the ends), so gamma(1) = gamma(2) = -1/12
    // against gamma(0) = 1/6, and the truncated kernel with bandwidth 2 gives
    // 1/6 - 2/12 - 2/12 < 0: error 74 naming the test, no table.
    series &periodic = named("W");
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
