// wf_window_test.cpp: the workfile window: caption after the file, commands on the selection,
// Copy and Paste, the header and its hit test, clicks and menus, the view commands, and the
// window closing with its workfile.
#include "shell/wf_window.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/draw/device_context.h"
#include "platform/settings/ini_file.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "shell/command_window.h"
#include "shell/list_sub.h"
#include "shell/shell_state.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/ui/ob_filter.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using platform::scriptedQuestions;

class WorkfileWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        openWorkfiles().removeAll();
    }
    void TearDown() override
    {
        for (CommandHandlerId id : {CommandHandlerId::deleteObjects, CommandHandlerId::store,
                                    CommandHandlerId::estimation})
            installCommandHandler(id, nullptr);
        openWorkfiles().removeAll();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static void run(const char *text)
    {
        EXPECT_TRUE(executeCommandText(vstring(text))) << text << ": " << lastShown();
    }
    // The text of the last error box; empty when none was shown.
    static std::string lastShown()
    {
        const auto &asked = scriptedQuestions().asked();
        return asked.empty() ? std::string() : asked.back().text;
    }
    // The commands the handler of the id receives are recorded, not run.
    void record(CommandHandlerId id)
    {
        installCommandHandler(id, [this](CommandInterpreter &interpreter, int) {
            ran.push_back(vstring(interpreter.line).toStdString());
        });
    }
    static TWFWindow &windowOfCurrent()
    {
        TWFWindow *window = workfileWindowOf(*currentWorkfile());
        EXPECT_NE(window, nullptr);
        return *window;
    }
    static nobject &objectNamed(const char *name)
    {
        auto *found =
            dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // Selects the objects of the current workfile, in order.
    static void selectOnly(std::initializer_list<const char *> names)
    {
        TWFWindow &window = windowOfCurrent();
        window.clearSelection();
        for (const char *name : names)
            window.select(objectNamed(name), true);
    }

    std::vector<std::string> ran;
};

TEST_F(WorkfileWindowTest, CaptionFollowsTheFileAsStored)
{
    run("create u 6");
    TWFWindow &window = windowOfCurrent();
    window.updateCaption();
    EXPECT_EQ(window.captionText(), vstring("Workfile: UNTITLED"));
    platform::ScratchFolder folder;
    struct Case {
        const char *file;
        const char *name;
    };
    // A base name that is no legal object name still names the workfile, without an error.
    for (const Case &c : {Case{"MyData.zf1", "MYDATA"}, Case{"my-data.zf1", "MY-DATA"}}) {
        const std::string path = folder.file(c.file);
        scriptedQuestions().clearAsked();
        run(("save " + path).c_str());
        EXPECT_TRUE(scriptedQuestions().asked().empty()) << lastShown();
        window.updateCaption();
        EXPECT_EQ(window.captionText().toStdString(),
                  std::string("Workfile: ") + c.name + " - (" + path + ")");
        EXPECT_EQ(currentWorkfile()->nameText(), vstring(c.name));
    }
}

// A loaded workfile, named after its file, is named in the frame's status
// line as soon as its window opens, whatever the line showed before.
TEST_F(WorkfileWindowTest, TheStatusLineShowsTheNameTheFileGaveTheWorkfile)
{
    platform::ScratchFolder folder;
    frame().moveWindow(0, 0, 1000, 600);
    const auto fieldsPainted = [this] {
        std::vector<std::string> fields;
        for (const platform::DrawCommand &command : driver.paintOf(frame()))
            if (command.kind == platform::DrawKind::text && command.text.rfind("WF = ", 0) == 0)
                fields.push_back(command.text);
        return fields;
    };
    run("create u 6");
    run(("save " + folder.file("Labels.zf1")).c_str());
    run("close labels");
    (void)fieldsPainted();
    run(("load " + folder.file("Labels.zf1")).c_str());
    EXPECT_EQ(currentWorkfile()->nameText(), vstring("LABELS"));
    EXPECT_EQ(fieldsPainted(), (std::vector<std::string>{"WF = labels"}));
}

TEST_F(WorkfileWindowTest, CommandsRunOnTheSelectedNames)
{
    run("create u 6");
    run("series x");
    record(CommandHandlerId::deleteObjects);
    record(CommandHandlerId::store);
    TWFWindow &window = windowOfCurrent();
    scriptedQuestions().clearAsked();
    EXPECT_TRUE(window.menuCommand(1227));
    EXPECT_EQ(lastShown(), "No object is selected ");
    EXPECT_TRUE(ran.empty());
    selectOnly({"X", "C", "RESID"});
    EXPECT_TRUE(window.menuCommand(1227)); // delete: without C and RESID
    EXPECT_TRUE(window.menuCommand(227));  // store: with them
    EXPECT_EQ(ran, (std::vector<std::string>{"DELETE X ", "STORE X C RESID "}));
}

TEST_F(WorkfileWindowTest, DeletedObjectLeavesEverySelection)
{
    run("create u 6");
    run("series x");
    run("series y");
    selectOnly({"X", "Y"});
    scriptedQuestions().queueAnswer(6); // "Delete X from workfile?" Yes
    run("delete x");
    objectList &selection = *windowOfCurrent().selectedObjects(false);
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.at(0)->nameText(), vstring("Y"));
}

TEST_F(WorkfileWindowTest, CopyPutsTheNamesOnTheClipboardAndPasteNeedsAnotherWindow)
{
    run("create wa a 2001 2004");
    run("series x = 1");
    run("series z = 2");
    run("group g x");
    workfile *source = currentWorkfile();
    TWFWindow &sourceWindow = windowOfCurrent();
    selectOnly({"X", "G"});
    EXPECT_TRUE(sourceWindow.menuCommand(24323));
    EXPECT_EQ(platform::clipboardData(platform::clipboardTextFormat), std::string("X G "));
    EXPECT_EQ(sourceWindow.clipboardNames(), vstring("X G "));
    // Into the window copied from: nothing happens.
    const int before = source->objects()->count();
    EXPECT_TRUE(sourceWindow.menuCommand(24324));
    EXPECT_EQ(source->objects()->count(), before);
    // An unreadable clipboard while a copy is pending: error 418.
    platform::emptyClipboard();
    scriptedQuestions().clearAsked();
    EXPECT_EQ(sourceWindow.clipboardNames(), vstring());
    EXPECT_EQ(lastShown().substr(0, 15), "Unable to paste");
    // An empty Copy: a later Paste elsewhere does nothing.
    sourceWindow.clearSelection();
    EXPECT_TRUE(sourceWindow.menuCommand(24323));
    run("create wb a 2001 2004");
    workfile *target = currentWorkfile();
    const int targetBefore = target->objects()->count();
    EXPECT_TRUE(windowOfCurrent().menuCommand(24324));
    EXPECT_EQ(target->objects()->count(), targetBefore);
    // A Copy of X then reaches it.
    run("wf wa");
    selectOnly({"X"});
    EXPECT_TRUE(sourceWindow.menuCommand(24323));
    run("wf wb");
    EXPECT_TRUE(windowOfCurrent().menuCommand(24324));
    EXPECT_NE(target->findObject(vstring("X"), 0, false), nullptr);
    EXPECT_EQ(target->findObject(vstring("Z"), 0, false), nullptr);
}

// The text form lays the list out in the pane as it is on the screen: a
// window tall enough for every name shows one column, a short one more.
TEST_F(WorkfileWindowTest, TheTextFormFollowsThePanesSize)
{
    run("create u 10");
    for (int i = 1; i <= 24; ++i)
        run(("series x" + std::to_string(i) + " = 1").c_str());
    TWFWindow &window = windowOfCurrent();
    const auto secondColumnRows = [&window] {
        const std::string form = window.textForm();
        int rows = 0;
        std::size_t start = 0;
        while (start < form.size()) {
            const std::size_t end = form.find('\n', start);
            const std::string line = form.substr(start, end - start);
            // An item row: a name at column 3 and another further right.
            if (line.rfind("   ", 0) == 0 && line.find("  x", 4) != std::string::npos)
                ++rows;
            start = end == std::string::npos ? form.size() : end + 1;
        }
        return rows;
    };
    const platform::Rect placed = window.windowRect();
    window.moveWindow(placed.left, placed.top, placed.width(), 600); // 26 items fit
    EXPECT_EQ(secondColumnRows(), 0) << window.textForm();
    window.moveWindow(placed.left, placed.top, placed.width(), 300);
    TListSub *list = window.listPane();
    ASSERT_NE(list, nullptr);
    const int rows = (list->clientRect().height() - shellState().guiCharHeight / 4 - 3) /
                         WorkfileListLayout::rowHeight -
                     WorkfileListLayout::headerRows;
    ASSERT_GT(rows, 0);
    ASSERT_LT(rows, 26);
    EXPECT_EQ(secondColumnRows(), std::min(rows, 26 - rows)) << window.textForm();
}

TEST_F(WorkfileWindowTest, HeaderShowsRangeSampleFilterAndDefaultEquation)
{
    zolvinIni().workfileLowerCase = false;
    run("create q 1990q1 1991q4");
    run("series x");
    TWFWindow &window = windowOfCurrent();
    const std::string form = window.textForm();
    EXPECT_NE(form.find(" Range: 1990:1 1991:4"), std::string::npos) << form;
    EXPECT_NE(form.find(" Sample: 1990:1 1991:4"), std::string::npos) << form;
    EXPECT_NE(form.find("Filter: *"), std::string::npos) << form;
    EXPECT_NE(form.find("Default Eq: None"), std::string::npos) << form;
    // Classes unchecked put "- " before the name patterns.
    currentWorkfile()->filter()->setClassTypes(ObjectClassKind::models, false);
    EXPECT_NE(window.textForm().find("Filter: - *"), std::string::npos) << window.textForm();
}

TEST_F(WorkfileWindowTest, HitTestFindsHeaderPartsAndItems)
{
    zolvinIni().workfileLowerCase = false;
    run("create u 6");
    TWFWindow &window = windowOfCurrent();
    const WorkfileListLayout place = window.layout();
    // Where the list pane puts rows: the first below guiCharHeight / 4 + 3 and two header rows, 15
    // pixels each.
    const int quarter = place.charHeight / 4;
    const int firstItemY = quarter + 3 + 2 * 15 + 1;
    std::vector<PaintedText> texts = window.paintedTexts();
    const int filterX = texts[2].x;
    const int equationX = texts[3].x;
    ASSERT_EQ(texts[2].text.substr(0, 8), "Filter: ");
    ASSERT_EQ(texts[3].text.substr(0, 12), "Default Eq: ");
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {5, 2, TWFWindow::hitRange},
        {filterX + 1, 2, TWFWindow::hitFilter},
        {equationX + 1, 2, TWFWindow::hitDefaultEquation},
        {equationX + 1, 16, TWFWindow::hitSample},
        {10, firstItemY, 0},
        {10, firstItemY + 15, 1},
        {place.columnWidth + 10, firstItemY, place.rowsPerColumn},
        {2 * place.columnWidth + 10, firstItemY + 30, 2 * place.rowsPerColumn + 2},
        {10, place.paneHeight + 40, TWFWindow::hitBelow},
    };
    for (const Case &c : cases)
        EXPECT_EQ(window.hitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
    // A double click on the default equation without one: error 6 "DefaultEq".
    scriptedQuestions().clearAsked();
    window.doubleClick(equationX + 1, 2);
    EXPECT_NE(lastShown().find("DefaultEq"), std::string::npos) << lastShown();
}

TEST_F(WorkfileWindowTest, ClicksSelectItemsRangesAndToggle)
{
    run("create u 6");
    for (const char *name : {"series x", "series y", "series z"})
        run(name);
    TWFWindow &window = windowOfCurrent();
    const WorkfileListLayout place = window.layout();
    // Items in name order: C, RESID, X, Y, Z, one row each from the first row.
    auto itemY = [&place](int k) { return place.charHeight / 4 + 3 + 2 * 15 + 1 + 15 * k; };
    struct Click {
        int item; // -1: below the last row
        bool shift, ctrl;
        const char *selected;
    };
    const Click clicks[] = {
        {3, true, false, "Y "},           // Shift without an anchor: the item alone
        {2, false, false, "X "},          // a plain click: the item alone
        {4, true, false, "X Y Z "},       // Shift: from the anchor X to Z
        {3, false, true, "X Z "},         // Ctrl takes Y out, the rest stays
        {3, false, true, "X Z Y "},       // and puts it back
        {4, false, false, "X Z Y "},      // a plain click on a selected item keeps the selection
        {1, true, false, "RESID X Y Z "}, // Shift from the anchor Z back to RESID
        {-1, false, false, ""},           // below the items: nothing selected
    };
    for (const Click &click : clicks) {
        const int y = click.item < 0 ? place.paneHeight + 40 : itemY(click.item);
        window.leftClick(10, y, click.shift, click.ctrl);
        EXPECT_EQ(window.selectedObjects(false)->namesText(false, true), vstring(click.selected))
            << "item " << click.item;
    }
}

TEST_F(WorkfileWindowTest, RightClickMenuFollowsTheSelection)
{
    run("create u 6");
    run("series x = @trend + 1");
    run("series y = (x - 3) ^ 2");
    run("equation e1.ls y c x");
    run("equation e2.ls x c y");
    TWFWindow &window = windowOfCurrent();
    const WorkfileListLayout place = window.layout();
    window.clearSelection();
    EXPECT_EQ(window.rightClick(10, place.paneHeight - 2), 75); // no item there
    selectOnly({"X", "Y"});
    EXPECT_EQ(window.rightClick(10, place.paneHeight - 2), 66);
    selectOnly({"E1", "E2"});
    EXPECT_EQ(window.rightClick(10, place.paneHeight - 2), 89);
    selectOnly({"E1", "X"});
    EXPECT_EQ(window.rightClick(10, place.paneHeight - 2), 65);
    // A click on an item not selected selects it alone: one object, 65.
    const int firstItemY = place.charHeight / 4 + 3 + 2 * 15 + 1;
    EXPECT_EQ(window.rightClick(10, firstItemY), 65);
    EXPECT_EQ(window.selectedObjects(false)->count(), 1);
}

TEST_F(WorkfileWindowTest, ViewCommandsOfTheMenus)
{
    run("create u 6");
    run("series x");
    run("series y");
    TWFWindow &window = windowOfCurrent();
    // Select All leaves out C and RESID.
    window.runViewCommand(1);
    EXPECT_EQ(window.selectedObjects(false)->namesText(false, true), vstring("X Y "));
    // Open as equation: LS(?) with the names and C.
    record(CommandHandlerId::estimation);
    window.runViewCommand(17);
    EXPECT_EQ(ran, (std::vector<std::string>{"LS(?) X Y C"}));
    // Uppercase and Lowercase: the setting is written and every window follows.
    run("create u 3");
    window.runViewCommand(12);
    EXPECT_FALSE(zolvinIni().workfileLowerCase);
    EXPECT_EQ(platform::readProfileString(settingsFile(), "Options", "WF LowerCase", "none"), "0");
    EXPECT_NE(windowOfCurrent().textForm().find("RESID"), std::string::npos);
    window.runViewCommand(13);
    EXPECT_EQ(platform::readProfileString(settingsFile(), "Options", "WF LowerCase", "none"), "1");
    EXPECT_NE(windowOfCurrent().textForm().find("resid"), std::string::npos);
    // Deselect All empties the selection only.
    window.runViewCommand(10);
    EXPECT_EQ(window.selectedObjects(false)->count(), 0);
    EXPECT_TRUE(zolvinIni().workfileLowerCase);
}

TEST_F(WorkfileWindowTest, ExtractionStartsFromTheSelection)
{
    struct Shown {
        std::string keep;
        bool keepEnabled = false;
        bool exceptEnabled = false;
    };
    // Runs the extraction, reads the dialog's keep and except fields, cancels.
    auto extractShows = [this] {
        Shown shown;
        driver.dialogs()
            .script("WfExtract")
            .then([&shown](platform::Dialog &dialog) {
                auto *keep = dynamic_cast<platform::Control *>(dialog.control(2552));
                auto *except = dynamic_cast<platform::Control *>(dialog.control(2553));
                if (!keep || !except)
                    return;
                shown.keep = keep->text();
                shown.keepEnabled = keep->isEnabled();
                shown.exceptEnabled = except->isEnabled();
            })
            .press(2);
        // As a command runs it: its dialogs may ask.
        programState().commandInProgress = true;
        dialogState().dialogsAvailable = true;
        EXPECT_FALSE(currentWorkfile()->extract());
        EXPECT_EQ(errorCode(), errSilent) << "the dialog was not cancelled";
        programState().commandInProgress = false;
        clearError();
        return shown;
    };
    run("create u 6");
    run("series x");
    run("series y");
    selectOnly({"X", "Y"});
    Shown shown = extractShows();
    EXPECT_EQ(shown.keep, "x  y");
    EXPECT_TRUE(shown.keepEnabled);
    // 100 names of 22 characters, each after two blanks: 2,398 characters.
    windowOfCurrent().clearSelection();
    for (int i = 0; i < 100; ++i) {
        const std::string name = "SERIESWITHALONGNAME" + std::to_string(100 + i);
        run(("series " + name).c_str());
        windowOfCurrent().select(objectNamed(name.c_str()), true);
    }
    shown = extractShows();
    EXPECT_FALSE(shown.keepEnabled);
    EXPECT_FALSE(shown.exceptEnabled);
    EXPECT_EQ(shown.keep.substr(0, 24), "serieswithalongname100  ");
}

TEST_F(WorkfileWindowTest, ClosingTheWindowClosesItsWorkfile)
{
    run("create u 6");
    workfile *first = currentWorkfile();
    run("create u 3");
    TWFWindow &second = windowOfCurrent();
    // A new workfile counts as changed: No lets it close unsaved.
    scriptedQuestions().queueAnswer(platform::buttonNo);
    second.CloseWindow();
    platform::deleteCondemnedWindows();
    EXPECT_EQ(openWorkfiles().count(), 1);
    EXPECT_EQ(currentWorkfile(), first);
    // A workfile that closes takes its window with it.
    const int windows = TWindowList::countWindows();
    EXPECT_TRUE(openWorkfiles().removeWorkfile(first));
    platform::deleteCondemnedWindows();
    EXPECT_EQ(TWindowList::countWindows(), windows - 1);
}

// The texts the window's list pane drew in its last paint, one a line.
std::string paintedListTexts(platform::TestDriver &driver, const TWFWindow &window)
{
    std::string texts;
    for (const platform::DrawCommand &command : driver.screen().lastPaint(window.pane()->windowId()))
        if (command.kind == platform::DrawKind::text)
            texts += command.text + "\n";
    return texts;
}

// The fields of the status line the frame drew in its last paint.
std::string paintedWorkfileField(platform::TestDriver &driver, const platform::Window &frame)
{
    for (const platform::DrawCommand &command : driver.screen().lastPaint(frame.windowId()))
        if (command.kind == platform::DrawKind::text && command.text.rfind("WF = ", 0) == 0)
            return command.text;
    return "no workfile field";
}

// Each line typed in the command window is painted before the next one is
// taken: the list shows what GENR, SERIES, READ and an equation made, the
// header the default equation, the caption and the status line the file a
// SAVE gave. Nothing is asked of the windows in between: the test reads only
// what the screen was last given.
TEST_F(WorkfileWindowTest, WhatALineChangedIsPaintedBeforeTheNextLine)
{
    platform::ScratchFolder folder;
    frame().moveWindow(0, 0, 1024, 768);
    auto *command = commandWindow();
    ASSERT_NE(command, nullptr);
    const auto type = [&](const std::string &line) {
        command->enterLine(line);
        driver.pump();
    };
    std::string data;
    for (int obs = 0; obs < 6; ++obs)
        data += std::to_string(obs) + " " + std::to_string(obs * 2) + "\n";
    std::ofstream(folder.file("pair.txt")) << data;
    type("create u 6");
    TWFWindow &window = windowOfCurrent();
    EXPECT_EQ(paintedListTexts(driver, window).find("x1"), std::string::npos);
    type("series x1 = @trend");
    type("genr x2 = x1^2");
    type("read " + folder.file("pair.txt") + " gdp income");
    type("equation eq1.ls gdp c income");
    const std::string painted = paintedListTexts(driver, window);
    for (const char *name : {"c\n", "eq1\n", "gdp\n", "income\n", "resid\n", "x1\n", "x2\n"})
        EXPECT_NE(painted.find(name), std::string::npos) << "the list lacks " << name << painted;
    EXPECT_NE(painted.find("default eq: eq1"), std::string::npos)
        << "the header lacks the default equation:\n" << painted;
    // SAVE under a name: the caption and the status line follow at once.
    EXPECT_EQ(paintedWorkfileField(driver, frame()), "WF = untitled");
    type("save " + folder.file("other"));
    EXPECT_EQ(window.captionText().toStdString(),
              "Workfile: OTHER - (" + folder.file("other.zf1") + ")");
    EXPECT_EQ(paintedWorkfileField(driver, frame()), "WF = other");
}


// Every road that closes a changed workfile asks "Save changes to NAME?":
// the window's close button, titled or untitled (Cancel keeps it and its
// windows, No closes it unsaved, Yes saves it first), and EXIT, which asks
// once and does not ask again as the frame closes the window.
TEST_F(WorkfileWindowTest, ClosingAChangedWorkfileAsks)
{
    platform::ScratchFolder folder;
    const bool dialogsBefore = std::exchange(dialogState().dialogsAvailable, true);
    const std::string file = folder.file("macro1.zf1");
    const auto asked = [] {
        std::vector<std::string> texts;
        for (const auto &question : scriptedQuestions().asked())
            texts.push_back(question.text);
        scriptedQuestions().clearAsked();
        return texts;
    };
    const std::vector<std::string> once{"Save changes to MACRO1?"};
    run("create u 6");
    run(("save " + file).c_str());
    run("genr zz = @trend");
    scriptedQuestions().clearAsked();
    // Cancel (the default answer): MACRO1 stays open and changed.
    driver.pressNonClient(windowOfCurrent(), platform::hitClose);
    driver.pump();
    clearError();
    EXPECT_EQ(asked(), once);
    ASSERT_NE(currentWorkfile(), nullptr);
    EXPECT_TRUE(currentWorkfile()->isModified());
    // No: closed, the file as it was.
    scriptedQuestions().queueAnswer(platform::buttonNo);
    driver.pressNonClient(windowOfCurrent(), platform::hitClose);
    driver.pump();
    EXPECT_EQ(asked(), once);
    EXPECT_EQ(openWorkfiles().count(), 0);
    run(("load " + file).c_str());
    EXPECT_EQ(currentWorkfile()->findObject(vstring("ZZ"), 0, false), nullptr);
    // Yes: saved first, then closed.
    run("genr zz = @trend");
    scriptedQuestions().queueAnswer(platform::buttonYes);
    driver.pressNonClient(windowOfCurrent(), platform::hitClose);
    driver.pump();
    EXPECT_EQ(asked(), once);
    EXPECT_EQ(openWorkfiles().count(), 0);
    run(("load " + file).c_str());
    EXPECT_NE(currentWorkfile()->findObject(vstring("ZZ"), 0, false), nullptr);
    // An untitled workfile asks as well.
    run("create u 3");
    run("genr y = 1");
    driver.pressNonClient(windowOfCurrent(), platform::hitClose);
    driver.pump();
    clearError();
    EXPECT_EQ(asked(), std::vector<std::string>{"Save changes to UNTITLED?"});
    EXPECT_EQ(openWorkfiles().count(), 2);
    // EXIT asks of the changed workfile once (MACRO1, saved, is not asked
    // about); after No the frame closes its window without asking again.
    scriptedQuestions().queueAnswer(platform::buttonNo);
    exitProgram();
    EXPECT_EQ(asked(), std::vector<std::string>{"Save changes to UNTITLED?"});
    EXPECT_TRUE(isProgramExitRequested());
    clearProgramExitRequest();
    dialogState().dialogsAvailable = dialogsBefore;
}

} // namespace
} // namespace zolvin
