// label_table_test.cpp: the label view of a series: its rows as a user reads them, and that
// an object's LABEL procedure shows it.
#include "output/label_table.h"

#include "command/command_interpreter.h"
#include "core/objects/nobject.h"
#include "core/objects/object_label.h"
#include "workfile/store/workfile.h"
#include "output/dense_table.h"
#include "output/output_test_fixtures_internal.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace zolvin
