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
#include "platform/ui/backend.h"
#include "platform/ui/busy.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"
#include "shell/edit_client.h"
#include "shell/frame_window.h"
#include "shell/shell_state.h"
#include "shell/test_commands.h"
#include "shell/window_list.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <strings.h>

namespace zolvin {

namespace {

CommandWindow *theCommandWindow = nullptr; // the one command window while it lives
// The child id of the command window's pane.
constexpr int paneId = 1;
// The Save command of the File menu and of the pane.
constexpr int commandSave = 24333;

CommandLineHandler &installedHandler()
{
    static CommandLineHandler handler = RunCommandLine;
    return handler;
}

// The status text a line leaves is what the user sees of it when the line
// has ended: the terminal's echo ends it on standard error (a STATUSLINE
// text is on standard output already), and the line is emptied.
void finishLineStatus()
{
    std::cout << std::flush;
    platform::finishStatusLine();
    clearStatusLine();
}

// The prompt text of a command's one-line form: what it asks for and, in
// parentheses, the form of the answer and how to leave the prompt, so that
// a user who typed a command by mistake is not held by a prompt that
// refuses every answer.
std::string promptTextOf(const std::string &templateName)
{
    static const struct {
        const char *templateName;
        const char *prompt;
    } prompts[] = {
        {"Range", "Range (frequency start end"},
        {"Expand", "Range (start end"},
        {"Sample", "Sample (start end, IF condition"},
        {"SampleOb", "Sample (start end, IF condition"},
        {"Open", "Open (file name"},
        {"SaveAs", "SaveAs (file name"},
        {"Sort", "Sort (series names"},
        {"Show", "Show (object names"},
        {"Series", "Series (name"},
        {"SeriesList", "Series list (names"},
        {"Genr", "Genr (equation"},
        {"Copy", "Copy (source destination"},
        {"NewOb", "New object (type name"},
        {"NewMatrix", "New matrix (type rows columns"},
    };
    constexpr const char *cancelHint = "an empty line cancels)? ";
    for (const auto &entry : prompts)
        if (templateName == entry.templateName)
            return std::string(entry.prompt) + "; " + cancelHint;
    return templateName + " (" + cancelHint;
}

// The one-line prompt of a command on the terminal. An empty line, EXIT or
// the end of input (Ctrl-D) cancels the command. An answer over the limit is
// refused and asked again, never cut into a different answer.
int promptOnTerminal(const char *templateName, int limit, vstring &text)
{
    for (;;) {
        std::string answer;
        if (!platform::readEditedLine(promptTextOf(templateName), answer))
            return answerCancel;
        const vstring typed = vstring(std::string_view(answer)).trimmed();
        if (typed.isEmpty() || strcasecmp(typed.c_str(), "EXIT") == 0)
            return answerCancel;
        if (limit <= 0 || answer.size() <= static_cast<std::size_t>(limit)) {
            text = vstring(std::string_view(answer));
            return answerOk;
        }
        std::cout << "at most " << limit << " characters, not " << answer.size() << '\n';
    }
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

CommandWindow::CommandWindow(platform::MdiClient &client)
    : TBaseWindow(client, "COMMAND", BaseWindowKind::command)
{
    // File/Save, and Save of the pane's own menu, write the text.
    addCommand(commandSave, [this] {
        if (!save())
            showPendingError();
    });
    theCommandWindow = this;
    platform::shellWindows().commandWindow = this;
    // Docked above the other windows: typing a command leaves the object
    // window last used the active one to the eye and to Activate Next.
    setDocked(true);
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

bool CommandWindow::canPaste() const
{
    return platform::clipboardHasFormat(platform::clipboardTextFormat);
}

std::string CommandWindow::text() const
{
    return pane_ ? pane_->text() : std::string();
}

bool CommandWindow::SetupWindow()
{
    if (!pane_)
        pane_ = new TEditClient(this, paneId, true);
    const platform::Rect client = clientRect();
    placePane({client.width(), client.height()});
    return TBaseWindow::SetupWindow();
}

void CommandWindow::placePane(platform::Size clientSize)
{
    if (pane_)
        pane_->moveWindow(2, 0, clientSize.width - 2, clientSize.height);
}

void CommandWindow::EvSize(int, platform::Size clientSize)
{
    TZolvinFrame *frame = shellState().frame;
    // Docking needs the frame's client laid out; before that, and for a
    // window of no frame, the pane only follows the window.
    const platform::Rect area = parent() ? parent()->clientRect() : platform::Rect{};
    if (!frame || frame->commandWindow() != this || area.isEmpty()) {
        placePane(clientSize);
        return;
    }
    const platform::SystemMetrics &metrics = platform::systemMetrics();
    const int t = metrics.captionHeight + metrics.frameHeight;
    int &recorded = frame->placement().commandWindowHeight;
    if (!frame->isMinimised())
        recorded = metrics.captionHeight + 2 * metrics.frameHeight + clientSize.height;
    const platform::Rect own = windowRect();
    moveWindow(-metrics.frameWidth, 2 - t, own.width(), own.height());
    // Where the client area lies in the frame's client.
    const platform::Point origin = clientOrigin();
    const platform::Point areaOrigin = parent()->clientOrigin();
    const int clientRight = origin.x - areaOrigin.x + clientSize.width;
    const int clientBottom = origin.y - areaOrigin.y + clientSize.height;
    if (recorded >= t && clientRight + 1 >= area.width() && clientBottom < area.height() - 1) {
        placePane(clientSize);
        return;
    }
    int height = std::min(area.height() - 2, recorded);
    if (height <= t)
        height = t;
    moveWindow(-metrics.frameWidth, 2 - t, area.width() + 2 * metrics.frameWidth, height);
    const platform::Rect client = clientRect();
    placePane({client.width(), client.height()});
}

void CommandWindow::enterLine(std::string_view line)
{
    if (!pane_)
        return;
    pane_->setSelection(pane_->lineStart(pane_->lineCount() - 1), -1);
    // A line the pane cannot hold is refused as any line over the limit is,
    // never dropped without a word.
    if (!pane_->replaceSelection(line)) {
        refuseLongCommandLine(line.size());
        return;
    }
    platform::Message enter{platform::MessageKind::character, pane_->windowId()};
    enter.code = platform::keyReturn;
    pane_->sendMessage(enter);
}

void CommandWindow::insertAtCaret(std::string_view inserted)
{
    if (pane_)
        pane_->replaceSelection(inserted);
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
    if (!theCommandWindow)
        return;
    if (theCommandWindow->hasHandle())
        theCommandWindow->activate();
    if (theCommandWindow->pane())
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
        if (!runTestCommand(line)) {
            installedHandler()(line);
            reportRefusedDialogAnswers();
        }
        // What the line changed is shown before the next line is taken.
        bringWindowsUpToDate();
    } catch (const std::bad_alloc &) {
        showEscapedFailure(errOutOfMemory, nullptr);
    } catch (const std::exception &failure) {
        showEscapedFailure(errInternal, failure.what());
    }
    return !isProgramExitRequested();
}

bool batchInputStops(unsigned failedLines, unsigned maximum, int code)
{
    // An internal error ends the command that raised it and leaves nothing
    // of it behind (its objects are replaced only when complete): it counts
    // as one failed line, and the input goes on below the limit.
    if (code == errInternal)
        return failedLines >= maximum;
    return failedLines >= maximum || ErrorLog::isFatalCode(code);
}

int runCommandWindow(std::istream &input, bool interactive, BatchErrorLimit limit)
{
    unsigned failedLines = limit.failedBefore;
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
    if (interactive) {
        installArgumentPrompt(promptOnTerminal);
        static platform::TerminalFileDialogs terminalFileDialogs;
        platform::installFileDialogService(&terminalFileDialogs);
    }
    // The frame's greeting is for the desktop: the first prompt starts on an
    // empty status line.
    if (interactive)
        clearStatusLine();
    // Every line read goes into the command window and runs by its Enter.
    // Without a frame (a test of the loop alone) the window gets a client of its own.
    std::unique_ptr<platform::MdiClient> ownClient;
    if (!commandWindow() || !commandWindow()->pane()) {
        ownClient = std::make_unique<platform::MdiClient>();
        ownClient->moveWindow(0, 0, 640, 480);
        auto *window = new CommandWindow(*ownClient);
        window->moveWindow(0, 0, 640, 120);
        if (!ownClient->Create() || !window->Create())
            ownClient.reset();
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
        // At the prompt a break was for the line the editor threw away. In
        // batch input one that came between two lines stops the run at the
        // next line, as a break during that line would: the line does not run.
        const bool brokenBefore = platform::takeBreakRequest() && !interactive;
        const unsigned errorsBefore = shownCommandErrorCount();
        bool goOn = true;
        if (brokenBefore) {
            setErrorCode(errUserBreak);
            showCommandError();
        } else if (CommandWindow *window = commandWindow(); window && window->pane()) {
            window->enterLine(line);
            goOn = !isProgramExitRequested();
        } else {
            goOn = runCommandLine(vstring(std::string_view(line)));
        }
        // What the line left for the windows (paints, posted commands) is served.
        platform::pumpMessages();
        showCommandError();
        finishLineStatus();
        std::cout << std::flush;
        // Batch input runs as a program does: it ends where its failed lines
        // reach its own limit or a fatal code came (a silent failure, 999, is
        // not counted).
        if (!interactive && shownCommandErrorCount() != errorsBefore) {
            const int code = lastShownCommandErrorCode();
            failedLines += code == errSilent ? 0 : 1;
            stopped = batchInputStops(failedLines, limit.maximum, code);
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
