// table_test.cpp: the table view's shape, row flags, visible rows, views and text form.
#include "output/table.h"

#include "core/text/error_state.h"
#include "output/output_test_fixtures_internal.h"
#include "output/text_object.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

class TableTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// The demonstration table: widths 100 and 80 (W = 18), title "Demo".
std::unique_ptr<GridTable> demoTable()
{
    auto table = std::make_unique<GridTable>(2, 4, 100);
    table->setColumnWidth(1, 80);
    table->setTitle("Demo");
    table->setCStringWithFlags(0, 0, "Variable", 0);
    table->setCStringWithFlags(1, 0, "Coef", cellRightJustified);
    table->addDoubleRule(1);
    table->setCStringWithFlags(0, 2, "C", cellCentred);
    table->setNumberWithFlags(1, 2, 0.5, 8.3, cellRightJustified);
    table->setRowFlags(3, rowSpanning);
    table->setCString(1, 3, "Note");
    return table;
}

std::string textFormOf(Table &table)
{
    const std::unique_ptr<TextObject> text = table.toText();
    return text ? std::string(text->view()) : std::string("<null>");
}

TEST_F(TableTest, TextFormLaysOutTheDemonstrationTable)
{
    auto table = demoTable();
    // Worked by hand: title (18 - 4) / 2 = 7 blanks; "Coef" right in the
    // 8-character column from 10 (pad 4); "C" centred in 10 (pad 4); 0.500
    // (the field " 0.500" less its blank for the right justification) from
    // 10 + 3; "Note" spanning from 10 + (18 - 10 - 4) / 2 = 12. Cell rows are
    // W + 10 = 28 characters with their trailing blanks.
    const std::string rule(18, '=');
    const std::string expected = "       Demo\r\n" + rule + "\r\n" + "Variable      Coef" +
                                 std::string(10, ' ') + "\r\n" + rule + "\r\n" +
                                 "    C        0.500" + std::string(10, ' ') + "\r\n" +
                                 "            Note" + std::string(12, ' ') + "\r\n" + rule + "\r\n";
    EXPECT_EQ(textFormOf(*table), expected);
    EXPECT_EQ(table->toDisplayText().toStdString(), "       Demo\n"
                                                    "==================\n"
                                                    "Variable      Coef\n"
                                                    "==================\n"
                                                    "    C        0.500\n"
                                                    "            Note\n"
                                                    "==================\n");
}

TEST_F(TableTest, TextFormCountsCharactersNotBytes)
{
    GridTable table(2, 1, 80);
    table.setCStringWithFlags(0, 0,
                              "Gr\xC3\xB6\xC3\x9F"
                              "e",
                              0); // "Größe", 5 characters
    table.setCStringWithFlags(1, 0,
                              "\xE2\x82\xAC"
                              "5",
                              cellRightJustified); // "€5"
    // W = 16: "Größe" from 0, "€5" right in the column from 8 (pad 6).
    EXPECT_EQ(table.toDisplayText().toStdString(), std::string(16, '=') + "\n" +
                                                       "Gr\xC3\xB6\xC3\x9F"
                                                       "e         \xE2\x82\xAC"
                                                       "5\n" +
                                                       std::string(16, '=') + "\n");
}

TEST_F(TableTest, TextFormEdgeCases)
{
    // W is capped at 1024: blank-started lines are 1034 characters.
    GridTable wide(1, 1, 12000);
    wide.setCString(0, 0, "x");
    {
        const std::unique_ptr<TextObject> text = wide.toText();
        ASSERT_TRUE(text);
        (void)text->firstLine(everyLine);
        EXPECT_EQ(text->firstLine(everyLine)->length(), 1024);
        EXPECT_EQ(text->readLine(everyLine, 0)->length(), 1034);
    }

    // A final double-rule row gets no second closing rule; a final text row gets one.
    // W = 10: a cell row is 20 characters, "a" centred at (10 - 1) / 2 = 4.
    const std::string rule = std::string(10, '=') + "\r\n";
    const std::string rowA = "    a" + std::string(15, ' ') + "\r\n";
    const std::string rowB = "    b" + std::string(15, ' ') + "\r\n";
    GridTable ruled(1, 2, 100);
    ruled.setCString(0, 0, "a");
    ruled.addDoubleRule(1);
    EXPECT_EQ(textFormOf(ruled), rule + rowA + rule);
    ruled.setRowFlags(1, 0);
    EXPECT_EQ(textFormOf(ruled), rule + rowA + std::string(20, ' ') + "\r\n" + rule);

    // ruleAfterRow = 0 before a double-rule row writes one rule, not two;
    // before a text row it writes its own.
    ruled.addDoubleRule(1);
    ruled.setRuleAfterRow(0);
    EXPECT_EQ(textFormOf(ruled), rule + rowA + rule);
    GridTable ruleAfter(1, 2, 100);
    ruleAfter.setCString(0, 0, "a");
    ruleAfter.setCString(0, 1, "b");
    ruleAfter.setRuleAfterRow(0);
    EXPECT_EQ(textFormOf(ruleAfter), rule + rowA + rule + rowB + rule);

    // hideRowsFrom leaves the rows from there out; a title longer than W starts at 0.
    ruleAfter.hideRowsFrom(1);
    ruleAfter.setTitle("A longer title");
    EXPECT_EQ(textFormOf(ruleAfter), "A longer title\r\n" + rule + rowA + rule);
    EXPECT_EQ(ruleAfter.rowFlags(1), rowHidden);

    // A rule cell draws '=' across its column; an empty bar cell still draws:
    // centre 5 x 126 / 253 = 2, and with mark 0 unset a run at the position of
    // the unset marks 1 and 2, (129 x 4 + 127) div 253 = 2 past it.
    GridTable cells(2, 1, 50);
    cells.drawRule(0, 0, 0);
    graphCell *bar = cells.barAt(1, 0);
    bar->setMark(3, 126);
    EXPECT_EQ(cells.toDisplayText().toStdString(), "==========\n=====  | *\n==========\n");
}

// One cell of a layout case: a text, or a number with its w.d format.
struct LayoutCell {
    std::string text;
    int flags = 0;
    bool isNumber = false;
    double value = 0.0;
    double spec = 0.0;
};

// A number cell, right-justified as estimation output shows them.
LayoutCell numberCell(double value, double spec)
{
    return {"", cellRightJustified, true, value, spec};
}

TEST_F(TableTest, TextFormKeepsEveryCellApartFromItsNeighbours)
{
    const int right = cellRightJustified;
    const int centred = cellCentred;
    struct Case {
        const char *what;
        std::vector<int> widths;                   // tenths of a character
        std::vector<std::vector<LayoutCell>> rows; // an empty row is a double-rule row
        std::string expected;                      // toDisplayText, worked by hand
    };
    const std::vector<Case> cases = {
        // Widths that hold their texts stay as they are.
        {"texts that fit",
         {100, 80},
         {{{"Variable", 0}, {"Coef", right}}, {{"C", centred}, {"0.5", right}}},
         "==================\nVariable      Coef\n    C          0.5\n==================\n"},
        // 14 characters centred in 13: the first from 0 to 13, so the second column moves
        // from 13 to 15 (one blank at 14); W = 26 + 2.
        {"centred headings wider than their columns",
         {130, 130},
         {{{"Critical Value", centred}, {"Critical Value", centred}}},
         std::string(28, '=') + "\nCritical Value Critical Value\n" + std::string(28, '=') + "\n"},
        // The label ends at 30; "2.150294" right in the 10 of column 1 starts at 10 + 2, so the
        // column moves 19 to start at 29 and the number at 31. "0.1" below keeps the right
        // edge (29 + 7 = 36). W = 20 + 19.
        {"a long label before a right-justified number",
         {100, 100},
         {{{"Mean Absolute Percentage Error", 0}, {"2.150294", right}},
          {{"RMSE", 0}, {"0.1", right}}},
         std::string(39, '=') + "\nMean Absolute Percentage Error 2.150294\nRMSE" +
             std::string(32, ' ') + "0.1\n" + std::string(39, '=') + "\n"},
        // The lag "4" right in 3 ends at 3; "-0.0770" (7 in a column of 6) starts at its
        // column, so column 1 moves 1 (to 4, ending at 11) and column 2 from 10 to 12.
        {"numbers wider than their right-justified columns",
         {30, 60, 60},
         {{{"4", right}, {"-0.0770", right}, {"-0.0770", right}},
          {{"5", right}, {"0.0260", right}, {"0.4640", right}}},
         std::string(18, '=') + "\n  4 -0.0770 -0.0770\n  5 0.0260  0.4640\n" +
             std::string(18, '=') + "\n"},
        // "Test critical values:" ends at 21: the left-justified column 1 moves 12 (to 22) and
        // the right-justified column 2 with it (to 32; "-3.7358" at 32 + 3). W = 30 + 12.
        {"a label before a left- and a right-justified column",
         {100, 100, 100},
         {{{"Test critical values:", 0}, {"1% level", 0}, {"-3.7358", right}},
          {{"", 0}, {"5% level", 0}, {"-3.1612", right}}},
         std::string(42, '=') + "\nTest critical values: 1% level     -3.7358\n" +
             std::string(22, ' ') + "5% level     -3.1612\n" + std::string(42, '=') + "\n"},
        // Negative zeros lose their sign and keep the place of a positive zero (column 1 from
        // 10 to 22); other negative numbers keep it.
        {"negative zeros",
         {100, 120},
         {{{"R-squared", 0}, numberCell(-1e-9, 12.6)},
          {{"a", 0}, {"(-0.00)", right}},
          {{"b", 0}, {"-0.001", right}},
          {{"c", 0}, {"-0.0E+00", right}},
          {{"d", 0}, {"-0", 0}},
          {{"e", 0}, numberCell(-0.5, 12.1)}},
         std::string(22, '=') + "\nR-squared     0.000000\na" + std::string(15, ' ') + "(0.00)\nb" +
             std::string(15, ' ') + "-0.001\nc" + std::string(14, ' ') + "0.0E+00\nd" +
             std::string(10, ' ') + "0\ne" + std::string(17, ' ') + "-0.5\n" +
             std::string(22, '=') + "\n"},
        // A double-rule row under the opening rule or under another rule row is written once.
        {"rule rows under a rule",
         {50},
         {{}, {{"a", 0}}, {}, {}, {{"b", 0}}},
         "=====\na\n=====\nb\n=====\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GridTable table(static_cast<int>(c.widths.size()), static_cast<int>(c.rows.size()), 100);
        for (std::size_t col = 0; col < c.widths.size(); ++col)
            table.setColumnWidth(static_cast<int>(col), c.widths[col]);
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            const int r = static_cast<int>(row);
            if (c.rows[row].empty())
                table.addDoubleRule(r);
            for (std::size_t col = 0; col < c.rows[row].size(); ++col) {
                const LayoutCell &shown = c.rows[row][col];
                const int k = static_cast<int>(col);
                if (shown.isNumber)
                    table.setNumberWithFlags(k, r, shown.value, shown.spec, shown.flags);
                else
                    table.setCStringWithFlags(k, r, shown.text.c_str(), shown.flags);
            }
        }
        EXPECT_EQ(table.toDisplayText().toStdString(), c.expected);
    }
}

TEST_F(TableTest, ShapeRowFlagsAndVisibleRows)
{
    GridTable table(3, 4, 90);
    table.setColumnWidth(2, 120);
    table.setRowFlags(1, rowNotPrinted);
    table.setRowFlags(2, rowHidden);
    EXPECT_EQ(table.totalWidth(-1), 300);
    EXPECT_EQ(table.totalWidth(2), 180);
    EXPECT_EQ(table.columnWidth(3), 0);

    // Growing keeps the widths; new columns take the old trailing default.
    table.setSize(5, 2, 10);
    EXPECT_EQ(table.columnWidth(2), 120);
    EXPECT_EQ(table.columnWidth(3), 90);
    EXPECT_EQ(table.columnWidth(4), 90);
    EXPECT_EQ(table.rowFlags(1), rowNotPrinted); // shrinking keeps the leading flags
    EXPECT_EQ(table.rowCount(), 2);

    // A row outside the table changes nothing and maps to -1.
    table.setRowFlags(7, rowHidden);
    table.setRowFlags(-1, rowHidden);
    EXPECT_EQ(table.rowFlags(7), 0);
    table.setSize(3, 4, 90);
    table.setRowFlags(2, rowHidden);
    EXPECT_EQ(table.countVisibleRows(purposeScreen), 3);
    EXPECT_EQ(table.countVisibleRows(purposePrint), 2);
    EXPECT_EQ(table.visibleRowToRow(1, purposePrint), 3);
    EXPECT_EQ(table.visibleRowToRow(1, purposeScreen), 1);
    EXPECT_EQ(table.visibleRowToRow(2, purposePrint), -1);
    EXPECT_EQ(table.visibleRowToRow(-1, purposePrint), -1);
    EXPECT_EQ(table.seekVisibleRow(0, purposePrint), 0);
    EXPECT_EQ(table.nextVisibleRow(purposePrint), 3);
    EXPECT_EQ(table.nextVisibleRow(purposePrint), 4);
    EXPECT_EQ(table.nextVisibleRow(purposePrint), 4);
    table.setAllRowsVisible(true);
    EXPECT_EQ(table.visibleRowToRow(2, purposePrint), 2);
    EXPECT_EQ(table.visibleRowToRow(4, purposePrint), -1);
}

// The shown rows follow every change of the flags and of the row count, whichever
// of the shape operations made it.
TEST_F(TableTest, VisibleRowsFollowEachChangeOfTheFlags)
{
    GridTable table(2, 6, 90);
    EXPECT_EQ(table.visibleRowToRow(3, purposeScreen), 3);
    table.setRowFlags(1, rowHidden);
    EXPECT_EQ(table.visibleRowToRow(3, purposeScreen), 4);
    table.setRowFlags(1, 0);
    EXPECT_EQ(table.visibleRowToRow(3, purposeScreen), 3);
    table.hideRowsFrom(4);
    EXPECT_EQ(table.visibleRowToRow(3, purposeScreen), 3);
    EXPECT_EQ(table.visibleRowToRow(4, purposeScreen), -1);
    table.setSize(2, 8, 90); // the new rows 6 and 7 are shown
    EXPECT_EQ(table.visibleRowToRow(4, purposeScreen), 6);
    table.setRowFlags(0, rowNotPrinted);
    EXPECT_EQ(table.visibleRowToRow(0, purposePrint), 1);
    EXPECT_EQ(table.visibleRowToRow(0, purposeScreen), 0);
    table.setSize(2, 2, 90);
    EXPECT_EQ(table.visibleRowToRow(0, purposePrint), 1);
    EXPECT_EQ(table.visibleRowToRow(1, purposePrint), -1);
    EXPECT_EQ(table.visibleRowToRow(1, purposeScreen), 1);
    EXPECT_EQ(table.visibleRowToRow(2, purposeScreen), -1);
}

TEST_F(TableTest, CheckIndexNamesTheTableAndViewsAnswer)
{
    GridTable table(2, 2, 100);
    ASSERT_EQ(table.setName("T1", false), 0);
    EXPECT_TRUE(table.checkIndex(1, 1, true));
    EXPECT_FALSE(table.checkIndex(1, 2, false));
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(table.checkIndex(1, 2, true)); // column 1, row 2, 0-based
    EXPECT_EQ(errorCode(), errBadIndex);
    EXPECT_EQ(errorMessageText().toStdString(), "(3,2) is not a valid index for table T1");
    clearError();

    // View 9 toggles the grid; twice leaves it as it was.
    EXPECT_EQ(table.makeView(9, 1), &table);
    EXPECT_TRUE(table.showGrid());
    EXPECT_EQ(table.makeView(9, 1), &table);
    EXPECT_FALSE(table.showGrid());
    // View 14 is the text form as a text object.
    viewObject *text = table.makeView(14, 1);
    ASSERT_NE(dynamic_cast<TextObject *>(text), nullptr);
    delete text;
    EXPECT_EQ(table.typeCode(), 5);

    // The base table has no cells: error 200.
    Table bare(1, 1, 100);
    EXPECT_EQ(bare.getCell(0, 0), nullptr);
    EXPECT_EQ(errorCode(), errNoObject);
    clearError();
    EXPECT_EQ(bare.freezeCopy(), nullptr);
    EXPECT_EQ(errorCode(), errNoObject);
}

} // namespace
} // namespace zolvin
