// dense_table_test.cpp: dense tables (growth, cell kinds, resizing, deletion) and frozen sheets
// (copies of tables, typed numbers, rule rows, trimming, the object-list sheet).
#include "output/dense_table.h"

#include "core/objects/object_list.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/output_test_fixtures_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

class DenseTableTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

std::string textOf(Table &table, int col, int row)
{
    const std::optional<vstring> text = table.cellText(col, row, false);
    return text ? text->toStdString() : std::string("<none>");
}

TEST_F(DenseTableTest, SettersGrowTheTable)
{
    DenseTable table(4, 10, 120, false);
    EXPECT_EQ(table.kindCode(), 1);
    table.setRowFlags(9, rowSingleRule);
    table.setNumber(3, 40, 2.5, 0);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.rowCount(), 41);
    EXPECT_EQ(table.rowFlags(9), rowSingleRule);
    for (int row = 10; row < 40; ++row) {
        EXPECT_EQ(table.rowFlags(row), 0) << row;
        EXPECT_EQ(table.cellFlags(0, row), cellCentred) << row;
        EXPECT_TRUE(table.isCellEmpty(3, row, true)) << row;
    }
    EXPECT_EQ(table.getCell(3, 40)->kind(), cellKindValue);

    // Column 6 of a 4-column table: three columns of width 100 added; the
    // old ones keep theirs.
    table.setCString(6, 0, "x");
    EXPECT_EQ(table.columnCount(), 7);
    for (const int col : {4, 5, 6})
        EXPECT_EQ(table.columnWidth(col), 100) << col;
    EXPECT_EQ(table.columnWidth(3), 120);
    EXPECT_EQ(table.countedColumns(), 7);
    EXPECT_EQ(textOf(table, 6, 0), "x");
    EXPECT_EQ(textOf(table, 3, 40), " 2.5000000"); // format -10: 7 decimals in 10

    // Negative indices fail silently and never grow the table.
    EXPECT_FALSE(table.setCString(-1, 0, "x"));
    EXPECT_EQ(table.setCellFlags(0, -2, 0), nullptr);
    table.setNumber(-1, -1, 1.0, 0);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(table.columnCount(), 7);
    EXPECT_EQ(table.rowCount(), 41);
    // getCell outside the table answers null without growing.
    EXPECT_EQ(table.getCell(7, 0), nullptr);
    EXPECT_EQ(table.columnCount(), 7);
}

TEST_F(DenseTableTest, CellKindsAndFlagBytes)
{
    DenseTable table(2, 2, 100, false);
    // A 20-character text is a heap text; replaced by 3 characters the heap
    // text is freed and an inline cell keeps the flag byte.
    table.setCStringWithFlags(0, 0, "twenty characters!!!", cellRightJustified | cellUnderlined);
    EXPECT_EQ(table.getCell(0, 0)->kind(), cellKindHeapText);
    EXPECT_EQ(table.countHeapTextCells(), 1);
    EXPECT_EQ(table.strings().count(), 1);
    table.setCString(0, 0, "abc");
    EXPECT_EQ(table.getCell(0, 0)->kind(), cellKindInlineText);
    EXPECT_EQ(table.countHeapTextCells(), 0);
    EXPECT_EQ(table.strings().count(), 0);
    EXPECT_EQ(table.cellFlags(0, 0), cellRightJustified | cellUnderlined);
    EXPECT_EQ(textOf(table, 0, 0), "abc");

    // A number over a text keeps the text's flags.
    table.setCStringWithFlags(1, 0, "a long text again", 0x40 | cellRightJustified);
    table.setNumber(1, 0, 1.5, 8.3);
    EXPECT_EQ(table.getCell(1, 0)->kind(), cellKindValue);
    EXPECT_EQ(table.cellFlags(1, 0), 0x40 | cellRightJustified);
    EXPECT_EQ(table.strings().count(), 0);
    // A number over a number with spec 0 keeps the format (8.3).
    table.setNumber(1, 0, 2.25, 0);
    const auto *number = dynamic_cast<numCell *>(table.getCell(1, 0));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->width(), 8);
    EXPECT_EQ(number->decimals(), 3);
    EXPECT_EQ(number->value(), 2.25);

    // A fresh number takes format -10 and the empty cell's flag byte 4.
    table.setNumber(0, 1, 3.0, 0);
    number = dynamic_cast<numCell *>(table.getCell(0, 1));
    EXPECT_EQ(number->width(), -10);
    EXPECT_EQ(table.cellFlags(0, 1), cellCentred);

    // setCellFlags writes the flag byte whatever the kind; an empty cell
    // with 0x08 or 0x10 answers 0x0C or 0x14, 0x08 winning.
    table.setCellFlags(1, 1, cellDoubleRule | cellSingleRuleUnder);
    EXPECT_EQ(table.cellFlags(1, 1), 0x0C);
    table.setCellFlags(1, 1, cellSingleRuleUnder | cellRightJustified);
    EXPECT_EQ(table.cellFlags(1, 1), 0x14);

    // The text of a heap text survives growth, which rebuilds the array.
    table.setCString(0, 1, "a text of eleven");
    table.setCString(5, 5, "far");
    EXPECT_EQ(textOf(table, 0, 1), "a text of eleven");
    EXPECT_EQ(table.strings().count(), 1);
}

TEST_F(DenseTableTest, LongTextsReplaceTheirPlaceAndItsText)
{
    DenseTable table(3, 3, 100, false);
    // A long text with flags: the read-only bit is never stored.
    table.setCStringWithFlags(0, 0, "a first long text", cellReadOnly | cellRightJustified);
    EXPECT_EQ(table.cellFlags(0, 0), cellRightJustified);
    // Another long text in its place frees the first and, without flags, keeps the cell's.
    table.setCString(0, 0, "a second long text");
    EXPECT_EQ(textOf(table, 0, 0), "a second long text");
    EXPECT_EQ(table.cellFlags(0, 0), cellRightJustified);
    EXPECT_EQ(table.strings().count(), 1);
    // Over a number it keeps the number's flags; over a double-rule empty cell it keeps the rule
    // beside the centring, as `getCell` shows the empty cell.
    table.setNumberWithFlags(1, 0, 2.5, -9, cellUnderlined);
    table.setCString(1, 0, "text over a number");
    EXPECT_EQ(table.getCell(1, 0)->kind(), cellKindHeapText);
    EXPECT_EQ(table.cellFlags(1, 0), cellUnderlined);
    table.setCellFlags(2, 1, cellDoubleRule);
    table.setCString(2, 1, "text over a rule");
    EXPECT_EQ(table.cellFlags(2, 1), cellCentred | cellDoubleRule);
    // A new number replaces the flags of the empty place it fills.
    table.setCellFlags(2, 2, cellDoubleRule);
    table.setNumberWithFlags(2, 2, 0.125, -9, cellCentred);
    EXPECT_EQ(table.cellFlags(2, 2), cellCentred);
    EXPECT_EQ(textOf(table, 2, 2), " 0.125000"); // -9: best fit in 9 characters
    // Three long texts remain, one each in (0, 0), (1, 0) and (2, 1).
    EXPECT_EQ(table.strings().count(), 3);
    EXPECT_EQ(table.countHeapTextCells(), 3);
}

TEST_F(DenseTableTest, FillMarksTheTableOnceAtTheEnd)
{
    DenseTable table(3, 4, 100, false);
    table.setNumber(0, 0, 1.0, 0);
    const ModificationStamp before = table.modificationStamp();
    {
        DenseTable::Fill outer(table);
        {
            DenseTable::Fill inner(table);
            table.setCStringWithFlags(0, 1, "a heap text of some length", 0);
            table.setNumberWithFlags(2, 1, 2.5, -9, cellCentred);
        }
        // Only the outermost fill marks the table.
        EXPECT_EQ(table.modificationStamp(), before);
        table.setCString(1, 2, "abc");
        EXPECT_EQ(table.modificationStamp(), before);
    }
    const ModificationStamp filled = table.modificationStamp();
    EXPECT_GT(filled, before);
    EXPECT_EQ(textOf(table, 0, 1), "a heap text of some length");
    EXPECT_EQ(table.cellFlags(0, 1), 0);
    EXPECT_EQ(table.getCell(2, 1)->kind(), cellKindValue);
    EXPECT_EQ(textOf(table, 1, 2), "abc");
    // A fill without a write leaves the stamp; after a fill each write marks again.
    {
        DenseTable::Fill idle(table);
    }
    EXPECT_EQ(table.modificationStamp(), filled);
    table.setCString(2, 3, "x");
    EXPECT_GT(table.modificationStamp(), filled);
}

TEST_F(DenseTableTest, ResizeAndDeletion)
{
    DenseTable table(4, 4, 100, false);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            table.setCString(col, row,
                             ("cell text " + std::to_string(col) + std::to_string(row)).c_str());
    table.setColumnWidth(1, 150);
    table.setRowFlags(1, rowSingleRule);

    EXPECT_FALSE(table.resize(0, 5));
    EXPECT_EQ(errorCode(), errTableNonPositiveSize);
    EXPECT_EQ(errorMessageText().toStdString(), "Table given non positive dimension");
    clearError();
    EXPECT_FALSE(table.resize(3, -1));
    EXPECT_EQ(errorCode(), 136);
    clearError();
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.strings().count(), 16);

    ASSERT_TRUE(table.resize(2, 2));
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(textOf(table, 0, 0), "cell text 00");
    EXPECT_EQ(textOf(table, 1, 1), "cell text 11");
    EXPECT_EQ(table.columnWidth(1), 150);
    EXPECT_EQ(table.rowFlags(1), rowSingleRule);
    EXPECT_EQ(table.strings().count(), 4); // the texts cut off are freed
    ASSERT_TRUE(table.resize(3, 2));
    EXPECT_EQ(table.columnWidth(2), 100);
    EXPECT_TRUE(table.isCellEmpty(2, 0, true));

    // deleteRowsCols(10, 0, 2, 0) on five columns removes columns 2-4 only;
    // the counted columns stay 5 and count the removed ones as 0 wide.
    DenseTable wide(5, 1, 100, false);
    for (int col = 0; col < 5; ++col)
        wide.setCString(col, 0, std::to_string(col).c_str());
    wide.deleteRowsCols(10, 0, 2, 0);
    EXPECT_EQ(wide.columnCount(), 2);
    EXPECT_EQ(textOf(wide, 1, 0), "1");
    EXPECT_EQ(wide.countedColumns(), 5);
    EXPECT_EQ(wide.totalWidth(-1), 200);
    // Removing nothing, or from past the end, changes nothing.
    wide.deleteRowsCols(0, 0, 0, 0);
    wide.deleteRowsCols(3, 3, 9, 9);
    EXPECT_EQ(wide.columnCount(), 2);
    EXPECT_EQ(wide.rowCount(), 1);
    // Inserting in the middle moves the cells after it.
    wide.insertRowsCols(1, 1, 1, 0);
    EXPECT_EQ(textOf(wide, 2, 1), "1");
    EXPECT_TRUE(wide.isCellEmpty(1, 1, true));
    EXPECT_EQ(wide.rowFlags(0), 0);
}

TEST_F(DenseTableTest, StandardLayoutAndLiveTables)
{
    DenseTable plain(2, 2, 100, false);
    EXPECT_FALSE(plain.cellBoxes());
    EXPECT_EQ(plain.ruleAfterRow(), -1);
    ActiveDenseTable live(2, 2, 100, true);
    EXPECT_TRUE(live.cellBoxes());
    EXPECT_TRUE(live.fixedLeftColumn());
    EXPECT_TRUE(live.fixedTopRow());
    EXPECT_TRUE(live.showGrid());
    EXPECT_EQ(live.ruleAfterRow(), 0);
    EXPECT_TRUE(live.isLive());
    EXPECT_FALSE(plain.isLive());
}

// The source of the frozen copies: 2 columns x 6 rows with a hidden row, a
// row not printed, a double-rule row and a rule after row 0.
std::unique_ptr<DenseTable> frozenSource()
{
    auto table = std::make_unique<DenseTable>(2, 6, 100, false);
    table->setColumnWidth(0, 250);
    table->setTitle("Source");
    table->setCStringWithFlags(0, 0, "Variable", 0);
    table->setCStringWithFlags(1, 0, "Coefficient", cellRightJustified);
    table->setCString(0, 1, "hidden");
    table->setRowFlags(1, rowHidden);
    table->setCString(0, 2, "C");
    table->setNumberWithFlags(1, 2, 0.5, 8.3, cellRightJustified);
    table->setRowFlags(2, rowSingleRule | rowSpanning);
    table->setCString(0, 3, "not printed");
    table->setRowFlags(3, rowNotPrinted);
    table->addDoubleRule(4);
    table->setCString(0, 5, "last");
    table->setRuleAfterRow(0);
    table->setRowLabelColumn(1);
    FontDescription font;
    font.faceName = "Courier New";
    font.height = 12;
    table->setFont(&font);
    return table;
}

class FrozenSheet : public OutputWorkfileTest {};

TEST_F(FrozenSheet, CopiesThePrintedRows)
{
    auto source = frozenSource();
    std::unique_ptr<nobject> frozen(source->freezeCopy());
    auto *sheet = dynamic_cast<DenseSheet *>(frozen.get());
    ASSERT_NE(sheet, nullptr) << errorMessageText().toStdString();
    // Printed rows 0, 2, 4, 5 and the rule row after row 0: 5 rows.
    ASSERT_EQ(sheet->rowCount(), 5);
    EXPECT_EQ(textOf(*sheet, 0, 0), "Variable");
    EXPECT_EQ(sheet->ruleAfterRow(), 0);
    for (int col = 0; col < 2; ++col) {
        EXPECT_EQ(sheet->cellFlags(col, 1) & cellDoubleRule, cellDoubleRule) << col;
        EXPECT_EQ(sheet->cellFlags(col, 3) & cellDoubleRule, cellDoubleRule) << col;
    }
    EXPECT_EQ(textOf(*sheet, 0, 2), "C");
    EXPECT_EQ(textOf(*sheet, 1, 2), "0.500");
    EXPECT_EQ(sheet->cellFlags(1, 2), cellRightJustified);
    EXPECT_EQ(sheet->rowFlags(2), rowSpanning); // 0x01 is not kept
    EXPECT_EQ(sheet->rowFlags(3), 0);           // nor 0x04
    EXPECT_EQ(textOf(*sheet, 0, 4), "last");
    EXPECT_EQ(sheet->title().toStdString(), "Source");
    EXPECT_EQ(sheet->columnWidth(0), 250);
    EXPECT_EQ(sheet->columnWidth(1), 100);
    EXPECT_EQ(sheet->rowLabelColumn(), 1);
    ASSERT_NE(sheet->ownFont(), nullptr);
    EXPECT_EQ(sheet->ownFont()->faceName.toStdString(), "Courier New");
    EXPECT_NE(sheet->ownFont(), source->ownFont());
    EXPECT_FALSE(sheet->cellBoxes());
    EXPECT_FALSE(sheet->showGrid());
    EXPECT_FALSE(sheet->editable());
    // The copy is independent of its source.
    source->setCString(0, 0, "changed");
    EXPECT_EQ(textOf(*sheet, 0, 0), "Variable");
    // The text form of the sheet draws the rule rows. By hand: W = 35; the
    // title after (35 - 6) / 2 = 14 blanks; "Coefficient" (11 characters) in
    // the 10-character column from 25; "C" centred in 25 (pad 12); the
    // spanning row puts 0.500 at 25 + (35 - 25 - 5) / 2 = 27; "last" centred
    // (pad 10).
    EXPECT_EQ(sheet->toDisplayText().toStdString(),
              std::string(14, ' ') + "Source\n" + std::string(35, '=') + "\n" + "Variable" +
                  std::string(17, ' ') + "Coefficient\n" + std::string(35, '=') + "\n" +
                  std::string(12, ' ') + "C" + std::string(14, ' ') + "0.500\n" +
                  std::string(35, '=') + "\n" + std::string(10, ' ') + "last\n" +
                  std::string(35, '=') + "\n");

    // Bit 0x2 of "Dense Table" makes frozen tables editable; bit 0x1 does not.
    ASSERT_TRUE(zolvinIni().writeInt(SettingsSection::options, SettingsKey::denseTable, 1));
    EXPECT_FALSE(DenseSheet(*source).editable());
    ASSERT_TRUE(zolvinIni().writeInt(SettingsSection::options, SettingsKey::denseTable, 3));
    EXPECT_TRUE(DenseSheet(*source).editable());
}

TEST_F(DenseTableTest, SheetTypedNumbersRulesAndTrimming)
{
    DenseSheet sheet(3, 3, 100, false);
    struct Case {
        const char *typed;
        bool number;
        const char *shown;
    };
    const Case cases[] = {
        // Format -10: best fit in 10 characters, NA centred.
        {"12.5", true, " 12.500000"}, {" -3e2 ", true, "-300.00000"}, {"na", true, "    NA    "},
        {"NA", true, "    NA    "},   {"1,2", false, "1,2"},          {"12.5.1", false, "12.5.1"},
        {"", false, "<none>"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(sheet.setCString(0, 0, c.typed)) << c.typed;
        EXPECT_EQ(sheet.getCell(0, 0)->kind() == cellKindValue, c.number) << c.typed;
        EXPECT_EQ(textOf(sheet, 0, 0), c.shown) << c.typed;
    }
    // A number typed over a number keeps its format.
    sheet.setNumber(1, 0, 1.0, 6.1);
    sheet.setCString(1, 0, "2.26");
    EXPECT_EQ(textOf(sheet, 1, 0), " 2.3");

    // addDoubleRule marks the cells, grows to reach the row, leaves the row flags.
    sheet.addDoubleRule(4);
    EXPECT_EQ(sheet.rowCount(), 5);
    EXPECT_EQ(sheet.rowFlags(4), 0);
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(sheet.cellFlags(col, 4) & cellDoubleRule, cellDoubleRule);
    EXPECT_TRUE(sheet.refresh(nullptr));

    // Trimming: the rule row reaches every column and is content, so nothing
    // goes; without it column 2 and rows 1-4 are empty.
    EXPECT_FALSE(sheet.trimEmptyEdges());
    sheet.setRowCellFlags(4, cellCentred);
    EXPECT_TRUE(sheet.trimEmptyEdges());
    EXPECT_EQ(sheet.columnCount(), 2);
    EXPECT_EQ(sheet.rowCount(), 1);
    EXPECT_EQ(textOf(sheet, 1, 0), " 2.3");
    // An empty sheet keeps one cell.
    DenseSheet empty(3, 3, 100, false);
    EXPECT_TRUE(empty.trimEmptyEdges());
    EXPECT_EQ(empty.columnCount(), 1);
    EXPECT_EQ(empty.rowCount(), 1);
    EXPECT_FALSE(empty.trimEmptyEdges());
}

TEST_F(DenseTableTest, PendingErrorStopsGrowthAndCopies)
{
    DenseTable table(2, 2, 100, false);
    setErrorCode(errOutOfMemory);
    EXPECT_FALSE(table.setCString(5, 5, "x"));
    table.insertRowsCols(1, 1, 0, 0);
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.freezeCopy(), nullptr);
    EXPECT_EQ(errorCode(), errOutOfMemory);
}

// An object whose list entry is given: name and description.
class ListedObject : public object {
public:
    ListedObject(const char *name, const char *description) : name_(name), description_(description)
    {
    }
    void describeForList(vstring &nameOut, int &typeOut, vstring *text,
                         int textLength) const override
    {
        nameOut = name_;
        typeOut = 44;
        if (text)
            *text = description_;
    }

private:
    vstring name_;
    vstring description_;
};

TEST_F(DenseTableTest, ObjectListSheetKeepsUtf8Descriptions)
{
    ListedObject plain("GDP", "line\tone");
    ListedObject accented("PREIS", "Gr\xC3\xB6\xC3\x9F"
                                   "e in \xE2\x82\xAC");
    ListedObject broken("BAD", "ok\xFF"
                               "after");
    objectList list;
    ASSERT_TRUE(list.addObject(&plain, false));
    ASSERT_TRUE(list.addObject(&accented, false));
    ASSERT_TRUE(list.addObject(&broken, false));
    DenseSheet sheet(list);
    ASSERT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.columnWidth(0), 200);
    EXPECT_EQ(sheet.columnWidth(1), 700);
    EXPECT_EQ(textOf(sheet, 0, 0), " GDP");
    EXPECT_EQ(textOf(sheet, 1, 0), "line  one");
    EXPECT_EQ(textOf(sheet, 1, 1), "Gr\xC3\xB6\xC3\x9F"
                                   "e in \xE2\x82\xAC");
    EXPECT_EQ(textOf(sheet, 1, 2), "ok");
    EXPECT_EQ(sheet.cellFlags(0, 1), 0);
    EXPECT_EQ(sheet.cellFlags(1, 1), 0);
    list.detachAll();
}

} // namespace
} // namespace zolvin
