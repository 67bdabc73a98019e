// main.cpp: the zolvin program: the start-up and shutdown around the command window on a
// terminal, or batch commands.
#include "shell/command_window.h"

#include "command/command_interpreter.h"
#include "command/general_commands.h"
#include "core/text/error_state.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "shell/global_resources.h"
#include "shell/start_up.h"
#include "shell/start_up_file.h"
#include "shell/zolvin_app.h"

#include <algorithm>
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

// What every layer needs before the application starts, made first and
// released in reverse order: the break signal, the question and dialog
// services of the terminal or of batch input, the output of views, and the
// hooks and command handlers each layer installs for the layers below it.
class ZolvinRuntime {
public:
    explicit ZolvinRuntime(bool dialogsOnTerminal)
    {
        platform::installBreakSignal();
        platform::installQuestionService(&terminal_);
        // Dialogs are asked on the terminal when one is there, else cancelled as in a batch run.
        if (dialogsOnTerminal)
            platform::installDialogDriver(&terminalDialogs_);
        else
            platform::installDialogDriver(&batchDialogs_);
        platform::setTextWindowEcho(true);
        platform::setViewOutput(true);
        installLayerServices();
    }
    ~ZolvinRuntime()
    {
        platform::deleteCondemnedWindows();
        platform::installDialogDriver(nullptr);
        platform::installQuestionService(nullptr);
    }
    ZolvinRuntime(const ZolvinRuntime &) = delete;
    ZolvinRuntime &operator=(const ZolvinRuntime &) = delete;

private:
    platform::TerminalQuestions terminal_;
    platform::TerminalDialogs terminalDialogs_;
    platform::BatchDialogs batchDialogs_;
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> commands;
    std::vector<std::string> startupArguments;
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
        // The first word that is no option names the start-up file; the rest
        // are its arguments.
        if (argv[i][0] != '-') {
            startupArguments.assign(argv + i, argv + argc);
            break;
        }
        std::cerr << "zolvin: unknown argument " << argv[i] << '\n';
        printUsage(std::cerr);
        return 2;
    }
    const bool interactive = commands.empty() && platform::isStandardInputTerminal();
    ZolvinRuntime runtime(interactive);
    ZolvinApp application("ZOLVIN", FileNameToCommand(startupArguments));
    if (!application.InitInstance()) {
        std::cerr << "zolvin: the main window could not be made\n";
        return 1;
    }
    // Batch input stops on a failed start-up file as on a failed line.
    // EXIT in a start-up program ends the session there.
    const bool stopAtOnce =
        isProgramExitRequested() || (!interactive && application.startupFailed() &&
                                     ErrorLog::reachesStop(1, lastShownCommandErrorCode()));
    const int status = stopAtOnce ? (isProgramExitRequested() ? 0 : 1) : application.Run([&] {
        if (commands.empty())
            return runCommandWindow(std::cin, interactive);
        std::string joined;
        for (const std::string &command : commands)
            joined += command + '\n';
        std::istringstream input(joined);
        return runCommandWindow(input, false);
    });
    application.closeFrame();
    ShutdownGlobals(application);
    return status != 0 || (!interactive && application.startupFailed()) ? std::max(status, 1) : 0;
}
