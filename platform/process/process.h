// process.h: outside programs started with an argument vector, never through a shell, and
// waited for through the busy-time pump.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace zolvin::platform {

// One outside program to run: what a caller such as a seasonal engine or a
// print queue asks for. The arguments go to the program as they are: no shell
// reads them, so no quoting is needed and none is undone.
struct ProcessRequest {
    std::string program;                // a path, or a name looked up on PATH when it has no '/'
    std::vector<std::string> arguments; // after the program's own name
    std::string workingFolder;          // empty: this process's working folder
    double timeLimitSeconds = 0;        // above 0: the child is ended once it runs longer
                                        // (elapsed time of the program's clock)
    std::string inputFile;              // standard input; empty: none (/dev/null)
    std::string outputFile;             // standard output, created or emptied; empty: discarded
    std::vector<std::pair<std::string, std::string>> environment; // added to ours, or replacing
};

// How the run ended.
enum class ProcessEndKind {
    notStarted, // the program could not be started (missing, not executable, bad folder)
    exited,     // it ended by itself with an exit status
    signalled,  // a signal it did not ask for ended it
    broken,     // the user break ended it
    timedOut,   // the time limit ended it
};

// What a run gave: whether the program started and how it ended. The error
// state is not touched: a caller judges the outcome and sets its own error.
struct ProcessOutcome {
    ProcessEndKind end = ProcessEndKind::notStarted;
    int exitStatus = -1;   // exited: 0..255; signalled: the signal's number; else -1
    std::string errorTail; // the last bytes the program wrote to standard error
    std::string failure;   // notStarted: "cannot start PROGRAM: reason"; else empty

    bool started() const { return end != ProcessEndKind::notStarted; }
    // Started and exited with status 0.
    bool succeeded() const { return end == ProcessEndKind::exited && exitStatus == 0; }
};

// The most of standard error a run keeps: the tail, the part that names the failure.
constexpr std::size_t processErrorTailBytes = 4096;
// How long an ended child has between SIGTERM and SIGKILL.
constexpr int processTerminationGraceMilliseconds = 2000;

// Runs outside programs. The installed runner (processRunner) is the system's
// unless a test installs its own.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Runs the program and waits until it ends. While it runs, the busy-time
    // pump is served every 20 ms or so; a user break (the break flag raised by
    // Ctrl-C, F1, Esc or requestBreak) or the time limit ends the child:
    // SIGTERM to its process group, SIGKILL after the grace period. The break
    // flag is left raised, so that the caller's next pumpAndCheckBreak turns
    // it into the user-break error. Standard error is kept, its last
    // processErrorTailBytes in the outcome.
    virtual ProcessOutcome run(const ProcessRequest &request) = 0;
};

// The system's runner: posix_spawn with the request's argument vector, the
// child in a process group of its own (so that ending it ends what it
// started), default signal dispositions and no blocked signal.
class SystemProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome run(const ProcessRequest &request) override;
};

// The test runner: records each request and answers the scripted outcomes in
// order; with none left, a program that exited with status 0. Starts nothing.
class RecordingProcessRunner final : public ProcessRunner {
public:
    ProcessOutcome run(const ProcessRequest &request) override;

    // Queues the outcome of the next run not yet scripted.
    void script(ProcessOutcome outcome) { scripted_.push_back(std::move(outcome)); }
    const std::vector<ProcessRequest> &requests() const { return requests_; }

private:
    std::vector<ProcessRequest> requests_; // every request, in order
    std::deque<ProcessOutcome> scripted_;  // outcomes still to answer, first in front
};

// The installed runner (the system's unless another was installed).
ProcessRunner &processRunner();
// Installs a runner; the caller keeps it alive while installed. Null restores
// the system's.
void installProcessRunner(ProcessRunner *runner);

// Installs a runner for the life of the guard and restores the previous one (tests).
class ScopedProcessRunner {
public:
    explicit ScopedProcessRunner(ProcessRunner &runner);
    ~ScopedProcessRunner();
    ScopedProcessRunner(const ScopedProcessRunner &) = delete;
    ScopedProcessRunner &operator=(const ScopedProcessRunner &) = delete;

private:
    ProcessRunner *previous_; // the runner installed before, null for the system's
};

// Whether a desktop session is there to show documents (DISPLAY or
// WAYLAND_DISPLAY is set).
bool hasDesktopSession();

// Opens a document or web address with the desktop's opener (xdg-open),
// through the installed runner; false when no desktop session exists or the
// opener could not be started.
bool openWithDesktop(const std::string &target);

} // namespace zolvin::platform
