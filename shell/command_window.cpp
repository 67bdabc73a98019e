// command_window.cpp: the terminal command window.
#include "shell/command_window.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/general_commands.h"
#include "core/app/shell_services.h"
#include "core/text/error_state.h"
#include "platform/terminal/line_editor.h"
#include "platform/ui/ui.h"
#include "shell/test_commands.h"

#include <iostream>
#include <string>

namespace zolvin {

namespace {

CommandLineHandler &installedHandler()
{
    static CommandLineHandler handler = RunCommandLine;
    return handler;
}

// What the status line shows after a line is what the user sees of it: it
// goes to standard output, and the line is emptied.
void showStatusLineOutput()
{
    const std::string &status = platform::statusText();
    if (status.empty())
        return;
    std::cout << status << '\n';
    clearStatusLine();
}

// The one-line prompt of a command on the terminal.
int promptOnTerminal(const char *templateName, int limit, vstring &text)
{
    std::string answer;
    if (!platform::readEditedLine(std::string(templateName) + "? ", answer))
        return answerCancel;
    if (limit > 0 && answer.size() > static_cast<std::size_t>(limit))
        answer.resize(static_cast<std::size_t>(limit));
    text = vstring(std::string_view(answer));
    return answerOk;
}

} // namespace

void setCommandLineHandler(CommandLineHandler handler)
{
    installedHandler() = handler ? std::move(handler) : CommandLineHandler(RunCommandLine);
}

bool runCommandLine(const vstring &line)
{
    if (!runTestCommand(line))
        installedHandler()(line);
    return !isProgramExitRequested();
}

int runCommandWindow(std::istream &input, bool interactive)
{
    bool lastFailed = false;
    std::string line;
    const std::string historyPath = interactive && !platform::userStateFolder().empty()
                                        ? platform::userStateFolder() + "/command_history"
                                        : std::string();
    if (!historyPath.empty())
        platform::loadHistory(historyPath);
    // Without a terminal nobody can answer a dialog: commands behave as in a
    // running program and fail with error 80 where they would ask.
    dialogState().dialogsAvailable = interactive;
    if (interactive)
        installArgumentPrompt(promptOnTerminal);
    for (;;) {
        // SIGTERM or SIGHUP: the command that was running has stopped; the
        // program ends as after a failed batch line.
        if (platform::isTerminationRequested())
            break;
        if (interactive) {
            if (!platform::readEditedLine(isCommandLineContinuing() ? "_ " : "> ", line))
                break;
            if (!typedLineCarriesSecret(vstring(std::string_view(line))))
                platform::addHistoryLine(line);
        } else if (!std::getline(input, line)) {
            break;
        }
        if (platform::isTerminationRequested())
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        platform::takeBreakRequest();
        const unsigned errorsBefore = shownCommandErrorCount();
        const bool goOn = runCommandLine(vstring(std::string_view(line)));
        showCommandError();
        showStatusLineOutput();
        lastFailed = shownCommandErrorCount() != errorsBefore;
        std::cout << std::flush;
        if (!goOn)
            break;
    }
    if (!historyPath.empty())
        platform::saveHistory(historyPath);
    if (interactive)
        std::cout << '\n';
    if (platform::isTerminationRequested())
        return 1;
    return lastFailed && !interactive ? 1 : 0;
}

} // namespace zolvin
