// qt_shell_test.cpp: the shell's frame on the desktop backend, driven by key events sent to its
// widget: typed commands run in the command window, and F1 breaks a computation that pumps.
#include "platform/ui/qt/qt_backend.h"

#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "platform/clock/clock.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/headless_backend.h"
#include "command/command_interpreter.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/qt/qt_file_dialog.h"
#include "platform/ui/qt/qt_test_desktop_internal.h"
#include "platform/ui/ui.h"
#include "shell/command_window.h"
#include "shell/frame_window.h"
#include "shell/global_resources.h"
#include "shell/start_up.h"
#include "shell/text_edit_window.h"
#include "shell/zolvin_app.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <sstream>
#include <tuple>
#include <vector>
#include <memory>
#include <string>

using namespace zolvin;

namespace {

// The frame of a session on the offscreen platform, with its settings in a scratch folder.
class DesktopShell : public ::testing::Test {
protected:
    // The folders are set before the application is made, and the last argument 1 replaces what an
    // earlier test put there.
    void SetUp() override
    {
        ::setenv("HOME", scratch_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", scratch_.file("config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", scratch_.file("state").c_str(), 1);
        // The desktop backend is shared by the whole test program, so the fixture only borrows it,
        // and TearDown uninstalls it without deleting it.
        backend_ = &platform::testDesktop();
        platform::installBackend(backend_);
        installLayerServices();
        application_ = std::make_unique<ZolvinApp>("ZOLVIN", StartupRequest());
        ASSERT_TRUE(application_->InitInstance());
        focusCommandWindow();
        platform::pumpMessages();
        // The loop has no break, so the last visible top-level widget wins. Hidden ones are passed
        // over, as keys sent to them would not reach the frame.
        for (QWidget *candidate : QApplication::topLevelWidgets())
            if (candidate->isVisible())
                widget_ = candidate;
        ASSERT_NE(widget_, nullptr);
    }
    void TearDown() override
    {
        // The order matters: the frame closes and the globals shut down while the application they
        // use still exists, and condemned windows are deleted while the backend is still
        // installed. Clearing the error keeps it from the next test.
        application_->closeFrame();
        ShutdownGlobals(*application_);
        application_.reset();
        platform::deleteCondemnedWindows();
        platform::installBackend(nullptr);
        clearError();
    }
    // Sends the keys of the text to the frame's widget, Enter as a carriage return.
    void type(const std::string &text)
    {
        for (const char character : text) {
            // Qt's codes for letters and the blank equal the capital's ASCII code, so the sum also
            // works outside A to Z: 'h' gives Key_A + 7, Key_H, and a blank gives 65 - 33 = 32,
            // Key_Space.
            const int key = character == '\r' ? Qt::Key_Return
                                              : Qt::Key_A + (std::toupper(character) - 'A');
            // sendEvent delivers before it returns and does not take ownership, so the event can
            // live on the stack. The typed character travels as the event's text, in its own case.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(character)));
            QApplication::sendEvent(widget_, &press);
        }
    }

    // Declared first and so destroyed last: the folder outlives the application that keeps its
    // settings there.
    platform::ScratchFolder scratch_;
    platform::QtBackend *backend_ = nullptr;
    std::unique_ptr<ZolvinApp> application_;
    QWidget *widget_ = nullptr;
};

TEST_F(DesktopShell, TypedLinesRunInTheCommandWindow)
{
    // Each line is typed once the one before has run: keys typed ahead are
    // taken by the running command's pump, where Enter runs nothing.
    for (const char *line : {"tic\r", "toc\r"}) {
        type(line);
        // Takes the keys over from the display at once, rather than at the pump's next turn, so
        // that pumpMessages finds them waiting.
        backend_->takeInputNow();
        platform::pumpMessages();
    }
    const std::string status = application_->frame()->statusText();
    // rfind from position 0 can match only at the start, so this is a prefix test; the seconds
    // that follow differ from run to run.
    EXPECT_EQ(status.rfind("Elapsed time in seconds = ", 0), 0u) << status;
    ASSERT_NE(commandWindow(), nullptr);
    EXPECT_NE(commandWindow()->text().find("tic\r\ntoc"), std::string::npos)
        << commandWindow()->text();
}

TEST_F(DesktopShell, KeysTypedIntoAnEditWindowAreSavedThroughTheFileDialog)
{
    // The name typed into the dialog below has no folder, and the file is expected in this one.
    ASSERT_TRUE(zolvinIni().setDefaultPath(vstring(scratch_.path()), false));
    platform::QtFileDialogs files;
    platform::installFileDialogService(&files);
    dialogState().dialogsAvailable = true;
    type("edit\r");
    backend_->takeInputNow();
    platform::pumpMessages();
    auto *window = dynamic_cast<TTextEditWindow *>(getActiveObjectWindow());
    ASSERT_NE(window, nullptr);
    type("hello   \r\r");
    backend_->takeInputNow();
    platform::pumpMessages();
    EXPECT_EQ(window->editorText(), "hello   \r\n\r\n");

    QStringList filters;
    // The timer must be set before the menu command, which comes back only after the dialog is
    // answered. It fires inside the dialog's own event loop, when the dialog is the active modal
    // widget. An ASSERT in here leaves only the lambda, not the test.
    QTimer::singleShot(0, [&filters] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        // Copied out now and compared after the command, when the dialog has closed.
        filters = dialog->nameFilters();
        // This is the object name Qt gives the name field of its own file dialog; a native dialog
        // would have no such child.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("greeting");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(name, &enter);
    });
    ASSERT_TRUE(window->menuCommand(24333));
    EXPECT_EQ(filters, (QStringList{"Text-ASCII(*.*) (*)", "Program(*.prg) (*.prg)"}));
    // The editor held three blanks after the word; the saved file drops them but keeps both line
    // ends, the empty second line included.
    EXPECT_EQ(file_testing::fileText(scratch_.file("greeting")), "hello\r\n\r\n");
    EXPECT_EQ(window->getName().toStdString(), scratch_.file("greeting"));
    platform::installFileDialogService(nullptr);
}

TEST_F(DesktopShell, F1BreaksAComputationThatPumps)
{
    // Unlike the typing tests, nothing here takes the input over or pumps messages, so the key is
    // still waiting when the computation checks for a break.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier, QString());
    QApplication::sendEvent(widget_, &press);
    // The pump takes the display's input at most every 20 ms.
    platform::programClock().pause(25);
    // The computation's pump takes the display's input itself.
    EXPECT_EQ(pumpAndCheckBreak(), errUserBreak);
    // The break is returned and also left as the current error, until it is cleared.
    EXPECT_EQ(errorCode(), errUserBreak);
    clearError();
}

// The windows of a window's tree, the window first.
std::vector<platform::Window *> windowTree(platform::Window &window)
{
    // The list grows while it is walked, hence the index: push_back may move the elements and
    // would invalidate an iterator. A window with children A and B, where A has a child C, gives
    // window, A, B, C.
    std::vector<platform::Window *> tree{&window};
    for (std::size_t at = 0; at < tree.size(); ++at)
        for (platform::Window *child : tree[at]->children())
            tree.push_back(child);
    return tree;
}

// One text a paint drew: the window, the text and where.
using DrawnText = std::tuple<int, std::string, int, int>;

// Paints every window of the tree at once and answers the texts drawn.
template <typename PaintOf> std::vector<DrawnText> textsDrawn(platform::Window &window,
                                                              PaintOf paintOf)
{
    // Each window's record is read right after its own paint. The walk order is fixed by the tree,
    // so two calls on an unchanged tree give lists that can be compared element by element.
    std::vector<DrawnText> texts;
    for (platform::Window *part : windowTree(window)) {
        part->invalidate();
        part->UpdateWindow();
        for (const platform::DrawCommand &command : paintOf(part->windowId()))
            if (command.kind == platform::DrawKind::text)
                texts.emplace_back(part->windowId(), command.text, command.points[0].x,
                                   command.points[0].y);
    }
    return texts;
}

TEST_F(DesktopShell, TheFrameDrawsItsStatusFieldsWhereTheHeadlessScreenHasThem)
{
    platform::Window &frame = *application_->frame();
    backend_->recordPaints(true);
    // The lambda spells out a reference as its return type; a deduced type would copy the whole
    // list of commands.
    const std::vector<DrawnText> onDesktop = textsDrawn(
        frame, [&](int id) -> const std::vector<platform::DrawCommand> & {
            return backend_->lastPaint(id);
        });
    backend_->recordPaints(false);
    platform::HeadlessBackend headless(true);
    // Only the backend is swapped: the same window objects paint again, so their ids agree in both
    // lists.
    platform::installBackend(&headless);
    const std::vector<DrawnText> onHeadless = textsDrawn(
        frame, [&](int id) -> const std::vector<platform::DrawCommand> & {
            return headless.lastPaint(id);
        });
    // The desktop backend goes back before the headless one leaves scope, and TearDown needs it to
    // close the frame.
    platform::installBackend(backend_);
    EXPECT_EQ(onDesktop, onHeadless);
    // The status line's fields, right to left: workfile, database, path.
    int fields = 0;
    // Each comparison adds 0 or 1, and only texts drawn by the frame itself count, not those of
    // its children. A total of 3 also shows that the frame did draw, which equal but empty lists
    // would not.
    for (const DrawnText &drawn : onDesktop)
        fields += std::get<0>(drawn) == frame.windowId() &&
                  (std::get<1>(drawn) == "WF = none" || std::get<1>(drawn) == "DB = none" ||
                   std::get<1>(drawn).rfind("Path = ", 0) == 0);
    EXPECT_EQ(fields, 3);
}

TEST_F(DesktopShell, TheTableWindowDrawsTheTextsItDrawsOnTheHeadlessScreen)
{
    // LS of Y on C and X1 .. X6 over the Longley data (the NIST StRD file,
    // lines 61-76: Y and X1 .. X6 of 1947 to 1962), its output frozen and shown.
    const std::string data = file_testing::fileText(std::string(ZOLVIN_SOURCE_DIR) +
                                                "/numeric/testdata/nist/linear/Longley.dat");
    std::istringstream lines(data);
    std::vector<std::string> columns(7);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        if (number < 61 || number > 76)
            continue;
        std::istringstream words(line);
        for (std::string &column : columns) {
            std::string word;
            words >> word;
            // Only the first value goes without a comma, so the first column becomes "60323,
            // 61122, ...", the list its fill command takes.
            column += (column.empty() ? "" : ", ") + word;
        }
    }
    dialogState().dialogsAvailable = false;
    // The order is binding: the workfile comes before its series, each series before its fill, and
    // the equation before the table frozen from it.
    std::vector<std::string> commands{"create a 1947 1962"};
    const char *names[] = {"y", "x1", "x2", "x3", "x4", "x5", "x6"};
    for (int column = 0; column < 7; ++column) {
        commands.push_back(std::string("series ") + names[column]);
        commands.push_back(std::string(names[column]) + ".fill " + columns[column]);
    }
    commands.insert(commands.end(), {"equation eq1.ls y c x1 x2 x3 x4 x5 x6",
                                     "freeze(tab01) eq1.output", "show tab01"});
    for (const std::string &command : commands) {
        commandWindow()->enterLine(command);
        platform::pumpMessages();
        // Checked after every command, so a failure stops at the command that caused it and names
        // it.
        ASSERT_EQ(errorCode(), 0) << command;
    }
    platform::Window *table = nullptr;
    // The command says tab01, but the caption is searched for the name in capitals.
    for (platform::Window *window : platform::allWindows())
        if (window->caption().find("Table: TAB01") != std::string::npos)
            table = window;
    ASSERT_NE(table, nullptr);

    backend_->recordPaints(true);
    const std::vector<DrawnText> onDesktop = textsDrawn(
        *table, [&](int id) -> const std::vector<platform::DrawCommand> & {
            return backend_->lastPaint(id);
        });
    backend_->recordPaints(false);
    platform::HeadlessBackend headless(true);
    platform::installBackend(&headless);
    const std::vector<DrawnText> onHeadless = textsDrawn(
        *table, [&](int id) -> const std::vector<platform::DrawCommand> & {
            return headless.lastPaint(id);
        });
    platform::installBackend(backend_);

    EXPECT_EQ(onDesktop, onHeadless);
    // Compares the whole text, so a longer text that merely contains the words does not count.
    const auto shows = [&](const std::string &text) {
        return std::any_of(onDesktop.begin(), onDesktop.end(),
                           [&](const DrawnText &drawn) { return std::get<1>(drawn) == text; });
    };
    EXPECT_TRUE(shows("Dependent Variable: Y"));
    EXPECT_TRUE(shows("Coefficient"));

    // Y's sheet shows each value as SHOW Y prints it on the terminal ("60323.00").
    ASSERT_EQ(columns[0].rfind("60323, 61122", 0), 0u);
    commandWindow()->enterLine("show y");
    platform::pumpMessages();
    platform::Window *sheet = nullptr;
    for (platform::Window *window : platform::allWindows())
        if (window->caption().find("Series: Y") != std::string::npos)
            sheet = window;
    ASSERT_NE(sheet, nullptr);
    backend_->recordPaints(true);
    const std::vector<DrawnText> values = textsDrawn(
        *sheet, [&](int id) -> const std::vector<platform::DrawCommand> & {
            return backend_->lastPaint(id);
        });
    backend_->recordPaints(false);
    // The first ten observations fit the sheet at the frame's first size.
    std::istringstream yColumn(columns[0]);
    std::string value;
    int found = 0;
    // Splitting at the comma leaves a blank before later values, which stoi skips: " 61122"
    // becomes 61122 and is looked for as " 61122.00".
    for (int row = 0; row < 10 && std::getline(yColumn, value, ','); ++row) {
        const std::string shown = std::to_string(std::stoi(value)) + ".00";
        // A cell's text keeps the blank before a positive number.
        found += std::any_of(values.begin(), values.end(), [&](const DrawnText &drawn) {
            return std::get<1>(drawn) == " " + shown;
        });
    }
    // Each row adds at most 1 however often its text was drawn, so 10 means that every one of the
    // ten values was found; where they stand is not checked.
    EXPECT_EQ(found, 10);
}

} // namespace
