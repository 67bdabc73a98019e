// group_window_test.cpp: the group and series windows after a change: sheets redrawn in place or
// made anew after a change of range, graphs made anew; and the group sheet edited in its pane.
#include "shell/group_window.h"

#include "command/command_interpreter.h"
#include "core/objects/type_codes.h"
#include "core/text/na.h"
#include "output/cell.h"
#include "output/group_def_screen.h"
#include "output/group_spreadsheet.h"
#include "output/spreadsheet.h"
#include "platform/ui/ui.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "shell/base_window.h"
#include "shell/edit_client.h"
#include "shell/edit_field.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/table_window.h"
#include "shell/text_sub_window.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"

#include <string>

namespace zolvin {
namespace {

// An annual workfile 1990-1993 with X = 1..4, Y = X^2 and the group G of X and Y.
class GroupWindows : public ShellTest {
protected:
    // The base fixture comes up first, then the window state is reset and the layer services
    // installed, so that start() finds nothing left by an earlier test.
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        // Error boxes stay off except inside run(), which turns them on for the length of one
        // command.
        setErrorBoxEnabled(false);
        // The order matters: Y is computed from X, and G needs both. The assertion stops at the
        // first line that fails and names it.
        for (const char *line :
             {"CREATE A 1990 1993", "SERIES X = @TREND + 1", "SERIES Y = X^2", "GROUP G X Y"})
            ASSERT_TRUE(executeCommandText(vstring(line))) << line;
        g = dynamic_cast<series_list *>(
            currentWorkfile()->findObject(vstring("G"), typeGroup, false));
        x = seriesNamed("X");
        ASSERT_NE(g, nullptr);
        ASSERT_NE(x, nullptr);
    }
    // Undoes SetUp: error boxes are turned on again for later tests, and the window state is reset
    // once the base fixture has closed down.
    void TearDown() override
    {
        setErrorBoxEnabled(true);
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    // Runs a command; on failure the message shown comes with the answer.
    static ::testing::AssertionResult run(const char *line)
    {
        // The list of questions grows over the whole test, so its length is noted here and only
        // later entries are reported. With 2 asked before and 1 by this command, the loop below
        // reads index 2 alone.
        const std::size_t before = platform::scriptedQuestions().asked().size();
        setErrorBoxEnabled(true);
        const bool ran = executeCommandText(vstring(line));
        setErrorBoxEnabled(false);
        if (ran)
            return ::testing::AssertionSuccess();
        std::string shown;
        const auto &asked = platform::scriptedQuestions().asked();
        for (std::size_t i = before; i < asked.size(); ++i)
            shown += asked[i].text + "; ";
        return ::testing::AssertionFailure() << line << ": " << shown;
    }
    // Looks the name up afresh in the current workfile; null when no series has it. A test can
    // thus tell whether a rename took the old name away.
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(
            currentWorkfile()->findObject(vstring(name), typeSeries, false));
    }
    static TBaseWindow *windowOf(nobject &object)
    {
        return dynamic_cast<TBaseWindow *>(object.window());
    }
    // Null when the object has no window or the window has no pane. Tests compare the returned
    // address: the same view means a redraw in place, another one means the view was made anew.
    static viewObject *shownView(nobject &object)
    {
        TBaseWindow *window = windowOf(object);
        return window && window->pane() ? window->pane()->getView() : nullptr;
    }

    // Both objects belong to the workfile; the fixture only points at them.
    series_list *g = nullptr;
    series *x = nullptr;
};

TEST_F(GroupWindows, TheSheetIsRedrawnAfterADataChangeAndMadeAnewAfterARangeChange)
{
    g->setOptionByte(0, 0); // every observation of the range
    ASSERT_TRUE(run("SHOW G"));
    auto *window = dynamic_cast<TGroupWindow *>(windowOf(*g));
    ASSERT_NE(window, nullptr);
    auto *sheet = dynamic_cast<GroupSpreadSheet *>(shownView(*g));
    ASSERT_NE(sheet, nullptr);
    // One row of names above the 4 observations: 4 + 1 = 5.
    EXPECT_EQ(sheet->rowCount(), 5);
    // The values change but the observation count stays 4, the count the sheet was made for, so
    // the refresh has to keep the same view.
    ASSERT_TRUE(run("GENR X = 10"));
    window->refresh();
    EXPECT_EQ(shownView(*g), sheet);
    // Column 1, row 1 is X in 1990. It was 1 before GENR, so reading 10 shows that the kept sheet
    // took up the new data.
    auto *first = dynamic_cast<numCell *>(sheet->getCell(1, 1));
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->value(), 10);

    // 1990 to 1995 is 6 observations against the 4 the sheet was made for. That difference makes
    // retitleAndStamp run the sheet view again.
    ASSERT_TRUE(run("EXPAND 1990 1995"));
    window->refresh();
    auto *remade = dynamic_cast<GroupSpreadSheet *>(shownView(*g));
    ASSERT_NE(remade, nullptr);
    EXPECT_NE(remade, sheet);
    // The 6 observations and the row of names.
    EXPECT_EQ(remade->rowCount(), 7);
    EXPECT_EQ(remade->madeForObservations(), 6);
    // The new observations are NA in X.
    EXPECT_EQ(x->length(), 6);
    EXPECT_TRUE(isNA(x->storage()[5]));
}

TEST_F(GroupWindows, GraphsAreMadeAnewFromTheirCodes)
{
    struct Case {
        int code;
        int remade;
    };
    // The ranges of graph codes include both ends, so the first and last code of each are tried.
    // The correlation view lies outside them and keeps its code.
    for (const Case c :
         {Case{groupLineGraph, groupSingleGraphRebuild}, Case{groupPie, groupSingleGraphRebuild},
          Case{groupMultipleLineGraph, groupMultipleGraphRebuild},
          Case{groupMultipleSpikeGraph, groupMultipleGraphRebuild},
          Case{groupCorrelation, groupCorrelation}})
        EXPECT_EQ(groupRemadeViewCode(c.code), c.remade) << c.code;
    for (const Case c : {Case{seriesLine, seriesGraphRebuild}, Case{seriesBar, seriesGraphRebuild},
                         Case{seriesSpike, seriesSpike}, Case{seriesSheet, seriesSheet}})
        EXPECT_EQ(seriesRemadeViewCode(c.code), c.remade) << c.code;

    // A bar graph of the group is made again after a refresh; its sheet stays.
    ASSERT_TRUE(run("SHOW G"));
    TBaseWindow *window = windowOf(*g);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->runViewItem(groupBarGraph, 1), nullptr);
    ASSERT_EQ(g->currentViewCode(), groupBarGraph);
    viewObject *bar = shownView(*g);
    ASSERT_NE(bar, nullptr);
    window->refresh();
    // Checked apart from the next line, since a null view would also differ from the old bar
    // graph.
    EXPECT_NE(shownView(*g), nullptr);
    EXPECT_NE(shownView(*g), bar);
}

TEST_F(GroupWindows, TheSeriesWindowRedrawsItsSheetAndRemakesItsGraphs)
{
    ASSERT_TRUE(run("SHOW X"));
    auto *window = dynamic_cast<TSeriesWindow *>(windowOf(*x));
    ASSERT_NE(window, nullptr);
    viewObject *sheet = shownView(*x);
    // For the sheet code retitleAndStamp returns before it runs any view item, so the view
    // survives.
    window->refresh();
    EXPECT_EQ(shownView(*x), sheet);
    // A spike graph has no rebuild code: seriesRemadeViewCode hands its code back, and the same
    // item runs again. The view is therefore new while the current code stays seriesSpike.
    ASSERT_NE(window->runViewItem(seriesSpike, 1), nullptr);
    viewObject *spike = shownView(*x);
    ASSERT_NE(spike, nullptr);
    window->refresh();
    EXPECT_NE(shownView(*x), spike);
    EXPECT_EQ(x->currentViewCode(), seriesSpike);

    // After the range grows, X in its window is lengthened (NA at the new observations).
    ASSERT_NE(window->runViewItem(seriesSheet, 1), nullptr);
    ASSERT_TRUE(run("EXPAND 1990 1995"));
    window->refresh();
    EXPECT_EQ(x->length(), 6);
    // Indexes 4 and 5 are 1994 and 1995, the two years added.
    EXPECT_TRUE(isNA(x->storage()[4]));
    EXPECT_TRUE(isNA(x->storage()[5]));
}

TEST_F(GroupWindows, TypingIntoTheSheetPaneMakesAndRenamesSeries)
{
    // Set before SHOW, so that the sheet opens editable and its pane has an editor.
    g->setOptionByte(0, sheetEditable);
    ASSERT_TRUE(run("SHOW G"));
    TBaseWindow *window = windowOf(*g);
    ASSERT_NE(window, nullptr);
    auto *grid = dynamic_cast<TTableWindow *>(window->pane());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->editor(), nullptr);
    // Fetches the pane on each call, because an earlier entry may have led to a new one. A failed
    // assertion in here leaves only the lambda, not the test.
    const auto typeAt = [&](int col, int displayRow, const std::string &text) {
        TTableWindow *shown = dynamic_cast<TTableWindow *>(window->pane());
        ASSERT_NE(shown, nullptr);
        shown->setCurrentCell(col, displayRow);
        TEditField &field = *shown->editor();
        field.loadCell(col, displayRow);
        // Empties the loaded text first; otherwise the characters typed would be added to what the
        // cell already holds.
        field.setText("");
        for (char c : text)
            driver.typeCharacter(field, c);
        driver.pressKey(field, platform::keyReturn);
        driver.pump();
    };
    // X and Y fill columns 1 and 2, so column 3 is the first free one and a value there makes a
    // new series. Display row 2 is the second observation, which is storage()[1].
    typeAt(3, 2, "1.5");
    series *made = seriesNamed("SER01");
    ASSERT_NE(made, nullptr);
    EXPECT_DOUBLE_EQ(made->storage()[1], 1.5);
    EXPECT_EQ(g->count(), 3);
    // X's own window follows the rename.
    ASSERT_TRUE(run("SHOW X"));
    TBaseWindow *xWindow = windowOf(*x);
    ASSERT_NE(xWindow, nullptr);
    // A match at position 0 tests only how the caption begins; the rest may vary.
    EXPECT_EQ(xWindow->caption().rfind("Series: X ", 0), 0u) << xWindow->caption();
    // Queued ahead, because the rename asks its question while typeAt is still running.
    platform::scriptedQuestions().queueAnswer(6);
    // Row 0 holds the member names, so text entered there renames the series. The object stays the
    // same, which keeps x valid below.
    typeAt(1, 0, "z");
    EXPECT_EQ(seriesNamed("X"), nullptr);
    EXPECT_NE(seriesNamed("Z"), nullptr);
    EXPECT_EQ(g->getMemberText(0), "Z");
    // As the desktop's loop does after each input.
    driver.pump();
    bringWindowsUpToDate();
    EXPECT_EQ(windowOf(*x), xWindow);
    EXPECT_EQ(xWindow->caption().rfind("Series: Z ", 0), 0u) << xWindow->caption();
}

TEST_F(GroupWindows, UpdateGroupAppliesTheEditedDefinitionAndLeavingAsksFirst)
{
    ASSERT_TRUE(run("SHOW G"));
    TBaseWindow *window = windowOf(*g);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->runViewItem(groupDefinition, 1), nullptr);
    auto *pane = dynamic_cast<TTextSubWindow *>(window->pane());
    ASSERT_NE(pane, nullptr);
    ASSERT_NE(dynamic_cast<GroupDefScreen *>(pane->getView()), nullptr);
    const auto typeText = [&](const std::string &text) {
        // The text is put in whole rather than typed, so the modified mark is set by hand.
        pane->editor()->setText(text);
        pane->editor()->setModified(true);
    };
    // Calls the handler registered in the pane directly, without going through a button or the
    // message queue.
    const auto updateGroup = [&] {
        const platform::CommandEntry *entry = pane->Find(updateGroupCommand);
        ASSERT_NE(entry, nullptr);
        entry->handler();
    };
    // Members may share a line or stand on their own, blank lines add none, and repeats are kept:
    // y, then x y, gives Y, X, Y.
    typeText(std::string(groupDefinitionHeader) + "\r\ny\r\n\r\nx y\r\n");
    updateGroup();
    ASSERT_EQ(g->count(), 3);
    EXPECT_EQ(g->getMemberText(0), "Y");
    EXPECT_EQ(g->getMemberText(2), "Y");
    // Unapplied edits: leaving for the sheet asks; No leaves the group as it was.
    typeText(std::string(groupDefinitionHeader) + "\r\nx\r\n");
    platform::scriptedQuestions().queueAnswer(7);
    (void)window->runViewItem(groupSheet, 1);
    ASSERT_FALSE(platform::scriptedQuestions().asked().empty());
    EXPECT_EQ(platform::scriptedQuestions().asked().back().text,
              "Changes have been made. Do you want to update the Group?");
    // Applying the edit would have left one member, X.
    EXPECT_EQ(g->count(), 3);
    // No drops the edit but still lets the switch to the sheet go ahead; only Cancel would keep
    // the definition screen.
    EXPECT_NE(dynamic_cast<GroupSpreadSheet *>(shownView(*g)), nullptr);
}

} // namespace
} // namespace zolvin
