// error_state.cpp: the pending error, message composition, display and the error log.
#include "core/text/error_state.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/text/string_tools.h"
#include "platform/fs/text_file.h"
#include "platform/ui/ui.h"

#include <cfenv>
#include <cstdio>
#include <cstring>
#include <string>

namespace zolvin {

// One error state: the program's, or a thread's own.
struct PendingError {
    int code = 0;
    vstring subject;
    vstring detail;
    vstring context;
};

namespace {

// The error state of a thread that keeps its own (ThreadErrorState), else null.
thread_local PendingError* threadOwnError = nullptr;

// The program's error state: constant-initialised and never destroyed, so that it is there
// through start-up and exit alike and every test of it (errorPending, hundreds of times a
// command) reads it without the guard of a function's static.
union ProgramError {
    PendingError state;
    constexpr ProgramError() : state() {}
    ~ProgramError() {}
};
constinit ProgramError programError;

PendingError& pending()
{
    PendingError* own = threadOwnError;
    return own ? *own : programError.state;
}

struct ErrorLogState {
    platform::TextWindow* window = nullptr;  // "ERRORS.LOG", made on the first logged error
    int maximum = 1;                         // errors a program may make before it stops
    unsigned count = 0;                      // errors counted in the current run
    int stopCode = 0;                        // the code that stops the running program
};

ErrorLogState& logState()
{
    static ErrorLogState state;
    return state;
}

bool errorBoxEnabled = true;

constexpr int fatalCodes[] = {errUserBreak,
                              errOutOfMemory,
                              errNoWorkfile,
                              errInvalidParseNode,
                              errEndsubOutsideSubroutine,
                              errNestedSubroutine,
                              errUnendedBlock,
                              errLineStartsUnset,
                              errTopExecute,
                              errProgramBreak,
                              errNoObject,
                              errIllegalLoopCounter,
                              errUnterminatedStatement,
                              errOutsideLoopOrIf,
                              errTooManySubroutines,
                              errInvalidReturn,
                              errCallsTooDeep,
                              errIncludedTwice,
                              errTooManyWindows,
                              errLowMemory,
                              errInternal};

// A message longer than this is shown in the big message box. No message is
// cut: the reason often comes last, after a long file name.
constexpr std::size_t bigMessageLength = 120;

// Width of one character in the units of the message box's line breaking.
float characterWidth(char c)
{
    float width = 1.0f;
    if (c >= 'A' && c <= 'Z')
        width += 0.3f;
    if (c >= '0' && c <= '9')
        width += 0.15f;
    if (c == ',' || c == '-' || c == '.' || c == ':')
        width -= 0.2f;
    if (c == 'M' || c == 'W' || c == 'm' || c == 'w')
        width += 0.5f;
    return width;
}

bool isBreakAfterChar(char c)
{
    return c == '/' || c == '\\' || c == '+' || c == '-' || c == '*' || c == ':';
}

} // namespace

int errorCode() { return pending().code; }

void setErrorCode(int code)
{
    PendingError& state = pending();
    if (state.code != 0)
        return;
    state.code = code;
    state.subject.clear();
    state.detail.clear();
}

void setErrorWithText(int code, const vstring& subject, const vstring& detail)
{
    PendingError& state = pending();
    if (state.code != 0)
        return;
    forceError(code, subject, detail);
}

void setErrorWithCStrings(int code, const char* subject, const char* detail)
{
    setErrorWithText(code, vstring(subject), vstring(detail));
}

void forceError(int code, const vstring& subject, const vstring& detail)
{
    PendingError& state = pending();
    state.code = code;
    state.subject = subject;
    state.detail = detail;
}

void clearError()
{
    std::feclearexcept(FE_ALL_EXCEPT);
    PendingError& state = pending();
    state.code = 0;
    state.subject.clear();
    state.detail.clear();
    state.context.clear();
}

bool dropRecoverableError()
{
    PendingError& state = pending();
    if (state.code == errUserBreak || state.code == errOutOfMemory)
        return false;
    std::feclearexcept(FE_ALL_EXCEPT);
    state.code = 0;
    state.subject.clear();
    state.detail.clear();
    return true;
}

void appendErrorDetail(const vstring& text)
{
    PendingError& state = pending();
    if (state.code == 0)
        return;
    if (state.detail.isEmpty()) {
        state.detail = text;
        return;
    }
    state.detail.appendChar(' ');
    state.detail.append(text);
}

void appendErrorDetailText(const char* text) { appendErrorDetail(vstring(text)); }

void appendErrorDetailInName(const vstring& name)
{
    vstring text("in \"");
    text.append(name);
    text.appendChar('"');
    appendErrorDetail(text);
}

const vstring& errorSubject() { return pending().subject; }
const vstring& errorDetail() { return pending().detail; }
const vstring& errorContext() { return pending().context; }

void setErrorContext(const vstring& context) { pending().context = context; }

vstring errorMessageText()
{
    const PendingError& state = pending();
    int code = state.code;
    if (code == 0 || code == errSilent)
        return {};
    vstring detail = state.detail;
    if ((code >= errInternal && code <= 599) || code == errNoObject) {
        vstring numbered(std::to_string(code).c_str());
        numbered.appendChar(' ');
        numbered.append(detail);
        detail.takeFrom(numbered);
        code = errInternal;
    }
    const char* text = stringTableText(2000 + code);
    vstring message;
    if (text)
        message.assign(vstring(text));
    if (!state.subject.isEmpty()) {
        vstring joined = state.subject;
        if (!message.isEmpty()) {
            joined.appendChar(' ');
            joined.append(message);
        }
        message.takeFrom(joined);
    }
    if (!detail.isEmpty()) {
        // A detail that is the whole message (an empty subject and no text
        // of its own) stands without a separating blank, and so does one
        // that completes a text ending in a blank ("... or correct error in ").
        if (!message.isEmpty() && message[message.length() - 1] != ' ')
            message.appendChar(' ');
        message.append(detail);
    }
    if (!state.context.isEmpty()) {
        message.appendCString(" in \"");
        message.append(state.context);
        message.appendChar('"');
    }
    if (message.isEmpty()) {
        message = "Error ";
        message.appendCString(std::to_string(state.code).c_str());
    }
    return message;
}

bool takeErrorMessage(vstring& out)
{
    if (!errorPending())
        return false;
    out = errorMessageText();
    clearError();
    return true;
}

void setErrorBoxEnabled(bool enabled) { errorBoxEnabled = enabled; }

void showPendingError()
{
    const int code = errorCode();
    if (code == 0)
        return;
    if (code != errSilent) {
        vstring message;
        if (errorContext() == "Encrypted program line") {
            message = "Error ";
            message.appendCString(std::to_string(code).c_str());
            message.appendCString(" in encrypted program");
        } else {
            message = errorMessageText();
        }
        pending().code = 0;
        ErrorLog::append(message, false);
        if (ErrorLog::shouldStop(code)) {
            if (errorBoxEnabled) {
                const vstring wrapped = wrapErrorText(message);
                const char* box =
                    static_cast<std::size_t>(wrapped.length()) > bigMessageLength ? "BigErrorBox"
                                                                                  : "ErrorBox";
                showQuestionDialog(box, wrapped, 0);
                clearStatusLine();
            } else {
                // Batch input names the line an error came from, as a box does.
                vstring shown = message;
                if (const unsigned line = platform::batchInputLine(); line > 0)
                    shown =
                        vstring(std::string_view("line " + std::to_string(line) + ": ")) + message;
                showStatusMessage(shown, true);
            }
        }
    }
    if (ErrorLog::shouldStop(code))
        ErrorLog::setStopCode(code);
    clearError();
}

vstring wrapErrorText(const vstring& message)
{
    const std::string_view text = message.view();
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t partEnd = pos;
        while (partEnd < text.size() && !isBlankChar(text[partEnd]))
            ++partEnd;
        std::size_t partStart = pos;
        for (;;) {
            float width = 0.0f;
            std::size_t measured = partStart;
            while (measured < partEnd && width < 41.0f)
                width += characterWidth(text[measured++]);
            if (partEnd - measured < 2) {
                out.append(text.substr(partStart, partEnd - partStart));
                break;
            }
            std::size_t lineEnd = measured;  // the line ends before this index
            for (std::size_t back = measured + 1; back-- > partStart;)
                if (isBreakAfterChar(text[back])) {
                    lineEnd = back + 1;
                    break;
                }
            out.append(text.substr(partStart, lineEnd - partStart));
            out.push_back('\r');
            partStart = lineEnd;
        }
        pos = partEnd;
        while (pos < text.size() && isBlankChar(text[pos]))
            out.push_back(text[pos++]);
    }
    return vstring(std::string_view(out));
}

void traceToConsole(const char* text)
{
    if (!text)
        return;
    std::fprintf(stderr, "%s\n", text);
    const std::string folder = platform::userStateFolder();
    if (folder.empty())
        return;
    // The log is a diagnostic aid: a line it cannot take is reported where
    // the line itself went, and the error state is left alone.
    std::string failure;
    if (!platform::appendLineToFile(folder + "/log.out", text, failure))
        std::fprintf(stderr, "log not written: %s\n", failure.c_str());
}

GlobalErrorHolder::GlobalErrorHolder() : code_(errorCode())
{
    if (code_ == 0)
        return;
    subject_ = errorSubject();
    detail_ = errorDetail();
    context_ = errorContext();
    clearError();
}

GlobalErrorHolder::~GlobalErrorHolder()
{
    if (code_ == 0)
        return;
    forceError(code_, subject_, detail_);
    setErrorContext(context_);
}

void ErrorLog::reset()
{
    ErrorLogState& state = logState();
    state.window = nullptr;
    state.count = 0;
    state.stopCode = 0;
}

void ErrorLog::append(const vstring& message, bool noCount)
{
    ErrorLogState& state = logState();
    if (!noCount)
        ++state.count;
    if (!programState().programRunning || state.maximum == 1)
        return;
    if (!state.window)
        state.window = platform::openTextWindow("TEXT", "ERRORS.LOG");
    platform::appendToTextWindow(state.window, message.toStdString() + "\r\n");
}

bool ErrorLog::shouldStop(int code)
{
    const ErrorLogState& state = logState();
    return !programState().programRunning || state.stopCode != 0 || reachesStop(state.count, code);
}

bool ErrorLog::reachesStop(unsigned count, int code)
{
    return count >= static_cast<unsigned>(logState().maximum) || isFatalCode(code);
}

void ErrorLog::setStopCode(int code) { logState().stopCode = code; }
int ErrorLog::stopCode() { return logState().stopCode; }
void ErrorLog::setMaximum(int maximum) { logState().maximum = maximum; }
int ErrorLog::maximum() { return logState().maximum; }
unsigned ErrorLog::count() { return logState().count; }

bool ErrorLog::isFatalCode(int code)
{
    for (int fatal : fatalCodes)
        if (fatal == code)
            return true;
    return false;
}

ThreadErrorState::ThreadErrorState() : own_(std::make_unique<PendingError>())
{
    threadOwnError = own_.get();
}

ThreadErrorState::~ThreadErrorState()
{
    threadOwnError = nullptr;
}

} // namespace zolvin
