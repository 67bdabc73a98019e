// command_window_test.cpp: batch input stops as a running program does, and an exception escaping
// a line becomes a shown error after which the session goes on.
#include "shell/command_window.h"

#include "command/command_interpreter.h"
#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/text/error_state.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Lines go to a stand-in for the command road: "ok" succeeds, "bad" fails
// with error 2, "silent" with 999, "break" with the user break (1), "oom"
// throws std::bad_alloc, "throw" a std::runtime_error and "EXIT" asks the
// program to end; every line run is recorded.
class CommandWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        ErrorLog::setMaximum(1);
        ErrorLog::reset();
        platform::scriptedQuestions().clearAsked();
        setCommandLineHandler([this](const vstring &line) {
            const std::string text = line.toStdString();
            ran.push_back(text);
            programState().commandInProgress = true; // left set when a throw abandons the line
            if (text == "bad")
                setErrorWithText(errIllegalCommand, line, vstring());
            else if (text == "silent")
                setErrorCode(errSilent);
            else if (text == "break")
                setErrorCode(errUserBreak);
            else if (text == "oom")
                throw std::bad_alloc();
            else if (text == "throw")
                throw std::runtime_error("vector too long");
            else if (text == "EXIT")
                requestProgramExit();
            programState().commandInProgress = false;
            if (errorPending())
                showCommandError();
        });
    }
    void TearDown() override
    {
        setCommandLineHandler(nullptr);
        clearProgramExitRequest();
        ErrorLog::setMaximum(1);
        ErrorLog::reset();
        programState() = ProgramState{};
        clearError();
    }

    // Runs the lines as batch input; answers the exit status.
    int runBatch(const std::string &lines)
    {
        std::istringstream input(lines);
        return runCommandWindow(input, false);
    }
    static std::string lastShown()
    {
        const auto &asked = platform::scriptedQuestions().asked();
        std::string text = asked.empty() ? std::string() : asked.back().text;
        std::erase(text, '\r');
        return text;
    }

    std::vector<std::string> ran; // the lines the road was given, in order
};

TEST_F(CommandWindow, BatchInputStopsWhereAProgramWould)
{
    struct Case {
        const char *input;
        int maximum; // the error log's maximum
        std::vector<std::string> ran;
        int status;
    };
    const Case cases[] = {
        {"ok\nok\n", 1, {"ok", "ok"}, 0},
        // The first failure ends the run, the last line failing no differently.
        {"ok\nbad\nok\n", 1, {"ok", "bad"}, 1},
        {"bad\n", 1, {"bad"}, 1},
        // Below the maximum the run goes on to the end; reaching it stops.
        {"bad\nok\nbad\nok\n", 3, {"bad", "ok", "bad", "ok"}, 1},
        {"bad\nbad\nbad\nok\n", 3, {"bad", "bad", "bad"}, 1},
        // A fatal code stops at once: the user break, out of memory.
        {"break\nok\n", 3, {"break"}, 1},
        {"oom\nok\n", 3, {"oom"}, 1},
        // 999 is not counted.
        {"silent\nok\n", 1, {"silent", "ok"}, 0},
        // EXIT ends the run; a failed line before it still fails the run.
        {"ok\nEXIT\nbad\n", 1, {"ok", "EXIT"}, 0},
        {"bad\nEXIT\nok\n", 2, {"bad", "EXIT"}, 1},
    };
    for (const Case &c : cases) {
        ran.clear();
        clearProgramExitRequest();
        ErrorLog::setMaximum(c.maximum);
        EXPECT_EQ(runBatch(c.input), c.status) << c.input;
        EXPECT_EQ(ran, c.ran) << c.input;
    }
}

TEST_F(CommandWindow, EscapedExceptionIsShownAndTheSessionGoesOn)
{
    const unsigned before = shownCommandErrorCount();
    EXPECT_TRUE(runCommandLine(vstring("oom")));
    EXPECT_EQ(shownCommandErrorCount(), before + 1);
    EXPECT_EQ(lastShownCommandErrorCode(), errOutOfMemory);
    EXPECT_EQ(lastShown(), "Out of memory");
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(programState().commandInProgress);

    EXPECT_TRUE(runCommandLine(vstring("throw")));
    EXPECT_EQ(lastShownCommandErrorCode(), errInternal);
    EXPECT_NE(lastShown().find("vector too long"), std::string::npos) << lastShown();

    // The next line runs as usual.
    EXPECT_TRUE(runCommandLine(vstring("ok")));
    EXPECT_EQ(shownCommandErrorCount(), before + 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"oom", "throw", "ok"}));
}

} // namespace
} // namespace zolvin
