// table_statement_tables_test.cpp: the frozen tables behind the statement language's tables:
// a table assigned to a table, and a table shown as text.
#include "output/table_statement_tables.h"

#include "command/statement/table_statements.h"
#include "output/dense_table.h"
#include "output/output_test_fixtures_internal.h"
#include "workfile/store/workfile_io.h"

#include <memory>

namespace zolvin {
namespace {

class StatementTables : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        installTableStatementTables();
        ASSERT_TRUE(run("CREATE T U 5"));
    }
    void TearDown() override
    {
        installTableStatementHook(nullptr);
        OutputWorkfileTest::TearDown();
    }
    // A new table of the hook, named into the current workfile.
    nobject *namedTable(const char *name, int rows, int columns)
    {
        nobject *made = tableStatementHook().makeTable(rows, columns);
        EXPECT_NE(made, nullptr);
        if (made && !made->rename(vstring(name), true, true)) {
            delete made;
            return nullptr;
        }
        return made;
    }
    static vstring cellOf(const char *name, int row, int column)
    {
        object *found = currentWorkfile()->findObject(vstring(name), 0, false);
        auto *table = dynamic_cast<nobject *>(found);
        vstring text;
        if (!table || !tableStatementHook().cellText(*table, row, column, text))
            return vstring("(none)");
        return text;
    }
};

// The target's name now holds an independent copy of the source's cells,
// which a save and a load keep; the source is unchanged.
TEST_F(StatementTables, AssignedTableBecomesAFrozenCopyUnderTheTargetsName)
{
    nobject *source = namedTable("SRC", 2, 2);
    nobject *target = namedTable("DST", 1, 1);
    ASSERT_TRUE(source && target);
    TableStatementHook &tables = tableStatementHook();
    ASSERT_TRUE(tables.setCellText(*source, 0, 0, vstring("abc"), justifyNone));
    ASSERT_TRUE(tables.setCellNumber(*source, 1, 1, 3.14159, 8.2, justifyRight, -1));
    ASSERT_TRUE(tables.replaceWithFrozenCopy(*target, *source));
    target = nullptr; // destroyed by the replacement
    auto *copy = dynamic_cast<DenseSheet *>(currentWorkfile()->findObject("DST", 0, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(cellOf("DST", 0, 0), "abc");
    EXPECT_EQ(cellOf("DST", 1, 1), "3.14");
    ASSERT_TRUE(tables.setCellText(*copy, 0, 0, vstring("changed"), justifyNone));
    EXPECT_EQ(cellOf("SRC", 0, 0), "abc");

    ASSERT_TRUE(saveWorkfileToFile(*currentWorkfile(), pathOf("t.zf1"), false));
    std::unique_ptr<workfile> loaded(loadWorkfileFromFile(pathOf("t.zf1")));
    ASSERT_NE(loaded, nullptr) << errorMessageText().toStdString();
    auto *back = dynamic_cast<DenseSheet *>(loaded->findObject("DST", 0, false));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->getCell(0, 0), nullptr);
    EXPECT_EQ(back->getCell(0, 0)->text(false), vstring("changed"));
}

// A source that is no table is refused, and the target stays as it was.
TEST_F(StatementTables, ANonTableSourceLeavesTheTargetInPlace)
{
    nobject *target = namedTable("DST", 1, 1);
    ASSERT_NE(target, nullptr);
    auto *scalar = new Scalar(1.0);
    ASSERT_TRUE(scalar->rename(vstring("S"), true, true));
    EXPECT_FALSE(tableStatementHook().replaceWithFrozenCopy(*target, *scalar));
    EXPECT_EQ(errorCode(), errOperandType);
    clearError();
    EXPECT_EQ(currentWorkfile()->findObject("DST", 0, false), target);
}

TEST_F(StatementTables, ShownTableOpensATextWindow)
{
    nobject *table = namedTable("TB", 1, 2);
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(tableStatementHook().setCellText(*table, 0, 1, vstring("xyz"), justifyNone));
    const std::size_t before = platform::textWindows().size();
    ASSERT_TRUE(tableStatementHook().showTable(*table));
    const std::vector<platform::TextWindow *> windows = platform::textWindows();
    ASSERT_EQ(windows.size(), before + 1);
    EXPECT_EQ(windows.back()->title, "Table: TB");
    EXPECT_NE(windows.back()->text.find("xyz"), std::string::npos);
    platform::closeTextWindow(windows.back());
}

} // namespace
} // namespace zolvin
