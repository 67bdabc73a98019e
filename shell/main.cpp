// main.cpp: the zolvin program: command window on a terminal, or batch commands.
#include "shell/command_window.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/misc/random.h"
#include "platform/fs/paths.h"
#include "platform/ui/dialog.h"
#include "platform/ui/ui.h"
#include "shell/start_up.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace zolvin;

namespace {

// The forms of the command line, for --help (standard output) and for an
// argument zolvin does not know (standard error).
void printUsage(std::ostream& out)
{
    out << "Usage: zolvin [-e COMMAND]... [--max-errors N]\n"
           "       zolvin --help | --version\n"
           "  with no arguments on a terminal: the command window\n"
           "  -e COMMAND       run a command (repeatable), then exit\n"
           "  --max-errors N   stop -e or standard input after N failed commands\n"
           "                   (default 1)\n"
           "  --help           print this usage and exit\n"
           "  --version        print the version and exit\n"
           "Commands are read from standard input when it is not a terminal.\n";
}

// The number of --max-errors: a whole number from 1 up; 0 for any other text.
int errorLimitOf(const char *text)
{
    int limit = 0;
    const char *end = text + std::strlen(text);
    const auto [stop, failure] = std::from_chars(text, end, limit);
    return failure == std::errc() && stop == end && limit > 0 ? limit : 0;
}

// Reads the settings and points the file layer at the working folder. A
// program started from a shell works in the folder it was started in, so
// relative file names mean what they mean to the rest of the user's tools.
// Then every layer installs its answers to the layers below it. The default
// random generator is seeded from the clock before the settings are read.
void startUp()
{
    seedRandomGenerator(clockSeed);
    ReadAllSettings();
    clearError();
    const std::string folder = platform::currentFolder();
    if (!folder.empty() && !zolvinIni().setDefaultPath(vstring(std::string_view(folder)), false))
        clearError();
    installLayerServices();
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> commands;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "zolvin " << ZOLVIN_VERSION << '\n';
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage(std::cout);
            return 0;
        }
        if (std::strcmp(argv[i], "-e") == 0 && i + 1 < argc) {
            commands.push_back(argv[++i]);
            continue;
        }
        // The batch run's error limit, as a program run's: the error log's maximum.
        if (std::strcmp(argv[i], "--max-errors") == 0 && i + 1 < argc &&
            errorLimitOf(argv[i + 1]) > 0) {
            ErrorLog::setMaximum(errorLimitOf(argv[++i]));
            continue;
        }
        std::cerr << "zolvin: unknown argument " << argv[i] << '\n';
        printUsage(std::cerr);
        return 2;
    }
    platform::installBreakSignal();
    platform::TerminalQuestions terminal;
    platform::installQuestionService(&terminal);
    // Dialogs are asked on the terminal when one is there, else cancelled as in a batch run.
    platform::TerminalDialogs terminalDialogs;
    platform::BatchDialogs batchDialogs;
    if (commands.empty() && platform::isStandardInputTerminal())
        platform::installDialogDriver(&terminalDialogs);
    else
        platform::installDialogDriver(&batchDialogs);
    platform::setTextWindowEcho(true);
    platform::setViewOutput(true);
    startUp();

    if (!commands.empty()) {
        std::string joined;
        for (const std::string& command : commands)
            joined += command + '\n';
        std::istringstream input(joined);
        return runCommandWindow(input, false);
    }
    const bool interactive = platform::isStandardInputTerminal();
    return runCommandWindow(std::cin, interactive);
}
