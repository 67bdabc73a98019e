// spreadsheet_test.cpp: the display units of series, the live matrix and series sheets (layouts,
// cells, edits written back through the units) and the insert/delete-observation dialog.
#include "output/spreadsheet.h"

#include "command/object_output_commands.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "numeric/matrix/matrix.h"
#include "output/display_units.h"
#include "output/output_test_fixtures_internal.h"
#include "output/resid_table.h"
#include "output/sheet_dialogs.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <memory>

namespace zolvin {
namespace {

// Missing values in the expectations below are written with this constant and tested through isNA,
// not by comparing numbers.
const double NA = naValue;

// Common ground for the sheet, dialog and residual table tests. Each test builds its workfile by
// running commands and then inspects the tables through the static helpers, which turn a cell into
// plain text or a plain number.
class SpreadSheetTest : public OutputWorkfileTest {
protected:
    // A workfile of the frequency and range, and the series X holding the values.
    series &seriesIn(const char *create, std::initializer_list<double> values)
    {
        // CREATE has to run before the series is made, because the series is named and filled
        // against the workfile that is current at that moment.
        EXPECT_TRUE(run(create));
        auto *made = new series(vstring("X"), true, true);
        int obs = 0;
        // Writes straight into the storage without a bounds check, so the list must not be longer
        // than the range. A shorter list is fine: the wrapped layout test gives three values for
        // ten quarters and looks at the first one only.
        for (double value : values)
            made->storage()[obs++] = value;
        // The fixture does not delete the series; a test holds just a reference to it.
        return *made;
    }
    static workfile &wf() { return *currentWorkfile(); }
    static series *named(const char *name)
    {
        return dynamic_cast<series *>(wf().findObject(vstring(name), typeSeries, false));
    }
    static std::vector<double> levels(const series &values, int count)
    {
        // Copies the levels, so a later edit of the series does not alter the vector being
        // compared. The count must stay within the range of the workfile.
        return {values.storage(), values.storage() + count};
    }
    static std::string textOf(Table &table, int col, int row)
    {
        const auto text = table.cellText(col, row, false);
        // A cell without text and a cell with empty text both come out as an empty string, so this
        // helper cannot tell them apart.
        return text ? text->toStdString() : std::string();
    }
    static double numberOf(Table &table, int col, int row)
    {
        // A null cell or one of another kind fails the cast and reads as NA. A test that expects
        // NA here therefore does not prove that a number cell exists.
        auto *number = dynamic_cast<numCell *>(table.getCell(col, row));
        return number ? number->value() : NA;
    }
};

void expectLevels(const std::vector<double> &actual, const std::vector<double> &expected,
                  const std::string &what)
{
    // ASSERT leaves this helper only, not the calling test. It is needed here because the loop
    // indexes both vectors by the expected size.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The expected value picks the check: an NA has to be matched by an NA, since a distance
        // between the two would say nothing.
        if (isNA(expected[i]))
            EXPECT_TRUE(isNA(actual[i])) << what << " at " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
    }
}

// Runs each unit code on small series. Codes 1 and 2 are differences from the previous observation
// and from a year earlier, 3 the percentage change, 4 the same at an annual rate, 5 the change
// over a year. For code 5 on months, 20 against 1 twelve observations back gives (20 / 1 - 1) x
// 100 = 1900.
TEST_F(SpreadSheetTest, DisplayedValuesByUnit)
{
    struct Case {
        const char *create;
        std::initializer_list<double> values;
        int code;
        int obs;
        double expected;
    };
    // Hand computations: (110 / 100 - 1) x 100 = 10; (1.1^4 - 1) x 100 = 46.41;
    // a year of months looks 12 observations back.
    const Case cases[] = {
        {"CREATE X A 2001 2002", {100, 110}, 3, 0, NA},
        {"CREATE X A 2001 2002", {100, 110}, 3, 1, 10.0},
        {"CREATE X Q 2001Q1 2001Q2", {100, 110}, 4, 0, NA},
        {"CREATE X Q 2001Q1 2001Q2", {100, 110}, 4, 1, 46.41},
        {"CREATE X M 2001M01 2002M01", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20}, 2, 11, NA},
        {"CREATE X M 2001M01 2002M01", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20}, 2, 12, 19.0},
        {"CREATE X M 2001M01 2002M01", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 20}, 5, 12, 1900.0},
        // A previous level of 0: percentage changes NA, differences a number.
        {"CREATE X A 2001 2002", {0, 5}, 1, 1, 5.0},
        {"CREATE X Q 2001Q1 2002Q1", {0, 1, 2, 3, 5}, 2, 4, 5.0},
        {"CREATE X A 2001 2002", {0, 5}, 3, 1, NA},
        {"CREATE X A 2001 2002", {0, 5}, 4, 1, NA},
        {"CREATE X Q 2001Q1 2002Q1", {0, 1, 2, 3, 5}, 5, 4, NA},
        // Levels, NA levels and observations outside the range.
        {"CREATE X A 2001 2002", {100, NA}, 0, 0, 100.0},
        {"CREATE X A 2001 2002", {100, NA}, 1, 1, NA},
        {"CREATE X A 2001 2002", {100, 110}, 1, 2, NA},
        {"CREATE X A 2001 2002", {100, 110}, 1, -1, NA},
    };
    for (const Case &c : cases) {
        series &x = seriesIn(c.create, c.values);
        const double shown = displayValue(x, c.obs, c.code, wf());
        // The case is spelled out in the failure message because the loop would otherwise report
        // the same source line for every row of the table.
        const std::string what = std::string(c.create) + " code " + std::to_string(c.code) +
                                 " obs " + std::to_string(c.obs);
        if (isNA(c.expected))
            EXPECT_TRUE(isNA(shown)) << what;
        else
            EXPECT_NEAR(shown, c.expected, 1e-9) << what;
    }
    // The suffixes are looked up by flag bit, not by the codes 0 to 5 used above. Both 0 and the
    // bit 32 answer an empty suffix.
    const std::pair<int, const char *> suffixes[] = {{64, " (dif)"},
                                                     {128, " (year dif)"},
                                                     {4, " (% ch.)"},
                                                     {16, " (% ch. a.r.)"},
                                                     {8, " (year % ch.)"},
                                                     {0, ""},
                                                     {32, ""}};
    for (const auto &[bit, suffix] : suffixes)
        EXPECT_EQ(displayUnitSuffix(bit).toStdString(), suffix) << bit;
    // These two take the unit code again, so 2 is the year difference and 5 the yearly percentage
    // change.
    EXPECT_TRUE(isDifferenceUnit(2));
    EXPECT_FALSE(isDifferenceUnit(3));
    EXPECT_TRUE(isPercentUnit(5));
    EXPECT_FALSE(isPercentUnit(0));
}

// An edit in display units is turned back into a level, and the later levels are then rebuilt so
// that they keep their old changes. In the last case 46.41% a year is 10% a quarter, so 200
// becomes 110, and 300 becomes 110 x 300 / 200 = 165.
TEST_F(SpreadSheetTest, StoringEditedValuesRelevelsTheSeries)
{
    struct Case {
        const char *create;
        std::initializer_list<double> values;
        int code;
        int obs;
        double typed;
        // Its length also decides how many levels are compared, so it should cover the whole
        // range.
        std::vector<double> expected;
    };
    const Case cases[] = {
        // Difference 2 at observation 5: level 4 + 2, later levels shifted by the same
        // amount (old level 5 was 5, new 6) up to the old NA change at observation 8.
        {"CREATE X U 1 10",
         {0, 1, 2, 3, 4, 5, 6, 7, NA, 9},
         1,
         5,
         2.0,
         {0, 1, 2, 3, 4, 6, 7, 8, NA, 9}},
        // 20% at the second of 100, 110, 120: 120, then 120 x 120 / 110 = 130.9090909.
        {"CREATE X A 2001 2003", {100, 110, 120}, 3, 1, 20.0, {100, 120, 130.909090909}},
        // NA is stored in that level only.
        {"CREATE X A 2001 2003", {100, 110, 120}, 3, 1, NA, {100, NA, 120}},
        // Levels as typed; no earlier observation: nothing; outside the range: nothing.
        {"CREATE X A 2001 2003", {100, 110, 120}, 0, 2, 7.0, {100, 110, 7}},
        {"CREATE X A 2001 2003", {100, 110, 120}, 1, 0, 7.0, {100, 110, 120}},
        {"CREATE X A 2001 2003", {100, 110, 120}, 0, 3, 7.0, {100, 110, 120}},
        // 46.41% at an annual rate on quarters is 10% in the quarter.
        {"CREATE X Q 2001Q1 2001Q3", {100, 110, 121}, 4, 1, 46.41, {100, 110, 121}},
        {"CREATE X Q 2001Q1 2001Q3", {100, 200, 300}, 4, 1, 46.41, {100, 110, 165}},
    };
    for (const Case &c : cases) {
        series &x = seriesIn(c.create, c.values);
        // The typed number is in the units of the code, not a level; only with code 0 are the two
        // the same.
        storeDisplayValue(x, c.typed, c.obs, c.code, wf());
        expectLevels(levels(x, static_cast<int>(c.expected.size())), c.expected,
                     std::string(c.create) + " code " + std::to_string(c.code));
    }
}

TEST_F(SpreadSheetTest, MatrixSheetShapeHeadersAndEdits)
{
    ASSERT_TRUE(run("CREATE X A 2001 2003"));
    auto *m = new Matrix(2, 3); // 2 columns, 3 rows
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    // The flags byte must be set before the sheet is built, because the constructor reads it once
    // to choose the layout.
    m->setOptionByte(0, 0);
    MatrixTable sheet(m, &wf(), 120);
    // One header column is added to the 2 matrix columns, and 21 rows (the header and 20 label
    // rows) to the 3 matrix rows.
    EXPECT_EQ(sheet.columnCount(), 3);
    EXPECT_EQ(sheet.rowCount(), 24);
    EXPECT_EQ(sheet.kindCode(), 4);
    EXPECT_EQ(textOf(sheet, 1, 0), "C1");
    EXPECT_EQ(textOf(sheet, 2, 0), "C2");
    EXPECT_EQ(textOf(sheet, 0, 21), "R1");
    EXPECT_EQ(textOf(sheet, 0, 23), "R3");
    // The corner has no cell, and column 3 lies past the last column, which is 2.
    EXPECT_EQ(sheet.getCell(0, 0), nullptr);
    EXPECT_EQ(sheet.getCell(3, 21), nullptr);
    // Without a label, row 1 holds the last-updated line (read-only) and row 2
    // stays open for typing the first line; the rest are hidden.
    int visibleLabelRows = 0;
    // Counted before a label is typed and checked at the end of the test. Counting after the edit
    // below would give 3, as row 3 is open by then.
    for (int row = 1; row <= 20; ++row)
        visibleLabelRows += (sheet.rowFlags(row) & rowHidden) ? 0 : 1;
    EXPECT_EQ(sheet.rowFlags(1), rowSpanning);
    EXPECT_EQ(sheet.cellFlags(1, 1) & cellReadOnly, cellReadOnly);
    // Typed into element (row 2, column 1); letters give NA.
    EXPECT_TRUE(sheet.setCString(1, 22, "$1,234.5"));
    // elementAddress takes the column first and counts from 0, while the table has a header column
    // and 21 rows above the data. Table cell (1, 22) is therefore element (0, 1).
    EXPECT_DOUBLE_EQ(*m->elementAddress(0, 1), 1234.5);
    EXPECT_TRUE(sheet.setCString(2, 23, "abc"));
    EXPECT_TRUE(isNA(*m->elementAddress(1, 2)));
    // The header column and the header row refuse text even when it is a valid number.
    EXPECT_FALSE(sheet.setCString(0, 22, "5"));
    EXPECT_FALSE(sheet.setCString(1, 0, "5"));
    // A typed label line opens the row under it.
    EXPECT_TRUE(sheet.setCString(1, 2, "wages"));
    // Row 2 is now the last label line with text, so row 3 becomes the one empty row for typing
    // and row 4 stays hidden.
    EXPECT_EQ(sheet.rowFlags(3), rowSpanning);
    EXPECT_EQ(sheet.rowFlags(4), rowHidden);
    EXPECT_EQ(sheet.modifiedFlag(), 3);
    EXPECT_EQ(visibleLabelRows, 2);
}

// Covers the layout with hidden label rows, then what happens to the column formats when the table
// is resized directly rather than through a matrix that grew.
TEST_F(SpreadSheetTest, MatrixSheetLabelRowsAndFormats)
{
    ASSERT_TRUE(run("CREATE X A 2001 2003"));
    auto *m = new Matrix(2, 3);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    m->setOptionByte(0, sheetLabelsHidden);
    MatrixTable hidden(m, &wf(), 120);
    for (int row = 1; row <= 20; ++row)
        EXPECT_EQ(hidden.rowFlags(row), rowHidden) << row;
    EXPECT_EQ(hidden.countedColumns(), 3);
    // A grown sheet keeps its columns' formats; new ones repeat the last.
    hidden.setColumnFormat(1, 12.3);
    hidden.setColumnFormat(2, 8.2);
    hidden.resize(4, 30, 120);
    EXPECT_DOUBLE_EQ(hidden.columnFormat(1), 12.3);
    EXPECT_DOUBLE_EQ(hidden.columnFormat(2), 8.2);
    // Column 3 does not take over the 8.2 of column 2. The format list runs 7 entries beyond the
    // column count, so index 3 already had an entry of its own, still at -9.0, and formats are
    // kept by index.
    EXPECT_DOUBLE_EQ(hidden.columnFormat(3), -9.0);
    // Emptying the table leaves the format list alone, so the formats outlive a resize to nothing.
    hidden.resize(0, 0, 120);
    EXPECT_DOUBLE_EQ(hidden.columnFormat(2), 8.2);
}

TEST_F(SpreadSheetTest, MatrixSheetFollowsAGrownMatrix)
{
    ASSERT_TRUE(run("CREATE X A 2001 2003"));
    auto *m = new Matrix(2, 3);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    m->setOptionByte(0, sheetLabelsHidden);
    MatrixTable sheet(m, &wf(), 120);
    sheet.setColumnFormat(1, 12.3);
    sheet.setColumnFormat(2, 8.2);
    // With the shape unchanged the sheet needs no new layout, hence false; this is the contrast to
    // the call after the matrix has grown.
    EXPECT_FALSE(sheet.refresh(nullptr));
    // Adds one column and one row, with 7.0 as the value of the new elements. The sheet is not
    // told: it finds out about the new shape in refresh.
    m->resize(3, 4, 7.0, true);
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(sheet.refresh(nullptr));
    EXPECT_EQ(sheet.columnCount(), 4);
    // The 4 matrix rows plus 21, just as the 4 columns above are 3 plus the header column.
    EXPECT_EQ(sheet.rowCount(), 25);
    EXPECT_EQ(sheet.modifiedFlag(), 0);
    EXPECT_DOUBLE_EQ(sheet.columnFormat(1), 12.3);
    EXPECT_DOUBLE_EQ(sheet.columnFormat(2), 8.2);
    EXPECT_EQ(textOf(sheet, 3, 0), "C3");
    EXPECT_EQ(textOf(sheet, 0, 24), "R4");
    // Table cell (3, 24) is the new last column and last row of the matrix, so it must show the
    // fill value.
    EXPECT_DOUBLE_EQ(numberOf(sheet, 3, 24), 7.0);
    // Laying out the label rows again after the resize must still honour the hidden flag.
    for (int row = 1; row <= 20; ++row)
        EXPECT_EQ(sheet.rowFlags(row), rowHidden) << row;
}

// A wrapped sheet starts at a period boundary and leaves empty cells before the first observation.
// Quarters starting in 1990Q3 skip 2 of the 4 cells of 1990; years go in rows of five from 1990,
// so 1993 skips 3; months go in rows of six, so March skips 2.
TEST_F(SpreadSheetTest, WrappedSeriesLayouts)
{
    struct Case {
        const char *create;
        int columns;
        int offset;
        std::vector<std::string> headers;
        const char *firstRowLabel;
    };
    const Case cases[] = {
        {"CREATE X Q 1990Q3 1992Q4", 5, 2, {"1", "2", "3", "4"}, "1990:1"},
        {"CREATE X A 1993 2003", 6, 3, {"0", "1", "2", "3", "4"}, "1990"},
        {"CREATE X M 1990M03 1991M12", 7, 2, {"1", "2", "3", "4", "5", "6"}, "1990:01"},
    };
    for (const Case &c : cases) {
        series &x = seriesIn(c.create, {1, 2, 3});
        x.setOptionByte(0, sheetTransposed | sheetLabelsHidden);
        SeriesSpreadSheet sheet(x, &wf());
        EXPECT_EQ(sheet.columnCount(), c.columns) << c.create;
        EXPECT_EQ(sheet.offset(), c.offset) << c.create;
        for (std::size_t i = 0; i < c.headers.size(); ++i)
            EXPECT_EQ(textOf(sheet, static_cast<int>(i) + 1, 0), c.headers[i]) << c.create;
        EXPECT_EQ(textOf(sheet, 0, 21), c.firstRowLabel) << c.create;
        for (int col = 1; col <= c.offset; ++col) {
            // The cells before the first observation belong to no date, so they are both empty and
            // closed to typing.
            EXPECT_TRUE(sheet.isCellEmpty(col, 21, true)) << c.create;
            EXPECT_EQ(sheet.cellFlags(col, 21) & cellReadOnly, cellReadOnly) << c.create;
        }
        EXPECT_DOUBLE_EQ(numberOf(sheet, c.offset + 1, 21), 1.0) << c.create;
        // The second data row starts after the observations that fitted into the first one. For
        // quarters these are 4 cells less 2 empty ones, so cell (1, 22) is observation 2, which is
        // 1991Q1.
        EXPECT_EQ(sheet.cellObservation(1, 22), c.columns - 1 - c.offset) << c.create;
        // Sample rows only unwraps first.
        sheet.hideRowsOutsideSample();
        // A row can be hidden only if it holds a single observation, so the sheet is back to the
        // date column and one column of values.
        EXPECT_EQ(sheet.columnCount(), 2) << c.create;
        EXPECT_FALSE(sheet.isTransposed()) << c.create;
        // The transposed bit is gone, the sample bit is set and the label bit is untouched, and
        // the result is already stored in the series: 8 + 4 has become 1 + 4.
        EXPECT_EQ(x.optionByte(0), sheetSampleRowsOnly | sheetLabelsHidden) << c.create;
    }
}

// Works through one sheet in order, and each step starts from the levels left by the one before,
// so the steps cannot be rearranged freely.
TEST_F(SpreadSheetTest, SeriesSheetShowsTheSampleAndStoresTypedValues)
{
    series &x = seriesIn("CREATE X A 2001 2005", {100, 110, 120, 130, 140});
    ASSERT_TRUE(run("SMPL 2002 2003"));
    x.setOptionByte(0, sheetSampleRowsOnly | sheetLabelsHidden);
    SeriesSpreadSheet sheet(x, &wf());
    EXPECT_EQ(sheet.kindCode(), 3);
    // The rows outside the sample still count: 21 rows plus 5 observations. They are hidden by a
    // flag and not removed.
    EXPECT_EQ(sheet.rowCount(), 26);
    EXPECT_EQ(sheet.title().toStdString(), "X");
    // The sample 2002 to 2003 is observations 1 and 2, so the rows of 0, 3 and 4 must carry the
    // hidden flag.
    for (int obs = 0; obs < 5; ++obs)
        EXPECT_EQ((sheet.rowFlags(21 + obs) & rowHidden) != 0, obs == 0 || obs >= 3) << obs;
    EXPECT_TRUE(sheet.isLive());
    EXPECT_EQ(textOf(sheet, 0, 22), "2002");
    // The sheet reads the series when asked.
    x.storage()[1] = 111;
    // The level was changed behind the sheet, with no refresh in between, and the next read has to
    // show it.
    EXPECT_DOUBLE_EQ(numberOf(sheet, 1, 22), 111);
    // Typed text goes through the lenient number and the display units.
    EXPECT_TRUE(sheet.setCString(1, 23, "$1,234.5"));
    EXPECT_DOUBLE_EQ(x.storage()[2], 1234.5);
    EXPECT_TRUE(sheet.setCString(1, 23, "n/a"));
    EXPECT_TRUE(isNA(x.storage()[2]));
    sheet.setDisplayTransform(unitPeriodPercent);
    EXPECT_EQ(sheet.title().toStdString(), "% Change X");
    // The level was left at NA by the text typed before. It needs a number again, because the
    // percentage change of the next row is taken from it.
    x.storage()[2] = 120;
    // Row 24 is observation 3, which the sample hides. Its cell still answers and takes edits, as
    // hiding affects the row flags only.
    EXPECT_NEAR(numberOf(sheet, 1, 24), 100.0 * (130.0 / 120.0 - 1.0), 1e-9);
    // 10% on 120 is 132; the next level keeps its change of 140 / 130.
    EXPECT_TRUE(sheet.setCString(1, 24, "10"));
    // Observation 4 becomes 132 x 140 / 130, about 142.15, so that it still lies the same
    // percentage above observation 3.
    expectLevels(levels(x, 5), {100, 111, 120, 132, 132.0 * 140.0 / 130.0}, "percent edit");
    EXPECT_NEAR(numberOf(sheet, 1, 24), 10.0, 1e-9);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// The letters change single bits of the flags byte: T sets the transposed bit, N hides the labels
// and L shows them, S limits the rows to the sample and A lifts that limit. The byte then has to
// survive a save and a load.
TEST_F(SpreadSheetTest, SheetLettersSetTheMatrixDisplayFlagsAndSurviveSaving)
{
    ASSERT_TRUE(run("CREATE X A 2001 2003"));
    auto *m = new Matrix(2, 3);
    ASSERT_TRUE(m->rename(vstring("M"), true, true));
    m->setOptionByte(0, 0);
    struct Case {
        std::vector<const char *> letters;
        int first;
        int expected;
    };
    const Case cases[] = {
        {{"T"}, 0, sheetTransposed},
        {{"N", "S"}, 0, sheetTransposed | sheetLabelsHidden | sheetSampleRowsOnly},
        {{"L", "A", "X"}, 0, sheetTransposed},
        // Only three options count; freeze mode starts one later.
        {{"B", "C", "D", "N"}, 0, sheetTransposed},
        {{"T1", "N"}, 1, sheetTransposed | sheetLabelsHidden},
    };
    // The matrix is not reset between the cases, so each starts from the flags left by the one
    // before and the order of the table matters. The second case, for example, expects the
    // transposed bit that the first one set.
    for (const Case &c : cases) {
        // A fresh interpreter keeps the option letters of a longer case from leaking into a
        // shorter one.
        CommandInterpreter interpreter;
        for (std::size_t i = 0; i < c.letters.size(); ++i)
            interpreter.options[i] = vstring(c.letters[i]);
        applyMatrixDisplayOptions(interpreter, *m, c.first);
        EXPECT_EQ(m->optionByte(0), c.expected) << c.letters.front();
    }
    ASSERT_TRUE(run(("SAVE " + pathOf("flags.zf1").toStdString()).c_str()));
    ASSERT_TRUE(run(("LOAD " + pathOf("flags.zf1").toStdString()).c_str()));
    // The matrix is looked up by name after the load, as the check concerns the object read from
    // the file and not the one behind the old pointer.
    const auto *loaded = dynamic_cast<nobject *>(wf().findObject(vstring("M"), typeMatrix, false));
    ASSERT_NE(loaded, nullptr);
    // Expects the flags left by the last case of the table, so a case added at its end changes
    // this line too.
    EXPECT_EQ(loaded->optionByte(0), sheetTransposed | sheetLabelsHidden);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// Dialog tests on an annual series 1 to 5. The answers are queued beforehand, so a test must call
// answer before the step that opens the dialog.
class InsertDeleteTest : public SpreadSheetTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because making the series already runs a command.
        SpreadSheetTest::SetUp();
        x = &seriesIn("CREATE X A 2001 2005", {1, 2, 3, 4, 5});
        // With the label rows hidden, the first data row follows the header directly on the
        // screen; the current-cell test counts its display rows on that basis.
        x->setOptionByte(0, sheetLabelsHidden);
    }
    // Queues one run of the dialog: the choice, the typed date (none: the
    // date offered) and the button.
    static void answer(bool insert, const char *date, int button)
    {
        platform::DialogScript &script = platform::scriptedDialogs().script("InsDel");
        // Sets both choices explicitly, 870 for insert and 871 for delete, so the outcome does not
        // depend on which one the dialog offers at the start.
        script.check(insert ? 870 : 871).check(insert ? 871 : 870, false);
        // Leaving the date field alone is a case of its own: the dialog then acts on the date of
        // the observation it was opened at.
        if (date)
            script.type(872, date);
        script.press(button);
    }

    series *x = nullptr;
};

// Inserting pushes later values down and loses the last one; deleting pulls them up and leaves NA
// at the end. Deleting at observation 2 of 1, 2, 3, 4, 5 gives 1, 2, 4, 5, NA.
TEST_F(InsertDeleteTest, ScriptedInsertsAndDeletes)
{
    struct Case {
        bool insert;
        const char *date;
        int button;
        int observation; // where the sheet opens the dialog
        std::vector<double> expected;
        bool moved;
    };
    const Case cases[] = {
        // At the last observation: NA there, nothing else lost.
        {true, "2005", 1, 4, {1, 2, 3, 4, NA}, true},
        // At the first: everything up one, NA at the end.
        {false, "2001", 1, 0, {2, 3, 4, 5, NA}, true},
        // The first observation is offered by its date, so OK alone acts there.
        {true, nullptr, 1, 0, {NA, 1, 2, 3, 4}, true},
        {false, nullptr, 1, 2, {1, 2, 4, 5, NA}, true},
        // Cancel, and dates outside the range, change nothing.
        {true, "2003", 2, 2, {1, 2, 3, 4, 5}, false},
        {true, "2009", 1, 2, {1, 2, 3, 4, 5}, false},
        {false, "1990", 1, 2, {1, 2, 3, 4, 5}, false},
        // A date that does not parse shows its error and changes nothing.
        {true, "20x1", 1, 2, {1, 2, 3, 4, 5}, false},
    };
    for (const Case &c : cases) {
        const std::string what =
            std::string(c.date ? c.date : "(offered)") + " button " + std::to_string(c.button);
        // Puts the levels back to 1 to 5, since the previous case may have moved them.
        for (int obs = 0; obs < 5; ++obs)
            x->storage()[obs] = obs + 1.0;
        SeriesSpreadSheet sheet(*x, &wf());
        answer(c.insert, c.date, c.button);
        EXPECT_EQ(sheet.runInsertDeleteDialog(c.observation), c.moved) << what;
        // This holds for the date that does not parse as well: its error has been shown by now and
        // must not stay pending for the next command.
        EXPECT_FALSE(errorPending()) << what;
        expectLevels(levels(*x, 5), c.expected, what);
    }
}

TEST_F(InsertDeleteTest, CurrentCellOpensTheDialogAtItsObservation)
{
    SeriesSpreadSheet sheet(*x, &wf());
    // Label rows hidden: display row 3 is table row 23, observation 2 (2003).
    answer(false, nullptr, 1);
    // The position is passed by reference and counts display rows, so the 20 hidden label rows
    // have to be added back to reach the table row.
    int col = 1;
    int row = 3;
    sheet.adjustCurrentCell(col, row);
    expectLevels(levels(*x, 5), {1, 2, 4, 5, NA}, "delete at the current cell");
}

TEST_F(InsertDeleteTest, EachSeriesOfAGroupMovesOnce)
{
    auto *y = new series(vstring("Y"), true, true);
    for (int obs = 0; obs < 5; ++obs)
        y->storage()[obs] = 10.0 * (obs + 1);
    series_list group;
    // X is listed twice and once more as a lag, giving 4 entries over two stored series. If every
    // entry were moved, X would end as 1, NA, NA, NA, 2 instead of having one NA inserted.
    group.addNameList(vstring("X X(-1) Y X"), false, true, 1, false, false);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(group.count(), 4);
    EXPECT_TRUE(insertOrDeleteObservation(group, 1, true));
    expectLevels(levels(*x, 5), {1, NA, 2, 3, 4}, "X");
    expectLevels(levels(*y, 5), {10, NA, 20, 30, 40}, "Y");
    // Observation 5 is one past the last index, 4, so nothing is moved and the answer is false.
    EXPECT_FALSE(insertOrDeleteObservation(group, 5, false));
    expectLevels(levels(*x, 5), {1, NA, 2, 3, 4}, "X after an observation outside");
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// Builds residual tables from plain lists. Table row r shows observation r - 1, because row 0
// holds the headers.
class ResidTableTest : public SpreadSheetTest {
protected:
    // A residual table over annual 2001-2006 with the residuals, the actual
    // values 10 + obs, the observations left out of the sample and S.
    std::unique_ptr<ResidTable> table(std::initializer_list<double> residuals,
                                      std::initializer_list<int> excluded, double s)
    {
        EXPECT_TRUE(run("CREATE X A 2001 2006"));
        auto used = std::make_unique<sample>(-1, nullptr);
        // Only the listed observations are switched off; the rest keep the state the new sample
        // starts with.
        for (int obs : excluded)
            used->setFlag(obs, false);
        auto resid = std::make_unique<series>();
        auto actual = std::make_unique<series>();
        int obs = 0;
        for (double value : residuals) {
            resid->storage()[obs] = value;
            actual->storage()[obs] = 10.0 + obs;
            ++obs;
        }
        // The sample and both series are handed over to the table, so the local pointers are empty
        // after this.
        return std::make_unique<ResidTable>(std::move(used), std::move(resid), std::move(actual), s,
                                            &wf());
    }
    static const graphCell &bar(ResidTable &t, int row)
    {
        // The cast is dereferenced without a check, so the row must have a plot cell. A row whose
        // residual is NA has none.
        return *dynamic_cast<graphCell *>(t.getCell(4, row));
    }
};

// Positions are cut to whole numbers, not rounded: with M = 4 and S = 2 the scale is 29.125, and
// the bands at 70.25 and 186.75 become 70 and 186. When S and the residuals are all 0 the scale is
// 0, which avoids dividing by M and puts every point on the centre.
TEST_F(ResidTableTest, ScaleAndBandsByCase)
{
    struct Case {
        const char *what;
        std::initializer_list<double> residuals;
        double s;
        double scale;
        double offset;
        int minusBand;
        int plusBand;
        int point; // mark 0 of the first row
    };
    // M = max(S, |e|): scale 233 / 2M puts -M at 12, +M at 245 and 0 at 128.5.
    const Case cases[] = {
        {"zero residuals, S 0.5", {0, 0, 0, 0, 0, 0}, 0.5, 233.0, 128.5, 12, 245, 128},
        {"S NA: bands on the centre", {2, -1, 0, 0, 0, 0}, NA, 58.25, 128.5, 128, 128, 245},
        {"every residual 0, no S", {0, 0, 0, 0, 0, 0}, 0.0, 0.0, 128.5, 128, 128, 128},
        {"residual beyond S", {-4, 1, 0, 0, 0, 0}, 2.0, 29.125, 128.5, 70, 186, 12},
    };
    for (const Case &c : cases) {
        auto t = table(c.residuals, {}, c.s);
        EXPECT_DOUBLE_EQ(t->plotScale(), c.scale) << c.what;
        EXPECT_DOUBLE_EQ(t->plotOffset(), c.offset) << c.what;
        const graphCell &first = bar(*t, 1);
        // Marks 3 to 5 are the same in every case; only the bands in marks 6 and 7 and the point
        // in mark 0 follow the data.
        EXPECT_EQ(first.mark(3), 128) << c.what;
        EXPECT_EQ(first.mark(4), 0) << c.what;
        EXPECT_EQ(first.mark(5), 253) << c.what;
        EXPECT_EQ(first.mark(6), c.minusBand) << c.what;
        EXPECT_EQ(first.mark(7), c.plusBand) << c.what;
        EXPECT_EQ(first.mark(0), c.point) << c.what;
    }
}

TEST_F(ResidTableTest, RowsCellsAndNeighbourMarks)
{
    // Observation 2 (2003) is out of the sample, observation 4's residual is NA.
    auto t = table({1, -1, 3, 0.5, NA, 2}, {2}, 1.0);
    EXPECT_EQ(t->kindCode(), 6);
    EXPECT_EQ(t->columnCount(), 5);
    EXPECT_EQ(t->rowCount(), 7);
    // Indexed by table row. Row 3 is the excluded observation 2, and the header and the last row
    // carry the rule.
    const int expectedFlags[] = {rowSingleRule, 0, 0, rowHidden, 0, 0, rowSingleRule};
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(t->rowFlags(row), expectedFlags[row]) << row;
    // M ignores the excluded 3: max(1, 1, 0.5, 2) = 2, scale 58.25.
    EXPECT_DOUBLE_EQ(t->plotScale(), 58.25);
    EXPECT_EQ(textOf(*t, 4, 0), "Residual Plot");
    EXPECT_EQ(textOf(*t, 0, 2), "2002");
    EXPECT_DOUBLE_EQ(numberOf(*t, 1, 2), 11.0);
    EXPECT_DOUBLE_EQ(numberOf(*t, 2, 2), 12.0); // 11 - (-1)
    EXPECT_DOUBLE_EQ(numberOf(*t, 3, 2), -1.0);
    // The fitted value is the actual less the residual, so an NA residual makes it NA although the
    // actual value is known.
    EXPECT_TRUE(isNA(numberOf(*t, 2, 5)));
    EXPECT_EQ(t->getCell(4, 5), nullptr); // NA residual: no plot cell
    // Neighbours: positions of e(t-1) and e(t+1), unset at the ends and next to the NA.
    EXPECT_EQ(bar(*t, 1).mark(8), barMarkUnset);
    // Mark 8 looks back and mark 9 ahead. Row 1 has no earlier observation, and its next residual
    // is -1.
    EXPECT_EQ(bar(*t, 1).mark(9), t->plotPosition(-1));
    EXPECT_EQ(bar(*t, 2).mark(8), t->plotPosition(1));
    EXPECT_EQ(bar(*t, 4).mark(9), barMarkUnset);
    EXPECT_EQ(bar(*t, 6).mark(8), barMarkUnset);
    EXPECT_EQ(bar(*t, 6).mark(9), barMarkUnset);
    EXPECT_EQ(t->plotPosition(2), 245);
    EXPECT_EQ(t->plotPosition(-2), 12);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// An edit in a sheet has to reach the series computed from the edited one, and only where the
// formula uses the changed observation.
TEST_F(SpreadSheetTest, EditsReachAutoSeriesAtTheirObservationsOnly)
{
    // Installed before the formula series is made, as its values are computed from the text of the
    // expression.
    installExpressionServices();
    series &x = seriesIn("CREATE U 10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    x.setOptionByte(0, sheetLabelsHidden);
    auto formula = std::make_unique<series>(2, vstring("X*2+X(-1)"));
    ASSERT_FALSE(errorPending());
    EXPECT_DOUBLE_EQ(formula->storage()[5], 6 * 2 + 5.0);
    // Overwrites the computed values with a marker, so that any observation recomputed later
    // stands out and the untouched ones can be recognised.
    for (int obs = 0; obs < 10; ++obs)
        formula->storage()[obs] = -1;
    SeriesSpreadSheet sheet(x, &wf());
    // Observation 5 of X becomes 7: the formula's observations 5 (7 x 2 + 5) and
    // 6 (7 x 2 + 7) are recomputed, no other.
    ASSERT_TRUE(sheet.setCString(1, 21 + 5, "7"));
    expectLevels(levels(*formula, 10), {-1, -1, -1, -1, -1, 19, 21, -1, -1, -1}, "formula");
    // The formula's own sheet is read-only.
    SeriesSpreadSheet readOnly(*formula, &wf());
    EXPECT_EQ(readOnly.cellFlags(1, 21 + 2) & cellReadOnly, cellReadOnly);
    // The refusal must also leave the storage alone, which is why the marker is checked once more
    // afterwards.
    EXPECT_FALSE(readOnly.setCString(1, 21 + 2, "5"));
    EXPECT_DOUBLE_EQ(formula->storage()[2], -1);
}

} // namespace
} // namespace zolvin
