// equality_tests_test.cpp: the equality tests by classification and between series: option
// words and checks, the rows each test writes, empty cells, the two-group rows, and the figures of
// warpbreaks and ToothGrowth against R (testdata/equality_reference.R writes
// equality_reference.csv).
#include "stats/category/equality_tests.h"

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
#include "series/series_list.h"
#include "series/series_services.h"
#include "stats/category/by_stat_test_options.h"
#include "stats/category/one_way_tabulation.h"
#include "stats/category/peer_figures_test_support_internal.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

TEST(ByStatTestOptions, WordsChooseTheTestAndTheBinning)
{
    clearError();
    installExpressionServices();
    struct Case {
        std::vector<vstring> words;
        int means, medians, variances;
        const char *maxDistinct, *minAverage, *maxBins;
        int naAsCategory;
    };
    const Case cases[] = {
        {{}, 1, 0, 0, "100", "2", "5", 0},
        {{"MED", "VAR"}, 0, 0, 1, "100", "2", "5", 0}, // the later word wins
        {{"MEDIAN"}, 0, 1, 0, "100", "2", "5", 0},
        {{"med"}, 0, 1, 0, "100", "2", "5", 0}, // in any case, as the option reader reads words
        {{"V=7", "A=0.5", "B=3", "K"}, 1, 0, 0, "7", "0.5", "3", 1},
        {{"VAL=0", "AVG=-1", "BINS=0"}, 1, 0, 0, "100", "2", "5", 0},
        {{"K", "DROPNA", "MEANS"}, 1, 0, 0, "100", "2", "5", 0},
    };
    for (const Case &c : cases) {
        ByStatTestTransfer record;
        record.parseTestByOptions(vstring("X"), c.words);
        const std::string what = c.words.empty() ? "defaults" : c.words.front().toStdString();
        EXPECT_EQ(record.testMeans, c.means) << what;
        EXPECT_EQ(record.testMedians, c.medians) << what;
        EXPECT_EQ(record.testVariances, c.variances) << what;
        EXPECT_EQ(record.maxDistinctValues, c.maxDistinct) << what;
        EXPECT_EQ(record.minAverageCount, c.minAverage) << what;
        EXPECT_EQ(record.maxBins, c.maxBins) << what;
        EXPECT_EQ(record.naAsCategory, c.naAsCategory) << what;
        EXPECT_EQ(record.classifiers, "X");
    }
    // NOV and NOA switch the binning off; an A value that fails to evaluate leaves no error, a
    // V value's error stays and ends the reading.
    ByStatTestTransfer record;
    record.parseTestByOptions(vstring("X"), std::vector<vstring>{"NOV", "NOA", "A=1/"});
    EXPECT_EQ(record.binByValues, 0);
    EXPECT_EQ(record.binByAverage, 0);
    EXPECT_EQ(errorCode(), errNone);
    record.parseTestByOptions(vstring("X"), std::vector<vstring>{"V=1/", "VAR"});
    EXPECT_NE(errorCode(), errNone);
    EXPECT_EQ(record.testVariances, 0);
    EXPECT_FALSE(record.validate());
    clearError();
    // Between series: the list is "Go"; C asks for the common sample.
    record.parseTestBetweenOptions(std::vector<vstring>{"C", "MED"});
    EXPECT_EQ(record.classifiers, "Go");
    EXPECT_EQ(record.commonSample, 1);
    EXPECT_EQ(record.testMedians, 1);
    EXPECT_TRUE(record.validate());
}

TEST(ByStatTestOptions, ValidationResetsEveryBadText)
{
    clearError();
    installExpressionServices();
    ByStatTestTransfer record;
    record.parseTestByOptions(vstring(" "), {});
    record.maxDistinctValues = "0";
    record.minAverageCount = "NA";
    record.maxBins = "-2";
    EXPECT_FALSE(record.validate());
    // The last failed check's message stays on the status line.
    EXPECT_EQ(platform::statusText(), "Bin count must be a positive integer");
    EXPECT_EQ(record.maxDistinctValues, "100");
    EXPECT_EQ(record.minAverageCount, "2");
    EXPECT_EQ(record.maxBins, "5");
    record.classifiers = "G";
    EXPECT_TRUE(record.validate());
    // Switched-off binning needs no valid limits.
    record.binByValues = record.binByAverage = 0;
    record.maxBins = "0";
    record.maxDistinctValues = "0";
    EXPECT_TRUE(record.validate());
    EXPECT_EQ(errorCode(), errNone);
}

class EqualityTests : public ::testing::Test {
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
        made[name] = s;
        return s;
    }
    // The columns of a fixture of stats/category/testdata as named series of a new workfile.
    void readFixture(const std::string &file, const std::vector<const char *> &names)
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/" + file);
        std::vector<std::vector<double>> columns(names.size());
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string field;
            for (std::size_t col = 0; col < names.size() && std::getline(fields, field, ','); ++col)
                columns[col].push_back(std::stod(field));
        }
        make(static_cast<int>(columns.front().size()));
        for (std::size_t col = 0; col < names.size(); ++col)
            named(names[col], columns[col]);
    }
    series &seriesNamed(const char *name)
    {
        EXPECT_EQ(made.count(name), 1u) << name;
        return *made[name];
    }

    std::unique_ptr<DenseTable> testBy(const char *y, const char *list,
                                       std::vector<vstring> options)
    {
        return std::unique_ptr<DenseTable>(
            makeTestBy(seriesNamed(y), vstring(list), options, true));
    }
    std::unique_ptr<DenseTable> testBetween(const char *members, std::vector<vstring> options)
    {
        series_list group(10);
        group.addNameList(vstring(members), false, true, 1, false, false);
        return std::unique_ptr<DenseTable>(makeTestBetween(group, options, true));
    }

    workfile *wf = nullptr;
    std::map<std::string, series *> made; // the series made, by name
};

// The text of a cell, empty when it has none.
std::string cellOf(DenseTable &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? vstring(*text).trimmed().toStdString() : std::string();
}

// The row whose column-0 text is the label, -1 when there is none.
int rowOf(DenseTable &table, const std::string &label)
{
    for (int row = 0; row < table.rowCount(); ++row)
        if (cellOf(table, 0, row) == label)
            return row;
    return -1;
}

// df, value and probability texts of the test row under the label.
std::vector<std::string> testRow(DenseTable &table, const std::string &label)
{
    const int row = rowOf(table, label);
    if (row < 0)
        return {"no row " + label};
    return {cellOf(table, 2, row), cellOf(table, 3, row), cellOf(table, 4, row)};
}

TEST_F(EqualityTests, WarpbreaksByTensionAndByWool)
{
    readFixture("warpbreaks.csv", {"BREAKS", "WOOL", "TENSION"});
    // R's figures (equality_reference.R): anova(lm()), kruskal.test, chisq.test of the cells by
    // "above the median", bartlett.test, car::leveneTest, t.test, wilcox.test, var.test; the
    // unadjusted, continuity-corrected and normal-score forms and Siegel-Tukey computed in R by
    // their textbook definitions. Statistics show 7 significant digits, probabilities 4 decimals.
    const PeerFigures r("equality_reference.csv");
    const std::string tension = "breaks_by_tension", wool = "breaks_by_wool";
    const auto row = [&r](const std::string &kase, const char *df, const char *name, int decimals) {
        return std::vector<std::string>{df, r.shown(kase, name, decimals),
                                        r.shown(kase, std::string(name) + "_p", 4)};
    };
    auto means = testBy("BREAKS", "tension", {"MEAN"});
    ASSERT_NE(means, nullptr) << errorCode();
    EXPECT_EQ(cellOf(*means, 0, 0), "Test for Equality of Means of BREAKS");
    EXPECT_EQ(cellOf(*means, 0, 1), "Categorized by values of TENSION");
    EXPECT_EQ(rowOf(*means, "t-test"), -1);
    EXPECT_EQ(testRow(*means, "Anova F-statistic"), row(tension, "(2, 51)", "anova_f", 6));
    EXPECT_EQ(testRow(*means, "Between"),
              (std::vector<std::string>{"2", r.shown(tension, "between_ss", 3),
                                        r.shown(tension, "between_ms", 3)}));
    EXPECT_EQ(testRow(*means, "Within"),
              (std::vector<std::string>{"51", r.shown(tension, "within_ss", 3),
                                        r.shown(tension, "within_ms", 4)}));

    auto medians = testBy("BREAKS", "tension", {"MED"});
    ASSERT_NE(medians, nullptr) << errorCode();
    EXPECT_EQ(rowOf(*medians, "Wilcoxon/Mann-Whitney"), -1); // three cells
    const struct {
        const char *label;
        const char *name;
        int decimals;
    } medianRows[] = {
        {"Med. Chi-square", "median_chisq", 6},
        {"Adj. Med. Chi-square", "median_chisq_adj", 6},
        {"Kruskal-Wallis", "kw", 5},
        {"Kruskal-Wallis (tie-adj.)", "kw_adj", 5},
        {"van der Waerden", "vdw", 5},
    };
    for (const auto &m : medianRows)
        EXPECT_EQ(testRow(*medians, m.label), row(tension, "2", m.name, m.decimals)) << m.label;

    auto variances = testBy("BREAKS", "tension", {"VAR"});
    ASSERT_NE(variances, nullptr) << errorCode();
    EXPECT_EQ(rowOf(*variances, "F-test"), -1);
    EXPECT_EQ(testRow(*variances, "Bartlett"), row(tension, "2", "bartlett", 6));
    EXPECT_EQ(testRow(*variances, "Levene"), row(tension, "(2, 51)", "levene", 6));
    EXPECT_EQ(testRow(*variances, "Brown-Forsythe"), row(tension, "(2, 51)", "brown_forsythe", 6));
    EXPECT_NE(rowOf(*variances,
                    "Bartlett weighted standard deviation: " + r.shown(tension, "pooled_sd", 5)),
              -1);

    // By wool, two cells: the t test before F, the rank-sum rows, and the F and Siegel-Tukey
    // rows.
    means = testBy("BREAKS", "wool", {});
    ASSERT_NE(means, nullptr) << errorCode();
    EXPECT_EQ(rowOf(*means, "t-test") + 1, rowOf(*means, "Anova F-statistic"));
    EXPECT_EQ(testRow(*means, "t-test"), row(wool, "52", "t", 6));
    medians = testBy("BREAKS", "wool", {"MED"});
    ASSERT_NE(medians, nullptr) << errorCode();
    EXPECT_EQ(testRow(*medians, "Wilcoxon/Mann-Whitney"), row(wool, "", "rank_sum_z", 6));
    EXPECT_EQ(testRow(*medians, "Wilcoxon/Mann-Whitney (tie-adj.)"),
              row(wool, "", "rank_sum_z_adj", 6));
    variances = testBy("BREAKS", "wool", {"MEDIAN", "VAR"});
    ASSERT_NE(variances, nullptr) << errorCode();
    EXPECT_EQ(cellOf(*variances, 0, 0), "Test for Equality of Variances of BREAKS");
    EXPECT_EQ(testRow(*variances, "F-test"), row(wool, "(26, 26)", "variance_f", 6));
    EXPECT_EQ(testRow(*variances, "Siegel-Tukey"), row(wool, "", "siegel_tukey", 6));
}

TEST_F(EqualityTests, AnEmptyCellOfTwoClassifiersKeepsItsRow)
{
    // A by B: cells (1,1) 1, 2, 3; (2,1) 4, 6; (1,2) 8, 9, 10; (2,2) empty. k = 3, N = 8: df
    // (2, 5). The empty cell's row shows count 0 and NA.
    make(8);
    named("Y", {1, 2, 3, 4, 6, 8, 9, 10});
    named("A", {1, 1, 1, 2, 2, 1, 1, 1});
    named("B", {1, 1, 1, 1, 1, 2, 2, 2});
    auto means = testBy("Y", "a b", {"MEAN"});
    ASSERT_NE(means, nullptr) << errorCode();
    EXPECT_EQ(cellOf(*means, 0, 1), "Categorized by values of A and B");
    EXPECT_EQ(testRow(*means, "Anova F-statistic")[0], "(2, 5)");
    const std::string text = means->toDisplayText().toStdString();
    // Cell (2, 2) is the fourth of the list: label 2 and 2, count 0, then NA three times (the
    // standard deviations' column one further right, as "Probability" above it keeps a blank
    // from "Value").
    EXPECT_NE(text.find("2               0      NA          NA         NA"), std::string::npos)
        << text;
    EXPECT_NE(text.find("All"), std::string::npos);
}

TEST_F(EqualityTests, ErrorsOfTheClassificationAndTheOptions)
{
    make(4);
    named("Y", {naValue, naValue, naValue, naValue});
    named("Z", {1, 2, 3, 4});
    named("G", {1, 1, 2, 2});
    EXPECT_EQ(testBy("Y", "G", {"MEAN"}), nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    clearError();
    programState().programRunning = true;
    EXPECT_EQ(testBy("Z", "", {"MEAN"}), nullptr);
    EXPECT_EQ(errorCode(), errBatchMode);
    clearError();
    EXPECT_EQ(testBy("Z", "G", {"V=1/"}), nullptr);
    EXPECT_NE(errorCode(), errNone);
    clearError();
    programState() = ProgramState{};

    // Interactive, from a menu: the dialog opens, a bin count of 0 keeps it open with its
    // message, the second OK runs the medians test.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    driver.scriptDialog("BYGROUPTEST").then([](platform::Dialog &dialog) {
        EXPECT_TRUE(dialog.control(byTestMaxBins)->isEnabled());
        dynamic_cast<platform::Button *>(dialog.control(byTestBinByValues))->click();
        dynamic_cast<platform::Button *>(dialog.control(byTestBinByAverage))->click();
        EXPECT_FALSE(dialog.control(byTestMaxBins)->isEnabled());
        dynamic_cast<platform::Button *>(dialog.control(byTestBinByValues))->click();
        dialog.pressButton(1);
    });
    driver.scriptDialog("BYGROUPTEST").then([](platform::Dialog &dialog) {
        EXPECT_EQ(platform::statusText(), "Please enter a list of series/groups");
        dialog.pressButton(1);
    });
    driver.scriptDialog("BYGROUPTEST").type(byTestClassifiers, "G").check(byTestMedians).press(1);
    std::unique_ptr<DenseTable> made(makeTestBy(seriesNamed("Z"), vstring(), {}, false));
    ASSERT_NE(made, nullptr) << errorCode();
    EXPECT_EQ(cellOf(*made, 0, 0), "Test for Equality of Medians of Z");
    driver.scriptDialog("BYGROUPTEST").press(2);
    EXPECT_EQ(makeTestBy(seriesNamed("Z"), vstring(), {}, false), nullptr);
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
}

TEST_F(EqualityTests, BetweenSeriesOfToothGrowth)
{
    readFixture("toothgrowth_wide.csv", {"OJ", "VC"});
    // R's figures (equality_reference.R): t.test(var.equal = TRUE); var.test's OJ / VC is
    // 0.6385951, the table shows the larger variance over the smaller, 1.565937, on (29, 29) df
    // with var.test's probability.
    const PeerFigures r("equality_reference.csv");
    const auto row = [&r](const char *df, const char *name, int decimals) {
        return std::vector<std::string>{df, r.shown("oj_vc", name, decimals),
                                        r.shown("oj_vc", std::string(name) + "_p", 4)};
    };
    auto means = testBetween("OJ VC", {"MEAN"});
    ASSERT_NE(means, nullptr) << errorCode();
    EXPECT_EQ(cellOf(*means, 0, 0), "Test for Equality of Means Between Series");
    EXPECT_EQ(testRow(*means, "t-test"), row("58", "t", 6));
    EXPECT_NE(rowOf(*means, "OJ"), -1) << means->toDisplayText().toStdString();
    auto variances = testBetween("OJ VC", {"VAR"});
    ASSERT_NE(variances, nullptr) << errorCode();
    EXPECT_EQ(testRow(*variances, "F-test"), row("(29, 29)", "variance_f", 6));
    EXPECT_EQ(testRow(*variances, "Siegel-Tukey"), row("", "siegel_tukey", 6));
    auto medians = testBetween("OJ VC", {"MED"});
    ASSERT_NE(medians, nullptr) << errorCode();
    EXPECT_EQ(testRow(*medians, "Wilcoxon/Mann-Whitney (tie-adj.)"), row("", "rank_sum_z_adj", 6));
    EXPECT_EQ(testRow(*medians, "Med. Chi-square"), row("1", "median_chisq", 6));

    EXPECT_EQ(testBetween("OJ", {"MEAN"}), nullptr);
    EXPECT_EQ(errorCode(), errTooFewSeries);
    clearError();
}

TEST_F(EqualityTests, CommonSampleDropsObservationsWhereAnyMemberIsNA)
{
    // X 1, 2, 3, NA and W 10, NA, 30, 40: each over its own values the counts are 3 and 3,
    // with C only observations 1 and 3 remain (2 and 2).
    make(4);
    named("X", {1, 2, 3, naValue});
    named("W", {10, naValue, 30, 40});
    const struct {
        std::vector<vstring> options;
        const char *xCount;
    } cases[] = {{{"MEAN"}, "3"}, {{"MEAN", "C"}, "2"}};
    for (const auto &c : cases) {
        auto table = testBetween("X W", c.options);
        ASSERT_NE(table, nullptr) << errorCode();
        const int row = rowOf(*table, "X");
        ASSERT_GE(row, 0);
        EXPECT_EQ(cellOf(*table, 1, row), c.xCount) << c.options.size();
    }
}

} // namespace
} // namespace zolvin
