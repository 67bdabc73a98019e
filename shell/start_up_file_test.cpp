// start_up_file_test.cpp: the file on zolvin's command line as the request it becomes.
#include "shell/start_up_file.h"

#include "command/command_interpreter.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "shell/shell_test_fixture_internal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// The request's texts: keyword, file, arguments.
std::vector<std::string> wordsOf(const StartupRequest &request)
{
    std::vector<std::string> words{startupKeyword(request.kind), request.file.toStdString()};
    for (const vstring &argument : request.arguments)
        words.push_back(argument.toStdString());
    return words;
}

TEST_F(ShellTest, StartUpFileReachesTheDispatcherAsAStructuredRequest)
{
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> expected; // keyword, file, arguments; empty: nothing dispatched
    } cases[] = {
        {{"Data.zf1"}, {"LOAD", "Data.zf1"}},
        {{"my prog.prg", "a", "b"}, {"RUN", "my prog.prg", "a", "b"}},
        {{"db.zdb", "extra"}, {"DBOPEN", "db.zdb"}},
        {{"old.wf"}, {"LOAD", "old.wf"}},
        {{"OLD.WF"}, {"LOAD", "OLD.WF"}},
        {{"notes.csv"}, {"OPEN", "notes.csv"}},
        {{"notes.txt", "x"}, {"OPEN", "notes.txt"}},
        {{"macro"}, {"RUN", "macro"}},
        {{"data.backup"}, {"RUN", "data.backup"}},
        {{"/home/u/say \"hi\".zf1"}, {"LOAD", "/home/u/say \"hi\".zf1"}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::vector<std::string>> received;
        installStartupDispatcher(
            [&](const StartupRequest &request) { received.push_back(wordsOf(request)); });
        start(FileNameToCommand(c.arguments));
        EXPECT_FALSE(application->startupFailed());
        if (c.expected.empty())
            EXPECT_TRUE(received.empty());
        else
            EXPECT_EQ(received, std::vector<std::vector<std::string>>{c.expected})
                << c.arguments.front();
        application.reset();
        releaseClassAttributes();
    }
}

// A start-up program runs before the first line; a missing one fails the
// start-up with error 9.
TEST_F(ShellTest, StartUpProgramsRunOrFailWithTheFileError)
{
    platform::scriptedQuestions().clearAsked();
    start(FileNameToCommand({"macro.prg", "a"}));
    EXPECT_TRUE(application->startupFailed());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(lastShownCommandErrorCode(), errFileNotFound);

    const platform::ScratchFolder folder;
    const std::string program = folder.file("Hello.prg");
    std::ofstream(program) << "statusline hello %0\n";
    application.reset();
    platform::deleteCondemnedWindows();
    // Quiet by default, so that only the program's own status text shows.
    const std::string settings = settingsFile();
    ASSERT_TRUE(platform::makeFolders(settings.substr(0, settings.rfind('/'))));
    std::ofstream(settings) << "[Options]\nVerbose Programs=0\n";
    // The program's STATUSLINE text is its output, as the front end prints it.
    platform::setStatusEcho(platform::StatusEchoKind::commandEnd);
    std::ostringstream captured;
    std::streambuf *saved = std::cout.rdbuf(captured.rdbuf());
    start(FileNameToCommand({folder.file("Hello"), "World"}));
    std::cout.rdbuf(saved);
    platform::setStatusEcho(platform::StatusEchoKind::none);
    EXPECT_FALSE(application->startupFailed());
    EXPECT_EQ(captured.str(), "hello World\n");
}

TEST_F(ShellTest, MissingStartUpWorkfileIsErrorNineNamingIt)
{
    start(FileNameToCommand({"missing.zf1"}));
    EXPECT_TRUE(application->startupFailed());
    EXPECT_EQ(lastShownCommandErrorCode(), errFileNotFound);
}

} // namespace
} // namespace zolvin
