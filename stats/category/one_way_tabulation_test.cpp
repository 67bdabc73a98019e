// one_way_tabulation_test.cpp: the frequency table of a series (categories, binning, NA as a
// category, the statistic columns) and its options (words, validation, the dialog loop), against
// tables worked by hand.
#include "stats/category/one_way_tabulation.h"

#include "command/command_interpreter.h"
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
#include "stats/category/mesh_layout.h"
#include "stats/category/xtab_options.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Gives each test fresh services and one workfile with one series. make() builds the pair,
// tabulate() runs the table over it, and TearDown releases both and unhooks the global services,
// so nothing carries over to the next test.
class OneWayTabulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // makeOneWayTabulation returns null at once while an error is pending, so one left by an
        // earlier test would spoil this one.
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
        // The series goes before its workfile, and both before the hooks and services are removed.
        // A test that never called make() leaves two null pointers, which are harmless to release.
        values.reset();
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

    // An undated workfile of the values' length with an unnamed series of them.
    void make(const std::vector<double> &data)
    {
        wf = new workfile;
        setCurrentWorkfile(wf);
        // A failed assertion here leaves only make(), not the test that called it.
        ASSERT_TRUE(wf->create(freqUndated, vstring("1"), vstring(std::to_string(data.size()))));
        // Created once the workfile has its range, because the loop writes one value per
        // observation into its storage. The series gets no name, which is why the tables call it
        // "Untitled".
        values = std::make_unique<series>();
        for (std::size_t obs = 0; obs < data.size(); ++obs)
            values->storage()[obs] = data[obs];
    }

    // The table's text form as shown on a terminal, the date line dropped; empty with an error.
    std::vector<std::string> tabulate(std::vector<vstring> options)
    {
        // The options pointer is never null here, so even an empty list takes the command path and
        // no dialog opens. The unique_ptr takes over the table the function hands out.
        std::unique_ptr<DenseTable> table(makeOneWayTabulation(*values, &options));
        if (!table)
            return {};
        std::vector<std::string> lines;
        std::istringstream text(table->toDisplayText().toStdString());
        // Only lines that begin with "Date:" are skipped, as their text changes from run to run;
        // the indexes used in the tests count the lines that remain.
        for (std::string line; std::getline(text, line);)
            if (line.rfind("Date:", 0) != 0)
                lines.push_back(line);
        return lines;
    }

    workfile *wf = nullptr;
    std::unique_ptr<series> values;
};

TEST_F(OneWayTabulation, CountsPercentsAndCumulatives)
{
    // 3, 2 and 3 of the 8 values that are not NA.
    make({1, 1, 1, 2, 2, 3, 3, 3, naValue});
    // Percentages are taken over the 8 values without NA: 3 / 8 is 37.50 and 2 / 8 is 25.00, and
    // the running counts 3, 5 and 8 give 37.50, 62.50 and 100.00.
    EXPECT_EQ(
        tabulate({}),
        (std::vector<std::string>{
            "======================================================", "Tabulation of Untitled",
            "Sample(adjusted): 1 8", // the sample less the NA value
            "Included observations: 8 after adjusting endpoints", "Number of categories: 3",
            "======================================================",
            "                                 Cumulative Cumulative",
            "    Value         Count   Percent     Count    Percent",
            "      1               3     37.50         3      37.50",
            "      2               2     25.00         5      62.50",
            "      3               3     37.50         8     100.00",
            "    Total             8    100.00         8     100.00",
            "======================================================"}));
}

TEST_F(OneWayTabulation, NAAsACategoryComesFirst)
{
    // The same data as in the test above, now with 9 as the base: the NA row is 1 / 9 or 11.11,
    // the value 1 is 3 / 9 or 33.33, and together they reach 4 / 9 or 44.44.
    make({1, 1, 1, 2, 2, 3, 3, 3, naValue});
    const std::vector<std::string> lines = tabulate({"KEEPNA"});
    // One line more than the 13 of the table without NA, for the extra category.
    ASSERT_EQ(lines.size(), 14u);
    // The header now uses the whole sample, so nothing is said about adjusted endpoints.
    EXPECT_EQ(lines[3], "Included observations: 9");
    EXPECT_EQ(lines[4], "Number of categories: 4");
    EXPECT_EQ(lines[8], "     NA               1     11.11         1      11.11");
    EXPECT_EQ(lines[9], "      1               3     33.33         4      44.44");
    EXPECT_EQ(lines[12], "    Total             9    100.00         9     100.00");
}

TEST_F(OneWayTabulation, TooManyValuesOrTooFewPerValueAreBinned)
{
    struct Case {
        std::vector<double> data;
        std::vector<vstring> options;
        std::string header;     // the label column's heading
        std::string categories; // the "Number of categories" line
    };
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i)
        hundred.push_back(i);
    // The heading tells which path was taken: bins are headed by the series name, distinct values
    // by "Value". By default bins are used above 100 categories or below an average of 2
    // observations. V= moves the first limit, A= the second, and NOA drops the average test, so
    // V=101 needs NOA as well to keep 100 values apart. With A=0.5, the average 4 / 5 is high
    // enough.
    const std::vector<Case> cases{
        // 100 values and the NA category: 101 > 100, so at most 5 bins of width 20.
        {hundred, {}, "Untitled", "Number of categories: 6"},
        {hundred, {"V=101"}, "Untitled", "Number of categories: 6"}, // 100 / 101 < 2 still bins
        {hundred, {"V=101", "NOA"}, "Value", "Number of categories: 100"},
        // 4 values and the NA category: 4 / 5 < 2.
        {{1, 2, 3, 4}, {}, "Untitled", "Number of categories: 4"},
        {{1, 2, 3, 4}, {"A=0.5"}, "Value", "Number of categories: 4"},
        // 2 values and the NA category: 4 / 3 < 2; bins of width 0.2 of which 2 hold values.
        {{1, 2, 2, 2}, {}, "Untitled", "Number of categories: 2"},
        {{1, 2, 2, 2}, {"NOA"}, "Value", "Number of categories: 2"},
    };
    for (const Case &c : cases) {
        make(c.data);
        const std::vector<std::string> lines = tabulate(c.options);
        ASSERT_GT(lines.size(), 7u);
        EXPECT_EQ(lines[4], c.categories) << c.data.size() << " " << c.options.size();
        EXPECT_NE(lines[7].find(c.header), std::string::npos) << lines[7];
        // make() overwrites both members, so each case releases its own pair first. The pointer is
        // cleared so that TearDown does not delete the last workfile a second time.
        values.reset();
        delete wf;
        wf = nullptr;
    }
}

TEST_F(OneWayTabulation, OptionWordsChooseTheColumns)
{
    make({1, 1, 1, 2, 2, 3, 3, 3});
    const std::vector<std::string> bare = tabulate({"NOCT", "NOPCT"});
    // Three columns of the default width: the table ends after the count and its rule.
    ASSERT_EQ(bare.size(), 6u);
    EXPECT_EQ(bare[4], "Number of categories: 3");
    // 33 is the 13 characters of the label column plus 10 for each of the two others that the
    // three-column minimum adds.
    EXPECT_EQ(bare[5], std::string(33, '='));

    const std::vector<std::string> noCumulatives = tabulate({"NOCUM"});
    ASSERT_EQ(noCumulatives.size(), 12u);
    EXPECT_EQ(noCumulatives[6], "    Value         Count   Percent");
    for (const std::string &line : noCumulatives)
        EXPECT_EQ(line.find("Cumulative"), std::string::npos);

    const std::vector<std::string> countsOnly = tabulate({"NOPCT", "NOCUM"});
    ASSERT_GT(countsOnly.size(), 7u);
    EXPECT_EQ(countsOnly[6], "    Value         Count");
}

TEST_F(OneWayTabulation, NoObservationIsError29)
{
    make({naValue, naValue});
    EXPECT_TRUE(tabulate({}).empty());
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    // Without this the pending error 29 would make the next tabulation return null before it
    // looked at its options.
    clearError();
    // Ten lines do not depend on the number of categories, and the NA row is the eleventh.
    EXPECT_EQ(tabulate({"KEEPNA"}).size(), 11u); // NA alone is a category
}

// Runs the option parser alone, without a workfile or the fixture, so the test sets up and clears
// the global state it touches itself.
TEST(TabulationOptions, WordsAndValues)
{
    clearError();
    installExpressionServices();
    const auto parsed = [](std::vector<vstring> options) {
        XTabTransfer record;
        EXPECT_TRUE(getOneWayTabulationOptions(record, &options));
        return record;
    };
    // Zero is not accepted as a limit and the default of 100 stays.
    EXPECT_EQ(parsed({"VAL=0"}).maxDistinctValues, "100");
    EXPECT_EQ(parsed({"VAL=7", "B=3"}).maxDistinctValues, "7");
    EXPECT_EQ(parsed({"VAL=7", "B=3"}).maxBins, "3");
    EXPECT_EQ(parsed({"TOTPCT"}).tablePercent, 1);
    EXPECT_EQ(parsed({"NOPCT"}).tablePercent, 0);
    EXPECT_EQ(parsed({"NOPCT", "TOTPCT"}).tablePercent, 0); // NOPCT is applied after the words
    // Outside a running program a text that cannot be evaluated falls back to the default and
    // leaves no error, as the next check confirms.
    EXPECT_EQ(parsed({"A=ABC"}).minAverageCount, "2");
    EXPECT_EQ(errorCode(), errNone);
    EXPECT_EQ(parsed({"A = 1.5"}).minAverageCount, "1.5");
    const XTabTransfer record = parsed({"NOCT", "NOCUM", "KEEPNA", "LIST", "SPARSE", "N"});
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(record.cumulatives, 0);
    EXPECT_EQ(record.naAsCategory, 1);
    EXPECT_EQ(record.sparseLabels, 1);
    EXPECT_EQ(XTabTransfer::crossDefaults().statisticCount(), 1);
    // Cumulatives are on by default for the one-way table but are not part of this count of 2;
    // makeOneWayTabulation doubles its own sum for them.
    EXPECT_EQ(XTabTransfer::oneWayDefaults().statisticCount(), 2);

    // In a program a V= value whose evaluation fails stops the run with its error.
    programState().programRunning = true;
    XTabTransfer failed;
    std::vector<vstring> bad{"V=ABC"};
    EXPECT_FALSE(getOneWayTabulationOptions(failed, &bad));
    EXPECT_NE(errorCode(), errNone);
    // The error must be the one from evaluating the value, not the general batch mode error.
    EXPECT_NE(errorCode(), errBatchMode);
    programState() = ProgramState{};
    clearError();
}

TEST(TabulationOptions, CrossTabulationRecordAndItsLayout)
{
    clearError();
    installExpressionServices();
    std::vector<vstring> options{"LIST", "ROWPCT", "NOROWM", "EXP"};
    XTabTransfer record;
    ASSERT_TRUE(getCrossTabulationOptions(record, &options));
    EXPECT_EQ(record.rowPercent, 0); // the list form has no row percents
    EXPECT_EQ(record.overallExpected, 1);
    EXPECT_EQ(record.tests, 1);
    MeshLayoutFormat layout;
    EXPECT_EQ(record.fillLayoutFormat(layout), 0);
    EXPECT_EQ(layout.listForm, 1);
    EXPECT_EQ(layout.statisticsPerCell, 2); // count and overall expected
    EXPECT_EQ(layout.listMargins, 1);

    // The dialog's row margins are the layout's total column, its column margins the total row.
    XTabTransfer table = XTabTransfer::crossDefaults();
    // Only one of the two margins is switched off, so the layout loses its total column, keeps its
    // total row, and still reports margins. The layout object is the one filled for the list form
    // above, so this also shows that listForm is set back to 0.
    table.rowMargins = 0;
    (void)table.fillLayoutFormat(layout);
    EXPECT_EQ(layout.listForm, 0);
    EXPECT_EQ(layout.columnTotals, 0);
    EXPECT_EQ(layout.rowTotals, 1);
    EXPECT_EQ(layout.margins, 1);
    EXPECT_EQ(layout.gapRows, 2); // untouched
    clearError();
}

TEST(TabulationOptions, TheDialogOpensAgainUntilItsTextsAreValid)
{
    clearError();
    installExpressionServices();
    installTabulationDialogs();
    platform::TestDriver driver;
    programState().commandInProgress = true;
    std::vector<std::string> statusTexts;
    // Scripts are used up in order, one for each opening of the dialog. Button 1 accepts, and
    // since "abc" is no positive number the dialog has to open a second time, for the next script.
    driver.scriptDialog("OneWayXTab").type(xtabMinAverageCount, "abc").press(1);
    driver.scriptDialog("OneWayXTab").then([](platform::Dialog &dialog) {
        const auto *field = dynamic_cast<platform::Edit *>(dialog.control(xtabMinAverageCount));
        ASSERT_NE(field, nullptr);
        // The rejected text is gone and the field shows the default again, with the reason in the
        // status line.
        EXPECT_EQ(field->text(), "2");
        EXPECT_EQ(platform::statusText(), "Minimum average category count must be positive number");
        dialog.pressButton(1);
    });
    XTabTransfer record;
    EXPECT_TRUE(getOneWayTabulationOptions(record, nullptr)); // from a menu: the dialog opens
    // Exactly two runs: one refused, one accepted.
    EXPECT_EQ(driver.dialogs().runs().size(), 2u);
    EXPECT_EQ(record.minAverageCount, "2");

    // Cancel ends the run silently; list form enables sub-margins only.
    driver.scriptDialog("OneWayXTab").then([](platform::Dialog &dialog) {
        EXPECT_FALSE(dialog.control(xtabRowMargins)->isEnabled());
        EXPECT_TRUE(dialog.control(xtabSubMargins)->isEnabled());
        // Switching to the table form reverses both states: row margins become available and
        // sub-margins do not.
        dynamic_cast<platform::Button *>(dialog.control(xtabTableForm))->click();
        EXPECT_TRUE(dialog.control(xtabRowMargins)->isEnabled());
        EXPECT_FALSE(dialog.control(xtabSubMargins)->isEnabled());
        dialog.pressButton(2);
    });
    EXPECT_FALSE(getOneWayTabulationOptions(record, nullptr));
    // Cancelling still sets an error code, so the caller stops as it does for other failures.
    EXPECT_EQ(errorCode(), errSilent);
    programState() = ProgramState{};
    clearError();
}

} // namespace
} // namespace zolvin
