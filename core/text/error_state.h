// error_state.h: the one pending error of the program, its messages and the error log.
#pragma once

#include <memory>

#include "core/text/error_codes.h"
#include "core/text/vstring.h"

namespace zolvin {

struct PendingError;

// The pending error code; 0 when none is pending.
int errorCode();
inline bool errorPending() { return errorCode() != errNone; }

// Sets the code and empties subject and detail; the context stays. An error
// already pending is kept: the first failure is the one reported.
void setErrorCode(int code);
// Sets code, subject and detail unless an error is already pending.
void setErrorWithText(int code, const vstring& subject, const vstring& detail);
// The same from C texts; a null subject or detail gives an empty text.
void setErrorWithCStrings(int code, const char* subject, const char* detail);
// Replaces whatever is pending (used to restore a saved error).
void forceError(int code, const vstring& subject, const vstring& detail);
// Clears the floating-point exception flags and the whole pending state.
// Only the command level (command/ and shell/) calls it, once it has shown or
// taken the error; below it an error is dropped with dropRecoverableError.
void clearError();
// Drops a pending error that the caller expected and recovers from (a miss
// that is an answer, a trial that failed): clears the floating-point
// exception flags, the code, the subject and the detail. The context (the
// command being run) stays. A user break (1) and out of memory (4) are never
// dropped: they stay pending for the command level. Answers true when no
// error is pending afterwards, so a caller writes
// `if (!dropRecoverableError()) return false;`.
bool dropRecoverableError();

// While an error is pending the detail becomes the text, or detail + " " + text.
void appendErrorDetail(const vstring& text);
void appendErrorDetailText(const char* text);
// Appends: in "NAME".
void appendErrorDetailInName(const vstring& name);

const vstring& errorSubject();
const vstring& errorDetail();
const vstring& errorContext();
// The command being executed; set by the command interpreter.
void setErrorContext(const vstring& context);

// The message of the pending error (subject, text 2000 + code, detail and
// " in " with the quoted context); empty for codes 0 and 999.
vstring errorMessageText();
// When an error is pending: out = its message, the state is cleared; true then.
bool takeErrorMessage(vstring& out);

// Shows the pending error as the display rules say (box, status line or the
// ERRORS.LOG window of a running program), decides whether a running program
// stops, and clears the state. Nothing when no error is pending.
void showPendingError();
inline void showErrorIfAny() { showPendingError(); }

// The string-table text of a message id (error texts are at 2000 + code);
// null when the table has no such string.
const char* stringTableText(int id);

// The settings' "Error Box" option: errors that stop are shown in a box (on)
// or on the status line (off).
void setErrorBoxEnabled(bool enabled);

// Inserts carriage returns into long unbroken runs so a message box can wrap them.
vstring wrapErrorText(const vstring& message);

// Writes a diagnostic line to standard error and appends it to the per-user
// log file "log.out" in the state folder, through platform/fs. A line the log
// cannot take is reported on standard error; no error is raised.
void traceToConsole(const char* text);

// Saves a pending error for a stretch of code that must run undisturbed, and
// puts it back at the end. With none saved, an error raised in between stays.
class GlobalErrorHolder {
public:
    GlobalErrorHolder();
    ~GlobalErrorHolder();
    GlobalErrorHolder(const GlobalErrorHolder&) = delete;
    GlobalErrorHolder& operator=(const GlobalErrorHolder&) = delete;

private:
    int code_;         // the saved code; 0 when nothing was pending
    vstring subject_;
    vstring detail_;
    vstring context_;
};

// Gives the thread that makes it an error state of its own, clear at the
// start, for as long as it lives: a worker (a graph's paint) whose errors end
// its own job and never reach the command the program is running. Made and
// destroyed on the same thread; one at a time per thread.
class ThreadErrorState {
public:
    ThreadErrorState();
    ~ThreadErrorState();
    ThreadErrorState(const ThreadErrorState&) = delete;
    ThreadErrorState& operator=(const ThreadErrorState&) = delete;

private:
    std::unique_ptr<PendingError> own_;
};

// The error log of a running program: counts its errors, writes them to the
// "ERRORS.LOG" text window and decides when the program stops.
class ErrorLog {
public:
    // Start of a run: no window, count 0, stop code 0; the maximum stays.
    static void reset();
    // Counts (unless noCount) and logs one message.
    static void append(const vstring& message, bool noCount);
    // True when no program runs, the stop code is set, the count has reached
    // the maximum, or the code is one of the fatal codes.
    static bool shouldStop(int code);
    // The part of the stop rule a run that counts its own errors applies
    // (batch input counts its failed lines): count >= maximum (unsigned
    // comparison), or a fatal code.
    static bool reachesStop(unsigned count, int code);
    static void setStopCode(int code);
    static int stopCode();
    static void setMaximum(int maximum);
    static int maximum();
    static unsigned count();
    static bool isFatalCode(int code);
};

} // namespace zolvin
