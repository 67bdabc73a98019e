// test_commands.cpp: the test-only commands of the terminal.
#include "shell/test_commands.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/number_text.h"
#include "platform/clock/clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zolvin {

namespace {

constexpr int maxSpinSeconds = 60;

bool testCommandsEnabled()
{
    const char *flag = std::getenv("ZOLVIN_TEST_COMMANDS");
    return flag && std::strcmp(flag, "1") == 0;
}

// Stays busy like a long computation: one pump per step.
void spin(int seconds)
{
    ProgramState &state = programState();
    const bool outer = state.commandInProgress;
    state.commandInProgress = true;
    platform::Clock &clock = platform::programClock();
    const std::int64_t end = clock.elapsedNanoseconds() + std::int64_t{seconds} * 1000000000;
    while (clock.elapsedNanoseconds() < end && pumpAndCheckBreak() == 0)
        clock.pause(10);
    state.commandInProgress = outer;
    showCommandError();
}

} // namespace

bool runTestCommand(const vstring &line)
{
    if (!testCommandsEnabled())
        return false;
    std::string text(line.trimmed().view());
    std::string word = text.substr(0, text.find(' '));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (word != "_SPIN")
        return false;
    const std::size_t blank = text.find(' ');
    const int seconds = blank == std::string::npos ? 1 : toInt(text.substr(blank + 1));
    spin(std::clamp(seconds, 0, maxSpinSeconds));
    return true;
}

} // namespace zolvin
