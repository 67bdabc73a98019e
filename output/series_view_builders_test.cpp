// series_view_builders_test.cpp: the statistics, covariance and histogram views of series and
// groups and the observation sheet, over an annual workfile of 100 observations whose reference
// values come from output/test_data/make_series_views_fixture.py.
#include "output/series_view_builders.h"

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/covariance_views.h"
#include "output/descriptive_stats_table.h"
#include "output/group_spreadsheet.h"
#include "output/output_test_fixtures_internal.h"
#include "output/spreadsheet.h"
#include "output/view_display.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"

#include <fstream>
#include <map>
#include <sstream>

namespace zolvin {
namespace {

using Row = std::vector<std::string>;

const double builderMissing = naValue;

// The fixture's rows by their first two cells (data rows by the series' name).
std::map<std::string, std::vector<Row>> builderFixtureRows()
{
    // The path starts at the source directory, so the tests do not depend on the directory they
    // run in. A file that cannot be opened gives an empty map, which SetUp turns into a failure.
    std::ifstream in(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                     "output/test_data/series_views_cases.csv");
    std::map<std::string, std::vector<Row>> rows;
    std::string line;
    while (std::getline(in, line)) {
        Row cells;
        std::istringstream cellsIn(line);
        std::string cellText;
        while (std::getline(cellsIn, cellText, ','))
            cells.push_back(cellText);
        // The key cells stay in the row, so in a data row the values begin at index 2. Rows with
        // the same key are kept in file order, and a line of fewer than two cells throws at at().
        rows[cells.at(0) + "," + cells.at(1)].push_back(cells);
    }
    return rows;
}

// Any text other than "NA" has to begin with a number, or std::stod throws and the test fails.
double numberOf(const std::string &text)
{
    return text == "NA" ? builderMissing : std::stod(text);
}

// The value of a number cell; NA for another cell.
double cellValue(Table &table, int col, int row)
{
    // A null cell and a cell of another kind both read as NA, so an isNA check on the result does
    // not tell them apart from a number cell that holds NA.
    cell *found = table.getCell(col, row);
    auto *number = dynamic_cast<valCell *>(found);
    return number ? number->value() : builderMissing;
}

std::string cellString(Table &table, int col, int row)
{
    const auto text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string();
}

// NA matches only NA and is handled before the numeric comparison. Other values get a tolerance
// that grows with their size: 2e-9 for an expected 2000, but never less than 1e-12, so that values
// near 0 are not held to an impossible precision.
void expectRelative(double actual, double expected, const std::string &what)
{
    if (isNA(expected)) {
        EXPECT_TRUE(isNA(actual)) << what;
        return;
    }
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// Gives each test a fresh annual workfile with the series X, Y and Z, the parsed reference rows
// and a fixed clock. Tests build their groups by name from these series, and makeView or the
// builders' own functions turn them into the views under test.
class SeriesViewBuildersTest : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        // 1901 to 2000 is 100 annual observations, which is the count that the loop below and the
        // fixture's data rows rely on.
        ASSERT_TRUE(run("CREATE T A 1901 2000"));
        rows = builderFixtureRows();
        ASSERT_FALSE(rows.empty());
        for (const char *name : {"X", "Y", "Z"}) {
            auto *made = new series(vstring(name), true, true);
            const Row &data = rows.at(std::string("data,") + name).at(0);
            // Observation 0 is in cell 2 and observation 99 in cell 101; a shorter row throws
            // instead of leaving values unset.
            for (int obs = 0; obs < 100; ++obs)
                made->storage()[obs] = numberOf(data.at(2 + obs));
            if (name[0] == 'X')
                xSeries = made;
        }
    }
    series_list *group(const char *name, const char *members)
    {
        auto *made = new series_list();
        made->addNameList(vstring(members), false, true, 1, false, false);
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer.
        EXPECT_TRUE(made->rename(vstring(name), true, true));
        return made;
    }
    const Row &fixture(const std::string &kind, const std::string &label, const char *member)
    {
        // A null member takes the first row under the key, which suits kinds without a member name
        // in cell 2. An unknown key throws from at(), and a known key without the member reaches
        // the throw below.
        for (const Row &row : rows.at(kind + "," + label))
            if (!member || row.at(2) == member)
                return row;
        throw std::runtime_error("no fixture row " + kind + " " + label);
    }
    // The 3 x 3 matrix of a fixture row against the sheet's cells.
    void expectMatrix(Table &table, const char *label)
    {
        // The matrix is stored row by row from cell 2. Row 1, column 2 is cell 2 + 3 + 2 = 7 and
        // is compared with sheet column 3, row 2, since the sheet's first row and column hold the
        // names.
        const Row &expected = fixture("matrix", label, nullptr);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                expectRelative(cellValue(table, c + 1, r + 1), numberOf(expected.at(2 + 3 * r + c)),
                               std::string(label) + " " + std::to_string(r) + std::to_string(c));
    }

    std::map<std::string, std::vector<Row>> rows;
    series *xSeries = nullptr;             // owned by the workfile
    // A fixed time makes a view that reads the installed clock give the same text on every run.
    platform::TestClock clock{1797152820}; // 12/13/26 09:07:00 UTC
    // Must be declared after the clock: members are destroyed in reverse order, so the
    // installation ends while the clock still exists.
    platform::ScopedClock installedClock{clock};
};

// The statistics rows below the member texts (row 3), in the fixture's order.
constexpr int statisticRows[] = {4, 5, 6, 7, 8, 9, 10, 12, 13, 15, 16, 18};

TEST_F(SeriesViewBuildersTest, StatisticsTablesMatchTheReference)
{
    series_list *g = group("G", "X Y");
    for (const bool common : {true, false}) {
        std::unique_ptr<ActiveDenseTable> table(descriptiveStatsTable(*g, nullptr, common));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(cellString(*table, 1, 3), "X");
        EXPECT_EQ(cellString(*table, 2, 3), "Y");
        const std::string label = common ? "common" : "individual";
        for (int member = 0; member < 2; ++member) {
            const Row &expected = fixture("stats", label, member == 0 ? "X" : "Y");
            // The values begin at cell 3, after the kind, the label and the member. Statistic 11,
            // the last one, is the observation count in row 18.
            for (int i = 0; i < 12; ++i)
                expectRelative(cellValue(*table, member + 1, statisticRows[i]),
                               numberOf(expected.at(3 + i)),
                               label + " " + expected.at(2) + " statistic " + std::to_string(i));
        }
        // Common: 90 observations for both; individual: 100 and 90.
        EXPECT_EQ(cellValue(*table, 1, 18), common ? 90 : 100);
        EXPECT_EQ(cellValue(*table, 2, 18), 90);
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(SeriesViewBuildersTest, StatisticsTableTextFormIsTheStandardLayout)
{
    // Cuts the sample to the five observations that get values below, so the rest of both series
    // plays no part.
    ASSERT_TRUE(run("SMPL 1901 1905"));
    auto *a = new series(vstring("A"), true, true);
    auto *b = new series(vstring("B"), true, true);
    // A: 1, 2, 3, 4, 5; B: 2, 2, 2, 2, 7 (over the sample). Worked by hand:
    // A: sd sqrt(10 / 4), m2 2, m4 6.8, kurtosis 1.7, JB 5/6 (1.3^2 / 4) =
    // 0.352083, probability exp(-JB / 2) = 0.838583; B: deviations -1 (4
    // times) and 4, sd sqrt(20 / 4), m3 12, skewness 12 / 8, m4 52, kurtosis
    // 52 / 16, JB 5/6 (2.25 + 0.015625) = 1.888021, probability 0.389064.
    for (int obs = 0; obs < 5; ++obs) {
        a->storage()[obs] = obs + 1;
        b->storage()[obs] = obs == 4 ? 7 : 2;
    }
    series_list *g = group("G2", "A B");
    std::unique_ptr<ActiveDenseTable> table(descriptiveStatsTable(*g, nullptr, false));
    ASSERT_NE(table, nullptr);
    std::ifstream golden(std::filesystem::path(ZOLVIN_SOURCE_DIR) /
                         "output/test_data/statistics_table.txt");
    std::stringstream expected;
    expected << golden.rdbuf();
    // Compares the complete text, so spacing and line ends count as much as the numbers. If the
    // expected file cannot be read, the expected text is empty and the comparison fails.
    EXPECT_EQ(table->toDisplayText().toStdString(), expected.str());
}

TEST_F(SeriesViewBuildersTest, StatisticsTableEdges)
{
    // Y has no values in these ten years, while X is complete. That makes Y the member that
    // empties a common sample.
    ASSERT_TRUE(run("SMPL 1901 1910"));
    series_list *g = group("G", "X Y");
    // The sample line shows the sample as given, not as reduced by Y's NA.
    std::unique_ptr<ActiveDenseTable> table(descriptiveStatsTable(*g, nullptr, false));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(cellString(*table, 0, 1), "Sample: 1901 1910");
    // With individual samples an empty member is no error: it keeps its column and shows a count
    // of 0.
    EXPECT_EQ(cellValue(*table, 2, 18), 0);
    // Common over a sample where Y is all NA: error 29.
    table.reset(descriptiveStatsTable(*g, nullptr, true));
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    // The error state outlives the call that set it, so it is cleared before the next table is
    // built.
    clearError();
    // Y alone over that sample shows NA statistics.
    series_list *single = group("GY", "Y");
    table.reset(descriptiveStatsTable(*single, nullptr, false));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(isNA(cellValue(*table, 1, 4)));
    // A Jarque-Bera statistic of 0 shows a probability of 1.000000.
    EXPECT_EQ(formatNumberInField(chiSquareProbability(0, 2), 9.6f), vstring(" 1.000000"));
}

TEST_F(SeriesViewBuildersTest, SeriesStatsIsTheOneColumnTable)
{
    auto *x = xSeries;
    ASSERT_NE(x, nullptr);
    // Slot 24 of a series is its statistics view. Going through makeView also tests the
    // registration and not just the table.
    std::unique_ptr<viewObject> view(x->makeView(24, 1));
    auto *table = dynamic_cast<ActiveDenseTable *>(view.get());
    ASSERT_NE(table, nullptr);
    // One column for the labels and one for X.
    EXPECT_EQ(table->columnCount(), 2);
    const Row &expected = fixture("stats", "individual", "X");
    for (int i = 0; i < 12; ++i)
        expectRelative(cellValue(*table, 1, statisticRows[i]), numberOf(expected.at(3 + i)),
                       "statistic " + std::to_string(i));
}

TEST_F(SeriesViewBuildersTest, CovarianceSheetsMatchTheReference)
{
    series_list *g = group("G", "X Y Z");
    // The group's slots used here are 4 for covariance, 3 for correlation, 24 for pairwise
    // covariance and 25 for pairwise correlation.
    std::unique_ptr<viewObject> cov(g->makeView(4, 1));
    auto *covariance = dynamic_cast<CovaTable *>(cov.get());
    ASSERT_NE(covariance, nullptr);
    EXPECT_EQ(covariance->title(), vstring("Covariance Matrix"));
    expectMatrix(*covariance, "covariance");
    EXPECT_TRUE(covariance->isCellEmpty(0, 0, true));
    EXPECT_EQ(cellString(*covariance, 2, 0), "Y");
    EXPECT_EQ(cellString(*covariance, 0, 3), "Z");
    std::unique_ptr<viewObject> cor(g->makeView(3, 1));
    expectMatrix(dynamic_cast<Table &>(*cor), "correlation");
    std::unique_ptr<viewObject> pairwise(g->makeView(24, 1));
    auto &pairwiseTable = dynamic_cast<Table &>(*pairwise);
    EXPECT_EQ(pairwiseTable.title(), vstring("Pairwise Covariance Matrix"));
    expectMatrix(pairwiseTable, "pairwise-covariance");
    // Destroys the view that pairwiseTable refers to, so that reference must not be used from here
    // on; the checks below cast the new view again.
    pairwise.reset(g->makeView(25, 1));
    EXPECT_EQ(dynamic_cast<Table &>(*pairwise).title(), vstring("Pairwise Correlation Matrix"));
    expectMatrix(dynamic_cast<Table &>(*pairwise), "pairwise-correlation");
    // Calls the calculation directly with null for both pointers, which must end in
    // errIllegalSample and not in a matrix over some default sample.
    std::unique_ptr<TriangularMatrix> none(g->pairwiseCovariance(false, nullptr, nullptr));
    EXPECT_EQ(errorCode(), errIllegalSample);
    clearError();
}

TEST_F(SeriesViewBuildersTest, CovarianceSheetEdges)
{
    // One series: its variance (divisor n) and correlation 1.
    series_list *one = group("G1", "X");
    const Row &x = fixture("stats", "individual", "X");
    std::unique_ptr<CovaTable> cov(new CovaTable(*one, false, *currentWorkfile()));
    // Cell 13 is statistic 10 of the reference. Dividing it by all 100 observations, and not by
    // 99, gives the variance the sheet must show.
    expectRelative(cellValue(*cov, 1, 1), numberOf(x.at(13)) / 100, "variance");
    cov.reset(new CovaTable(*one, true, *currentWorkfile()));
    expectRelative(cellValue(*cov, 1, 1), 1, "correlation");
    // No complete observation: every entry NA.
    ASSERT_TRUE(run("SMPL 1901 1910"));
    // Y is NA from 1901 to 1910, and its lag reads one year earlier, so no year in the sample has
    // both members. The sheet must still be built, with NA in all four entries.
    series_list *g = group("G2", "X Y(-1)");
    cov.reset(new CovaTable(*g, false, *currentWorkfile()));
    for (int c = 1; c <= 2; ++c)
        for (int r = 1; r <= 2; ++r)
            EXPECT_TRUE(isNA(cellValue(*cov, c, r)));
    // A lagged member keeps its text.
    EXPECT_EQ(cellString(*cov, 2, 0), "Y(-1)");
    EXPECT_EQ(cellString(*cov, 0, 2), "Y(-1)");
    // Having no complete observation counts as a result here, unlike the common statistics table,
    // which fails with an error.
    EXPECT_FALSE(errorPending());
}

TEST_F(SeriesViewBuildersTest, HistogramShowsItsStatisticsAndBins)
{
    auto *x = xSeries;
    std::unique_ptr<viewObject> view(x->makeView(3, 1));
    auto *text = dynamic_cast<HistogramText *>(view.get());
    ASSERT_NE(text, nullptr);
    const std::string shown = viewDisplayText(*text).toStdString();
    const Row &expected = fixture("stats", "individual", "X");
    // Cell 3 of the reference is the mean. It is formatted with the same function as the expected
    // probability, so the test compares the shown text and not a rounded number.
    std::string head = "Series: X\nSample 1901 2000\nObservations 100\n\nMean      \t" +
                       formatNumberInField(numberOf(expected.at(3)), -9).toStdString();
    // Comparing a prefix of equal length, instead of searching for it, also proves that nothing
    // stands before the heading.
    EXPECT_EQ(shown.substr(0, head.size()), head);
    EXPECT_NE(shown.find("Probability\t" +
                         formatNumberInField(numberOf(expected.at(11)), 9.6f).toStdString()),
              std::string::npos);
    // Frozen: not available.
    EXPECT_EQ(text->freezeCopy(), nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
}

TEST_F(SeriesViewBuildersTest, FailedViewsFallBackToTheSeriesSheet)
{
    auto *x = xSeries;
    // Slot 1 is not among those that installSeriesViewBuilders fills for a series. The request
    // must leave an error and still return a usable sheet.
    std::unique_ptr<viewObject> view(x->makeView(1, 1));
    auto *sheet = dynamic_cast<SeriesSpreadSheet *>(view.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(errorCode(), errNotAvailable);
    clearError();
    EXPECT_EQ(sheet->kindCode(), 3);
    EXPECT_EQ(sheet->title().toStdString(), "X");
    EXPECT_EQ(cellString(*sheet, 0, 21), "1901");
    // Row 21 holds 1901, so the hundredth observation is in row 21 + 99 = 120, and its reference
    // value is in cell 2 + 99 = 101.
    expectRelative(cellValue(*sheet, 1, 120), numberOf(fixture("data", "X", nullptr).at(101)),
                   "last value");
}

TEST_F(SeriesViewBuildersTest, GroupsShowTheLiveSheet)
{
    std::unique_ptr<viewObject> view(group("G", "X Y")->makeView(0, 1));
    // The cast separates the live sheet from the ObservationSheet fallback, whose heading cells
    // would read the same.
    auto *sheet = dynamic_cast<GroupSpreadSheet *>(view.get());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(cellString(*sheet, 0, 0), "obs");
    EXPECT_EQ(cellString(*sheet, 2, 0), "Y");
}

TEST_F(SeriesViewBuildersTest, MakeEquationRunsTheLeastSquaresCommand)
{
    std::vector<std::string> lines;
    // The handler only records the command line, so the test sees the text that the menu entry
    // produces without an estimation being run.
    installCommandHandler(CommandHandlerId::estimation, [&](CommandInterpreter &interpreter, int) {
        lines.push_back(interpreter.line.toStdString());
    });
    // Null is expected although the command ran, since this entry produces no view.
    EXPECT_EQ(group("G", "X Y")->makeView(15, 1), nullptr);
    series_list *withConstant = group("H", "X");
    withConstant->addNameList(vstring("C"), false, true, 1, false, false);
    EXPECT_EQ(withConstant->makeView(15, 1), nullptr);
    // Stops the test here if a command is missing, because the next lines index the vector.
    ASSERT_EQ(lines.size(), 2u);
    // A group without the constant gets C added at the end, while one that already contains C does
    // not get a second.
    EXPECT_EQ(lines[0], "LS(?) X Y C");
    EXPECT_EQ(lines[1], "LS(?) X C ");
}

} // namespace
} // namespace zolvin
