// database_maintenance_test.cpp: whole-file operations checked with the sqlite3 shell: packing
// frees every page, copies and rebuilds hold every readable record, renames and removals take
// the companions along and wait for another process's write lock, and an operation killed at
// any moment leaves the source whole and the target whole or absent.
#include "platform/dbase/database_maintenance.h"

#include "platform/dbase/database_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zolvin::platform {
namespace {

namespace fs = std::filesystem;

// The bytes of a record: a function of its name and length.
std::vector<unsigned char> recordImage(const std::string &name, std::size_t length)
{
    // The bytes are made afresh on both sides: makeDatabase writes them and wholeWithRecords
    // computes them again to compare. The hash value may differ from one build or run to another,
    // so images are compared only within one run and not kept as fixed data.
    std::vector<unsigned char> bytes(length);
    std::uint32_t state = static_cast<std::uint32_t>(std::hash<std::string>{}(name));
    for (unsigned char &byte : bytes) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence is well defined for any seed.
        state = state * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods, which could hide a misplaced block.
        byte = static_cast<unsigned char>(state >> 24);
    }
    return bytes;
}

// Googletest builds a new fixture for each test, so each one starts with its own folder and
// library. The helpers write through the library but judge results mostly through the sqlite3
// shell, a second reader that does not share the library's own view of the file.
class DatabaseMaintenanceTest : public ::testing::Test {
protected:
    void SetUp() override { library = makeSqliteDatabaseLibrary(); }

    std::string path(const char *name) const { return folder.file(name); }
    // A database of count records R0... of the length each.
    void makeDatabase(const std::string &file, int count, std::size_t length = 3000)
    {
        // The ASSERT macros need a function returning void. A failure here leaves only this
        // helper: the calling test goes on, and its later checks then report the incomplete file.
        DatabaseHandle handle = noDatabase;
        // The two flags after the path are 1, 1 here where the file is made, 0, 1 where
        // deleteRecordsFrom changes an existing one, and 0, 0 where wholeWithRecords only reads.
        ASSERT_EQ(library->open_database_ex(handle, 1, file, 1, 1, 3000, "", "", ""), 0);
        for (int i = 0; i < count; ++i) {
            const std::string name = "R" + std::to_string(i);
            const std::vector<unsigned char> bytes = recordImage(name, length);
            int size = 0;
            ASSERT_EQ(library->open_blob_by_name(handle, name, 1, 1, size), 0);
            ASSERT_EQ(library->write_blob(handle, bytes.data(),
                                          static_cast<std::int64_t>(bytes.size())),
                      0);
            // The blob calls take the database handle and no handle of their own, so each blob is
            // closed before the next is opened on the same handle.
            ASSERT_EQ(library->close_blob(handle), 0);
        }
        ASSERT_EQ(library->close_database(handle), 0);
    }
    // What the shell answers to the statement on the file, trimmed.
    static std::string shell(const std::string &file, const std::string &sql)
    {
        // A failing status is recorded with EXPECT, since ASSERT cannot be used in a function that
        // returns a value; the answer is still returned. Only newlines at the end are trimmed, so
        // an answer of several lines keeps those between them.
        int status = 0;
        std::string answer = runSqliteShell(file, sql, status);
        EXPECT_EQ(status, 0) << sql;
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    // Whether the file passes the shell's integrity check and holds every
    // record R0... whole.
    static bool wholeWithRecords(const std::string &file, int count, std::size_t length)
    {
        // The checks go from structure to count to content. The count is needed beside the loop
        // below, which looks up only the expected names and would not notice an extra record.
        if (shell(file, "PRAGMA integrity_check;") != "ok")
            return false;
        if (shell(file, "SELECT count(*) FROM records;") != std::to_string(count))
            return false;
        // The function is static and so cannot use the fixture's library; it opens the file
        // through an instance of its own.
        std::unique_ptr<DatabaseLibrary> reader = makeSqliteDatabaseLibrary();
        DatabaseHandle handle = noDatabase;
        if (reader->open_database_ex(handle, 1, file, 0, 0, 3000, "", "", "") != 0)
            return false;
        bool whole = true;
        for (int i = 0; i < count && whole; ++i) {
            const std::string name = "R" + std::to_string(i);
            int size = 0;
            std::vector<unsigned char> bytes(length);
            std::int64_t read = 0;
            // The order of the conditions matters: the stored size is compared with length before
            // the read, because the buffer holds exactly length bytes and read_blob is given the
            // stored size.
            whole = reader->open_blob_by_name(handle, name, 0, 0, size) == 0 &&
                    static_cast<std::size_t>(size) == length &&
                    reader->read_blob(handle, bytes.data(), size, read) == 0 &&
                    bytes == recordImage(name, length);
            (void)reader->close_blob(handle);
        }
        (void)reader->close_database(handle);
        return whole;
    }
    // The names in the folder.
    std::vector<std::string> filesInFolder() const
    {
        // Directory iteration has no defined order, so the names are sorted to compare with a
        // literal list. Folders below this one are not entered, only named.
        std::vector<std::string> names;
        for (const auto &item : fs::directory_iterator(folder.path()))
            names.push_back(item.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void deleteRecordsFrom(const std::string &file, const std::string &pattern)
    {
        DatabaseHandle handle = noDatabase;
        ASSERT_EQ(library->open_database_ex(handle, 1, file, 0, 1, 3000, "", "", ""), 0);
        RecordCondition condition;
        // The pattern applies to the whole name with * for any run of characters: "R1*" takes R1
        // and R10 to R19, and "R*1" takes the names ending in 1.
        condition.clauses.push_back({RecordField::name, RecordClause::Kind::matches, pattern});
        int deleted = 0;
        ASSERT_EQ(library->delete_record_by_search(handle, condition, deleted), 0);
        ASSERT_EQ(library->close_database(handle), 0);
    }

    // Members are destroyed in reverse order, so the library goes before the folder that holds its
    // files.
    ScratchFolder folder;
    std::unique_ptr<DatabaseLibrary> library;
};

TEST_F(DatabaseMaintenanceTest, PackFreesEveryPageAndKeepsTheRecords)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    const std::string file = path("pack.zdb");
    makeDatabase(file, 40);
    deleteRecordsFrom(file, "R1*");
    // Free pages must exist before packing, or the zero expected afterwards would prove nothing.
    ASSERT_NE(shell(file, "PRAGMA freelist_count;"), "0");
    ASSERT_TRUE(packDatabaseFile(file));
    EXPECT_EQ(shell(file, "PRAGMA freelist_count;"), "0");
    EXPECT_EQ(shell(file, "SELECT count(*) FROM records WHERE name LIKE 'R1%';"), "0");
    // Of R0 to R39 the pattern removed R1 and R10 to R19, eleven records, which leaves 29.
    EXPECT_EQ(shell(file, "SELECT count(*) FROM records;"), "29");
    EXPECT_EQ(shell(file, "PRAGMA integrity_check;"), "ok");

    // A missing file and a file that is no database are told apart by their error numbers.
    const MaintenanceResult missing = packDatabaseFile(path("none.zdb"));
    EXPECT_EQ(missing.error, dbErrorNoFile);
    file_testing::writeFileBytes(path("text.zdb"), {'n', 'o'});
    EXPECT_EQ(packDatabaseFile(path("text.zdb")).error, dbErrorNotDatabase);
}

TEST_F(DatabaseMaintenanceTest, CopiesReplaceOnlyWhenAskedAndKeepTheSourceMode)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    const std::string source = path("source.zdb");
    const std::string target = path("target.zdb");
    makeDatabase(source, 10);
    // The target differs from the source in both count and record length, so a check for one set
    // of records cannot pass on the other.
    makeDatabase(target, 3, 500);
    const MaintenanceResult refused = copyDatabaseFile(source, target, false);
    EXPECT_EQ(refused.error, dbErrorExists);
    EXPECT_TRUE(wholeWithRecords(target, 3, 500));

    ASSERT_TRUE(copyDatabaseFile(source, target, true));
    EXPECT_TRUE(wholeWithRecords(target, 10, 3000));
    // WAL mode is stored in the database file itself, so a new connection from the shell sees what
    // the copy carries.
    EXPECT_EQ(shell(target, "PRAGMA journal_mode;"), "wal");
    ASSERT_TRUE(copyDatabaseFile(source, path("fresh.zdb"), false));
    EXPECT_TRUE(wholeWithRecords(path("fresh.zdb"), 10, 3000));
    EXPECT_TRUE(wholeWithRecords(source, 10, 3000));
    // Nothing is left beside the files but the databases.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"fresh.zdb", "source.zdb", "target.zdb"}));
}

TEST_F(DatabaseMaintenanceTest, RenameAndRemoveTakeTheCompanionsAlong)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    fs::create_directory(path("Data"));
    const std::string old = path("Data/Old.zdb");
    makeDatabase(old, 5);
    // A reader leaves the companions behind while it is open.
    int status = 0;
    (void)runSqliteShell(old, "SELECT count(*) FROM records;", status);
    ASSERT_TRUE(renameDatabaseFile(old, path("Data/New.zdb")));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(old + "-wal"));
    EXPECT_FALSE(fs::exists(old + "-shm"));
    EXPECT_TRUE(wholeWithRecords(path("Data/New.zdb"), 5, 3000));

    // The old name is free again after the rename, so a second database can take it and collide
    // with New.zdb. Its two records against five show that the refused rename touched neither
    // file.
    makeDatabase(old, 2);
    EXPECT_EQ(renameDatabaseFile(old, path("Data/New.zdb")).error, dbErrorExists);
    EXPECT_TRUE(wholeWithRecords(old, 2, 3000));
    EXPECT_TRUE(wholeWithRecords(path("Data/New.zdb"), 5, 3000));

    ASSERT_TRUE(removeDatabaseFile(old));
    ASSERT_TRUE(removeDatabaseFile(path("Data/New.zdb")));
    // An empty folder proves more than two missing databases: no -wal, -shm or temporary file
    // stayed behind either.
    EXPECT_TRUE(fs::is_empty(path("Data")));
    EXPECT_EQ(removeDatabaseFile(old).error, dbErrorNoFile);
}

TEST_F(DatabaseMaintenanceTest, AnotherProcessWritingKeepsRenameAndRemoveOff)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    const std::string file = path("busy.zdb");
    makeDatabase(file, 4);
    {
        SqliteShellSession writer(file);
        ASSERT_TRUE(writer.started());
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first change. The shell
        // prints "held" only after working through the lines before it, so reading that word makes
        // sure the lock is in place before the operations are tried.
        writer.send("BEGIN IMMEDIATE;\nDELETE FROM records WHERE name='R0';\n.print held\n");
        ASSERT_EQ(writer.readLine(), "held");
        // A wait of 300 milliseconds keeps the three refusals short while the writer holds its
        // lock throughout.
        EXPECT_EQ(renameDatabaseFile(file, path("moved.zdb"), 300).error, dbErrorLocked);
        EXPECT_EQ(removeDatabaseFile(file, 300).error, dbErrorLocked);
        EXPECT_EQ(repairDatabaseFile(file, 300).error, dbErrorLocked);
        // The rollback brings R0 back, which is why four records are expected below. The block
        // ends the session before the file is examined.
        writer.send("ROLLBACK;\n.quit\n");
    }
    EXPECT_FALSE(fs::exists(path("moved.zdb")));
    EXPECT_TRUE(wholeWithRecords(file, 4, 3000));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"busy.zdb"});
}

TEST_F(DatabaseMaintenanceTest, RebuildAndRepairCopyEveryReadableRecord)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    const std::string file = path("damaged.zdb");
    makeDatabase(file, 3, 500);
    {
        // A record of many pages with a marker well inside it.
        DatabaseHandle handle = noDatabase;
        ASSERT_EQ(library->open_database_ex(handle, 1, file, 0, 1, 3000, "", "", ""), 0);
        // At 20000 bytes the record cannot fit in one page of 4096, so SQLite stores it in a chain
        // of overflow pages. The marker at 12000 has about 8000 bytes after it, so its page is not
        // the last and its link to the next one matters.
        std::vector<unsigned char> large(20000, 0x11);
        const std::string marker = "MARKER-OF-THE-LARGE-RECORD";
        std::copy(marker.begin(), marker.end(), large.begin() + 12000);
        int size = 0;
        ASSERT_EQ(library->open_blob_by_name(handle, "LARGE", 1, 1, size), 0);
        ASSERT_EQ(library->write_blob(handle, large.data(), 20000), 0);
        ASSERT_EQ(library->close_blob(handle), 0);
        // SQLite folds the journal into the main file when the last connection closes; before that
        // the marker might be found only in the -wal file.
        ASSERT_EQ(library->close_database(handle), 0);
        // The marker's overflow page points nowhere.
        std::vector<std::uint8_t> bytes = file_testing::fileBytes(file);
        const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
        ASSERT_NE(at, bytes.end());
        // Integer division rounds the offset down to the start of its page: 41000 / 4096 gives 10,
        // and 10 * 4096 gives 40960.
        const std::size_t page = static_cast<std::size_t>(at - bytes.begin()) / 4096 * 4096;
        // An overflow page begins with the four-byte number of the next page. Four bytes of 0x7F
        // name page 2139062143, far beyond the end of this file, so the chain breaks while the
        // three small records stay readable.
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page), 4, 0x7F);
        file_testing::writeFileBytes(file, bytes);
    }
    // This confirms that the damage took effect; otherwise the rebuild below would be tested on a
    // healthy file.
    ASSERT_NE(shell(file, "PRAGMA integrity_check;"), "ok");

    const MaintenanceResult rebuilt = rebuildDatabaseFile(file, path("clean.zdb"));
    ASSERT_TRUE(rebuilt) << rebuilt.message;
    // Only R0, R1 and R2 are counted. Leaving out LARGE does not make the result an error.
    EXPECT_EQ(rebuilt.records, 3);
    EXPECT_TRUE(wholeWithRecords(path("clean.zdb"), 3, 500));
    EXPECT_EQ(rebuildDatabaseFile(file, path("clean.zdb")).error, dbErrorExists);

    const MaintenanceResult repaired = repairDatabaseFile(file);
    ASSERT_TRUE(repaired) << repaired.message;
    EXPECT_EQ(repaired.records, 3);
    EXPECT_TRUE(wholeWithRecords(file, 3, 500));
    // The repair replaced the damaged file under its own name, and neither its temporary file nor
    // any companion remains.
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"clean.zdb", "damaged.zdb"}));
}

TEST_F(DatabaseMaintenanceTest, OperationsWorkThroughLinkedFoldersAndRefuseALinkedFile)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    // store/real is the folder, reached as "alias" and "up/real".
    fs::create_directories(path("store/real"));
    // The two links differ in kind: this one holds the path of the folder itself, while the next
    // holds the bare name "store", which is resolved from the folder the link lies in.
    fs::create_directory_symlink(path("store/real"), path("alias"));
    fs::create_directory_symlink("store", path("up"));
    const auto real = [&](const char *name) { return path("store/real/") + name; };
    makeDatabase(real("src.zdb"), 12, 2000);
    // R1, R10 and R11 go and nine of the twelve records remain, leaving free pages for the pack
    // step to remove.
    deleteRecordsFrom(real("src.zdb"), "R1*");
    ASSERT_NE(shell(real("src.zdb"), "PRAGMA freelist_count;"), "0");
    const auto realNames = [&] { return file_testing::folderNames(path("store/real")); };

    // One operation with the folder's expected content after it. The steps run in order on the
    // same files and build on each other: copy.zdb is made, overwritten, renamed to moved.zdb and
    // at last removed.
    struct Step {
        const char *name;
        std::function<MaintenanceResult()> run;
        std::vector<std::string> namesAfter; // in store/real
    };
    const Step steps[] = {
        {"pack", [&] { return packDatabaseFile(path("alias/src.zdb")); }, {"src.zdb"}},
        {"copy",
         [&] { return copyDatabaseFile(path("up/real/src.zdb"), path("alias/copy.zdb"), false); },
         {"copy.zdb", "src.zdb"}},
        {"copy over",
         [&] { return copyDatabaseFile(path("alias/src.zdb"), path("up/real/copy.zdb"), true); },
         {"copy.zdb", "src.zdb"}},
        {"rename",
         [&] {
             // The system follows alias before it applies "..", which leads to store and then to
             // store/real. Shortening the text of the path first would give a folder "real" beside
             // the link, which does not exist.
             return renameDatabaseFile(path("alias/copy.zdb"), path("alias/../real/moved.zdb"));
         },
         {"moved.zdb", "src.zdb"}},
        {"rebuild",
         [&] { return rebuildDatabaseFile(path("alias/src.zdb"), path("up/real/rebuilt.zdb")); },
         {"moved.zdb", "rebuilt.zdb", "src.zdb"}},
        {"repair",
         [&] { return repairDatabaseFile(path("alias/src.zdb")); },
         {"moved.zdb", "rebuilt.zdb", "src.zdb"}},
        {"remove",
         [&] { return removeDatabaseFile(path("alias/moved.zdb")); },
         {"rebuilt.zdb", "src.zdb"}},
    };
    for (const Step &step : steps) {
        const MaintenanceResult result = step.run();
        // The test stops at the first failed step, because the later ones need the files it should
        // have left.
        ASSERT_TRUE(result) << step.name << ": " << result.message;
        // Comparing the full list of names also catches temporary and companion files left in the
        // real folder.
        EXPECT_EQ(realNames(), step.namesAfter) << step.name;
    }
    EXPECT_EQ(shell(real("src.zdb"), "PRAGMA freelist_count;"), "0");
    EXPECT_EQ(shell(real("rebuilt.zdb"), "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(shell(real("rebuilt.zdb"), "SELECT group_concat(name) FROM (SELECT name FROM "
                                         "records ORDER BY name);"),
              "R0,R2,R3,R4,R5,R6,R7,R8,R9");
    EXPECT_EQ(shell(real("src.zdb"), "SELECT count(*) FROM records;"), "9");
    // A failure names the path as given.
    const MaintenanceResult taken =
        renameDatabaseFile(path("alias/src.zdb"), path("alias/rebuilt.zdb"));
    EXPECT_EQ(taken.error, dbErrorExists);
    // The message holds the path through alias, not the resolved one under store/real.
    EXPECT_EQ(taken.message, "database '" + path("alias/rebuilt.zdb") + "' already exists");

    // A database file that is itself a link is neither read nor written
    // through, nor replaced, renamed or removed.
    fs::create_symlink(real("src.zdb"), real("linked.zdb"));
    // The bytes of the link's target are kept to show that none of the refused operations wrote
    // through the link.
    const std::vector<std::uint8_t> before = file_testing::fileBytes(real("src.zdb"));
    const std::string linked = path("alias/linked.zdb");
    // The operations run here, in the order listed, while the array is filled; the loop below only
    // looks at their results. Each is refused, so none disturbs the files the next one uses.
    const std::pair<const char *, MaintenanceResult> refusals[] = {
        {"pack", packDatabaseFile(linked)},
        {"copy from", copyDatabaseFile(linked, path("alias/out.zdb"), false)},
        {"copy over", copyDatabaseFile(path("alias/rebuilt.zdb"), linked, true)},
        {"rename", renameDatabaseFile(linked, path("alias/out.zdb"))},
        {"remove", removeDatabaseFile(linked)},
        {"rebuild", rebuildDatabaseFile(linked, path("alias/out.zdb"))},
        {"repair", repairDatabaseFile(linked)},
    };
    for (const auto &[name, result] : refusals)
        EXPECT_EQ(result.error, dbErrorEngine) << name << ": " << result.message;
    EXPECT_EQ(file_testing::fileBytes(real("src.zdb")), before);
    // The link is still there and no out.zdb was made.
    EXPECT_EQ(realNames(), (std::vector<std::string>{"linked.zdb", "rebuilt.zdb", "src.zdb"}));
}

// Runs the operation in a child process killed after a pause; false when
// the child ended on its own first.
bool runKilledAfter(const std::function<void()> &operation, int microseconds)
{
    const pid_t child = fork();
    if (child == 0) {
        operation();
        // _exit ends the child without the exit handlers and buffered output it inherited from the
        // test program, which would otherwise run or be printed twice.
        _exit(0);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
    int status = 0;
    // The child is polled about every 200 microseconds, and a child that has ended is reaped by
    // the same call. With a pause of 0 the loop may not run at all, and the kill follows the fork
    // directly.
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, &status, WNOHANG) == child)
            return false;
        usleep(200);
    }
    // SIGKILL cannot be caught, so the operation gets no chance to clean up, as when a process is
    // stopped from outside.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    // The child may still end by itself between the last poll and the kill; its status then shows
    // a normal exit and the result is false.
    return WIFSIGNALED(status);
}

TEST_F(DatabaseMaintenanceTest, OperationsKilledAtAnyMomentLeaveTheSourceWholeAndTheTargetWhole)
{
    if (!sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    // 10 MB: 500 records of 20 kB, five pages each; half of them deleted so that packing
    // moves pages. The moments of the kills spread over each operation's own running time, so
    // a larger file only makes the trial wait longer on the disk: a copy written in the
    // target's place fails it at this size in its first round.
    constexpr std::size_t length = 20000;
    const std::string source = path("large.zdb");
    const std::string target = path("target.zdb");
    makeDatabase(source, 1000, length);
    // Each pattern removes the 100 names with that last digit, so the five together remove the 500
    // odd ones. The holes lie spread through the file instead of in one block.
    deleteRecordsFrom(source, "R*1");
    deleteRecordsFrom(source, "R*3");
    deleteRecordsFrom(source, "R*5");
    deleteRecordsFrom(source, "R*7");
    deleteRecordsFrom(source, "R*9");
    const int kept = std::stoi(shell(source, "SELECT count(*) FROM records;"));
    ASSERT_EQ(kept, 500);
    // One shell run answers both: "ok" and the count of whole records.
    const auto recordsWhole = [&](const std::string &file) {
        // The shell answers with two lines, and the expected text is "ok", a newline and 500. A
        // record cut short fails the length condition and lowers the count.
        return shell(file, "PRAGMA integrity_check; SELECT count(*) FROM records WHERE "
                           "length(image)=" +
                               std::to_string(length) + ";") == "ok\n" + std::to_string(kept);
    };

    struct Operation {
        const char *name;
        std::function<void()> run;
        // Copying is run with overwrite and so must cope with a target already there. Rebuilding
        // refuses an existing target, so without the removal later rounds would end at once and
        // test nothing.
        bool targetKept; // the target of the last round stays for the next
    };
    const Operation operations[] = {
        {"pack", [&] { (void)packDatabaseFile(source); }, false},
        {"copy", [&] { (void)copyDatabaseFile(source, target, true); }, true},
        {"rebuild", [&] { (void)rebuildDatabaseFile(source, target); }, false},
    };
    // A fixed seed repeats the same draws from run to run, though the moments still scale with the
    // measured time.
    std::mt19937 random(20261214);
    for (const Operation &operation : operations) {
        // The moments spread over the operation's own running time.
        const auto started = std::chrono::steady_clock::now();
        // The first run has a limit of 60 seconds and must end by itself, so the time measured
        // covers the whole operation. If it took 400000 microseconds, the kills would fall between
        // 0 and 400000.
        ASSERT_FALSE(runKilledAfter(operation.run, 60000000)) << operation.name;
        const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - started)
                               .count();
        std::uniform_int_distribution<int> moment(0, static_cast<int>(spent));
        for (int round = 0; round < 20; ++round) {
            if (!operation.targetKept)
                for (const char *suffix : {"", "-wal", "-shm"})
                    fs::remove(target + suffix);
            (void)runKilledAfter(operation.run, moment(random));
            // The source is checked after each kill, before the next round starts, so a failure
            // names the operation and round that caused it.
            ASSERT_TRUE(recordsWhole(source)) << operation.name << " round " << round;
            // A missing target is a valid outcome of a killed run; one that exists must hold all
            // 500 records.
            if (fs::exists(target)) {
                ASSERT_TRUE(recordsWhole(target)) << operation.name << " round " << round;
            }
            // A killed run may leave its unfinished temporary file: never
            // under the target's name.
            for (const std::string &name : filesInFolder())
                if (name != "large.zdb" && name != "target.zdb" && name.find("-wal") == name.npos &&
                    name.find("-shm") == name.npos)
                    fs::remove(path(name.c_str()));
        }
    }
}

} // namespace
} // namespace zolvin::platform
