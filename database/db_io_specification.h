// db_io_specification.h: `DBIOSpecification`, the byte stream of one object's record in a
// database, which also opens the database for every other operation and maps the library's
// errors into the program's error state.
#pragma once

#include "core/settings/db_spec.h"
#include "core/text/vstring.h"
#include "workfile/store/io_specification.h"

#include <cstdint>
#include <span>

namespace zolvin {

struct dbInitializer;

// The stream of one record (the object's one-object image) of a database
// named by a registry entry. Writing buffers the image in the library and
// stores it when the stream closes without an error pending, so a record is
// the old one or the new one; a close with an error pending drops it. The
// object name is kept upper-case and translated through the database's alias
// map before a record is opened. The password of the entry stays in memory.
class DBIOSpecification final : public IOSpecification {
public:
    // An empty specification (no database); opens fail.
    explicit DBIOSpecification(int size = -1);
    // The database a name (alias, path, "_DEF_DB_") resolves to, with the
    // command's options (D=, P=, S=, T=, U=); empty when none resolves.
    DBIOSpecification(const vstring &databaseName, int size);
    DBIOSpecification(const vstring &databaseName, std::span<const vstring> options, int size);
    ~DBIOSpecification() override;

    // Takes a copy of the entry; closed, no alias map.
    void assignSpec(const DBSpec &entry, int size);
    // Opens the database (create 0) for writing or reading: the handle, or
    // -1 with the error pending. A server's login questions are answered by
    // `askDatabaseLogin`; its Cancel is error 999.
    int openDatabase(bool write);

    // Stores or drops a written record (see the class), closes the
    // database; 0.
    int close() override;
    // Opens the object's record for reading. False with the error pending
    // (182 for a missing record).
    [[nodiscard]] bool openForReading(bool binary) override;
    // Opens the object's record for writing; with allowExisting and the
    // replace setting on (the default) an existing record is replaced, else
    // it is error 802 "Object already exists" ("in" and the path).
    [[nodiscard]] bool openForUpdate(bool create, bool binary, bool allowExisting) override;
    void write(const void *bytes, std::int64_t count) override;
    std::int64_t read(void *bytes, std::int64_t count) override;
    void seekForWriting(std::int64_t offset, int origin) override;
    void seekForReading(std::int64_t offset, int origin) override;
    std::int64_t seekEnd() override;
    std::int64_t size() override { return blobSize_; }
    // Names the record after the object when no name is set.
    void setOwner(nobject *object) override;
    // Gives the library the record's query columns from the object.
    void finish(nobject *object) override;
    // The database path.
    vstring displayName() const override;
    vstring fileName() const override;
    // The object name, upper-case.
    void setFileName(const vstring &name) override;
    std::unique_ptr<IOSpecification> clone() const override;

    // True when the library has no error; otherwise maps it into the error
    // state (801, 8, 829, 182, 802, 477; 1400 marks the link cache full and
    // counts as success) and answers false.
    bool checkLibraryError();
    // Paths equal and servers equal, letter case ignored.
    bool sameDatabase(const DBIOSpecification &other) const;
    // The blank-separated names of the records whose name matches the
    // pattern ("*", "?"; letter case ignored); empty when none or on failure.
    vstring findNamesMatching(const vstring &pattern);

    // Whether a write may replace an existing record (on at the start).
    void setReplace(bool replace) { replace_ = replace; }

    const DBSpec &entry() const { return entry_; }
    // The entry's alias changes; the handle stays as it is.
    void setAlias(const vstring &alias) { entry_.alias = alias; }
    const vstring &objectName() const { return objectName_; }
    int handle() const { return handle_; }
    int lastLibraryError() const { return lastError_; }
    dbInitializer *aliasMap() const { return aliasMap_; }
    // -1 when the database is no link; 1 and 2 the library's kinds of link.
    int linkType() const { return linkType_; }
    const vstring &nameText() const { return nameText_; }
    int recordCount() const { return recordCount_; }

private:
    // The object name, translated through the alias map.
    vstring recordName() const;
    // Prunes the link cache (67 percent kept while a program runs).
    void pruneCache();

    int handle_ = -1;            // the library's database; -1 closed
    int blobOpen_ = 0;           // 1 while a record is open
    bool blobWriting_ = false;   // the open record is being written
    std::int64_t blobSize_ = -1; // bytes of the record read; -1 unknown
    int lastError_ = 0;          // the last library error number
    int held_ = 0;               // 1 while an open database window holds the handle
    int recordCount_ = -1;       // record-file statistics after writes
    int pages_ = 0;
    int freePages_ = 0;
    dbInitializer *aliasMap_ = nullptr; // the database's alias map node, or null
    DBSpec entry_;                      // copy of the registry entry (password in memory only)
    vstring objectName_;                // the record's name, upper-case
    vstring nameText_;                  // "name=" and the quoted object name
    int linkType_ = -1;                 // -1 when the database is no link
    bool replace_ = true;               // writes replace an existing record
};

// A write transaction on one database for the time of a read, change and
// write (STORE's merge into a stored series): every open of the database
// meanwhile runs inside it, so the record read is the one the write replaces,
// and another program's write waits for it or fails with the lock error.
// Rolled back unless committed; lives on the stack of one command.
class DatabaseWriteTransaction {
public:
    // Begins the transaction on the database a name (alias, path,
    // "_DEF_DB_") resolves to; on failure `begun` is false with the error
    // pending (477 when another process holds the lock past the wait, 182
    // when no database resolves).
    explicit DatabaseWriteTransaction(const vstring &databaseName);
    // Rolls back when not committed.
    ~DatabaseWriteTransaction();
    DatabaseWriteTransaction(const DatabaseWriteTransaction &) = delete;
    DatabaseWriteTransaction &operator=(const DatabaseWriteTransaction &) = delete;

    bool begun() const { return begun_; }
    // Commits: true, else false with the error pending.
    [[nodiscard]] bool commit();

private:
    DBIOSpecification spec_; // the database's entry and the error mapping
    bool begun_ = false;     // a transaction is open
};

// The program-wide mark that the library reported a full link cache.
int &linkCacheFull();

// Asks for the user name and password of a server database (passwordOnly:
// the password alone). Answers 1 for OK, 2 for Cancel. No dialog exists yet:
// Cancel.
int askDatabaseLogin(DBSpec &entry, bool passwordOnly);

} // namespace zolvin
