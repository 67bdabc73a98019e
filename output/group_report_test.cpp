// group_report_test.cpp: the group report's layouts, its converted and transformed values
// against R's aggregate() on ts objects, the automatic formats and widths, and its edits.
#include "output/group_report.h"

#include "core/objects/dependency_spec.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/expression_services.h"
#include "output/output_test_fixtures_internal.h"
#include "series/report_spec.h"
#include "series/series.h"
#include "series/series_list.h"

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>

namespace zolvin {
namespace {

// Reference figures: name -> (year, period) -> value; written by
// testdata/group_report_reference.R.
using Reference = std::map<std::string, std::map<std::pair<int, int>, double>>;

// Skips the heading line, then splits the others at commas into name, year, period and value. A
// file that cannot be opened gives an empty map, and the lookup by name in the test then throws.
// Text that is not a number makes stoi or stod throw as well.
Reference readReference()
{
    Reference figures;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                     "/output/testdata/group_report_reference.csv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string name, year, period, value;
        std::getline(fields, name, ',');
        std::getline(fields, year, ',');
        std::getline(fields, period, ',');
        std::getline(fields, value, ',');
        figures[name][{std::stoi(year), std::stoi(period)}] = std::stod(value);
    }
    return figures;
}

// A quarterly workfile 1990Q1-1992Q4 with X as in the reference script.
class GroupReportTest : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        installExpressionServices();
        ASSERT_TRUE(run("CREATE Q 1990 1992"));
        // Observation 0 is 1990Q1 and 11 is 1992Q4. The yearly averages are 102, 109.5 and 117,
        // which the annual column shows by default.
        const double x[] = {100, 102, 101, 105, 107, 110, 109, 112, 115, 113, 118, 122};
        auto *made = new series(vstring("X"), true, true);
        for (int obs = 0; obs < 12; ++obs)
            made->storage()[obs] = x[obs];
    }
    // Makes a group from the names or expressions given. The static counter numbers the groups G0,
    // G1 and so on, so that tests which build several in one workfile do not reuse a name.
    static series_list &group(const char *members)
    {
        auto *made = new series_list();
        made->addNameList(vstring(members), false, true, 1, false, false);
        static int madeCount = 0;
        EXPECT_TRUE(made->rename("G" + formatInt(madeCount++), true, true));
        return *made;
    }
    // A cell without text and a cell with empty text both come back as an empty string, so the
    // checks cannot tell them apart.
    static std::string textOf(Table &table, int col, int row)
    {
        const auto text = table.cellText(col, row, false);
        return text ? text->toStdString() : std::string();
    }
    // The number a cell shows; NA when it shows a text.
    static double valueOf(Table &table, int col, int row)
    {
        auto *number = dynamic_cast<numCell *>(table.getCell(col, row));
        return number ? number->value() : naValue;
    }
};

// Default layout of one quarterly series: rows in year blocks (year row,
// data row, blank), Q1-Q4, a blank column, the annual column (6).
TEST_F(GroupReportTest, ValuesAgreeWithTheReference)
{
    struct Case {
        const char *name;
        int code;
        bool annual;
    };
    // The conversion half of the code sets the order of work. 0x1004 averages first and then
    // compares years, so 1991 sets 109.5 against 102; 0x0108 takes the yearly change of the
    // quarters and averages those. The flag chooses between the annual column and the four
    // quarters.
    const Case cases[] = {
        {"annual_average", 0x1002, true},
        {"annual_sum", 0x0202, true},
        {"annual_last", 0x0802, true},
        {"annual_first", 0x0402, true},
        {"year_pct", 0x1008, false},
        {"average_then_period_pct", 0x1004, true},
        {"year_pct_then_average", 0x0108, true},
        {"period_pct_annual_rate", 0x1010, false},
        // one column per year: the annual rate is not annualised
        {"average_then_period_pct", 0x1010, true},
        {"period_pct", 0x1004, false},
        {"period_dif", 0x1040, false},
        {"year_dif", 0x1080, false},
        {"average_then_year_dif", 0x1080, true},
    };
    const Reference reference = readReference();
    for (const Case &c : cases) {
        series_list &g = group("X");
        // The other settings stay at their defaults, so there is no second data row and the cell
        // positions are the same for all cases.
        g.ensureReportSpec()->rowCode[0] = c.code;
        std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
        ASSERT_NE(report, nullptr);
        // Seven columns are the label, four quarters, a blank and the year. Nine rows are the
        // header, then year, data and blank rows for three years, without a blank after the last.
        ASSERT_EQ(report->columnCount(), 7);
        ASSERT_EQ(report->rowCount(), 9);
        const auto &figures = reference.at(c.name);
        for (int year = 1990; year <= 1992; ++year) {
            // The data rows are 2, 5 and 8 for 1990, 1991 and 1992.
            const int row = 2 + (year - 1990) * 3;
            for (int period = 1; period <= (c.annual ? 1 : 4); ++period) {
                const int col = c.annual ? 6 : period;
                const auto found = figures.find({year, c.annual ? 1 : period});
                SCOPED_TRACE(std::string(c.name) + " " + std::to_string(year) + ":" +
                             std::to_string(period));
                // A year and period absent from the figures means that no value can be computed,
                // such as a yearly change in 1990, which has no earlier year. The cell must then
                // show the default NA text.
                if (found == figures.end()) {
                    EXPECT_EQ(textOf(*report, col, row), "-- ");
                    continue;
                }
                EXPECT_NEAR(valueOf(*report, col, row), found->second, 1e-9);
            }
        }
    }
}

TEST_F(GroupReportTest, ZeroBaseAndMissingValuesShowTheNaText)
{
    auto *z = new series(vstring("Z"), true, true);
    // Two quarters are set and the rest stay NA, which the third check below relies on.
    z->storage()[0] = 0;
    z->storage()[1] = 5;
    series_list &g = group("Z");
    g.ensureReportSpec()->rowCode[0] = 0x1004;
    // The NA text is set before the report is made, and must replace the default "-- ".
    g.ensureReportSpec()->naText = vstring("n/a");
    std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(textOf(*report, 1, 2), "n/a"); // before the workfile's start
    EXPECT_EQ(textOf(*report, 2, 2), "n/a"); // 5 / 0
    EXPECT_EQ(textOf(*report, 3, 2), "n/a"); // NA
}

TEST_F(GroupReportTest, DefaultLayoutHeadersLabelsAndWidths)
{
    series_list &g = group("X");
    std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->kindCode(), 10);
    // The report is the group's dependent view.
    ASSERT_NE(g.dependency(), nullptr);
    EXPECT_EQ(g.dependency()->currentView(), report.get());
    const char *const header[] = {"", "Q1", "Q2", "Q3", "Q4", "", "Year"};
    for (int col = 0; col < 7; ++col)
        EXPECT_EQ(textOf(*report, col, 0), header[col]) << col;
    // Year rows: the year over the third quarter and in the annual column.
    EXPECT_EQ(textOf(*report, 3, 1), "1990");
    EXPECT_EQ(textOf(*report, 1, 1), "");
    EXPECT_EQ(textOf(*report, 6, 4), "1991");
    EXPECT_EQ(textOf(*report, 0, 2), "X");
    EXPECT_EQ(textOf(*report, 0, 3), "");
    // Row 8 is the data row of 1992: its fourth quarter is 122, and its annual average is (115 +
    // 113 + 118 + 122) / 4 = 117.
    EXPECT_EQ(textOf(*report, 4, 8), "122.0");
    EXPECT_EQ(textOf(*report, 6, 8), "117.0");
    // 100 .. 122 and 109.5: E = 2, not whole: 1 decimal; 2 + 1 + 2 = 5
    // characters, spacing 30; first columns 50, others 80, blank ones 50.
    EXPECT_EQ(report->entryFormat(1), 1);
    // The array starts at column 1, hence the col - 1 below. Column 5 is the blank one, and column
    // 6 is the first of the annual block.
    const int widths[] = {50, 80, 80, 80, 50, 50};
    for (int col = 1; col < 7; ++col)
        EXPECT_EQ(report->columnWidth(col), widths[col - 1]) << col;
}

TEST_F(GroupReportTest, AutomaticFormats)
{
    struct Case {
        double first, second;
        int format;
    };
    // Formats from 0 up are decimals and negative ones are characters. 0.00001 beside 1 still gets
    // four decimals, while 0.000001 changes to seven characters. Two missing values give -5, and
    // the whole numbers 3 and 14 need no decimals.
    const Case cases[] = {
        {1234.5, 17, 1},   {0.0123, 0.5, 2}, {0.00001, 1, 4},
        {0.000001, 1, -7}, {NAN, NAN, -5},   {3, 14, 0},
    };
    auto *z = new series(vstring("Z"), true, true);
    for (const Case &c : cases) {
        for (int obs = 0; obs < 12; ++obs)
            z->storage()[obs] = naValue;
        // NAN in the table just marks a missing value; the series gets the library's own NA.
        z->storage()[0] = std::isnan(c.first) ? naValue : c.first;
        z->storage()[1] = std::isnan(c.second) ? naValue : c.second;
        series_list &g = group("Z");
        // 50 switches the second block off, so that annual averages do not take part in choosing
        // the format.
        g.ensureReportSpec()->blockFrequency = {51, 50};
        std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->entryFormat(1), c.format) << c.first << " " << c.second;
        if (c.format == -5)
            EXPECT_EQ(textOf(*report, 1, 2), "-- ");
    }
}

TEST_F(GroupReportTest, LayoutCases)
{
    {
        ASSERT_TRUE(run("CREATE M 1990 1991"));
        (void)new series(vstring("M1"), true, true);
        std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(group("M1")));
        ASSERT_NE(report, nullptr);
        // 12 months, a blank column, the annual column; two row blocks.
        EXPECT_EQ(report->columnCount(), 15);
        // Header, then year, data and blank for 1990, then year and data for 1991.
        EXPECT_EQ(report->rowCount(), 6);
        EXPECT_EQ(textOf(*report, 1, 0), "Jan");
        EXPECT_EQ(textOf(*report, 12, 0), "Dec");
        // The year stands over period n / 2 + 1: the seventh of twelve months, as it is the third
        // of four quarters.
        EXPECT_EQ(textOf(*report, 7, 1), "1990");
        EXPECT_EQ(textOf(*report, 6, 1), "");
        EXPECT_EQ(textOf(*report, 7, 4), "1991");
        EXPECT_EQ(textOf(*report, 14, 0), "Year");
        // Label column 0, months 1 to 12 and the blank column 13 come before it.
        EXPECT_EQ(report->blockFirstColumn(1), 14);
    }
    ASSERT_TRUE(run("CREATE Q 1990 2001"));
    (void)new series(vstring("Q1S"), true, true);
    {
        series_list &g = group("Q1S");
        g.ensureReportSpec()->blockFrequency = {2, 0};
        std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->blockCode(0), 1); // monthly is finer than the data
    }
    {
        series_list &g = group("Q1S");
        // A second block that repeats the first is dropped, and its code becomes 50, none.
        g.ensureReportSpec()->blockFrequency = {1, 1};
        std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
        ASSERT_NE(report, nullptr);
        EXPECT_FALSE(report->hasSecondBlock());
        EXPECT_EQ(report->blockCode(1), 50);
    }
    {
        ASSERT_TRUE(run("SMPL 1990:1 2001:3"));
        series_list &g = group("Q1S");
        g.ensureReportSpec()->layoutMode = 1;
        g.ensureReportSpec()->periodColumns = 4;
        std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
        ASSERT_NE(report, nullptr);
        // Layout 1 puts the whole report into one data row under the header: the latest four
        // quarters of the sample, then one column for each year.
        EXPECT_EQ(report->rowCount(), 2);
        // Four quarters and twelve years, plus the label column and the blank one.
        EXPECT_EQ(report->columnCount(), 4 + 12 + 2);
        const char *const headers[] = {"2000:4", "2001:1", "2001:2", "2001:3"};
        for (int col = 1; col <= 4; ++col) {
            // The header may be written with a four-digit or a two-digit year, so "2000:4" and
            // "00:4" both pass.
            const std::string text = textOf(*report, col, 0);
            EXPECT_TRUE(text == headers[col - 1] || text == std::string(headers[col - 1]).substr(2))
                << text;
        }
        report->locate(1, 1);
        // 2000:4 is (2000 - 1990) * 4 + 3 = 43. An annual column answers the first observation of
        // its year, so 2001 gives 11 * 4 = 44.
        EXPECT_EQ(report->cursorObservation(), 43); // 2000:4
        report->locate(6, 1);
        EXPECT_EQ(report->cursorObservation(), 0); // 1990
        report->locate(17, 1);
        EXPECT_EQ(report->cursorObservation(), 44); // 2001
    }
    ASSERT_TRUE(run("CREATE W 1/1/1990 12/31/1990"));
    (void)new series(vstring("W1"), true, true);
    // Weekly data cannot be laid out this way: the maker answers null and leaves error 475
    // pending, which is cleared so that it does not reach later work.
    EXPECT_EQ(GroupReport::makeForGroup(group("W1")), nullptr);
    EXPECT_EQ(errorCode(), 475);
    clearError();
}

TEST_F(GroupReportTest, EditsOfLevelsLabelsAndTitle)
{
    series_list &g = group("X");
    std::unique_ptr<GroupReport> report(GroupReport::makeForGroup(g));
    ASSERT_NE(report, nullptr);
    // A quarter of quarterly data holds one observation: stored.
    EXPECT_TRUE(report->setCString(2, 2, "99.5"));
    // The value is read from the series itself, which shows that the edit went past the report
    // into the data.
    const auto *x = dynamic_cast<const series *>(g.getMember(0));
    EXPECT_DOUBLE_EQ(x->storage()[1], 99.5);
    // The annual column combines four: read-only, nothing changes.
    EXPECT_FALSE(report->setCString(6, 2, "1"));
    EXPECT_DOUBLE_EQ(x->storage()[0], 100);
    // A label typed into column 0 becomes the member's own label.
    const int before = report->columnWidth(0);
    EXPECT_TRUE(report->setCString(0, 2, "Gross domestic product"));
    EXPECT_EQ(g.reportEntryOf(0)->rowLabel[0], vstring("Gross domestic product"));
    // Row 5 is the data row of the same member for 1991, so the one stored label appears in all
    // its year blocks.
    EXPECT_EQ(textOf(*report, 0, 5), "Gross domestic product");
    EXPECT_GT(report->columnWidth(0), before);
    report->setTitle(vstring("Output"));
    EXPECT_EQ(g.reportSpec()->rowLabel[0], vstring("Output"));

    // The series' dependents are told of a typed level: X*2 follows X at that quarter.
    series_list &both = group("X X*2");
    std::unique_ptr<GroupReport> twice(GroupReport::makeForGroup(both));
    ASSERT_NE(twice, nullptr);
    const auto *doubled = dynamic_cast<const series *>(both.getMember(1));
    ASSERT_NE(doubled, nullptr);
    EXPECT_DOUBLE_EQ(doubled->storage()[2], 202); // X at 1990Q3 is 101
    EXPECT_TRUE(twice->setCString(3, 2, "50"));
    EXPECT_DOUBLE_EQ(x->storage()[2], 50);
    EXPECT_DOUBLE_EQ(doubled->storage()[2], 100);
    // 1990Q4 keeps 2 * 105 = 210, because the edit changed one quarter.
    EXPECT_DOUBLE_EQ(doubled->storage()[3], 210);
}

} // namespace
} // namespace zolvin
