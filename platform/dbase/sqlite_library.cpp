// sqlite_library.cpp: the database library over SQLite: one file a database, one row a record
// holding its image and query columns, every change one transaction.
#include "platform/dbase/database_library.h"

#include "platform/dbase/engine_path.h"
#include "platform/dbase/lock_wait.h"
#include "platform/fs/file.h"
#include "platform/fs/text_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zolvin::platform {

namespace {

// The file's application id ("ZOLV") and the newest layout this library reads.
constexpr std::uint32_t applicationId = 0x5A4F4C56;
constexpr int schemaVersion = 1;
// The image of a record by name: small ones come with the select, larger
// ones are read in place (their rowid) from the database's pages.
constexpr const char *readImageStatement =
    "SELECT rowid, CASE WHEN length(image) <= 262144 THEN image END, type FROM records "
    "WHERE name=?1";
// Longest record name.
constexpr std::size_t maxRecordName = 63;

bool statementLogging = false;
std::vector<std::string> &statementLog()
{
    static std::vector<std::string> log;
    return log;
}

// The layout of a new database.
const char *const createStatements[] = {
    "PRAGMA journal_mode=WAL",
    "CREATE TABLE records(name TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, freq TEXT, "
    "start TEXT, end TEXT, obs INTEGER, last_write TEXT, last_update TEXT, "
    "is_generated INTEGER, description TEXT, label TEXT, image BLOB NOT NULL)",
    "PRAGMA application_id=1515146326",
    "PRAGMA user_version=1",
};

const char *const fieldNames[] = {"name",         "type",        "freq",       "start",
                                  "end",          "obs",         "last_write", "last_update",
                                  "is_generated", "description", "label"};

// The text in upper case (ASCII letters).
std::string upperCased(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Whether a record name can be stored: 1-63 printable characters without
// blanks, commas, quotes, colons or pattern characters.
bool isLegalRecordName(const std::string &name)
{
    if (name.empty() || name.size() > maxRecordName)
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte >= 0x7F || std::strchr(",'\":*?=", c))
            return false;
    }
    return true;
}

// The SQL function matches(text, pattern).
void matchesFunction(sqlite3_context *context, int count, sqlite3_value **values)
{
    const unsigned char *text = sqlite3_value_text(values[0]);
    const unsigned char *pattern = sqlite3_value_text(values[1]);
    if (!text || !pattern) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3_result_int(context, namePatternMatches(reinterpret_cast<const char *>(text),
                                                   reinterpret_cast<const char *>(pattern))
                                    ? 1
                                    : 0);
}

// What the first 100 bytes of a database file say about it.
enum class HeaderVerdict { ours, notOurs, newer };

// Reads the first 100 bytes of the connection's main file through the
// engine's own descriptor. The file is never opened and closed beside the
// engine: closing a second descriptor of a file drops every POSIX lock the
// process holds on it, among them the shared lock another connection of this
// process keeps on a write-ahead-log database while it is open, which would
// let another process fold and delete the log under that connection.
HeaderVerdict readHeaderVerdict(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return HeaderVerdict::notOurs;
    unsigned char header[100];
    if (file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK ||
        std::memcmp(header, "SQLite format 3", 16) != 0)
        return HeaderVerdict::notOurs;
    const auto word = [&header](int at) {
        return (std::uint32_t(header[at]) << 24) | (std::uint32_t(header[at + 1]) << 16) |
               (std::uint32_t(header[at + 2]) << 8) | std::uint32_t(header[at + 3]);
    };
    if (word(68) != applicationId)
        return HeaderVerdict::notOurs;
    return word(60) > static_cast<std::uint32_t>(schemaVersion) ? HeaderVerdict::newer
                                                                : HeaderVerdict::ours;
}

// The verdict on the file at the path, read through a connection of its own
// that runs no statement (nothing is made beside the file).
HeaderVerdict readHeaderVerdict(const std::string &path)
{
    sqlite3 *db = nullptr;
    HeaderVerdict verdict = HeaderVerdict::notOurs;
    if (sqlite3_open_v2(engineOpenPath(path).c_str(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK)
        verdict = readHeaderVerdict(db);
    sqlite3_close(db);
    return verdict;
}

// The folder of a path, "." for a bare name.
std::string databaseFolderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Whether this process may write the database file and its write-ahead-log
// companions: the file writable, and the folder writable (the companions are
// made and removed there) or both companions there and writable. Asked of
// the system, so a read-only mount refuses even the superuser.
bool mayWriteDatabaseFile(const std::string &path)
{
    if (::access(path.c_str(), W_OK) != 0)
        return false;
    if (::access(databaseFolderOf(path).c_str(), W_OK) == 0)
        return true;
    return ::access((path + "-wal").c_str(), W_OK) == 0 &&
           ::access((path + "-shm").c_str(), W_OK) == 0;
}

// The URI that opens a database file as immutable: read without locks and
// without companions, for a file nobody may change while this process reads
// it (a read-only file with no write-ahead log beside it).
std::string immutableUri(const std::string &path)
{
    std::string uri = "file:";
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x20 || byte >= 0x7F) {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// While a connection scope lives the libraries keep the databases they close
// open for the next open of the same file.
int connectionScopes = 0;

// One open database.
struct Connection {
    sqlite3 *db = nullptr;
    std::string path;
    bool writable = false;
    // Held in exclusive locking mode (hold_exclusive): back to the held ones when closed.
    bool held = false;
    // In a write transaction of begin_write_transaction: back to the held
    // ones when closed, each change joining the transaction.
    bool transaction = false;
    // The file the connection was opened on.
    dev_t device = 0;
    ino_t inode = 0;
    // The open blob.
    bool blobOpen = false;
    bool blobWriting = false;
    bool blobReplace = false;
    std::string blobName;
    std::vector<unsigned char> blob; // the image being written
    // The image being read: read from the database's pages straight into the
    // caller's buffer, with no copy of the whole image on the way.
    sqlite3_blob *reader = nullptr;
    std::int64_t readerSize = 0;
    std::int64_t blobPosition = 0;
    RecordColumns columns;
    // The type word of the record last read.
    std::string readType;
    std::string lastWritten;
    // The running selection.
    sqlite3_stmt *selection = nullptr;
    int selectionColumns = 0;
    // The statements of fixed texts, kept prepared while the connection is
    // open, with whether one is in use.
    std::map<const char *, std::pair<sqlite3_stmt *, bool>> prepared;
};

// Ends the reading of an image.
void closeReader(Connection &c)
{
    if (c.reader)
        sqlite3_blob_close(c.reader);
    c.reader = nullptr;
    c.readerSize = 0;
}

// Finalizes the connection's statements and closes it.
void closeConnection(Connection &c)
{
    closeReader(c);
    sqlite3_finalize(c.selection);
    c.selection = nullptr;
    for (auto &[sql, kept] : c.prepared)
        sqlite3_finalize(kept.first);
    c.prepared.clear();
    sqlite3_close(c.db);
    c.db = nullptr;
}

// A prepared statement, finalized at the end of its scope; one of a fixed
// text prepared through its connection stays prepared there and is only
// reset.
class Statement {
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (statementLogging)
            statementLog().emplace_back(sql);
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            statement_ = nullptr;
    }
    // sql: a text that lives as long as the program (a literal).
    Statement(Connection &c, const char *sql)
    {
        if (statementLogging)
            statementLog().emplace_back(sql);
        auto &kept = c.prepared[sql];
        // A failed prepare is not tried again: a second try would wait out
        // another process's lock a second time and fail the same way.
        if (!kept.first && sqlite3_prepare_v3(c.db, sql, -1, SQLITE_PREPARE_PERSISTENT,
                                              &kept.first, nullptr) != SQLITE_OK)
            return;
        if (!kept.second) {
            kept.second = true;
            statement_ = kept.first;
            inUse_ = &kept.second;
        } else if (sqlite3_prepare_v2(c.db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            statement_ = nullptr;
        }
    }
    ~Statement()
    {
        if (inUse_) {
            sqlite3_reset(statement_);
            sqlite3_clear_bindings(statement_);
            *inUse_ = false;
        } else {
            sqlite3_finalize(statement_);
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return statement_ != nullptr; }
    sqlite3_stmt *get() const { return statement_; }
    void bind(int at, const std::string &text)
    {
        sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    }
    void bind(int at, std::int64_t value) { sqlite3_bind_int64(statement_, at, value); }
    // The bytes are not copied: they must stay as they are until the
    // statement's scope ends. No bytes bind an empty blob: the engine takes
    // a blob without a pointer for NULL, which a record's image may not be.
    void bindBlob(int at, const std::vector<unsigned char> &bytes)
    {
        if (bytes.empty())
            sqlite3_bind_zeroblob64(statement_, at, 0);
        else
            sqlite3_bind_blob64(statement_, at, bytes.data(), bytes.size(), SQLITE_STATIC);
    }
    int step() { return statement_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    sqlite3_stmt *release()
    {
        sqlite3_stmt *kept = statement_;
        statement_ = nullptr;
        return kept;
    }

private:
    sqlite3_stmt *statement_ = nullptr;
    bool *inUse_ = nullptr; // the connection's mark of a kept statement
};

// A text column of the statement's row; empty for NULL.
std::string columnText(sqlite3_stmt *statement, int column)
{
    const unsigned char *text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char *>(text) : std::string();
}

constexpr const char *lostKeyText =
    "its records table has lost its key (DBREBUILD copies its records into a sound database)";

// Whether the records table keeps its key: the name its primary key, never
// empty, so one record a name.
bool hasRecordKey(sqlite3 *db)
{
    Statement key(db, "SELECT count(*) FROM pragma_table_info('records') "
                      "WHERE name='name' AND pk=1 AND \"notnull\"=1");
    Statement unique(db, "SELECT count(*) FROM pragma_index_list('records') "
                         "WHERE origin='pk' AND \"unique\"=1");
    return key.step() == SQLITE_ROW && sqlite3_column_int(key.get(), 0) == 1 &&
           unique.step() == SQLITE_ROW && sqlite3_column_int(unique.get(), 0) == 1;
}

// Closes a connection held in exclusive locking mode. That mode leaves the
// companion files as they were, so a plain connection opens the file and
// closes it again: as the last one it folds the journal in and removes both.
void closeHeldConnection(Connection &c)
{
    const std::string path = c.path;
    closeConnection(c);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(engineOpenPath(path).c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) == SQLITE_OK)
        (void)sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class SqliteLibrary;

// The SQLite libraries alive, whose kept connections a scope's end closes.
std::vector<SqliteLibrary *> &liveLibraries()
{
    static std::vector<SqliteLibrary *> libraries;
    return libraries;
}

// Most connections a library keeps for a scope.
constexpr std::size_t maxKeptConnections = 8;

class SqliteLibrary final : public DatabaseLibrary {
public:
    SqliteLibrary() { liveLibraries().push_back(this); }
    ~SqliteLibrary() override
    {
        qz_dbase_cleanup();
        std::erase(liveLibraries(), this);
    }

    int qz_dbase_initialise() override
    {
        return sqlite3_initialize() == SQLITE_OK
                   ? 0
                   : fail(dbErrorEngine, "the storage engine did not start");
    }
    void qz_dbase_cleanup() override
    {
        while (!connections_.empty())
            (void)close_database(connections_.begin()->first);
        closeKept();
        for (Connection &held : held_)
            closeHeldConnection(held);
        held_.clear();
        maps_.clear();
    }

    // Closes the connections kept for a scope.
    void closeKept()
    {
        for (Connection &kept : kept_)
            closeConnection(kept);
        kept_.clear();
    }

    int open_database_ex(DatabaseHandle &handle, int format, const std::string &path, int create,
                         int write, int timeout, const std::string &server, const std::string &user,
                         const std::string &password) override;
    int hold_exclusive(const std::string &path) override;
    int release_exclusive(const std::string &path) override;
    int begin_write_transaction(const std::string &path) override;
    int end_write_transaction(const std::string &path, bool commit) override;
    int close_database(DatabaseHandle handle) override;
    int get_format_type(DatabaseHandle handle, int &format) override
    {
        if (!find(handle))
            return badHandle();
        format = dbFormatNative;
        return 0;
    }
    int get_link_type(DatabaseHandle handle, int &linkType) override
    {
        if (!find(handle))
            return badHandle();
        linkType = 0;
        return 0;
    }
    int get_record_file_stats(DatabaseHandle handle, int &records, int &pages,
                              int &freePages) override;
    int remove_database_ex(int format, const std::string &path, const std::string &server,
                           const std::string &user, const std::string &password) override;

    int filename_to_format(const std::string &path) override;
    int get_format_attributes(int format, std::string &shortName, std::string &extension,
                              int &kind) override;
    int check_format(int format) override
    {
        if (format == dbFormatNative)
            return 0;
        return fail(dbErrorUnsupported,
                    "databases of format " + std::to_string(format) + " are not supported");
    }

    int open_blob_by_name(DatabaseHandle handle, const std::string &name, int mode, int write,
                          int &size) override;
    int read_blob(DatabaseHandle handle, void *bytes, std::int64_t count,
                  std::int64_t &read) override;
    int write_blob(DatabaseHandle handle, const void *bytes, std::int64_t count) override;
    int seek_blob(DatabaseHandle handle, std::int64_t offset, int whence) override;
    int tell_blob(DatabaseHandle handle, std::int64_t &offset) override;
    int set_blob_columns(DatabaseHandle handle, const RecordColumns &columns) override;
    int close_blob(DatabaseHandle handle) override;
    int get_read_record_type(DatabaseHandle handle, std::string &type) override;
    int check_record_key(DatabaseHandle handle, int &found) override;
    int read_record_image(DatabaseHandle handle, const std::string &name,
                          std::vector<unsigned char> &bytes, bool &whole) override;
    int get_last_record_written(DatabaseHandle handle, std::string &name) override
    {
        Connection *c = find(handle);
        if (!c)
            return badHandle();
        name = c->lastWritten;
        return 0;
    }

    int delete_record_by_name(DatabaseHandle handle, const std::string &name) override;
    int delete_record_by_search(DatabaseHandle handle, const RecordCondition &condition,
                                int &deleted) override;
    int rename_record_by_name(DatabaseHandle handle, const std::string &from,
                              const std::string &to) override;
    int copy_record_by_name(DatabaseHandle handle, const std::string &from, const std::string &to,
                            int overwrite) override;
    int get_record_info_by_name(DatabaseHandle handle, const std::string &name,
                                std::string &info) override;

    int select_record_by_search(DatabaseHandle handle, const std::vector<RecordField> &fields,
                                const RecordCondition &condition, RecordField order,
                                bool descending) override;
    int read_record(DatabaseHandle handle, int &count, std::string &row, char separator) override;
    int abort_selection(DatabaseHandle handle) override
    {
        Connection *c = find(handle);
        if (!c)
            return badHandle();
        sqlite3_finalize(c->selection);
        c->selection = nullptr;
        return 0;
    }

    int alias_map_create(AliasMapHandle &map) override
    {
        map = nextMap_++;
        maps_[map];
        return 0;
    }
    int alias_map_load(AliasMapHandle map, const std::string &path,
                       const std::string &key) override;
    int alias_map_save(AliasMapHandle map, const std::string &path, const std::string &oldKey,
                       const std::string &newKey) override;
    int alias_map_destroy(AliasMapHandle map) override
    {
        maps_.erase(map);
        return 0;
    }
    int alias_map_insert_entry(AliasMapHandle map, const std::string &lhs,
                               const std::string &rhs) override;
    int alias_map_lookup_entry_by_lhs(AliasMapHandle map, const std::string &lhs,
                                      std::string &rhs) override;
    int alias_map_lookup_entry_by_rhs(AliasMapHandle map, const std::string &rhs,
                                      std::string &lhs) override;
    int alias_map_write_to_buffer(AliasMapHandle map, std::string &text) override;
    int alias_map_read_from_buffer(AliasMapHandle map, const std::string &text) override;

    int check_all(DatabaseHandle handle, int &found) override;
    int prune_database(DatabaseHandle handle, int percentKept) override
    {
        return find(handle) ? 0 : badHandle();
    }

    int get_errno() override { return errno_; }
    std::string get_errmsg() override { return message_; }
    void clear_error() override
    {
        errno_ = 0;
        message_.clear();
    }

private:
    using AliasPairs = std::vector<std::pair<std::string, std::string>>;

    int fail(int number, std::string message)
    {
        errno_ = number;
        message_ = std::move(message);
        return number;
    }
    int badHandle() { return fail(dbErrorBadHandle, "no such open database"); }
    // The engine's failure of the connection: locked, or its own text.
    int engineFailure(Connection &c, int code)
    {
        if ((code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED)
            return fail(dbErrorLocked,
                        "the database file " + c.path + " is locked by another process");
        return fail(dbErrorEngine, sqlite3_errmsg(c.db));
    }
    Connection *find(DatabaseHandle handle)
    {
        const auto found = connections_.find(handle);
        return found == connections_.end() ? nullptr : &found->second;
    }
    Connection *findWritable(DatabaseHandle handle, int &result)
    {
        Connection *c = find(handle);
        result = c ? 0 : badHandle();
        if (c && !c->writable) {
            result = fail(dbErrorEngine, "the database " + c->path + " is open for reading only");
            return nullptr;
        }
        return c;
    }
    int createDatabase(const std::string &path);
    int configure(Connection &c);
    // Steps the image select past the record it found: 0 when that was the
    // only record of the name, else dbErrorDamagedRecord (or the engine's
    // failure).
    int refuseSharedName(Connection &c, Statement &read, const std::string &key);
    int runPlain(Connection &c, const char *sql);
    // Runs change in one transaction begun IMMEDIATE; change answers an
    // error number (0 to commit).
    template <class Change> int inTransaction(Connection &c, Change change);
    // The SQL condition of a structured condition, with its values in order.
    static std::string whereText(const RecordCondition &condition,
                                 std::vector<std::string> &values);
    static bool parseAliasText(const std::string &text, AliasPairs &pairs);

    // A kept connection to the file in the mode, taken out of the kept ones;
    // false when none.
    bool takeKept(const std::string &path, bool writable, const struct stat &status,
                  Connection &taken);

    std::map<DatabaseHandle, Connection> connections_;
    std::vector<Connection> kept_; // closed while a scope lives, oldest first
    // Held in exclusive locking mode or in a write transaction, not handed out now.
    std::vector<Connection> held_;
    bool exclusiveOpen_ = false;   // the open under way is hold_exclusive's
    DatabaseHandle nextHandle_ = 0;
    std::map<AliasMapHandle, AliasPairs> maps_;
    AliasMapHandle nextMap_ = 0;
    int errno_ = 0;
    std::string message_;
};

int SqliteLibrary::runPlain(Connection &c, const char *sql)
{
    Statement statement(c, sql);
    if (!statement.ok())
        return engineFailure(c, sqlite3_errcode(c.db));
    int code = statement.step();
    while (code == SQLITE_ROW)
        code = statement.step();
    return code == SQLITE_DONE ? 0 : engineFailure(c, code);
}

template <class Change> int SqliteLibrary::inTransaction(Connection &c, Change change)
{
    // Inside a write transaction the change is part of it: its end commits.
    if (c.transaction)
        return change();
    if (const int begun = runPlain(c, "BEGIN IMMEDIATE"); begun != 0)
        return begun;
    int result = change();
    if (result == 0)
        result = runPlain(c, "COMMIT");
    if (result != 0 && !sqlite3_get_autocommit(c.db)) {
        const int number = errno_;
        const std::string message = message_;
        (void)runPlain(c, "ROLLBACK");
        errno_ = number;
        message_ = message;
    }
    return result;
}

int SqliteLibrary::configure(Connection &c)
{
    int on = 0;
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, &on);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &on);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &on);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &on);
    sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &on);
    sqlite3_busy_timeout(c.db, databaseLockWaitMilliseconds());
    sqlite3_create_function(c.db, "matches", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                            matchesFunction, nullptr, nullptr);
    for (const char *sql : {"PRAGMA cell_size_check=ON", "PRAGMA synchronous=FULL"})
        if (const int result = runPlain(c, sql); result != 0)
            return result;
    // The layout must be this program's: the records table with its columns.
    Statement check(c.db, "SELECT name, type, freq, start, end, obs, last_write, last_update, "
                          "is_generated, description, label, image FROM records LIMIT 0");
    if (!check.ok() || check.step() != SQLITE_DONE)
        return fail(dbErrorNotDatabase, c.path + " is not a Zolvin database");
    // Without its key the table may hold two records of one name, or one
    // without a name: such a file is read (so its records can be rebuilt
    // into a sound one), never written.
    if (c.writable && !hasRecordKey(c.db))
        return fail(dbErrorNotDatabase, c.path + " is damaged: " + lostKeyText);
    if (!c.writable)
        return runPlain(c, "PRAGMA query_only=ON");
    return 0;
}

int SqliteLibrary::createDatabase(const std::string &path)
{
    // The database is made under a temporary name beside the target and
    // linked to it only when complete: no half-made database has the name.
    // The name is the file layer's, so one a killed process left goes at the
    // next making or maintenance of the target.
    removeStaleTemporaries(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryPathBeside(path);
        fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(dbErrorFile, "cannot make a file beside " + path + ": " + std::strerror(errno));
    ::close(fd);
    Connection made;
    made.path = path;
    int result = sqlite3_open_v2(engineOpenPath(temporary).c_str(), &made.db, SQLITE_OPEN_READWRITE,
                                 nullptr) == SQLITE_OK
                     ? 0
                     : fail(dbErrorEngine, made.db ? sqlite3_errmsg(made.db) : "out of memory");
    for (const char *sql : createStatements)
        if (result == 0)
            result = runPlain(made, sql);
    closeConnection(made);
    if (result == 0 && ::link(temporary.c_str(), path.c_str()) != 0)
        result = errno == EEXIST
                     ? fail(dbErrorExists, "database '" + path + "' already exists")
                     : fail(dbErrorFile, "cannot make " + path + ": " + std::strerror(errno));
    for (const char *suffix : {"", "-wal", "-shm"})
        ::unlink((temporary + suffix).c_str());
    if (result == 0) {
        const int folder = ::open(path.substr(0, path.find_last_of('/') + 1).append(".").c_str(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return result;
}

int SqliteLibrary::open_database_ex(DatabaseHandle &handle, int format, const std::string &path,
                                    int create, int write, int timeout, const std::string &server,
                                    const std::string &user, const std::string &password)
{
    handle = noDatabase;
    if (const int result = check_format(format); result != 0)
        return result;
    if (!server.empty())
        return fail(dbErrorUnsupported, "database servers are not supported");
    if (!password.empty())
        return fail(dbErrorUnsupported, "database passwords are not supported");
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (create) {
        if (exists)
            return fail(dbErrorExists, "database '" + path + "' already exists");
        if (const int result = createDatabase(path); result != 0)
            return result;
    } else if (!exists) {
        return fail(dbErrorNoFile, "file '" + path + "' does not exist");
    } else if (!S_ISREG(status.st_mode)) {
        return fail(dbErrorNotDatabase, path + " is not a Zolvin database (not a regular file)");
    } else if (auto heldAt = std::find_if(held_.begin(), held_.end(),
                                          [&](const Connection &c) {
                                              return c.device == status.st_dev &&
                                                     c.inode == status.st_ino;
                                          });
               heldAt != held_.end()) {
        // The held connection serves every open of the file: no other one
        // could take the lock it keeps.
        handle = nextHandle_++;
        connections_.emplace(handle, std::move(*heldAt));
        held_.erase(heldAt);
        return 0;
    } else if (Connection kept; !exclusiveOpen_ && takeKept(path, write != 0, status, kept)) {
        handle = nextHandle_++;
        connections_.emplace(handle, std::move(kept));
        return 0;
    }
    // Temporaries beside the file that a killed copy, rebuild or making of
    // it left go at its next open, as at its next maintenance.
    removeStaleTemporaries(path);
    // A file this process may not write is opened for reading only, and a
    // write to it is refused as such; with no write-ahead log beside it, it is
    // opened immutable, so that no companion file is made for the owner to
    // trip over (nor refused in a read-only folder).
    const bool readOnly = !mayWriteDatabaseFile(path);
    if (readOnly && (write || create))
        return fail(dbErrorReadOnly, "the database file " + path + " is read-only");
    const bool immutable = readOnly && ::access((path + "-wal").c_str(), F_OK) != 0 &&
                           ::access((path + "-shm").c_str(), F_OK) != 0;
    Connection c;
    c.path = path;
    c.writable = write != 0;
    // The engine's name of the file: its folder resolved, its own name as given.
    const std::string opened = engineOpenPath(path);
    const std::string name = immutable ? immutableUri(opened) : opened;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOFOLLOW | (immutable ? SQLITE_OPEN_URI : 0);
    if (sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr) != SQLITE_OK) {
        const int result = fail(dbErrorEngine, c.db ? sqlite3_errmsg(c.db) : "out of memory");
        closeConnection(c);
        return result;
    }
    // The header is read before any statement runs: a file that is not one
    // of ours is refused before anything (a journal, a lock file) is made.
    const HeaderVerdict verdict = readHeaderVerdict(c.db);
    if (verdict != HeaderVerdict::ours) {
        closeConnection(c);
        return verdict == HeaderVerdict::newer
                   ? fail(dbErrorNewerVersion, path + " was written by a newer version of Zolvin")
                   : fail(dbErrorNotDatabase, path + " is not a Zolvin database");
    }
    if (create && ::stat(path.c_str(), &status) != 0) {
        closeConnection(c);
        return fail(dbErrorFile, "cannot read " + path + ": " + std::strerror(errno));
    }
    c.device = status.st_dev;
    c.inode = status.st_ino;
    // Exclusive locking mode must be set before the first read of the file.
    if (exclusiveOpen_) {
        if (const int result = runPlain(c, "PRAGMA locking_mode=EXCLUSIVE"); result != 0) {
            closeConnection(c);
            return result;
        }
    }
    if (const int result = configure(c); result != 0) {
        closeConnection(c);
        return result;
    }
    handle = nextHandle_++;
    connections_.emplace(handle, std::move(c));
    return 0;
}

int SqliteLibrary::close_database(DatabaseHandle handle)
{
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    closeReader(*c);
    sqlite3_finalize(c->selection);
    c->selection = nullptr;
    if (c->held || c->transaction) {
        c->blobOpen = false;
        c->blob.clear();
        c->lastWritten.clear();
        if (!c->transaction && !sqlite3_get_autocommit(c->db))
            (void)runPlain(*c, "ROLLBACK");
        held_.push_back(std::move(*c));
        connections_.erase(handle);
        return 0;
    }
    // A connection outside a transaction holds no write lock: kept for the
    // scope, it serves the next open of the file.
    if (connectionScopes > 0 && sqlite3_get_autocommit(c->db)) {
        // The image buffer keeps its room for the next record.
        c->blobOpen = false;
        c->blob.clear();
        c->lastWritten.clear();
        if (kept_.size() >= maxKeptConnections) {
            closeConnection(kept_.front());
            kept_.erase(kept_.begin());
        }
        kept_.push_back(std::move(*c));
        connections_.erase(handle);
        return 0;
    }
    closeConnection(*c);
    connections_.erase(handle);
    return 0;
}

int SqliteLibrary::hold_exclusive(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return fail(dbErrorNoFile, "file '" + path + "' does not exist");
    const auto sameFile = [&](const Connection &c) {
        return c.device == status.st_dev && c.inode == status.st_ino;
    };
    if (std::any_of(held_.begin(), held_.end(),
                    [&](const Connection &c) { return c.held && sameFile(c); }))
        return 0;
    // Idle connections of the file kept for a scope go first: from now on
    // the held one serves the file.
    for (auto at = kept_.begin(); at != kept_.end();) {
        if (sameFile(*at)) {
            closeConnection(*at);
            at = kept_.erase(at);
        } else {
            ++at;
        }
    }
    DatabaseHandle handle = noDatabase;
    exclusiveOpen_ = true;
    const int opened =
        open_database_ex(handle, dbFormatNative, path, 0, 1, databaseLockWaitMilliseconds(), "",
                         "", "");
    exclusiveOpen_ = false;
    if (opened != 0)
        return opened;
    Connection &c = connections_.at(handle);
    // A write transaction takes the exclusive lock, which the locking mode
    // keeps after the commit.
    int result = runPlain(c, "BEGIN EXCLUSIVE");
    if (result == 0)
        result = runPlain(c, "COMMIT");
    if (result != 0) {
        const int number = errno_;
        const std::string message = message_;
        closeConnection(c);
        connections_.erase(handle);
        errno_ = number;
        message_ = message;
        return result;
    }
    c.held = true;
    held_.push_back(std::move(c));
    connections_.erase(handle);
    return 0;
}

int SqliteLibrary::release_exclusive(const std::string &path)
{
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    const auto heldFile = [&](const Connection &c) {
        return c.held && (c.path == path || (exists && c.device == status.st_dev &&
                                             c.inode == status.st_ino));
    };
    for (auto at = held_.begin(); at != held_.end();) {
        if (heldFile(*at)) {
            closeHeldConnection(*at);
            at = held_.erase(at);
        } else {
            ++at;
        }
    }
    // One handed out now closes when its user closes it.
    for (auto &[handle, c] : connections_)
        if (heldFile(c))
            c.held = false;
    return 0;
}

int SqliteLibrary::begin_write_transaction(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return fail(dbErrorNoFile, "file '" + path + "' does not exist");
    const auto heldAt = std::find_if(held_.begin(), held_.end(), [&](const Connection &c) {
        return c.device == status.st_dev && c.inode == status.st_ino;
    });
    if (heldAt != held_.end()) {
        if (heldAt->transaction)
            return fail(dbErrorEngine, "a write transaction is open on " + path + " already");
        if (const int result = runPlain(*heldAt, "BEGIN IMMEDIATE"); result != 0)
            return result;
        heldAt->transaction = true;
        return 0;
    }
    DatabaseHandle handle = noDatabase;
    if (const int opened = open_database_ex(handle, dbFormatNative, path, 0, 1,
                                            databaseLockWaitMilliseconds(), "", "", "");
        opened != 0)
        return opened;
    Connection &c = connections_.at(handle);
    if (const int result = runPlain(c, "BEGIN IMMEDIATE"); result != 0) {
        const int number = errno_;
        const std::string message = message_;
        closeConnection(c);
        connections_.erase(handle);
        errno_ = number;
        message_ = message;
        return result;
    }
    c.transaction = true;
    held_.push_back(std::move(c));
    connections_.erase(handle);
    return 0;
}

int SqliteLibrary::end_write_transaction(const std::string &path, bool commit)
{
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    const auto inTransactionOf = [&](const Connection &c) {
        return c.transaction && (c.path == path || (exists && c.device == status.st_dev &&
                                                    c.inode == status.st_ino));
    };
    Connection *c = nullptr;
    const auto heldAt = std::find_if(held_.begin(), held_.end(), inTransactionOf);
    if (heldAt != held_.end())
        c = &*heldAt;
    // One still handed out ends its transaction here and closes with its user.
    for (auto &[handle, open] : connections_)
        if (!c && inTransactionOf(open))
            c = &open;
    if (!c)
        return 0;
    c->transaction = false;
    int result = runPlain(*c, commit ? "COMMIT" : "ROLLBACK");
    if (!sqlite3_get_autocommit(c->db)) {
        const int number = errno_;
        const std::string message = message_;
        (void)runPlain(*c, "ROLLBACK");
        errno_ = number;
        message_ = message;
    }
    if (heldAt != held_.end() && !heldAt->held) {
        if (connectionScopes > 0 && kept_.size() < maxKeptConnections)
            kept_.push_back(std::move(*heldAt));
        else
            closeConnection(*heldAt);
        held_.erase(heldAt);
    }
    return result;
}

bool SqliteLibrary::takeKept(const std::string &path, bool writable, const struct stat &status,
                             Connection &taken)
{
    for (auto at = kept_.begin(); at != kept_.end(); ++at) {
        if (at->path != path || at->writable != writable)
            continue;
        if (at->device != status.st_dev || at->inode != status.st_ino) {
            // The file was replaced since: the connection serves no open.
            closeConnection(*at);
            kept_.erase(at);
            return false;
        }
        taken = std::move(*at);
        kept_.erase(at);
        return true;
    }
    return false;
}

int SqliteLibrary::get_record_file_stats(DatabaseHandle handle, int &records, int &pages,
                                         int &freePages)
{
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    // Plain statements: the pragma functions would prepare a statement of
    // their own on every run.
    const char *const queries[] = {"SELECT count(*) FROM records", "PRAGMA page_count",
                                   "PRAGMA freelist_count"};
    int *targets[] = {&records, &pages, &freePages};
    for (int i = 0; i < 3; ++i) {
        Statement statement(*c, queries[i]);
        if (statement.step() != SQLITE_ROW)
            return engineFailure(*c, sqlite3_errcode(c->db));
        *targets[i] = sqlite3_column_int(statement.get(), 0);
    }
    return 0;
}

int SqliteLibrary::remove_database_ex(int format, const std::string &path,
                                      const std::string &server, const std::string &user,
                                      const std::string &password)
{
    if (readHeaderVerdict(path) == HeaderVerdict::notOurs)
        return fail(dbErrorNotDatabase, path + " is not a Zolvin database");
    for (auto at = kept_.begin(); at != kept_.end();) {
        if (at->path != path) {
            ++at;
            continue;
        }
        closeConnection(*at);
        at = kept_.erase(at);
    }
    for (const char *suffix : {"-wal", "-shm", ""})
        if (::unlink((path + suffix).c_str()) != 0 && errno != ENOENT)
            return fail(dbErrorFile, "cannot remove " + path + ": " + std::strerror(errno));
    return 0;
}

struct FormatRow {
    int format;
    const char *shortName;
    const char *extension;
    int kind;
};
// The formats the registry names, with this library's short names.
const FormatRow formatRows[] = {
    {1, "ZDB", ".ZDB", 0}, {3, "DAT", ".DAT", 0},  {15, "LINK", ".ZDB", 2}, {10, "SERVER", "", 1},
    {2, "BANK", ".DB", 0}, {11, "NETWORK", "", 1}, {4, "TSD", ".TSD", 0},   {7, "IN7", ".IN7", 0},
    {5, "RAT", ".RAT", 0}, {6, "TRL", ".TRL", 0},  {8, "TSP", ".TSP", 0},   {12, "DDS", ".DDS", 0},
};

int SqliteLibrary::filename_to_format(const std::string &path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return 0;
    const std::string extension = upperCased(path.substr(dot));
    for (const FormatRow &row : formatRows)
        if (row.kind == 0 && extension == row.extension)
            return row.format;
    return 0;
}

int SqliteLibrary::get_format_attributes(int format, std::string &shortName, std::string &extension,
                                         int &kind)
{
    for (const FormatRow &row : formatRows)
        if (row.format == format) {
            shortName = row.shortName;
            extension = row.extension;
            kind = row.kind;
            return 0;
        }
    return fail(dbErrorUnsupported, "format " + std::to_string(format) + " is not known");
}

int SqliteLibrary::open_blob_by_name(DatabaseHandle handle, const std::string &name, int mode,
                                     int write, int &size)
{
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    const std::string key = upperCased(name);
    if (!isLegalRecordName(key))
        return fail(dbErrorIllegalName, "'" + name + "' is not a legal record name");
    closeReader(*c);
    c->blob.clear();
    c->blobPosition = 0;
    c->blobOpen = false;
    c->columns = RecordColumns();
    c->readType.clear();
    if (mode != 0) {
        int result = 0;
        if (!findWritable(handle, result))
            return result;
        if (mode == 1) {
            Statement exists(*c, "SELECT 1 FROM records WHERE name=?1");
            exists.bind(1, key);
            const int code = exists.step();
            if (code == SQLITE_ROW)
                return fail(dbErrorRecordExists, "record '" + key + "' already exists");
            if (code != SQLITE_DONE)
                return engineFailure(*c, code);
        }
        c->blobOpen = true;
        c->blobWriting = true;
        c->blobReplace = mode == 2;
        c->blobName = key;
        return 0;
    }
    // The image is opened while the select still holds its read transaction:
    // both see the same state of the database, and the image stays as it was
    // until the reading ends, whatever other programs store meanwhile.
    // A small image comes with the select, copied whole: opening it for
    // reading in place would cost more than the copy.
    Statement read(*c, readImageStatement);
    read.bind(1, key);
    int code = read.step();
    if (code == SQLITE_DONE)
        return fail(dbErrorNoRecord, "record '" + key + "' not found");
    if (code != SQLITE_ROW)
        return engineFailure(*c, code);
    c->readType = columnText(read.get(), 2);
    if (sqlite3_column_type(read.get(), 1) != SQLITE_NULL) {
        const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(read.get(), 1));
        const int length = sqlite3_column_bytes(read.get(), 1);
        if (sqlite3_errcode(c->db) == SQLITE_NOMEM)
            return fail(dbErrorEngine, "out of memory");
        c->blob.assign(bytes, bytes + length);
        size = length;
    } else {
        const sqlite3_int64 row = sqlite3_column_int64(read.get(), 0);
        if (const int opened =
                sqlite3_blob_open(c->db, "main", "records", "image", row, 0, &c->reader);
            opened != SQLITE_OK) {
            const int result = engineFailure(*c, opened);
            closeReader(*c);
            return result;
        }
        c->readerSize = sqlite3_blob_bytes(c->reader);
        size = static_cast<int>(c->readerSize);
    }
    if (const int result = refuseSharedName(*c, read, key); result != 0) {
        closeReader(*c);
        c->blob.clear();
        return result;
    }
    c->blobOpen = true;
    c->blobWriting = false;
    c->blobName = key;
    return 0;
}

int SqliteLibrary::refuseSharedName(Connection &c, Statement &read, const std::string &key)
{
    // With its key the table holds one record a name and the select ends
    // here at once; without it a second record of the name makes the first
    // no more the record than the second.
    const int code = read.step();
    if (code == SQLITE_DONE)
        return 0;
    if (code != SQLITE_ROW)
        return engineFailure(c, code);
    c.readType.clear();
    return fail(dbErrorDamagedRecord, "record '" + key + "' is stored more than once: " +
                                          lostKeyText);
}

int SqliteLibrary::read_record_image(DatabaseHandle handle, const std::string &name,
                                     std::vector<unsigned char> &bytes, bool &whole)
{
    bytes.clear();
    whole = false;
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    const std::string key = upperCased(name);
    if (!isLegalRecordName(key))
        return fail(dbErrorIllegalName, "'" + name + "' is not a legal record name");
    // The select of open_blob_by_name on the connection's kept statement;
    // the image is copied out before the statement is reset.
    Statement read(*c, readImageStatement);
    read.bind(1, key);
    const int code = read.step();
    c->readType.clear();
    if (code == SQLITE_DONE)
        return fail(dbErrorNoRecord, "record '" + key + "' not found");
    if (code != SQLITE_ROW)
        return engineFailure(*c, code);
    const std::string type = columnText(read.get(), 2);
    if (sqlite3_column_type(read.get(), 1) != SQLITE_NULL) {
        const auto *image = static_cast<const unsigned char *>(sqlite3_column_blob(read.get(), 1));
        const int length = sqlite3_column_bytes(read.get(), 1);
        if (sqlite3_errcode(c->db) == SQLITE_NOMEM)
            return fail(dbErrorEngine, "out of memory");
        if (length > 0)
            bytes.assign(image, image + length);
        whole = true;
    }
    if (const int result = refuseSharedName(*c, read, key); result != 0) {
        bytes.clear();
        whole = false;
        return result;
    }
    c->readType = type;
    return 0;
}

int SqliteLibrary::get_read_record_type(DatabaseHandle handle, std::string &type)
{
    type.clear();
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    type = c->readType;
    return 0;
}

int SqliteLibrary::read_blob(DatabaseHandle handle, void *bytes, std::int64_t count,
                             std::int64_t &read)
{
    Connection *c = find(handle);
    read = 0;
    if (!c || !c->blobOpen)
        return badHandle();
    const std::int64_t size =
        c->reader ? c->readerSize : static_cast<std::int64_t>(c->blob.size());
    const std::int64_t from = std::min(c->blobPosition, size);
    const std::int64_t want = std::max<std::int64_t>(0, std::min(count, size - from));
    if (want > 0 && c->reader) {
        // An image is at most the engine's largest value, below 2^31 bytes.
        if (const int code = sqlite3_blob_read(c->reader, bytes, static_cast<int>(want),
                                               static_cast<int>(from));
            code != SQLITE_OK)
            return engineFailure(*c, code);
    } else if (want > 0) {
        std::memcpy(bytes, c->blob.data() + from, static_cast<std::size_t>(want));
    }
    read = want;
    c->blobPosition = from + read;
    return 0;
}

int SqliteLibrary::write_blob(DatabaseHandle handle, const void *bytes, std::int64_t count)
{
    Connection *c = find(handle);
    if (!c || !c->blobOpen || !c->blobWriting)
        return badHandle();
    if (count <= 0)
        return 0;
    const std::int64_t end = c->blobPosition + count;
    if (end > static_cast<std::int64_t>(c->blob.size()))
        c->blob.resize(static_cast<std::size_t>(end));
    std::memcpy(c->blob.data() + c->blobPosition, bytes, static_cast<std::size_t>(count));
    c->blobPosition = end;
    return 0;
}

int SqliteLibrary::seek_blob(DatabaseHandle handle, std::int64_t offset, int whence)
{
    Connection *c = find(handle);
    if (!c || !c->blobOpen)
        return badHandle();
    const std::int64_t base = whence == 1   ? c->blobPosition
                              : whence == 2 ? (c->reader ? c->readerSize
                                                         : static_cast<std::int64_t>(c->blob.size()))
                                            : 0;
    if (base + offset < 0)
        return fail(dbErrorEngine, "a seek before the start of record " + c->blobName);
    c->blobPosition = base + offset;
    return 0;
}

int SqliteLibrary::tell_blob(DatabaseHandle handle, std::int64_t &offset)
{
    Connection *c = find(handle);
    if (!c || !c->blobOpen)
        return badHandle();
    offset = c->blobPosition;
    return 0;
}

int SqliteLibrary::set_blob_columns(DatabaseHandle handle, const RecordColumns &columns)
{
    Connection *c = find(handle);
    if (!c || !c->blobOpen || !c->blobWriting)
        return badHandle();
    c->columns = columns;
    return 0;
}

int SqliteLibrary::close_blob(DatabaseHandle handle)
{
    Connection *c = find(handle);
    if (!c || !c->blobOpen)
        return badHandle();
    c->blobOpen = false;
    if (!c->blobWriting) {
        closeReader(*c);
        c->blob.clear();
        return 0;
    }
    c->blobWriting = false;
    const int result = inTransaction(*c, [this, c] {
        if (!c->blobReplace) {
            Statement exists(*c, "SELECT 1 FROM records WHERE name=?1");
            exists.bind(1, c->blobName);
            const int code = exists.step();
            if (code == SQLITE_ROW)
                return fail(dbErrorRecordExists, "record '" + c->blobName + "' already exists");
            if (code != SQLITE_DONE)
                return engineFailure(*c, code);
        }
        Statement insert(*c, "INSERT OR REPLACE INTO records(name, type, freq, start, end, obs, "
                             "last_write, last_update, is_generated, description, label, image) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, strftime('%Y-%m-%d %H:%M:%S', 'now'), "
                             "?7, ?8, ?9, ?10, ?11)");
        if (!insert.ok())
            return engineFailure(*c, sqlite3_errcode(c->db));
        const RecordColumns &k = c->columns;
        insert.bind(1, c->blobName);
        insert.bind(2, k.type.empty() ? std::string("unknown") : k.type);
        insert.bind(3, k.freq);
        insert.bind(4, k.start);
        insert.bind(5, k.end);
        insert.bind(6, k.obs);
        insert.bind(7, k.lastUpdate);
        insert.bind(8, static_cast<std::int64_t>(k.isGenerated));
        insert.bind(9, k.description);
        insert.bind(10, k.label);
        insert.bindBlob(11, c->blob);
        const int code = insert.step();
        return code == SQLITE_DONE ? 0 : engineFailure(*c, code);
    });
    if (result == 0)
        c->lastWritten = c->blobName;
    c->blob.clear();
    c->blob.shrink_to_fit();
    return result;
}

int SqliteLibrary::delete_record_by_name(DatabaseHandle handle, const std::string &name)
{
    int result = 0;
    Connection *c = findWritable(handle, result);
    if (!c)
        return result;
    const std::string key = upperCased(name);
    return inTransaction(*c, [&] {
        Statement remove(c->db, "DELETE FROM records WHERE name=?1");
        remove.bind(1, key);
        const int code = remove.step();
        if (code != SQLITE_DONE)
            return engineFailure(*c, code);
        return sqlite3_changes(c->db) == 0 ? fail(dbErrorNoRecord, "record '" + key + "' not found")
                                           : 0;
    });
}

std::string SqliteLibrary::whereText(const RecordCondition &condition,
                                     std::vector<std::string> &values)
{
    static const char *const operators[] = {"", "=", "<>", "<", "<=", ">", ">="};
    std::string text;
    for (const RecordClause &clause : condition.clauses) {
        if (!text.empty())
            text += condition.anyOf ? " OR " : " AND ";
        values.push_back(clause.value);
        // A number is compared as SQL compares a numeric literal.
        const std::string place = clause.number
                                      ? "CAST(?" + std::to_string(values.size()) + " AS NUMERIC)"
                                      : "?" + std::to_string(values.size());
        const std::string field = fieldNames[static_cast<int>(clause.field)];
        text += clause.kind == RecordClause::Kind::matches
                    ? "matches(" + field + ", " + place + ")"
                    : field + operators[static_cast<int>(clause.kind)] + place +
                          (clause.number ? "" : " COLLATE NOCASE");
    }
    for (const RecordCondition &group : condition.groups) {
        if (!text.empty())
            text += condition.anyOf ? " OR " : " AND ";
        text += "(" + whereText(group, values) + ")";
    }
    if (text.empty())
        text = "1";
    return condition.negated ? "NOT (" + text + ")" : text;
}

int SqliteLibrary::delete_record_by_search(DatabaseHandle handle, const RecordCondition &condition,
                                           int &deleted)
{
    deleted = 0;
    int result = 0;
    Connection *c = findWritable(handle, result);
    if (!c)
        return result;
    std::vector<std::string> values;
    const std::string sql = "DELETE FROM records WHERE " + whereText(condition, values);
    return inTransaction(*c, [&] {
        Statement remove(c->db, sql.c_str());
        for (std::size_t i = 0; i < values.size(); ++i)
            remove.bind(static_cast<int>(i + 1), values[i]);
        const int code = remove.step();
        if (code != SQLITE_DONE)
            return engineFailure(*c, code);
        deleted = sqlite3_changes(c->db);
        return 0;
    });
}

int SqliteLibrary::rename_record_by_name(DatabaseHandle handle, const std::string &from,
                                         const std::string &to)
{
    int result = 0;
    Connection *c = findWritable(handle, result);
    if (!c)
        return result;
    const std::string source = upperCased(from);
    const std::string target = upperCased(to);
    if (!isLegalRecordName(target))
        return fail(dbErrorIllegalName, "'" + to + "' is not a legal record name");
    return inTransaction(*c, [&] {
        Statement exists(*c, "SELECT 1 FROM records WHERE name=?1");
        exists.bind(1, target);
        if (exists.step() == SQLITE_ROW)
            return fail(dbErrorRecordExists, "record '" + target + "' already exists");
        Statement rename(c->db, "UPDATE records SET name=?2 WHERE name=?1");
        rename.bind(1, source);
        rename.bind(2, target);
        const int code = rename.step();
        if (code != SQLITE_DONE)
            return engineFailure(*c, code);
        return sqlite3_changes(c->db) == 0
                   ? fail(dbErrorNoRecord, "record '" + source + "' not found")
                   : 0;
    });
}

int SqliteLibrary::copy_record_by_name(DatabaseHandle handle, const std::string &from,
                                       const std::string &to, int overwrite)
{
    int result = 0;
    Connection *c = findWritable(handle, result);
    if (!c)
        return result;
    const std::string source = upperCased(from);
    const std::string target = upperCased(to);
    if (!isLegalRecordName(target))
        return fail(dbErrorIllegalName, "'" + to + "' is not a legal record name");
    return inTransaction(*c, [&] {
        if (!overwrite) {
            Statement exists(*c, "SELECT 1 FROM records WHERE name=?1");
            exists.bind(1, target);
            if (exists.step() == SQLITE_ROW)
                return fail(dbErrorRecordExists, "record '" + target + "' already exists");
        }
        Statement copy(c->db, "INSERT OR REPLACE INTO records SELECT ?2, type, freq, start, end, "
                              "obs, last_write, last_update, is_generated, description, label, "
                              "image FROM records WHERE name=?1");
        copy.bind(1, source);
        copy.bind(2, target);
        const int code = copy.step();
        if (code != SQLITE_DONE)
            return engineFailure(*c, code);
        return sqlite3_changes(c->db) == 0
                   ? fail(dbErrorNoRecord, "record '" + source + "' not found")
                   : 0;
    });
}

int SqliteLibrary::get_record_info_by_name(DatabaseHandle handle, const std::string &name,
                                           std::string &info)
{
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    const std::string key = upperCased(name);
    Statement read(c->db, "SELECT name, type, freq, start, end, obs, last_write, last_update, "
                          "is_generated, description, label FROM records WHERE name=?1");
    read.bind(1, key);
    const int code = read.step();
    if (code == SQLITE_DONE)
        return fail(dbErrorNoRecord, "record '" + key + "' not found");
    if (code != SQLITE_ROW)
        return engineFailure(*c, code);
    info.clear();
    for (int column = 0; column < 11; ++column) {
        const unsigned char *text = sqlite3_column_text(read.get(), column);
        if (!info.empty())
            info += "\r\n";
        info += std::string(fieldNames[column]) + ": " +
                (text ? reinterpret_cast<const char *>(text) : "");
    }
    return 0;
}

int SqliteLibrary::select_record_by_search(DatabaseHandle handle,
                                           const std::vector<RecordField> &fields,
                                           const RecordCondition &condition, RecordField order,
                                           bool descending)
{
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    sqlite3_finalize(c->selection);
    c->selection = nullptr;
    // The columns and the order come from the fixed field names; every
    // value of the condition is bound.
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < fields.size(); ++i)
        sql += (i ? ", " : "") + std::string(fieldNames[static_cast<int>(fields[i])]);
    if (fields.empty())
        sql += "name";
    std::vector<std::string> values;
    // Only records a lookup by name finds are listed: a name another program
    // wrote in lower case, or none, is left to the check and to DBREBUILD,
    // which copies the record under its name in upper case.
    sql += " FROM records WHERE name<>'' AND name=upper(name) AND (" +
           whereText(condition, values) + ") ORDER BY " +
           fieldNames[static_cast<int>(order)] + (descending ? " DESC" : "");
    Statement select(c->db, sql.c_str());
    if (!select.ok())
        return engineFailure(*c, sqlite3_errcode(c->db));
    for (std::size_t i = 0; i < values.size(); ++i)
        select.bind(static_cast<int>(i + 1), values[i]);
    c->selectionColumns = static_cast<int>(std::max<std::size_t>(fields.size(), 1));
    c->selection = select.release();
    return 0;
}

int SqliteLibrary::read_record(DatabaseHandle handle, int &count, std::string &row, char separator)
{
    Connection *c = find(handle);
    count = 0;
    row.clear();
    if (!c)
        return badHandle();
    if (!c->selection)
        return 0;
    const int code = sqlite3_step(c->selection);
    if (code == SQLITE_DONE) {
        sqlite3_finalize(c->selection);
        c->selection = nullptr;
        return 0;
    }
    if (code != SQLITE_ROW) {
        sqlite3_finalize(c->selection);
        c->selection = nullptr;
        return engineFailure(*c, code);
    }
    for (int column = 0; column < c->selectionColumns; ++column) {
        const unsigned char *text = sqlite3_column_text(c->selection, column);
        if (column)
            row += separator;
        if (text)
            row += reinterpret_cast<const char *>(text);
    }
    count = 1;
    return 0;
}

bool SqliteLibrary::parseAliasText(const std::string &text, AliasPairs &pairs)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        const std::size_t lead = line.find_first_not_of(' ');
        if (lead == std::string::npos)
            continue;
        line.erase(0, lead);
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == line.size())
            return false;
        std::string lhs = upperCased(line.substr(0, equals));
        std::string rhs = upperCased(line.substr(equals + 1));
        while (!lhs.empty() && lhs.back() == ' ')
            lhs.pop_back();
        rhs.erase(0, std::min(rhs.find_first_not_of(' '), rhs.size()));
        // Both sides are record names: no blank, "=" or line break inside.
        if (!isLegalRecordName(lhs) || !isLegalRecordName(rhs))
            return false;
        pairs.emplace_back(lhs, rhs);
    }
    return true;
}

// obalias.ini: for each key a line "[" key "]" and then its pairs, "LHS=RHS"
// a line. A key ends at the last "]" of its line.
int SqliteLibrary::alias_map_load(AliasMapHandle map, const std::string &path,
                                  const std::string &key)
{
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    found->second.clear();
    std::string text;
    std::string failure;
    if (readTextFile(path, text, failure) != TextReadKind::read)
        return 0;
    std::string section;
    bool inKey = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
            inKey = line.substr(1, line.rfind(']') - 1) == key;
            continue;
        }
        if (inKey)
            section += line + "\n";
    }
    AliasPairs pairs;
    if (parseAliasText(section, pairs))
        found->second = std::move(pairs);
    return 0;
}

int SqliteLibrary::alias_map_save(AliasMapHandle map, const std::string &path,
                                  const std::string &oldKey, const std::string &newKey)
{
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    if (newKey.find_first_of("\r\n") != std::string::npos)
        return fail(dbErrorFile, "an alias map key holds a line break");
    std::string text;
    std::string failure;
    (void)readTextFile(path, text, failure);
    // The other keys' sections stay as they are.
    std::string kept;
    bool skipping = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[' && line.find(']') != std::string::npos) {
            const std::string key = line.substr(1, line.rfind(']') - 1);
            skipping = key == oldKey || key == newKey;
        }
        if (!skipping && !line.empty())
            kept += line + "\n";
    }
    kept += "[" + newKey + "]\n";
    for (const auto &[lhs, rhs] : found->second)
        kept += lhs + "=" + rhs + "\n";
    if (!saveTextAtomically(path, kept, failure))
        return fail(dbErrorFile, failure);
    return 0;
}

int SqliteLibrary::alias_map_insert_entry(AliasMapHandle map, const std::string &lhs,
                                          const std::string &rhs)
{
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    AliasPairs pair;
    if (!parseAliasText(lhs + "=" + rhs, pair) || pair.size() != 1)
        return fail(dbErrorIllegalName, "'" + lhs + "=" + rhs + "' is not a legal alias pair");
    AliasPairs &pairs = found->second;
    std::erase_if(pairs, [&](const auto &p) { return p.first == pair[0].first; });
    pairs.push_back(pair[0]);
    return 0;
}

int SqliteLibrary::alias_map_lookup_entry_by_lhs(AliasMapHandle map, const std::string &lhs,
                                                 std::string &rhs)
{
    rhs.clear();
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    const std::string key = upperCased(lhs);
    for (const auto &pair : found->second)
        if (pair.first == key)
            rhs = pair.second;
    return 0;
}

int SqliteLibrary::alias_map_lookup_entry_by_rhs(AliasMapHandle map, const std::string &rhs,
                                                 std::string &lhs)
{
    lhs.clear();
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    const std::string key = upperCased(rhs);
    for (const auto &pair : found->second)
        if (pair.second == key)
            lhs = pair.first;
    return 0;
}

int SqliteLibrary::alias_map_write_to_buffer(AliasMapHandle map, std::string &text)
{
    text.clear();
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    for (const auto &[lhs, rhs] : found->second)
        text += lhs + "=" + rhs + "\r\n";
    return 0;
}

int SqliteLibrary::alias_map_read_from_buffer(AliasMapHandle map, const std::string &text)
{
    const auto found = maps_.find(map);
    if (found == maps_.end())
        return fail(dbErrorBadHandle, "no such alias map");
    AliasPairs pairs;
    if (!parseAliasText(text, pairs))
        return fail(dbErrorIllegalName, "a line of the alias text is not NAME=NAME");
    found->second = std::move(pairs);
    return 0;
}

int SqliteLibrary::check_all(DatabaseHandle handle, int &found)
{
    found = 0;
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    Statement check(c->db, "PRAGMA integrity_check");
    std::string problems;
    int code = check.step();
    for (; code == SQLITE_ROW; code = check.step()) {
        const unsigned char *text = sqlite3_column_text(check.get(), 0);
        const std::string line = text ? reinterpret_cast<const char *>(text) : "";
        if (line != "ok")
            problems += (problems.empty() ? "" : "; ") + line;
    }
    if (code != SQLITE_DONE && problems.empty())
        problems = sqlite3_errmsg(c->db);
    // The records table itself: its key, and names the library can look up.
    const auto add = [&problems](const std::string &problem) {
        problems += (problems.empty() ? "" : "; ") + problem;
    };
    if (!hasRecordKey(c->db))
        add(lostKeyText);
    Statement names(c->db, "SELECT count(*) FILTER (WHERE name IS NULL OR name=''), "
                           "count(*) FILTER (WHERE name<>upper(name)), "
                           "count(name) - count(DISTINCT name) FROM records");
    if (names.step() == SQLITE_ROW) {
        const auto count = [&names](int column) { return sqlite3_column_int64(names.get(), column); };
        if (count(0) > 0)
            add(std::to_string(count(0)) + " record(s) without a name");
        if (count(1) > 0)
            add(std::to_string(count(1)) + " record(s) whose names are not upper case");
        if (count(2) > 0)
            add(std::to_string(count(2)) + " record(s) sharing a name with another");
    }
    if (problems.empty())
        return 0;
    found = 1;
    return fail(dbErrorEngine, problems);
}

int SqliteLibrary::check_record_key(DatabaseHandle handle, int &found)
{
    found = 0;
    Connection *c = find(handle);
    if (!c)
        return badHandle();
    if (hasRecordKey(c->db))
        return 0;
    found = 1;
    return fail(dbErrorDamagedRecord, c->path + " is damaged: " + lostKeyText);
}

// The program's library lives to the very end: objects destroyed at exit
// (the registry's alias maps) may still call it.
DatabaseLibrary &sqliteInstance()
{
    static DatabaseLibrary *library = new SqliteLibrary();
    return *library;
}

DatabaseLibrary *&installedLibrary()
{
    static DatabaseLibrary *installed = nullptr;
    return installed;
}

} // namespace

bool namePatternMatches(const std::string &text, const std::string &pattern)
{
    // Iterative wildcard match with one backtrack point for the last "*".
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starAt = std::string::npos;
    std::size_t resumeAt = 0;
    const auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) ==
               std::toupper(static_cast<unsigned char>(b));
    };
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], text[t])))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = t;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool recordFieldOfName(const std::string &text, RecordField &field)
{
    for (int i = 0; i < static_cast<int>(std::size(fieldNames)); ++i)
        if (text == fieldNames[i]) {
            field = static_cast<RecordField>(i);
            return true;
        }
    return false;
}

const char *recordFieldName(RecordField field)
{
    return fieldNames[static_cast<int>(field)];
}

DatabaseConnectionScope::DatabaseConnectionScope()
{
    ++connectionScopes;
}

DatabaseConnectionScope::~DatabaseConnectionScope()
{
    if (--connectionScopes == 0)
        for (SqliteLibrary *library : liveLibraries())
            library->closeKept();
}

int DatabaseLibrary::read_record_image(DatabaseHandle handle, const std::string &name,
                                       std::vector<unsigned char> &bytes, bool &whole)
{
    bytes.clear();
    whole = true;
    int size = 0;
    if (const int result = open_blob_by_name(handle, name, 0, 0, size); result != 0)
        return result;
    bytes.resize(static_cast<std::size_t>(std::max(size, 0)));
    std::int64_t read = 0;
    const int result =
        read_blob(handle, bytes.data(), static_cast<std::int64_t>(bytes.size()), read);
    const int closed = close_blob(handle);
    bytes.resize(static_cast<std::size_t>(read));
    return result != 0 ? result : closed;
}

int DatabaseLibrary::get_read_record_type(DatabaseHandle, std::string &type)
{
    type.clear();
    return 0;
}

int DatabaseLibrary::check_record_key(DatabaseHandle, int &found)
{
    found = 0;
    return 0;
}

int DatabaseLibrary::begin_write_transaction(const std::string &)
{
    return 0;
}

int DatabaseLibrary::end_write_transaction(const std::string &, bool)
{
    return 0;
}

int DatabaseLibrary::hold_exclusive(const std::string &)
{
    return dbErrorUnsupported;
}

int DatabaseLibrary::release_exclusive(const std::string &)
{
    return 0;
}

DatabaseLibrary &databaseLibrary()
{
    return installedLibrary() ? *installedLibrary() : sqliteInstance();
}

void installDatabaseLibrary(DatabaseLibrary *library)
{
    installedLibrary() = library;
}

std::unique_ptr<DatabaseLibrary> makeSqliteDatabaseLibrary()
{
    return std::make_unique<SqliteLibrary>();
}

void setDatabaseStatementLogging(bool on)
{
    statementLogging = on;
}

const std::vector<std::string> &databaseStatementLog()
{
    return statementLog();
}

void clearDatabaseStatementLog()
{
    statementLog().clear();
}

} // namespace zolvin::platform
