// db_window_test.cpp: the database window on the headless screen: its header lines and entry
// colours as painted, focus making it the default database, the menu's queries and the double
// click, delete of the database, and names dropped between workfile and database windows.
#include "shell/db_window.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/alias_maps.h"
#include "database/database_object.h"
#include "database/db_dialogs.h"
#include "database/db_spec_dialog.h"
#include "platform/dbase/database_library.h"
#include "platform/draw/device_context.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"
#include "platform/ui/ui.h"
#include "shell/shell_state.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/wf_window.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::scriptedQuestions;

class DatabaseWindowTest : public ShellTest {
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
        closeAllOpenDatabases();
        openWorkfiles().removeAll();
        ShellTest::TearDown();
        windowBaseState() = WindowBaseState();
    }
    static void run(const std::string &text)
    {
        EXPECT_TRUE(executeCommandText(vstring(text)))
            << text << ": "
            << (scriptedQuestions().asked().empty() ? "" : scriptedQuestions().asked().back().text);
    }
    std::string shell(const std::string &file, const std::string &sql)
    {
        int status = 0;
        std::string answer = platform::runSqliteShell(file, sql, status);
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    // MACRO with quarterly GDP, CPI, M1, GNP and the record 1GDP; its window
    // lists GDP, CPI and 1GDP by a query.
    TDBWindow &macroWindow()
    {
        // A library error an earlier test of the binary left set is not this test's.
        platform::databaseLibrary().clear_error();
        programState().programRunning = true;
        run("DBCREATE " + macroFile + " AS MACRO");
        run("CREATE Q 1960:1 1999:4");
        for (const char *name : {"GDP", "CPI", "M1", "GNP", "ONE"}) {
            run(std::string("GENR ") + name + "=@TREND");
            run(std::string("STORE(D=MACRO) ") + name);
        }
        programState().programRunning = false;
        EXPECT_EQ(shell(macroFile, "UPDATE records SET name='1GDP' WHERE name='ONE';"), "");
        qzDatabase *database = findOpenDatabaseByName(vstring("MACRO"));
        EXPECT_NE(database, nullptr);
        EXPECT_TRUE(database->show());
        TDBWindow *window = databaseWindowOf(*database);
        EXPECT_NE(window, nullptr);
        return *window;
    }
    // The texts painted in the pane, in order.
    std::vector<platform::DrawCommand> paintedTexts(TDBWindow &window)
    {
        std::vector<platform::DrawCommand> texts;
        window.pane()->invalidate();
        for (const platform::DrawCommand &command : driver.paintOf(*window.pane()))
            if (command.kind == platform::DrawKind::text)
                texts.push_back(command);
        return texts;
    }
    // The pane point of a database entry's row.
    static platform::Point rowPoint(TDBWindow &window, const char *name)
    {
        const std::vector<dbEntry> &entries = window.database()->entries();
        for (std::size_t row = 0; row < entries.size(); ++row)
            if (entries[row].name == vstring(name))
                return {40, TDatabaseSub::firstRowTop + static_cast<int>(row) * 15 + 2};
        ADD_FAILURE() << name << " is not listed";
        return {};
    }
    // A point of the target's pane, in the client coordinates of the source pane.
    static platform::Point pointOver(platform::Window &source, platform::Window &target)
    {
        const platform::Point from = source.clientOrigin();
        const platform::Point to = target.clientOrigin();
        return {to.x + 60 - from.x, to.y + 60 - from.y};
    }
    // Drags from a pane point (a selected row) onto the middle of another window's pane.
    void dragOnto(platform::Window &pane, platform::Point from, platform::Window &target)
    {
        driver.pressMouse(pane, from);
        driver.moveMouse(pane, {-8, from.y});
        driver.releaseMouse(pane, pointOver(pane, target));
        driver.pump();
    }
    platform::ScratchFolder folder;
    std::string macroFile = folder.file("macro.zdb");
};

TEST_F(DatabaseWindowTest, PaneShowsQueryCountsAndEntryColours)
{
    TDBWindow &window = macroWindow();
    qzDatabase &database = *window.database();
    ASSERT_TRUE(addAliasMapping(database.specification(), vstring("GNPW"), vstring("GNP")));
    ASSERT_TRUE(addAliasMapping(database.specification(), vstring("CPI"), vstring("PRICES")));
    ASSERT_TRUE(database.advancedQuery(
        vstring(""),
        vstring("name matches \"gdp\" or name matches \"cpi\" or name matches \"1gdp\""),
        vstring("")))
        << errorMessageText().toStdString();
    const std::vector<platform::DrawCommand> texts = paintedTexts(window);
    ASSERT_GE(texts.size(), 6u);
    EXPECT_EQ(texts[0].text, "Select name, type Where name matches \"gdp\" or name matches \"cpi\" "
                             "or name matches \"1gdp\" Order By name");
    EXPECT_EQ(texts[1].text, "Displayed: 3 of 5");
    // An empty file's figures: no free page, 0%, drawn 3 pixels from the right edge.
    EXPECT_EQ(texts[2].text, "Packable space: 0%");
    platform::RecordingDevice measure;
    EXPECT_EQ(texts[2].points[0].x + measure.textExtent(texts[2].text).width,
              window.pane()->clientRect().right - 3);
    struct Case {
        const char *name;
        platform::Colour colour;
    };
    const Case cases[] = {{"1gdp", platform::rgb(255, 0, 0)},
                          {"cpi", platform::rgb(0, 192, 0)},
                          {"gdp", platform::systemColour(platform::SystemColour::windowText)}};
    for (const Case &c : cases) {
        const auto found = std::find_if(texts.begin(), texts.end(),
                                        [&](const auto &t) { return t.text == c.name; });
        ASSERT_NE(found, texts.end()) << c.name;
        EXPECT_EQ(found->textColour, c.colour) << c.name;
    }
    // The aliased record shows its workfile name in blue.
    ASSERT_TRUE(database.showAllObjects());
    const std::vector<platform::DrawCommand> all = paintedTexts(window);
    const auto aliased =
        std::find_if(all.begin(), all.end(), [](const auto &t) { return t.text == "gnpw"; });
    ASSERT_NE(aliased, all.end());
    EXPECT_EQ(aliased->textColour, platform::rgb(0, 0, 255));

    // A file with free pages: their share of all pages, as the sqlite3 shell counts them.
    EXPECT_EQ(shell(macroFile, "CREATE TABLE pad(x); INSERT INTO pad VALUES(zeroblob(200000)); "
                               "DROP TABLE pad;"),
              "");
    const int pages = std::stoi(shell(macroFile, "PRAGMA page_count;"));
    const int freePages = std::stoi(shell(macroFile, "PRAGMA freelist_count;"));
    ASSERT_GT(freePages, 0);
    const std::vector<platform::DrawCommand> packed = paintedTexts(window);
    ASSERT_GE(packed.size(), 3u);
    EXPECT_EQ(packed[2].text, "Packable space: " + std::to_string(100 * freePages / pages) + "%");
}

TEST_F(DatabaseWindowTest, FocusMakesTheDatabaseTheDefault)
{
    TDBWindow &window = macroWindow();
    zolvinIni().setDefaultDatabase(DBSpec());
    window.client().activate(&window);
    driver.pump();
    EXPECT_EQ(zolvinIni().defaultDatabaseEntry().alias, vstring("MACRO"));
    run("GENR NEWX=1");
    programState().programRunning = true;
    run("STORE NEWX");
    programState().programRunning = false;
    EXPECT_EQ(shell(macroFile, "SELECT count(*) FROM records WHERE name='NEWX';"), "1");
}

TEST_F(DatabaseWindowTest, MenuQueriesAndDoubleClicks)
{
    TDBWindow &window = macroWindow();
    window.client().activate(&window);
    driver.pump();
    driver.scriptDialog("AdvancedQuery")
        .type(advancedSelectEdit, "freq")
        .type(advancedWhereEdit, "name matches \"g*\"")
        .check(advancedDescendingRadio)
        .check(advancedAscendingRadio, false)
        .press(platform::buttonOk);
    ASSERT_TRUE(window.dispatchCommand(1000 + databaseAdvancedQuery));
    EXPECT_EQ(window.database()->queryText(),
              vstring("Select name, type, freq Where name matches \"g*\" Order By name desc"));
    std::vector<std::string> names;
    for (const dbEntry &entry : window.database()->entries())
        names.push_back(entry.name.toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"GNP", "GDP"}));

    // A double click below the rows opens the advanced query again.
    const std::size_t before = driver.dialogs().runs().size();
    platform::Message click{platform::MessageKind::leftDoubleClick, window.pane()->windowId()};
    click.point = {40, window.pane()->clientRect().bottom - 2};
    platform::postMessage(click);
    driver.pump();
    ASSERT_EQ(driver.dialogs().runs().size(), before + 1);
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "AdvancedQuery");

    // On an entry: its record description; Exit ends it.
    std::string shown;
    driver.scriptDialog("ObjTextDisplay")
        .then([&](platform::Dialog &dialog) { shown = dialog.control(recordTextEdit)->caption(); })
        .press(platform::buttonCancel);
    click.point = {40, TDatabaseSub::headerRows * TDatabaseSub::rowHeight + 6 + 2};
    platform::postMessage(click);
    driver.pump();
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "ObjTextDisplay");
    EXPECT_NE(shown.find("Name:           GNP"), std::string::npos) << shown;

    // After an easy query a double click on empty space opens the easy one.
    driver.scriptDialog("EasyQuery").press(platform::buttonOk);
    ASSERT_TRUE(window.dispatchCommand(1000 + databaseEasyQuery));
    click.point = {40, window.pane()->clientRect().bottom - 2};
    platform::postMessage(click);
    driver.pump();
    EXPECT_EQ(driver.dialogs().runs().back().templateName, "EasyQuery");
}

TEST_F(DatabaseWindowTest, TheDatabaseViewAndProcsPopupsCarryTheRegistryRows)
{
    TDBWindow &window = macroWindow();
    // The popups of "ViewEq" the menu bar takes while the window is active.
    const platform::Menu &viewEq = *shellState().viewEqMenu;
    const platform::Menu *view = viewEq.popupAt(window.viewMenuIndex());
    const platform::Menu *procs = viewEq.popupAt(window.procsMenuIndex());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(procs, nullptr);
    ASSERT_NE(view->findItem(1000 + databaseEasyQuery), nullptr);
    ASSERT_NE(procs->findItem(1000 + databaseRegistryEntry), nullptr);
    ASSERT_NE(procs->findItem(1000 + databaseRegistryDialog), nullptr);
    EXPECT_EQ(procs->findItem(1000 + databaseRegistryEntry)->text, "&Add/Edit Registry Entry...");
    EXPECT_EQ(procs->findItem(1000 + databaseRegistryDialog)->text, "Database Re&gistry");
    // Chosen, the rows open the entry of this database and the registry; the list stays.
    TSubWindow *listBefore = window.pane();
    std::string pathShown;
    driver.scriptDialog("qzdbRegEntry")
        .then(
            [&](platform::Dialog &dialog) { pathShown = dialog.control(specPathEdit)->caption(); })
        .press(platform::buttonCancel);
    driver.scriptDialog("qzdbReg").press(platform::buttonCancel);
    for (const int code : {databaseRegistryEntry, databaseRegistryDialog})
        EXPECT_TRUE(window.dispatchCommand(1000 + code)) << code;
    ASSERT_GE(driver.dialogs().runs().size(), 2u);
    const auto &runs = driver.dialogs().runs();
    EXPECT_EQ(runs[runs.size() - 2].templateName, "qzdbRegEntry");
    EXPECT_EQ(runs.back().templateName, "qzdbReg");
    EXPECT_EQ(pathShown, macroFile);
    EXPECT_EQ(window.pane(), listBefore);
    EXPECT_FALSE(errorPending());
}

TEST_F(DatabaseWindowTest, DeleteTheDatabaseClosesTheWindow)
{
    TDBWindow &window = macroWindow();
    scriptedQuestions().clearAsked();
    scriptedQuestions().queueAnswer(answerNo);
    ASSERT_TRUE(window.dispatchCommand(databaseDeleteCommand));
    EXPECT_TRUE(std::filesystem::exists(macroFile));
    ASSERT_NE(findOpenDatabaseByName(vstring("MACRO")), nullptr);
    scriptedQuestions().queueAnswer(answerYes);
    ASSERT_TRUE(window.dispatchCommand(databaseDeleteCommand));
    platform::deleteCondemnedWindows();
    EXPECT_FALSE(std::filesystem::exists(macroFile));
    EXPECT_EQ(findOpenDatabaseByName(vstring("MACRO")), nullptr);
    const auto &asked = scriptedQuestions().asked();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0].text.rfind("Delete the entire database: ", 0), 0u);
}

TEST_F(DatabaseWindowTest, DropsStoreFetchAndCopyByName)
{
    TDBWindow &macro = macroWindow();
    programState().programRunning = true;
    run("DBCREATE " + folder.file("other.zdb") + " AS OTHER");
    run("CREATE Q 1960:1 1999:4");
    run("GENR A1=1");
    run("GENR B2=2");
    run("GENR C3=3");
    programState().programRunning = false;
    qzDatabase *other = findOpenDatabaseByName(vstring("OTHER"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->show());
    TDBWindow *otherWindow = databaseWindowOf(*other);
    ASSERT_NE(otherWindow, nullptr);
    TWFWindow *workfileWindow = workfileWindowOf(*currentWorkfile());
    ASSERT_NE(workfileWindow, nullptr);

    // Two objects from the workfile onto OTHER are stored.
    ASSERT_TRUE(dropObjectNames(*workfileWindow, *otherWindow, {vstring("A1"), vstring("B2")}));
    EXPECT_EQ(shell(folder.file("other.zdb"), "SELECT name FROM records ORDER BY name;"), "A1\nB2");

    // Three series from MACRO onto the workfile window are fetched.
    ASSERT_TRUE(
        dropObjectNames(macro, *workfileWindow, {vstring("GDP"), vstring("CPI"), vstring("M1")}));
    for (const char *name : {"GDP", "CPI", "M1"})
        EXPECT_NE(currentWorkfile()->findObject(vstring(name), 0, false), nullptr) << name;

    // MACRO onto OTHER: copied record by record.
    ASSERT_TRUE(dropObjectNames(macro, *otherWindow, {vstring("GNP"), vstring("1GDP")}));
    EXPECT_EQ(shell(folder.file("other.zdb"), "SELECT name FROM records ORDER BY name;"),
              "1GDP\nA1\nB2\nGNP");
    // A window takes no drop from itself.
    EXPECT_FALSE(dropObjectNames(macro, macro, {vstring("GDP")}));
}

TEST_F(DatabaseWindowTest, SelectedEntriesDraggedOntoAnotherWindowAreStoredFetchedOrCopied)
{
    TDBWindow &macro = macroWindow();
    programState().programRunning = true;
    run("DBCREATE " + folder.file("other.zdb") + " AS OTHER");
    run("CREATE Q 1960:1 1999:4");
    run("GENR A1=1");
    run("GENR B2=2");
    programState().programRunning = false;
    qzDatabase *other = findOpenDatabaseByName(vstring("OTHER"));
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->show());
    TDBWindow &otherWindow = *databaseWindowOf(*other);
    TWFWindow &workfileWindow = *workfileWindowOf(*currentWorkfile());
    // Side by side, so that each drop lands on one window only.
    macro.moveWindow(0, 0, 300, 220);
    workfileWindow.moveWindow(300, 0, 300, 220);
    otherWindow.moveWindow(0, 220, 300, 220);
    driver.pump();
    TSubWindow &macroPane = *macro.pane();

    // Three series from MACRO onto the workfile window: fetched.
    macro.database()->select({vstring("GDP"), vstring("CPI"), vstring("M1")});
    dragOnto(macroPane, rowPoint(macro, "GDP"), *workfileWindow.pane());
    for (const char *name : {"GDP", "CPI", "M1"})
        EXPECT_NE(currentWorkfile()->findObject(vstring(name), 0, false), nullptr) << name;
    EXPECT_EQ(currentWorkfile()->findObject(vstring("GNP"), 0, false), nullptr);
    EXPECT_EQ(driver.cursor(), platform::CursorShape::arrow);

    // Two objects chosen in the workfile's list onto OTHER: stored.
    TListSub &list = *workfileWindow.listPane();
    list.updateLayout();
    const auto itemPoint = [&](const char *name) {
        for (int k = 0; k < list.itemCount(); ++k)
            if (list.objectAt(k)->nameText() == vstring(name)) {
                const platform::Rect rect = list.itemRect(k);
                return platform::Point{rect.left + 30, rect.top + 5};
            }
        ADD_FAILURE() << name << " is not listed";
        return platform::Point{};
    };
    const platform::Point a1 = itemPoint("A1");
    const platform::Point b2 = itemPoint("B2");
    workfileWindow.leftClick(a1.x, a1.y, false, false);
    workfileWindow.leftClick(b2.x, b2.y, false, true);
    dragOnto(list, b2, *otherWindow.pane());
    EXPECT_EQ(shell(folder.file("other.zdb"), "SELECT name FROM records ORDER BY name;"), "A1\nB2");

    // MACRO onto OTHER: copied record by record; the existing A1 is asked about once.
    programState().programRunning = true;
    run("STORE(D=MACRO) A1");
    programState().programRunning = false;
    ASSERT_TRUE(macro.database()->showAllObjects());
    macro.database()->select({vstring("A1"), vstring("GNP")});
    scriptedQuestions().clearAsked();
    scriptedQuestions().queueAnswer(answerNo);
    dragOnto(macroPane, rowPoint(macro, "GNP"), *otherWindow.pane());
    EXPECT_EQ(shell(folder.file("other.zdb"), "SELECT name FROM records ORDER BY name;"),
              "A1\nB2\nGNP");
    ASSERT_EQ(scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(scriptedQuestions().asked()[0].text,
              "OTHER already contains an object named A1. Overwrite?");

    // A click on a selected row without leaving the pane selects it alone; nothing is dropped.
    driver.pressMouse(macroPane, rowPoint(macro, "GNP"));
    driver.releaseMouse(macroPane, rowPoint(macro, "GNP"));
    driver.pump();
    std::vector<std::string> selected;
    for (const dbEntry &entry : macro.database()->entries())
        if (entry.selected)
            selected.push_back(entry.name.toStdString());
    EXPECT_EQ(selected, std::vector<std::string>{"GNP"});
    // Dropped back on its own window: nothing happens.
    dragOnto(macroPane, rowPoint(macro, "GNP"), macroPane);
    EXPECT_EQ(platform::Window::captureWindow(), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(DatabaseWindowTest, TheRowsScrollUnderTheHeader)
{
    TDBWindow &window = macroWindow();
    programState().programRunning = true;
    for (int k = 0; k < 40; ++k) {
        const std::string name = "X" + std::string(k < 10 ? "0" : "") + std::to_string(k);
        run("GENR " + name + "=1");
        run("STORE(D=MACRO) " + name);
    }
    programState().programRunning = false;
    ASSERT_TRUE(window.database()->showAllObjects());
    window.moveWindow(0, 0, 400, 200);
    driver.pump();
    auto &pane = dynamic_cast<TDatabaseSub &>(*window.pane());
    const int count = static_cast<int>(window.database()->entries().size());
    ASSERT_EQ(count, 45);
    const int shown = pane.rowsShown();
    ASSERT_LT(shown, count);
    // The first painted entry after the header (query, counts, packable space) is the row
    // scrolled to; a press there selects that entry.
    struct Step {
        int notches; // of the wheel, toward the user
        int first;   // the row shown first after them
    };
    const Step steps[] = {{1, 3}, {2, 9}, {100, count - shown}, {-1, count - shown - 3}};
    for (const Step &step : steps) {
        driver.turnWheel(pane, -step.notches * platform::wheelDelta, {40, 60});
        driver.pump();
        EXPECT_EQ(pane.firstShown(), step.first) << step.notches;
        const std::vector<platform::DrawCommand> texts = paintedTexts(window);
        ASSERT_GE(texts.size(), 4u);
        const std::string expected =
            window.database()->entries()[static_cast<std::size_t>(step.first)].name.toStdString();
        std::string painted = texts[3].text;
        for (char &c : painted)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(painted, expected) << step.notches;
        EXPECT_EQ(pane.hitTest({40, TDatabaseSub::firstRowTop + 1}), step.first);
    }
    // Scrolled to a row past the end: the last page.
    pane.scrollToRow(count);
    EXPECT_EQ(pane.firstShown(), count - shown);
    // Fewer entries than rows: back to the top.
    ASSERT_TRUE(
        window.database()->advancedQuery(vstring(""), vstring("name matches \"g*\""), vstring("")));
    (void)paintedTexts(window);
    EXPECT_EQ(pane.firstShown(), 0);
}

TEST_F(DatabaseWindowTest, FetchWithoutNamesTakesTheActiveDatabaseWindowsSelection)
{
    TDBWindow &window = macroWindow();
    run("CREATE Q 1960:1 1999:4");
    window.client().activate(&window);
    window.database()->select({vstring("GDP"), vstring("CPI")});
    std::string shownNames;
    driver.scriptDialog("QZDBFetch")
        .then([&](platform::Dialog &dialog) { shownNames = dialog.control(1160)->caption(); })
        .press(platform::buttonOk);
    run("FETCH(D=MACRO)");
    EXPECT_EQ(shownNames, "CPI GDP "); // in the order of the list
    for (const char *name : {"GDP", "CPI"})
        EXPECT_NE(currentWorkfile()->findObject(vstring(name), 0, false), nullptr) << name;
    EXPECT_EQ(currentWorkfile()->findObject(vstring("GNP"), 0, false), nullptr);
    // Nothing selected: the dialog opens with no names, and Cancel stops silently.
    window.database()->select({});
    driver.scriptDialog("QZDBFetch")
        .then([&](platform::Dialog &dialog) { shownNames = dialog.control(1160)->caption(); })
        .press(platform::buttonCancel);
    EXPECT_FALSE(executeCommandText(vstring("FETCH(D=MACRO)")));
    EXPECT_EQ(shownNames, "");
    clearError();
}

} // namespace
} // namespace zolvin
