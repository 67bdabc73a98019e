// database_maintenance.cpp: whole-file operations over SQLite. A new file is always made under
// a temporary name beside its target, synced and renamed onto it; a file that is renamed or
// removed is first held with SQLite's exclusive lock and its journal folded into it.
#include "platform/dbase/database_maintenance.h"

#include "platform/dbase/database_library.h"
#include "platform/dbase/engine_path.h"
#include "platform/fs/file.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zolvin::platform {

namespace {

const char *const maintainedCompanionSuffixes[] = {"-wal", "-shm"};

MaintenanceResult maintenanceFailure(int error, std::string message)
{
    MaintenanceResult result;
    result.error = error;
    result.message = std::move(message);
    return result;
}

// The engine's failure on a connection: a lock not had within the wait, or
// its own text.
MaintenanceResult maintenanceEngineFailure(sqlite3 *db, int code, const std::string &path)
{
    if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
        return maintenanceFailure(dbErrorLocked, "the database file " + path + " is locked by another process");
    return maintenanceFailure(dbErrorEngine, db ? sqlite3_errmsg(db) : "out of memory");
}

MaintenanceResult maintenanceFileFailure(const std::string &what, const std::string &path)
{
    return maintenanceFailure(dbErrorFile, "cannot " + what + " " + path + ": " + std::strerror(errno));
}

// Whether the path is a database of this program the library opens; the
// library's refusal otherwise.
MaintenanceResult checkMaintainedDatabase(const std::string &path)
{
    std::unique_ptr<DatabaseLibrary> library = makeSqliteDatabaseLibrary();
    DatabaseHandle handle = noDatabase;
    if (library->open_database_ex(handle, dbFormatNative, path, 0, 0, 3000, "", "", "") != 0)
        return maintenanceFailure(library->get_errno(), library->get_errmsg());
    (void)library->close_database(handle);
    return {};
}

// Whether a file exists at the path.
bool maintainedFileExists(const std::string &path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Syncs a file, or a folder, to the disk.
void syncMaintainedPath(const std::string &path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

std::string folderOfMaintained(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1) + ".";
}

// A new empty file beside the target under a unique temporary name, named as
// the file layer names its temporaries, so that one a killed process left
// (with its companions) goes at the next maintenance of the target; empty
// with the failure set when none can be made.
std::string makeTemporaryBeside(const std::string &target, MaintenanceResult &result)
{
    removeStaleTemporaries(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = temporaryPathBeside(target);
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return temporary;
        }
        if (errno != EEXIST)
            break;
    }
    result = maintenanceFileFailure("make a file beside", target);
    return {};
}

// The open flags of a connection that reads a source: read-write (with writes
// turned off where the statement allows) when the file and its folder may be written,
// so that closing it as the last connection folds the journal in and removes
// the companions, which a read-only connection leaves behind; read-only
// otherwise.
int sourceOpenFlags(const std::string &path)
{
    const bool writable = ::access(path.c_str(), W_OK) == 0 &&
                          ::access(folderOfMaintained(path).c_str(), W_OK) == 0;
    return writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
}

void removeMaintainedWithCompanions(const std::string &path)
{
    for (const char *suffix : maintainedCompanionSuffixes)
        ::unlink((path + suffix).c_str());
    ::unlink(path.c_str());
}

// One plain connection, closed at the end of its scope.
class MaintenanceConnection {
public:
    MaintenanceConnection(const std::string &path, int flags, int lockWait) : path_(path)
    {
        code_ = sqlite3_open_v2(engineOpenPath(path).c_str(), &db_, flags | SQLITE_OPEN_NOFOLLOW,
                                nullptr);
        if (code_ == SQLITE_OK)
            sqlite3_busy_timeout(db_, lockWait);
    }
    ~MaintenanceConnection() { sqlite3_close_v2(db_); }
    MaintenanceConnection(const MaintenanceConnection &) = delete;
    MaintenanceConnection &operator=(const MaintenanceConnection &) = delete;

    bool ok() const { return code_ == SQLITE_OK; }
    sqlite3 *get() const { return db_; }
    MaintenanceResult lastFailure() const { return maintenanceEngineFailure(db_, code_, path_); }

    // Runs a statement without values to its end; false with the code kept.
    bool run(const char *sql)
    {
        sqlite3_stmt *statement = nullptr;
        code_ = sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
        if (code_ != SQLITE_OK)
            return false;
        do
            code_ = sqlite3_step(statement);
        while (code_ == SQLITE_ROW);
        sqlite3_finalize(statement);
        if (code_ != SQLITE_DONE)
            return false;
        code_ = SQLITE_OK;
        return true;
    }

    // Folds the journal into the file; false when another connection kept
    // part of it back.
    bool checkpoint()
    {
        int logFrames = 0;
        int folded = 0;
        code_ = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames,
                                          &folded);
        return code_ == SQLITE_OK;
    }

    // Takes the exclusive lock for the rest of the connection's life and
    // folds the journal in: no other process writes, the companions hold
    // nothing.
    bool holdExclusively()
    {
        return run("PRAGMA locking_mode=EXCLUSIVE") && run("BEGIN EXCLUSIVE") && run("COMMIT") &&
               checkpoint();
    }

private:
    std::string path_;
    sqlite3 *db_ = nullptr;
    int code_ = SQLITE_OK;
};

// Copies the readable records of the source into the new database at the
// temporary path; the count in the result.
MaintenanceResult copyReadableRecords(const std::string &source, const std::string &temporary)
{
    MaintenanceConnection from(source, sourceOpenFlags(source), databaseLockWaitMilliseconds());
    if (!from.ok() || !from.run("PRAGMA query_only=ON"))
        return from.lastFailure();
    MaintenanceConnection into(temporary, SQLITE_OPEN_READWRITE, databaseLockWaitMilliseconds());
    if (!into.ok())
        return into.lastFailure();
    // The row ids readable in order; a damaged page ends the list early.
    std::vector<sqlite3_int64> rows;
    sqlite3_stmt *list = nullptr;
    if (sqlite3_prepare_v2(from.get(), "SELECT rowid FROM records", -1, &list, nullptr) == SQLITE_OK)
        while (sqlite3_step(list) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(list, 0));
    sqlite3_finalize(list);
    sqlite3_stmt *read = nullptr;
    sqlite3_stmt *write = nullptr;
    sqlite3_prepare_v2(from.get(),
                       // A name in lower case (written by another program) becomes one
                       // the library looks up.
                       "SELECT upper(name), type, freq, start, end, obs, last_write, "
                       "last_update, is_generated, description, label, image FROM records "
                       "WHERE rowid=?1",
                       -1, &read, nullptr);
    sqlite3_prepare_v2(into.get(),
                       "INSERT OR IGNORE INTO records(name, type, freq, start, end, obs, "
                       "last_write, last_update, is_generated, description, label, image) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                       -1, &write, nullptr);
    MaintenanceResult result;
    if (!read || !write || !into.run("BEGIN IMMEDIATE")) {
        result = maintenanceEngineFailure(into.get(), SQLITE_ERROR, temporary);
        sqlite3_finalize(read);
        sqlite3_finalize(write);
        return result;
    }
    for (const sqlite3_int64 row : rows) {
        sqlite3_reset(read);
        sqlite3_bind_int64(read, 1, row);
        if (sqlite3_step(read) != SQLITE_ROW)
            continue;
        sqlite3_reset(write);
        for (int column = 0; column < 12; ++column)
            sqlite3_bind_value(write, column + 1, sqlite3_column_value(read, column));
        if (sqlite3_step(write) == SQLITE_DONE)
            ++result.records;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
    if (!into.run("COMMIT"))
        return into.lastFailure();
    return result;
}

// A new database at a temporary path beside the target holding the source's
// readable records; empty with the failure set otherwise.
std::string rebuildBeside(const std::string &source, const std::string &target,
                          MaintenanceResult &result)
{
    result = checkMaintainedDatabase(source);
    if (!result)
        return {};
    // The library makes the new database's layout; its name is unique.
    std::string temporary = makeTemporaryBeside(target, result);
    if (temporary.empty())
        return {};
    ::unlink(temporary.c_str());
    std::unique_ptr<DatabaseLibrary> library = makeSqliteDatabaseLibrary();
    DatabaseHandle handle = noDatabase;
    if (library->open_database_ex(handle, dbFormatNative, temporary, 1, 1, 3000, "", "", "") != 0) {
        result = maintenanceFailure(library->get_errno(), library->get_errmsg());
        return {};
    }
    (void)library->close_database(handle);
    result = copyReadableRecords(source, temporary);
    if (!result) {
        removeMaintainedWithCompanions(temporary);
        return {};
    }
    syncMaintainedPath(temporary, false);
    return temporary;
}

// Puts the complete file at the temporary path in the target's place: linked
// when the target must not exist, renamed over it otherwise.
MaintenanceResult placeMaintainedFile(const std::string &temporary, const std::string &target,
                            bool replace)
{
    MaintenanceResult result;
    if (replace ? ::rename(temporary.c_str(), target.c_str()) != 0
                : ::link(temporary.c_str(), target.c_str()) != 0)
        result = errno == EEXIST
                     ? maintenanceFailure(dbErrorExists, "database '" + target + "' already exists")
                     : maintenanceFileFailure("make", target);
    removeMaintainedWithCompanions(temporary);
    syncMaintainedPath(folderOfMaintained(target), true);
    return result;
}

// Replaces an existing database by the complete file at the temporary path,
// holding the old one exclusively meanwhile.
MaintenanceResult replaceMaintainedDatabase(const std::string &temporary, const std::string &target,
                                  int lockWait)
{
    MaintenanceConnection held(target, SQLITE_OPEN_READWRITE, lockWait);
    if (!held.ok() || !held.holdExclusively()) {
        removeMaintainedWithCompanions(temporary);
        return held.lastFailure();
    }
    MaintenanceResult result = placeMaintainedFile(temporary, target, true);
    if (result)
        for (const char *suffix : maintainedCompanionSuffixes)
            ::unlink((target + suffix).c_str());
    return result;
}

} // namespace

MaintenanceResult packDatabaseFile(const std::string &path, int lockWait)
{
    MaintenanceResult result = checkMaintainedDatabase(path);
    if (!result)
        return result;
    MaintenanceConnection db(path, SQLITE_OPEN_READWRITE, lockWait);
    if (!db.ok() || !db.run("VACUUM"))
        return db.lastFailure();
    // A reader may keep part of the journal back; the file is packed all the same.
    (void)db.checkpoint();
    return result;
}

MaintenanceResult copyDatabaseFile(const std::string &source, const std::string &target,
                                   bool overwrite, int lockWait)
{
    MaintenanceResult result = checkMaintainedDatabase(source);
    if (!result)
        return result;
    const bool exists = maintainedFileExists(target);
    if (exists && !overwrite)
        return maintenanceFailure(dbErrorExists, "database '" + target + "' already exists");
    if (exists && !(result = checkMaintainedDatabase(target)))
        return result;
    const std::string temporary = makeTemporaryBeside(target, result);
    if (temporary.empty())
        return result;
    {
        MaintenanceConnection from(source, sourceOpenFlags(source), lockWait);
        sqlite3_stmt *copy = nullptr;
        // VACUUM INTO reads the source and writes only the new file (it
        // refuses to run under query_only).
        if (!from.ok() ||
            sqlite3_prepare_v2(from.get(), "VACUUM INTO ?1", -1, &copy, nullptr) != SQLITE_OK) {
            removeMaintainedWithCompanions(temporary);
            return from.lastFailure();
        }
        // The new file is opened as the source was: by the engine's name.
        sqlite3_bind_text(copy, 1, engineOpenPath(temporary).c_str(), -1, SQLITE_TRANSIENT);
        const int code = sqlite3_step(copy);
        sqlite3_finalize(copy);
        if (code != SQLITE_DONE) {
            result = maintenanceEngineFailure(from.get(), code, source);
            removeMaintainedWithCompanions(temporary);
            return result;
        }
    }
    {
        // The copy keeps the source's journal mode.
        MaintenanceConnection made(temporary, SQLITE_OPEN_READWRITE, lockWait);
        if (!made.ok() || !made.run("PRAGMA journal_mode=WAL")) {
            result = made.lastFailure();
            removeMaintainedWithCompanions(temporary);
            return result;
        }
    }
    syncMaintainedPath(temporary, false);
    return exists ? replaceMaintainedDatabase(temporary, target, lockWait)
                  : placeMaintainedFile(temporary, target, false);
}

MaintenanceResult renameDatabaseFile(const std::string &path, const std::string &newPath,
                                     int lockWait)
{
    MaintenanceResult result = checkMaintainedDatabase(path);
    if (!result)
        return result;
    if (maintainedFileExists(newPath))
        return maintenanceFailure(dbErrorExists, "database '" + newPath + "' already exists");
    MaintenanceConnection held(path, SQLITE_OPEN_READWRITE, lockWait);
    if (!held.ok() || !held.holdExclusively())
        return held.lastFailure();
    if (::link(path.c_str(), newPath.c_str()) != 0)
        return errno == EEXIST ? maintenanceFailure(dbErrorExists, "database '" + newPath + "' already exists")
                               : maintenanceFileFailure("rename to", newPath);
    ::unlink(path.c_str());
    for (const char *suffix : maintainedCompanionSuffixes)
        ::unlink((path + suffix).c_str());
    syncMaintainedPath(folderOfMaintained(newPath), true);
    return result;
}

MaintenanceResult removeDatabaseFile(const std::string &path, int lockWait)
{
    MaintenanceResult result = checkMaintainedDatabase(path);
    if (!result)
        return result;
    MaintenanceConnection held(path, SQLITE_OPEN_READWRITE, lockWait);
    if (!held.ok() || !held.holdExclusively())
        return held.lastFailure();
    if (::unlink(path.c_str()) != 0)
        return maintenanceFileFailure("remove", path);
    for (const char *suffix : maintainedCompanionSuffixes)
        ::unlink((path + suffix).c_str());
    syncMaintainedPath(folderOfMaintained(path), true);
    return result;
}

MaintenanceResult rebuildDatabaseFile(const std::string &source, const std::string &target)
{
    if (maintainedFileExists(target))
        return maintenanceFailure(dbErrorExists, "database '" + target + "' already exists");
    MaintenanceResult result;
    const std::string temporary = rebuildBeside(source, target, result);
    if (temporary.empty())
        return result;
    const int records = result.records;
    result = placeMaintainedFile(temporary, target, false);
    result.records = records;
    return result;
}

MaintenanceResult repairDatabaseFile(const std::string &path, int lockWait)
{
    MaintenanceResult result;
    const std::string temporary = rebuildBeside(path, path, result);
    if (temporary.empty())
        return result;
    const int records = result.records;
    result = replaceMaintainedDatabase(temporary, path, lockWait);
    result.records = records;
    return result;
}

} // namespace zolvin::platform
