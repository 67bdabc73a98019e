// table_editing_test.cpp: the table editing dialogs run through the scripted dialog driver:
// what each offers from the selection, what OK changes, and what is refused.
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "output/table_edit_dialogs.h"
#include "output/table_view_codes.h"
#include "output/table_window_hook.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The grid pane's selection as the tables see it.
class GridSelectionDouble final : public TableWindowHook {
public:
    // The table argument is ignored, so a test sets one block and whichever table asks receives
    // it.
    TableBlock selectedBlock(Table &) override { return block; }
    // A default block means no selection. {0, 0, 0, 0} is different: it selects the single cell
    // A1.
    TableBlock block;
};

// Gives each test a scripted dialog driver, a selection it can set, and a place to keep what a
// dialog showed. A test queues the steps under the dialog's template name first and then calls the
// editor, which runs them while its dialog is open.
class TableEditingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The editors return null at once while an error is pending, so one left over from
        // elsewhere would make a test fail for the wrong reason.
        clearError();
        installTableEditDialogs();
        installTableWindowHook(&selection_);
    }
    void TearDown() override
    {
        // The hook points at a member of this fixture and must be taken out before the fixture is
        // destroyed.
        installTableWindowHook(nullptr);
        clearError();
    }
    // Columns and rows count from 0 and both ends belong to the block: select(1, 2, 3, 4) is B3 to
    // D5.
    void select(int firstCol, int firstRow, int lastCol, int lastRow)
    {
        selection_.block = {firstCol, firstRow, lastCol, lastRow};
    }
    platform::DialogScript &script(const char *name) { return driver_.scriptDialog(name); }
    // A step that keeps the texts of the edits and the checked state of the buttons as the
    // dialog opened.
    platform::DialogScript &recordOpening(platform::DialogScript &steps,
                                          const std::vector<int> &ids)
    {
        // The step runs later, when the dialog opens, so the list of ids is captured by value; the
        // caller's list is often a temporary.
        return steps.then([this, ids](platform::Dialog &dialog) {
            for (const int id : ids) {
                platform::Window *control = dialog.control(id);
                if (auto *button = dynamic_cast<platform::Button *>(control))
                    opened_[id] = button->isChecked() ? "checked" : "clear";
                else if (auto *text = dynamic_cast<platform::Control *>(control))
                    opened_[id] = text->text();
                else
                    opened_[id] = "<missing>";
            }
        });
    }

    platform::TestDriver driver_;
    GridSelectionDouble selection_;
    // Later recordings overwrite earlier ones with the same id. An id that was not recorded reads
    // as an empty string, because the map's index operator creates it.
    std::map<int, std::string> opened_;
};

// A cell without text and a cell with empty text both give "", which is what the insertion test
// expects of new cells.
std::string editedText(Table &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string();
}

// A 5 x 5 dense table whose cells read "c,r" (column and row).
void fillAddressGrid(DenseTable &table)
{
    // The table must have at least 5 columns and 5 rows. As a text names its original place, a
    // moved cell can be recognised wherever it ends up.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
            (void)table.setCString(col, row,
                                   (std::to_string(col) + "," + std::to_string(row)).c_str());
}

// Runs accepted, refused and cancelled answers through the same checks, so a refusal has to leave
// each column exactly as it was.
TEST_F(TableEditingTest, ColumnWidthsOfferTheSelectionAndRefuseBadInput)
{
    struct Case {
        const char *what;
        TableBlock selection;
        // 880 and 881 hold the first and last column, 882 the width. Fields not listed keep what
        // the dialog offered from the selection.
        std::vector<std::pair<int, std::string>> answers; // typed fields; 878/879 "1" checks
        int button;
        bool changed;
        std::vector<int> widths; // tenths, columns A to E afterwards
    };
    // Columns A and B get widths of their own, so that a change reaching the wrong column cannot
    // go unnoticed among equal values.
    const std::vector<int> before = {120, 90, 100, 100, 100};
    // The limits are tried from both sides: 200 characters is accepted and stored as 2000 tenths,
    // 201 and 0 are refused. Columns C to B fail as 2 > 1, and F fails as index 5 in a table of 5
    // columns.
    const std::vector<Case> cases = {
        {"200 on B:C", {1, 0, 2, 3}, {{882, "200"}}, 1, true, {120, 2000, 2000, 100, 100}},
        {"0", {1, 0, 2, 3}, {{882, "0"}}, 1, false, before},
        {"201", {1, 0, 2, 3}, {{882, "201"}}, 1, false, before},
        {"not a number", {1, 0, 2, 3}, {{882, "wide"}}, 1, false, before},
        {"first after last", {0, 0, 0, 0}, {{880, "C"}, {881, "B"}, {882, "5"}}, 1, false, before},
        {"last beyond the table", {0, 0, 0, 0}, {{881, "F"}, {882, "5"}}, 1, false, before},
        {"all columns", {}, {{882, "7"}}, 1, true, {70, 70, 70, 70, 70}},
        {"all chosen over a selection",
         {3, 1, 3, 1},
         {{878, "1"}, {882, "3"}},
         1,
         true,
         {30, 30, 30, 30, 30}},
        {"cancel", {1, 0, 2, 3}, {{882, "50"}}, 2, false, before},
    };
    for (const Case &c : cases) {
        // A new table for each case keeps an accepted width from leaking into the next one.
        DenseTable table(5, 5, 100, false);
        table.setColumnWidth(0, 120);
        table.setColumnWidth(1, 90);
        selection_.block = c.selection;
        platform::DialogScript &steps = script("COLUMNWIDTH");
        for (const auto &[id, value] : c.answers) {
            if (id == 878 || id == 879)
                steps.check(id);
            else
                steps.type(id, value);
        }
        // Button 1 is OK and 2 is Cancel.
        steps.press(c.button);
        viewObject *view = table.makeView(tableColumnWidthDialog, 1);
        EXPECT_EQ(view != nullptr, c.changed) << c.what;
        // Bad input is refused quietly: the view is null but no error is left pending.
        EXPECT_FALSE(errorPending()) << c.what;
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(table.columnWidth(col), c.widths[static_cast<std::size_t>(col)])
                << c.what << " column " << col;
    }
}

TEST_F(TableEditingTest, ColumnWidthOpensOnColumnZeroWithoutASelection)
{
    DenseTable table(3, 3, 100, false);
    // 137 and 250 tenths are offered as 13 and 25. The first shows that the fraction is dropped,
    // not rounded up.
    table.setColumnWidth(0, 137);
    table.setColumnWidth(2, 250);
    // Cancelling after the recording step lets the test look at the offered values without
    // changing the table.
    recordOpening(script("COLUMNWIDTH"), {878, 879, 880, 881, 882}).press(2);
    EXPECT_EQ(table.editColumnWidths(), nullptr);
    EXPECT_EQ(opened_[878], "checked");
    EXPECT_EQ(opened_[879], "clear");
    EXPECT_EQ(opened_[882], "13");

    select(2, 0, 2, 1);
    recordOpening(script("COLUMNWIDTH"), {878, 879, 880, 881, 882}).press(2);
    EXPECT_EQ(table.editColumnWidths(), nullptr);
    EXPECT_EQ(opened_[879], "checked");
    EXPECT_EQ(opened_[880], "C");
    EXPECT_EQ(opened_[881], "C");
    EXPECT_EQ(opened_[882], "25");
}

// Checks how a stored width code and decimal count are turned into the dialog's proposals. Each
// run is cancelled, so just the opening state is under test.
TEST_F(TableEditingTest, NumberFormatOffersTheFirstNumberCellsFormat)
{
    struct Case {
        const char *what;
        int width;
        int decimals;
        const char *characters;
        const char *decimalsText;
        bool fixedCharacters;
    };
    // -10 with 0 decimals offers 10 and 2, as zero decimals under a negative width are replaced.
    // -2 is not below -3 and so offers 8. 12 is positive, so the fixed-decimal radio is set and
    // the characters fall back to 8.
    const Case cases[] = {
        {"default -10 0", -10, 0, "10", "2", true},
        {"-2 1: narrow widths propose 8", -2, 1, "8", "1", true},
        {"-6 3", -6, 3, "6", "3", true},
        {"12 4: fixed decimal", 12, 4, "8", "4", false},
    };
    for (const Case &c : cases) {
        DenseTable table(3, 3, 100, false);
        (void)table.setCString(0, 0, "label");
        // The number lies behind a label and empty cells in row order, so the search has to pass
        // over cells that are not numbers.
        table.setNumber(1, 1, 1.5, 0);
        auto *number = dynamic_cast<numCell *>(table.getCell(1, 1));
        ASSERT_NE(number, nullptr);
        number->setFormatBytes(static_cast<std::int8_t>(c.width),
                               static_cast<std::int8_t>(c.decimals));
        // The changed format has to be stored back, just as the editors do it, before the dialog
        // reads the table.
        table.storeCell(1, 1, *number);
        select(0, 0, 2, 2);
        recordOpening(script("NUMERICFORMAT"), {879, 880, 881, 883, 886, 884, 885, 887}).press(2);
        EXPECT_EQ(table.editNumberFormat(), nullptr) << c.what;
        EXPECT_EQ(opened_[879], "checked") << c.what;
        EXPECT_EQ(opened_[880], "A1") << c.what;
        EXPECT_EQ(opened_[881], "C3") << c.what;
        EXPECT_EQ(opened_[883], c.characters) << c.what;
        EXPECT_EQ(opened_[886], c.decimalsText) << c.what;
        EXPECT_EQ(opened_[884], c.fixedCharacters ? "checked" : "clear") << c.what;
        EXPECT_EQ(opened_[885], c.fixedCharacters ? "clear" : "checked") << c.what;
        EXPECT_EQ(opened_[887], "checked") << c.what;
    }
    // No number cell in the block: width 9, decimals 0, so fixed decimal with 8 and 0.
    DenseTable texts(2, 2, 100, false);
    (void)texts.setCString(0, 0, "a");
    // The loop left a selection behind. Without this reset the dialog would open on the selected
    // block and 879, not 878, would be checked.
    selection_.block = {};
    recordOpening(script("NUMERICFORMAT"), {878, 883, 886, 885}).press(2);
    EXPECT_EQ(texts.editNumberFormat(), nullptr);
    EXPECT_EQ(opened_[878], "checked");
    EXPECT_EQ(opened_[883], "8");
    EXPECT_EQ(opened_[886], "0");
    EXPECT_EQ(opened_[885], "checked");
}

// Applies one format to a whole table that mixes text, numbers and a hidden row, then a second
// format, then a series of refused answers that must not disturb the second.
TEST_F(TableEditingTest, NumberFormatSetsNumberCellsOnShownRowsOnly)
{
    DenseTable table(2, 4, 100, false);
    (void)table.setCString(0, 0, "text");
    for (int row = 1; row < 4; ++row)
        table.setNumber(1, row, row * 1.25, 0);
    table.setRowFlags(2, rowNotOnScreen); // hidden from the screen: left alone
    // The characters field is left at the offered 8. It must still be a valid number here,
    // although fixed decimal stores the width code 12 in its place.
    script("NUMERICFORMAT").check(878).check(885).type(886, "3").press(1);
    ASSERT_NE(table.makeView(tableNumberFormatDialog, 1), nullptr);
    for (const int row : {1, 3}) {
        const auto *number = dynamic_cast<const numCell *>(table.getCell(1, row));
        ASSERT_NE(number, nullptr) << row;
        EXPECT_EQ(number->width(), 12) << row;
        EXPECT_EQ(number->decimals(), 3) << row;
    }
    // The hidden row still carries -10 and 0, the format setNumber gave it, which shows that the
    // walk went from row 1 to row 3.
    const auto *hidden = dynamic_cast<const numCell *>(table.getCell(1, 2));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->width(), -10);
    EXPECT_EQ(hidden->decimals(), 0);
    EXPECT_EQ(table.getCell(0, 0)->kind(), cellKindInlineText);
    EXPECT_EQ(editedText(table, 0, 0), "text");

    // Fixed characters 6 with 1 decimal: width code -6.
    script("NUMERICFORMAT").check(878).check(884).type(883, "6").type(886, "1").press(1);
    ASSERT_NE(table.editNumberFormat(), nullptr);
    const auto *number = dynamic_cast<const numCell *>(table.getCell(1, 1));
    EXPECT_EQ(number->width(), -6);
    EXPECT_EQ(number->decimals(), 1);

    // Refused: no characters, negative decimals, or more than a format byte holds.
    const std::pair<const char *, const char *> refused[] = {
        {"0", "2"}, {"-4", "2"}, {"8", "-1"}, {"200", "2"}, {"8", "300"}};
    for (const auto &[characters, decimals] : refused) {
        script("NUMERICFORMAT")
            .check(878)
            .check(884)
            .type(883, characters)
            .type(886, decimals)
            .press(1);
        EXPECT_EQ(table.editNumberFormat(), nullptr) << characters << " " << decimals;
        // The cell is fetched again after each attempt. Had a refused answer been written even in
        // part, -6 and 1 would no longer both be there.
        number = dynamic_cast<const numCell *>(table.getCell(1, 1));
        EXPECT_EQ(number->width(), -6) << characters << " " << decimals;
        EXPECT_EQ(number->decimals(), 1) << characters << " " << decimals;
    }
}

// Both dialogs share the justification radios, so the same choices run through each of them, and
// the results differ for the text cell alone.
TEST_F(TableEditingTest, JustificationReplacesOnlyTheJustificationBits)
{
    struct Case {
        const char *templateName;
        int radio; // 887 no change, 889 right, 888 left, 890 centre
        int expected;
    };
    // 0x48: parentheses and a double rule, left-justified.
    const Case cases[] = {
        {"NUMERICFORMAT", 889, 0x4A}, {"JUSTIFY", 889, 0x4A},       {"NUMERICFORMAT", 888, 0x48},
        {"JUSTIFY", 888, 0x48},       {"NUMERICFORMAT", 890, 0x4C}, {"JUSTIFY", 890, 0x4C},
        {"NUMERICFORMAT", 887, 0x48}, {"JUSTIFY", 887, 0x48},
    };
    for (const Case &c : cases) {
        const std::string what = std::string(c.templateName) + " " + std::to_string(c.radio);
        DenseTable table(2, 2, 100, false);
        // The number starts left-justified and the label right-justified, with the same other bits
        // set. Right turns 0x48 into 0x4A and centre into 0x4C; 0x40 and 0x08 must survive in each
        // case.
        table.setNumberWithFlags(1, 1, 3.5, 0, 0x48);
        (void)table.setCStringWithFlags(0, 1, "label", 0x4A);
        select(0, 1, 1, 1);
        script(c.templateName).check(c.radio).press(1);
        const bool justify = std::string(c.templateName) == "JUSTIFY";
        (void)table.makeView(justify ? tableJustificationDialog : tableNumberFormatDialog, 1);
        EXPECT_EQ(table.cellFlags(1, 1), c.expected) << what;
        // The justification dialog reaches text cells too; the number format only numbers.
        EXPECT_EQ(table.cellFlags(0, 1), justify && c.radio != 887 ? c.expected : 0x4A) << what;
    }
}

// Each case starts from the address grid, so the texts left along one line show which rows or
// columns were moved, added or removed.
TEST_F(TableEditingTest, InsertAndDeleteRowsAndColumns)
{
    struct Case {
        const char *what;
        bool insert;
        bool columns;
        // The meaning of the second field follows the mode: a count for insertion, the other end
        // of the range for deletion.
        const char *first;
        const char *second;
        bool changed;
        int columnCount;
        int rowCount;
        // Expected texts along row 0 (columns) or column 0 (rows); "" an empty cell.
        std::vector<std::string> line;
    };
    // Rows A4 to A2 take |1 - 3| + 1 = 3 rows from row 1, which leaves "0,0" and "0,4". C1 to A1
    // and A1 to C1 must give the same result. Counts of 0 and -3 are refused and leave the grid at
    // 5 x 5.
    const std::vector<Case> cases = {
        {"2 rows at B3",
         true,
         false,
         "B3",
         "2",
         true,
         5,
         7,
         {"0,0", "0,1", "", "", "0,2", "0,3", "0,4"}},
        {"1 column at B1",
         true,
         true,
         "B1",
         "1",
         true,
         6,
         5,
         {"0,0", "", "1,0", "2,0", "3,0", "4,0"}},
        {"count 0", true, true, "B1", "0", false, 5, 5, {"0,0", "1,0", "2,0", "3,0", "4,0"}},
        {"count -3", true, false, "B1", "-3", false, 5, 5, {"0,0", "0,1", "0,2", "0,3", "0,4"}},
        {"columns C1 to A1", false, true, "C1", "A1", true, 2, 5, {"3,0", "4,0"}},
        {"columns A1 to C1", false, true, "A1", "C1", true, 2, 5, {"3,0", "4,0"}},
        {"rows A4 to A2", false, false, "A4", "A2", true, 5, 2, {"0,0", "0,4"}},
        {"one row", false, false, "E5", "E5", true, 5, 4, {"0,0", "0,1", "0,2", "0,3"}},
    };
    for (const Case &c : cases) {
        DenseTable table(5, 5, 100, false);
        fillAddressGrid(table);
        platform::DialogScript &steps = script("DENSEINSDEL");
        // The radios are set before the fields are typed, because switching the mode refills the
        // fields and would wipe out earlier typing.
        steps.check(c.insert ? 900 : 901).check(c.columns ? 902 : 903);
        steps.type(905, c.first).type(907, c.second).press(1);
        viewObject *view = table.makeView(tableInsertDeleteDialog, 1);
        EXPECT_EQ(view != nullptr, c.changed) << c.what;
        EXPECT_FALSE(errorPending()) << c.what;
        EXPECT_EQ(table.columnCount(), c.columnCount) << c.what;
        EXPECT_EQ(table.rowCount(), c.rowCount) << c.what;
        for (std::size_t i = 0; i < c.line.size(); ++i) {
            const int at = static_cast<int>(i);
            // Column cases are read along row 0 and row cases down column 0, the direction in
            // which the texts shift.
            EXPECT_EQ(c.columns ? editedText(table, at, 0) : editedText(table, 0, at), c.line[i])
                << c.what << " at " << i;
        }
    }
}

// Switches from insert to delete and back inside one open dialog, then cancels, to see the labels
// and fields follow the mode.
TEST_F(TableEditingTest, InsertDeleteModeRadiosRefillTheFields)
{
    DenseTable table(5, 5, 100, false);
    select(1, 2, 3, 4);
    platform::DialogScript &steps = script("DENSEINSDEL");
    recordOpening(steps, {900, 902, 905, 907});
    // In delete mode the second field stops being a count and takes the last selected cell, D5,
    // which the editor supplied for this purpose.
    steps.check(901);
    steps.then([this](platform::Dialog &dialog) {
        // 904 and 906 are the labels in front of the fields 905 and 907. Adding 100 here and 200
        // below keeps the three recordings apart in one map: 905, then 1005, then 1105.
        for (const int id : {904, 905, 906, 907})
            if (auto *control = dynamic_cast<platform::Control *>(dialog.control(id)))
                opened_[100 + id] = control->text();
    });
    // Going back must bring the count "1" into the second field again, not leave the address D5
    // there.
    steps.check(900);
    steps.then([this](platform::Dialog &dialog) {
        for (const int id : {904, 905, 906, 907})
            if (auto *control = dynamic_cast<platform::Control *>(dialog.control(id)))
                opened_[200 + id] = control->text();
    });
    steps.press(2);
    EXPECT_EQ(table.insertOrDelete(), nullptr);
    EXPECT_EQ(opened_[900], "checked");
    EXPECT_EQ(opened_[902], "checked");
    EXPECT_EQ(opened_[905], "B3");
    EXPECT_EQ(opened_[907], "1");
    EXPECT_EQ(opened_[1004], "&Delete from cell:");
    EXPECT_EQ(opened_[1005], "B3");
    EXPECT_EQ(opened_[1006], "&to cell:");
    EXPECT_EQ(opened_[1007], "D5");
    EXPECT_EQ(opened_[1104], "Insert at &cell:");
    EXPECT_EQ(opened_[1105], "B3");
    EXPECT_EQ(opened_[1106], "&Number to insert:");
    EXPECT_EQ(opened_[1107], "1");
}

// Draws a rule from the offered values, then removes part of it, checking in between that neither
// the other cells nor the texts are affected.
TEST_F(TableEditingTest, LinesAddAndRemoveOnOneRow)
{
    DenseTable table(5, 5, 100, false);
    fillAddressGrid(table);
    select(1, 2, 3, 2);
    // OK on the offered values: row 3, columns B to D.
    recordOpening(script("TABLELINE"), {910, 912, 905, 907}).press(1);
    ASSERT_NE(table.makeView(tableLinesDialog, 1), nullptr);
    EXPECT_EQ(opened_[910], "checked");
    EXPECT_EQ(opened_[912], "3");
    EXPECT_EQ(opened_[905], "B");
    EXPECT_EQ(opened_[907], "D");
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col) {
            // Row 3 in the dialog is table row 2, and B to D are columns 1 to 3.
            const bool lined = row == 2 && col >= 1 && col <= 3;
            EXPECT_EQ((table.cellFlags(col, row) & cellDoubleRule) != 0, lined)
                << col << "," << row;
            EXPECT_EQ(editedText(table, col, row), std::to_string(col) + "," + std::to_string(row));
        }
    // The selection is unchanged, so row 3 and last column D are offered again and just the first
    // column is replaced. Removal runs from C to D, which leaves the rule on B alone.
    script("TABLELINE").check(911).type(905, "C").press(1);
    ASSERT_NE(table.editLines(), nullptr);
    for (int col = 0; col < 5; ++col)
        EXPECT_EQ((table.cellFlags(col, 2) & cellDoubleRule) != 0, col == 1) << col;
}

TEST_F(TableEditingTest, LinesGrowADenseTableOrChangeNothing)
{
    DenseTable table(5, 5, 100, false);
    fillAddressGrid(table);
    // Row 8 and column F both lie outside the 5 x 5 grid, so a single answer makes the table grow
    // in both directions.
    script("TABLELINE").type(912, "8").type(905, "A").type(907, "F").press(1);
    ASSERT_NE(table.editLines(), nullptr);
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.rowCount(), 8);
    for (int col = 0; col < 6; ++col)
        EXPECT_NE(table.cellFlags(col, 7) & cellDoubleRule, 0) << col;
    // The old last cell keeps its text at the same place, so growth adds at the right and at the
    // bottom.
    EXPECT_EQ(editedText(table, 4, 4), "4,4");

    // A growth past what a dense table may hold fails before any cell changes.
    script("TABLELINE").type(912, "999999999").type(905, "A").type(907, "B").press(1);
    EXPECT_EQ(table.editLines(), nullptr);
    // Unlike a refused field, a failed growth does leave an error pending, along with the null
    // result.
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(table.columnCount(), 6);
    EXPECT_EQ(table.rowCount(), 8);
    // Row 7 is left out because it carries the rule drawn by the first script. The rows above it
    // must have none.
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(table.cellFlags(col, row) & cellDoubleRule, 0) << col << "," << row;
}

} // namespace
} // namespace zolvin
