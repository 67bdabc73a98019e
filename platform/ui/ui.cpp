// ui.cpp: the headless user interface over standard error, signals and the terminal.
#include "platform/ui/ui.h"

#include "platform/fs/file.h"
#include "platform/fs/paths.h"
#include "platform/ui/dialog.h"
#include "platform/ui/status_listener.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace zolvin::platform {

namespace {

std::string lastStatusText;
StatusEchoKind statusEcho = StatusEchoKind::none;
bool statusIsOutput = false; // the status text is the output setStatusOutput wrote
bool statusWritten = false;  // the status text was written by writeStatusTextNow
bool statusLineOpen = false; // a text shown in place waits on standard error for its line end
bool statusUnshown = false;  // the kept text has not been written in place yet
std::chrono::steady_clock::time_point statusShownAt; // when a text was last written in place
StatusListener statusListener = nullptr;
std::atomic<bool> breakFlag{false};
std::atomic<bool> terminationFlag{false};
ScriptedQuestions defaultQuestions;
QuestionService* installedQuestions = nullptr;
std::vector<std::unique_ptr<TextWindow>> openWindows;
bool windowEcho = false;
bool viewOutput = false;
unsigned currentBatchLine = 0;

// The text without carriage returns, so CR LF line ends print as LF.
std::string withoutCarriageReturns(const std::string& text)
{
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r')
            clean += c;
    return clean;
}

extern "C" void onInterrupt(int) { breakFlag.store(true); }

extern "C" void onTerminate(int)
{
    terminationFlag.store(true);
    breakFlag.store(true);
}

bool breakStopsReplacing() { return breakFlag.load(); }

// Writes the kept text in place: the line is rewritten from its start and
// what a longer text left is wiped.
void showStatusInPlace()
{
    statusUnshown = false;
    statusShownAt = std::chrono::steady_clock::now();
    if (!lastStatusText.empty() || statusLineOpen)
        std::cerr << '\r' << lastStatusText << "\x1b[K" << std::flush;
    statusLineOpen = !lastStatusText.empty();
}

// A text kept but not yet written reaches the terminal before anything else.
void showUnshownStatus()
{
    if (statusUnshown && statusEcho == StatusEchoKind::inPlace)
        showStatusInPlace();
    statusUnshown = false;
}

// A status text shown in place is ended with a new line before other text
// reaches the terminal (a question, an error, a view), which then starts on
// a line of its own below it.
void endOpenStatusLine()
{
    showUnshownStatus();
    if (!statusLineOpen)
        return;
    std::cerr << '\n' << std::flush;
    statusLineOpen = false;
}

} // namespace

namespace {
int beeps = 0; // warning sounds made in this run
} // namespace

void beep()
{
    ++beeps;
    if (::isatty(2) == 1)
        (void)!::write(2, "\a", 1);
}

int beepCount()
{
    return beeps;
}

void setStatusText(std::string_view text)
{
    // A running program sets a text on every line: the text is copied into
    // the kept one, whose storage is reused.
    if (statusListener)
        statusListener(std::string(text));
    lastStatusText.assign(text);
    statusIsOutput = false;
    statusWritten = false;
    if (statusEcho != StatusEchoKind::inPlace)
        return;
    // A running program sets a text on every line: the terminal is written at
    // most five times a second (the first text at once), and the last text
    // kept is written before anything else reaches it or the command ends.
    // Emptying the line is written at once, since a prompt may follow it.
    const auto now = std::chrono::steady_clock::now();
    if (!text.empty() && statusLineOpen &&
        now - statusShownAt < std::chrono::milliseconds(200)) {
        statusUnshown = true;
        return;
    }
    showStatusInPlace();
}

void setStatusOutput(const std::string& text)
{
    // No text is no output: the line is only emptied.
    if (text.empty()) {
        setStatusText(text);
        return;
    }
    // A status shown in place gives way to the output line.
    statusUnshown = false;
    if (statusLineOpen) {
        std::cerr << "\r\x1b[K" << std::flush;
        statusLineOpen = false;
    }
    // Without a front end (the frame paints the line) nothing is printed.
    if (statusEcho != StatusEchoKind::none)
        std::cout << text << '\n' << std::flush;
    if (statusListener)
        statusListener(text);
    lastStatusText = text;
    statusIsOutput = true;
}

const std::string& statusText() { return lastStatusText; }

bool isStatusTextOutput() { return statusIsOutput && !lastStatusText.empty(); }

void setStatusEcho(StatusEchoKind kind) { statusEcho = kind; }

void finishStatusLine()
{
    switch (statusEcho) {
    case StatusEchoKind::none:
        return;
    case StatusEchoKind::inPlace:
        endOpenStatusLine();
        return;
    case StatusEchoKind::commandEnd:
        if (!lastStatusText.empty() && !statusIsOutput && !statusWritten)
            std::cerr << lastStatusText << '\n' << std::flush;
        return;
    }
    __builtin_unreachable();
}

void writeStatusTextNow()
{
    switch (statusEcho) {
    case StatusEchoKind::none:
        return;
    case StatusEchoKind::inPlace:
        showUnshownStatus();
        return;
    case StatusEchoKind::commandEnd:
        if (lastStatusText.empty() || statusIsOutput || statusWritten)
            return;
        std::cerr << lastStatusText << '\n' << std::flush;
        statusWritten = true;
        return;
    }
    __builtin_unreachable();
}

void showDueStatusText()
{
    if (statusUnshown && statusEcho == StatusEchoKind::inPlace &&
        std::chrono::steady_clock::now() - statusShownAt >= std::chrono::milliseconds(200))
        showStatusInPlace();
}

void installStatusListener(StatusListener listener) { statusListener = listener; }

void installBreakSignal()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocking read returns on Ctrl-C
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = onTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    installReplaceCheck(breakStopsReplacing);
}

void requestBreak() { breakFlag.store(true); }

void requestTermination() { onTerminate(SIGTERM); }

bool isTerminationRequested() { return terminationFlag.load(); }

bool takeBreakRequest() { return breakFlag.exchange(false); }

bool isBreakRequested() { return breakFlag.load(); }

int ScriptedQuestions::ask(const Question& question)
{
    asked_.push_back(question);
    if (!answers_.empty()) {
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    const bool messageBox =
        question.templateName == "ErrorBox" || question.templateName == "BigErrorBox";
    return messageBox ? buttonOk : buttonCancel;
}

int TerminalQuestions::ask(const Question& question)
{
    endOpenStatusLine();
    return TerminalDialogs(0, 2).ask(question);
}

void setBatchInputLine(unsigned line) { currentBatchLine = line; }

unsigned batchInputLine() { return currentBatchLine; }

QuestionService& questionService()
{
    return installedQuestions ? *installedQuestions : defaultQuestions;
}

void installQuestionService(QuestionService* service) { installedQuestions = service; }

ScriptedQuestions& scriptedQuestions() { return defaultQuestions; }

TextWindow* openTextWindow(const std::string& kind, const std::string& title)
{
    openWindows.push_back(std::make_unique<TextWindow>(TextWindow{kind, title, {}}));
    if (windowEcho)
        std::cerr << "[" << title << "]\n";
    return openWindows.back().get();
}

void appendToTextWindow(TextWindow* window, const std::string& text)
{
    if (!window)
        return;
    window->text += text;
    if (windowEcho)
        std::cerr << withoutCarriageReturns(text) << std::flush;
}

void closeTextWindow(TextWindow* window)
{
    for (auto it = openWindows.begin(); it != openWindows.end(); ++it)
        if (it->get() == window) {
            openWindows.erase(it);
            return;
        }
}

std::vector<TextWindow*> textWindows()
{
    std::vector<TextWindow*> result;
    for (auto& window : openWindows)
        result.push_back(window.get());
    return result;
}

void setTextWindowEcho(bool echo) { windowEcho = echo; }

TextWindow* showTextView(const std::string& kind, const std::string& title,
                         const std::string& text)
{
    openWindows.push_back(std::make_unique<TextWindow>(TextWindow{kind, title, text}));
    if (viewOutput) {
        endOpenStatusLine();
        std::string shown = withoutCarriageReturns(text);
        if (!shown.empty() && shown.back() != '\n')
            shown += '\n';
        std::cout << shown << std::flush;
    }
    return openWindows.back().get();
}

void setViewOutput(bool on) { viewOutput = on; }

bool isViewOutputOn() { return viewOutput; }

bool isStandardInputTerminal() { return ::isatty(0) == 1; }

bool isStandardErrorTerminal() { return ::isatty(2) == 1; }

std::string userStateFolder()
{
    std::string base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        base = state;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.local/state";
    else
        return {};
    const std::string folder = base + "/zolvin";
    return makeFolders(folder) ? folder : std::string();
}

} // namespace zolvin::platform
