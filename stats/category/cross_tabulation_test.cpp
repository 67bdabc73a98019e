// cross_tabulation_test.cpp: the N-way tabulation of a group (the summary, the tests of
// independence, the measures of association, the cell statistics and the layout's closing rule)
// against R's figures (testdata/xtab_reference.R writes xtab_reference.csv: chisq.test, MASS::loglm
// and prop.table, the measures of association from X^2 by their closed forms).
#include "stats/category/cross_tabulation.h"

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
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_services.h"
#include "stats/category/one_way_tabulation.h"
#include "stats/category/peer_figures_test_support_internal.h"
#include "stats/category/xtab_options.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The fields after the label of the first line that starts with it; empty when none does.
std::vector<std::string> fieldsAfterLabel(const std::vector<std::string> &lines,
                                          const std::string &label, int occurrence = 0)
{
    // The prefix is tested first, so occurrence counts down on matching lines alone. With
    // occurrence 1 the first match is passed over and the second one answers, which is how the
    // tests of a layered grid are told apart although their labels are the same.
    for (const std::string &line : lines) {
        if (line.rfind(label, 0) != 0 || occurrence-- > 0)
            continue;
        // The label is cut off by its length, so a label of several words such as "Likelihood
        // Ratio G2" adds no fields of its own. The rest is split at runs of blanks, which makes
        // the comparison independent of column widths.
        std::istringstream rest(line.substr(label.size()));
        std::vector<std::string> fields;
        for (std::string field; rest >> field;)
            fields.push_back(field);
        return fields;
    }
    // A label that stands alone on its line also gives an empty vector, so an empty answer does
    // not by itself prove that the label is absent.
    return {};
}

// Every note or warning on small expected counts, its wrapped lines joined.
std::vector<std::string> smallCountNotes(const std::vector<std::string> &lines)
{
    std::vector<std::string> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("Note: ", 0) != 0 && lines[i].rfind("WARNING: ", 0) != 0)
            continue;
        std::string text = lines[i];
        // A continuation line starts with eight blanks and holds some text; a line of blanks ends
        // the note. The note "... of cells (6 of" followed by "        9)." is thus joined to "...
        // of cells (6 of 9).", whatever the point at which it was wrapped.
        while (i + 1 < lines.size() && lines[i + 1].rfind("        ", 0) == 0 &&
               lines[i + 1].find_first_not_of(' ') != std::string::npos) {
            // Moving the outer index here keeps the loop from looking at the continuation line
            // again as a possible start of a note.
            ++i;
            text += " " + lines[i].substr(lines[i].find_first_not_of(' '));
        }
        found.push_back(text);
    }
    return found;
}

// The test for emptiness is needed because an empty line has no character other than '=' either,
// and would pass for a rule.
bool isDoubleRuleLine(const std::string &line)
{
    return !line.empty() && line.find_first_not_of('=') == std::string::npos;
}

// Fixture that runs the tabulation end to end: make builds a workfile and a group from plain
// columns, and tabulate turns the resulting table into text lines for the helpers above. Tests
// that loop over cases call TearDown and SetUp themselves between cases, so both must work
// repeatedly within one test.
class CrossTabulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // makeCrossTabulation returns null at once while an error is pending, so an error left
        // from earlier would make a test fail for an unrelated reason.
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
        // The order matters: the group was given plain pointers to the series, so it goes before
        // them, and the series go before the workfile they were made under.
        group.reset();
        members.clear();
        delete wf;
        // After a test that loops over cases, the framework calls TearDown once more on a fixture
        // with no workfile. The null pointer makes that second delete do nothing.
        wf = nullptr;
        setCurrentWorkfile(nullptr);
        installCurrentWorkfileHook(nullptr);
        installSeriesDataHook(nullptr);
        installScalarHook(nullptr);
        installSampleContext(nullptr);
        setSeriesServices(nullptr);
        installMatrixConversionServices(nullptr);
        // Some tests set programRunning or commandInProgress. Assigning a fresh state undoes this,
        // so that the next test does not run as if inside a program or command.
        programState() = ProgramState{};
        clearError();
    }

    // An undated workfile of the columns' length and a group of one series per
    // column, the member texts the names.
    void make(const std::vector<std::vector<double>> &columns, const std::vector<vstring> &names)
    {
        // The workfile is made current and given its range before any series is constructed. The
        // range runs from 1 to the length of the first column, so all columns passed in must have
        // that length; columns must not be empty either, as its first element is read
        // unconditionally.
        wf = new workfile;
        setCurrentWorkfile(wf);
        ASSERT_TRUE(
            wf->create(freqUndated, vstring("1"), vstring(std::to_string(columns[0].size()))));
        group = std::make_unique<series_list>();
        for (std::size_t i = 0; i < columns.size(); ++i) {
            members.push_back(std::make_unique<series>());
            std::copy(columns[i].begin(), columns[i].end(), members.back()->storage());
            // The group gets the address of a series that members goes on owning. The name passed
            // along is the text under which the member appears in the summary, where tests look it
            // up as "B" or "A ".
            ASSERT_GE(group->insertMember(members.back().get(), 0, false, -1, true, &names[i]), 0);
        }
    }

    // Two series whose value pairs (1, 1), (1, 2), (2, 1), (2, 2) occur the given numbers of times.
    void makeTwoByTwo(int a, int b, int c, int d)
    {
        std::vector<double> rows;
        std::vector<double> cols;
        const int counts[] = {a, b, c, d};
        for (int cell = 0; cell < 4; ++cell)
            for (int i = 0; i < counts[cell]; ++i) {
                // The cell number encodes the pair: the quotient by 2 selects the value of A and
                // the remainder that of B. Cell 2, for instance, gives 1 + 1 = 2 and 1 + 0 = 1, so
                // c observations of (2, 1) are added. A count of 0 leaves its pair out altogether.
                rows.push_back(1 + cell / 2);
                cols.push_back(1 + cell % 2);
            }
        make({rows, cols}, {"A", "B"});
    }

    // mtcars' cyl, gear and am (the first count members of that order).
    void makeCars(int count)
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/mtcars.csv");
        ASSERT_TRUE(in);
        std::string line;
        std::getline(in, line); // mpg,cyl,am,gear
        std::vector<std::vector<double>> columns(3);
        while (std::getline(in, line)) {
            double mpg = 0, cyl = 0, am = 0, gear = 0;
            char comma = 0;
            std::istringstream fields(line);
            // The file has am before gear, while the columns are stored as cyl, gear, am. That
            // order makes am the third member and therefore the layer of the three-way tables; cyl
            // and gear span the rows and columns.
            fields >> mpg >> comma >> cyl >> comma >> am >> comma >> gear;
            columns[0].push_back(cyl);
            columns[1].push_back(gear);
            columns[2].push_back(am);
        }
        // All three columns are read first and then cut to the first count, so 2 keeps cyl and
        // gear. The names are cut in the same way to stay paired with them. A count above 3 would
        // add empty columns without names.
        columns.resize(count);
        std::vector<vstring> names{"CYL", "GEAR", "AM"};
        names.resize(count);
        make(columns, names);
    }

    // The table's shown lines, the date line dropped; empty with an error.
    std::vector<std::string> tabulate(std::vector<vstring> options)
    {
        // The address of options is never null, so even an empty list takes the command road with
        // its defaults and not the menu road. The test of the dialog therefore calls
        // makeCrossTabulation itself with a null pointer.
        std::unique_ptr<DenseTable> table(makeCrossTabulation(*group, &options));
        if (!table)
            return {};
        std::vector<std::string> lines;
        std::istringstream text(table->toDisplayText().toStdString());
        for (std::string line; std::getline(text, line);)
            if (line.rfind("Date:", 0) != 0)
                lines.push_back(line);
        return lines;
    }

    workfile *wf = nullptr;
    // The series are held through pointers so that their addresses stay the same when the vector
    // grows; the group refers to them by address from the moment they are inserted.
    std::vector<std::unique_ptr<series>> members;
    std::unique_ptr<series_list> group;
};

// Reference: xtab_reference.csv, cases counts_a_b_c_d.
TEST_F(CrossTabulation, TestsAndMeasuresOfTwoByTwoTables)
{
    const PeerFigures r("xtab_reference.csv");
    struct Case {
        int a, b, c, d;
        std::vector<std::string> notes;
    };
    // The three cases cover the outcomes of the note: no small cell gives none, a share above 0.3
    // a warning and a smaller share a plain note. In the last case the margins are 12 and 40 of
    // 52, so the smallest expected count is 12 * 12 / 52 = 2.77, and 1 of 4 is 0.25.
    const Case cases[] = {
        // X2 0.793651 (p 0.372998), G2 0.804349 (p 0.369796); every expected count 12 or more.
        {10, 20, 30, 40, {}},
        // Expected 0.5, 1.5, 1.5, 4.5: all four small.
        {1, 1, 1, 5, {"WARNING: Expected value is less than 5 in 100.0% of cells (4 of 4)."}},
        // Expected 2.77, 9.23, 9.23, 30.77: one small of four.
        {2, 10, 10, 30, {"Note: Expected value is less than 5 in 25.00% of cells (1 of 4)."}},
    };
    for (const Case &c : cases) {
        const std::string kase = "counts_" + std::to_string(c.a) + "_" + std::to_string(c.b) + "_" +
                                 std::to_string(c.c) + "_" + std::to_string(c.d);
        SCOPED_TRACE(kase);
        // The expected fields follow the columns df, Value and Prob. A two-by-two table has (2 -
        // 1) * (2 - 1) = 1 degree of freedom, and the probability is stored in the reference under
        // the statistic's name with "_p" added.
        const auto test = [&](const char *name) {
            return std::vector<std::string>{"1", r.shown(kase, name, 6),
                                            r.shown(kase, std::string(name) + "_p", 4)};
        };
        const auto measure = [&](const char *name) {
            return std::vector<std::string>{r.shown(kase, name, 6)};
        };
        makeTwoByTwo(c.a, c.b, c.c, c.d);
        const std::vector<std::string> lines = tabulate({});
        EXPECT_EQ(fieldsAfterLabel(lines, "Included observations:"),
                  std::vector<std::string>{r.shown(kase, "n", 0)});
        EXPECT_EQ(fieldsAfterLabel(lines, "Pearson X2"), test("pearson"));
        EXPECT_EQ(fieldsAfterLabel(lines, "Likelihood Ratio G2"), test("lr"));
        EXPECT_EQ(fieldsAfterLabel(lines, "Phi Coefficient"), measure("phi"));
        EXPECT_EQ(fieldsAfterLabel(lines, "Cramer's V"), measure("cramer_v"));
        EXPECT_EQ(fieldsAfterLabel(lines, "Contingency Coefficient"), measure("contingency"));
        EXPECT_EQ(smallCountNotes(lines), c.notes);
        // make adds to members and overwrites wf, so the fixture has to be emptied before the next
        // case. SetUp then puts back the services that TearDown took away.
        TearDown();
        SetUp();
    }
}

// mtcars cyl by gear; reference: xtab_reference.csv, case cyl_gear. The expected counts are
// 5.15625 4.125 1.71875 / 3.28125 2.625 1.09375 / 6.5625 5.25 2.1875 (chisq.test's), the
// percentages of the table, of each row and of each column those of R's 100 * prop.table(t),
// (t, 1), (t, 2), laid by hand in the layout below; exact halves in the second decimal go to the
// even digit (4.125 is shown 4.12).
TEST_F(CrossTabulation, CellStatisticsOfMtcarsCylindersByGears)
{
    makeCars(2);
    // Counts need no option, as they are on by default. With two members TOTPCT shows up as the "%
    // Table" row, and no "% Total" row is expected below.
    const std::vector<std::string> lines =
        tabulate({"TEST", "EXP", "TABEXP", "TOTPCT", "ROWPCT", "COLPCT"});
    const PeerFigures r("xtab_reference.csv");
    // Five decimals are expected here and six in the two-by-two cases, because the best-fit format
    // fills a fixed width: 18.03636 has one digit more before the point than 0.793651.
    EXPECT_EQ(fieldsAfterLabel(lines, "Pearson X2"),
              (std::vector<std::string>{"4", r.shown("cyl_gear", "pearson", 5),
                                        r.shown("cyl_gear", "pearson_p", 4)}));
    EXPECT_EQ(fieldsAfterLabel(lines, "Likelihood Ratio G2"),
              (std::vector<std::string>{"4", r.shown("cyl_gear", "lr", 5),
                                        r.shown("cyl_gear", "lr_p", 4)}));
    EXPECT_EQ(fieldsAfterLabel(lines, "Phi Coefficient"),
              std::vector<std::string>{r.shown("cyl_gear", "phi", 6)});
    // Both dimensions have three categories, so the divisor is N * (3 - 1) = 64 and V is
    // sqrt(18.03636 / 64), about 0.5309. Phi divides by N = 32 alone and comes to about 0.7508.
    EXPECT_EQ(fieldsAfterLabel(lines, "Cramer's V"),
              std::vector<std::string>{r.shown("cyl_gear", "cramer_v", 6)});
    EXPECT_EQ(fieldsAfterLabel(lines, "Contingency Coefficient"),
              std::vector<std::string>{r.shown("cyl_gear", "contingency", 6)});
    // Cells are counted by their expected value, not by their content: eight cylinders with four
    // gears holds no car, yet its expected 5.25 puts it among the nine. Six of the nine lie below
    // 5, a share of 0.667, hence a warning.
    EXPECT_EQ(smallCountNotes(lines),
              std::vector<std::string>{
                  "WARNING: Expected value is less than 5 in 66.67% of cells (6 of 9)."});
    const auto body = std::find(lines.begin(), lines.end(), "Count");
    ASSERT_NE(body, lines.end());
    // The comparison runs to the end of the text, so it also proves that the closing rule follows
    // the total row directly and that nothing is shown after it. In the first cell 1 car is 1/32
    // of the table, 1/11 of its row and 1/15 of its column: 3.12, 9.09 and 6.67.
    EXPECT_EQ(std::vector<std::string>(body, lines.end()),
              (std::vector<std::string>{
                  "Count",
                  "Overall Expect.",
                  "Table Expect.",
                  "% Table",
                  "% Row                                            GEAR",
                  "% Col                             3          4          5      Total",
                  "             4                    1          8          2         11",
                  "                               5.16       4.12       1.72      11.00",
                  "                               5.16       4.12       1.72      11.00",
                  "                               3.12      25.00       6.25      34.38",
                  "                               9.09      72.73      18.18     100.00",
                  "                               6.67      66.67      40.00      34.38",
                  "",
                  "             6                    2          4          1          7",
                  "                               3.28       2.62       1.09       7.00",
                  "                               3.28       2.62       1.09       7.00",
                  "CYL                            6.25      12.50       3.12      21.88",
                  "                              28.57      57.14      14.29     100.00",
                  "                              13.33      33.33      20.00      21.88",
                  "",
                  "             8                   12          0          2         14",
                  "                               6.56       5.25       2.19      14.00",
                  "                               6.56       5.25       2.19      14.00",
                  "                              37.50       0.00       6.25      43.75",
                  "                              85.71       0.00      14.29     100.00",
                  "                              80.00       0.00      40.00      43.75",
                  "",
                  "             Total               15         12          5         32",
                  "                              15.00      12.00       5.00      32.00",
                  "                              15.00      12.00       5.00      32.00",
                  "                              46.88      37.50      15.62     100.00",
                  "                              46.88      37.50      15.62     100.00",
                  "                             100.00     100.00     100.00     100.00",
                  "====================================================================",
              }));
}

// mtcars cyl by gear by am; reference: xtab_reference.csv (mutual independence, loglm(~ cyl +
// gear + am), and cyl by gear for am = 0, am = 1 and all cars, each without its empty gear
// column).
TEST_F(CrossTabulation, EveryTableOfALayeredGridHasItsOwnTests)
{
    makeCars(3);
    const std::vector<std::string> lines = tabulate({});
    const PeerFigures r("xtab_reference.csv");
    // The first match is the test of mutual independence, since it is written above the frame. Its
    // degrees of freedom are the 3 * 3 * 2 = 18 cells less 1, less 2 + 2 + 1 for the margins,
    // which leaves 12.
    EXPECT_EQ(fieldsAfterLabel(lines, "Pearson X2"),
              (std::vector<std::string>{"12", r.shown("cyl_gear_am", "pearson", 5),
                                        r.shown("cyl_gear_am", "pearson_p", 4)}));
    std::vector<std::string> titles;
    // The heading "Table Statistics" of the test blocks shares the prefix with the titles and has
    // to be filtered out.
    for (const std::string &line : lines)
        if (line.rfind("Table ", 0) == 0 && line != "Table Statistics" &&
            line.rfind("Table Statistics", 0) != 0)
            titles.push_back(line);
    EXPECT_EQ(titles, (std::vector<std::string>{"Table 1: Conditional table for AM=0:",
                                                "Table 2: Conditional table for AM=1:",
                                                "Table 3: Unconditional table:"}));
    // Occurrence 0 belongs to the overall test, so the three tables start at 1.
    const std::vector<std::vector<std::string>> pearson = {
        fieldsAfterLabel(lines, "Pearson X2", 1), fieldsAfterLabel(lines, "Pearson X2", 2),
        fieldsAfterLabel(lines, "Pearson X2", 3)};
    const char *layers[] = {"cyl_gear_am0", "cyl_gear_am1", "cyl_gear"};
    const int pearsonDecimals[] = {6, 6, 5};
    for (int layer = 0; layer < 3; ++layer) {
        const char *kase = layers[layer];
        EXPECT_EQ(pearson[layer],
                  (std::vector<std::string>{r.shown(kase, "df", 0),
                                            r.shown(kase, "pearson", pearsonDecimals[layer]),
                                            r.shown(kase, "pearson_p", 4)}))
            << kase;
        // Here the occurrence is layer and not layer + 1: the overall part writes measures of
        // association for two members only, so with three the first "Cramer's V" already belongs
        // to the first table. A missing row makes at(0) throw and the test fail.
        EXPECT_EQ(fieldsAfterLabel(lines, "Cramer's V", layer).at(0), r.shown(kase, "cramer_v", 6))
            << kase;
        EXPECT_EQ(fieldsAfterLabel(lines, "Contingency Coefficient", layer).at(0),
                  r.shown(kase, "contingency", 6))
            << kase;
    }
    // The notes come in the order of the tests, the overall one first with all 18 cells. No car
    // with am 0 has five gears and none with am 1 has three, so those tables count 6 cells and not
    // 9. For am 0 just one expected count, 12 * 15 / 19 = 9.47, reaches 5.
    EXPECT_EQ(smallCountNotes(lines),
              (std::vector<std::string>{
                  "WARNING: Expected value is less than 5 in 100.0% of cells (18 of 18).",
                  "WARNING: Expected value is less than 5 in 83.33% of cells (5 of 6).",
                  "WARNING: Expected value is less than 5 in 100.0% of cells (6 of 6).",
                  "WARNING: Expected value is less than 5 in 66.67% of cells (6 of 9)."}));
    // The last table's note runs onto a second line; the closing rule comes after it.
    ASSERT_GE(lines.size(), 3u);
    // The closing rule is placed at the larger of the layout's end and the row after the last
    // note, so the note's second line is not overwritten.
    EXPECT_EQ(lines[lines.size() - 2], "        9).");
    EXPECT_TRUE(isDoubleRuleLine(lines.back()));
}

// Where the closing double rule falls: right after the body with the tests, one row further
// without them, and one more below the gap of a layered cross table.
TEST_F(CrossTabulation, TheClosingRuleEndsEveryLayout)
{
    struct Case {
        int members;
        std::vector<vstring> options;
        std::vector<std::string> lastLines; // before the rule
    };
    const std::string twoWayTotal =
        "             Total               15         12          5         32";
    // Relative to frameRow plus the layout's row count, the rule is placed at -1, 0, 0, +1, +2, 0
    // and +1 in these cases. The row count itself changes with the gap and extra rows of the
    // tests, so these offsets are not the numbers of blank lines. Three members with tests in
    // table form are covered by the test above, where a note comes last.
    const Case cases[] = {
        {2, {}, {twoWayTotal}},
        {2, {"NOTEST"}, {twoWayTotal}},
        {2, {"LIST"}, {"    Total        Total             32"}},
        {2, {"LIST", "NOTEST"}, {"    Total        Total             32", ""}},
        {3, {"NOTEST"}, {twoWayTotal, "", ""}},
        {3, {"LIST"}, {"    Total        Total        Total             32"}},
        {3, {"LIST", "NOTEST"}, {"    Total        Total        Total             32", ""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.members) + " members, " + std::to_string(c.options.size()) +
                     " options");
        makeCars(c.members);
        const std::vector<std::string> lines = tabulate(c.options);
        // The range compared below starts this many lines before the rule, so a shorter text has
        // to stop the test before the iterators are formed.
        ASSERT_GT(lines.size(), c.lastLines.size());
        EXPECT_TRUE(isDoubleRuleLine(lines.back()));
        EXPECT_EQ(std::vector<std::string>(lines.end() - 1 - c.lastLines.size(), lines.end() - 1),
                  c.lastLines);
        TearDown();
        SetUp();
    }
}

TEST_F(CrossTabulation, OptionsThatShortenTheTable)
{
    makeCars(3);
    // No statistic: the table ends after the summary, and no test is computed.
    std::vector<std::string> lines = tabulate({"NOCOUNT", "TEST"});
    ASSERT_GE(lines.size(), 2u);
    // The product multiplies the category numbers 3, 3 and 2, so combinations without a car are
    // counted too.
    EXPECT_EQ(fieldsAfterLabel(lines, "Product of Categories"), std::vector<std::string>{"18"});
    EXPECT_EQ(lines[lines.size() - 2].rfind("Product of Categories", 0), 0u);
    EXPECT_TRUE(isDoubleRuleLine(lines.back()));

    // A list: "Expect." alone, no row percents, no per-table blocks.
    lines = tabulate({"LIST", "EXP", "ROWPCT"});
    EXPECT_EQ(fieldsAfterLabel(lines, "     AM"),
              (std::vector<std::string>{"GEAR", "CYL", "Count", "Expect."}));
    // Occurrence 1 would be the first table's own test. The missing Phi row has a different cause:
    // the overall measures are written for two members only, and a list has no table blocks to
    // hold others.
    EXPECT_EQ(fieldsAfterLabel(lines, "Pearson X2", 1), std::vector<std::string>{});
    EXPECT_EQ(fieldsAfterLabel(lines, "Phi Coefficient"), std::vector<std::string>{});
    const PeerFigures r("xtab_reference.csv");
    EXPECT_EQ(fieldsAfterLabel(lines, "Pearson X2"),
              (std::vector<std::string>{"12", r.shown("cyl_gear_am", "pearson", 5),
                                        r.shown("cyl_gear_am", "pearson_p", 4)}));
}

// A classifier with a single value: no degrees of freedom, so no probabilities, NA
// measures and no note.
TEST_F(CrossTabulation, ASingleValueLeavesNoDegreesOfFreedom)
{
    // B has one category, which gives (2 - 1) * (1 - 1) = 0 degrees of freedom. writeCrossTestRows
    // has by then filled Value and Prob with NA, and the early return for df below 1 leaves them
    // so.
    make({{1, 1, 2, 2, 2}, {7, 7, 7, 7, 7}}, {"A", "B"});
    const std::vector<std::string> lines = tabulate({});
    EXPECT_EQ(fieldsAfterLabel(lines, "B"), std::vector<std::string>{"1"});
    EXPECT_EQ(fieldsAfterLabel(lines, "Pearson X2"), (std::vector<std::string>{"0", "NA", "NA"}));
    EXPECT_EQ(fieldsAfterLabel(lines, "Likelihood Ratio G2"),
              (std::vector<std::string>{"0", "NA", "NA"}));
    EXPECT_EQ(fieldsAfterLabel(lines, "Phi Coefficient"), std::vector<std::string>{"NA"});
    EXPECT_EQ(fieldsAfterLabel(lines, "Cramer's V"), std::vector<std::string>{"NA"});
    EXPECT_EQ(fieldsAfterLabel(lines, "Contingency Coefficient"), std::vector<std::string>{"NA"});
    // The note rows are hidden: the rule follows the statistics at once.
    const auto ratio = std::find_if(lines.begin(), lines.end(), [](const std::string &line) {
        return line.rfind("Likelihood Ratio G2", 0) == 0;
    });
    ASSERT_NE(ratio, lines.end());
    ASSERT_NE(ratio + 1, lines.end());
    EXPECT_TRUE(isDoubleRuleLine(*(ratio + 1)));
}

TEST_F(CrossTabulation, AGroupOfOneSeriesGivesItsFrequencyTable)
{
    make({{1, 1, 1, 2, 2, 3, 3, 3}}, {"A"});
    const std::vector<std::string> lines = tabulate({"NOCUM"});
    std::vector<vstring> options{"NOCUM"};
    // The direct call gets the same option, so equal texts show that a group of one member hands
    // both the series and the options on to the one-way table.
    std::unique_ptr<DenseTable> oneWay(makeOneWayTabulation(*members[0], &options));
    ASSERT_TRUE(oneWay);
    std::vector<std::string> expected;
    std::istringstream text(oneWay->toDisplayText().toStdString());
    for (std::string line; std::getline(text, line);)
        if (line.rfind("Date:", 0) != 0)
            expected.push_back(line);
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(fieldsAfterLabel(lines, "      3"), (std::vector<std::string>{"3", "37.50"}));
}

// The bin limits are evaluated as the option words evaluate them.
TEST_F(CrossTabulation, BinningFollowsTheEvaluatedLimits)
{
    // A gets the values 0 to 59, ten times each, and B alternates between 0 and 1. Only A can
    // exceed the limits tried below, so its number of categories shows whether binning took place.
    std::vector<double> many(600);
    std::vector<double> two(600);
    for (int obs = 0; obs < 600; ++obs) {
        many[obs] = obs % 60;
        two[obs] = obs % 2;
    }
    make({many, two}, {"A", "B"});
    const struct {
        std::vector<vstring> options;
        std::string categories;
    } cases[] = {
        {{"V=2*50"}, "60"},       // 61 categories with NA's are not more than 100
        {{"V=0"}, "60"},          // ignored: the default 100 stays
        {{"A=ABC"}, "60"},        // ignored likewise
        {{"V=50"}, "3"},          // bins [0, 20), [20, 40), [40, 60)
        {{"V=50", "B=2*5"}, "6"}, // bins of width 10
    };
    // One group serves all cases, since makeCrossTabulation works on its own copy of the member
    // list and the series are only read.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options.front().toStdString());
        EXPECT_EQ(fieldsAfterLabel(tabulate(c.options), "A "),
                  std::vector<std::string>{c.categories});
        // Outside a program an unusable limit is dropped without leaving an error behind, which
        // would block the next call.
        EXPECT_EQ(errorCode(), errNone);
    }

    // In a program a V= value whose evaluation fails stops the run with its error.
    programState().programRunning = true;
    EXPECT_TRUE(tabulate({"V=ABC"}).empty());
    // The pending error has to be the one raised by the evaluation itself, so it is checked to be
    // set and to differ from errBatchMode.
    EXPECT_NE(errorCode(), errNone);
    EXPECT_NE(errorCode(), errBatchMode);
}

TEST_F(CrossTabulation, NoObservationIsAnError)
{
    // Both series have a value, but no observation has one in both. Dropping the NA categories
    // therefore leaves nothing included, which is a later exit than that of a group without
    // members.
    make({{naValue, 1, naValue}, {1, naValue, naValue}}, {"A", "B"});
    EXPECT_TRUE(tabulate({}).empty());
    EXPECT_EQ(errorCode(), errInsufficientObservations);
    // Without this the next call would return at once on the pending error, and the check of the
    // code would pass without the empty group having been looked at.
    clearError();
    group = std::make_unique<series_list>();
    EXPECT_TRUE(tabulate({}).empty());
    EXPECT_EQ(errorCode(), errInsufficientObservations);
}

// From a menu the "CXTab" dialog opens with the N-way defaults; its choices make the table.
TEST_F(CrossTabulation, TheMenuRoadOpensTheCrosstabulationDialog)
{
    makeCars(2);
    platform::TestDriver driver;
    programState().commandInProgress = true;
    // The script is registered before the call because the dialog runs inside makeCrossTabulation,
    // which comes back only when the dialog is closed.
    driver.scriptDialog("CXTab").then([](platform::Dialog &dialog) {
        const auto checked = [&dialog](int id) {
            return dynamic_cast<platform::Button *>(dialog.control(id))->isChecked();
        };
        EXPECT_TRUE(checked(xtabTableForm));
        EXPECT_TRUE(checked(xtabTests));
        EXPECT_TRUE(checked(xtabCount));
        EXPECT_FALSE(checked(xtabCumulatives));
        EXPECT_TRUE(dialog.control(xtabRowMargins)->isEnabled());
        EXPECT_FALSE(dialog.control(xtabSubMargins)->isEnabled());
        // The list form enables the sub-margins and sparse labels instead of the margins.
        dynamic_cast<platform::Button *>(dialog.control(xtabListForm))->click();
        EXPECT_FALSE(dialog.control(xtabTableMargins)->isEnabled());
        EXPECT_TRUE(dialog.control(xtabSparseLabels)->isEnabled());
        // The box was found checked above, so this click turns the tests off.
        dynamic_cast<platform::Button *>(dialog.control(xtabTests))->click();
        dialog.pressButton(1);
    });
    std::unique_ptr<DenseTable> table(makeCrossTabulation(*group, nullptr));
    ASSERT_TRUE(table);
    EXPECT_EQ(driver.dialogs().runs().size(), 1u);
    const std::string text = table->toDisplayText().toStdString();
    // The total row with one "Total" per member in front of the count exists in the list form
    // alone, so finding it shows that the choice made in the dialog reached the layout.
    EXPECT_NE(text.find("    Total        Total             32"), std::string::npos); // a list
    EXPECT_EQ(text.find("Pearson X2"), std::string::npos);                            // no tests
}

} // namespace
} // namespace zolvin
