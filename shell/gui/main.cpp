// main.cpp: the zolvin-gui program: the same start-up and shutdown as the terminal program, with
// the windows shown on the desktop and commands typed in the command window.
#include "command/command_interpreter.h"
#include "command/general_commands.h"
#include "output/print_options.h"
#include "platform/ui/busy.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/qt/qt_colour_dialog.h"
#include "platform/ui/qt/qt_dialogs.h"
#include "platform/ui/qt/qt_file_dialog.h"
#include "platform/ui/qt/qt_font_dialog.h"
#include "platform/ui/qt/qt_modal_grab.h"
#include "platform/ui/ui.h"
#include "platform/ui/window.h"
#include "shell/about_box.h"
#include "shell/command_window.h"
#include "shell/edit_client.h"
#include "shell/frame_window.h"
#include "shell/global_resources.h"
#include "shell/start_up.h"
#include "shell/start_up_file.h"
#include "shell/test_commands.h"
#include "shell/window_list.h"
#include "shell/zolvin_app.h"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

using namespace zolvin;

namespace {

// How long the loop waits for input before it looks at the windows again.
constexpr int idleWaitMilliseconds = 100;

void printUsage(std::ostream &out)
{
    out << "Usage: zolvin-gui [-e COMMAND]... [FILE [ARGUMENT]...]\n"
           "       zolvin-gui --help | --version\n"
           "  FILE             opened before any command: a workfile, a database, or a\n"
           "                   program run with its ARGUMENTs\n"
           "  -e COMMAND       type a command into the command window (repeatable),\n"
           "                   after FILE, answering dialogs as a batch run does;\n"
           "                   the window stays open unless one is EXIT\n"
           "  --help           print this usage and exit\n"
           "  --version        print the version and exit\n";
}

// The command line read: -e lines and FILE with its arguments.
struct GuiCommandLine {
    bool help = false;
    bool version = false;
    std::string problem;                       // why the line was refused; empty when taken
    std::vector<std::string> commands;         // the -e lines, in order
    std::vector<std::string> startupArguments; // FILE and its arguments
};

GuiCommandLine readGuiCommandLine(int argc, char **argv)
{
    GuiCommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (optionsEnded || word.size() < 2 || word.front() != '-') {
            line.startupArguments.push_back(word);
            continue;
        }
        if (word == "--help" || word == "--version") {
            (word == "--help" ? line.help : line.version) = true;
            return line;
        }
        if (word == "--") {
            optionsEnded = true;
        } else if (word == "-e" && i + 1 < argc) {
            line.commands.push_back(argv[++i]);
        } else if (!line.startupArguments.empty()) {
            line.startupArguments.push_back(word);
        } else {
            line.problem = word == "-e" ? "-e needs a value" : "unknown argument " + word;
            return line;
        }
    }
    return line;
}

// The services a desktop session installs before the application starts,
// released in reverse order: dialogs and question boxes open on the desktop,
// except while the -e lines run, which answer them as a batch run does.
class GuiRuntime {
public:
    explicit GuiRuntime(platform::QtBackend &backend)
    {
        platform::installBreakSignal();
        platform::installBackend(&backend);
        useDesktopDialogs(false);
        installLayerServices();
        auto grabMain = [&backend](const std::string &path, std::string &reason) {
            const platform::Window *frame = platform::shellWindows().frame;
            if (!frame) {
                reason = "no main window";
                return false;
            }
            return backend.grabWindow(*frame, path, reason);
        };
        installWindowGrabber(grabMain);
        // The next popup or question is asked on the desktop, pictured and dismissed.
        installModalGrabber(
            [this, grabMain](const std::string &path, const std::string &answer, std::string &) {
                // Only that question is asked on the desktop: the rest of the line
                // and the lines after it are answered as in a batch run again.
                modalGrab_.arm(grabMain, path, answer, [this] { useDesktopDialogs(false); });
                useDesktopDialogs(true);
                return true;
            });
    }
    ~GuiRuntime()
    {
        installModalGrabber(nullptr);
        installWindowGrabber(nullptr);
        platform::deleteCondemnedWindows();
        platform::installDialogDriver(nullptr);
        platform::installQuestionService(nullptr);
        platform::installFileDialogService(nullptr);
        platform::installFontDialogService(nullptr);
        platform::installColourDialogService(nullptr);
        platform::installBackend(nullptr);
    }
    GuiRuntime(const GuiRuntime &) = delete;
    GuiRuntime &operator=(const GuiRuntime &) = delete;

    // Dialogs on the desktop, or answered as in a batch run.
    void useDesktopDialogs(bool desktop)
    {
        platform::DialogDriver &driver =
            desktop ? static_cast<platform::DialogDriver &>(desktopDialogs_) : batchDialogs_;
        platform::installDialogDriver(&driver);
        platform::installQuestionService(&driver);
        // Batch runs never reach the file dialog (their commands fail first).
        platform::installFileDialogService(desktop ? &desktopFiles_ : nullptr);
        platform::installFontDialogService(desktop ? &desktopFonts_ : nullptr);
        platform::installColourDialogService(desktop ? &desktopColours_ : nullptr);
        dialogState().dialogsAvailable = desktop;
    }

    // After a -e line: false, with the reason on the error stream, when the
    // armed picture of a popup or question could not be written.
    bool endModalGrab()
    {
        const std::string failure = modalGrab_.takeFailure();
        if (failure.empty())
            return true;
        std::cerr << "zolvin-gui: " << failure << '\n';
        return false;
    }

private:
    platform::ModalGrab modalGrab_;
    platform::QtDialogs desktopDialogs_;
    platform::QtFileDialogs desktopFiles_;
    platform::QtFontDialogs desktopFonts_;
    platform::QtColourDialogs desktopColours_;
    platform::BatchDialogs batchDialogs_;
};

// Types the -e lines into the command window, as a batch run answers
// dialogs, then serves the desktop until the frame closes, EXIT ends the
// program or a termination signal came. Answers 1 when a line failed.
int runDesktop(ZolvinApp &application, platform::QtBackend &backend, GuiRuntime &runtime,
               const std::vector<std::string> &commands)
{
    int status = 0;
    for (const std::string &line : commands) {
        if (isProgramExitRequested() || platform::isTerminationRequested())
            break;
        backend.takeInputNow();
        platform::pumpMessages();
        // What the start-up file or a menu command changed is painted before the line.
        bringWindowsUpToDate();
        platform::pumpMessages();
        const unsigned errorsBefore = shownCommandErrorCount();
        if (CommandWindow *window = commandWindow())
            window->enterLine(line);
        platform::pumpMessages();
        if (shownCommandErrorCount() != errorsBefore || !runtime.endModalGrab())
            status = 1;
    }
    runtime.useDesktopDialogs(true);
    for (;;) {
        platform::pumpMessages();
        // Lines entered while a menu command ran run now that it has ended.
        runTypedAheadLines();
        // What a menu command, a button or a dialog changed is painted
        // before anything else is taken.
        bringWindowsUpToDate();
        platform::pumpMessages();
        const TZolvinFrame *frame = application.frame();
        if (isProgramExitRequested() || platform::isTerminationRequested() || !frame ||
            !frame->hasHandle())
            break;
        backend.waitForInput(idleWaitMilliseconds);
    }
    runtime.useDesktopDialogs(false);
    return platform::isTerminationRequested() ? 1 : status;
}

} // namespace

int main(int argc, char **argv)
{
    const GuiCommandLine line = readGuiCommandLine(argc, argv);
    if (line.version) {
        std::cout << "zolvin-gui " << ZOLVIN_VERSION << '\n';
        return 0;
    }
    if (line.help) {
        printUsage(std::cout);
        return 0;
    }
    if (!line.problem.empty()) {
        std::cerr << "zolvin-gui: " << line.problem << '\n';
        printUsage(std::cerr);
        return 2;
    }
    // Without a display Qt would abort: say so and stop.
    if (!platform::hasDisplay()) {
        std::cerr << "zolvin-gui: no display\n";
        return 2;
    }
    std::unique_ptr<platform::QtBackend> backend = platform::QtBackend::create(argc, argv);
    if (!backend) {
        std::cerr << "zolvin-gui: no display\n";
        return 2;
    }
    GuiRuntime runtime(*backend);
    // The desktop prints to the system's default queue, else to a PDF file.
    setDefaultPrinterKind(DefaultPrinterKind::desktop);
    // The splash while the frame is made, for a user only: not for -e lines nor off screen.
    const char *qpa = std::getenv("QT_QPA_PLATFORM");
    const bool splashShown = line.commands.empty() && !(qpa && std::string(qpa) == "offscreen");
    const auto splashStart = std::chrono::steady_clock::now();
    std::unique_ptr<platform::Window> splash(splashShown ? makeSplashWindow() : nullptr);
    ZolvinApp application("ZOLVIN", FileNameToCommand(line.startupArguments));
    const bool made = application.InitInstance();
    if (splash) {
        const auto shownUntil = splashStart + std::chrono::milliseconds(splashMinimumMilliseconds);
        while (std::chrono::steady_clock::now() < shownUntil)
            backend->waitForInput(20);
        splash->Destroy();
        splash.reset();
    }
    if (!made) {
        std::cerr << "zolvin-gui: the main window could not be made\n";
        return 1;
    }
    const int status = isProgramExitRequested() ? 0 : application.Run([&] {
        return runDesktop(application, *backend, runtime, line.commands);
    });
    application.closeFrame();
    ShutdownGlobals(application);
    return status;
}
