// labeled_tables_test.cpp: the labelled matrix sheet and the string-matrix table, and the
// "Display Units" dialog over its record.
#include "output/labeled_tables.h"

#include "numeric/matrix/matrix.h"
#include "output/display_units.h"
#include "output/display_units_dialog.h"
#include "output/output_test_fixtures_internal.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

#include <string>

namespace zolvin {
namespace {

// A cell without text and an empty cell both read as "" here, so the tests check for missing cells
// through `getCell` itself.
std::string labelledTextOf(Table &table, int col, int row)
{
    const auto text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string();
}

class LabeledTablesTest : public OutputWorkfileTest {};

TEST_F(LabeledTablesTest, LabelledMatrixHeadsItsRowsAndColumnsByWords)
{
    ASSERT_TRUE(run("CREATE X A 2001 2003"));
    // On the heap because the table is told to own it and deletes it.
    auto *m = new Matrix(3, 2); // 3 columns, 2 rows
    *m->elementAddress(0, 0) = 1.5;
    *m->elementAddress(2, 1) = -4;
    // Two words for three columns: the third header stays empty; a quoted
    // word and a parenthesised one are kept whole.
    const vstring columns("\"a b\" C(2)");
    // One word more than the matrix has rows: "r3" has no row to label and is not shown.
    const vstring rows("r1 r2 r3");
    const vstring title("Coefficient Covariance Matrix");
    LabeledMatrixTable table(m, currentWorkfile(), &columns, &rows, &title, true);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.rowCount(), 3);
    EXPECT_EQ(table.kindCode(), tableKindPlain);
    EXPECT_FALSE(table.editable());
    EXPECT_EQ(table.ruleAfterRow(), 0);
    EXPECT_EQ(table.title().toStdString(), "Coefficient Covariance Matrix");
    // The corner has no cell, and column 4 is one past the last of the 3 + 1 columns.
    EXPECT_EQ(table.getCell(0, 0), nullptr);
    EXPECT_EQ(table.getCell(4, 1), nullptr);
    EXPECT_EQ(labelledTextOf(table, 1, 0), "\"a b\"");
    EXPECT_EQ(labelledTextOf(table, 2, 0), "C(2)");
    EXPECT_EQ(labelledTextOf(table, 3, 0), "");
    EXPECT_EQ(labelledTextOf(table, 0, 1), "r1");
    EXPECT_EQ(labelledTextOf(table, 0, 2), "r2");
    // Compared as numbers, so the check does not depend on how many decimals the column format
    // prints.
    EXPECT_DOUBLE_EQ(std::stod(labelledTextOf(table, 1, 1)), 1.5);
    // Table cell (3, 2) less the header row and column is column 2, row 1 of the matrix, the
    // element set to -4 above.
    EXPECT_DOUBLE_EQ(std::stod(labelledTextOf(table, 3, 2)), -4);

    // Without texts every header is empty.
    LabeledMatrixTable bare(new Matrix(1, 1), currentWorkfile(), nullptr, nullptr, nullptr, true);
    EXPECT_EQ(labelledTextOf(bare, 1, 0), "");
    EXPECT_EQ(labelledTextOf(bare, 0, 1), "");
    EXPECT_TRUE(bare.title().isEmpty());
}

TEST_F(LabeledTablesTest, StringMatrixCellsAreReadOnlyInColumnOrder)
{
    // 2 columns x 3 rows, stored column by column.
    auto *strings = new vstringMatrix{
        2, 3, {vstring("a"), vstring("b"), vstring("c"), vstring("d"), vstring("e"), vstring("f")}};
    const vstring columns("X Y");
    // The last argument hands the strings to the table, whose destructor deletes them.
    VStringMatrixTable table(strings, &columns, nullptr, nullptr, true);
    EXPECT_EQ(table.columnCount(), 3);
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_TRUE(table.fixedTopRow());
    EXPECT_TRUE(table.fixedLeftColumn());
    EXPECT_TRUE(table.showGrid());
    EXPECT_TRUE(table.cellBoxes());
    EXPECT_EQ(labelledTextOf(table, 1, 1), "a");
    EXPECT_EQ(labelledTextOf(table, 1, 3), "c");
    EXPECT_EQ(labelledTextOf(table, 2, 1), "d");
    // Last entry: (2 - 1) x 3 + (3 - 1) = 5, the sixth string.
    EXPECT_EQ(labelledTextOf(table, 2, 3), "f");
    EXPECT_EQ(labelledTextOf(table, 2, 0), "Y");
    EXPECT_EQ(labelledTextOf(table, 0, 2), "");
    // One cell from each branch: data, column header, row header.
    for (const auto &[col, row] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{0, 3}})
        EXPECT_EQ(table.cellFlags(col, row) & cellReadOnly, cellReadOnly) << col << "," << row;
    EXPECT_EQ(table.getCell(0, 0), nullptr);
    EXPECT_EQ(table.getCell(3, 1), nullptr);
}

// Each case scripts the dialog first, since the call that opens it plays the script and returns
// only when a button has closed it.
TEST_F(LabeledTablesTest, DisplayUnitsDialogListsTheUnitsAndKeepsTheChoiceOnOk)
{
    struct Case {
        int choice; // -1: nothing chosen
        int button; // 1 OK, 2 Cancel
        int answer;
        int code; // from 2
    };
    // In order: OK takes the choice, Cancel drops it, OK with nothing chosen keeps the starting 2,
    // and choice 0 is stored like the others.
    const Case cases[] = {{3, 1, 1, 3}, {5, 2, 2, 2}, {-1, 1, 1, 2}, {0, 1, 1, 0}};
    for (const Case &c : cases) {
        std::vector<std::string> listed;
        // Stays -2 if the scripted step never runs, which makes the check for 2 below fail.
        int shown = -2;
        platform::DialogScript &script = platform::scriptedDialogs().script("SERIESTRANSFORM");
        // Reads the list before the scripted choice is made, so `shown` is the selection the
        // dialog opened with. A failed assertion leaves only this lambda; the checks after the
        // call still run.
        script.then([&](platform::Dialog &dialog) {
            auto *list = dynamic_cast<platform::DropDownList *>(dialog.control(1602));
            ASSERT_NE(list, nullptr);
            listed = list->items();
            shown = list->selected();
        });
        // Index 0 is a real choice, so only -1 skips this step.
        if (c.choice >= 0)
            script.choose(1602, c.choice);
        script.press(c.button);
        int code = 2;
        EXPECT_EQ(chooseDisplayUnits(code), c.answer);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(shown, 2); // the current code is selected at set-up
        // Must stop the test on a mismatch, because the lines below index entries 0 and 3.
        ASSERT_EQ(listed.size(), 6u);
        EXPECT_EQ(listed[0], "Level");
        EXPECT_EQ(listed[3], displayUnitText(3));
    }
}

} // namespace
} // namespace zolvin
