// command_window.cpp: the terminal command window.
#include "shell/command_window.h"

#include "core/text/error_state.h"
#include "platform/terminal/line_editor.h"
#include "platform/ui/ui.h"

#include <iostream>
#include <string>

namespace zolvin {

namespace {

// Until the command road exists, every line is an illegal command.
void reportIllegalCommand(const vstring& line)
{
    std::string word(line.view());
    const std::size_t start = word.find_first_not_of(" \t");
    if (start == std::string::npos || word[start] == '\'')
        return;  // blank lines and comment lines do nothing
    word = word.substr(start, word.find_first_of(" \t(", start) - start);
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    setErrorWithText(errIllegalCommand, vstring(word.c_str()), vstring());
}

CommandLineHandler& installedHandler()
{
    static CommandLineHandler handler = reportIllegalCommand;
    return handler;
}

bool isExitLine(const vstring& line)
{
    std::string word(line.view());
    const std::size_t start = word.find_first_not_of(" \t");
    const std::size_t end = word.find_last_not_of(" \t\r");
    if (start == std::string::npos)
        return false;
    word = word.substr(start, end - start + 1);
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return word == "EXIT";
}

} // namespace

void setCommandLineHandler(CommandLineHandler handler) { installedHandler() = std::move(handler); }

bool runCommandLine(const vstring& line)
{
    if (isExitLine(line))
        return false;
    installedHandler()(line);
    return true;
}

int runCommandWindow(std::istream& input, bool interactive)
{
    bool lastFailed = false;
    std::string line;
    const std::string historyPath =
        interactive && !platform::userStateFolder().empty()
            ? platform::userStateFolder() + "/command_history"
            : std::string();
    if (!historyPath.empty())
        platform::loadHistory(historyPath);
    for (;;) {
        if (interactive) {
            if (!platform::readEditedLine("> ", line))
                break;
            platform::addHistoryLine(line);
        } else if (!std::getline(input, line)) {
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        platform::takeBreakRequest();
        if (!runCommandLine(vstring(std::string_view(line))))
            break;
        lastFailed = errorPending();
        showPendingError();
        std::cout << std::flush;
    }
    if (!historyPath.empty())
        platform::saveHistory(historyPath);
    if (interactive)
        std::cout << '\n';
    return lastFailed && !interactive ? 1 : 0;
}

} // namespace zolvin
