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
    out << "Usage: zolvin [-e COMMAND]... [--max-errors N] [FILE [ARGUMENT]...]\n"
           "       zolvin --help | --version\n"
           "  with no FILE and no -e on a terminal: the command window\n"
           "  FILE             opened before any command: a workfile (.zf1, .wf) is\n"
           "                   loaded, a database (.zdb) opened, a program (.prg or no\n"
           "                   extension) run with its ARGUMENTs, any other file shown\n"
           "                   as text; then the command window, -e or standard input\n"
           "  -e COMMAND       run a command (repeatable), after FILE, then exit\n"
           "  --max-errors N   stop -e or standard input after N failed commands\n"
           "                   (default 1); a program keeps its own error limit\n"
           "  --               the words after it are FILE and its ARGUMENTs, even\n"
           "                   when they start with -\n"
           "  --help           print this usage and exit\n"
           "  --version        print the version and exit\n"
           "-e and --max-errors may also follow FILE; any other word after FILE is an\n"
           "ARGUMENT, which only a program takes.\n"
           "Commands are read from standard input when it is not a terminal and no -e\n"
           "is given.\n";
}

// The number of --max-errors: a whole number from 1 up; 0 for any other text.
int errorLimitOf(const char *text)
{
    int limit = 0;
    const char *end = text + std::strlen(text);
    const auto [stop, failure] = std::from_chars(text, end, limit);
    return failure == std::errc() && stop == end && limit > 0 ? limit : 0;
}

// What the command line asks zolvin to do.
enum class CommandLineKind {
    run,     // open FILE, if any, then run the commands
    help,    // --help
    version, // --version
    refused, // a word zolvin cannot take: the usage, status 2
};

// The command line read.
struct CommandLine {
    CommandLineKind kind = CommandLineKind::run;
    std::vector<std::string> commands;         // the -e commands, in the order given
    std::vector<std::string> startupArguments; // FILE and its arguments; empty without FILE
    unsigned errorLimit = 1;                   // failed lines that stop -e or standard input
    std::string problem;                       // why the line was refused
};

CommandLine refusedLine(std::string problem)
{
    CommandLine line;
    line.kind = CommandLineKind::refused;
    line.problem = std::move(problem);
    return line;
}

// Reads zolvin's arguments. The options are taken before and after FILE, so
// that "zolvin FILE -e COMMAND" runs the command after FILE is opened; any
// other word after FILE, and every word after "--", is an argument of FILE.
// Only a program takes arguments: a workfile, database or text file with
// one is refused, as is an option that lacks its value.
CommandLine readCommandLine(int argc, char **argv)
{
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const bool isOption = !optionsEnded && word.size() > 1 && word.front() == '-';
        if (!isOption) {
            line.startupArguments.push_back(word);
            continue;
        }
        if (word == "--version" || word == "--help") {
            line.kind = word == "--help" ? CommandLineKind::help : CommandLineKind::version;
            return line;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (word == "-e" || word == "--max-errors") {
            if (i + 1 >= argc)
                return refusedLine(word + " needs a value");
            const char *value = argv[++i];
            if (word == "-e") {
                line.commands.push_back(value);
                continue;
            }
            // The batch run's own limit: a program keeps the error log's maximum.
            if (errorLimitOf(value) == 0)
                return refusedLine("--max-errors needs a whole number from 1 up, not " +
                                   std::string(value));
            line.errorLimit = static_cast<unsigned>(errorLimitOf(value));
            continue;
        }
        if (!line.startupArguments.empty()) {
            line.startupArguments.push_back(word);
            continue;
        }
        return refusedLine("unknown argument " + word);
    }
    if (line.startupArguments.size() > 1 &&
        FileNameToCommand(line.startupArguments).kind != StartupRequestKind::run)
        return refusedLine("only a program takes arguments, not " + line.startupArguments[0]);
    return line;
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
        // A terminal sees the status line rewritten in place; elsewhere each
        // command's last status text is written when the command ends.
        platform::setStatusEcho(platform::isStandardErrorTerminal()
                                    ? platform::StatusEchoKind::inPlace
                                    : platform::StatusEchoKind::commandEnd);
        platform::setTextWindowEcho(true);
        platform::setViewOutput(true);
        // Without a terminal nobody answers, from the start-up file to the
        // windows' close checks at the end.
        dialogState().dialogsAvailable = dialogsOnTerminal;
        installLayerServices();
    }
    ~ZolvinRuntime()
    {
        platform::deleteCondemnedWindows();
        platform::setStatusEcho(platform::StatusEchoKind::none);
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
    const CommandLine line = readCommandLine(argc, argv);
    switch (line.kind) {
    case CommandLineKind::version:
        std::cout << "zolvin " << ZOLVIN_VERSION << '\n';
        return 0;
    case CommandLineKind::help:
        printUsage(std::cout);
        return 0;
    case CommandLineKind::refused:
        std::cerr << "zolvin: " << line.problem << '\n';
        printUsage(std::cerr);
        return 2;
    case CommandLineKind::run:
        break;
    }
    const std::vector<std::string> &commands = line.commands;
    const bool interactive = commands.empty() && platform::isStandardInputTerminal();
    ZolvinRuntime runtime(interactive);
    ZolvinApp application("ZOLVIN", FileNameToCommand(line.startupArguments));
    if (!application.InitInstance()) {
        std::cerr << "zolvin: the main window could not be made\n";
        return 1;
    }
    // Batch input stops on a failed start-up file as on a failed line, which
    // counts toward the limit of failed lines. EXIT in a start-up program
    // ends the session there.
    const unsigned failedAtStart = !interactive && application.startupFailed() ? 1 : 0;
    const bool stopAtOnce = isProgramExitRequested() ||
                            (failedAtStart > 0 && batchInputStops(failedAtStart, line.errorLimit,
                                                                  lastShownCommandErrorCode()));
    const BatchErrorLimit limit{line.errorLimit, failedAtStart};
    const int status = stopAtOnce ? (isProgramExitRequested() ? 0 : 1) : application.Run([&] {
        if (commands.empty())
            return runCommandWindow(std::cin, interactive, limit);
        std::string joined;
        for (const std::string &command : commands)
            joined += command + '\n';
        std::istringstream input(joined);
        return runCommandWindow(input, false, limit);
    });
    application.closeFrame();
    ShutdownGlobals(application);
    return status != 0 || (!interactive && application.startupFailed()) ? std::max(status, 1) : 0;
}
