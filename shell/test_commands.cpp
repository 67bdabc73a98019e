// test_commands.cpp: the test-only commands of the terminal.
#include "shell/test_commands.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "graph/sample_sheets.h"
#include "platform/clock/clock.h"
#include "shell/program_window.h"
#include "shell/text_edit_window.h"
#include "shell/wf_window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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

// The words of a test command after its name, at most `most`.
std::vector<std::string> commandWords(const std::string &text, std::size_t most)
{
    std::vector<std::string> words;
    std::size_t at = text.find(' ');
    while (at != std::string::npos && words.size() < most) {
        const std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        at = end;
    }
    return words;
}

// "_DRAWSHEET SHEET FILE": renders a sheet of drawing samples into a picture
// at 96 dots per inch, the format from the file's extension.
void drawSheet(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 2);
    std::string message;
    if (words.size() < 2)
        setErrorWithCStrings(errUnableToOpenFile, "_DRAWSHEET", "needs a sheet and a file name");
    else if (!renderSampleSheet(words[0], words[1], 96, message))
        setErrorWithCStrings(errUnableToOpenFile, words[1].c_str(), message.c_str());
    showCommandError();
}

// "_COMPAREPICTURE FILE REFERENCE": prints the share of pixels of two PNG
// pictures that differ by more than 48 in a channel, and writes a picture of
// them beside FILE (FILE with "_difference.png") when any differ.
void comparePicture(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 2);
    std::string message;
    if (words.size() < 2) {
        setErrorWithCStrings(errUnableToOpenFile, "_COMPAREPICTURE", "needs two file names");
    } else {
        const double share =
            pictureDifferenceShare(words[0], words[1], words[0] + "_difference.png", message);
        if (share < 0)
            setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), message.c_str());
        else
            std::printf("%.6f\n", share);
    }
    showCommandError();
}

WindowGrabber &windowGrabber()
{
    static WindowGrabber grabber;
    return grabber;
}

// "_GRAB FILE": a picture of the main window as the desktop shows it.
void grabWindow(const std::string &text)
{
    const std::vector<std::string> words = commandWords(text, 1);
    std::string reason;
    if (words.empty())
        setErrorWithCStrings(errUnableToOpenFile, "_GRAB", "needs a file name");
    else if (!windowGrabber())
        setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), "no window is shown");
    else if (!windowGrabber()(words[0], reason))
        setErrorWithCStrings(errUnableToOpenFile, words[0].c_str(), reason.c_str());
    showCommandError();
}

} // namespace

void installWindowGrabber(WindowGrabber grabber)
{
    windowGrabber() = std::move(grabber);
}

bool runTestCommand(const vstring &line)
{
    if (!testCommandsEnabled())
        return false;
    std::string text(line.trimmed().view());
    std::string word = text.substr(0, text.find(' '));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (word == "_DRAWSHEET") {
        drawSheet(text);
        return true;
    }
    if (word == "_GRAB") {
        grabWindow(text);
        return true;
    }
    if (word == "_COMPAREPICTURE") {
        comparePicture(text);
        return true;
    }
    if (word == "_WINDOW") {
        std::fputs(activeWorkfileWindowText().c_str(), stdout);
        std::fflush(stdout);
        return true;
    }
    if (word == "_MENU") {
        const std::vector<std::string> words = commandWords(text, 1);
        // The active text window takes its own commands; the rest go to the
        // current workfile's window.
        if (words.empty() || !(sendMenuCommandToActiveTextWindow(toInt(words[0])) ||
                               sendMenuCommandToActiveProgramWindow(toInt(words[0])) ||
                               sendMenuCommandToActiveWorkfileWindow(toInt(words[0])))) {
            setErrorWithCStrings(errIllegalCommand, "_MENU",
                                 "needs a menu command of a workfile, text or program window");
            showCommandError();
        }
        return true;
    }
    if (word != "_SPIN")
        return false;
    const std::size_t blank = text.find(' ');
    const int seconds = blank == std::string::npos ? 1 : toInt(text.substr(blank + 1));
    spin(std::clamp(seconds, 0, maxSpinSeconds));
    return true;
}

} // namespace zolvin
