// program_window_test.cpp: program windows in the frame's client: captions, saves with a backup,
// the window RUN opens; the status texts of a running program printed one by one; EXIT asking
// about a changed workfile.
#include "shell/program_window.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/command_table.h"
#include "command/program/program_file.h"
#include "command/program/run_command.h"
#include "command/workfile_window.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/scalar_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix_conversion.h"
#include "numeric/matrix/scalar.h"
#include "platform/clock/clock.h"
#include "platform/draw/device_context.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "shell/edit_client.h"
#include "shell/shell_test_fixture_internal.h"
#include "shell/start_up.h"
#include "shell/text_sub_window.h"
#include "shell/window_list.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <cerrno>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zolvin {
namespace {

class ProgramWindowTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        installProgramWindows();
        installRunCommand();
    }
    void TearDown() override
    {
        installProgramWindowHook(nullptr);
        closeAllOpenPrograms();
        installCommandHandler(CommandHandlerId::run, nullptr);
        ShellTest::TearDown();
    }
    // The program windows of the client.
    static std::vector<TProgramWindow *> programWindows()
    {
        std::vector<TProgramWindow *> found;
        TWindowList list;
        list.collectWindows(TWindowList::editorWindows);
        for (TBaseWindow *window : list.windows())
            if (auto *programWindow = dynamic_cast<TProgramWindow *>(window))
                found.push_back(programWindow);
        return found;
    }

    platform::ScratchFolder scratch;
};

TEST_F(ProgramWindowTest, CaptionsFollowTheFileAsStored)
{
    start();
    auto *untitled = new TProgramWindow(*frame().mdiClient(), nullptr);
    ASSERT_TRUE(untitled->Create());
    EXPECT_EQ(untitled->caption(), "Program: UNTITLED");
    ASSERT_NE(untitled->program(), nullptr);

    // RUN opens the program in a window of its own; the case typed is kept.
    const std::string folder = scratch.file("work");
    ASSERT_TRUE(platform::makeFolders(folder));
    file_testing::writeFileText(folder + "/Test.prg", "statusline ran\n");
    EXPECT_TRUE(executeCommandText(vstring(std::string_view("RUN(Q) " + folder + "/Test"))));
    const std::vector<TProgramWindow *> windows = programWindows();
    ASSERT_EQ(windows.size(), 2u);
    TProgramWindow *opened = windows[0] == untitled ? windows[1] : windows[0];
    EXPECT_EQ(opened->caption(), "Program: TEST - (" + folder + "/Test.prg)");
    EXPECT_EQ(opened->program()->programName(), "TEST");

    // Saving the untitled program names it after its file.
    untitled->program()->setText("statusline new");
    EXPECT_TRUE(untitled->saveAs(vstring(std::string_view(folder + "/Fresh"))));
    EXPECT_EQ(untitled->caption(), "Program: FRESH - (" + folder + "/Fresh.prg)");
    EXPECT_EQ(file_testing::fileText(folder + "/Fresh.prg"), "statusline new");
}

TEST_F(ProgramWindowTest, BackupsKeepThePreviousFileAndComeBackWhenASaveFails)
{
    start();
    const std::string file = scratch.file("Test.prg");
    file_testing::writeFileText(file, "old text");
    Program *program = openProgramFile(vstring(std::string_view(file)));
    ASSERT_NE(program, nullptr);
    const std::vector<TProgramWindow *> windows = programWindows();
    ASSERT_EQ(windows.size(), 1u);
    TProgramWindow &window = *windows[0];

    program->setText("new text");
    zolvinIni().backupProgram = true;
    EXPECT_TRUE(window.save());
    EXPECT_EQ(file_testing::fileText(file), "new text");
    EXPECT_EQ(file_testing::fileText(scratch.file("Test.~rg")), "old text");

    // A write that fails: the file is as it was, its backup back in place.
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls guard(calls);
    calls.failCall(platform::FsOperation::write, 1, ENOSPC);
    program->setText("lost text");
    EXPECT_FALSE(window.save());
    EXPECT_EQ(errorCode(), errWritingFile);
    clearError();
    EXPECT_EQ(file_testing::fileText(file), "new text");
    EXPECT_FALSE(platform::isExistingFile(scratch.file("Test.~rg")));

    // Untitled windows have no file to save to.
    auto *untitled = new TProgramWindow(*frame().mdiClient(), nullptr);
    ASSERT_TRUE(untitled->Create());
    EXPECT_FALSE(untitled->save());
    EXPECT_EQ(errorCode(), errNoFileName);
    clearError();
}

// A running program's STATUSLINE texts are its output: each reaches
// standard output as it runs, the last one staying on the status line.
// Other status texts (a verbose run's line texts, progress) are not printed.
TEST_F(ProgramWindowTest, RunningProgramsPrintTheirStatusLineTexts)
{
    start();
    file_testing::writeFileText(scratch.file("talk.prg"),
                                "statusline one\nstatusline two\nstatusline three\n");
    file_testing::writeFileText(scratch.file("quiet.prg"), "tic\ntoc\ntoc\n");
    platform::setStatusEcho(platform::StatusEchoKind::commandEnd);
    std::ostringstream captured;
    std::streambuf *saved = std::cout.rdbuf(captured.rdbuf());
    EXPECT_TRUE(executeCommandText(vstring(std::string_view("RUN(Q) " + scratch.file("talk")))));
    EXPECT_EQ(captured.str(), "one\ntwo\nthree\n");
    EXPECT_EQ(platform::statusText(), "three");
    EXPECT_TRUE(platform::isStatusTextOutput());
    captured.str("");
    EXPECT_TRUE(executeCommandText(vstring(std::string_view("RUN(V) " + scratch.file("quiet")))));
    std::cout.rdbuf(saved);
    platform::setStatusEcho(platform::StatusEchoKind::none);
    EXPECT_EQ(captured.str(), "");
    EXPECT_FALSE(platform::isStatusTextOutput());
}

// EXIT with a changed workfile asks first: Cancel keeps the program
// running, No lets it end. Batch input, where nobody answers, is not asked.
namespace {
std::string lastStatusSet; // the last text put on the status line
int statusTextsSet = 0;    // how many texts were put on the status line
int breakAtText = 0;       // the text at which a break is asked for; 0: never
void recordStatusText(const std::string &next)
{
    lastStatusSet = next;
    if (++statusTextsSet == breakAtText)
        platform::requestBreak();
}
} // namespace

// A running program records each status text at once but does not paint the
// frame for every line: busy time paints at most five times a second (the
// test clock stands still), and the message loop's turn
// after the program paints the last text set, whether the program ended or
// was broken.
TEST_F(ProgramWindowTest, StatusLineShowsTheLastTextWhenAProgramEndsOrBreaks)
{
    installLayerServices();
    start();
    frame().moveWindow(0, 0, 1000, 600);
    file_testing::writeFileText(scratch.file("loop.prg"),
                                "for !i = 1 to 200\n  s = s + !i\nnext\n");
    file_testing::writeFileText(scratch.file("told.prg"),
                                "for !i = 1 to 200\n  s = s + !i\nnext\nstatusline loop done\n");
    const unsigned shownAtStart = shownCommandErrorCount();
    RunCommandLine(vstring("create u 5"));
    platform::TestClock clock(0);
    platform::ScopedClock scopedClock(clock);
    platform::installStatusListener(recordStatusText);
    struct Case {
        const char *program;
        int breakAt;       // status texts set before Ctrl-C; 0: none
        bool completes;    // the program runs to its end
        const char *shown; // the text the status line shows afterwards; null: the last one set
    };
    const Case cases[] = {
        {"loop", 0, true, "S successfully computed"},
        {"told", 0, true, "loop done"},
        {"loop", 50, false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        RunCommandLine(vstring("scalar s = 0"));
        ASSERT_EQ(shownCommandErrorCount(), shownAtStart);
        (void)driver.paintOf(frame());
        const int paintsBefore = driver.screen().paintCount(frame().windowId());
        statusTextsSet = 0;
        breakAtText = c.breakAt;
        (void)executeCommandText(vstring(std::string_view("RUN(Q) " + scratch.file(c.program))));
        clearError();
        // A line sets a text; a break stops the loop soon after it is asked for.
        if (c.completes)
            EXPECT_GE(statusTextsSet, 200);
        else
            EXPECT_LT(statusTextsSet, c.breakAt + 10);
        // RUN's own start and end may paint; its 200 lines do not.
        EXPECT_LE(driver.screen().paintCount(frame().windowId()) - paintsBefore, 3);
        EXPECT_EQ(platform::statusText(), lastStatusSet);
        if (c.shown)
            EXPECT_EQ(lastStatusSet, c.shown);
        platform::pumpMessages();
        EXPECT_FALSE(frame().isInvalid());
        const std::vector<platform::DrawCommand> &paint =
            driver.screen().lastPaint(frame().windowId());
        std::string painted;
        for (const platform::DrawCommand &command : paint)
            if (command.kind == platform::DrawKind::text)
                painted = command.text;
        EXPECT_EQ(painted, lastStatusSet);
    }
    platform::installStatusListener(nullptr);
    breakAtText = 0;
    // The workfile U goes with the test: a later test of the same program
    // starts with no workfile open.
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
}

TEST_F(ProgramWindowTest, ExitAsksAboutChangedWorkfiles)
{
    installScalarServices();
    installWorkfileServices();
    installSeriesServices();
    installExitCommand();
    start();
    auto *wf = new workfile;
    ASSERT_TRUE(wf->create(freqAnnual, vstring("1990"), vstring("1999"))) << errorCode();
    ASSERT_TRUE(openWorkfileWindow(*wf, vstring()));
    ASSERT_TRUE(wf->isModified());
    dialogState().dialogsAvailable = true;
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(2);
    (void)executeCommandText(vstring("EXIT"));
    EXPECT_FALSE(isProgramExitRequested());
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text,
              std::string("Save changes to ") + wf->name() + "?");

    dialogState().dialogsAvailable = false;
    (void)executeCommandText(vstring("EXIT"));
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    clearProgramExitRequest();

    dialogState().dialogsAvailable = true;
    platform::scriptedQuestions().queueAnswer(7);
    (void)executeCommandText(vstring("EXIT"));
    EXPECT_TRUE(isProgramExitRequested());

    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    installCommandHandler(CommandHandlerId::exitProgram, nullptr);
    installCurrentWorkfileHook(nullptr);
    installSeriesDataHook(nullptr);
    installScalarHook(nullptr);
    installSampleContext(nullptr);
    setUniqueNameMaker(nullptr);
    setSeriesServices(nullptr);
    installMatrixConversionServices(nullptr);
    dialogState() = DialogState{};
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

class ProgramEditorTest : public ProgramWindowTest {
protected:
    static void type(TProgramWindow &window, std::string_view text)
    {
        window.textPane()->editor()->setText(text);
        window.textPane()->editor()->setModified(true);
    }
};

TEST_F(ProgramEditorTest, TheEditorShowsTheTextAndSavesItAsEdited)
{
    start();
    const std::string file = scratch.file("Edit.prg");
    file_testing::writeFileText(file, "smpl 1 5\r\n");
    Program *program = openProgramFile(vstring(std::string_view(file)));
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(programWindows().size(), 1u);
    TProgramWindow &window = *programWindows()[0];
    ASSERT_NE(window.textPane(), nullptr);
    EXPECT_EQ(window.textPane()->editor()->text(), "smpl 1 5\r\n");

    type(window, "smpl 1 9  \r\n\r\n");
    ASSERT_TRUE(window.menuCommand(24333));
    EXPECT_EQ(file_testing::fileText(file), "smpl 1 9\r\n\r\n");
    EXPECT_EQ(program->text(), "smpl 1 9\r\n\r\n");
}

TEST_F(ProgramEditorTest, EncryptOpensAnEncryptedCopyAndNeverShowsItsText)
{
    start();
    const std::string file = scratch.file("Plain.prg");
    file_testing::writeFileText(file, "secret line\r\n");
    Program *program = openProgramFile(vstring(std::string_view(file)));
    ASSERT_NE(program, nullptr);
    TProgramWindow &first = *programWindows()[0];
    type(first, "secret line edited");

    ASSERT_TRUE(first.menuCommand(250));
    const std::vector<TProgramWindow *> windows = programWindows();
    ASSERT_EQ(windows.size(), 2u);
    TProgramWindow &copy = windows[0] == &first ? *windows[1] : *windows[0];
    // The first keeps its program, plain, and its editor's text.
    EXPECT_FALSE(program->isEncrypted());
    EXPECT_EQ(first.textPane()->editor()->text(), "secret line edited");
    // The copy: untitled, encrypted, its editor showing no text of it.
    ASSERT_NE(copy.program(), nullptr);
    EXPECT_TRUE(copy.program()->isEncrypted());
    EXPECT_TRUE(copy.program()->fileName().isEmpty());
    EXPECT_EQ(copy.program()->text(), "secret line edited\r\n\r\n");
    EXPECT_EQ(copy.textPane()->editor()->text(), encryptedProgramText);

    // Typing into the copy's editor never reaches its program; a save writes
    // the program's own text, scrambled, and the editor shows the fixed text again.
    type(copy, "typed over");
    ASSERT_TRUE(copy.saveAs(vstring(std::string_view(scratch.file("Hidden.prg")))));
    EXPECT_EQ(copy.program()->text(), "secret line edited\r\n\r\n");
    EXPECT_EQ(copy.textPane()->editor()->text(), encryptedProgramText);
    EXPECT_EQ(file_testing::fileText(scratch.file("Hidden.prg")).find("secret"), std::string::npos);
    // Printing refuses; Encrypt of an encrypted program makes nothing.
    ASSERT_TRUE(copy.menuCommand(229));
    ASSERT_TRUE(copy.menuCommand(250));
    EXPECT_EQ(programWindows().size(), 2u);

    // Reopened, the encrypted file shows the fixed text.
    closeAllOpenPrograms();
    platform::deleteCondemnedWindows();
    Program *hidden = openProgramFile(vstring(std::string_view(scratch.file("Hidden.prg"))));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->isEncrypted());
    bool found = false;
    for (TProgramWindow *window : programWindows())
        if (window->program() == hidden) {
            found = true;
            EXPECT_EQ(window->textPane()->editor()->text(), encryptedProgramText);
        }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace zolvin
