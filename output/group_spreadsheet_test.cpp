// group_spreadsheet_test.cpp: the live group sheet over a small annual workfile: its layouts, the
// cells it reads, and the edits that write values, make new series and replace or rename members.
#include "output/group_spreadsheet.h"

#include "core/dates/sample.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/modification_stamp.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/expression_services.h"
#include "output/dense_table.h"
#include "output/group_def_screen.h"
#include "output/output_test_fixtures_internal.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "series/series_list.h"

#include <cmath>
#include <memory>
#include <string>

namespace zolvin {
namespace {

// An annual workfile 1990-1999 with X = 1..10, Y = 11..20 and W = 21..30,
// and the group G of the members asked for.
class GroupSheetTest : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        installExpressionServices();
        ASSERT_TRUE(run("CREATE A 1990 1999"));
        for (int k = 0; k < 3; ++k) {
            auto *made = new series(vstring(std::string(1, "XYW"[k])), true, true);
            for (int obs = 0; obs < 10; ++obs)
                made->storage()[obs] = 10.0 * k + obs + 1;
        }
    }
    static workfile &wf() { return *currentWorkfile(); }
    static series *named(const char *name)
    {
        return dynamic_cast<series *>(wf().findObject(vstring(name), typeSeries, false));
    }
    // A new group named G, G1, G2, ...
    static series_list &group(const char *members, int flags = 0)
    {
        auto *made = new series_list();
        made->addNameList(vstring(members), false, true, 1, false, false);
        static int madeCount = 0;
        const vstring name = madeCount == 0 ? vstring("G") : "G" + formatInt(madeCount);
        ++madeCount;
        EXPECT_TRUE(made->rename(name, true, true));
        made->setOptionByte(0, flags);
        return *made;
    }
    static std::string textOf(Table &table, int col, int row)
    {
        const auto text = table.cellText(col, row, false);
        return text ? text->toStdString() : std::string();
    }
    static double numberOf(Table &table, int col, int row)
    {
        auto *number = dynamic_cast<numCell *>(table.getCell(col, row));
        return number ? number->value() : -999;
    }
    // The questions asked, error boxes left out.
    static std::vector<platform::Question> asked()
    {
        std::vector<platform::Question> questions;
        for (const platform::Question &q : platform::scriptedQuestions().asked())
            if (q.templateName != "ErrorBox" && q.templateName != "BigErrorBox")
                questions.push_back(q);
        return questions;
    }
};

TEST_F(GroupSheetTest, LayoutsPlainTransposedAndSampleOnly)
{
    {
        series_list &g = group("X Y W");
        GroupSpreadSheet sheet(g, &wf(), false);
        // The sheet is the group's dependent view, so that the group's changes refresh it.
        ASSERT_NE(g.dependency(), nullptr);
        EXPECT_EQ(g.dependency()->currentView(), &sheet);
        EXPECT_EQ(sheet.columnCount(), 5);
        EXPECT_EQ(sheet.rowCount(), 11);
        EXPECT_EQ(textOf(sheet, 0, 0), "obs");
        EXPECT_EQ(textOf(sheet, 2, 0), "Y");
        EXPECT_EQ(textOf(sheet, 0, 3), "1992");
        EXPECT_DOUBLE_EQ(numberOf(sheet, 3, 10), 30);
        // The spare column: empty and editable.
        EXPECT_TRUE(sheet.isCellEmpty(4, 2, true));
        EXPECT_EQ(sheet.cellFlags(4, 2) & cellReadOnly, 0);
        EXPECT_EQ(sheet.cellFlags(0, 2) & cellReadOnly, cellReadOnly);
        EXPECT_EQ(sheet.columnWidth(1), 130);
        EXPECT_EQ(sheet.viewMenuIndex(), 16);
    }
    {
        GroupSpreadSheet sheet(group("X Y W", sheetTransposed), &wf(), false);
        EXPECT_EQ(sheet.columnCount(), 11);
        EXPECT_EQ(sheet.rowCount(), 5);
        EXPECT_EQ(sheet.columnWidth(1), 110);
        EXPECT_EQ(sheet.columnWidth(0), 130);
        EXPECT_EQ(textOf(sheet, 0, 1), "X");
        EXPECT_EQ(textOf(sheet, 2, 0), "1991");
        EXPECT_DOUBLE_EQ(numberOf(sheet, 2, 3), 22);
        // Transposing back takes effect at the next refresh.
        sheet.transpose();
        EXPECT_EQ(sheet.columnCount(), 11);
        EXPECT_TRUE(sheet.refresh(nullptr));
        EXPECT_EQ(sheet.columnCount(), 5);
        EXPECT_EQ(sheet.rowCount(), 11);
        EXPECT_EQ(group("Y").optionByte(0) & sheetTransposed, 0) << "a new group";
    }
    // A group that the sheet owns is shown plain, whatever its flags say.
    auto *owned = new series_list();
    owned->addNameList(vstring("X Y"), false, true, 1, false, false);
    owned->setOptionByte(0, sheetTransposed);
    GroupSpreadSheet ownedSheet(*owned, &wf(), true);
    EXPECT_EQ(ownedSheet.columnCount(), 4);
}

TEST_F(GroupSheetTest, SampleOnlyMapsShownRowsToObservations)
{
    ASSERT_TRUE(run("SMPL 1990 1991 1995 1999"));
    GroupSpreadSheet sheet(group("X Y W", sheetSampleRowsOnly), &wf(), false);
    EXPECT_EQ(sheet.rowCount(), 8);
    EXPECT_EQ(textOf(sheet, 0, 3), "1995");
    EXPECT_DOUBLE_EQ(numberOf(sheet, 1, 4), 7);
    // The fourth shown row is observation 7 (1996).
    ASSERT_TRUE(sheet.setCString(1, 4, "70"));
    EXPECT_DOUBLE_EQ(named("X")->storage()[6], 70);
    EXPECT_DOUBLE_EQ(named("X")->storage()[3], 4);
    // The whole range again, and the sample once more at the next refresh.
    sheet.showAllRows();
    sheet.refresh(nullptr);
    EXPECT_EQ(sheet.rowCount(), 11);
    EXPECT_TRUE(sheet.isLive() == false);
    ASSERT_TRUE(run("SMPL @ALL"));
    GroupDisplaySheet display(group("X"), &wf(), false);
    ASSERT_TRUE(run("SMPL 1998 1999"));
    display.selectObservations(*wf().currentSample());
    EXPECT_EQ(display.rowCount(), 3);
    EXPECT_EQ(textOf(display, 0, 1), "1998");
    EXPECT_FALSE(display.isLive());
}

TEST_F(GroupSheetTest, TypingIntoTheSpareColumnMakesNewSeries)
{
    series_list &g = group("X Y W");
    GroupSpreadSheet sheet(g, &wf(), false);
    ASSERT_TRUE(sheet.setCString(4, 2, "1.5"));
    series *first = named("SER01");
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->storage()[1], 1.5);
    for (int obs : {0, 2, 9})
        EXPECT_TRUE(isNA(first->storage()[obs])) << obs;
    EXPECT_EQ(g.count(), 4);
    EXPECT_EQ(sheet.columnCount(), 6);
    EXPECT_EQ(sheet.modifiedFlag(), 2);
    EXPECT_DOUBLE_EQ(numberOf(sheet, 4, 2), 1.5);
    ASSERT_TRUE(sheet.setCString(5, 3, "-2"));
    ASSERT_NE(named("SER02"), nullptr);
    EXPECT_DOUBLE_EQ(named("SER02")->storage()[2], -2);
    EXPECT_EQ(textOf(sheet, 5, 0), "SER02");
    // A name typed in the spare header names the new series without asking.
    ASSERT_TRUE(sheet.setCString(6, 0, "fresh"));
    EXPECT_NE(named("FRESH"), nullptr);
    EXPECT_EQ(named("SER03"), nullptr);
    EXPECT_TRUE(asked().empty());
    EXPECT_EQ(g.getMemberText(5), "FRESH");
    // Beyond the spare column nothing happens.
    sheet.editCell(1, 1, 1, g.count() + 1, "5");
    EXPECT_EQ(g.count(), 6);
    EXPECT_FALSE(errorPending());
}

TEST_F(GroupSheetTest, NamesTypedOverMembersReplaceOrRename)
{
    auto *gdp = new series(vstring("GDP"), true, true);
    gdp->storage()[0] = 42;
    series_list &g = group("W X Y");
    GroupSpreadSheet sheet(g, &wf(), false);
    // GDP exists: it replaces member 2 (X).
    ASSERT_TRUE(sheet.setCString(2, 0, "gdp"));
    EXPECT_EQ(g.getMemberText(1), "GDP");
    EXPECT_EQ(g.count(), 3);
    EXPECT_TRUE(asked().empty());
    EXPECT_DOUBLE_EQ(numberOf(sheet, 2, 1), 42);
    // GNP does not: the rename question, answered No then Yes.
    platform::scriptedQuestions().queueAnswer(7);
    ASSERT_TRUE(sheet.setCString(3, 0, "GNP"));
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text, "Rename Y as GNP");
    EXPECT_EQ(asked()[0].templateName, "YNQuestion");
    EXPECT_NE(named("Y"), nullptr);
    EXPECT_EQ(g.getMemberText(2), "Y");
    EXPECT_FALSE(errorPending());
    platform::scriptedQuestions().queueAnswer(6);
    ASSERT_TRUE(sheet.setCString(3, 0, "GNP"));
    EXPECT_EQ(named("Y"), nullptr);
    ASSERT_NE(named("GNP"), nullptr);
    EXPECT_DOUBLE_EQ(named("GNP")->storage()[0], 11);
    EXPECT_EQ(g.getMemberText(2), "GNP");
    EXPECT_EQ(sheet.modifiedFlag(), 3);
}

TEST_F(GroupSheetTest, LaggedAndExpressionMembers)
{
    series_list &g = group("X(-1) X*2");
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(g.count(), 2);
    GroupSpreadSheet sheet(g, &wf(), false);
    EXPECT_EQ(textOf(sheet, 1, 0), "X(-1)");
    // Row 3 (1992) shows X at 1991.
    EXPECT_DOUBLE_EQ(numberOf(sheet, 1, 3), 2);
    EXPECT_TRUE(isNA(numberOf(sheet, 1, 1)));
    ASSERT_TRUE(sheet.setCString(1, 3, "20"));
    EXPECT_DOUBLE_EQ(named("X")->storage()[1], 20);
    EXPECT_DOUBLE_EQ(named("X")->storage()[2], 3);
    // The expression's cells are read-only and an edit changes nothing.
    EXPECT_EQ(sheet.cellFlags(2, 4) & cellReadOnly, cellReadOnly);
    const double before = numberOf(sheet, 2, 4);
    ASSERT_TRUE(sheet.setCString(2, 4, "99"));
    EXPECT_DOUBLE_EQ(numberOf(sheet, 2, 4), before);
    EXPECT_DOUBLE_EQ(named("X")->storage()[3], 4);
}

TEST_F(GroupSheetTest, AnEditRefreshesTheNearbyMembersThatDependOnIt)
{
    // X*2 is member 2, next to X: an edit of X shows at once in its column.
    GroupSpreadSheet sheet(group("X X*2 Y"), &wf(), false);
    ASSERT_FALSE(errorPending());
    EXPECT_DOUBLE_EQ(numberOf(sheet, 2, 3), 6);
    ASSERT_TRUE(sheet.setCString(1, 3, "50"));
    EXPECT_DOUBLE_EQ(named("X")->storage()[2], 50);
    (void)sheet.refresh(nullptr);
    EXPECT_DOUBLE_EQ(numberOf(sheet, 2, 3), 100);
    EXPECT_DOUBLE_EQ(numberOf(sheet, 3, 3), 13);
}

TEST_F(GroupSheetTest, LargePastesAskFirst)
{
    // Five series in columns 1 to 5; a block of 3 lines of 60 fields pasted
    // at column 1 overflows them by 55 columns: 1 + 60 - 7 + 1 new series.
    GroupSpreadSheet sheet(group("X Y W X(-1) Y(-1)"), &wf(), false);
    ASSERT_EQ(sheet.columnCount(), 7);
    const auto block = [](int fields) {
        std::string line = "1";
        for (int i = 1; i < fields; ++i)
            line += "\t1";
        return line + "\r\n" + line + "\r\n" + line;
    };
    platform::scriptedQuestions().queueAnswer(7);
    EXPECT_FALSE(sheet.allowsPaste(1, 1, block(60)));
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].text, "The Paste operation you have requested will create 55 new "
                               "series.\r\n\r\nContinue with Paste?");
    platform::scriptedQuestions().queueAnswer(6);
    EXPECT_TRUE(sheet.allowsPaste(1, 1, block(60)));
    // 50 new series ask nothing.
    EXPECT_TRUE(sheet.allowsPaste(1, 1, block(55)));
    EXPECT_EQ(asked().size(), 2u);
}

TEST_F(GroupSheetTest, PrintedTextAndFrozenFormsLeaveTheSpareColumnOut)
{
    GroupSpreadSheet sheet(group("X Y"), &wf(), false);
    const std::string text = sheet.textForm(true).toStdString();
    EXPECT_NE(text.find("obs"), std::string::npos);
    std::unique_ptr<nobject> frozen(sheet.freezeCopy());
    auto *copy = dynamic_cast<Table *>(frozen.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->columnCount(), 3);
    EXPECT_EQ(sheet.columnCount(), 4);
    EXPECT_EQ(sheet.modifiedFlag(), 0);
}

TEST_F(GroupSheetTest, InsertingAnObservationMovesEachSeriesOnce)
{
    series_list &g = group("X X(-1) Y");
    GroupSpreadSheet sheet(g, &wf(), false);
    const ModificationStamp before = named("Y")->modificationStamp();
    platform::DialogScript &script = platform::scriptedDialogs().script("InsDel");
    script.check(870).check(871, false).type(872, "1992").press(1);
    int col = 1;
    int row = 3;
    sheet.adjustCurrentCell(col, row);
    const series &x = *named("X");
    EXPECT_DOUBLE_EQ(x.storage()[1], 2);
    EXPECT_TRUE(isNA(x.storage()[2]));
    EXPECT_DOUBLE_EQ(x.storage()[3], 3);
    EXPECT_DOUBLE_EQ(x.storage()[9], 9);
    EXPECT_TRUE(isNA(named("Y")->storage()[2]));
    // Every member is marked modified.
    EXPECT_GT(named("Y")->modificationStamp(), before);
    EXPECT_GT(x.modificationStamp(), before);
}

// The definition screen's text as the user leaves it, applied.
class GroupDefinitionTest : public GroupSheetTest {
protected:
    static void edit(GroupDefScreen &screen, const std::string &text)
    {
        ASSERT_TRUE(screen.setText(text));
        screen.setModified(true);
    }
    static std::string membersOf(const series_list &g)
    {
        std::string text;
        for (int i = 0; i < g.count(); ++i)
            text += (i ? " " : "") + g.getMemberText(i).toStdString();
        return text;
    }
};

TEST_F(GroupDefinitionTest, ScreenListsTheMembersUnderTheHeader)
{
    GroupDefScreen screen(group("X Y(-1) LOG(W)"));
    EXPECT_EQ(std::string(screen.view()),
              std::string(groupDefinitionHeader) + "\r\nX\r\nY(-1)\r\nLOG(W)\r\n");
}

TEST_F(GroupDefinitionTest, ApplyRedefinesTheGroupFromTheLines)
{
    const std::string header = std::string(groupDefinitionHeader) + "\r\n";
    struct Case {
        std::string text;
        std::string members;
    };
    const Case cases[] = {
        {header + "W\r\n\r\n  \r\nX Y\r\n", "W X Y"},
        {header + "y(-1)\r\nlog(x)\r\n", "Y(-1) LOG(X)"},
        // Without the header line every line is a member.
        {"Y\r\nW\r\n", "Y W"},
    };
    for (const Case &c : cases) {
        series_list &g = group("X");
        GroupDefScreen screen(g);
        edit(screen, c.text);
        screen.applyEdits();
        EXPECT_FALSE(errorPending()) << c.text;
        EXPECT_EQ(membersOf(g), c.members) << c.text;
        EXPECT_FALSE(screen.isModified());
    }
}

TEST_F(GroupDefinitionTest, UnknownNamesAndTheQuestionBeforeLeaving)
{
    series_list &g = group("X Y");
    GroupDefScreen screen(g);
    const std::string header = std::string(groupDefinitionHeader) + "\r\n";
    edit(screen, header + "X NOSUCH\r\n");
    screen.applyEdits();
    EXPECT_FALSE(errorPending()) << "the error is shown";
    EXPECT_EQ(membersOf(g), "X Y");
    EXPECT_TRUE(screen.isModified());
    // Leaving asks; Cancel stays, No leaves the group as it was.
    platform::scriptedQuestions().queueAnswer(2);
    EXPECT_FALSE(screen.confirmPendingEdit());
    ASSERT_EQ(asked().size(), 1u);
    EXPECT_EQ(asked()[0].templateName, "YNCQuestion");
    EXPECT_EQ(asked()[0].text, "Changes have been made. Do you want to update the Group?");
    platform::scriptedQuestions().queueAnswer(7);
    EXPECT_TRUE(screen.confirmPendingEdit());
    EXPECT_EQ(membersOf(g), "X Y");
    // Yes with a bad name stays; with good names it applies and leaves.
    platform::scriptedQuestions().queueAnswer(6);
    EXPECT_FALSE(screen.confirmPendingEdit());
    edit(screen, header + "W\r\n");
    platform::scriptedQuestions().queueAnswer(6);
    EXPECT_TRUE(screen.confirmClose());
    EXPECT_EQ(membersOf(g), "W");
    // Without edits nothing is asked.
    const std::size_t before = asked().size();
    EXPECT_TRUE(screen.confirmPendingEdit());
    EXPECT_EQ(asked().size(), before);
}

} // namespace
} // namespace zolvin
