// sqlite_shell.cpp: the shell run once through the process runner, or kept running as a
// session started by fork and exec with pipes to its standard input and output.
#include "platform/testing/sqlite_shell.h"

#include "platform/process/process.h"
#include "platform/testing/test_files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace zolvin::platform {

namespace {

constexpr const char *shellPath = "/usr/bin/sqlite3";

} // namespace

bool sqliteShellAvailable()
{
    return ::access(shellPath, X_OK) == 0;
}

std::string runSqliteShell(const std::string &path, const std::string &statements,
                           int &exitStatus)
{
    exitStatus = -1;
    // The shell's output goes to a file beside the database, read and removed here.
    ProcessRequest request;
    request.program = shellPath;
    // A reader can meet the file's lock for a moment while the program's connection
    // checkpoints or closes its log on a loaded machine: the shell waits up to two seconds
    // for it, as the program's own connections wait.
    request.arguments = {"-batch", "-cmd", ".timeout 2000", path, statements};
    request.outputFile = path + ".shell-output";
    const ProcessOutcome outcome = processRunner().run(request);
    const std::string output = file_testing::fileText(request.outputFile);
    std::filesystem::remove(request.outputFile);
    if (outcome.end == ProcessEndKind::exited)
        exitStatus = outcome.exitStatus;
    return output;
}

SqliteShellSession::SqliteShellSession(const std::string &path)
{
    int toShell[2];
    int fromShell[2];
    if (::pipe(toShell) != 0)
        return;
    if (::pipe(fromShell) != 0) {
        ::close(toShell[0]);
        ::close(toShell[1]);
        return;
    }
    child_ = ::fork();
    if (child_ == 0) {
        ::dup2(toShell[0], 0);
        ::dup2(fromShell[1], 1);
        for (const int fd : {toShell[0], toShell[1], fromShell[0], fromShell[1]})
            ::close(fd);
        ::execl(shellPath, "sqlite3", "-batch", path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(toShell[0]);
    ::close(fromShell[1]);
    input_ = toShell[1];
    output_ = fromShell[0];
}

SqliteShellSession::~SqliteShellSession()
{
    if (input_ >= 0)
        ::close(input_);
    if (output_ >= 0)
        ::close(output_);
    int status = 0;
    if (child_ > 0)
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
}

void SqliteShellSession::send(const std::string &text)
{
    std::size_t written = 0;
    while (input_ >= 0 && written < text.size()) {
        const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        written += static_cast<std::size_t>(n);
    }
}

std::string SqliteShellSession::readLine()
{
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(output_, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            return line;
        line += c;
    }
}

ScopedLockWait::ScopedLockWait(int milliseconds)
{
    if (const char *value = std::getenv("ZOLVIN_DB_LOCK_WAIT"))
        saved_ = value;
    ::setenv("ZOLVIN_DB_LOCK_WAIT", std::to_string(milliseconds).c_str(), 1);
}

ScopedLockWait::~ScopedLockWait()
{
    if (saved_)
        ::setenv("ZOLVIN_DB_LOCK_WAIT", saved_->c_str(), 1);
    else
        ::unsetenv("ZOLVIN_DB_LOCK_WAIT");
}

} // namespace zolvin::platform
