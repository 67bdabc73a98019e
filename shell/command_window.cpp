// command_window.cpp: the command window and the terminal front end that types into it.
#include "shell/command_window.h"

#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "command/general_commands.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/fs/text_file.h"
#include "platform/terminal/line_editor.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "shell/edit_client.h"
#include "shell/test_commands.h"

#include <memory>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <strings.h>

namespace zolvin {

namespace {

CommandWindow *theCommandWindow = nullptr; // the one command window while it lives
// The child id of the command window's pane.
constexpr int paneId = 1;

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

// The prompt text of a command's one-line form: what it asks for and, in
// parentheses, the form of the answer.
std::string promptTextOf(const std::string &templateName)
{
    static const struct {
        const char *templateName;
        const char *prompt;
    } prompts[] = {
        {"Range", "Range (frequency start end)"},
        {"Expand", "Range (start end)"},
        {"Sample", "Sample (start end, IF condition)"},
        {"SampleOb", "Sample (start end, IF condition)"},
        {"Open", "Open (file name)"},
        {"SaveAs", "SaveAs (file name)"},
        {"Sort", "Sort (series names)"},
    };
    for (const auto &entry : prompts)
        if (templateName == entry.templateName)
            return std::string(entry.prompt) + "? ";
    return templateName + "? ";
}

// The one-line prompt of a command on the terminal. An empty line, EXIT or
// the end of input (Ctrl-D) cancels the command.
int promptOnTerminal(const char *templateName, int limit, vstring &text)
{
    std::string answer;
    if (!platform::readEditedLine(promptTextOf(templateName), answer))
        return answerCancel;
    const vstring typed = vstring(std::string_view(answer)).trimmed();
    if (typed.isEmpty() || strcasecmp(typed.c_str(), "EXIT") == 0)
        return answerCancel;
    if (limit > 0 && answer.size() > static_cast<std::size_t>(limit))
        answer.resize(static_cast<std::size_t>(limit));
    text = vstring(std::string_view(answer));
    return answerOk;
}

// Turns an exception that escaped the run of a line into the error state,
// shows it as any failure, and puts back what the abandoned command could
// not: the run goes on with the next line. Out of memory is error 4; any
// other exception the internal error, its text as detail.
void showEscapedFailure(int code, const char *what)
{
    setErrorWithCStrings(code, nullptr, what);
    programState().commandInProgress = false;
    dialogState().dialogActive = false;
    showCommandError();
    ErrorLog::reset();
}

} // namespace

CommandWindow::CommandWindow() : Window(nullptr, "COMMAND")
{
    theCommandWindow = this;
    platform::shellWindows().commandWindow = this;
}

CommandWindow::~CommandWindow()
{
    if (theCommandWindow == this)
        theCommandWindow = nullptr;
    if (platform::shellWindows().commandWindow == this)
        platform::shellWindows().commandWindow = nullptr;
}

bool CommandWindow::CanClose()
{
    return false;
}

bool CommandWindow::SetupWindow()
{
    if (!pane_) {
        pane_ = new TEditClient(this, paneId, true);
        const platform::Rect client = clientRect();
        pane_->moveWindow(client);
    }
    return Window::SetupWindow();
}

void CommandWindow::EvSize(int, platform::Size clientSize)
{
    if (pane_)
        pane_->moveWindow(0, 0, clientSize.width, clientSize.height);
}

void CommandWindow::enterLine(std::string_view line)
{
    if (!pane_)
        return;
    pane_->setSelection(pane_->lineStart(pane_->lineCount() - 1), -1);
    pane_->replaceSelection(line);
    platform::Message enter{platform::MessageKind::character, pane_->windowId()};
    enter.code = platform::keyReturn;
    pane_->sendMessage(enter);
}

bool CommandWindow::save()
{
    if (!pane_)
        return true;
    const std::string path = zolvinIni().currentFolder.toStdString() + "/" + documentName_;
    std::string failure;
    if (platform::saveTextAtomically(path, pane_->text(), failure)) {
        pane_->setModified(false);
        return true;
    }
    setErrorWithText(errWritingFile, vstring(std::string_view(path)),
                     vstring(std::string_view(failure)));
    return false;
}

CommandWindow *commandWindow()
{
    return theCommandWindow;
}

void focusCommandWindow()
{
    if (theCommandWindow && theCommandWindow->pane())
        theCommandWindow->pane()->SetFocus();
}

void setCommandLineHandler(CommandLineHandler handler)
{
    installedHandler() = handler ? std::move(handler) : CommandLineHandler(RunCommandLine);
}

bool runCommandLine(const vstring &line)
{
    // The outermost guard: what no layer below caught must not end the session.
    try {
        if (!runTestCommand(line))
            installedHandler()(line);
    } catch (const std::bad_alloc &) {
        showEscapedFailure(errOutOfMemory, nullptr);
    } catch (const std::exception &failure) {
        showEscapedFailure(errInternal, failure.what());
    }
    return !isProgramExitRequested();
}

int runCommandWindow(std::istream &input, bool interactive)
{
    unsigned failedLines = 0;
    unsigned physicalLine = 0; // batch input lines read so far
    bool stopped = false;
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
    // Every line read goes into the command window and runs by its Enter.
    std::unique_ptr<CommandWindow> ownWindow;
    if (!commandWindow() || !commandWindow()->pane()) {
        ownWindow = std::make_unique<CommandWindow>();
        ownWindow->moveWindow(0, 0, 640, 120);
        if (!ownWindow->Create())
            ownWindow.reset();
    }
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
        } else {
            // An error names the line its command started on: the first
            // line of a command joined from continued lines.
            ++physicalLine;
            if (!isCommandLineContinuing())
                platform::setBatchInputLine(physicalLine);
        }
        if (platform::isTerminationRequested())
            break;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        platform::takeBreakRequest();
        const unsigned errorsBefore = shownCommandErrorCount();
        bool goOn = true;
        if (CommandWindow *window = commandWindow(); window && window->pane()) {
            window->enterLine(line);
            goOn = !isProgramExitRequested();
        } else {
            goOn = runCommandLine(vstring(std::string_view(line)));
        }
        // What the line left for the windows (paints, posted commands) is served.
        platform::pumpMessages();
        showCommandError();
        showStatusLineOutput();
        std::cout << std::flush;
        // Batch input runs as a program does: it ends where the stop rule of
        // a running program holds over its failed lines (a silent failure,
        // 999, is not counted).
        if (!interactive && shownCommandErrorCount() != errorsBefore) {
            const int code = lastShownCommandErrorCode();
            failedLines += code == errSilent ? 0 : 1;
            stopped = ErrorLog::reachesStop(failedLines, code);
        }
        if (!goOn || stopped)
            break;
    }
    platform::setBatchInputLine(0);
    // A break (SIGTERM and SIGHUP raise one) was for the command it stopped:
    // the history is saved at the end all the same, as at the end of input.
    platform::takeBreakRequest();
    if (!historyPath.empty())
        platform::saveHistory(historyPath);
    if (interactive)
        std::cout << '\n';
    if (platform::isTerminationRequested())
        return 1;
    return !interactive && (failedLines > 0 || stopped) ? 1 : 0;
}

} // namespace zolvin
