// run_command_test.cpp: program files (plain and scrambled), RUN with its modes, error limit and
// arguments, RUN from a running program, INCLUDE, the run form and EXIT inside a program.
#include "command/program/run_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/general_commands.h"
#include "command/object_declarations.h"
#include "command/program/program_engine.h"
#include "command/program/program_file.h"
#include "command/program/subroutines.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/program_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "expr/expression_services.h"
#include "numeric/matrix/scalar.h"
#include "numeric/misc/random.h"
#include "platform/testing/test_files.h"
#include "platform/ui/dialog.h"
#include "platform/ui/status_listener.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

vstring pathText(const fs::path &path)
{
    return vstring(std::string_view(path.string()));
}

// A folder of the test's own as the default folder; the program engine, RUN
// and INCLUDE installed; STATUSLINE records its text with the state of the
// display rule and the status line at that moment.
class RunCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetState();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        installExpressionServices();
        installProgramEngine();
        installRunCommand();
        installCommandHandler(CommandHandlerId::statusLine,
                              [this](CommandInterpreter &record, int) {
                                  output.push_back(record.rawArguments.toStdString());
                                  displayAllowed.push_back(isDisplayUpdateAllowed());
                              });
        statusTexts().clear();
        platform::installStatusListener([](const std::string &text) {
            if (!text.empty())
                statusTexts().push_back(text);
        });
        folder = fs::temp_directory_path() /
                 ("zolvin-run-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder / "config");
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = pathText(folder);
        zolvinIni().iniPath = pathText(folder / "config");
        storeHooks().defaultDirectory = [] { return zolvinIni().currentFolder; };
    }
    void TearDown() override
    {
        closeAllOpenPrograms();
        openWorkfiles().removeAll();
        setCurrentWorkfile(nullptr);
        for (int id = 0; id < commandHandlerCount; ++id)
            installCommandHandler(static_cast<CommandHandlerId>(id), nullptr);
        installProgramHook(nullptr);
        workfileHooks().destroyed = nullptr;
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        zolvinIni().iniPath = vstring();
        zolvinIni().recentFiles = {};
        zolvinIni().verbosePrograms = false;
        command_testing::uninstallWorkfileAndExpressionServices();
        clearProgramExitRequest();
        platform::installStatusListener(nullptr);
        resetState();
        fs::remove_all(folder);
    }
    static void resetState()
    {
        clearError();
        programState() = ProgramState{};
        ErrorLog::setMaximum(1);
        platform::scriptedQuestions().clearAsked();
        for (platform::TextWindow *window : platform::textWindows())
            platform::closeTextWindow(window);
        clearStatusLine();
        setErrorBoxEnabled(true);
        dialogState() = DialogState{};
    }
    // The messages the runs showed: the lines of ERRORS.LOG, else the boxes.
    static std::vector<std::string> messages() { return command_testing::shownErrorMessages(); }
    static bool anyMessageHas(const std::string &fragment)
    {
        for (const std::string &message : messages())
            if (message.find(fragment) != std::string::npos)
                return true;
        return false;
    }
    // A program saved encrypted under the name; its file's bytes.
    std::string saveEncrypted(const fs::path &path, const std::string &text)
    {
        Program program;
        program.setText(text);
        program.markEncrypted();
        EXPECT_TRUE(program.save(pathText(path)));
        return file_testing::fileText(path);
    }

    fs::path folder;
    vstring savedFolder;
    std::vector<std::string> output;  // the STATUSLINE texts, in order
    std::vector<bool> displayAllowed; // isDisplayUpdateAllowed at each STATUSLINE
    // Every non-empty text put on the status line, in order.
    static std::vector<std::string> &statusTexts()
    {
        static std::vector<std::string> texts;
        return texts;
    }
};

// ---- Program files ---------------------------------------------------------------------

TEST_F(RunCommand, ScrambledFilesHideTheTextAndLoadBack)
{
    const std::string text = "statusline secret words\r\n";
    const std::string first = saveEncrypted(folder / "a.prg", text);
    const std::string second = saveEncrypted(folder / "b.prg", text);
    ASSERT_EQ(first.size(), text.size() + 8);
    EXPECT_EQ(first.substr(0, 2), std::string("\x02\x01", 2));
    EXPECT_EQ(first.find("secret"), std::string::npos);
    // Each save draws a new key (two keys alike come once in 32,000 saves).
    EXPECT_NE(first, second);
    for (const char *name : {"a.prg", "b.prg"}) {
        Program loaded;
        ASSERT_TRUE(loaded.load(pathText(folder / name))) << name;
        EXPECT_EQ(loaded.text(), text) << name;
        EXPECT_TRUE(loaded.isEncrypted()) << name;
        EXPECT_FALSE(loaded.unsavedChanges()) << name;
    }

    // A one-byte text: the header and the byte as it is.
    const std::string one = saveEncrypted(folder / "one.prg", "x");
    ASSERT_EQ(one.size(), 9u);
    EXPECT_EQ(one[8], 'x');

    // Printing an encrypted program is refused.
    Program loaded;
    ASSERT_TRUE(loaded.load(pathText(folder / "a.prg")));
    loaded.print(vstring());
    EXPECT_EQ(errorCode(), errEncryptedProgram);
    clearError();
}

// The key is outside the checksum: changing it gives a wrong text. A changed
// checksum or text byte, or a plain text that starts with the tag, fails with
// error 1000 naming the file and leaves an empty, encrypted program that runs
// nothing.
TEST_F(RunCommand, ChangedScrambledFilesLoadAsTheirChecksumSays)
{
    const std::string text = "statusline hello world\r\n";
    const std::string image = saveEncrypted(folder / "good.prg", text);
    const std::string plain = std::string("\x02\x01", 2) + "a plain text\n";
    struct Case {
        const char *name;
        std::string bytes; // the file's content
        bool loads;        // the checksum holds
    };
    const auto changedAt = [&](std::size_t offset) {
        std::string changed = image;
        changed[offset] = static_cast<char>(changed[offset] ^ 0x01);
        return changed;
    };
    const Case cases[] = {{"key", changedAt(2), true},
                          {"checksum", changedAt(5), false},
                          {"text", changedAt(12), false},
                          {"plain text with the tag", plain, false}};
    for (const Case &c : cases) {
        file_testing::writeFileText(folder / "changed.prg", c.bytes);
        clearStatusLine();
        Program loaded;
        loaded.setText("before");
        EXPECT_EQ(loaded.load(pathText(folder / "changed.prg")), c.loads) << c.name;
        EXPECT_TRUE(loaded.isEncrypted()) << c.name;
        EXPECT_EQ(platform::statusText(), "") << c.name;
        if (c.loads) {
            EXPECT_FALSE(errorPending()) << c.name;
            EXPECT_NE(loaded.text(), text) << c.name;
            EXPECT_NE(loaded.text(), "") << c.name;
            continue;
        }
        EXPECT_EQ(errorCode(), errInvalidChecksum) << c.name;
        EXPECT_EQ(errorMessageText().toStdString(),
                  "Invalid checksum in encrypted file " + (folder / "changed.prg").string())
            << c.name;
        EXPECT_EQ(loaded.text(), "") << c.name;
        clearError();
    }
}

// A scrambled file made by an independent implementation of the format (a
// Python script: CRC-16/XMODEM and CRC-16/KERMIT of the scrambled bytes, key
// 12345 turned left one bit per 16-bit word) loads to the plain file beside it.
TEST_F(RunCommand, IndependentlyScrambledFileLoads)
{
    const fs::path seeds = fs::path(ZOLVIN_SOURCE_DIR) / "command" / "fuzz_corpus" /
                           "program_file_fuzz";
    Program program;
    ASSERT_TRUE(program.load(pathText(seeds / "scrambled")));
    EXPECT_TRUE(program.isEncrypted());
    EXPECT_EQ(program.text(), file_testing::fileText(seeds / "plain"));
}

// Saving draws its key elsewhere: a seeded stream is the same with a save
// between two draws as without.
TEST_F(RunCommand, SavingLeavesTheSeededRandomStreamAlone)
{
    seedRandomGenerator(7);
    const double first = drawUniformInteger(1000000);
    const double second = drawUniformInteger(1000000);
    seedRandomGenerator(7);
    EXPECT_EQ(drawUniformInteger(1000000), first);
    (void)saveEncrypted(folder / "p.prg", "statusline x");
    EXPECT_EQ(drawUniformInteger(1000000), second);
}

TEST_F(RunCommand, FilesThatCannotBeReadLeaveTheTextAlone)
{
    fs::create_directories(folder / "dir.prg");
    Program program;
    program.setText("kept");
    // A folder is no file: the file layer's error.
    EXPECT_FALSE(program.load(pathText(folder / "dir.prg")));
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_FALSE(program.load(pathText(folder / "missing.prg")));
    EXPECT_EQ(errorCode(), errFileNotFound);
    clearError();
    EXPECT_EQ(program.text(), "kept");
}

// ---- RUN ---------------------------------------------------------------------------------

// RUN(Q,5) MYPROG A B: MYPROG.PRG (found whatever the case of its
// extension), %0 and %1, quiet (no display updates until an error is
// pending), the announcement, and a halt at the fifth error.
TEST_F(RunCommand, RunsQuietlyWithArgumentsAndAnErrorLimit)
{
    std::string text = "statusline %0 and %1\r\n";
    for (int i = 1; i <= 7; ++i)
        text += "run missing" + std::to_string(i) + "\r\n";
    text += "statusline not reached\r\n";
    file_testing::writeFileText(folder / "MYPROG.PRG", text);
    (void)executeCommandText(vstring("RUN(Q,5) MYPROG A B"));
    EXPECT_EQ(output, std::vector<std::string>{"A and B"});
    EXPECT_EQ(displayAllowed, std::vector<bool>{false});
    EXPECT_EQ(statusTexts(), std::vector<std::string>{"Running program in quiet mode."});
    EXPECT_EQ(messages().size(), 5u);
    EXPECT_TRUE(anyMessageHas("missing5.prg"));
    EXPECT_EQ(platform::statusText(), "");
    EXPECT_FALSE(programState().programRunning);
    EXPECT_EQ(ErrorLog::maximum(), 1);
}

// RUN(V) is verbose whatever the default: every line shows on the status line.
TEST_F(RunCommand, VerboseRunsShowTheirLines)
{
    zolvinIni().verbosePrograms = false;
    file_testing::writeFileText(folder / "v.prg", "statusline one\nstatusline two\n");
    EXPECT_TRUE(executeCommandText(vstring("RUN(V) v")));
    EXPECT_EQ(output, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(displayAllowed, (std::vector<bool>{true, true}));
    EXPECT_EQ(statusTexts(), (std::vector<std::string>{"Running program in verbose mode.",
                                                       "statusline one", "statusline two"}));

    // The default mode is verbose and Q overrides it.
    zolvinIni().verbosePrograms = true;
    output.clear();
    displayAllowed.clear();
    EXPECT_TRUE(executeCommandText(vstring("RUN(Q) v")));
    EXPECT_EQ(displayAllowed, (std::vector<bool>{false, false}));
}

TEST_F(RunCommand, EmptyProgramDoesNothing)
{
    file_testing::writeFileText(folder / "empty.prg", "");
    EXPECT_TRUE(executeCommandText(vstring("RUN empty")));
    EXPECT_TRUE(output.empty());
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(platform::statusText(), "");
}

// RUN from a running program replaces it: its variables stay, its
// subroutines and open loops go, and nothing after the RUN line runs.
TEST_F(RunCommand, RunFromARunningProgramReplacesIt)
{
    file_testing::writeFileText(folder / "first.prg",
                                "!x = 5\n%s = \"kept\"\nsubroutine s\nendsub\n"
                                "for !i = 1 to 3\nrun second\nstatusline not reached\nnext\n");
    file_testing::writeFileText(folder / "second.prg",
                                "statusline {!x} {%s}\ncall s\nstatusline after\n");
    (void)executeCommandText(vstring("RUN first"));
    EXPECT_EQ(output, std::vector<std::string>{"5 kept"});
    EXPECT_TRUE(anyMessageHas("is not a defined subroutine")) << messages().front();
}

// A program that runs itself stops at the depth limit with a clear error;
// the session goes on.
TEST_F(RunCommand, RunningItselfStopsAtTheDepthLimit)
{
    file_testing::writeFileText(folder / "loop.prg", "statusline pass\nrun loop\n");
    (void)executeCommandText(vstring("RUN(Q,1000) loop"));
    EXPECT_EQ(output.size(), static_cast<std::size_t>(maxRunDepth + 1));
    EXPECT_TRUE(anyMessageHas("runs programs from running programs more deeply than the limit"));
    EXPECT_FALSE(errorPending());
    output.clear();
    file_testing::writeFileText(folder / "ok.prg", "statusline fine\n");
    EXPECT_TRUE(executeCommandText(vstring("RUN ok")));
    EXPECT_EQ(output, std::vector<std::string>{"fine"});
}

// An open program with unsaved changes runs its edited text; one without
// reads its file again.
TEST_F(RunCommand, OpenProgramsRunTheirUnsavedText)
{
    file_testing::writeFileText(folder / "edit.prg", "statusline from file\n");
    Program *open = openProgramFile(completeProgramFileName(vstring("edit"), vstring()));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->programName(), "EDIT");
    open->setText("statusline edited");
    EXPECT_TRUE(executeCommandText(vstring("RUN edit")));
    open->setUnsavedChanges(false);
    EXPECT_TRUE(executeCommandText(vstring("RUN EDIT.PRG")));
    EXPECT_EQ(output, (std::vector<std::string>{"edited", "from file"}));
}

// A file that cannot be read: the file layer's error and nothing runs.
TEST_F(RunCommand, UnreadableProgramFilesRunNothing)
{
    fs::create_directories(folder / "dir.prg");
    EXPECT_FALSE(executeCommandText(vstring("RUN dir")));
    EXPECT_FALSE(executeCommandText(vstring("RUN nothing")));
    EXPECT_TRUE(output.empty());
    EXPECT_TRUE(findOpenProgram(pathText(folder / "dir.prg")) == nullptr);
}

// PROGRAM NAME: a program for a file not there yet keeps the case typed and
// saves to that file; an existing file (under any letter case) opens with its
// text; no name gives an untitled program. No workfile is needed.
TEST_F(RunCommand, DeclaredProgramsNameTheirFile)
{
    installObjectCommands();
    ASSERT_TRUE(executeCommandText(vstring("PROGRAM MyProg")));
    ASSERT_TRUE(executeCommandText(vstring("NEW PROGRAM P")));
    EXPECT_NE(findOpenProgram(pathText(folder / "P.prg")), nullptr);
    Program *made = findOpenProgram(pathText(folder / "MyProg.prg"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->programName(), "MYPROG");
    EXPECT_TRUE(made->text().empty());
    made->setText("statusline saved");
    ASSERT_TRUE(made->save(made->fileName()));
    EXPECT_EQ(file_testing::fileText(folder / "MyProg.prg"), "statusline saved");

    file_testing::writeFileText(folder / "old.prg", "statusline old\n");
    ASSERT_TRUE(executeCommandText(vstring("NEW PROGRAM OLD")));
    Program *old = findOpenProgram(pathText(folder / "old.prg"));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(std::string(old->text()), "statusline old\n");

    const std::size_t before = programList().size();
    ASSERT_TRUE(executeCommandText(vstring("PROGRAM")));
    EXPECT_EQ(programList().size(), before + 1);
    EXPECT_TRUE(programList().back()->fileName().isEmpty());
}

// @RUNPATH is the folder of the running program; empty outside a run.
TEST_F(RunCommand, ProgramDirectoryFollowsTheRun)
{
    fs::create_directories(folder / "Sub Folder");
    file_testing::writeFileText(folder / "Sub Folder" / "where.prg",
                                "%p = @runpath\nstatusline {%p}\n");
    EXPECT_TRUE(executeCommandText(vstring("RUN \"Sub Folder/where\"")));
    EXPECT_EQ(output, std::vector<std::string>{(folder / "Sub Folder").string() + "/"});
    EXPECT_TRUE(programDirectory().isEmpty());
}

// ---- INCLUDE -------------------------------------------------------------------------------

TEST_F(RunCommand, IncludeLoadsFromTheProgramFolderWhateverTheCase)
{
    fs::create_directories(folder / "progs");
    file_testing::writeFileText(folder / "progs" / "main.prg",
                                "statusline main\ninclude SUB\ncall hello\n");
    file_testing::writeFileText(folder / "progs" / "Sub.prg",
                                "subroutine hello\nstatusline hello from sub\nendsub\n");
    EXPECT_TRUE(executeCommandText(vstring("RUN progs/main")));
    EXPECT_EQ(output, (std::vector<std::string>{"main", "hello from sub"}));
}

TEST_F(RunCommand, IncludeErrorsStopTheRunBeforeAnyLine)
{
    struct Case {
        const char *name;
        const char *text;
        const char *message; // a fragment of the message shown
    };
    const Case cases[] = {
        {"self", "statusline before\ninclude self\n", "included more than once"},
        {"absent", "statusline before\ninclude nothing\n", "not found on disk"},
    };
    for (const Case &c : cases) {
        file_testing::writeFileText(folder / (std::string(c.name) + ".prg"), c.text);
        output.clear();
        for (platform::TextWindow *window : platform::textWindows())
            platform::closeTextWindow(window);
        platform::scriptedQuestions().clearAsked();
        (void)executeCommandText(vstring("RUN ") + c.name);
        EXPECT_TRUE(output.empty()) << c.name;
        EXPECT_TRUE(anyMessageHas(c.message)) << c.name;
    }
}

// An encrypted program's lines never show: errors name "Encrypted program line".
TEST_F(RunCommand, EncryptedProgramErrorsHideTheLine)
{
    (void)saveEncrypted(folder / "hidden.prg", "statusline visible\nrun secretname\n");
    (void)executeCommandText(vstring("RUN(V) hidden"));
    EXPECT_EQ(output, std::vector<std::string>{"visible"});
    for (const std::string &text : statusTexts())
        EXPECT_EQ(text.find("visible"), std::string::npos) << text;
    EXPECT_EQ(statusTexts()[1], "Encrypted program line");
    const std::vector<std::string> shown = messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), "Error 9 in encrypted program");
}

// ---- The run form and EXIT --------------------------------------------------------------

TEST_F(RunCommand, RunWithoutANameAsksOrFailsInBatch)
{
    file_testing::writeFileText(folder / "asked.prg", "statusline %0\n");
    dialogState().dialogsAvailable = false;
    EXPECT_FALSE(executeCommandText(vstring("RUN")));
    EXPECT_TRUE(anyMessageHas("Incomplete command in batch mode"));

    dialogState().dialogsAvailable = true;
    platform::TestDriver driver;
    driver.scriptDialog("RunProg").type(860, "asked").type(861, "word").type(869, "3").press(1);
    EXPECT_TRUE(executeCommandText(vstring("RUN")));
    EXPECT_EQ(output, std::vector<std::string>{"word"});
    // Cancel runs nothing.
    EXPECT_TRUE(executeCommandText(vstring("RUN")));
    EXPECT_EQ(output.size(), 1u);
    // A form accepted without a name (as a terminal takes it) asks for the
    // name alone; its Cancel runs nothing either.
    driver.scriptDialog("RunProg").type(861, "again").press(1);
    driver.scriptDialog("RunProgName").type(860, "asked").press(1);
    EXPECT_TRUE(executeCommandText(vstring("RUN")));
    EXPECT_EQ(output, (std::vector<std::string>{"word", "again"}));
    driver.scriptDialog("RunProg").press(1);
    driver.scriptDialog("RunProgName").press(2);
    EXPECT_TRUE(executeCommandText(vstring("RUN")));
    EXPECT_EQ(output.size(), 2u);
}

TEST_F(RunCommand, ExitEndsTheRunningProgram)
{
    file_testing::writeFileText(folder / "leave.prg",
                                "statusline before\nexit\nstatusline after\n");
    EXPECT_TRUE(executeCommandText(vstring("RUN leave")));
    EXPECT_EQ(output, std::vector<std::string>{"before"});
    EXPECT_TRUE(isProgramExitRequested());
}

} // namespace
} // namespace zolvin
