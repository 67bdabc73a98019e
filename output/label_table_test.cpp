// label_table_test.cpp: the label view of a series: its rows as a user reads them, and that
// an object's LABEL procedure shows it.
#include "output/label_table.h"

#include "command/command_interpreter.h"
#include "core/objects/nobject.h"
#include "core/objects/object_label.h"
#include "core/settings/zolvin_ini.h"
#include "numeric/matrix/matrix.h"
#include "output/dense_table.h"
#include "output/output_test_fixtures_internal.h"
#include "output/print_test_fixtures_internal.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::string textAt(DenseTable &table, int col, int row)
{
    return table.cellText(col, row, false).value_or(vstring()).toStdString();
}

TEST_F(OutputWorkfileTest, TheLabelViewListsNameFieldsRemarksAndHistory)
{
    ASSERT_TRUE(executeCommandText(vstring("create u 5")));
    auto *x = dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring("RESID"), 0, false));
    ASSERT_NE(x, nullptr);
    x->setLabelField(labelDescription, vstring("Household consumption"));
    x->setLabelField(labelUnits, vstring("dollars"));
    x->appendRemark(vstring("first remark"));
    x->appendRemark(vstring("second remark"));
    x->appendHistory(vstring("Modified: 1 5 // resid = 1"));
    DenseTable *table = makeLabelTable(*x);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->rowCount(), 23);
    EXPECT_EQ(textAt(*table, 0, 0), "Series Description");
    // Captions and values, row by row.
    const struct {
        int row;
        const char *caption;
        const char *value;
    } rows[] = {{1, "Name: ", "RESID"},
                {2, "Display Name: ", ""},
                {4, "Description: ", "Household consumption"},
                {5, "Source: ", ""},
                {6, "Units: ", "dollars"},
                {7, "Remarks: ", "first remark"},
                {8, "", "second remark"},
                {9, "", ""},
                {10, "History: ", "Modified: 1 5 // resid = 1"},
                {11, "", ""}};
    for (const auto &expected : rows) {
        EXPECT_EQ(textAt(*table, 0, expected.row), expected.caption) << expected.row;
        EXPECT_EQ(textAt(*table, 1, expected.row), expected.value) << expected.row;
    }
    EXPECT_EQ(textAt(*table, 0, 3), "Last Update: ");
    EXPECT_EQ(textAt(*table, 1, 3).rfind("Last updated: ", 0), 0u) << textAt(*table, 1, 3);
    EXPECT_EQ(table->columnWidth(0), 130);
    delete table;
}

TEST_F(OutputWorkfileTest, CellsTypedIntoTheLabelViewReachTheObject)
{
    ASSERT_TRUE(executeCommandText(vstring("create u 5")));
    nobject *x = new series(vstring("CONS"), true, true); // the workfile holds it
    ASSERT_FALSE(errorPending());
    x->appendRemark(vstring("first remark"));
    x->appendRemark(vstring("second remark"));
    x->appendHistory(vstring("made by hand"));
    std::unique_ptr<DenseTable> table(makeLabelTable(*x));
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->editable());
    currentWorkfile()->setModified(false);
    // Each edit in turn, then the object's field and the row as the view shows it again.
    const struct {
        int col;
        int row;
        const char *typed;
        int field; // -1: the name; -2: note line `line`
        int line;
        const char *expected;
        int shownRow;
    } edits[] = {
        {1, 1, "spending", -1, 0, "SPENDING", 1},
        {1, 2, "Real spending", labelDisplayName, 0, "Real spending", 2},
        {1, 4, "Household consumption", labelDescription, 0, "Household consumption", 4},
        {1, 5, "Survey", labelSource, 0, "Survey", 5},
        {1, 6, "dollars", labelUnits, 0, "dollars", 6},
        {0, 4, "typed into a caption", labelDescription, 0, "Household consumption", 4},
        {1, 8, "second, revised", -2, 1, "second, revised", 8},
        // The separator row takes a new remark: the history moves down one row.
        {1, 9, "third remark", -2, 2, "third remark", 9},
        {1, 7, "", -2, 0, "second, revised", 7},
    };
    for (const auto &edit : edits) {
        SCOPED_TRACE(edit.typed);
        EXPECT_TRUE(table->setCString(edit.col, edit.row, edit.typed) || edit.col == 0);
        EXPECT_FALSE(errorPending());
        const vstring now = edit.field == -1   ? vstring(x->name())
                            : edit.field == -2 ? x->noteLine(edit.line)
                                               : x->labelField(edit.field);
        EXPECT_EQ(now.toStdString(), edit.expected);
        EXPECT_EQ(textAt(*table, 1, edit.shownRow), edit.expected);
    }
    EXPECT_EQ(table->modifiedFlag(), 3);
    EXPECT_TRUE(currentWorkfile()->isModified());
    // Two remarks, the separator, then the history with its caption.
    EXPECT_EQ(textAt(*table, 1, 8), "third remark");
    EXPECT_EQ(textAt(*table, 0, 10), "History: ");
    EXPECT_EQ(textAt(*table, 1, 10), "made by hand");
    // The last-update row is read only; the title row retitles the view.
    const vstring updated = x->labelField(labelLastUpdated);
    EXPECT_TRUE(table->setCString(1, 3, "yesterday"));
    EXPECT_EQ(x->labelField(labelLastUpdated), updated);
    EXPECT_TRUE(table->setCString(0, 0, "Spending at a glance"));
    EXPECT_EQ(textAt(*table, 0, 0), "Spending at a glance");
}

TEST_F(OutputWorkfileTest, ARefusedNameInTheLabelViewKeepsTheOldOne)
{
    ASSERT_TRUE(executeCommandText(vstring("create u 5")));
    auto *x = dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring("RESID"), 0, false));
    ASSERT_NE(x, nullptr);
    std::unique_ptr<DenseTable> table(makeLabelTable(*x));
    ASSERT_NE(table, nullptr);
    // A name starting with a digit breaks the name rule: error 17 is shown at once, not left
    // pending.
    platform::scriptedQuestions().clearAsked();
    EXPECT_TRUE(table->setCString(1, 1, "1abc"));
    EXPECT_FALSE(errorPending());
    const std::vector<platform::Question> &asked = platform::scriptedQuestions().asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].templateName, "ErrorBox");
    EXPECT_NE(asked[0].text.find("1ABC"), std::string::npos) << asked[0].text;
    EXPECT_NE(asked[0].text.find("is an illegal or reserved name"), std::string::npos)
        << asked[0].text;
    EXPECT_EQ(std::string(x->name()), "RESID");
    EXPECT_EQ(textAt(*table, 1, 1), "RESID");
}

TEST_F(OutputWorkfileTest, APrintedLabelViewLeavesOutTheEmptyRowsAtTheBottom)
{
    ASSERT_TRUE(executeCommandText(vstring("create u 5")));
    nobject *x = new series(vstring("CONS"), true, true);
    x->appendRemark(vstring("only remark"));
    std::unique_ptr<DenseTable> table(makeLabelTable(*x));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(
        zolvinIni().writeString(SettingsSection::printers, SettingsKey::printer, "PDF file"));
    ASSERT_TRUE(zolvinIni().writeString(SettingsSection::printers, SettingsKey::driver, "PDF"));
    ASSERT_TRUE(zolvinIni().writeString(SettingsSection::printers, SettingsKey::port, "file"));
    installPrintJobMaker(makeRecordingPrintJob);
    table->print(vstring("CONS"), false, nullptr);
    installPrintJobMaker(nullptr);
    ASSERT_FALSE(errorPending());
    ASSERT_TRUE(recordedPrintJob && recordedPrintJob->finished());
    // 23 rows, the remark in row 7: rows 8-22 are empty and not printed: nothing below the
    // remark, and the frame closes under its line.
    const std::vector<platform::DrawCommand> &page = recordedPrintJob->pages().front();
    int remarkY = -1;
    int lowest = 0;
    for (const platform::DrawCommand &command : page) {
        if (command.kind != platform::DrawKind::text)
            continue;
        lowest = std::max(lowest, command.points[0].y);
        if (command.text.find("only remark") != std::string::npos)
            remarkY = command.points[0].y;
    }
    ASSERT_GE(remarkY, 0);
    EXPECT_EQ(lowest, remarkY);
    // The text column, 256 characters wide, is narrowed to the page: the remark starts on it.
    for (const platform::DrawCommand &command : page) {
        if (command.kind == platform::DrawKind::text)
            EXPECT_LT(command.points[0].x, 4800);
    }
    // Printed, the value column is 650 tenths beside the caption column's 130: the table's rule
    // runs across both, and the values start where the first sixth (130 / 780) of it ends (a
    // little right of it: the cell's margin).
    int ruleLeft = -1;
    int ruleRight = -1;
    int valueX = -1;
    for (const platform::DrawCommand &command : page) {
        if (command.kind == platform::DrawKind::line && ruleLeft < 0) {
            ruleLeft = std::min(command.points[0].x, command.points[1].x);
            ruleRight = std::max(command.points[0].x, command.points[1].x);
        }
        if (command.kind == platform::DrawKind::text && command.text == "CONS")
            valueX = command.points[0].x;
    }
    ASSERT_GT(ruleRight, ruleLeft);
    ASSERT_GT(valueX, ruleLeft);
    const double share = double(valueX - ruleLeft) / double(ruleRight - ruleLeft);
    EXPECT_NEAR(share, 130.0 / 780.0, 0.015) << valueX << " in " << ruleLeft << "-" << ruleRight;
    // The view on screen is as it was.
    EXPECT_EQ(table->rowFlags(22), 0);
    EXPECT_EQ(table->columnWidth(1), 2560);
    recordedPrintJob.reset();
}

TEST_F(OutputWorkfileTest, TheLabelViewIsTitledByTheTypeAndNamesAnUnnamedObjectUntitled)
{
    ASSERT_TRUE(executeCommandText(vstring("create u 5")));
    nobject *named = new series(vstring("GDP"), true, true); // the workfile holds it
    series unnamed;
    Matrix matrix(2, 2);
    const struct {
        nobject *object;
        const char *title;
        const char *name;
    } cases[] = {{named, "Series Description", "GDP"},
                 {&unnamed, "Series Description", "Untitled"},
                 {&matrix, "Matrix Description", "Untitled"}};
    for (const auto &c : cases) {
        std::unique_ptr<DenseTable> table(makeLabelTable(*c.object));
        ASSERT_NE(table, nullptr) << c.title;
        EXPECT_EQ(textAt(*table, 0, 0), c.title);
        EXPECT_EQ(textAt(*table, 1, 1), c.name);
    }
}

} // namespace
} // namespace zolvin
