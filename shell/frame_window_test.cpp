// frame_window_test.cpp: the start-up through the frame, the status line, the menus and the
// shutdown, on a headless screen.
#include "shell/frame_window.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/app/shell_services.h"
#include "core/objects/button_bar.h"
#include "platform/draw/device_context.h"
#include "platform/fs/paths.h"
#include "platform/settings/ini_file.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "shell/command_window.h"
#include "shell/edit_client.h"
#include "shell/global_resources.h"
#include "shell/shell_state.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/window_list.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;

// The texts drawn, in order, with their left edges.
std::vector<std::pair<std::string, int>> textsOf(const std::vector<DrawCommand> &commands)
{
    // Keeps the drawing order, so callers can compare the whole list or rely on which text came
    // last. The left edge is the x of the command's first point; at(0) throws if a text command
    // carries no point.
    std::vector<std::pair<std::string, int>> texts;
    for (const DrawCommand &command : commands)
        if (command.kind == DrawKind::text)
            texts.push_back({command.text, command.points.at(0).x});
    return texts;
}

// The width of a text in the GUI font.
int guiTextWidth(const std::string &text)
{
    // Measured on a recording device with the GUI font, so the paint tests derive their expected
    // positions from the font instead of from fixed pixel numbers.
    platform::RecordingDevice device;
    device.selectFont(platform::guiFont());
    return device.textExtent(text).width;
}

TEST_F(ShellTest, StartUpShowsTheFrameWithTheCommandWindowActive)
{
    start();
    EXPECT_EQ(frame().caption(), "Zolvin");
    EXPECT_EQ(frame().statusText(), "Welcome to Zolvin");
    // The path is taken from the process's current folder when the test runs, so the result does
    // not depend on where it is started.
    EXPECT_EQ(frame().statusFieldTexts(),
              (std::vector<std::string>{"WF = none", "DB = none",
                                        "Path = " + platform::currentFolder()}));
    ASSERT_NE(frame().commandWindow(), nullptr);
    EXPECT_EQ(frame().mdiClient()->activeChild(), frame().commandWindow());
    EXPECT_TRUE(frame().commandWindow()->hasFocus());
    EXPECT_EQ(frame().activeObjectWindow(), frame().commandWindow());
    // The GUI font of the fixed font table: "MS Sans Serif", 8 points.
    const ShellState &state = shellState();
    platform::RecordingDevice device;
    device.selectFont(platform::guiFont());
    // Integer division: ten digits measuring 63 pixels together would give a character width of 6.
    EXPECT_EQ(state.guiCharWidth, device.textExtent("0123456789").width / 10);
    EXPECT_EQ(state.guiCharHeight, device.textExtent("0").height);
    EXPECT_EQ(state.sharedButtonBarHeight, state.guiCharHeight + 9);
    EXPECT_GT(state.guiCharWidth, 0);
    // The Help popup sits at position 8, without the update help file's items.
    ASSERT_NE(frame().menuBar().popupAt(8), nullptr);
    // Positions count from 0: File, Edit, Objects, View, Procs, Quick, Options and Window take 0
    // to 7, so Help is the ninth entry. Other tests address the popups by these same positions.
    EXPECT_EQ(frame().menuBar().itemAt(8)->text, "&Help");
    EXPECT_EQ(frame().menuBar().popupAt(8)->findItem(1909), nullptr);
    EXPECT_EQ(application->initialised, 1);
}

TEST_F(ShellTest, ObjectClassesAreRegisteredInTheTablesOrder)
{
    start();
    TZolvinIni &settings = zolvinIni();
    using K = AttributeClassKind;
    // The last two columns hold the addresses of settings, not their values. A class record must
    // point at the live setting, so that an option changed later takes effect without registering
    // the class again. Several classes share one pair: graph, table and text all use the graph
    // settings.
    const struct {
        K kind;
        int labels;
        int filter;
        const char *extension;
        bool *warn;
        bool *oneUntitled;
    } expected[] = {
        {K::series, 851, 802, ".db", &settings.warnMatrix, &settings.oneUntitledMatrix},
        {K::matrix, 853, 803, ".dbm", &settings.warnMatrix, &settings.oneUntitledMatrix},
        {K::group, 854, 812, ".dbr", &settings.warnList, &settings.oneUntitledList},
        {K::graph, 855, 804, ".dbg", &settings.warnGraph, &settings.oneUntitledGraph},
        {K::table, 856, 811, ".dbt", &settings.warnGraph, &settings.oneUntitledGraph},
        {K::equation, 858, 805, ".dbe", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::var, 859, 813, ".dbv", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::model, 860, 807, ".dbl", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::system, 861, 806, ".dbs", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::text, 865, 809, ".txt", &settings.warnGraph, &settings.oneUntitledGraph},
        {K::pool, 866, 805, ".dbe", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::stateSpace, 872, 819, ".dbp", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::likelihood, 874, 805, ".dbe", &settings.warnEquation, &settings.oneUntitledEquation},
        {K::workfile, 850, 811, "", &settings.warnWorkfile, &settings.oneUntitledWorkfile},
        {K::database, 871, 811, "", &settings.warnWorkfile, &settings.oneUntitledWorkfile},
        {K::cachedDatabase, 873, 811, "", &settings.warnWorkfile, &settings.oneUntitledWorkfile},
    };
    for (const auto &entry : expected) {
        const NobAttr &record = classAttributes(entry.kind);
        // A missing bar ends the test here, because the checks below dereference it. The label
        // string id is printed with each failure to tell which row it belongs to.
        ASSERT_NE(record.buttonBar, nullptr) << entry.labels;
        EXPECT_EQ(record.buttonBar->labelStringId(), entry.labels);
        EXPECT_EQ(record.fileFilterStringId, entry.filter) << entry.labels;
        EXPECT_STREQ(record.defaultExtension, entry.extension) << entry.labels;
        EXPECT_EQ(record.closeOptions.warnBeforeClosing, entry.warn) << entry.labels;
        EXPECT_EQ(record.closeOptions.oneUntitledWindow, entry.oneUntitled) << entry.labels;
        // Every bar has one label for each button that is not a gap.
        const std::optional<std::string> labels = platform::loadString(entry.labels);
        // The labels form one string separated by single spaces, so the count is the spaces plus
        // one: a string with two spaces has three labels and needs three button ids. A label that
        // itself contained a space would break this count.
        ASSERT_TRUE(labels);
        EXPECT_EQ(static_cast<std::size_t>(std::count(labels->begin(), labels->end(), ' ') + 1),
                  record.buttonBar->buttonIds().size())
            << entry.labels;
    }
    // A likelihood object and a model share one untitled cell; thirteen cells in all.
    EXPECT_EQ(classAttributes(K::likelihood).untitledWindow,
              classAttributes(K::model).untitledWindow);
    EXPECT_EQ(classAttributes(K::database).untitledWindow,
              classAttributes(K::workfile).untitledWindow);
    EXPECT_NE(classAttributes(K::series).untitledWindow, classAttributes(K::matrix).untitledWindow);
    // The argument selects between two database records: 2 gives the bar with labels 873, which
    // the table above lists for cachedDatabase, and 0 gives 871, the one for database.
    EXPECT_EQ(databaseAttributes(2).buttonBar->labelStringId(), 873);
    EXPECT_EQ(databaseAttributes(0).buttonBar->labelStringId(), 871);

    // Vector equality checks the order as well as the contents. None of these eight label ids
    // occurs in the class table above, so the view bars are separate from the class bars.
    std::vector<int> viewBars;
    for (const auto &bar : viewButtonBars())
        viewBars.push_back(bar->labelStringId());
    EXPECT_EQ(viewBars, (std::vector<int>{863, 862, 857, 870, 869, 867, 864, 852}));
    EXPECT_EQ(shellState().objectBitmaps.size(), 25u);
    EXPECT_EQ(shellState().brushes.size(), 5u);
    EXPECT_EQ(shellState().pens.size(), 3u);
}

// Counts the database library's initialisation and clean-up.
class CountingDatabaseHook final : public DatabaseHook {
public:
    void initialiseLibrary(const DatabaseMessageHandlers &handlers) override
    {
        // The handlers are copied into the member, so a test can call them after initialisation
        // has returned. The parameter hides the member of the same name, hence the explicit this.
        ++initialised;
        this->handlers = handlers;
    }
    void cleanupLibrary() override { ++cleanedUp; }
    int initialised = 0;
    int cleanedUp = 0;
    DatabaseMessageHandlers handlers;
};

TEST_F(ShellTest, ShutdownTwiceReleasesTheRegistrationsOnceAndCleansTheDatabaseUpTwice)
{
    // The hook has to be installed before start(), which initialises the library through it. It is
    // a local object, so the application must be destroyed and the hook removed before this
    // function returns.
    CountingDatabaseHook database;
    installDatabaseHook(&database);
    ZolvinApp &app = start();
    EXPECT_EQ(database.initialised, 1);

    // The warning handler writes into the command window.
    ASSERT_TRUE(database.handlers.warning);
    // The handler returns 0, puts "WARNING: " before the message and ends the line with a carriage
    // return and line feed.
    EXPECT_EQ(database.handlers.warning(vstring("disk nearly full")), 0);
    EXPECT_EQ(frame().commandWindow()->text(), "WARNING: disk nearly full\r\n");

    // The first call takes the count that start-up left at 1 down to 0, and only then are the
    // class attributes and the "ViewEq" menu released.
    ShutdownGlobals(app);
    EXPECT_EQ(app.initialised, 0);
    EXPECT_FALSE(areClassAttributesRegistered());
    EXPECT_FALSE(shellState().viewEqMenu);
    // What is registered after the first release survives the second call.
    NobAttr record;
    // A marker registered between the two calls shows whether the release runs again: if the
    // second call repeated it, the 803 read back below would be gone. The library clean-up, by
    // contrast, runs on both calls.
    record.fileFilterStringId = 803;
    registerClassAttributes(AttributeClassKind::matrix, std::move(record));
    ShutdownGlobals(app);
    EXPECT_EQ(database.cleanedUp, 2);
    EXPECT_EQ(classAttributes(AttributeClassKind::matrix).fileFilterStringId, 803);
    // The frame's end cleans the library up once more, while the hook still lives.
    application.reset();
    // Two clean-ups came from the explicit calls and the third from destroying the application.
    // Resetting it here keeps that third call inside the lifetime of the local hook.
    EXPECT_EQ(database.cleanedUp, 3);
    installDatabaseHook(nullptr);
}

TEST_F(ShellTest, ExitClosesOnlyWhenEveryWindowAgrees)
{
    installExitCommand();
    start();
    // The last argument is the window's answer to CanClose; false makes it refuse.
    auto *refusing = new TestChildWindow(*frame().mdiClient(), BaseWindowKind::workfile, false);
    ASSERT_TRUE(refusing->Create());
    // EXIT counts as executed even when a window refuses: the refusal shows only in the missing
    // exit request and in the window still having its handle. closeChecks confirms that the window
    // was asked exactly once.
    EXPECT_TRUE(executeCommandText(vstring("EXIT")));
    EXPECT_EQ(refusing->closeChecks, 1);
    EXPECT_FALSE(isProgramExitRequested());
    EXPECT_TRUE(refusing->hasHandle());

    // The refusing window has to go first, or it would stop the second exit as well.
    refusing->ShutDownWindow();
    auto *agreeing = new TestChildWindow(*frame().mdiClient(), BaseWindowKind::program, true);
    ASSERT_TRUE(agreeing->Create());
    // File/Exit is EXIT.
    frame().dispatchCommand(commandExit);
    EXPECT_TRUE(isProgramExitRequested());
    EXPECT_FALSE(agreeing->hasHandle());
    const std::string file = settingsFile();
    // The default "none" tells a key that was not written from one holding 0. These entries are
    // expected because CanClose saves [Position] once the children have agreed to close.
    EXPECT_EQ(platform::readProfileString(file, "Position", "Max", "none"), "0");
    EXPECT_EQ(platform::readProfileString(file, "Position", "EdV", "none"),
              std::to_string(frame().placement().commandWindowHeight));
    // The handler table is shared by the whole program, so the entry is removed to keep EXIT from
    // staying installed for later tests.
    installCommandHandler(CommandHandlerId::exitProgram, nullptr);
}

TEST_F(ShellTest, CloseAllKeepsTheCommandWindow)
{
    start();
    auto *workfileWindow =
        new TestChildWindow(*frame().mdiClient(), BaseWindowKind::workfile, true);
    auto *editor = new TestChildWindow(*frame().mdiClient(), BaseWindowKind::textEditor, true);
    ASSERT_TRUE(workfileWindow->Create() && editor->Create());
    // The command window is in the list too: it makes three with the two children, and it is the
    // one left after the close.
    EXPECT_EQ(TWindowList::countWindows(), 3);
    frame().dispatchCommand(commandCloseAll);
    driver.pump();
    EXPECT_EQ(TWindowList::countWindows(), 1);
    EXPECT_TRUE(frame().commandWindow()->hasHandle());
    EXPECT_FALSE(isProgramExitRequested());
}

TEST_F(ShellTest, WideFramePaintsTheThreeFieldsRightToLeft)
{
    start();
    frame().moveWindow(0, 0, 1000, 600);
    const ShellState &state = shellState();
    const int width = frame().clientRect().width();
    // Each field takes its text width plus a margin on both sides and one pixel more. With a
    // character width of 6, m is 7 and gap is 15; a 60-pixel field in a 900-pixel client moves
    // right to 825 and its text starts at 832.
    const int m = state.guiCharWidth + 1;
    const int gap = 2 * m + 1;
    const std::vector<std::string> fields = frame().statusFieldTexts();
    std::vector<std::pair<std::string, int>> expected;
    // Starts at the client's right edge and moves left field by field, so the workfile field ends
    // up rightmost and the path field leftmost of the three.
    int right = width;
    for (const std::string &field : fields) {
        right -= guiTextWidth(field) + gap;
        expected.push_back({field, right + m});
    }
    // The status text is drawn after the fields and starts to the right of the status button. With
    // m at 7 and a character height of 13 it begins at x = 21, while the button covers 4 to 16.
    expected.push_back({"Welcome to Zolvin", m + state.guiCharHeight + 1});
    EXPECT_EQ(textsOf(driver.paintOf(frame())), expected);

    // The status button sits at the left of the status line.
    ASSERT_NE(frame().statusButton(), nullptr);
    const platform::Rect button = frame().statusButton()->windowRect();
    EXPECT_EQ(button.left, 4);
    EXPECT_EQ(button.top, frame().statusLineTop() + 4);
    EXPECT_EQ(button.width(), state.guiCharHeight - 1);
}

TEST_F(ShellTest, NarrowFramePaintsOnlyTheStatusText)
{
    start();
    // At this width the three fields are left out altogether instead of being cut or drawn over
    // the status text.
    frame().moveWindow(0, 0, 260, 400);
    const auto texts = textsOf(driver.paintOf(frame()));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, "Welcome to Zolvin");
}

TEST_F(ShellTest, StatusFieldsFollowTheProgramTheTransferAndTheDatabase)
{
    start();
    // Both messages take the place of the path, at index 2. The flags are set one at a time, so
    // this test does not settle which message wins when both are set.
    programState().programRunning = true;
    EXPECT_EQ(frame().statusFieldTexts().at(2), "F1 key breaks out of program.");
    programState().programRunning = false;
    programState().dataTransfer = true;
    EXPECT_EQ(frame().statusFieldTexts().at(2), "F1 key cancels data transfer");
    programState().dataTransfer = false;
    // The database field keeps the name's case.
    zolvinIni().defaultDatabase.alias = vstring("MyBank");
    EXPECT_EQ(frame().statusFieldTexts().at(1), "DB = MyBank");
}

TEST_F(ShellTest, LowClientLowersTheCommandWindowToTheLargestHeightAllowed)
{
    start();
    // Writing the placement alone moves nothing; the resize below applies the height and cuts it
    // down.
    frame().placement().commandWindowHeight = 5000;
    frame().moveWindow(0, 0, 800, 200);
    const platform::SystemMetrics &metrics = platform::systemMetrics();
    // The caption and top frame of the docked command window lie above the client's top edge, so t
    // is the part of its height that cannot be seen.
    const int t = metrics.captionHeight + metrics.frameHeight;
    const int guiHeight = shellState().guiCharHeight;
    // The visible part may reach to 2 pixels above the status line, but is allowed at least the
    // frame height plus one and a half text lines. With caption 18, frame 4, character height 13
    // and status line at 130 this is max(4 + 19, 128) + 22 = 150.
    const int largest =
        std::max(metrics.frameHeight + guiHeight * 3 / 2, frame().statusLineTop() - 2) + t;
    // The reduced height replaces the 5000 in the placement and is also written to [Position], so
    // the oversized value does not come back at the next start.
    EXPECT_EQ(frame().placement().commandWindowHeight, largest);
    EXPECT_EQ(frame().commandWindow()->windowRect().height(), largest);
    // The frame puts it at 1 - t; the window docks itself one pixel lower.
    EXPECT_EQ(frame().commandWindow()->windowRect().top, 2 - t);
    EXPECT_EQ(platform::readProfileString(settingsFile(), "Position", "EdV", "none"),
              std::to_string(largest));
}

TEST_F(ShellTest, CommandWindowStaysDockedAcrossTheTopOfTheClient)
{
    start();
    frame().moveWindow(0, 0, 800, 600);
    auto *window = frame().commandWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window, commandWindow());
    ASSERT_NE(window->pane(), nullptr);
    EXPECT_TRUE(window->pane()->isCommandLine());
    EXPECT_EQ(window->caption(), "COMMAND");
    // The command window refuses to close. CloseChildren therefore has to skip it instead of
    // asking it, or every exit would count as refused.
    EXPECT_FALSE(window->CanClose());
    const platform::SystemMetrics &metrics = platform::systemMetrics();
    const int t = metrics.captionHeight + metrics.frameHeight;
    const int fw = frame().mdiClient()->clientRect().width();
    const int fh = frame().mdiClient()->clientRect().height();
    auto expectDocked = [&](int height) {
        const platform::Rect rect = window->windowRect();
        // Starting one frame width to the left and being two frame widths wider than the client
        // puts both side borders out of sight. With a 780-pixel client and a frame of 4, the
        // window runs from -4 to 784.
        EXPECT_EQ(rect.left, -metrics.frameWidth);
        EXPECT_EQ(rect.top, 2 - t);
        // fw is measured once, before the frame is widened further down. The lower bound still
        // holds then, and the new width is checked separately after that resize.
        EXPECT_GE(rect.width(), fw + 2 * metrics.frameWidth);
        EXPECT_EQ(rect.height(), height);
        EXPECT_EQ(frame().placement().commandWindowHeight, height);
        // The pane fills the client from x = 2.
        const platform::Rect pane = window->pane()->windowRect();
        EXPECT_EQ(pane.left, 2);
        EXPECT_EQ(pane.top, 0);
        EXPECT_EQ(pane.width(), window->clientRect().width() - 2);
        EXPECT_EQ(pane.height(), window->clientRect().height());
    };
    // Dragged taller: the frame records the new height.
    window->moveWindow(-metrics.frameWidth, 2 - t, fw + 2 * metrics.frameWidth, 150);
    expectDocked(150);
    // Sized narrower than the client: set back across it.
    window->moveWindow(-metrics.frameWidth, 2 - t, 300, 120);
    expectDocked(120);
    EXPECT_EQ(window->windowRect().width(), fw + 2 * metrics.frameWidth);
    // Taller than the client: cut to its height less 2.
    window->moveWindow(-metrics.frameWidth, 2 - t, fw + 2 * metrics.frameWidth, fh + 50);
    expectDocked(fh - 2);
    // Lower than its caption and frames: they stay, over an empty client area.
    window->moveWindow(-metrics.frameWidth, 2 - t, 300, t - 5);
    expectDocked(metrics.captionHeight + 2 * metrics.frameHeight);

    // The frame's resize carries it along.
    frame().placement().commandWindowHeight = 100;
    frame().moveWindow(0, 0, 900, 600);
    expectDocked(100);
    EXPECT_GE(window->windowRect().width(),
              frame().mdiClient()->clientRect().width() + 2 * metrics.frameWidth);
    // The status button gives the focus back to the command window.
    frame().SetFocus();
    frame().dispatchCommand(commandStatusButton);
    EXPECT_TRUE(window->pane()->hasFocus());
}

TEST_F(ShellTest, InputLinesRunThroughTheFramesCommandWindow)
{
    start();
    std::vector<std::string> ran;
    // This handler replaces the running of commands and captures a local vector by reference, so
    // it must be removed before the test ends.
    setCommandLineHandler([&](const vstring &line) { ran.push_back(line.toStdString()); });
    std::istringstream input("tic\n\ntoc\n");
    // Runs to the end of the input and returns 0. The empty second line is not handed to the
    // handler, which is why three lines give two entries.
    EXPECT_EQ(runCommandWindow(input, false), 0);
    setCommandLineHandler(nullptr);
    EXPECT_EQ(ran, (std::vector<std::string>{"tic", "toc"}));
    // Each line stays in the window's text; an empty line leaves one empty line.
    EXPECT_EQ(frame().commandWindow()->text(), "tic\r\n\r\ntoc\r\n");
    EXPECT_EQ(commandWindow(), frame().commandWindow());
}

TEST_F(ShellTest, StatusLineRoutinesPaintTheFramesStatusLine)
{
    start();
    frame().moveWindow(0, 0, 1000, 600);
    (void)driver.paintOf(frame());
    showStatusMessage(vstring("Estimating"), true);
    EXPECT_EQ(frame().statusText(), "Estimating");
    // Painted at once: the frame is valid again and drew the text.
    EXPECT_FALSE(frame().isInvalid());
    const auto texts = textsOf(driver.paintOf(frame()));
    ASSERT_FALSE(texts.empty());
    // The status text is drawn after the fields, so it is the last entry whatever the number of
    // fields.
    EXPECT_EQ(texts.back().first, "Estimating");
    // A default database chosen meanwhile shows in the fields once the line is refreshed.
    zolvinIni().defaultDatabase.alias = vstring("MyBank");
    // Unlike showStatusMessage above, this leaves the frame invalid: the text is cleared and the
    // fields change only with the next paint.
    refreshStatusLine(true);
    EXPECT_EQ(frame().statusText(), "");
    EXPECT_TRUE(frame().isInvalid());
    const auto refreshed = textsOf(driver.paintOf(frame()));
    ASSERT_GE(refreshed.size(), 3u);
    EXPECT_EQ(refreshed[0].first, "WF = none");
    EXPECT_EQ(refreshed[1].first, "DB = MyBank");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(refreshed[2].first.rfind("Path = ", 0), 0u);
    // clearStatusLine on an empty line invalidates nothing.
    EXPECT_FALSE(frame().isInvalid());
    clearStatusLine();
    EXPECT_FALSE(frame().isInvalid());
}

TEST_F(ShellTest, WithoutAWorkfileTheFileAndQuickItemsAreGrey)
{
    start();
    // The settings are read at start-up; the recent files are set after it.
    zolvinIni().recentFiles[0] = vstring("\"/data/My File.zf1\"");
    zolvinIni().recentFiles[1] = vstring("/data/prog.prg");
    platform::Menu *file = frame().openMenuPopup(0);
    ASSERT_NE(file, nullptr);
    for (const int id : {226, 791, 790, 227, 792, 279, 280, 281})
        EXPECT_TRUE(file->isGreyed(id)) << id;
    EXPECT_FALSE(file->isGreyed(24310));
    const std::vector<std::string> texts = file->texts();
    // Guards the size() - 2 below, which would wrap round on a shorter list. The digit in each
    // item is the entry's index in the recent files.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "&0 /data/My File.zf1");
    EXPECT_EQ(texts.back(), "&1 /data/prog.prg");
    // Opened twice, the list is not doubled.
    frame().openMenuPopup(0);
    EXPECT_EQ(frame().menuBar().popupAt(0)->texts().size(), texts.size());

    platform::Menu *quick = frame().openMenuPopup(5);
    ASSERT_NE(quick, nullptr);
    ASSERT_GE(quick->itemCount(), 9);
    for (int position = 0; position <= 9 && position < quick->itemCount(); ++position)
        EXPECT_TRUE(quick->itemAt(position)->greyed) << position;
}

TEST_F(ShellTest, ActivatingAWindowSwapsOnlyThePopupsThatDiffer)
{
    start();
    const platform::Menu &viewEq = *shellState().viewEqMenu;
    // Opening any popup brings the whole bar up to date, so File is opened here although View and
    // Objects are the ones checked.
    frame().openMenuPopup(0);
    // The command window: View and Procs 0, the general Objects popup.
    EXPECT_EQ(frame().menuBar().popupAt(3)->texts(), viewEq.popupAt(0)->texts());
    EXPECT_EQ(frame().menuBar().popupAt(2)->texts(), viewEq.popupAt(61)->texts());
    EXPECT_EQ(frame().menuBar().itemAt(2)->text, "&Objects");

    auto *child = new TestChildWindow(*frame().mdiClient(), BaseWindowKind::object, true, 73);
    ASSERT_TRUE(child->Create());
    // The address is kept because equal texts could not tell an untouched popup from one replaced
    // by an identical copy.
    const platform::Menu *objectsBefore = frame().menuBar().popupAt(2);
    frame().openMenuPopup(0);
    EXPECT_EQ(frame().menuBar().popupAt(3)->texts(), viewEq.popupAt(73)->texts());
    EXPECT_EQ(frame().menuBar().itemAt(3)->text, "&View");
    // The Objects index is the same: that popup stays as it was.
    EXPECT_EQ(frame().menuBar().popupAt(2), objectsBefore);
}

TEST_F(ShellTest, RecentFilesOpenByTheirKind)
{
    start();
    const struct {
        const char *entry;
        int error;
    } cases[] = {
        {"\"/nowhere/Gone Data.zf1\"", errFileNotFound}, // OPEN of a file that is gone
        {"MYBANK", errNotAvailable},                     // a database alias: DBOPEN (below)
        {"", 0},                                         // an empty entry: nothing
    };
    for (const auto &c : cases) {
        zolvinIni().recentFiles[0] = vstring(c.entry);
        // The counter of shown errors runs on through the whole program, so each case compares it
        // with its own starting value. Id 1400 maps to entry 0, the one set just above.
        const unsigned shownBefore = shownCommandErrorCount();
        frame().dispatchCommand(commandFirstRecentFile);
        EXPECT_FALSE(errorPending());
        if (c.error == 0) {
            EXPECT_EQ(shownCommandErrorCount(), shownBefore) << c.entry;
            continue;
        }
        EXPECT_EQ(shownCommandErrorCount(), shownBefore + 1) << c.entry;
        // The alias goes to the database opener: with the database layer installed (as
        // another test of this program may have left it) an alias no registry holds is a
        // database not found (801); without it the opener answers 950.
        if (c.error == errNotAvailable)
            EXPECT_TRUE(lastShownCommandErrorCode() == errNotAvailable ||
                        lastShownCommandErrorCode() == errDatabaseNotFound)
                << lastShownCommandErrorCode();
        else
            EXPECT_EQ(lastShownCommandErrorCode(), c.error) << c.entry;
    }
}

TEST_F(ShellTest, OptionsPopupChecksOneItemOfEachPair)
{
    start();
    // The settings are changed before the popup is opened, since the check marks are set from them
    // at that moment. In each pair the lower id stands for on: 243, 246 and 270.
    zolvinIni().buttonBar = true;
    zolvinIni().errorBox = false;
    zolvinIni().autoLabel = true;
    platform::Menu *options = frame().openMenuPopup(6);
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isChecked(243));
    EXPECT_FALSE(options->isChecked(244));
    EXPECT_FALSE(options->isChecked(246));
    EXPECT_TRUE(options->isChecked(247));
    EXPECT_TRUE(options->isChecked(270));
    EXPECT_FALSE(options->isChecked(271));
}

TEST_F(ShellTest, HomePageWithoutADesktopIsError1034)
{
    start();
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    if ((display && *display) || (wayland && *wayland))
        GTEST_SKIP() << "a desktop session would open the page";
    // Forgets messages recorded earlier, so that the count of two below belongs to the two
    // commands alone. Both failures are reported in a message and leave no error pending.
    platform::scriptedQuestions().clearAsked();
    frame().dispatchCommand(commandHomePage);
    frame().dispatchCommand(commandUsersGuide);
    const auto &asked = platform::scriptedQuestions().asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].text.find("Unable to open Zolvin home page"), std::string::npos);
    EXPECT_NE(asked[1].text.find("Users Guide 4.0.pdf"), std::string::npos);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
