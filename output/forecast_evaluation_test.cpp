// forecast_evaluation_test.cpp: the statistics, layout and refusals of the forecast evaluation
// table.
#include "output/forecast_evaluation.h"

#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/na.h"
#include "output/dense_table.h"
#include "output/output_test_fixtures_internal.h"
#include "series/series.h"

#include <fstream>
#include <iterator>
#include <numeric>

namespace zolvin {
namespace {

const double na = naValue;

class ForecastEvaluation : public OutputWorkfileTest {
protected:
    // An annual workfile 1990-1993 with the actual series Y and the forecast YF.
    void make(const std::vector<double> &actualValues, const std::vector<double> &forecastValues)
    {
        if (!actual) {
            ASSERT_TRUE(run("CREATE A 1990 1993"));
            actual = new series(vstring("Y"), true, true);
            forecast = new series(vstring("YF"), true, true);
        }
        for (std::size_t obs = 0; obs < actualValues.size(); ++obs) {
            actual->storage()[obs] = actualValues[obs];
            forecast->storage()[obs] = forecastValues[obs];
        }
    }
    const sample &workfileSample() const { return *currentWorkfile()->currentSample(); }
    // The texts of the shown rows, column 0 and column 1 joined by " | ".
    static std::vector<std::string> shownRows(DenseTable &table)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < table.rowCount(); ++row) {
            if (!Table::isRowShown(table.rowFlags(row), purposePrint))
                continue;
            if (table.rowFlags(row) & rowDoubleRule) {
                rows.push_back("==");
                continue;
            }
            const std::optional<vstring> label = table.cellText(0, row, false);
            const std::optional<vstring> value = table.cellText(1, row, false);
            rows.push_back((label ? label->toStdString() : "") + " | " +
                           (value ? value->toStdString() : ""));
        }
        return rows;
    }

    series *actual = nullptr;   // owned by the workfile
    series *forecast = nullptr; // owned by the workfile
};

TEST_F(ForecastEvaluation, WorkedExampleMatchesTheGoldenTextForm)
{
    // y = 1, 2, 3, 4 and f = 1.5, 1.5, 3.5, 3; by hand (errors e = -0.5,
    // 0.5, -0.5, 1):
    //   MSE = (0.25 + 0.25 + 0.25 + 1) / 4 = 0.4375, RMSE = 0.661438
    //   MAE = (0.5 + 0.5 + 0.5 + 1) / 4 = 0.625
    //   MAPE = 100 (0.5/1 + 0.5/2 + 0.5/3 + 1/4) / 4 = 29.16667
    //   mean y^2 = 7.5, mean f^2 = 6.4375:
    //   Theil = 0.661438 / (2.537223 + 2.738613) = 0.125371
    //   ybar = 2.5, fbar = 2.375: bias = 0.125^2 / 0.4375 = 0.035714
    //   s_y = sqrt(1.25) = 1.118034, s_f = sqrt(0.796875) = 0.892679:
    //   variance = 0.225355^2 / 0.4375 = 0.116080
    //   mean yf = 6.75: covariance = 2 (0.998045 - 6.75 + 5.9375) / 0.4375 = 0.848206
    make({1, 2, 3, 4}, {1.5, 1.5, 3.5, 3});
    std::unique_ptr<DenseTable> table =
        makeForecastEvaluationTable(workfileSample(), workfileSample(), *actual, *forecast);
    ASSERT_NE(table, nullptr) << errorMessageText().toStdString();
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), 14);
    EXPECT_EQ(table->columnWidth(0), 280);
    EXPECT_EQ(table->columnWidth(1), 100);
    EXPECT_EQ(table->cellFlags(0, 6), 0);
    EXPECT_EQ(table->cellFlags(1, 6), cellRightJustified);
    EXPECT_EQ(shownRows(*table), (std::vector<std::string>{
                                     "Forecast: YF | ",
                                     "Actual: Y | ",
                                     "Forecast sample: 1990 1993 | ",
                                     "Included observations: 4 | ",
                                     "==",
                                     "Root Mean Squared Error | 0.661438",
                                     "Mean Absolute Error      | 0.625000",
                                     "Mean Absolute Percentage Error | 29.16667",
                                     "Theil Inequality Coefficient | 0.125371",
                                     "      Bias Proportion        | 0.035714",
                                     "      Variance Proportion | 0.116080",
                                     "      Covariance Proportion | 0.848206",
                                     "==",
                                 }));
    // The golden file is laid out by hand: W = (280 + 100) / 10 = 38, the
    // title after (38 - 19) / 2 = 9 blanks, values right-justified in the 10
    // characters from 28; the closing double rule ends the text.
    std::ifstream golden(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                         "output/test_data/forecast_evaluation.txt");
    const std::string expected((std::istreambuf_iterator<char>(golden)),
                               std::istreambuf_iterator<char>());
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(table->toDisplayText().toStdString(), expected);
}

TEST_F(ForecastEvaluation, EdgeCases)
{
    struct Case {
        const char *name;
        std::vector<double> actual;
        std::vector<double> forecast;
        const char *adjusted;          // the adjusted sample's text
        std::vector<std::string> rows; // shown rows from "Included observations"; empty: no table
    };
    const std::vector<Case> cases = {
        // Every error 0: no table.
        {"exact forecast", {1, 2, 3, 4}, {1, 2, 3, 4}, "1990 1993", {}},
        // No usable observation: no table.
        {"all NA", {na, 2, na, 4}, {1, na, 3, na}, "1990 1993", {}},
        // One observation (y 2, f 1.5): the three error measures only.
        {"one observation",
         {na, 2, 3, 4},
         {1, 1.5, na, na},
         "1990 1993",
         {"Included observations: 1 | ", "==", "Root Mean Squared Error | 0.500000",
          "Mean Absolute Error      | 0.500000", "Mean Absolute Percentage Error | 25.00000",
          "=="}},
        // Actual 0 counts in n and adds nothing to the percentage sum:
        // MAPE = 100 (0.5/2 + 0.5/3 + 1/4) / 4 = 16.66667; MSE = (2.25 +
        // 0.25 + 0.25 + 1) / 4 = 0.9375, RMSE = 0.968246; MAE = 3.5 / 4.
        {"zero actual",
         {0, 2, 3, 4},
         {1.5, 1.5, 3.5, 3},
         "1990 1993",
         {"Included observations: 4 | ", "==", "Root Mean Squared Error | 0.968246",
          "Mean Absolute Error      | 0.875000", "Mean Absolute Percentage Error | 16.66667"}},
        // The adjusted sample 1991-1993 drops 1990 and the NA at 1992
        // drops another: y 2, 4 against f 1.5, 3; errors 0.5 and 1: RMSE =
        // sqrt(1.25 / 2) = 0.790569, MAE 0.75, MAPE = 100 (0.25 + 0.25) / 2.
        {"adjusted sample and NA",
         {100, 2, na, 4},
         {1, 1.5, 3.5, 3},
         "1991 1993",
         {"Adjusted sample: 1991 1993 | ", "Included observations: 2 | ",
          "==", "Root Mean Squared Error | 0.790569", "Mean Absolute Error      | 0.750000",
          "Mean Absolute Percentage Error | 25.00000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        make(c.actual, c.forecast);
        sample adjusted(workfileSample());
        ASSERT_TRUE(adjusted.parse(vstring(c.adjusted), 0));
        std::unique_ptr<DenseTable> table =
            makeForecastEvaluationTable(workfileSample(), adjusted, *actual, *forecast);
        EXPECT_FALSE(errorPending()) << errorMessageText().toStdString();
        if (c.rows.empty()) {
            EXPECT_EQ(table, nullptr);
            continue;
        }
        ASSERT_NE(table, nullptr);
        std::vector<std::string> rows = shownRows(*table);
        ASSERT_GE(rows.size(), 3u);
        EXPECT_EQ(rows[2], "Forecast sample: 1990 1993 | ");
        rows.erase(rows.begin(), rows.begin() + 3);
        rows.resize(std::min(rows.size(), c.rows.size()));
        EXPECT_EQ(rows, c.rows);
    }
}

TEST_F(ForecastEvaluation, ProportionsAddUpToOneAndPendingErrorsMakeNothing)
{
    make({1.2, 0.4, 3.9, 2.5}, {0.7, 1.1, 2.8, 3.6});
    std::unique_ptr<DenseTable> table =
        makeForecastEvaluationTable(workfileSample(), workfileSample(), *actual, *forecast);
    ASSERT_NE(table, nullptr);
    double total = 0;
    for (int row = 9; row <= 11; ++row)
        total += std::stod(table->cellText(1, row, true)->toStdString());
    EXPECT_NEAR(total, 1.0, 1e-12);

    setErrorCode(errUserBreak);
    EXPECT_EQ(makeForecastEvaluationTable(workfileSample(), workfileSample(), *actual, *forecast),
              nullptr);
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
}

} // namespace
} // namespace zolvin
