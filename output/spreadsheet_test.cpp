// spreadsheet_test.cpp: the display units of series, the live matrix and series sheets (layouts,
// cells, edits written back through the units) and the insert/delete-observation dialog.
#include "output/spreadsheet.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "command/object_output_commands.h"
#include "numeric/matrix/matrix.h"
#include "output/display_units.h"
#include "output/output_test_fixtures_internal.h"
#include "output/sheet_dialogs.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <memory>

namespace zolvin {
namespace {

const double NA = naValue;

class SpreadSheetTest : public OutputWorkfileTest {
protected:
    // A workfile of the frequency and range, and the series X holding the values.
    series &seriesIn(const char *create, std::initializer_list<double> values)
    {
        EXPECT_TRUE(run(create));
        auto *made = new series(vstring("X"), true, true);
        int obs = 0;
        for (double value : values)
            made->storage()[obs++] = value;
        return *made;
    }
    static workfile &wf() { return *currentWorkfile(); }
    static series *named(const char *name)
    {
        return dynamic_cast<series *>(wf().findObject(vstring(name), typeSeries, false));
    }
    static std::vector<double> levels(const series &values, int count)
    {
        return {values.storage(), values.storage() + count};
    }
    static std::string textOf(Table &table, int col, int row)
    {
        const auto text = table.cellText(col, row, false);
        return text ? text->toStdString() : std::string();
    }
    static double numberOf(Table &table, int col, int row)
    {
        auto *number = dynamic_cast<numCell *>(table.getCell(col, row));
        return number ? number->value() : NA;
    }
};

void expectLevels(const std::vector<double> &actual, const std::vector<double> &expected,
                  const std::string &what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (isNA(expected[i]))
            EXPECT_TRUE(isNA(actual[i])) << what << " at " << i;
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
    }
}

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
        const std::string what = std::string(c.create) + " code " + std::to_string(c.code) +
                                 " obs " + std::to_string(c.obs);
        if (isNA(c.expected))
            EXPECT_TRUE(isNA(shown)) << what;
        else
            EXPECT_NEAR(shown, c.expected, 1e-9) << what;
    }
    const std::pair<int, const char *> suffixes[] = {{64, " (dif)"},   {128, " (year dif)"},
                                                     {4, " (% ch.)"},  {16, " (% ch. a.r.)"},
                                                     {8, " (year % ch.)"}, {0, ""}, {32, ""}};
    for (const auto &[bit, suffix] : suffixes)
        EXPECT_EQ(displayUnitSuffix(bit).toStdString(), suffix) << bit;
    EXPECT_TRUE(isDifferenceUnit(2));
    EXPECT_FALSE(isDifferenceUnit(3));
    EXPECT_TRUE(isPercentUnit(5));
    EXPECT_FALSE(isPercentUnit(0));
}

TEST_F(SpreadSheetTest, StoringEditedValuesRelevelsTheSeries)
{
    struct Case {
        const char *create;
        std::initializer_list<double> values;
        int code;
        int obs;
        double typed;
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
    m->setOptionByte(0, 0);
    MatrixTable sheet(m, &wf(), 120);
    EXPECT_EQ(sheet.columnCount(), 3);
    EXPECT_EQ(sheet.rowCount(), 24);
    EXPECT_EQ(sheet.kindCode(), 4);
    EXPECT_EQ(textOf(sheet, 1, 0), "C1");
    EXPECT_EQ(textOf(sheet, 2, 0), "C2");
    EXPECT_EQ(textOf(sheet, 0, 21), "R1");
    EXPECT_EQ(textOf(sheet, 0, 23), "R3");
    EXPECT_EQ(sheet.getCell(0, 0), nullptr);
    EXPECT_EQ(sheet.getCell(3, 21), nullptr);
    // Without a label, row 1 holds the last-updated line (read-only) and row 2
    // stays open for typing the first line; the rest are hidden.
    int visibleLabelRows = 0;
    for (int row = 1; row <= 20; ++row)
        visibleLabelRows += (sheet.rowFlags(row) & rowHidden) ? 0 : 1;
    EXPECT_EQ(sheet.rowFlags(1), rowSpanning);
    EXPECT_EQ(sheet.cellFlags(1, 1) & cellReadOnly, cellReadOnly);
    // Typed into element (row 2, column 1); letters give NA.
    EXPECT_TRUE(sheet.setCString(1, 22, "$1,234.5"));
    EXPECT_DOUBLE_EQ(*m->elementAddress(0, 1), 1234.5);
    EXPECT_TRUE(sheet.setCString(2, 23, "abc"));
    EXPECT_TRUE(isNA(*m->elementAddress(1, 2)));
    EXPECT_FALSE(sheet.setCString(0, 22, "5"));
    EXPECT_FALSE(sheet.setCString(1, 0, "5"));
    // A typed label line opens the row under it.
    EXPECT_TRUE(sheet.setCString(1, 2, "wages"));
    EXPECT_EQ(sheet.rowFlags(3), rowSpanning);
    EXPECT_EQ(sheet.rowFlags(4), rowHidden);
    EXPECT_EQ(sheet.modifiedFlag(), 3);
    EXPECT_EQ(visibleLabelRows, 2);
}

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
    EXPECT_DOUBLE_EQ(hidden.columnFormat(3), -9.0);
    hidden.resize(0, 0, 120);
    EXPECT_DOUBLE_EQ(hidden.columnFormat(2), 8.2);
}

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
            EXPECT_TRUE(sheet.isCellEmpty(col, 21, true)) << c.create;
            EXPECT_EQ(sheet.cellFlags(col, 21) & cellReadOnly, cellReadOnly) << c.create;
        }
        EXPECT_DOUBLE_EQ(numberOf(sheet, c.offset + 1, 21), 1.0) << c.create;
        EXPECT_EQ(sheet.cellObservation(1, 22), c.columns - 1 - c.offset) << c.create;
        // Sample rows only unwraps first.
        sheet.hideRowsOutsideSample();
        EXPECT_EQ(sheet.columnCount(), 2) << c.create;
        EXPECT_FALSE(sheet.isTransposed()) << c.create;
        EXPECT_EQ(x.optionByte(0), sheetSampleRowsOnly | sheetLabelsHidden) << c.create;
    }
}

TEST_F(SpreadSheetTest, SeriesSheetShowsTheSampleAndStoresTypedValues)
{
    series &x = seriesIn("CREATE X A 2001 2005", {100, 110, 120, 130, 140});
    ASSERT_TRUE(run("SMPL 2002 2003"));
    x.setOptionByte(0, sheetSampleRowsOnly | sheetLabelsHidden);
    SeriesSpreadSheet sheet(x, &wf());
    EXPECT_EQ(sheet.kindCode(), 3);
    EXPECT_EQ(sheet.rowCount(), 26);
    EXPECT_EQ(sheet.title().toStdString(), "X");
    for (int obs = 0; obs < 5; ++obs)
        EXPECT_EQ((sheet.rowFlags(21 + obs) & rowHidden) != 0, obs == 0 || obs >= 3) << obs;
    EXPECT_TRUE(sheet.isLive());
    EXPECT_EQ(textOf(sheet, 0, 22), "2002");
    // The sheet reads the series when asked.
    x.storage()[1] = 111;
    EXPECT_DOUBLE_EQ(numberOf(sheet, 1, 22), 111);
    // Typed text goes through the lenient number and the display units.
    EXPECT_TRUE(sheet.setCString(1, 23, "$1,234.5"));
    EXPECT_DOUBLE_EQ(x.storage()[2], 1234.5);
    EXPECT_TRUE(sheet.setCString(1, 23, "n/a"));
    EXPECT_TRUE(isNA(x.storage()[2]));
    sheet.setDisplayTransform(unitPeriodPercent);
    EXPECT_EQ(sheet.title().toStdString(), "% Change X");
    x.storage()[2] = 120;
    EXPECT_NEAR(numberOf(sheet, 1, 24), 100.0 * (130.0 / 120.0 - 1.0), 1e-9);
    // 10% on 120 is 132; the next level keeps its change of 140 / 130.
    EXPECT_TRUE(sheet.setCString(1, 24, "10"));
    expectLevels(levels(x, 5), {100, 111, 120, 132, 132.0 * 140.0 / 130.0}, "percent edit");
    EXPECT_NEAR(numberOf(sheet, 1, 24), 10.0, 1e-9);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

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
    for (const Case &c : cases) {
        CommandInterpreter interpreter;
        for (std::size_t i = 0; i < c.letters.size(); ++i)
            interpreter.options[i] = vstring(c.letters[i]);
        applyMatrixDisplayOptions(interpreter, *m, c.first);
        EXPECT_EQ(m->optionByte(0), c.expected) << c.letters.front();
    }
    ASSERT_TRUE(run(("SAVE " + pathOf("flags.zf1").toStdString()).c_str()));
    ASSERT_TRUE(run(("LOAD " + pathOf("flags.zf1").toStdString()).c_str()));
    const auto *loaded = dynamic_cast<nobject *>(wf().findObject(vstring("M"), typeMatrix, false));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->optionByte(0), sheetTransposed | sheetLabelsHidden);
}

} // namespace
} // namespace zolvin
