// statistics_by_test.cpp: the descriptive statistics by classification: option words, validation
// and the dialog loop, the quantile definition, the layout the options choose, the binning rules
// of the classifiers and the table (headings, statistics, footnote), against cases worked by hand.
#include "stats/category/statistics_by.h"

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
#include "stats/category/by_stat_options.h"
#include "stats/category/mesh_layout.h"
#include "stats/category/one_way_tabulation.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The record the words make from the defaults, with the classifier list "X".
ByStatTransfer byStatParsed(std::vector<vstring> options)
{
    return ByStatTransfer(vstring("X"), options);
}

TEST(ByStatOptions, WordsSetTheirFields)
{
    clearError();
    installExpressionServices();
    const ByStatTransfer defaults = byStatParsed({});
    EXPECT_EQ(defaults.statisticCount(), 3); // mean, standard deviation, observations
    EXPECT_EQ(defaults.classifiers, "X");

    // Values that are not taken leave the defaults.
    struct TextCase {
        std::vector<vstring> words;
        std::string ByStatTransfer::*field;
        std::string expected;
    };
    const TextCase texts[] = {
        {{"VAL=0"}, &ByStatTransfer::maxDistinctValues, "100"},
        {{"V=-3"}, &ByStatTransfer::maxDistinctValues, "100"},
        {{"VAL=7"}, &ByStatTransfer::maxDistinctValues, "7"},
        {{"BINS=-1"}, &ByStatTransfer::maxBins, "5"},
        {{"B=3"}, &ByStatTransfer::maxBins, "3"},
        {{"B="}, &ByStatTransfer::maxBins, "5"},
        {{"A=0"}, &ByStatTransfer::minAverageCount, "2"},
        {{"AVG = 1.5"}, &ByStatTransfer::minAverageCount, "1.5"},
        {{"QUANT=0.25"}, &ByStatTransfer::probability, "0.25"},
        {{"quant=0.25"}, &ByStatTransfer::probability, "0.25"}, // a word in any case
    };
    for (const TextCase &c : texts)
        EXPECT_EQ(byStatParsed(c.words).*c.field, c.expected) << c.words.front().toStdString();
    EXPECT_EQ(errorCode(), errNone);

    struct FlagCase {
        std::vector<vstring> words;
        int ByStatTransfer::*field;
        int expected;
    };
    const FlagCase flags[] = {
        {{"QUANT=0.9"}, &ByStatTransfer::quantile, 1},
        {{"K"}, &ByStatTransfer::naAsCategory, 1},
        {{"KEEPNA", "D"}, &ByStatTransfer::naAsCategory, 0},
        {{"L"}, &ByStatTransfer::tableDisplay, 0},
        {{"LIST"}, &ByStatTransfer::listDisplay, 1},
        {{"NOR"}, &ByStatTransfer::rowMargins, 0},
        {{"NOC"}, &ByStatTransfer::columnMargins, 0},
        {{"NOM"}, &ByStatTransfer::tableMargins, 0},
        {{"NOS"}, &ByStatTransfer::subMargins, 0},
        {{"NOV"}, &ByStatTransfer::binByValues, 0},
        {{"NOV", "V=50"}, &ByStatTransfer::binByValues, 1},
        {{"NOA"}, &ByStatTransfer::binByAverage, 0},
        {{"SP"}, &ByStatTransfer::sparseLabels, 1},
        {{"NOMEAN"}, &ByStatTransfer::mean, 0},
        {{"MED"}, &ByStatTransfer::median, 1},
        {{"MEDIAN"}, &ByStatTransfer::median, 1},
        {{"NOSTD"}, &ByStatTransfer::standardDeviation, 0},
        {{"NA"}, &ByStatTransfer::missingCount, 1},
        {{"NOCOUNT"}, &ByStatTransfer::observations, 0},
        {{"SUM"}, &ByStatTransfer::sum, 1},
        {{"MAX"}, &ByStatTransfer::maximum, 1},
        {{"MIN"}, &ByStatTransfer::minimum, 1},
        {{"SKEW"}, &ByStatTransfer::skewness, 1},
        {{"KURT"}, &ByStatTransfer::kurtosis, 1},
        {{"TABLE"}, &ByStatTransfer::tableDisplay, 1}, // not a word of this record
    };
    for (const FlagCase &c : flags)
        EXPECT_EQ(byStatParsed(c.words).*c.field, c.expected) << c.words.front().toStdString();

    // The quantile definition: Cleveland unless Q chooses another.
    const struct {
        const char *word;
        int code;
        const char *name;
    } methods[] = {{"Q=C", 0, "Cleveland"}, {"Q=O", 1, "Ordinary"}, {"Q=V", 2, "Van DerWaerden"},
                   {"Q=B", 3, "Blom"},      {"Q=T", 4, "Tukey"},    {"Q=X", 0, "Cleveland"}};
    for (const auto &method : methods) {
        const std::vector<vstring> words{vstring("MEAN"), vstring(method.word)};
        const QuantileMethodOptions options(words);
        EXPECT_EQ(options.methodCode(), method.code) << method.word;
        EXPECT_STREQ(options.methodName(), method.name) << method.word;
    }

    // A value whose evaluation fails leaves its error for the procedure.
    const ByStatTransfer failed = byStatParsed({"V=UNDEFINEDNAME", "MED"});
    EXPECT_NE(errorCode(), errNone);
    EXPECT_EQ(failed.median, 0); // the words stop at the error
    clearError();
}

TEST(ByStatOptions, ValidationNamesEveryFailedCheckAndResetsItsText)
{
    clearError();
    installExpressionServices();
    struct Case {
        const char *what;
        std::function<void(ByStatTransfer &)> change;
        const char *message;
        std::function<bool(const ByStatTransfer &)> reset;
    };
    const Case cases[] = {
        {"empty list", [](auto &r) { r.classifiers = "  "; },
         "Please enter a list of series/groups", [](const auto &) { return true; }},
        {"no statistic", [](auto &r) { r.mean = r.standardDeviation = r.observations = 0; },
         "Please select a statistic", [](const auto &) { return true; }},
        {"distinct values", [](auto &r) { r.maxDistinctValues = "0"; },
         "Maximum number of distinct values must be positive integer",
         [](const auto &r) { return r.maxDistinctValues == "100"; }},
        {"average count", [](auto &r) { r.minAverageCount = "na"; },
         "Minimum average category count must be positive number",
         [](const auto &r) { return r.minAverageCount == "2"; }},
        {"bins", [](auto &r) { r.maxBins = "-2"; }, "Bin count must be a positive integer",
         [](const auto &r) { return r.maxBins == "5"; }},
        {"quantile at 1",
         [](auto &r) {
             r.quantile = 1;
             r.probability = "1";
         },
         "Argument for quantile must be between 0 and 1",
         [](const auto &r) { return r.probability == "0.5"; }},
        {"quantile at 0",
         [](auto &r) {
             r.quantile = 1;
             r.probability = "0";
         },
         "Argument for quantile must be between 0 and 1",
         [](const auto &r) { return r.probability == "0.5"; }},
    };
    for (const Case &c : cases) {
        ByStatTransfer record = byStatParsed({});
        c.change(record);
        platform::setStatusText("");
        EXPECT_FALSE(record.validate()) << c.what;
        EXPECT_EQ(platform::statusText(), c.message) << c.what;
        EXPECT_TRUE(c.reset(record)) << c.what;
        EXPECT_EQ(errorCode(), errNone) << c.what; // evaluation errors are cleared
    }
    // Bad texts of switched-off rules do not count; a valid record passes.
    ByStatTransfer record = byStatParsed({"NOV", "NOA", "QUANT=0.1"});
    record.maxDistinctValues = "0";
    record.maxBins = "0";
    EXPECT_TRUE(record.validate());
    // While an error is pending the validation fails without a message.
    setErrorCode(errInsufficientObservations);
    EXPECT_FALSE(byStatParsed({}).validate());
    clearError();
}

TEST(ByStatOptions, LayoutAndMarginsFollowTheDisplayChoices)
{
    struct Case {
        std::vector<vstring> words;
        bool margins;
        int listForm, tableMargins, rowTotals, columnTotals, listMargins, labelsOnce;
    };
    const Case cases[] = {
        {{}, true, 0, 1, 1, 1, 1, 0},
        {{"NOR"}, true, 0, 1, 1, 0, 1, 0}, // the dialog's row margins: a total column
        {{"NOC"}, true, 0, 1, 0, 1, 1, 0}, // its column margins: a total row
        {{"NOR", "NOC", "NOM"}, false, 0, 0, 0, 0, 0, 0},
        {{"L"}, true, 1, 1, 1, 1, 1, 0},
        {{"L", "NOS", "SP"}, false, 1, 1, 1, 1, 0, 1},
        {{"L", "NOR", "NOC", "NOM"}, true, 1, 0, 0, 0, 1, 0},
    };
    for (const Case &c : cases) {
        const ByStatTransfer record = byStatParsed(c.words);
        MeshLayoutFormat layout;
        record.fillLayoutFormat(layout);
        const std::string what = c.words.empty() ? "defaults" : c.words.front().toStdString();
        EXPECT_EQ(record.wantsMargins(), c.margins) << what;
        EXPECT_EQ(layout.totalLabel.toStdString(), c.margins ? "All" : "") << what;
        EXPECT_EQ(layout.listForm, c.listForm) << what;
        EXPECT_EQ(layout.margins, c.tableMargins) << what;
        EXPECT_EQ(layout.rowTotals, c.rowTotals) << what;
        EXPECT_EQ(layout.columnTotals, c.columnTotals) << what;
        EXPECT_EQ(layout.listMargins, c.listMargins) << what;
        EXPECT_EQ(layout.labelsOnce, c.labelsOnce) << what;
        EXPECT_EQ(layout.statisticsPerCell, 3) << what;
        EXPECT_EQ(layout.gapRows, 2) << what; // untouched
    }
}

class StatisticsBy : public ::testing::Test {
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

    // An undated workfile of n observations.
    void make(int n)
    {
        wf = new workfile;
        setCurrentWorkfile(wf);
        ASSERT_TRUE(wf->create(freqUndated, vstring("1"), vstring(std::to_string(n))));
    }
    // A named series of the workfile holding the values.
    series *named(const char *name, const std::vector<double> &data)
    {
        series *s = seriesServices().makeNamedSeries(vstring(name), true, true);
        EXPECT_NE(s, nullptr);
        for (std::size_t obs = 0; obs < data.size(); ++obs)
            s->storage()[obs] = data[obs];
        return s;
    }

    // The table of the series by the list, nullptr with an error.
    std::unique_ptr<DenseTable> table(series &y, const char *list, std::vector<vstring> options)
    {
        return std::unique_ptr<DenseTable>(makeStatisticsBy(y, vstring(list), options, true));
    }
    // The table's text form, the date line dropped; empty with an error.
    std::vector<std::string> lines(series &y, const char *list, std::vector<vstring> options)
    {
        const std::unique_ptr<DenseTable> made = table(y, list, std::move(options));
        if (!made)
            return {};
        std::vector<std::string> result;
        std::istringstream text(made->toDisplayText().toStdString());
        for (std::string line; std::getline(text, line);)
            if (line.rfind("Date:", 0) != 0)
                result.push_back(line);
        return result;
    }

    workfile *wf = nullptr;
};

TEST_F(StatisticsBy, OneClassifierWithEveryStatisticAndTheQuantileFootnote)
{
    // Group 1: 1, 2, 3, 4 (mean 2.5, sd (5/3)^(1/2) = 1.290994, skewness 0, kurtosis 1.23,
    // Blom quartile at position 0.25 (4 + 1/4) + 3/8 = 1.4375); group 2: 5 alone (sd, skewness
    // and kurtosis NA; the quartile's position 0.6875 lies before the first value: NA) and an
    // NA; group 3: 6, 6 (skewness and kurtosis NA for a constant). All: 1, 2, 3, 4, 5, 6, 6,
    // mean 27 / 7, sd 1.951800, skewness -0.205854, kurtosis 1.412009 (R: statby_fixtures.R's
    // skew and kurt, e1071's type 3 times n / (n - 1)), Blom quartile at 2.1875: 2.1875.
    make(9);
    series *y = named("Y", {1, 2, 3, 4, 5, naValue, 6, 6, naValue});
    named("G", {1, 1, 1, 1, 2, 2, 3, 3, naValue});
    const std::vector<std::string> text =
        lines(*y, "g", {"SUM", "MED", "MAX", "MIN", "SKEW", "KURT", "NA", "QUANT=0.25", "Q=B"});
    const std::string rule(126, '=');
    EXPECT_EQ(text, (std::vector<std::string>{
                        rule, "Descriptive Statistics for Y", "Categorized by values of G",
                        "Sample(adjusted): 1 8",
                        "Included observations: 7 after adjusting endpoints", rule,
                        "     G            Mean     Median        Max       Min.    Quan"
                        "t.*       Sum.  Std. Dev.      Skew.      Kurt.     NAs    Obs.",
                        "     1        2.500000   2.500000   4.000000   1.000000   1.437"
                        "500   10.00000   1.290994   0.000000   1.230000       0       4",
                        "     2        5.000000   5.000000   5.000000   5.000000      NA"
                        "      5.000000      NA         NA         NA          1       1",
                        "     3        6.000000   6.000000   6.000000   6.000000      NA"
                        "      12.00000   0.000000      NA         NA          0       2",
                        "    All       3.857143   4.000000   6.000000   1.000000   2.187"
                        "500   27.00000   1.951800  -0.205854   1.412009       1       7",
                        rule, "*Quantiles computed for p=0.25, using the Blom definition.",
                        "", // one empty row stays
                        rule}));
}

TEST_F(StatisticsBy, OnlyTheNACountIsOneIntegerColumn)
{
    make(4);
    series *y = named("Y", {1, naValue, 3, naValue});
    named("G", {1, 1, 2, 2});
    const std::unique_ptr<DenseTable> made = table(*y, "G", {"NOMEAN", "NOSTD", "NOCOUNT", "NA"});
    ASSERT_NE(made, nullptr) << errorCode();
    EXPECT_EQ(made->columnCount(), 3);
    EXPECT_EQ(made->columnWidth(1), 80);
    EXPECT_EQ(made->columnWidth(2), 110);
}

TEST_F(StatisticsBy, ClassifiersAreBinnedByTheirCategoriesNACategoryIncluded)
{
    // Each case: observations, distinct values 0, 1, ... of the classifier (each repeated
    // evenly), the options, whether automatic bins replace the values and the categories the
    // table lists (the "All" row aside). Bins of at most 5 over 0 .. 100 are 20 wide, and 100
    // falls into a sixth, [100, 120).
    struct Case {
        int observations;
        int distinct;
        std::vector<vstring> options;
        bool binned;
        int categories;
    };
    const Case cases[] = {
        {303, 101, {}, true, 6},         // 101 values and the NA category: 102 > 100
        {300, 100, {}, true, 5},         // 100 values and the NA category: 101 > 100
        {297, 99, {}, false, 99},        // 100 categories: kept
        {297, 99, {"V=98"}, true, 5},    // a lower limit bins them
        {303, 101, {"NOV"}, false, 101}, // average 303 / 102 is not below 2
        {303, 101, {"B=3"}, true, 3},    // bins 50 wide
        {10, 6, {}, true, 6},            // average 10 / 7 < 2: bins [0, 1) ... [5, 6)
        {10, 4, {}, false, 4},           // average 10 / 5 = 2: kept
        {10, 6, {"NOA"}, false, 6},      // the average rule off
    };
    for (const Case &c : cases) {
        make(c.observations);
        std::vector<double> y(c.observations), g(c.observations);
        for (int obs = 0; obs < c.observations; ++obs) {
            y[obs] = obs;
            g[obs] = obs % c.distinct;
        }
        series *values = named("Y", y);
        named("G", g);
        std::vector<vstring> options = c.options;
        options.emplace_back("L");
        options.emplace_back("NOS");
        const std::unique_ptr<DenseTable> made = table(*values, "G", options);
        ASSERT_NE(made, nullptr) << errorCode();
        // The rows between the column titles and the closing rule.
        std::istringstream text(made->toDisplayText().toStdString());
        int listed = 0;
        bool body = false;
        bool intervals = false;
        for (std::string line; std::getline(text, line);) {
            if (line.find("Mean") != std::string::npos) {
                body = true;
                continue;
            }
            if (body && line.rfind("====", 0) == 0)
                break;
            listed += body ? 1 : 0;
            intervals = intervals || (body && line.find('[') != std::string::npos);
        }
        const std::string what = std::to_string(c.observations) + " observations, " +
                                 std::to_string(c.distinct) + " values" +
                                 (c.options.empty() ? "" : ", " + c.options.front().toStdString());
        EXPECT_EQ(listed, c.categories) << what;
        EXPECT_EQ(intervals, c.binned) << what;
        delete wf;
        wf = nullptr;
        setCurrentWorkfile(nullptr);
    }
}

TEST_F(StatisticsBy, ThreeClassifiersMakeConditionalTables)
{
    make(8);
    series *y = named("Y", {1, 2, 3, 4, 5, 6, 7, 8});
    named("CA", {1, 2, 1, 2, 1, 2, 1, 2});
    named("CB", {1, 1, 2, 2, 1, 1, 2, 2});
    named("CC", {1, 1, 1, 1, 2, 2, 2, 2});
    const std::vector<std::string> text = lines(*y, "CA CB CC", {"NOSTD", "NOCOUNT"});
    ASSERT_FALSE(text.empty()) << errorCode();
    EXPECT_EQ(text[2], "Categorized by values of CA and CB and CC");
    std::vector<std::string> titles;
    for (const std::string &line : text)
        if (line.rfind("Table ", 0) == 0)
            titles.push_back(line);
    EXPECT_EQ(titles, (std::vector<std::string>{"Table 1: Conditional table for CC=1:",
                                                "Table 2: Conditional table for CC=2:",
                                                "Table 3: Unconditional table:"}));
    // Without table margins the unconditional table goes; without the others its "All" row
    // and column.
    const std::vector<std::string> plain = lines(*y, "CA CB CC", {"NOSTD", "NOCOUNT", "NOM"});
    EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                            [](const std::string &line) { return line.rfind("Table ", 0) == 0; }),
              2);
    const std::vector<std::string> bare =
        lines(*y, "CA CB", {"NOSTD", "NOCOUNT", "NOM", "NOR", "NOC"});
    EXPECT_TRUE(std::none_of(bare.begin(), bare.end(), [](const std::string &line) {
        return line.find("All") != std::string::npos;
    }));
}

TEST_F(StatisticsBy, BadOptionsInAProgramAndTheDialogLoop)
{
    make(4);
    series *y = named("Y", {1, 2, 3, 4});
    named("G", {1, 1, 2, 2});
    programState().programRunning = true;
    EXPECT_EQ(table(*y, "G", {"QUANT=1"}), nullptr);
    EXPECT_EQ(errorCode(), errBatchMode);
    EXPECT_EQ(errorDetail().toStdString(), "Syntax or options may be invalid.");
    clearError();
    EXPECT_EQ(table(*y, "", {"MEAN"}), nullptr);
    EXPECT_EQ(errorCode(), errBatchMode);
    clearError();
    EXPECT_EQ(table(*y, "NOSUCHNAME", {"MEAN"}), nullptr);
    EXPECT_NE(errorCode(), errNone);
    clearError();
    programState() = ProgramState{};

    // Interactive, from a menu: the dialog opens; an empty classifier field keeps it open with
    // the message; the second time the list is typed and the table is made.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    driver.scriptDialog("BYGROUPSTATS").then([](platform::Dialog &dialog) {
        EXPECT_TRUE(dialog.control(byStatRowMargins)->isEnabled());
        EXPECT_FALSE(dialog.control(byStatSparseLabels)->isEnabled());
        EXPECT_FALSE(dialog.control(byStatProbability)->isEnabled());
        dynamic_cast<platform::Button *>(dialog.control(byStatQuantile))->click();
        EXPECT_TRUE(dialog.control(byStatProbability)->isEnabled());
        dialog.pressButton(1);
    });
    driver.scriptDialog("BYGROUPSTATS").then([](platform::Dialog &dialog) {
        EXPECT_EQ(platform::statusText(), "Please enter a list of series/groups");
        dialog.pressButton(1);
    });
    // "O&ptions" there chooses Blom's definition for the footnote.
    driver.scriptDialog("BYGROUPSTATS").type(byStatClassifiers, "G").press(byStatOptions).press(1);
    driver.scriptDialog("QUANTOPTIONS").check(1428, false).check(1431).press(1);
    std::unique_ptr<DenseTable> made(makeStatisticsBy(*y, vstring(), {}, false));
    ASSERT_NE(made, nullptr) << errorCode();
    EXPECT_EQ(driver.dialogs().runs().size(), 4u);
    // The footnote wraps at the table's width.
    EXPECT_NE(made->toDisplayText().toStdString().find(
                  "*Quantiles computed for p=0.5, using the Blom\n"),
              std::string::npos);

    // QUANT=1 typed at the command: the dialog opens with the field reset; Cancel is silent.
    driver.scriptDialog("BYGROUPSTATS").then([](platform::Dialog &dialog) {
        const auto *field = dynamic_cast<platform::Edit *>(dialog.control(byStatProbability));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), "0.5");
        dialog.pressButton(2);
    });
    EXPECT_EQ(table(*y, "G", {"QUANT=1"}), nullptr);
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
}

} // namespace
} // namespace zolvin
