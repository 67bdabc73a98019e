// sqlite_shell.h: runs the sqlite3 command-line shell on a database file, so that tests can
// compare what the program reads and writes with what an independent reader sees.
#pragma once

#include <optional>
#include <string>

namespace zolvin::platform {

// Whether /usr/bin/sqlite3 exists.
bool sqliteShellAvailable();

// Runs the statements on the file with the shell in batch mode; the shell's
// standard output (rows as "a|b" lines). exitStatus receives its status
// (-1 when it could not be started).
std::string runSqliteShell(const std::string &path, const std::string &statements,
                           int &exitStatus);

// The shell running on a file with statements fed line by line, for a test
// that needs another process holding a lock meanwhile. The shell ends when
// the session does.
class SqliteShellSession {
public:
    explicit SqliteShellSession(const std::string &path);
    ~SqliteShellSession();
    SqliteShellSession(const SqliteShellSession &) = delete;
    SqliteShellSession &operator=(const SqliteShellSession &) = delete;

    bool started() const { return child_ > 0; }
    // Sends the text (statements or dot commands, each ending in a line feed).
    void send(const std::string &text);
    // The next line the shell prints, without its line feed; empty at its end.
    std::string readLine();

private:
    int child_ = -1; // the shell's process
    int input_ = -1; // its standard input
    int output_ = -1; // its standard output
};

// The database lock wait set to a number of milliseconds for the scope
// (ZOLVIN_DB_LOCK_WAIT, lock_wait.h), so that a test waiting on another
// process's lock runs in a second or two; the variable is put back at the end.
class ScopedLockWait {
public:
    explicit ScopedLockWait(int milliseconds);
    ~ScopedLockWait();
    ScopedLockWait(const ScopedLockWait &) = delete;
    ScopedLockWait &operator=(const ScopedLockWait &) = delete;

private:
    std::optional<std::string> saved_; // the variable's value before; none when it was unset
};

} // namespace zolvin::platform
