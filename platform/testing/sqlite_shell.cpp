// sqlite_shell.cpp: the shell started by fork and exec with an argument vector, its output read
// through a pipe.
#include "platform/testing/sqlite_shell.h"

#include <cerrno>
#include <cstdlib>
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
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return {};
    }
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        ::execl(shellPath, "sqlite3", "-batch", path.c_str(), statements.c_str(),
                static_cast<char *>(nullptr));
        _exit(127);
    }
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
