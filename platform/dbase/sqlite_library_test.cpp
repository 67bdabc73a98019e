// sqlite_library_test.cpp: the database library over SQLite: records written whole or not at
// all (a writer killed at any moment, two writers at once), files that are no database refused
// untouched, a damaged page confined to its records, conditions that stay values, alias maps.
#include "platform/dbase/database_library.h"

#include "platform/clock/clock.h"
#include "platform/dbase/lock_wait.h"
#include "platform/dbase/scripted_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zolvin::platform {
namespace {

namespace fs = std::filesystem;

// Fixture for the tests that work on real files. GoogleTest builds a new object for each test, so
// each starts with its own scratch folder and library. The helpers call only the library's public
// interface and follow one order: create, open, then put, get or names on the handle, then close.
class SqliteLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { library = makeSqliteDatabaseLibrary(); }

    // Every file a test names goes through here, so nothing is made outside the scratch folder,
    // except where a test passes a relative path on purpose.
    std::string path(const char *name) const { return folder.file(name); }
    // A new database at the path; false when it could not be made.
    bool create(const std::string &file)
    {
        DatabaseHandle handle = noDatabase;
        // The two numbers after the file are the request to create and the request to write;
        // open() passes 0 for the first. Creating over a file that exists fails, and the first
        // test relies on that.
        if (library->open_database_ex(handle, 1, file, 1, 1, 3000, "", "", "") != 0)
            return false;
        return library->close_database(handle) == 0;
    }
    DatabaseHandle open(const std::string &file, int write)
    {
        DatabaseHandle handle = noDatabase;
        // A refusal marks the test as failed but does not stop it, and the handle comes back as
        // the library left it. Opens that are meant to fail therefore call open_database_ex
        // directly instead of using this helper.
        EXPECT_EQ(library->open_database_ex(handle, 1, file, 0, write, 3000, "", "", ""), 0)
            << library->get_errmsg();
        return handle;
    }
    // Writes a record's bytes; the library's result.
    int put(DatabaseHandle handle, const std::string &name, const std::vector<unsigned char> &bytes,
            int mode = 2)
    {
        int size = 0;
        // Mode 2 replaces a record of the same name, mode 1 refuses with dbErrorRecordExists when
        // there is one, and mode 0, used by get(), reads. The first nonzero result is returned and
        // the later calls are not made, so a caller sees the error of the step that refused.
        if (const int result = library->open_blob_by_name(handle, name, mode, 1, size); result != 0)
            return result;
        if (const int result =
                library->write_blob(handle, bytes.data(), static_cast<std::int64_t>(bytes.size()));
            result != 0)
            return result;
        return library->close_blob(handle);
    }
    // A record's bytes; empty with the result set on failure.
    std::vector<unsigned char> get(DatabaseHandle handle, const std::string &name, int &result)
    {
        int size = 0;
        result = library->open_blob_by_name(handle, name, 0, 0, size);
        if (result != 0)
            return {};
        // The size reported when the record was opened decides the buffer, so one read is enough
        // here; reading in pieces has its own test.
        std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
        std::int64_t read = 0;
        // The result kept is the read's own. The close that follows is made even after a failed
        // read, so the handle is free for the next record, and its result is dropped so as not to
        // hide the read's.
        result = library->read_blob(handle, bytes.data(), size, read);
        (void)library->close_blob(handle);
        return bytes;
    }
    // Lists the names that meet the condition, all of them with the default empty one. Only the
    // name field is asked for, so each row is just a name and the comma given as separator does
    // not show up. The tests compare with lists in name order, which is why the select sorts by
    // name.
    std::vector<std::string> names(DatabaseHandle handle, const RecordCondition &condition = {})
    {
        std::vector<std::string> found;
        EXPECT_EQ(library->select_record_by_search(handle, {RecordField::name}, condition,
                                                   RecordField::name, false),
                  0);
        for (;;) {
            // Set to zero anew in each round: a count of zero is what ends the loop, so a failed
            // read that leaves it alone also ends it instead of looping for ever.
            int count = 0;
            std::string row;
            EXPECT_EQ(library->read_record(handle, count, row, ','), 0);
            if (count == 0)
                break;
            found.push_back(row);
        }
        return found;
    }

    // Members are destroyed in reverse order, so the library goes before the folder that holds its
    // files. Keep the folder declared first.
    ScratchFolder folder;
    std::unique_ptr<DatabaseLibrary> library;
};

// The bytes of record name in its version: long enough to run over
// several pages, each byte a function of name, version and position.
std::vector<unsigned char> recordBytes(const std::string &name, int version)
{
    // Lengths run from 3000 to 11999 bytes. std::hash has to give the same value only within one
    // run of the program, and the forked writers are copies of the same process, so parent and
    // child agree on every record.
    const std::size_t length = 3000 + std::hash<std::string>{}(name) % 9000;
    std::vector<unsigned char> bytes(length);
    // Name and version both go into the starting state, so two versions of one record differ along
    // their whole length and a record mixed from both cannot pass for either.
    std::uint32_t state = static_cast<std::uint32_t>(std::hash<std::string>{}(name)) + version;
    for (unsigned char &byte : bytes) {
        // A linear congruential step in 32-bit unsigned arithmetic, where overflow wraps by
        // definition. The top byte is taken because the low bits of such a generator repeat after
        // short periods.
        state = state * 1664525u + 1013904223u;
        byte = static_cast<unsigned char>(state >> 24);
    }
    // The first byte carries the version in the clear, so a reader can rebuild the expected bytes
    // from the record alone. This holds for versions below 256; the highest in use is 59, from the
    // last round of the kill test.
    bytes[0] = static_cast<unsigned char>(version);
    return bytes;
}

std::string recordName(int i)
{
    return "R" + std::to_string(i);
}

// Writes records 0 to count-1 of the version (odd ones replace what the
// first pass wrote) and ends the process: exit status 0 when all were written.
[[noreturn]] void writeRecordsAndExit(const std::string &file, const std::string &prefix, int count,
                                      int version)
{
    // The child makes a library of its own and does not touch the fixture's, because an SQLite
    // connection must not be carried across a fork.
    std::unique_ptr<DatabaseLibrary> writer = makeSqliteDatabaseLibrary();
    DatabaseHandle handle = noDatabase;
    // The exit status tells the parent which step failed: 2 for the open, 3 for a record.
    if (writer->open_database_ex(handle, 1, file, 0, 1, 3000, "", "", "") != 0)
        _exit(2);
    for (int i = 0; i < count; ++i) {
        const std::string name = prefix + recordName(i);
        // Even records get the version given and odd ones the next: with version 20, R0 is written
        // as 20 and R1 as 21. Callers that run several passes must therefore step the version by
        // two to keep the passes apart.
        const std::vector<unsigned char> bytes = recordBytes(name, version + i % 2);
        int size = 0;
        if (writer->open_blob_by_name(handle, name, 2, 1, size) != 0 ||
            writer->write_blob(handle, bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
                0 ||
            writer->close_blob(handle) != 0)
            _exit(3);
    }
    (void)writer->close_database(handle);
    // _exit and not exit: the child is a copy of the test program, and must not run its exit
    // handlers or flush output buffers inherited from the parent.
    _exit(0);
}

TEST_F(SqliteLibraryTest, RecordsReadBackAsWrittenAndNewOnesDoNotReplace)
{
    const std::string file = path("macro.zdb");
    ASSERT_TRUE(create(file)) << library->get_errmsg();
    // Made under a private temporary name, it ends with a new file's permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The mask can be read only by setting it, hence the two calls above, the second of which puts
    // it back. With a mask of 022, for example, the file must come out as 0644.
    EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0666 & ~mask));
    // The temporary name must be gone, and no journal may be left beside the finished file.
    EXPECT_EQ(file_testing::folderNames(folder.path()), std::vector<std::string>{"macro.zdb"});
    EXPECT_FALSE(create(file));
    EXPECT_EQ(library->get_errno(), dbErrorExists);
    EXPECT_EQ(library->get_errmsg(), "database '" + file + "' already exists");

    const DatabaseHandle handle = open(file, 1);
    const std::vector<unsigned char> first = recordBytes("GDP", 1);
    // Stored in lower case, refused as a duplicate in upper case and found in mixed case: names
    // are one whatever their letter case, and messages show them in capitals.
    ASSERT_EQ(put(handle, "gdp", first), 0);
    EXPECT_EQ(put(handle, "GDP", recordBytes("GDP", 2), 1), dbErrorRecordExists);
    EXPECT_EQ(library->get_errmsg(), "record 'GDP' already exists");
    int result = 0;
    EXPECT_EQ(get(handle, "Gdp", result), first);
    EXPECT_EQ(get(handle, "CPI", result), std::vector<unsigned char>());
    EXPECT_EQ(result, dbErrorNoRecord);
    EXPECT_EQ(library->get_errmsg(), "record 'CPI' not found");
    EXPECT_EQ(put(handle, "A,B", first), dbErrorIllegalName);
    EXPECT_EQ(library->get_errmsg(), "'A,B' is not a legal record name");
    int records = 0, pages = 0, freePages = 0;
    EXPECT_EQ(library->get_record_file_stats(handle, records, pages, freePages), 0);
    // Only GDP counts. The refused second GDP and the illegal name have left nothing behind.
    EXPECT_EQ(records, 1);
    EXPECT_EQ(library->close_database(handle), 0);

    // A database that is not there.
    DatabaseHandle missing = noDatabase;
    // Opening without the request to create must not make the file. SQLite's plain open would, so
    // the test also looks for the file afterwards.
    EXPECT_EQ(library->open_database_ex(missing, 1, path("none.zdb"), 0, 0, 3000, "", "", ""),
              dbErrorNoFile);
    EXPECT_EQ(library->get_errmsg(), "file '" + path("none.zdb") + "' does not exist");
    EXPECT_FALSE(fs::exists(path("none.zdb")));
    // Closing leaves no journal beside the file.
    EXPECT_FALSE(fs::exists(file + "-wal"));
    // SQLite folds the log into the file and deletes both side files when the last connection
    // closes, so finding either would mean that a connection is still open.
    EXPECT_FALSE(fs::exists(file + "-shm"));
}

// Small images are copied whole when read, large ones read in place: both
// read back alike in pieces, with their size at the end, and an image being
// read stays as it was when another program replaces the record meanwhile.
TEST_F(SqliteLibraryTest, ImagesOfEverySizeReadBackInPiecesAndStayWhileRead)
{
    const std::string file = path("sizes.zdb");
    ASSERT_TRUE(create(file)) << library->get_errmsg();
    const DatabaseHandle handle = open(file, 1);
    auto bytesOf = [](std::size_t length, unsigned char seed) {
        std::vector<unsigned char> bytes(length);
        // The term i * 7 alone repeats every 256 bytes; i / 251 shifts it slowly, so bytes read
        // from a wrong offset do not match by chance. With seed 1, byte 0 is 1, byte 1 is 8, and
        // byte 251 is 1 + 1757 + 1 = 1759, which is 223 modulo 256.
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<unsigned char>(seed + i * 7 + i / 251);
        return bytes;
    };
    // One byte is the smallest image with content, 262144 and 262145 lie on either side of 256
    // KiB, and 3000000 needs many reads with the piece size used below.
    for (const std::size_t length : {std::size_t{1}, std::size_t{1000}, std::size_t{262144},
                                     std::size_t{262145}, std::size_t{3000000}}) {
        SCOPED_TRACE(length);
        const std::vector<unsigned char> written = bytesOf(length, 1);
        ASSERT_EQ(put(handle, "X", written), 0) << library->get_errmsg();
        int size = -1;
        ASSERT_EQ(library->open_blob_by_name(handle, "X", 0, 0, size), 0);
        EXPECT_EQ(size, static_cast<int>(length));
        std::int64_t end = -1;
        // Origin 2 counts from the end and 0 from the start. Seeking to the end and asking for the
        // position gives the length a second way. The seek back to 0 must follow, or the reading
        // loop would begin at the end and get nothing.
        EXPECT_EQ(library->seek_blob(handle, 0, 2), 0);
        EXPECT_EQ(library->tell_blob(handle, end), 0);
        EXPECT_EQ(end, static_cast<std::int64_t>(length));
        EXPECT_EQ(library->seek_blob(handle, 0, 0), 0);
        // Done with the image open but no piece of it read yet. The other library's store must
        // succeed while this reading is going on, and the loop below must still deliver the old
        // 3000000 bytes, not the new 1000.
        if (length == 3000000) {
            // Another program replaces the record while it is being read.
            std::unique_ptr<DatabaseLibrary> other = makeSqliteDatabaseLibrary();
            DatabaseHandle writer = noDatabase;
            ASSERT_EQ(other->open_database_ex(writer, 1, file, 0, 1, 3000, "", "", ""), 0);
            const std::vector<unsigned char> replacement = bytesOf(1000, 9);
            int unused = 0;
            ASSERT_EQ(other->open_blob_by_name(writer, "X", 2, 1, unused), 0);
            ASSERT_EQ(other->write_blob(writer, replacement.data(), 1000), 0);
            ASSERT_EQ(other->close_blob(writer), 0) << other->get_errmsg();
            (void)other->close_database(writer);
        }
        std::vector<unsigned char> got;
        std::vector<unsigned char> piece(100000);
        // At the end of the image a read succeeds with a count of zero, and that ends the loop.
        // With full pieces, 262145 bytes come as 100000, 100000 and 62145, followed by one empty
        // read.
        for (;;) {
            std::int64_t read = 0;
            ASSERT_EQ(library->read_blob(handle, piece.data(), 100000, read), 0)
                << library->get_errmsg();
            if (read == 0)
                break;
            got.insert(got.end(), piece.begin(), piece.begin() + read);
        }
        EXPECT_EQ(library->close_blob(handle), 0);
        EXPECT_TRUE(got == written);
    }
    // The replacement is there for the next reading.
    int result = 0;
    EXPECT_EQ(get(handle, "X", result), bytesOf(1000, 9));
    EXPECT_EQ(library->close_database(handle), 0);
}

// An image of no bytes is a record like any other: stored new and over an
// existing record, read back empty, copied, and replaced again. Before, the
// empty image went to the engine as NULL and the store failed.
TEST_F(SqliteLibraryTest, AnEmptyImageIsStoredAndReadBackEmpty)
{
    const std::string file = path("empty.zdb");
    ASSERT_TRUE(create(file)) << library->get_errmsg();
    const DatabaseHandle handle = open(file, 1);
    // data() of an empty vector may be a null pointer, and SQLite stores a blob bound from a null
    // pointer as NULL, so the library has to tell an empty image from a missing one.
    const std::vector<unsigned char> none;
    const std::vector<unsigned char> some{1, 2, 3};
    // Three ways to an empty image: E is stored new, F has its three bytes replaced by none, and G
    // is a copy of E. The loop below expects the same of each.
    ASSERT_EQ(put(handle, "E", none, 1), 0) << library->get_errmsg();
    ASSERT_EQ(put(handle, "F", some, 1), 0) << library->get_errmsg();
    ASSERT_EQ(put(handle, "F", none, 2), 0) << library->get_errmsg();
    ASSERT_EQ(library->copy_record_by_name(handle, "E", "G", 0), 0) << library->get_errmsg();
    for (const char *name : {"E", "F", "G"}) {
        SCOPED_TRACE(name);
        int size = -1;
        ASSERT_EQ(library->open_blob_by_name(handle, name, 0, 0, size), 0) << library->get_errmsg();
        EXPECT_EQ(size, 0);
        unsigned char byte = 0;
        std::int64_t read = -1;
        // One byte is asked for and none delivered, with result 0: the end of an image is not an
        // error, even when it is also the start. The count begins at -1 so that a call that does
        // not set it is noticed.
        EXPECT_EQ(library->read_blob(handle, &byte, 1, read), 0);
        EXPECT_EQ(read, 0);
        EXPECT_EQ(library->close_blob(handle), 0);
    }
    // A new record is still refused over the empty one, and bytes replace it.
    EXPECT_EQ(put(handle, "E", some, 1), dbErrorRecordExists);
    ASSERT_EQ(put(handle, "E", some, 2), 0) << library->get_errmsg();
    int result = 0;
    EXPECT_EQ(get(handle, "E", result), some);
    EXPECT_EQ(names(handle), (std::vector<std::string>{"E", "F", "G"}));
    // Begins at 1 so that the zero expected afterwards must come from check_all itself. An empty
    // image must not be counted as damage.
    int found = 1;
    EXPECT_EQ(library->check_all(handle, found), 0);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(library->close_database(handle), 0);
}

// Makes an SQLite file by the engine alone with the statements given.
void makeForeignFile(const std::string &file, const std::vector<const char *> &statements)
{
    sqlite3 *db = nullptr;
    // sqlite3_open creates a missing file and opens an existing one, so the helper serves both to
    // make a file and to alter one the library made. A failed ASSERT leaves only this function:
    // the calling test is marked as failed but goes on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const char *sql : statements)
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

TEST_F(SqliteLibraryTest, FilesThatAreNoDatabaseAreRefusedUntouched)
{
    // A sound database of the library with only its user_version raised to 2, so that the refusal
    // can come from nothing but the version number.
    ASSERT_TRUE(create(path("newer.zdb")));
    makeForeignFile(path("newer.zdb"), {"PRAGMA user_version=2"});
    // A valid SQLite file that even has a table called records. It is in write-ahead-log mode,
    // where merely reading it through the engine can create side files; the comparison of folder
    // names below would show them.
    makeForeignFile(path("other.zdb"),
                    {"PRAGMA journal_mode=WAL", "CREATE TABLE records(name TEXT)",
                     "INSERT INTO records VALUES('x')"});
    file_testing::writeFileText(path("zero.zdb"), "");
    file_testing::writeFileText(path("text.zdb"), "Search=1\nthis is a text file\n");
    // The length is passed because the string would otherwise end at the first zero byte. The
    // sixteen bytes are eleven characters, the four zeros written out and the literal's own
    // terminating zero.
    std::string workfileBytes("Zolvin File\0\0\0\0", 16);
    workfileBytes.append(200, '\x01');
    file_testing::writeFileText(path("work.zdb"), workfileBytes);
    struct Case {
        const char *name;
        int error;
        const char *reason;
    };
    const Case cases[] = {
        {"zero.zdb", dbErrorNotDatabase, " is not a Zolvin database"},
        {"text.zdb", dbErrorNotDatabase, " is not a Zolvin database"},
        {"work.zdb", dbErrorNotDatabase, " is not a Zolvin database"},
        {"other.zdb", dbErrorNotDatabase, " is not a Zolvin database"},
        {"newer.zdb", dbErrorNewerVersion, " was written by a newer version of Zolvin"},
    };
    for (const Case &c : cases) {
        const std::string file = path(c.name);
        const std::vector<std::uint8_t> before = file_testing::fileBytes(file);
        const std::vector<std::string> namesBefore = file_testing::folderNames(folder.path());
        // Opening for reading and for writing must both refuse, with the same error and message,
        // and neither may leave a handle.
        for (const int write : {0, 1}) {
            DatabaseHandle handle = noDatabase;
            EXPECT_EQ(library->open_database_ex(handle, 1, file, 0, write, 3000, "", "", ""),
                      c.error)
                << c.name;
            EXPECT_EQ(library->get_errmsg(), file + c.reason) << c.name;
            EXPECT_EQ(handle, noDatabase);
            library->clear_error();
        }
        // Compared after both attempts: neither the file's bytes nor the set of names in the
        // folder may have changed, so a refused open leaves no journal or temporary file either.
        EXPECT_EQ(file_testing::fileBytes(file), before) << c.name;
        EXPECT_EQ(file_testing::folderNames(folder.path()), namesBefore) << c.name;
    }
}

TEST_F(SqliteLibraryTest, FoldersReachedThroughLinksHoldDatabasesAndALinkedFileIsRefused)
{
    // store/real is the folder; "alias" links to it, "up" to store.
    fs::create_directories(path("store/real"));
    fs::create_directory_symlink(path("store/real"), path("alias"));
    // The target is relative and is resolved from the folder the link lies in, whereas alias holds
    // a full path. Both kinds have to be followed.
    fs::create_directory_symlink("store", path("up"));
    struct Case {
        const char *given; // the path handed to the library
        const char *name;  // the file's name in store/real
        bool relative;     // given relative to the scratch folder
    };
    // The third case catches paths shortened as text. The system takes alias/.. as the parent of
    // store/real, which is store, so the file is store/real/c.zdb; cancelling alias against ..
    // would give real/c.zdb in the scratch folder, where there is no such folder.
    const Case cases[] = {
        {"alias/a.zdb", "a.zdb", false},
        {"up/real/b.zdb", "b.zdb", false},
        {"alias/../real/c.zdb", "c.zdb", false},
        {"alias/d.zdb", "d.zdb", true},
    };
    // The working folder is put back however the test ends.
    struct WorkingFolder {
        // Taken when the object is made. A failed ASSERT returns from the middle of the test, and
        // the destructor then still leaves the scratch folder before the fixture is destroyed.
        fs::path before = fs::current_path();
        ~WorkingFolder() { fs::current_path(before); }
    } working;
    for (const Case &c : cases) {
        if (c.relative)
            fs::current_path(folder.path());
        const std::string file = c.relative ? std::string(c.given) : path(c.given);
        const std::vector<unsigned char> first = recordBytes("FIRST", 1);
        const std::vector<unsigned char> second = recordBytes("SECOND", 2);
        ASSERT_TRUE(create(file)) << c.given << ": " << library->get_errmsg();
        DatabaseHandle handle = open(file, 1);
        EXPECT_EQ(put(handle, "FIRST", first), 0) << c.given;
        EXPECT_EQ(library->close_database(handle), 0);

        handle = open(file, 0);
        int result = -1;
        EXPECT_EQ(get(handle, "FIRST", result), first) << c.given;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(library->close_database(handle), 0);

        // Held exclusively and in a write transaction, then through a
        // connection kept for a scope.
        ASSERT_EQ(library->hold_exclusive(file), 0) << c.given << ": " << library->get_errmsg();
        handle = open(file, 1);
        EXPECT_EQ(put(handle, "SECOND", second), 0) << c.given;
        EXPECT_EQ(library->close_database(handle), 0);
        EXPECT_EQ(library->release_exclusive(file), 0);
        ASSERT_EQ(library->begin_write_transaction(file), 0) << c.given;
        EXPECT_EQ(library->end_write_transaction(file, true), 0);
        {
            DatabaseConnectionScope scope;
            // The second round opens the file again while the scope still keeps connections; both
            // must list the same two records.
            for (int round = 0; round < 2; ++round) {
                handle = open(file, 0);
                EXPECT_EQ(names(handle), (std::vector<std::string>{"FIRST", "SECOND"})) << c.given;
                EXPECT_EQ(library->close_database(handle), 0);
            }
        }
        // The file and nothing else is in the real folder once closed.
        EXPECT_EQ(file_testing::folderNames(path("store/real")), std::vector<std::string>{c.name})
            << c.given;
        // Removed through the path as given, and it must be the file in the real folder that goes.
        // This also empties the folder for the next case.
        EXPECT_EQ(library->remove_database_ex(1, file, "", "", ""), 0) << library->get_errmsg();
        EXPECT_TRUE(file_testing::folderNames(path("store/real")).empty()) << c.given;
        if (c.relative)
            fs::current_path(working.before);
    }

    // A refusal names the path as given.
    file_testing::writeFileText(path("store/real/text.zdb"), "not a database\n");
    DatabaseHandle handle = noDatabase;
    EXPECT_EQ(library->open_database_ex(handle, 1, path("alias/text.zdb"), 0, 0, 3000, "", "", ""),
              dbErrorNotDatabase);
    EXPECT_EQ(library->get_errmsg(), path("alias/text.zdb") + " is not a Zolvin database");
    fs::remove(path("store/real/text.zdb"));

    // A database file that is itself a link is not opened, written nor
    // removed, whichever folder the link is in.
    ASSERT_TRUE(create(path("store/real/kept.zdb")));
    handle = open(path("store/real/kept.zdb"), 1);
    EXPECT_EQ(put(handle, "KEPT", recordBytes("KEPT", 1)), 0);
    EXPECT_EQ(library->close_database(handle), 0);
    // Taken after the close, when the log has been folded into the file, so these bytes are the
    // whole database and can be compared at the end.
    const std::vector<std::uint8_t> kept = file_testing::fileBytes(path("store/real/kept.zdb"));
    // The link lies beside its target, and the loop reaches it both directly and through the
    // linked folder. Links to folders are followed, a link in place of the file itself is not.
    fs::create_symlink(path("store/real/kept.zdb"), path("store/real/linked.zdb"));
    for (const char *linked : {"store/real/linked.zdb", "alias/linked.zdb"}) {
        for (const int write : {0, 1}) {
            handle = noDatabase;
            EXPECT_EQ(
                library->open_database_ex(handle, 1, path(linked), 0, write, 3000, "", "", ""),
                dbErrorEngine)
                << linked;
            EXPECT_EQ(handle, noDatabase);
            library->clear_error();
        }
        EXPECT_NE(library->hold_exclusive(path(linked)), 0) << linked;
        EXPECT_EQ(library->remove_database_ex(1, path(linked), "", "", ""), dbErrorNotDatabase)
            << linked;
        library->clear_error();
    }
    // After all the refused calls both names are still there and the target is unchanged: the
    // removal took neither the link nor the file behind it.
    EXPECT_EQ(file_testing::fileBytes(path("store/real/kept.zdb")), kept);
    EXPECT_EQ(file_testing::folderNames(path("store/real")),
              (std::vector<std::string>{"kept.zdb", "linked.zdb"}));
}

TEST_F(SqliteLibraryTest, ConditionsAndPatternsStayValues)
{
    const std::string file = path("macro.zdb");
    ASSERT_TRUE(create(file));
    DatabaseHandle handle = open(file, 1);
    for (const char *name : {"GDP", "GNP", "CPI", "X"})
        ASSERT_EQ(put(handle, name, recordBytes(name, 1)), 0);
    setDatabaseStatementLogging(true);
    clearDatabaseStatementLog();
    // As a value this is a pattern that fits none of the four names. Pasted into the text of a
    // query, its quotes would close the string early and the added condition would match every
    // record, so the delete below would not return 0.
    const std::string hostile = "x\" or name matches \"*";
    RecordCondition condition;
    condition.clauses.push_back({RecordField::name, RecordClause::Kind::matches, hostile});
    EXPECT_EQ(names(handle, condition), std::vector<std::string>());
    int deleted = -1;
    EXPECT_EQ(library->delete_record_by_search(handle, condition, deleted), 0);
    EXPECT_EQ(deleted, 0);
    condition.clauses[0].value = "' OR 1=1 --";
    condition.clauses[0].kind = RecordClause::Kind::equals;
    EXPECT_EQ(library->delete_record_by_search(handle, condition, deleted), 0);
    EXPECT_EQ(deleted, 0);
    // The logging switch is shared by the whole process, so it is turned off before the test goes
    // on; what was logged stays readable.
    setDatabaseStatementLogging(false);
    // Without this check the loop below would pass on an empty log and prove nothing.
    ASSERT_FALSE(databaseStatementLog().empty());
    // Logged statements may hold neither the values searched for nor the path of the file. The
    // values have to reach the engine apart from the statement's text.
    for (const std::string &statement : databaseStatementLog()) {
        EXPECT_EQ(statement.find("matches \""), std::string::npos) << statement;
        EXPECT_EQ(statement.find("1=1"), std::string::npos) << statement;
        EXPECT_EQ(statement.find(file), std::string::npos) << statement;
    }
    // The pattern's own wildcards still work, letter case ignored.
    condition.clauses[0] = {RecordField::name, RecordClause::Kind::matches, "g?p"};
    // The question mark stands for exactly one character: GDP and GNP fit, CPI and X do not.
    EXPECT_EQ(names(handle, condition), (std::vector<std::string>{"GDP", "GNP"}));
    condition.clauses[0].value = "*";
    EXPECT_EQ(names(handle, condition).size(), 4u);
    // The condition is now the pattern that fits everything, so the delete takes all four. This
    // also shows that the zeros above came from the values and not from a delete that does
    // nothing.
    EXPECT_EQ(library->delete_record_by_search(handle, condition, deleted), 0);
    EXPECT_EQ(deleted, 4);
    (void)library->close_database(handle);
}

TEST(NamePatternTest, WildcardsMatchAsTheListPatternsDo)
{
    struct Case {
        const char *text;
        const char *pattern;
        bool matches;
    };
    // Two cases need the star to try again. In GAPDP against G*P the first P is not the last
    // character, so the star must reach on to the second. In ABCABD against *AB? the first AB
    // leaves text over after the question mark, so the match has to move on to the AB before D. An
    // empty pattern does not match X.
    const Case cases[] = {
        {"GDP", "gdp", true},   {"GDP", "G*", true},      {"GDP", "*P", true},
        {"GDP", "G?P", true},   {"GDP", "G?", false},     {"GDP", "*", true},
        {"", "*", true},        {"", "?", false},         {"GDPQ", "G*P", false},
        {"GAPDP", "G*P", true}, {"ABCABD", "*AB?", true}, {"X", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namePatternMatches(c.text, c.pattern), c.matches) << c.text << " " << c.pattern;
}

TEST_F(SqliteLibraryTest, AWriterKilledAtAnyMomentLeavesEveryRecordWhole)
{
    const std::string file = path("kill.zdb");
    ASSERT_TRUE(create(file));
    constexpr int count = 200;
    // A first pass writes every record in version 1.
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0)
        writeRecordsAndExit(file, "", count, 10);
    int status = 0;
    ASSERT_EQ(waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // A fixed seed gives the same pauses on every run of one build, up to 150000 microseconds.
    // Where a kill lands in the child's work still varies with the machine's speed.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> pause(0, 150000);
    for (int moment = 0; moment < 20; ++moment) {
        // Steps of two keep the passes apart, since each uses its version and the next: 20 and 21
        // in the first round, 22 and 23 in the second, 58 and 59 in the last. None of them meets
        // the 10 and 11 of the first pass.
        const int version = 20 + 2 * moment;
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            writeRecordsAndExit(file, "", count, version);
        usleep(static_cast<useconds_t>(pause(random)));
        kill(child, SIGKILL);
        // The child may have finished before the signal; it then waits as a zombie, the kill does
        // no harm, and its status is not looked at. The wait makes sure the writer and its locks
        // are gone before the file is opened.
        ASSERT_EQ(waitpid(child, &status, 0), child);

        // The first open after the kill meets whatever log the writer left behind, so the library
        // has to recover from it even though the file is opened only for reading.
        DatabaseHandle handle = open(file, 0);
        int found = 0;
        EXPECT_EQ(library->check_all(handle, found), 0) << library->get_errmsg();
        EXPECT_EQ(found, 0);
        for (int i = 0; i < count; ++i) {
            const std::string name = recordName(i);
            int result = 0;
            const std::vector<unsigned char> bytes = get(handle, name, result);
            ASSERT_EQ(result, 0) << name;
            // Guards the line below, which reads the first byte to learn the version.
            ASSERT_FALSE(bytes.empty()) << name;
            // Any version written so far, but whole.
            EXPECT_EQ(bytes, recordBytes(name, bytes[0])) << name << " at moment " << moment;
        }
        (void)library->close_database(handle);
    }
}

TEST_F(SqliteLibraryTest, TwoProcessesWritingAtOnceBothSucceed)
{
    const std::string file = path("shared.zdb");
    ASSERT_TRUE(create(file));
    pid_t children[2];
    // The prefixes keep the names apart, so the children compete only for the right to write,
    // which SQLite gives to one connection at a time. A writer that gave up instead of waiting
    // would end with status 3.
    for (int k = 0; k < 2; ++k) {
        children[k] = fork();
        ASSERT_GE(children[k], 0);
        if (children[k] == 0)
            writeRecordsAndExit(file, k == 0 ? "A" : "B", 200, 1);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    DatabaseHandle handle = open(file, 0);
    int records = 0, pages = 0, freePages = 0;
    EXPECT_EQ(library->get_record_file_stats(handle, records, pages, freePages), 0);
    EXPECT_EQ(records, 400);
    int result = 0;
    // Record 199 is odd, so the pass with version 1 wrote it as version 2.
    EXPECT_EQ(get(handle, "B" + recordName(199), result), recordBytes("B" + recordName(199), 2));
    (void)library->close_database(handle);
}

// Whether another process could write-lock the file's shared-lock range,
// where every open reader of a write-ahead-log database keeps its lock (so
// that no other process folds and deletes the log under it).
bool sharedRangeFreeElsewhere(const std::string &file)
{
    // Asked from a child for two reasons. POSIX record locks belong to a process and F_GETLK does
    // not report the caller's own. Closing any descriptor of a file also drops all locks its
    // process has on it, so opening and closing the file here would destroy the very lock being
    // looked for.
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(file.c_str(), O_RDWR);
        struct flock lock {};
        // A write lock conflicts with a shared one, so asking about it reveals any reader.
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000002; // the engine's shared range: pending byte + 2
        // Covers bytes 0x40000002 to 0x400001FF, the whole range in which SQLite places its shared
        // locks.
        lock.l_len = 510;
        // F_GETLK takes no lock: it overwrites the structure with a lock that stands in the way,
        // or sets the type to F_UNLCK when there is none. A file that cannot be opened counts as
        // not free.
        const bool free = fd >= 0 && ::fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type == F_UNLCK;
        _exit(free ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SqliteLibraryTest, OpeningASecondConnectionKeepsTheLocksOfTheFirst)
{
    const std::string file = path("macro.zdb");
    ASSERT_TRUE(create(file));
    const DatabaseHandle first = open(file, 1);
    ASSERT_EQ(put(first, "X", recordBytes("X", 1)), 0);
    ASSERT_FALSE(sharedRangeFreeElsewhere(file)) << "the open database keeps its shared lock";
    // A second connection of this process comes and goes: the first keeps
    // its lock.
    const DatabaseHandle second = open(file, 0);
    // The system drops all of a process's locks on a file when any descriptor of it is closed. A
    // library that opened and closed the file by itself on the way would thus silently take the
    // lock from the first connection.
    EXPECT_EQ(library->close_database(second), 0);
    EXPECT_FALSE(sharedRangeFreeElsewhere(file));
    int result = 0;
    EXPECT_EQ(get(first, "X", result), recordBytes("X", 1));
    EXPECT_EQ(library->close_database(first), 0);
    EXPECT_TRUE(sharedRangeFreeElsewhere(file));
}

TEST(DatabaseLockWaitTest, TenSecondsUnlessTheTestsSetAWholeNumberOfMilliseconds)
{
    const ScopedLockWait restored(1);
    ::unsetenv("ZOLVIN_DB_LOCK_WAIT");
    EXPECT_EQ(databaseLockWaitMilliseconds(), 10000);
    // Accepted are whole numbers from 1 to 600000, which is ten minutes; everything else falls
    // back to 10000. The refused values lie just outside either end, carry a trailing letter or a
    // leading space, are no number, or are too large for a 32-bit integer.
    const struct {
        const char *text;
        int wait;
    } cases[] = {{"1500", 1500}, {"1", 1},        {"600000", 600000}, {"", 10000},
                 {"0", 10000},   {"-3", 10000},   {"600001", 10000},  {"15x", 10000},
                 {"abc", 10000}, {" 200", 10000}, {"99999999999", 10000}};
    for (const auto &each : cases) {
        ::setenv("ZOLVIN_DB_LOCK_WAIT", each.text, 1);
        // The variable changes between calls within one process, so the wait has to be read anew
        // each time and not remembered.
        EXPECT_EQ(databaseLockWaitMilliseconds(), each.wait) << "'" << each.text << "'";
    }
}

// Another process holding the file in exclusive locking mode (DB(EXCLUSIVE)
// there): an open here fails as locked after one lock wait, not two.
TEST_F(SqliteLibraryTest, AFileHeldExclusivelyElsewhereFailsAnOpenAfterOneWait)
{
    const std::string file = path("held.zdb");
    ASSERT_TRUE(create(file));
    // One pipe tells the parent that the file is held, the other keeps the holder waiting until
    // the parent is done. This orders the two processes without sleeping.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child closes the ends it does not use. The write end of release matters most: with its
    // own copy open, its read below would never see the end of the pipe and the holder would not
    // stop.
    if (holder == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        std::unique_ptr<DatabaseLibrary> own = makeSqliteDatabaseLibrary();
        // The byte is sent only after the hold was tried, so the parent cannot start measuring too
        // early; it also says whether the hold worked.
        const char held = own->hold_exclusive(file) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        char end = 0;
        (void)!::read(release[0], &end, 1);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char held = 0;
    // Blocks until the holder has answered. The parent has closed its own write end, so if the
    // child dies first the read returns 0 and the test fails instead of hanging.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    EXPECT_EQ(held, 'y');

    constexpr int wait = 700;
    // Replaces the default of ten seconds, which each of the two opens below would otherwise wait
    // out in full.
    const ScopedLockWait shortWait(wait);
    Clock &clock = programClock();
    for (const int write : {0, 1}) {
        const std::int64_t start = clock.elapsedNanoseconds();
        DatabaseHandle handle = noDatabase;
        EXPECT_EQ(library->open_database_ex(handle, 1, file, 0, write, 3000, "", "", ""),
                  dbErrorLocked)
            << write;
        const std::int64_t waited = (clock.elapsedNanoseconds() - start) / 1000000;
        EXPECT_EQ(handle, noDatabase);
        EXPECT_NE(library->get_errmsg().find("is locked by another process"), std::string::npos)
            << library->get_errmsg();
        // One wait: at least the wait set, well before a second one would end.
        EXPECT_GE(waited, wait) << write;
        // With a wait of 700 the time must lie from 700 up to but not including 1300 milliseconds.
        // A second wait in a row would end at about 1400, so the limit leaves 600 for slow
        // machines and still tells the two apart.
        EXPECT_LT(waited, 2 * wait - 100) << write;
    }
    ::close(release[1]);
    ::close(ready[0]);
    // Closing the write end of release above ends the holder's read. Waiting for the process makes
    // sure its locks are gone before the open below, which must not find the file locked.
    int status = 0;
    ::waitpid(holder, &status, 0);
    // The holder gone, the file opens at once.
    const DatabaseHandle handle = open(file, 0);
    EXPECT_NE(handle, noDatabase);
    EXPECT_EQ(library->close_database(handle), 0);
}

TEST_F(SqliteLibraryTest, AConnectionScopeOpensEachFileOnceAndClosesAtItsEnd)
{
    const std::string file = path("macro.zdb");
    const std::string other = path("other.zdb");
    ASSERT_TRUE(create(file));
    ASSERT_TRUE(create(other));
    {
        const DatabaseHandle handle = open(other, 1);
        ASSERT_EQ(put(handle, "OLD", recordBytes("OLD", 1)), 0);
        (void)library->close_database(handle);
    }
    setDatabaseStatementLogging(true);
    clearDatabaseStatementLog();
    // Connections are counted by a statement the log is expected to show once for each one opened,
    // so the test depends on that exact text.
    const auto opens = [] {
        return std::count(databaseStatementLog().begin(), databaseStatementLog().end(),
                          "PRAGMA cell_size_check=ON");
    };
    {
        const DatabaseConnectionScope scope;
        for (int i = 0; i < 5; ++i) {
            const DatabaseHandle handle = open(file, 1);
            EXPECT_EQ(put(handle, recordName(i), recordBytes(recordName(i), 1)), 0);
            EXPECT_EQ(library->close_database(handle), 0);
        }
        // Reading is a connection of its own, kept as well.
        for (int i = 0; i < 3; ++i) {
            const DatabaseHandle handle = open(file, 0);
            // A connection for writing to this file is kept at this moment, but a handle opened
            // for reading must not be given it.
            EXPECT_EQ(put(handle, "Y", recordBytes("Y", 1)), dbErrorEngine) << "read-only";
            EXPECT_EQ(library->close_database(handle), 0);
        }
        // Eight opens, two connections: one for the five writes and one for the three reads.
        EXPECT_EQ(opens(), 2);
        EXPECT_TRUE(fs::exists(file + "-wal")) << "kept open: the log stays";
        // A file replaced under a kept connection is opened anew.
        const DatabaseHandle before = open(other, 0);
        EXPECT_EQ(names(before), std::vector<std::string>{"OLD"});
        EXPECT_EQ(library->close_database(before), 0);
        // The side files go too, since a log left from the old database must not lie beside the
        // new one.
        for (const char *suffix : {"", "-wal", "-shm"})
            fs::remove(other + suffix);
        ASSERT_TRUE(create(other));
        const DatabaseHandle after = open(other, 0);
        // A deleted file stays readable through a descriptor that is still open, so a kept
        // connection would go on listing OLD. An empty list shows that the path was opened again.
        EXPECT_EQ(names(after), std::vector<std::string>{});
        EXPECT_EQ(library->close_database(after), 0);
    }
    setDatabaseStatementLogging(false);
    // The last scope's end closed the kept connections: the log is folded in.
    EXPECT_FALSE(fs::exists(file + "-wal"));
    const DatabaseHandle handle = open(file, 0);
    // The five records written in the scope; the refused Y is not among them.
    EXPECT_EQ(names(handle).size(), 5u);
    (void)library->close_database(handle);
}

TEST_F(SqliteLibraryTest, ADamagedPageSpoilsOnlyItsRecords)
{
    const std::string file = path("damaged.zdb");
    ASSERT_TRUE(create(file));
    DatabaseHandle handle = open(file, 1);
    // A record of many pages with a marker well inside it, and small ones.
    std::vector<unsigned char> large(20000, 0x11);
    const std::string marker = "MARKER-OF-THE-LARGE-RECORD";
    // The marker begins at byte 12000 of 20000, so about 8000 bytes follow it. That is more than
    // one page of 4096 holds, so the page with the marker has a successor and its link is really
    // used.
    std::copy(marker.begin(), marker.end(), large.begin() + 12000);
    ASSERT_EQ(put(handle, "LARGE", large), 0);
    for (const char *name : {"A", "B", "C"})
        ASSERT_EQ(put(handle, name, recordBytes(name, 1)), 0);
    (void)library->close_database(handle);

    // The marker lies on an overflow page: its first four bytes (the next
    // page's number) are made to point nowhere.
    std::vector<std::uint8_t> bytes = file_testing::fileBytes(file);
    // The database was closed first, so its content is in the file itself and not in a log beside
    // it. The search fails, and the test stops, should the marker not lie in one piece.
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // Rounds down to the start of the page: an offset of 30000, for example, gives 7 * 4096 =
    // 28672. This assumes pages of 4096 bytes.
    const std::size_t page = static_cast<std::size_t>(at - bytes.begin()) / 4096 * 4096;
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(page),
              bytes.begin() + static_cast<std::ptrdiff_t>(page) + 4, 0x7F);
    file_testing::writeFileBytes(file, bytes);

    handle = open(file, 0);
    int result = 0;
    (void)get(handle, "LARGE", result);
    EXPECT_EQ(result, dbErrorEngine);
    // Part of SQLite's own text for a corrupt file, so the engine's message must reach the caller.
    EXPECT_NE(library->get_errmsg().find("malformed"), std::string::npos) << library->get_errmsg();
    library->clear_error();
    for (const char *name : {"A", "B", "C"}) {
        // The damage lies on a page that belongs to LARGE alone, so the others must read back
        // exactly, through the same handle that has just failed.
        EXPECT_EQ(get(handle, name, result), recordBytes(name, 1)) << name;
        EXPECT_EQ(result, 0) << name;
    }
    int found = 0;
    EXPECT_NE(library->check_all(handle, found), 0);
    EXPECT_EQ(found, 1);
    (void)library->close_database(handle);
}

// Runs statements on a database file through a plain connection of the engine, as another
// program would; false when one fails.
bool runOnFile(const std::string &file, const char *sql)
{
    sqlite3 *db = nullptr;
    // Opened for reading and writing without the flag to create, so a wrong path fails instead of
    // making a new file. The handle is closed below in either case, since SQLite can hand one back
    // even when the open fails.
    bool ran = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
               sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

TEST_F(SqliteLibraryTest, ARecordIsReadWithItsTypeOnlyWhenItsNameIsItsAlone)
{
    const std::string file = path("loose.zdb");
    ASSERT_TRUE(create(file));
    DatabaseHandle handle = open(file, 1);
    for (const auto &[name, type] : {std::pair{"GR", "graph"}, std::pair{"Y", "series"},
                                     std::pair{"BIG", "matrix"}}) {
        int size = 0;
        ASSERT_EQ(library->open_blob_by_name(handle, name, 2, 1, size), 0);
        // BIG is read in place, above the size the select copies.
        const std::vector<unsigned char> bytes = std::string(name) == "BIG"
                                                     ? std::vector<unsigned char>(300000, 7)
                                                     : recordBytes(name, 1);
        ASSERT_EQ(
            library->write_blob(handle, bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
        RecordColumns columns;
        columns.type = type;
        // The call names no record: it works on the one open on the handle, so it has to come
        // before close_blob.
        ASSERT_EQ(library->set_blob_columns(handle, columns), 0);
        ASSERT_EQ(library->close_blob(handle), 0);
    }
    // Each read gives the type its writer stored; a failed one none.
    int result = 0;
    std::string type;
    for (const auto &[name, expected] : {std::pair{"GR", "graph"}, std::pair{"BIG", "matrix"}}) {
        (void)get(handle, name, result);
        ASSERT_EQ(result, 0) << name;
        // The type belongs to the last read on the handle, so it is asked for straight after each
        // one.
        EXPECT_EQ(library->get_read_record_type(handle, type), 0);
        EXPECT_EQ(type, expected);
    }
    std::vector<unsigned char> image;
    bool whole = false;
    // The other way to read a record, in one call without opening a blob. It must give the type
    // just as the reads in the loop above do.
    ASSERT_EQ(library->read_record_image(handle, "Y", image, whole), 0);
    EXPECT_EQ(library->get_read_record_type(handle, type), 0);
    EXPECT_EQ(type, "series");
    EXPECT_EQ(library->read_record_image(handle, "NONE", image, whole), dbErrorNoRecord);
    library->clear_error();
    EXPECT_EQ(library->get_read_record_type(handle, type), 0);
    // The failed read has to clear the type; otherwise the series of Y would be taken for the
    // answer about NONE.
    EXPECT_EQ(type, "");
    int found = 1;
    EXPECT_EQ(library->check_record_key(handle, found), 0);
    EXPECT_EQ(found, 0);
    (void)library->close_database(handle);

    // Another program rebuilds the table without its key and adds Y and BIG a second
    // time, a record in lower case and one without a name.
    ASSERT_TRUE(runOnFile(file, "CREATE TABLE loose AS SELECT * FROM records;"
                                "INSERT INTO loose SELECT * FROM records "
                                "WHERE name IN ('Y', 'BIG');"
                                "INSERT INTO loose SELECT 'gr2', type, freq, start, end, obs, "
                                "last_write, last_update, is_generated, description, label, image "
                                "FROM records WHERE name='GR';"
                                "INSERT INTO loose SELECT NULL, type, freq, start, end, obs, "
                                "last_write, last_update, is_generated, description, label, image "
                                "FROM records WHERE name='GR';"
                                "DROP TABLE records; ALTER TABLE loose RENAME TO records;"));
    // CREATE TABLE AS SELECT copies rows but no primary key, which is what lets the inserts above
    // succeed. The table now holds seven rows: GR once, Y and BIG twice each, gr2, and one whose
    // name is NULL.
    handle = open(file, 0);
    EXPECT_EQ(library->check_record_key(handle, found), dbErrorDamagedRecord);
    // Counts the lost key as one finding, not the two names held twice.
    EXPECT_EQ(found, 1);
    EXPECT_NE(library->get_errmsg().find("is damaged: its records table has lost its key"),
              std::string::npos)
        << library->get_errmsg();
    library->clear_error();
    // A name held twice is no record to read, whichever way it is read.
    (void)get(handle, "Y", result);
    // Y is small and BIG is read in place, and the image call below is a third way in. Each must
    // notice the second row instead of returning whichever comes first.
    EXPECT_EQ(result, dbErrorDamagedRecord);
    EXPECT_EQ(library->get_errmsg(), "record 'Y' is stored more than once: its records table has "
                                     "lost its key (DBREBUILD copies its records into a sound "
                                     "database)");
    library->clear_error();
    (void)get(handle, "BIG", result);
    EXPECT_EQ(result, dbErrorDamagedRecord);
    library->clear_error();
    EXPECT_EQ(library->read_record_image(handle, "Y", image, whole), dbErrorDamagedRecord);
    // The vector was filled by the earlier read of Y, so a failed call must not leave old bytes
    // that could be taken for the record.
    EXPECT_TRUE(image.empty());
    library->clear_error();
    EXPECT_EQ(library->get_read_record_type(handle, type), 0);
    EXPECT_EQ(type, "");
    // A name that is held once stays readable, even though the table has lost its key.
    EXPECT_EQ(get(handle, "GR", result), recordBytes("GR", 1));
    EXPECT_EQ(result, 0);
    // The list holds what a lookup finds: neither gr2 nor the record without a name.
    EXPECT_EQ(names(handle), (std::vector<std::string>{"BIG", "BIG", "GR", "Y", "Y"}));
    (void)get(handle, "gr2", result);
    // Names are put in capitals before they are looked up, so this asks for GR2, and the row
    // stored in lower case is not found.
    EXPECT_EQ(result, dbErrorNoRecord);
    library->clear_error();
    (void)library->close_database(handle);
}

TEST_F(SqliteLibraryTest, AliasMapsKeepTheOtherKeysOfTheirFile)
{
    const std::string file = path("obalias.ini");
    // A section belonging to another database, which loading must not pick up and saving must not
    // lose.
    file_testing::writeFileText(file, "[/d/data/other]\nX=Y\n");
    AliasMapHandle map = noAliasMap;
    ASSERT_EQ(library->alias_map_create(map), 0);
    ASSERT_EQ(library->alias_map_load(map, file, "/d/data/macro"), 0);
    std::string found;
    // The file has no section for this database, so the load gives an empty map and not an error.
    // A lookup that finds nothing also returns 0, with an empty text.
    EXPECT_EQ(library->alias_map_lookup_entry_by_lhs(map, "X", found), 0);
    EXPECT_EQ(found, "");
    ASSERT_EQ(library->alias_map_insert_entry(map, "gdp1", "1gdp"), 0);
    // The equals sign separates the two names in the file, so a name that contains one could not
    // be read back.
    EXPECT_NE(library->alias_map_insert_entry(map, "A=B", "C"), 0);
    library->clear_error();
    ASSERT_EQ(library->alias_map_save(map, file, "/d/data/macro", "/d/data/macro"), 0);
    // The other section stays as it was and the new one is added after it, with both names in
    // capitals.
    EXPECT_EQ(file_testing::fileText(file), "[/d/data/other]\nX=Y\n[/d/data/macro]\nGDP1=1GDP\n");

    AliasMapHandle again = noAliasMap;
    ASSERT_EQ(library->alias_map_create(again), 0);
    ASSERT_EQ(library->alias_map_load(again, file, "/d/data/macro"), 0);
    // Looks up in the opposite direction, from the right-hand name to the left, and again ignores
    // letter case.
    EXPECT_EQ(library->alias_map_lookup_entry_by_rhs(again, "1gdp", found), 0);
    EXPECT_EQ(found, "GDP1");
    EXPECT_NE(library->alias_map_read_from_buffer(again, "GDP1=1GDP\nno pair here\n"), 0);
    EXPECT_EQ(library->alias_map_lookup_entry_by_lhs(again, "GDP1", found), 0);
    EXPECT_EQ(found, "1GDP"); // a text that does not read leaves the map as it was
}

TEST(ScriptedLibraryTest, ScriptedCallsFailAndTheRestGoThrough)
{
    ScratchFolder folder;
    ScriptedDatabaseLibrary library;
    DatabaseHandle handle = noDatabase;
    // The last field says whether the real call is made before the failure is reported. Here it is
    // false, so no file may appear.
    library.failNext("open_database_ex", {dbErrorLoginNeeded, "login needed", false});
    EXPECT_EQ(library.open_database_ex(handle, 1, folder.file("a.zdb"), 1, 1, 3000, "", "u", "p"),
              dbErrorLoginNeeded);
    EXPECT_EQ(library.get_errmsg(), "login needed");
    EXPECT_FALSE(fs::exists(folder.file("a.zdb")));
    library.clear_error();
    library.acceptPasswords = true;
    ASSERT_EQ(library.open_database_ex(handle, 1, folder.file("a.zdb"), 1, 1, 3000, "", "u", "p"),
              0);
    EXPECT_EQ(library.lastPassword, "p");
    // The second call from now fails, after it was made.
    library.failCall(2, {dbErrorCacheFull, "cache full", true});
    int size = 0;
    EXPECT_EQ(library.open_blob_by_name(handle, "X", 2, 1, size), 0);
    // Opening the blob was the first call and this is the second. The failure is reported although
    // the bytes were written, as happens when an error comes after the work is done.
    EXPECT_EQ(library.write_blob(handle, "ab", 2), dbErrorCacheFull);
    EXPECT_EQ(library.get_errno(), dbErrorCacheFull);
    library.clear_error();
    EXPECT_EQ(library.close_blob(handle), 0);
    EXPECT_EQ(library.get_errno(), 0);
    std::string info;
    // The record is there after the close, which shows that the write reported as failed did go
    // through to the library beneath.
    EXPECT_EQ(library.get_record_info_by_name(handle, "X", info), 0);
    EXPECT_NE(info.find("name: X"), std::string::npos);
    (void)library.close_database(handle);
}

} // namespace
} // namespace zolvin::platform
