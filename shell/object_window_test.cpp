// object_window_test.cpp: the window of one workfile object (caption, naming, freezing, the
// untitled-object question), the closing of a workfile's object windows, the button bars and
// the object windows' command table.
#include "shell/nob_window.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/button_bar.h"
#include "core/objects/class_attributes.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_codes.h"
#include "core/objects/view_object.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"
#include "platform/testing/test_files.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/headless_backend.h"
#include "platform/ui/resources.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "shell/command_window.h"
#include "shell/edit_client.h"
#include "shell/frame_window.h"
#include "shell/object_dialogs.h"
#include "shell/object_window_commands.h"
#include "shell/shell_state.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/sub_window.h"
#include "shell/test_commands.h"
#include "shell/wf_window.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::scriptedQuestions;

class ObjectWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        windowBaseState() = WindowBaseState();
        installLayerServices();
        start();
        openWorkfiles().removeAll();
        run("create macro a 1990 1995");
        scriptedQuestions().clearAsked();
    }
    void TearDown() override
    {
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        openWorkfiles().removeAll();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static void run(const char *text) { EXPECT_TRUE(executeCommandText(vstring(text))) << text; }
    static nobject &objectNamed(const char *name)
    {
        auto *found =
            dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // The window of a new untitled series of the current workfile.
    static TNOBWindow *openUntitledSeries()
    {
        auto *made = new series();
        TNOBWindow *window = openObjectWindow(*made);
        EXPECT_NE(window, nullptr);
        return window;
    }
    static std::vector<TBaseWindow *> objectWindows()
    {
        TWindowList list;
        list.collectWindows(TWindowList::objectWindows);
        return list.windows();
    }
    // Where a user can answer (no program, no batch input).
    static void userAnswers() { dialogState().dialogsAvailable = true; }
    static std::vector<std::string> errorsShown()
    {
        std::vector<std::string> shown;
        for (const platform::Question &asked : scriptedQuestions().asked())
            if (asked.templateName == "ErrorBox" || asked.templateName == "BigErrorBox")
                shown.push_back(asked.text);
        return shown;
    }
    platform::HeadlessBackend &screen() { return driver.screen(); }
};

// ---- Refresh ---------------------------------------------------------------------------------

TEST_F(ObjectWindowTest, ARefreshMakesADependentSheetAfreshFromItsOwnerAndOnlyRetitlesOthers)
{
    run("series a = 1");
    run("series b = 2");
    run("group g a b");
    run("show g");
    auto *window =
        dynamic_cast<TNOBWindow *>(findOrOpenObjectWindow(objectNamed("G"), nullptr, false));
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->pane(), nullptr);
    viewObject *sheet = window->pane()->getView();
    ASSERT_NE(sheet, nullptr);
    // Not computed from anything: the same view stays, redrawn.
    EXPECT_FALSE(window->pane()->isDependentView());
    window->refresh();
    EXPECT_EQ(window->pane()->getView(), sheet);
    // With a dependency specification but no source: still kept.
    (void)sheet->ensureDependencySpec();
    EXPECT_TRUE(window->pane()->isDependentView());
    window->refresh();
    EXPECT_EQ(window->pane()->getView(), sheet);
    // Computed from A: the group is shown again in a sheet made afresh, in the same window.
    sheet->ensureDependencySpec()->addSource(objectNamed("A"));
    window->refresh();
    ASSERT_NE(window->pane(), nullptr);
    viewObject *remade = window->pane()->getView();
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->dependency(), nullptr);
    EXPECT_EQ(remade->hostWindow(), static_cast<ObjectWindow *>(window));
    EXPECT_EQ(window->caption(), "Group: G   Workfile: MACRO");
    EXPECT_EQ(objectWindows().size(), 1u);
}

// ---- Closing a workfile's object windows ------------------------------------------------------

TEST_F(ObjectWindowTest, ClosingAWorkfileAsksAboutEachUntitledObject)
{
    struct Case {
        const char *what;
        std::function<void(platform::ScriptedDialogs &)> answers;
        bool programRuns;
        int questions;     // runs of "UntitledObAll"
        int windowsLeft;   // of the three
        bool workfileOpen; // after CLOSE
        int errorAfter;    // the error CLOSE leaves
    };
    const std::vector<Case> cases = {
        {"Yes to All at the first closes all three unasked",
         [](auto &d) { d.script("UntitledObAll").press(untitledYesToAll); }, false, 1, 0, false, 0},
        {"No at the second keeps it and asks the third",
         [](auto &d) {
             d.script("UntitledObAll").press(untitledYes);
             d.script("UntitledObAll").press(untitledNo);
             d.script("UntitledObAll").press(untitledYes);
         },
         false, 3, 1, true, 0},
        {"Cancel stops silently and the rest stay",
         [](auto &d) { d.script("UntitledObAll").press(untitledCancel); }, false, 1, 3, true,
         errSilent},
        {"a running program closes all unasked", [](auto &) {}, true, 0, 0, false, 0},
        {"Store answers 950 and keeps the question, then Yes to All",
         [](auto &d) { d.script("UntitledObAll").press(104).press(untitledYesToAll); }, false, 1, 0,
         false, 0},
        {"Name then Cancel in the name dialog keeps the question, then No to all three",
         [](auto &d) {
             d.script("ObName").press(2);
             d.script("UntitledObAll").press(103).press(untitledNo);
             d.script("UntitledObAll").press(untitledNo);
             d.script("UntitledObAll").press(untitledNo);
         },
         false, 3, 3, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!currentWorkfile())
            run("create macro a 1990 1995");
        for (int i = 0; i < 3; ++i)
            (void)openUntitledSeries();
        ASSERT_EQ(objectWindows().size(), 3u);
        const std::size_t runsBefore = driver.dialogs().runs().size();
        scriptedQuestions().clearAsked();
        userAnswers();
        c.answers(driver.dialogs());
        programState().programRunning = c.programRuns;
        currentWorkfile()->setModified(false); // the workfile's own question stays out
        (void)executeCommandText(vstring("close macro"));
        programState().programRunning = false;
        platform::deleteCondemnedWindows();
        int questions = 0;
        for (std::size_t i = runsBefore; i < driver.dialogs().runs().size(); ++i)
            questions += driver.dialogs().runs()[i].templateName == "UntitledObAll";
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(static_cast<int>(objectWindows().size()), c.windowsLeft);
        EXPECT_EQ(openWorkfiles().findByName(vstring("MACRO")) != nullptr, c.workfileOpen);
        clearError();
        // The Store asks where the untitled object goes (here cancelled).
        if (std::string(c.what).rfind("Store", 0) == 0) {
            int asked = 0;
            for (std::size_t i = runsBefore; i < driver.dialogs().runs().size(); ++i)
                asked += driver.dialogs().runs()[i].templateName == "QZDBSingleStore";
            EXPECT_GE(asked, 1);
        }
        // Leave nothing for the next case.
        for (TBaseWindow *window : objectWindows())
            window->shutDown();
        platform::deleteCondemnedWindows();
        openWorkfiles().removeAll();
    }
}

// A window's Store stores as STORE of the object does with the same settings:
// into the object's file in the default folder while no default database is
// set, into the default database once one is; the workfile window's Store of
// one selected object the same.
TEST_F(ObjectWindowTest, StoreFromAWindowGoesWhereStoreOfTheObjectGoes)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    platform::ScratchFolder place;
    run(("cd " + place.path()).c_str());
    run("genr x = @trend");
    run("genr y = 2");
    TNOBWindow *window = openObjectWindow(objectNamed("X"));
    ASSERT_NE(window, nullptr);
    // Each store asks where: Yes keeps the place shown.
    const auto yes = [this] { driver.dialogs().script("QZDBStore").press(6); };
    yes();
    window->storeToDatabase();
    EXPECT_EQ(file_testing::folderNames(place.path()), (std::vector<std::string>{"X.db"}));

    const std::string file = place.file("Macro.zdb");
    // Typed, a new database's specification is shown before it is made.
    driver.scriptDialog("NewDBFile").press(platform::buttonOk);
    run(("DBCREATE " + file + " AS MACRO").c_str());
    run("DBSELECT MACRO");
    yes();
    window->storeToDatabase();
    TWFWindow *list = workfileWindowOf(*currentWorkfile());
    ASSERT_NE(list, nullptr);
    list->clearSelection();
    list->select(objectNamed("Y"), true);
    yes();
    EXPECT_TRUE(list->menuCommand(227));
    EXPECT_TRUE(errorsShown().empty());
    int status = 0;
    EXPECT_EQ(platform::runSqliteShell(file,
                                       "SELECT group_concat(name) FROM (SELECT name FROM "
                                       "records ORDER BY name);",
                                       status),
              "X,Y\n");
    EXPECT_EQ(file_testing::folderNames(place.path()),
              (std::vector<std::string>{"Macro.zdb", "X.db"}));
}

// COPY to no name shows the copy in an untitled window of its own. Where the
// one untitled window of the kind stays open (No to its question), the new
// window never opens and the copy is released once, by the procedure.
TEST_F(ObjectWindowTest, UnnamedCopyWhoseWindowCannotOpenIsReleasedOnce)
{
    run("series x = 1");
    nobject &x = objectNamed("X");
    const auto copyUnnamed = [&x] {
        int code = procedureCodeCopy;
        EXPECT_EQ(x.runCommand(code, {}, vstring()), nullptr);
        platform::deleteCondemnedWindows();
    };
    // One untitled series window at a time, asked about before it closes.
    const TZolvinIni saved = zolvinIni();
    zolvinIni().oneUntitledMatrix = true;
    zolvinIni().warnMatrix = true;
    TNOBWindow *untitled = openUntitledSeries();
    ASSERT_EQ(objectWindows().size(), 1u);
    userAnswers();
    driver.dialogs().script("UntitledOb").press(untitledNo);
    copyUnnamed();
    EXPECT_EQ(objectWindows(), std::vector<TBaseWindow *>{untitled});

    // Yes closes the old untitled window; the copy's window holds the copy.
    driver.dialogs().script("UntitledOb").press(untitledYes);
    copyUnnamed();
    const std::vector<TBaseWindow *> windows = objectWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_NE(windows[0], untitled);
    ASSERT_NE(windows[0]->getObject(), nullptr);
    EXPECT_EQ(windows[0]->getObject()->typeCode(), typeSeries);
    EXPECT_FALSE(errorPending());
    zolvinIni() = saved;
}

TEST_F(ObjectWindowTest, TheQuestionNamesTheObjectsType)
{
    TNOBWindow *window = openUntitledSeries();
    std::string text;
    driver.dialogs()
        .script("UntitledOb")
        .then([&text](platform::Dialog &dialog) {
            if (auto *shown = dynamic_cast<platform::StaticText *>(dialog.control(101)))
                text = shown->text();
        })
        .press(untitledNo);
    userAnswers();
    // No keeps the window of the untitled object.
    window->CloseWindow();
    EXPECT_EQ(text, "Delete Untitled SERIES?");
    EXPECT_TRUE(window->hasHandle());
    EXPECT_EQ(objectWindows().size(), 1u);
}

TEST_F(ObjectWindowTest, EveryObjectWindowClosesWithItsWorkfileHoweverMany)
{
    // More windows than a snapshot of fixed size held: none may outlive the
    // workfile (its objects go with it).
    for (int i = 0; i < 130; ++i) {
        const std::string name = "S" + std::to_string(i);
        run(("series " + name + " = " + std::to_string(i)).c_str());
        ASSERT_NE(openObjectWindow(objectNamed(name.c_str())), nullptr) << name;
        clearError(); // past 40 windows each opening shows error 401
    }
    ASSERT_EQ(objectWindows().size(), 130u);
    dialogState().dialogsAvailable = false;
    run("close macro");
    platform::deleteCondemnedWindows();
    EXPECT_EQ(objectWindows().size(), 0u);
    EXPECT_EQ(currentWorkfile(), nullptr);
    EXPECT_EQ(TWindowList::countWindows(), 1); // the command window
}

TEST_F(ObjectWindowTest, AWorkfileRemovedOutrightTakesItsUntitledObjectWindowsAlong)
{
    // An untitled object is no member of the workfile, yet its window
    // belongs to it and must not outlive it.
    TNOBWindow *window = openUntitledSeries();
    ASSERT_EQ(window->windowWorkfile(), currentWorkfile());
    openWorkfiles().removeAll();
    platform::deleteCondemnedWindows();
    EXPECT_TRUE(objectWindows().empty());
}

TEST_F(ObjectWindowTest, CloseAllObjectsClosesTheObjectWindowsOfEveryWorkfile)
{
    run("series x = 1");
    ASSERT_NE(openObjectWindow(objectNamed("X")), nullptr);
    run("create other a 2000 2001");
    run("series y = 2");
    ASSERT_NE(openObjectWindow(objectNamed("Y")), nullptr);
    ASSERT_EQ(objectWindows().size(), 2u);
    EXPECT_TRUE(frame().dispatchCommand(commandCloseAllObjects));
    EXPECT_EQ(objectWindows().size(), 0u);
    EXPECT_EQ(openWorkfiles().count(), 2);
    EXPECT_TRUE(errorsShown().empty());
}

TEST_F(ObjectWindowTest, RemovingAWorkfileKeepsTheActiveWindowsWorkfileCurrent)
{
    openWorkfiles().removeAll();
    run("create a u 5");
    workfile *a = currentWorkfile();
    run("create b u 5");
    workfile *b = currentWorkfile();
    run("create c u 5");
    workfile *c = currentWorkfile();
    TWFWindow *cWindow = workfileWindowOf(*c);
    ASSERT_TRUE(workfileWindowOf(*a) && workfileWindowOf(*b) && cWindow);
    // B current while C's window is active: C (not the first, A) takes over
    // with its window.
    windowBaseState().activeObjectWindow = cWindow;
    setCurrentWorkfile(b);
    EXPECT_TRUE(openWorkfiles().removeWorkfile(b));
    platform::deleteCondemnedWindows();
    EXPECT_EQ(currentWorkfile(), c);
    EXPECT_EQ(workfileWindowOf(*currentWorkfile()), cWindow);
    // C current with its own window active: the first (A) becomes current
    // and the command window has the keyboard.
    cWindow->SetFocus();
    EXPECT_TRUE(openWorkfiles().removeWorkfile(c));
    platform::deleteCondemnedWindows();
    EXPECT_EQ(currentWorkfile(), a);
    EXPECT_TRUE(commandWindow()->pane()->hasFocus());
    // The last leaves none.
    EXPECT_TRUE(openWorkfiles().removeWorkfile(a));
    platform::deleteCondemnedWindows();
    EXPECT_EQ(currentWorkfile(), nullptr);
    EXPECT_EQ(openWorkfiles().count(), 0);
}

// The workfile window's View popup (Display Comments toggles the list's labels); Label shows
// the workfile's label view in the window, with the View popup of the label view, whose
// Workfile Directory brings the list back.
TEST_F(ObjectWindowTest, TheWorkfileWindowShowsItsLabelViewAndBackItsDirectory)
{
    TWFWindow *window = workfileWindowOf(*currentWorkfile());
    ASSERT_NE(window, nullptr);
    const platform::Menu viewEq = *platform::loadMenu("ViewEq");
    const platform::Menu *view = viewEq.popupAt(window->viewMenuIndex());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->findItem(231), nullptr);
    EXPECT_EQ(view->findItem(231)->text, "&Display Comments (Label+-)");
    ASSERT_NE(window->listPane(), nullptr);
    EXPECT_FALSE(window->listPane()->labelMode);
    EXPECT_TRUE(window->dispatchCommand(231));
    EXPECT_TRUE(window->listPane()->labelMode);

    EXPECT_TRUE(window->dispatchCommand(1080));
    EXPECT_EQ(window->listPane(), nullptr);
    ASSERT_NE(window->pane(), nullptr);
    auto *label = dynamic_cast<DenseTable *>(window->pane()->getView());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->cellText(0, 0, false).value_or(vstring()).toStdString(),
              "Workfile Description");
    EXPECT_EQ(label->cellText(1, 1, false).value_or(vstring()).toStdString(), "MACRO");
    EXPECT_EQ(window->viewMenuIndex(), 47);
    view = viewEq.popupAt(window->viewMenuIndex());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->texts(), (std::vector<std::string>{"&Workfile Directory", "-", "&Label"}));

    EXPECT_TRUE(window->dispatchCommand(1000));
    ASSERT_NE(window->listPane(), nullptr);
    EXPECT_EQ(window->viewMenuIndex(), 13);
    EXPECT_EQ(window->listPane()->itemCount(), 2); // C and RESID
}

TEST_F(ObjectWindowTest, SelectingAWorkfileByNameBringsItsWindowUp)
{
    run("create other u 5");
    TWFWindow *other = workfileWindowOf(*currentWorkfile());
    workfile *macro = openWorkfiles().findByName(vstring("MACRO"));
    ASSERT_NE(macro, nullptr);
    ASSERT_TRUE(openWorkfiles().selectByName(vstring("macro")));
    EXPECT_EQ(currentWorkfile(), macro);
    EXPECT_EQ(frame().mdiClient()->activeChild() == other, false);
    EXPECT_EQ(getActiveObjectWindow(), workfileWindowOf(*macro));
}

// ---- The window of one object -----------------------------------------------------------------

TEST_F(ObjectWindowTest, TheCaptionFollowsTheNameGivenInTheNameDialog)
{
    zolvinIni().oneUntitledMatrix = true; // series windows remember their untitled one
    TNOBWindow *window = openUntitledSeries();
    EXPECT_EQ(window->caption(), "Series: UNTITLED   Workfile: MACRO");
    EXPECT_EQ(untitledWindowCell(UntitledWindowKind::series), window);
    driver.dialogs().script("ObName").type(996, "  gdp ").type(997, "Gross product").press(1);
    userAnswers();
    EXPECT_TRUE(window->dispatchCommand(472));
    EXPECT_EQ(window->caption(), "Series: GDP   Workfile: MACRO");
    EXPECT_EQ(window->getObject()->nameText().toStdString(), "GDP");
    EXPECT_EQ(window->getObject()->labelField(1).toStdString(), "Gross product");
    EXPECT_EQ(untitledWindowCell(UntitledWindowKind::series), nullptr);
    EXPECT_EQ(&objectNamed("GDP"), window->getObject());
}

TEST_F(ObjectWindowTest, TheNameDialogRefusesLongTextsAndABadNameKeepsBothNames)
{
    run("series x = 1");
    nobject &x = objectNamed("X");
    x.setLabelField(1, vstring("shown"));
    TNOBWindow *window = openObjectWindow(x);
    ASSERT_NE(window, nullptr);
    userAnswers();
    // A 24th character in the name and a 65th in the display name are refused.
    driver.dialogs()
        .script("ObName")
        .type(996, std::string(24, 'A'))
        .type(996, std::string(23, 'B'))
        .type(997, std::string(65, 'c'))
        .type(997, std::string(64, 'd'))
        .press(2);
    window->nameObject();
    ASSERT_FALSE(driver.dialogs().runs().empty());
    EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, 2);
    // A name the rules refuse: error 17 shown, both names kept.
    driver.dialogs().script("ObName").type(996, "1abc").type(997, "other").press(1);
    window->nameObject();
    EXPECT_EQ(x.nameText().toStdString(), "X");
    EXPECT_EQ(x.labelField(1).toStdString(), "shown");
    EXPECT_EQ(errorsShown().size(), 1u);
    EXPECT_EQ(window->caption(), "Series: X   Workfile: MACRO");
}

TEST_F(ObjectWindowTest, FreezeShowsACopyInANewWindow)
{
    run("series x = @trend");
    TNOBWindow *window = openObjectWindow(objectNamed("X"));
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->paneKind(), tablePane); // the sheet
    EXPECT_TRUE(window->dispatchCommand(418));
    TBaseWindow *frozen = getActiveObjectWindow();
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(frozen, window);
    EXPECT_EQ(frozen->caption(), "Table: UNTITLED   Workfile: MACRO");
    EXPECT_NE(dynamic_cast<DenseSheet *>(frozen->getObject()), nullptr);
    // The workfile window's list becomes a sheet of its objects.
    TWFWindow *list = workfileWindowOf(*currentWorkfile());
    ASSERT_NE(list, nullptr);
    list->freeze();
    TBaseWindow *listed = getActiveObjectWindow();
    ASSERT_NE(listed, frozen);
    auto *sheet = dynamic_cast<DenseSheet *>(listed->getObject());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(listed->caption(), "Table: UNTITLED   Workfile: MACRO");

    // One untitled table window at a time and No to closing the last one:
    // the new frozen copy's window never opens, and the copy goes once.
    const TZolvinIni saved = zolvinIni();
    zolvinIni().oneUntitledGraph = true;
    zolvinIni().warnGraph = true;
    userAnswers();
    EXPECT_TRUE(window->dispatchCommand(418)); // the one untitled table window
    TBaseWindow *single = getActiveObjectWindow();
    const std::size_t windowsBefore = objectWindows().size();
    driver.dialogs().script("UntitledOb").press(untitledNo);
    EXPECT_TRUE(window->dispatchCommand(418));
    platform::deleteCondemnedWindows();
    EXPECT_EQ(objectWindows().size(), windowsBefore);
    EXPECT_TRUE(single->hasHandle());
    zolvinIni() = saved;
}

TEST_F(ObjectWindowTest, FindOrOpenBringsAFoundWindowUpAndOpensAMissingOne)
{
    run("series x = 1");
    run("series y = 2");
    nobject &x = objectNamed("X");
    TNOBWindow *xWindow = openObjectWindow(x);
    ASSERT_NE(openObjectWindow(objectNamed("Y")), nullptr);
    EXPECT_EQ(findOrOpenObjectWindow(x, nullptr, true), xWindow);
    EXPECT_EQ(getActiveObjectWindow(), xWindow);
    run("series z = 3");
    EXPECT_EQ(findOrOpenObjectWindow(objectNamed("Z"), nullptr, false), nullptr);
    TBaseWindow *opened = findOrOpenObjectWindow(objectNamed("Z"), nullptr, true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->getObject(), &objectNamed("Z"));
    EXPECT_EQ(objectWindows().size(), 3u);
}

TEST_F(ObjectWindowTest, ListIconsFollowTheTypeCode)
{
    const std::pair<int, const char *> cases[] = {
        {1, "SAMPLE_BM"}, {3, "EQ_BM"},     {13, "STATESPACE_BM"}, {30, "GRPPLUS_BM"},
        {34, "LIST_BM"},  {38, "LIST_BM"},  {44, "SERIES_BM"},     {67, "ADDFACTOR_BM"},
        {69, ""},         {70, "ERROR_BM"}, {2, "UNDEF_BM"},       {0, "UNDEF_BM"},
        {-1, "UNDEF_BM"}, {999, "UNDEF_BM"}};
    for (const auto &[code, bitmap] : cases)
        EXPECT_STREQ(objectTypeBitmap(code), bitmap) << code;
}

// ---- Button bars ------------------------------------------------------------------------------

TEST_F(ObjectWindowTest, TheSeriesBarIsLaidOutFromItsLabelWidths)
{
    ASSERT_EQ(shellState().guiCharWidth, 6);
    ASSERT_EQ(shellState().sharedButtonBarHeight, 21);
    run("series x = 1");
    TNOBWindow *window = openObjectWindow(objectNamed("X"));
    ASSERT_NE(window, nullptr);
    // Widths: label width + trunc(6 x 0.8 + 3) = + 7, at least 5 x 6 = 30; the label widths
    // are those the buttons draw, Liberation Sans at its 11-pixel em: the advances of its
    // hmtx table (2048 units an em) summed and rounded, e.g. "Objects" 6943 units = 37.29,
    // 37 pixels; "View" 4439 units = 23.84, 24. Gaps of 7 after Objects and Freeze.
    struct Expected {
        const char *label;
        int id, x, width;
    };
    const Expected expected[] = {
        {"View", 471, 1, 31},     {"Procs", 1226, 32, 35},  {"Objects", 274, 67, 44},
        {"Print", 229, 118, 30},  {"Name", 472, 148, 36},   {"Freeze", 418, 184, 41},
        {"Sample", 202, 232, 44}, {"Genr", 218, 276, 31},   {"Sheet", 1000, 307, 36},
        {"Stats", 1003, 343, 32}, {"Ident", 1004, 375, 31}, {"Line", 1001, 406, 30},
        {"Bar", 1002, 436, 30}};
    // The sheet shown first brings its own bar; the series bar comes back by default.
    ASSERT_EQ(window->buttons().size(), 15u);
    window->replaceButtonBar(nullptr);
    const std::vector<platform::Button *> &buttons = window->buttons();
    ASSERT_EQ(buttons.size(), std::size(expected));
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        const platform::Rect at = buttons[i]->windowRect();
        EXPECT_EQ(buttons[i]->text(), expected[i].label);
        EXPECT_EQ(buttons[i]->childId(), expected[i].id);
        EXPECT_EQ(at.left, expected[i].x);
        EXPECT_EQ(at.top, 2);
        EXPECT_EQ(at.width(), expected[i].width);
        EXPECT_EQ(at.height(), 16);
    }
    // The same bar again makes no new buttons.
    const std::vector<platform::Button *> before = buttons;
    window->replaceButtonBar(nullptr);
    window->replaceButtonBar(window->defaultButtonBar());
    EXPECT_EQ(window->buttons(), before);
}

TEST_F(ObjectWindowTest, AClickOnAButtonRunsItsCommandInTheSameWindow)
{
    run("series x = @trend");
    TNOBWindow *window = openObjectWindow(objectNamed("X"));
    ASSERT_NE(window, nullptr);
    window->replaceButtonBar(nullptr); // the series bar, with Stats
    setActiveObjectWindow(window);
    platform::Button *stats = nullptr;
    for (platform::Button *button : window->buttons())
        if (button->childId() == 1003)
            stats = button;
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(window->paneKind(), tablePane);
    const int windows = TWindowList::countWindows();
    driver.clickMouse(*stats, {5, 5});
    driver.pump();
    EXPECT_EQ(window->paneKind(), graphPane); // the histogram and statistics
    EXPECT_EQ(TWindowList::countWindows(), windows);
    EXPECT_EQ(objectNamed("X").window(), window);
}

TEST_F(ObjectWindowTest, DeleteChosenFromTheObjectsButtonsPopupTakesTheWindowAlong)
{
    // A click on Objects (274) tracks the Objects popup; Delete (1227)
    // chosen there deletes the object, and its window and buttons go.
    run("series x = @trend");
    TNOBWindow *window = openObjectWindow(objectNamed("X"));
    ASSERT_NE(window, nullptr);
    setActiveObjectWindow(window);
    platform::Button *objects = nullptr;
    for (platform::Button *button : window->buttons())
        if (button->childId() == 274)
            objects = button;
    ASSERT_NE(objects, nullptr);
    dialogState().dialogsAvailable = false; // DELETE asks nothing
    driver.choosePopupItem(1227);
    driver.clickMouse(*objects, {5, 5});
    driver.pump();
    platform::deleteCondemnedWindows();
    EXPECT_EQ(currentWorkfile()->findObject(vstring("X"), 0, false), nullptr);
    EXPECT_TRUE(objectWindows().empty());
}

TEST_F(ObjectWindowTest, TheSettingShowsOrRemovesEveryWindowsBar)
{
    run("series x = 1");
    run("series y = 1");
    TNOBWindow *x = openObjectWindow(objectNamed("X"));
    TNOBWindow *y = openObjectWindow(objectNamed("Y"));
    ASSERT_TRUE(x && y);
    const int paneTop = x->pane()->windowRect().top; // below the bar and the grid's header
    setButtonBarOption(false);
    for (TNOBWindow *window : {x, y}) {
        EXPECT_TRUE(window->buttons().empty());
        EXPECT_EQ(window->buttonBarHeight(), 0);
        EXPECT_EQ(window->pane()->windowRect().top, paneTop - 21);
    }
    setButtonBarOption(true);
    for (TNOBWindow *window : {x, y}) {
        EXPECT_EQ(window->buttons().size(), 15u); // the sheet's bar
        EXPECT_EQ(window->buttonBarHeight(), 21);
        EXPECT_EQ(window->pane()->windowRect().top, paneTop);
    }
    ASSERT_NE(commandWindow(), nullptr);
    EXPECT_TRUE(commandWindow()->buttons().empty());
    EXPECT_EQ(commandWindow()->buttonBarHeight(), 0);
}

// ---- The command table ------------------------------------------------------------------------

// A pane that records what the table asks of it.
class RecordingPane final : public TSubWindow {
public:
    RecordingPane(TBaseWindow *window, std::vector<std::string> &calls, int kind)
        : TSubWindow(window, nullptr, nullptr, kind), calls_(calls)
    {
        addCommand(481, [this] { calls_.push_back("pane own 481"); });
        addCommand(482, [this] { calls_.push_back("pane own 482"); });
    }
    static void install(TBaseWindow &window, TSubWindow *pane) { installPane(window, pane); }
    void print(const std::string &title) override { calls_.push_back("print " + title); }
    void cut() override { calls_.push_back("cut"); }
    void copy() override { calls_.push_back("copy"); }
    void paste() override { calls_.push_back("paste"); }
    void paneCommand(int n) override
    {
        calls_.push_back("pane command " + std::to_string(n) +
                         (windowBaseState().commandRunning ? " running" : ""));
    }
    int viewOptionsMenuIndex() const override { return 12; }

protected:
    void EvSetFocus(int) override { calls_.push_back("pane focus"); }

private:
    std::vector<std::string> &calls_;
};

// A window that records every operation the table calls.
class RecordingWindow final : public TBaseWindow {
public:
    RecordingWindow(platform::MdiClient &client, std::vector<std::string> &calls)
        : TBaseWindow(client, BaseWindowKind::object, vstring("SERIES"), vstring("REC"), nullptr,
                      300, currentWorkfile()),
          calls_(calls)
    {
    }
    TSubWindow *runViewItem(int item, int) override
    {
        calls_.push_back("view " + std::to_string(item) +
                         (windowBaseState().commandRunning ? " running" : ""));
        if (!pane()) {
            auto *made = new RecordingPane(this, calls_, paneKind_);
            RecordingPane::install(*this, made);
            (void)made->Create();
        }
        return pane();
    }
    int viewMenuIndex() const override { return 3; }
    int procsMenuIndex() const override { return 4; }
    void estimate() override { calls_.push_back("estimate"); }
    void forecast() override { calls_.push_back("forecast"); }
    void merge() override { calls_.push_back("merge"); }
    void freeze() override { calls_.push_back("freeze"); }
    void nameObject() override { calls_.push_back("name"); }
    void deleteObject() override { calls_.push_back("delete"); }
    void storeToDatabase() override { calls_.push_back("store"); }
    void updateFromDatabase() override { calls_.push_back("update"); }
    bool save() override
    {
        calls_.push_back("save");
        return true;
    }
    bool saveAs(const vstring &name) override
    {
        calls_.push_back("save as '" + name.toStdString() + "'");
        return true;
    }
    void tableOptions() override { calls_.push_back("table options"); }
    void rowOptions() override { calls_.push_back("row options"); }
    bool CanClose() override
    {
        calls_.push_back("close");
        return false;
    }

    int paneKind_ = graphPane;

private:
    std::vector<std::string> &calls_;
};

TEST_F(ObjectWindowTest, EveryRowOfTheCommandTableReachesItsCommand)
{
    // Every command handler records the keyword it got and its context.
    std::vector<std::string> calls;
    for (int id = 0; id < commandHandlerCount; ++id)
        installCommandHandler(
            static_cast<CommandHandlerId>(id), [&calls](CommandInterpreter &interpreter, int) {
                calls.push_back("keyword " + vstring(interpreter.line).toStdString() +
                                (interpreter.contextWindow ? " in window" : ""));
            });
    auto *window = new RecordingWindow(*frame().mdiClient(), calls);
    ASSERT_NE(TBaseWindow::openForObject(window, nullptr), nullptr);
    setActiveObjectWindow(window);
    const auto &tracked = screen().trackedPopups();

    // What each id leads to; ids not listed have their own checks below.
    const std::vector<std::pair<int, std::string>> expected = {
        {1000, "view 0 running"},
        {1003, "view 3 running"},
        {1050, "view 50 running"},
        {1080, "view 80 running"},
        {1250, "pane command 0 running"},
        {1265, "pane command 15 running"},
        {275, "keyword NEW"},
        {276, "keyword PROGRAM"},
        {277, "keyword CREATE"},
        {283, "keyword DBCREATE"},
        {202, "keyword SMPL"},
        {203, "keyword RANGE"},
        {204, "estimate"},
        {240, "keyword LS"},
        {205, "keyword SYS"},
        {218, "keyword GENR in window"},
        {272, "keyword SHOW"},
        {242, "keyword GENR"},
        {229, "print " + window->getName().toStdString()},
        {210, "keyword FIT"},
        {215, "keyword DATA"},
        {287, "keyword Line"},
        {288, "keyword BAR"},
        {289, "keyword SCAT"},
        {290, "keyword XY"},
        {291, "keyword PIE"},
        {474, "pane command 474"},
        {475, "pane command 475"},
        {481, "pane own 481"},
        {482, "pane own 482"},
        {470, "close"},
        {238, "update"},
        {24333, "save"},
        {24334, "save as ''"},
        {226, "keyword FETCH"},
        {227, "store"},
        {790, "keyword READ"},
        {792, "keyword WRITE"},
        {791, "keyword CFETCH"},
        {279, "keyword CBOC"},
        {280, "keyword TSDFETCH"},
        {281, "keyword TSDSTORE"},
        {24322, "cut"},
        {24323, "copy"},
        {24324, "paste"},
        {472, "name"},
        {1227, "delete"},
        {273, "keyword COPY"},
        {228, "keyword RUN"},
        {418, "freeze"},
        {212, "forecast"},
        {225, "merge"},
        {207, "keyword IDENT"},
        {208, "keyword UROOT"},
        {223, "keyword HPF"},
        {222, "keyword HIST"},
        {258, "keyword SMOOTH"},
        {219, "keyword SEAS"},
        {267, "keyword STATS(I)"},
        {260, "keyword STATS(C)"},
        {220, "keyword COV"},
        {261, "keyword COR"},
        {262, "keyword COINT"},
        {224, "keyword CAUSE"},
        {259, "keyword CROSS"},
        {221, "keyword VAR"},
        {2900, "table options"},
        {2910, "row options"},
    };
    for (const auto &[id, effect] : expected) {
        SCOPED_TRACE(id);
        calls.clear();
        EXPECT_TRUE(window->dispatchCommand(id));
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], effect);
        clearError();
    }

    // 245 opens the options sheet on the defaults of new graphs.
    driver.scriptDialog("GraphOptions").press(2);
    EXPECT_TRUE(window->dispatchCommand(245));
    ASSERT_FALSE(driver.dialogs().runs().empty());
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "GraphOptions");
    EXPECT_EQ(driver.dialogs().runs().back().result, 2);
    // 286 edits the default storage options and writes them to the settings,
    // where a restart reads them; Cancel changes nothing.
    {
        const vstring savedIni = zolvinIni().iniPath;
        const int savedWord = zolvinIni().dbStorageOptions;
        const platform::ScratchFolder config;
        zolvinIni().iniPath = vstring(std::string_view(config.path()));
        zolvinIni().dbStorageOptions = 0;
        driver.dialogs().script("DBDefaultOpt").set(1881, "1").set(1889, "1").press(1);
        EXPECT_TRUE(window->dispatchCommand(286));
        EXPECT_EQ(zolvinIni().dbStorageOptions, 6 | 0x20 | 0x100);
        driver.dialogs().script("DBDefaultOpt").set(1880, "1").press(2);
        EXPECT_TRUE(window->dispatchCommand(286));
        EXPECT_EQ(zolvinIni().readInt(SettingsSection::options, SettingsKey::dbStorageOptions, -1),
                  6 | 0x20 | 0x100);
        zolvinIni().iniPath = savedIni;
        zolvinIni().dbStorageOptions = savedWord;
    }
    // 196 shows error 400.
    scriptedQuestions().clearAsked();
    EXPECT_TRUE(window->dispatchCommand(196));
    ASSERT_EQ(errorsShown().size(), 1u);
    EXPECT_NE(errorsShown()[0].find("Not yet implemented in this version"), std::string::npos);
    // Find, Replace and Next do nothing without a text editor.
    calls.clear();
    for (const int id : {24351, 24352, 24353})
        EXPECT_TRUE(window->dispatchCommand(id));
    EXPECT_TRUE(calls.empty());

    // The popups open at x = button position x 6 x (6 - 1).
    const std::size_t before = tracked.size();
    for (const int id : {471, 1226, 274, 741})
        EXPECT_TRUE(window->dispatchCommand(id));
    ASSERT_EQ(tracked.size(), before + 4);
    const platform::Point origin = window->clientOrigin();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(tracked[before + k].second.y, origin.y);
    EXPECT_EQ(tracked[before].second.x - origin.x, 0);
    EXPECT_EQ(tracked[before + 1].second.x - origin.x, 30);
    EXPECT_EQ(tracked[before + 2].second.x - origin.x, 60);
    EXPECT_EQ(tracked[before + 3].second.x - origin.x, 210);
    // View is "ViewEq" position 3, Procs 4; the shared Objects popup gets the
    // pane's view options as its item 9.
    const platform::Menu &viewEq = *shellState().viewEqMenu;
    EXPECT_EQ(tracked[before].first, viewEq.popupAt(3)->texts());
    EXPECT_EQ(tracked[before + 1].first, viewEq.popupAt(4)->texts());
    const std::vector<std::string> objects = tracked[before + 2].first;
    ASSERT_EQ(objects.size(), 10u);
    EXPECT_EQ(objects[8], "&Print");
    EXPECT_EQ(objects[9], "&View Options");
    EXPECT_EQ(tracked[before + 3].first, viewEq.popupAt(56)->texts());

    // 199 moves the focus from the command window's editor to the active
    // pane, and from anywhere else to the command window.
    focusCommandWindow();
    calls.clear();
    EXPECT_TRUE(window->dispatchCommand(199));
    EXPECT_EQ(calls, std::vector<std::string>{"pane focus"});
    window->pane()->SetFocus();
    EXPECT_TRUE(window->dispatchCommand(199));
    EXPECT_TRUE(commandWindow()->pane()->hasFocus());

    // Every id of the table is answered, and no other.
    int rows = 0;
    for (const WindowCommand &row : objectWindowCommands())
        rows += row.lastId - row.firstId + 1;
    EXPECT_EQ(rows, 161);
    EXPECT_FALSE(hasObjectWindowCommand(1051));
    EXPECT_FALSE(hasObjectWindowCommand(1266));
}

TEST_F(ObjectWindowTest, TheTableLeavesAWindowsOwnAnswersFirstAndNeedsAnActiveWindow)
{
    std::vector<std::string> calls;
    auto *window = new RecordingWindow(*frame().mdiClient(), calls);
    ASSERT_NE(TBaseWindow::openForObject(window, nullptr), nullptr);
    // With the command window active, window and pane rows do nothing.
    setActiveObjectWindow(commandWindow());
    calls.clear();
    for (const int id : {1003, 204, 229, 1250, 24323, 470})
        EXPECT_TRUE(commandWindow()->dispatchCommand(id));
    EXPECT_TRUE(calls.empty());
    // The workfile window's own View items (its selection commands) come first.
    TWFWindow *list = workfileWindowOf(*currentWorkfile());
    ASSERT_NE(list, nullptr);
    setActiveObjectWindow(window);
    calls.clear();
    EXPECT_TRUE(list->dispatchCommand(1000));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectWindowTest, ActivateNextWraps)
{
    run("series x = 1");
    run("series y = 1");
    TNOBWindow *x = openObjectWindow(objectNamed("X"));
    TNOBWindow *y = openObjectWindow(objectNamed("Y"));
    ASSERT_TRUE(x && y);
    TWindowList list;
    list.collectWindows(TWindowList::allWindows);
    const std::vector<TBaseWindow *> &order = list.windows();
    ASSERT_GE(order.size(), 3u);
    ASSERT_EQ(order.back(), y);
    setActiveObjectWindow(y);
    EXPECT_TRUE(y->dispatchCommand(198));
    EXPECT_EQ(frame().mdiClient()->activeChild(), order.front());
    // From X the next is Y.
    setActiveObjectWindow(x);
    ASSERT_EQ(order[order.size() - 2], x);
    EXPECT_TRUE(x->dispatchCommand(198));
    EXPECT_EQ(getActiveObjectWindow(), y);
}

// The hidden _WINDOW typed in the command window prints the window drawn active beside it,
// not the workfile's window.
TEST_F(ObjectWindowTest, TestHooksTypedInTheCommandWindowAddressTheWindowDrawnActive)
{
    ASSERT_EQ(setenv("ZOLVIN_TEST_COMMANDS", "1", 1), 0);
    run("series x = 1");
    run("series y = 1");
    TNOBWindow *x = openObjectWindow(objectNamed("X"));
    TNOBWindow *y = openObjectWindow(objectNamed("Y"));
    ASSERT_TRUE(x && y);
    const auto printed = [](const char *line) {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(runTestCommand(vstring(line)));
        return testing::internal::GetCapturedStdout();
    };
    for (TNOBWindow *window : {x, y}) {
        window->activate();
        focusCommandWindow();
        ASSERT_EQ(frame().mdiClient()->activeChild(), commandWindow());
        const std::string text = printed("_window");
        EXPECT_EQ(text.substr(0, text.find('\n')), window->caption()) << text;
    }
    // With the object windows closed: the workfile's window.
    x->CloseWindow();
    y->CloseWindow();
    focusCommandWindow();
    const std::string text = printed("_window");
    EXPECT_EQ(text.substr(0, text.find('\n')).rfind("Workfile: MACRO", 0), 0u) << text;
    unsetenv("ZOLVIN_TEST_COMMANDS");
}

// The command window is docked: typing a command there leaves the object
// window last used drawn active and on top, Activate Next counts from it and
// passes the command window by, and the Window menu lists the other windows,
// the one shown active checked; choosing one brings it up.
TEST_F(ObjectWindowTest, TheCommandWindowLeavesTheLastWindowActiveToTheEye)
{
    run("series x = 1");
    run("series y = 1");
    TNOBWindow *x = openObjectWindow(objectNamed("X"));
    TNOBWindow *y = openObjectWindow(objectNamed("Y"));
    ASSERT_TRUE(x && y);
    platform::MdiClient &client = *frame().mdiClient();
    TWFWindow *list = workfileWindowOf(*currentWorkfile());
    ASSERT_NE(list, nullptr);
    x->activate();
    focusCommandWindow();
    ASSERT_EQ(client.activeChild(), commandWindow());
    EXPECT_EQ(client.captionActiveChild(), x);
    // Drawn bottom to top: X, activated last but for the command window, lies above Y.
    std::vector<platform::MdiChild *> order = client.stackingOrder();
    const auto place = [&order](const platform::MdiChild *child) {
        return std::find(order.begin(), order.end(), child) - order.begin();
    };
    EXPECT_GT(place(x), place(y));
    EXPECT_GT(place(x), place(list));

    // Activate Next from the command window: the window after X is Y, then
    // the list wraps to the workfile window, never to the command window.
    for (TBaseWindow *expected : std::vector<TBaseWindow *>{y, list, x}) {
        EXPECT_TRUE(commandWindow()->dispatchCommand(198));
        focusCommandWindow();
        EXPECT_EQ(client.captionActiveChild(), expected);
        order = client.stackingOrder();
        EXPECT_EQ(order.back(), commandWindow());
        EXPECT_EQ(order[order.size() - 2], expected);
    }

    // The Window menu: its own items, a separator, then the windows.
    platform::Menu *windowMenu = frame().openMenuPopup(7);
    ASSERT_NE(windowMenu, nullptr);
    const std::vector<std::string> texts = windowMenu->texts();
    ASSERT_GE(texts.size(), 3u);
    const std::vector<std::string> listed(texts.end() - 3, texts.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"&1 " + list->caption(), "&2 " + x->caption(),
                                                "&3 " + y->caption()}));
    EXPECT_TRUE(windowMenu->itemAt(windowMenu->itemCount() - 4)->separator);
    EXPECT_TRUE(windowMenu->isChecked(commandFirstWindow + 1));
    EXPECT_FALSE(windowMenu->isChecked(commandFirstWindow + 2));
    // Opened again, the list is replaced, not doubled.
    windowMenu = frame().openMenuPopup(7);
    EXPECT_EQ(windowMenu->texts().size(), texts.size());
    EXPECT_TRUE(frame().dispatchCommand(commandFirstWindow + 2));
    EXPECT_EQ(client.captionActiveChild(), y);
    order = client.stackingOrder();
    EXPECT_EQ(std::find(order.begin(), order.end(), y) - order.begin(),
              static_cast<std::ptrdiff_t>(order.size()) - 2);
}

} // namespace
} // namespace zolvin
