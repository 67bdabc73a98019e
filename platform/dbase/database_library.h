// database_library.h: the database library's operations by name (databases, record blobs,
// records, queries, alias maps, maintenance, errors), with the installed implementation.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::platform {

// An open database of the library; noDatabase when none.
using DatabaseHandle = int;
inline constexpr DatabaseHandle noDatabase = -1;
// An alias map of the library; noAliasMap when none.
using AliasMapHandle = int;
inline constexpr AliasMapHandle noAliasMap = -1;

// The library's error numbers (get_errno). The program maps the first group
// to its own errors; every other number is a database error with the
// library's message as its text.
enum DatabaseLibraryError : int {
    dbNoError = 0,
    dbErrorPasswordNeeded = 202, // the server wants a password (test library only)
    dbErrorLoginNeeded = 304,    // the server wants user and password (test library only)
    dbErrorNoFile = 104,         // "file '...' does not exist"
    dbErrorExists = 106,         // "'...' already exists"
    dbErrorIllegalName = 500,    // "'...' is not a legal record name"
    dbErrorNoRecord = 501,       // "record '...' not found"
    dbErrorRecordExists = 502,   // "record '...' already exists"
    dbErrorCacheFull = 1400,     // a link cache has grown too big (test library only)
    dbErrorNotDatabase = 2001,   // the file is no database of this program
    dbErrorNewerVersion = 2002,  // written by a newer version of the program
    dbErrorLocked = 2003,        // another process holds the write lock past the wait
    dbErrorEngine = 2004,        // the storage engine failed; its message is the text
    dbErrorUnsupported = 2005,   // a format, link, cache or password this library lacks
    dbErrorBadHandle = 2006,     // no such open database or no blob open
    dbErrorFile = 2007,          // the system refused a file operation
    dbErrorReadOnly = 2008,      // a write to a database file this process may not write
    dbErrorDamagedRecord = 2009, // a record the file holds in a way this program never writes it
                                 // (its name shared by two records); the message says how
};

// The formats the library names (the registry's format numbers).
inline constexpr int dbFormatNative = 1;

// The record fields a query may select, test or order by.
enum class RecordField {
    name,
    type,
    freq,
    start,
    end,
    obs,
    lastWrite,
    lastUpdate,
    isGenerated,
    description,
    label,
};

// The field of a column name ("name", "last_write", ...); false for others.
bool recordFieldOfName(const std::string &text, RecordField &field);
// The column name of a field.
const char *recordFieldName(RecordField field);

// One test of a query condition: the field against a value. Both are data:
// the value is never read as query text.
struct RecordClause {
    enum class Kind { matches, equals, notEquals, less, lessOrEqual, greater, greaterOrEqual };
    RecordField field = RecordField::name;
    Kind kind = Kind::matches; // matches: case-insensitive, "*" any text, "?" one character
    std::string value;
    bool number = false; // the value is compared as a number; texts ignore letter case
};

// A query condition: every clause and group holds (anyOf false) or one does
// (anyOf true), the whole negated when negated is set; no clause and no group
// selects every record.
struct RecordCondition {
    std::vector<RecordClause> clauses;
    std::vector<RecordCondition> groups; // nested conditions, joined like the clauses
    bool anyOf = false;
    bool negated = false;
};

// The query columns stored beside a record's image, given by the writer
// before the blob is closed.
struct RecordColumns {
    std::string type;        // type word, "series", "group", ...
    std::string freq;        // frequency text; empty for objects without dates
    std::string start;       // first date text
    std::string end;         // last date text
    std::int64_t obs = 0;    // observations
    std::string lastUpdate;  // the object's last-update text
    std::string description; // first line of its label
    std::string label;       // the whole label text
    int isGenerated = 0;     // 1 for a series with a definition
};

// Whether a text matches a pattern: letter case ignored, "*" any text
// (empty too), "?" one character.
bool namePatternMatches(const std::string &text, const std::string &pattern);

// The database library. Operations that act return 0 on success and the
// error number otherwise, with the error kept for get_errno and get_errmsg
// until clear_error or the next failure. Paths keep their letter case; record
// names are kept upper-case. Every operation runs its statements as fixed
// texts with bound values.
class DatabaseLibrary {
public:
    virtual ~DatabaseLibrary() = default;

    // --- Set-up ---
    virtual int qz_dbase_initialise() = 0;
    virtual void qz_dbase_cleanup() = 0;

    // --- Databases ---
    // create 1 write 1: a new database (refused with 106 when the path
    // exists); create 0: an existing one for reading (write 0) or writing. A
    // file that is no database of this program is refused untouched.
    virtual int open_database_ex(DatabaseHandle &handle, int format, const std::string &path,
                                 int create, int write, int timeout, const std::string &server,
                                 const std::string &user, const std::string &password) = 0;
    virtual int close_database(DatabaseHandle handle) = 0;
    virtual int get_format_type(DatabaseHandle handle, int &format) = 0;
    // 0 for a database that is no link.
    virtual int get_link_type(DatabaseHandle handle, int &linkType) = 0;
    // The number of records, and two further numbers (the file's pages and
    // free pages).
    virtual int get_record_file_stats(DatabaseHandle handle, int &records, int &pages,
                                      int &freePages) = 0;
    virtual int remove_database_ex(int format, const std::string &path, const std::string &server,
                                   const std::string &user, const std::string &password) = 0;

    // --- Formats ---
    // The format of a file name by its extension; 0 when none.
    virtual int filename_to_format(const std::string &path) = 0;
    // The format's short name, default extension and kind (0 file, 1
    // server, 2 link); nonzero for an unknown format.
    virtual int get_format_attributes(int format, std::string &shortName, std::string &extension,
                                      int &kind) = 0;
    // 0 when the library reads and writes the format.
    virtual int check_format(int format) = 0;

    // --- Blobs: one open blob per database ---
    // mode 0 read (size out: the image's bytes), 1 write a new record
    // (refused with 502 when it exists), 2 write replacing. A written blob
    // is kept in memory until close_blob stores it in one transaction.
    virtual int open_blob_by_name(DatabaseHandle handle, const std::string &name, int mode,
                                  int write, int &size) = 0;
    virtual int read_blob(DatabaseHandle handle, void *bytes, std::int64_t count,
                          std::int64_t &read) = 0;
    virtual int write_blob(DatabaseHandle handle, const void *bytes, std::int64_t count) = 0;
    // whence 0 start, 1 current, 2 end.
    virtual int seek_blob(DatabaseHandle handle, std::int64_t offset, int whence) = 0;
    virtual int tell_blob(DatabaseHandle handle, std::int64_t &offset) = 0;
    // The query columns of the blob being written (kept until its close).
    virtual int set_blob_columns(DatabaseHandle handle, const RecordColumns &columns) = 0;
    // Stores a written blob (the record is then the old one or the new one,
    // never a mix) and releases it.
    virtual int close_blob(DatabaseHandle handle) = 0;
    virtual int get_last_record_written(DatabaseHandle handle, std::string &name) = 0;
    // The whole image of a record, read in one step on an open database;
    // the open blob, if any, is left as it is. 501 for a missing record. An
    // image the library reads in place rather than in one step (a large one)
    // is left for open_blob_by_name: bytes empty and whole false. The base
    // version reads every image through open_blob_by_name, read_blob and
    // close_blob.
    virtual int read_record_image(DatabaseHandle handle, const std::string &name,
                                  std::vector<unsigned char> &bytes, bool &whole);
    // The type word of the record last opened for reading by
    // open_blob_by_name or read by read_record_image on the database, as its
    // writer gave it in the query columns ("graph", "series", ...); empty
    // when unknown. The base version answers empty.
    virtual int get_read_record_type(DatabaseHandle handle, std::string &type);

    // --- Records ---
    virtual int delete_record_by_name(DatabaseHandle handle, const std::string &name) = 0;
    // deleted out: the records removed.
    virtual int delete_record_by_search(DatabaseHandle handle, const RecordCondition &condition,
                                        int &deleted) = 0;
    virtual int rename_record_by_name(DatabaseHandle handle, const std::string &from,
                                      const std::string &to) = 0;
    virtual int copy_record_by_name(DatabaseHandle handle, const std::string &from,
                                    const std::string &to, int overwrite) = 0;
    // "field: value" lines joined by "\r\n".
    virtual int get_record_info_by_name(DatabaseHandle handle, const std::string &name,
                                        std::string &info) = 0;

    // --- Queries: one selection per database ---
    virtual int select_record_by_search(DatabaseHandle handle,
                                        const std::vector<RecordField> &fields,
                                        const RecordCondition &condition, RecordField order,
                                        bool descending) = 0;
    // The next row's fields joined by the separator; count 0 after the last.
    virtual int read_record(DatabaseHandle handle, int &count, std::string &row,
                            char separator) = 0;
    virtual int abort_selection(DatabaseHandle handle) = 0;

    // --- Alias maps ---
    virtual int alias_map_create(AliasMapHandle &map) = 0;
    // Loads the pairs stored under the key in the file (none when the file
    // or the key is missing).
    virtual int alias_map_load(AliasMapHandle map, const std::string &path,
                               const std::string &key) = 0;
    // Stores the map under the key, keeping the file's other keys; the file
    // is replaced only when complete.
    virtual int alias_map_save(AliasMapHandle map, const std::string &path,
                               const std::string &oldKey, const std::string &newKey) = 0;
    virtual int alias_map_destroy(AliasMapHandle map) = 0;
    // Adds or replaces the pair of a left-hand side (workfile name) and a
    // right-hand side (database name), both kept upper-case.
    virtual int alias_map_insert_entry(AliasMapHandle map, const std::string &lhs,
                                       const std::string &rhs) = 0;
    // The other side of a pair; empty when none.
    virtual int alias_map_lookup_entry_by_lhs(AliasMapHandle map, const std::string &lhs,
                                              std::string &rhs) = 0;
    virtual int alias_map_lookup_entry_by_rhs(AliasMapHandle map, const std::string &rhs,
                                              std::string &lhs) = 0;
    // The pairs as text, "LHS=RHS" a line.
    virtual int alias_map_write_to_buffer(AliasMapHandle map, std::string &text) = 0;
    // Replaces the pairs by the text's (refused whole when a line is bad).
    virtual int alias_map_read_from_buffer(AliasMapHandle map, const std::string &text) = 0;

    // --- Maintenance ---
    // 0 and found 0 when the file is sound; found 1 with the problems in
    // the error message otherwise.
    virtual int check_all(DatabaseHandle handle, int &found) = 0;
    // The quick part of the check, for an open: found 1 with the problem in
    // the error message when the records table has lost its key (so that two
    // records may share a name); 0 and found 0 otherwise. The base version
    // finds nothing.
    virtual int check_record_key(DatabaseHandle handle, int &found);
    virtual int prune_database(DatabaseHandle handle, int percentKept) = 0;

    // --- Exclusive holding ---
    // Opens the database file for writing in exclusive locking mode and
    // keeps the connection, with the file's lock, until release_exclusive:
    // every open of the file in this library is served by that connection
    // (one at a time) and no other process reads or writes the file
    // meanwhile. Refused with dbErrorLocked when another process holds a
    // lock past the wait; a library without it answers dbErrorUnsupported.
    virtual int hold_exclusive(const std::string &path);
    // Closes the held connection of the file, releasing its lock; nothing
    // when none is held.
    virtual int release_exclusive(const std::string &path);

    // --- Write transactions spanning several operations ---
    // Opens the database file for writing and begins a write transaction on
    // it (BEGIN IMMEDIATE: the write lock is taken now, waiting out another
    // process's lock as any write does; dbErrorLocked past the wait). Until
    // end_write_transaction every open of the file in this library is served
    // by that connection (one at a time) and each change joins the
    // transaction, so what is read meanwhile is what the writes replace and
    // no other process writes the file in between. The base version answers
    // 0 and runs each change as its own transaction.
    virtual int begin_write_transaction(const std::string &path);
    // Commits (commit true) or rolls back the file's write transaction and
    // releases its lock; 0 when none is open. A failed commit rolls back.
    virtual int end_write_transaction(const std::string &path, bool commit);

    // --- Errors ---
    virtual int get_errno() = 0;
    virtual std::string get_errmsg() = 0;
    virtual void clear_error() = 0;
};

// While one lives, the SQLite libraries keep each database closed through
// them open and hand it back to the next open of the same file in the same
// mode, so a command storing or fetching many records opens each database
// once. A kept connection holds no lock between records; the kept ones close
// when the last scope ends.
class DatabaseConnectionScope {
public:
    DatabaseConnectionScope();
    ~DatabaseConnectionScope();
    DatabaseConnectionScope(const DatabaseConnectionScope &) = delete;
    DatabaseConnectionScope &operator=(const DatabaseConnectionScope &) = delete;
};

// The installed library (the SQLite one unless a test installed another).
DatabaseLibrary &databaseLibrary();
// Installs a library; the caller keeps it alive while installed. Null
// restores the SQLite library.
void installDatabaseLibrary(DatabaseLibrary *library);
// A new SQLite library, for tests that wrap one.
std::unique_ptr<DatabaseLibrary> makeSqliteDatabaseLibrary();

// The statements the SQLite libraries ran, as prepared (placeholders, never
// a value), oldest first; recorded while logging is on.
void setDatabaseStatementLogging(bool on);
const std::vector<std::string> &databaseStatementLog();
void clearDatabaseStatementLog();

} // namespace zolvin::platform
