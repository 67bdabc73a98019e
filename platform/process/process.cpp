// process.cpp: outside programs through posix_spawn, waited for through the busy-time pump.
#include "platform/process/process.h"

#include "platform/clock/clock.h"
#include "platform/ui/busy.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/ui.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace zolvin::platform {

namespace {

constexpr int pumpIntervalMilliseconds = 20; // how often the wait serves the busy-time pump

// A file descriptor closed at the end of its scope.
class OwnedDescriptor {
public:
    OwnedDescriptor() = default;
    explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~OwnedDescriptor() { reset(); }
    OwnedDescriptor(const OwnedDescriptor &) = delete;
    OwnedDescriptor &operator=(const OwnedDescriptor &) = delete;

    int get() const { return descriptor_; }
    void reset()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
    }

private:
    int descriptor_ = -1; // -1 when none
};

// The spawn attributes and file actions, destroyed with the object.
struct SpawnSetup {
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    SpawnSetup()
    {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;
};

// "cannot start PROGRAM: reason".
std::string startFailure(const std::string &program, int error)
{
    return "cannot start " + program + ": " + std::strerror(error);
}

// The environment of the child: ours, with the request's variables added or replacing ours.
std::vector<std::string> childEnvironment(const ProcessRequest &request)
{
    std::vector<std::string> entries;
    for (char **entry = environ; entry && *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto &[key, value] : request.environment)
            replaced = replaced || key == name;
        if (!replaced)
            entries.push_back(text);
    }
    for (const auto &[key, value] : request.environment)
        entries.push_back(key + "=" + value);
    return entries;
}

// Null-terminated pointers into the strings, which must outlive them.
std::vector<char *> pointersOf(std::vector<std::string> &strings)
{
    std::vector<char *> pointers;
    for (std::string &text : strings)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Sets the child up: its own process group, default signal handling, no
// blocked signal, standard input and output from the request, standard error
// into the pipe, the working folder. An error number, 0 when all was set.
int prepareSpawn(SpawnSetup &setup, const ProcessRequest &request, int errorPipe)
{
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGCHLD})
        sigaddset(&defaults, signal);
    sigset_t none;
    sigemptyset(&none);
    int result = posix_spawnattr_setflags(
        &setup.attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (result == 0)
        result = posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (result == 0)
        result = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    if (result == 0)
        result = posix_spawnattr_setsigmask(&setup.attributes, &none);
    const std::string input = request.inputFile.empty() ? "/dev/null" : request.inputFile;
    if (result == 0)
        result = posix_spawn_file_actions_addopen(&setup.actions, 0, input.c_str(), O_RDONLY, 0);
    const std::string output = request.outputFile.empty() ? "/dev/null" : request.outputFile;
    if (result == 0)
        result = posix_spawn_file_actions_addopen(&setup.actions, 1, output.c_str(),
                                                  O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (result == 0)
        result = posix_spawn_file_actions_adddup2(&setup.actions, errorPipe, 2);
    if (result == 0 && !request.workingFolder.empty())
        result =
            posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingFolder.c_str());
    return result;
}

// Appends what the pipe holds now to the tail, keeping its last bytes; false
// once the pipe is at its end (every writer closed it).
bool drainErrorPipe(int descriptor, std::string &tail)
{
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count > 0) {
            tail.append(buffer, static_cast<std::size_t>(count));
            if (tail.size() > processErrorTailBytes)
                tail.erase(0, tail.size() - processErrorTailBytes);
            continue;
        }
        if (count == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Waits up to the milliseconds for the pipe to have bytes (or none when it is
// closed already), then takes them.
void waitOnErrorPipe(OwnedDescriptor &pipe, std::string &tail, int milliseconds)
{
    if (pipe.get() < 0) {
        ::poll(nullptr, 0, milliseconds);
        return;
    }
    pollfd entry{pipe.get(), POLLIN, 0};
    if (::poll(&entry, 1, milliseconds) > 0 && !drainErrorPipe(pipe.get(), tail))
        pipe.reset();
}

// Reaps the child when it has ended; true then, with its wait status.
bool childEnded(pid_t child, int &status)
{
    for (;;) {
        const pid_t result = ::waitpid(child, &status, WNOHANG);
        if (result == child)
            return true;
        if (result < 0 && errno == EINTR)
            continue;
        // An error other than an interruption means the child is gone already.
        return result < 0;
    }
}

// Ends the child's process group: SIGTERM, then SIGKILL once the grace
// period passes; reaps the child and keeps its last standard error.
void endChild(pid_t child, OwnedDescriptor &pipe, std::string &tail)
{
    ::kill(-child, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < processTerminationGraceMilliseconds;
         waited += pumpIntervalMilliseconds) {
        if (childEnded(child, status))
            return;
        waitOnErrorPipe(pipe, tail, pumpIntervalMilliseconds);
    }
    ::kill(-child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (pipe.get() >= 0)
        drainErrorPipe(pipe.get(), tail);
}

// The busy-time pump of this layer: serves the windows' pending messages and
// answers whether a user break was asked for, leaving the flag raised.
bool pumpAndSeeBreak()
{
    if (mayHaveMessages())
        pumpBusyMessages();
    return isBreakRequested();
}

ProcessRunner *installedRunner = nullptr; // null: the system's

} // namespace

ProcessOutcome SystemProcessRunner::run(const ProcessRequest &request)
{
    ProcessOutcome outcome;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        outcome.failure = startFailure(request.program, errno);
        return outcome;
    }
    OwnedDescriptor readEnd(ends[0]);
    OwnedDescriptor writeEnd(ends[1]);
    SpawnSetup setup;
    int result = prepareSpawn(setup, request, writeEnd.get());
    std::vector<std::string> argumentTexts{request.program};
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    std::vector<char *> argv = pointersOf(argumentTexts);
    std::vector<std::string> environmentTexts = childEnvironment(request);
    std::vector<char *> envp = pointersOf(environmentTexts);
    pid_t child = 0;
    if (result == 0)
        result = posix_spawnp(&child, request.program.c_str(), &setup.actions, &setup.attributes,
                              argv.data(), envp.data());
    if (result != 0) {
        outcome.failure = startFailure(request.program, result);
        return outcome;
    }
    // Only the child writes into the pipe now: its end comes when the child's does.
    writeEnd.reset();
    ::fcntl(readEnd.get(), F_SETFL, ::fcntl(readEnd.get(), F_GETFL) | O_NONBLOCK);

    const std::int64_t start = programClock().elapsedNanoseconds();
    const auto limit = static_cast<std::int64_t>(request.timeLimitSeconds * 1e9);
    int status = 0;
    for (;;) {
        waitOnErrorPipe(readEnd, outcome.errorTail, pumpIntervalMilliseconds);
        if (childEnded(child, status))
            break;
        if (pumpAndSeeBreak()) {
            endChild(child, readEnd, outcome.errorTail);
            outcome.end = ProcessEndKind::broken;
            return outcome;
        }
        if (limit > 0 && programClock().elapsedNanoseconds() - start > limit) {
            endChild(child, readEnd, outcome.errorTail);
            outcome.end = ProcessEndKind::timedOut;
            return outcome;
        }
    }
    // What the child wrote last may still sit in the pipe.
    if (readEnd.get() >= 0)
        drainErrorPipe(readEnd.get(), outcome.errorTail);
    if (WIFEXITED(status)) {
        outcome.end = ProcessEndKind::exited;
        outcome.exitStatus = WEXITSTATUS(status);
    } else {
        outcome.end = ProcessEndKind::signalled;
        outcome.exitStatus = WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
    return outcome;
}

ProcessOutcome RecordingProcessRunner::run(const ProcessRequest &request)
{
    requests_.push_back(request);
    if (scripted_.empty()) {
        ProcessOutcome outcome;
        outcome.end = ProcessEndKind::exited;
        outcome.exitStatus = 0;
        return outcome;
    }
    ProcessOutcome outcome = std::move(scripted_.front());
    scripted_.pop_front();
    return outcome;
}

ProcessRunner &processRunner()
{
    static SystemProcessRunner systemRunner;
    return installedRunner ? *installedRunner : systemRunner;
}

void installProcessRunner(ProcessRunner *runner)
{
    installedRunner = runner;
}

ScopedProcessRunner::ScopedProcessRunner(ProcessRunner &runner) : previous_(installedRunner)
{
    installedRunner = &runner;
}

ScopedProcessRunner::~ScopedProcessRunner()
{
    installedRunner = previous_;
}

bool hasDesktopSession()
{
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

bool openWithDesktop(const std::string &target)
{
    if (!hasDesktopSession())
        return false;
    // The opener hands the document on and ends at once.
    ProcessRequest request;
    request.program = "xdg-open";
    request.arguments = {target};
    return processRunner().run(request).started();
}

} // namespace zolvin::platform
