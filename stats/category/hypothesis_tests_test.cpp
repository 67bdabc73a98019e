// hypothesis_tests_test.cpp: the simple hypothesis tests of a series: option words and their
// check, the sections each option asks for, the median tests on small samples worked by hand and
// the figures of ToothGrowth's len against R (testdata/equality_reference.R writes
// equality_reference.csv).
#include "stats/category/hypothesis_tests.h"

#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "output/dense_table.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_services.h"
#include "stats/category/one_way_tabulation.h"
#include "stats/category/peer_figures_test_support_internal.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class HypothesisTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        installCategoryServices();
        zolvinIni().seriesTable = false;
    }
    void TearDown() override
    {
        delete wf;
        setCurrentWorkfile(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        programState() = ProgramState{};
        clearError();
    }

    // A named series X of a new undated workfile of its values.
    series &make(const std::vector<double> &data)
    {
        wf = new workfile;
        setCurrentWorkfile(wf);
        EXPECT_TRUE(wf->create(freqUndated, vstring("1"), vstring(std::to_string(data.size()))));
        series *s = seriesServices().makeNamedSeries(vstring("X"), true, true);
        for (std::size_t obs = 0; obs < data.size(); ++obs)
            s->storage()[obs] = data[obs];
        return *s;
    }
    std::unique_ptr<DenseTable> tests(series &x, std::vector<vstring> options)
    {
        const std::span<const vstring> items(options);
        return std::unique_ptr<DenseTable>(makeHypothesisTests(x, &items));
    }

    workfile *wf = nullptr;
};

std::string cellAt(DenseTable &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? vstring(*text).trimmed().toStdString() : std::string();
}

// The row whose column-0 text is the label, -1 when none is.
int labelRow(DenseTable &table, const std::string &label)
{
    for (int row = 0; row < table.rowCount(); ++row)
        if (cellAt(table, 0, row) == label)
            return row;
    return -1;
}

// Columns 1 to 3 of the row under the label.
std::vector<std::string> rowUnder(DenseTable &table, const std::string &label)
{
    const int row = labelRow(table, label);
    if (row < 0)
        return {"no row " + label};
    return {cellAt(table, 1, row), cellAt(table, 2, row), cellAt(table, 3, row)};
}

TEST_F(HypothesisTests, SectionsFollowTheOptions)
{
    series &x = make({1, 2, 3, 4, 5});
    // MEAN=0 alone: t = 3 / sqrt(2.5 / 5) = 4.242641 on 4 df (p 0.013236); 6 + 10 rows.
    auto table = tests(x, {"MEAN=0"});
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_EQ(table->rowCount(), 16);
    EXPECT_EQ(cellAt(*table, 0, 0), "Hypothesis Testing for X");
    EXPECT_NE(labelRow(*table, "Test of Hypothesis: Mean = 0.000000"), -1);
    EXPECT_EQ(rowUnder(*table, "t-statistic"),
              (std::vector<std::string>{"", "4.242641", "0.0132"}));
    EXPECT_EQ(labelRow(*table, "Z-statistic"), -1);
    EXPECT_EQ(labelRow(*table, "Variance Ratio"), -1);
    EXPECT_EQ(labelRow(*table, "Sign (exact binomial)"), -1);
    // Keys are whole words; STD=0 is no known deviation.
    table = tests(x, {"MEANS=1", "MEAN=1", "STD=0"});
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_NE(labelRow(*table, "Test of Hypothesis: Mean = 1.000000"), -1);
    EXPECT_EQ(labelRow(*table, "Z-statistic"), -1);
    // A known deviation adds the z row: z = 3 / (2 / sqrt(5)) = 3.354102 (p 0.000796).
    table = tests(x, {"MEAN=0", "STD=2"});
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_EQ(table->rowCount(), 21);
    EXPECT_EQ(rowUnder(*table, "Z-statistic"),
              (std::vector<std::string>{"", "3.354102", "0.0008"}));
    // An expression shows its value and its text.
    table = tests(x, {"MEAN=2*3", "VAR=2"});
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_NE(labelRow(*table, "Test of Hypothesis: Mean = 6.000000 (2*3)"), -1);
    // (n - 1) s^2 / 2 = 10 / 2 = 5 on 4 df: the smaller tail 1 - 0.712703 = 0.2873.
    EXPECT_EQ(rowUnder(*table, "Variance Ratio"),
              (std::vector<std::string>{"", "5.000000", "0.2873"}));
}

TEST_F(HypothesisTests, MedianTestsOfSmallSamples)
{
    struct Case {
        const char *what;
        std::vector<double> data;
        const char *median;
        std::vector<std::string> exact, sign, wilcoxon, scores;
        std::string above, below, equal;
    };
    const Case cases[] = {
        // 1..5 against 0: M 5, 2 (1 - B(4; 5, 0.5)) = 0.0625; sign z (0.5 - 0.1) / sqrt(0.05) =
        // 1.788854; Wilcoxon (|0 - 7.5| - 0.5) / sqrt(13.75) = 1.887760; van der Waerden
        // 1.950331 (R: binom.test, prop.test, wilcox.test and the normal scores of
        // equality_reference.R, case one_to_five). Mean ranks 3 above, NA below.
        {"1..5 against 0",
         {1, 2, 3, 4, 5},
         "0",
         {"", "5", "0.0625"},
         {"", "1.788854", "0.0736"},
         {"", "1.887760", "0.0591"},
         {"", "1.950331", "0.0511"},
         "5 3.00000000",
         "0 NA",
         "0"},
        // 1..4 against 2.5: balanced, so every probability is 1 (no continuity correction left
        // of a distance of 0); |d| 1.5, 0.5, 0.5, 1.5 rank 3.5, 1.5, 1.5, 3.5: mean 2.5 each side.
        {"balanced",
         {1, 2, 3, 4},
         "2.5",
         {"", "2", "1.0000"},
         {"", "0.000000", "1.0000"},
         {"", "0.000000", "1.0000"},
         {"", "0.000000", "1.0000"},
         "2 2.50000000",
         "2 2.50000000",
         "0"},
        // An observation at the median counts in "Obs =" and the total, not in N: 1, 2, 2, 5
        // against 2 leaves N = 2 (ranks 1 and 2 of |d| = 1, 3), M 1.
        {"equal observations",
         {1, 2, 2, 5},
         "2",
         {"", "1", "1.0000"},
         {"", "0.000000", "1.0000"},
         {"", "0.000000", "1.0000"},
         {"", "0.465414", "0.6416"}, // (q(0.4) + q(0.7)) / sqrt(q(0.4)^2 + q(0.7)^2)
         "1 2.00000000",
         "1 1.00000000",
         "2"},
    };
    for (const Case &c : cases) {
        delete wf;
        series &x = make(c.data);
        auto table = tests(x, {vstring("MED=") + c.median});
        ASSERT_NE(table, nullptr) << c.what << ": " << errorCode();
        EXPECT_EQ(rowUnder(*table, "Sign (exact binomial)"), c.exact) << c.what;
        EXPECT_EQ(rowUnder(*table, "Sign (normal approximation)"), c.sign) << c.what;
        EXPECT_EQ(rowUnder(*table, "Wilcoxon signed rank"), c.wilcoxon) << c.what;
        EXPECT_EQ(rowUnder(*table, "van der Waerden (normal scores)"), c.scores) << c.what;
        const std::string shown = cellAt(*table, 0, labelRow(*table, "Total") - 4).substr(6);
        const auto summary = [&](const char *sign) {
            const std::vector<std::string> cells = rowUnder(*table, sign + shown);
            return cells[0] + " " + cells[1];
        };
        EXPECT_EQ(summary("Obs > "), c.above) << c.what;
        EXPECT_EQ(summary("Obs < "), c.below) << c.what;
        EXPECT_EQ(rowUnder(*table, "Obs = " + shown)[0], c.equal) << c.what;
        EXPECT_EQ(rowUnder(*table, "Total")[0], std::to_string(c.data.size())) << c.what;
    }
}

TEST_F(HypothesisTests, DegenerateSamples)
{
    // One observation: no standard deviation, so no variance ratio and no t.
    series &one = make({4});
    auto table = tests(one, {"VAR=2", "MEAN=1"});
    ASSERT_NE(table, nullptr) << errorCode();
    EXPECT_EQ(rowUnder(*table, "Variance Ratio"), (std::vector<std::string>{"", "NA", "NA"}));
    EXPECT_EQ(rowUnder(*table, "t-statistic"), (std::vector<std::string>{"", "NA", "NA"}));
    // Every observation at the median: error 29, no table, also with a mean section.
    delete wf;
    series &flat = make({3, 3, 3});
    EXPECT_EQ(tests(flat, {"MEAN=1", "MED=3"}), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    EXPECT_EQ(errorDetail().toStdString(), "that differ from median");
    clearError();
    delete wf;
    series &none = make({naValue, naValue});
    EXPECT_EQ(tests(none, {"MEAN=1"}), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
}

TEST_F(HypothesisTests, ToothGrowthLengthMatchesTheReference)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/toothgrowth.csv");
    std::vector<double> len;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
        len.push_back(std::stod(line.substr(0, line.find(','))));
    series &x = make(len);
    // R (equality_reference.R, case len): t.test(mu = 18); the variance ratio (n - 1) s^2 / 50
    // with the smaller pchisq tail; binom.test(31, 59); prop.test(31, 59)'s square root;
    // wilcox.test(mu = 20, correct = TRUE); the signed normal scores; the mean ranks of |d|.
    const PeerFigures r("equality_reference.csv");
    const auto figure = [&r](const char *name, int decimals) {
        return std::vector<std::string>{"", r.shown("len", name, decimals),
                                        r.shown("len", std::string(name) + "_p", 4)};
    };
    auto table = tests(x, {"MEAN=18", "VAR=50", "MED=20"});
    ASSERT_NE(table, nullptr) << errorCode();
    const struct {
        const char *label;
        std::vector<std::string> cells;
    } rows[] = {
        {"t-statistic", figure("t", 6)},
        {"Variance Ratio", figure("variance_ratio", 5)},
        {"Sign (exact binomial)",
         {"", r.shown("len", "sign_m", 0), r.shown("len", "sign_exact_p", 4)}},
        {"Sign (normal approximation)", figure("sign_z", 6)},
        {"Wilcoxon signed rank", figure("wilcoxon_z", 6)},
        {"van der Waerden (normal scores)", figure("vdw_z", 6)},
        {"Obs > 20.00000",
         {r.shown("len", "n_above", 0), r.shown("len", "mean_rank_above", 7), ""}},
        {"Obs < 20.00000",
         {r.shown("len", "n_below", 0), r.shown("len", "mean_rank_below", 7), ""}},
        {"Obs = 20.00000", {"1", "", ""}},
        {"Total", {"60", "", ""}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(rowUnder(*table, row.label), row.cells) << row.label;
}

TEST_F(HypothesisTests, OptionChecksAndTheDialog)
{
    installExpressionServices();
    struct Case {
        HypothesisTestOptions record;
        bool valid;
        const char *message;
        HypothesisTestOptions after;
    };
    const Case cases[] = {
        {{"", "2", "", ""}, false, "Please select a statistic", {"", "2", "", ""}},
        {{"1/", "2", "", "3"}, false, "Invalid input for mean hypothesis", {"", "2", "", "3"}},
        {{"1", "-2", "0", ""}, false, "Invalid input for variance hypothesis", {"1", "", "", ""}},
        {{"", "", "", "NA"}, false, "Invalid input for median hypothesis", {"", "", "", ""}},
        {{"", "", "4", "X"}, true, "", {"", "", "4", "X"}},
    };
    series &x = make({1, 2, 3});
    (void)x;
    for (const Case &c : cases) {
        platform::setStatusText("");
        HypothesisTestOptions record = c.record;
        EXPECT_EQ(validateHypothesisTestOptions(record), c.valid) << c.message;
        if (!c.valid)
            EXPECT_EQ(platform::statusText(), c.message);
        EXPECT_EQ(record.mean, c.after.mean) << c.message;
        EXPECT_EQ(record.standardDeviation, c.after.standardDeviation) << c.message;
        EXPECT_EQ(record.variance, c.after.variance) << c.message;
        EXPECT_EQ(record.median, c.after.median) << c.message;
        EXPECT_EQ(errorCode(), errNone);
    }
    // In a program: error 80 with its detail.
    programState().programRunning = true;
    EXPECT_EQ(tests(x, {"STD=3"}), nullptr);
    EXPECT_EQ(errorCode(), errBatchMode);
    EXPECT_EQ(errorDetail().toStdString(), "Hypothesis test options may be invalid.");
    clearError();
    programState() = ProgramState{};
    // From a menu: the dialog; a bad mean is cleared and the dialog opens again; Cancel is
    // silent.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    driver.scriptDialog("TESTSTATISTICS").type(hypothesisMean, "ABC(").press(1);
    driver.scriptDialog("TESTSTATISTICS").then([](platform::Dialog &dialog) {
        EXPECT_EQ(dynamic_cast<platform::Edit *>(dialog.control(hypothesisMean))->text(), "");
        EXPECT_EQ(platform::statusText(), "Invalid input for mean hypothesis");
        dialog.pressButton(2);
    });
    EXPECT_EQ(makeHypothesisTests(x, nullptr), nullptr);
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
    driver.scriptDialog("TESTSTATISTICS").type(hypothesisMedian, "2").press(1);
    std::unique_ptr<DenseTable> made(makeHypothesisTests(x, nullptr));
    ASSERT_NE(made, nullptr) << errorCode();
    EXPECT_NE(labelRow(*made, "Test of Hypothesis:  Median = 2.000000"), -1);
}

} // namespace
} // namespace zolvin
