// db_commands_test.cpp: the database commands in a program and at the terminal: opening and
// creating with their errors, the default database, whole-database maintenance checked with the
// sqlite3 shell, and the list of an open database with its query.
#include "database/db_commands.h"

#include "command/command_interpreter.h"
#include "command/database_open.h"
#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/database_hook.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "database/database_object.h"
#include "database/database_services.h"
#include "database/db_query.h"
#include "database/db_record_commands.h"
#include "database/db_registry.h"
#include "database/testing/database_session.h"
#include "platform/clock/clock.h"
#include "platform/dbase/database_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/sqlite_shell.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using session_testing::SessionTest;

// Fixture for the command tests: each test gets its own scratch folder and database session, and
// starts in program mode. Tests about the terminal switch programRunning off themselves, after
// their set-up commands have run.
class DatabaseCommandsTest : public SessionTest {
protected:
    // The command session comes up first, then the database session on the scratch folder. Program
    // mode is set last, so commands report an error instead of opening a dialog.
    void SetUp() override
    {
        SessionTest::SetUp();
        databases.emplace(folder.path());
        programState().programRunning = true;
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp. The optional makes this possible: a plain
        // member would outlive SessionTest::TearDown and end only with the fixture object.
        databases.reset();
        SessionTest::TearDown();
    }
    std::string path(const char *name) const { return folder.file(name); }
    static bool run(const std::string &text) { return executeCommandText(vstring(text)); }
    // Runs a command: its error code (0 when it ran), the message shown in text.
    static int outcome(const std::string &command, std::string &text)
    {
        // The count taken before the command tells a message of this command from one left by an
        // earlier command. A failure that showed nothing new gives an empty text.
        const std::size_t before = platform::scriptedQuestions().asked().size();
        const bool ran = run(command);
        const auto &asked = platform::scriptedQuestions().asked();
        text = !ran && asked.size() > before ? asked.back().text : std::string();
        // The code is looked up only after a failure, so an older error code can't be taken for
        // the result of a command that ran.
        return ran ? 0 : lastShownCommandErrorCode();
    }
    // What the shell answers, trimmed.
    static std::string shell(const std::string &file, const std::string &sql)
    {
        int status = 0;
        std::string answer = platform::runSqliteShell(file, sql, status);
        // The shell ends each row with a newline. Only the trailing ones go, so an answer of
        // several rows keeps its inner breaks; the empty check keeps back() off an empty string.
        while (!answer.empty() && answer.back() == '\n')
            answer.pop_back();
        return answer;
    }
    // The values of a series of the current workfile.
    static std::vector<double> valuesOf(const char *name)
    {
        // The cast gives null both for a missing object and for one that is no series; either way
        // the caller gets an empty vector. A current workfile must exist.
        auto *s = dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        if (!s)
            return {};
        // The values are copied out, so a later GENR or FETCH doesn't change a vector a test
        // already holds.
        return std::vector<double>(s->storage(), s->storage() + s->length());
    }
    // Quarterly 1960-2001 with series X1..X3, Y1..Y3.
    static void sixSeries()
    {
        // 1960:1 to 2001:4 is 42 years of 4 quarters, 168 observations. @TREND counts from 0, so
        // all six series hold 0 to 167 and are equal to each other until a test changes one.
        ASSERT_TRUE(run("CREATE Q 1960:1 2001:4"));
        for (const char *name : {"X1", "X2", "X3", "Y1", "Y2", "Y3"})
            ASSERT_TRUE(run(std::string("GENR ") + name + "=@TREND"));
    }

    // Declared before databases, so it is destroyed after it: the folder is still there while the
    // database session ends.
    platform::ScratchFolder folder;
    std::optional<database_testing::DatabaseSession> databases;
};

// The cases run in order on one session and build on each other: the first creates NEW, the second
// and fifth then collide with its file and its alias, and the sixth finds it already open.
TEST_F(DatabaseCommandsTest, OpeningAndCreatingInAProgram)
{
    const std::string made = path("new.zdb");
    struct Case {
        std::string command;
        int code;             // 0: runs
        const char *fragment; // of the message
    };
    // DBOPEN refuses the missing none.zdb, while DB makes the missing fresh.zdb. x.zdb is missing
    // too, but its alias NEW is taken, so the command must fail before any file is made.
    const Case cases[] = {
        {"DBCREATE " + made + " AS NEW", 0, ""},
        {"DBCREATE " + made + " AS OTHER", errDatabaseExists, "Database already exists: "},
        {"DBOPEN " + path("none.zdb"), errDatabaseNotFound, "Database not found:"},
        {"DB", errNoDatabaseSpecified, "No Database was specified"},
        {"DB " + path("x.zdb") + " AS NEW", errDatabaseNameInUse, "NEW"},
        {"DB " + made, 0, ""},
        {"DB " + path("fresh.zdb"), 0, ""},
        {"DB(EXCLUSIVE) " + path("fresh.zdb"), 0, ""},
        {"DBPASSWORD NEW secret", 0, ""},
        {"DBPASSWORD(W) NEW secret", errDatabase, "not supported"},
    };
    for (const Case &c : cases) {
        std::string text;
        EXPECT_EQ(outcome(c.command, text), c.code) << c.command << ": " << text;
        // An empty fragment is found in every text, so this check says something only for the
        // failing cases.
        EXPECT_NE(text.find(c.fragment), std::string::npos) << c.command << ": " << text;
    }
    // Opening an open database made nothing new; the missing ones stay missing.
    EXPECT_EQ(openDatabases().size(), 2u);
    // The two refused commands must leave no file behind, while DB did create fresh.zdb.
    EXPECT_FALSE(fs::exists(path("none.zdb")));
    EXPECT_FALSE(fs::exists(path("x.zdb")));
    EXPECT_TRUE(fs::exists(path("fresh.zdb")));
    // A closed existing database is not made again either.
    closeAllOpenDatabases();
    // With nothing open any more, the refusal can come only from the file on disk, not from the
    // list of open databases.
    std::string text;
    EXPECT_EQ(outcome("DBCREATE " + made, text), errDatabaseExists);
    EXPECT_NE(text.find("Database already exists: " + made), std::string::npos) << text;

    // OPEN's opener (also a recent alias and the start-up file) takes a registered alias or a
    // path as a value; a missing database is not made.
    file_testing::writeFileText(path("qzDB.ini"),
                                "Search=0\nDefDB=2\n" + made + ",REG,F,1,,,\"\"\n");
    // Loading reads the qzDB.ini just written to the folder, which ties the alias REG to the path
    // of new.zdb.
    qzDBRegistry::instance().load(vstring(folder.path()));
    // No result is read from the opener here; success or failure is taken from the error state,
    // and so a failure has to be cleared before the test goes on.
    openDatabaseFile(vstring("REG"));
    EXPECT_FALSE(errorPending()) << errorMessageText().toStdString();
    ASSERT_NE(findOpenDatabaseByName(vstring("REG")), nullptr);
    EXPECT_EQ(findOpenDatabaseByName(vstring("REG"))->path(), vstring(made));
    openDatabaseFile(vstring(path("gone.zdb")));
    EXPECT_EQ(errorCode(), errDatabaseNotFound);
    clearError();
    EXPECT_FALSE(fs::exists(path("gone.zdb")));
}

// OTHER is created last but NEW is selected, so the counts 6 and 0 show that the selection decides
// where a bare STORE goes, not the order of creation.
TEST_F(DatabaseCommandsTest, TheSelectedDatabaseTakesBareStoresAndPacks)
{
    // The results are read by the sqlite3 shell as a separate process, so the checks see what
    // reached the file and not what this program believes. Without the shell there is nothing to
    // compare with.
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    ASSERT_TRUE(run("DBCREATE " + path("new.zdb") + " AS NEW"));
    ASSERT_TRUE(run("DBCREATE " + path("other.zdb") + " AS OTHER"));
    ASSERT_TRUE(run("DBSELECT NEW"));
    ASSERT_TRUE(run("STORE X1 X2 X3 Y1 Y2 Y3"));
    EXPECT_EQ(shell(path("new.zdb"), "SELECT count(*) FROM records;"), "6");
    EXPECT_EQ(shell(path("other.zdb"), "SELECT count(*) FROM records;"), "0");

    // The pattern is a value: a quote in it selects nothing else.
    std::string text;
    (void)outcome("DELETE(D=NEW) X\"*", text);
    // The outcome of the command with the quote is dropped on purpose: whether it fails or matches
    // nothing, all six records must still be there.
    EXPECT_EQ(shell(path("new.zdb"), "SELECT count(*) FROM records;"), "6");
    ASSERT_EQ(outcome("DELETE(D=NEW) X*", text), 0) << text;
    EXPECT_EQ(shell(path("new.zdb"), "SELECT group_concat(name) FROM records;"), "Y1,Y2,Y3");
    // Deleting X1 to X3 must leave free pages first; otherwise the zero after DBPACK would prove
    // nothing.
    ASSERT_NE(shell(path("new.zdb"), "PRAGMA freelist_count;"), "0");
    // DBPACK without a name works on the selected database, here NEW.
    ASSERT_TRUE(run("DBPACK"));
    EXPECT_EQ(shell(path("new.zdb"), "PRAGMA freelist_count;"), "0");
    EXPECT_EQ(shell(path("new.zdb"), "PRAGMA integrity_check;"), "ok");
}

TEST_F(DatabaseCommandsTest, MaintenanceCommandsMoveWholeFiles)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    // The database lies in a subfolder so that the rename, given only the bare name new, shows
    // that it keeps the folder and the extension: Data/old.zdb becomes Data/new.zdb.
    fs::create_directory(path("Data"));
    const std::string old = path("Data/old.zdb");
    ASSERT_TRUE(run("DBCREATE " + old + " AS OLD"));
    ASSERT_TRUE(run("STORE(D=OLD) X1 X2 Y1"));
    ASSERT_TRUE(run("DBRENAME OLD new"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(shell(path("Data/new.zdb"), "SELECT count(*) FROM records;"), "3");
    // The open database follows its file.
    EXPECT_EQ(findOpenDatabaseByName(vstring("OLD"))->path(), vstring(path("Data/new.zdb")));

    // The alias stays OLD after the rename, so it names the moved file here as the source of the
    // copy.
    ASSERT_TRUE(run("DBCOPY OLD " + path("copy.zdb")));
    EXPECT_EQ(shell(path("copy.zdb"), "SELECT count(*) FROM records;"), "3");
    // In a program an existing target is replaced without a question.
    ASSERT_TRUE(run("STORE(D=OLD) Y2"));
    // The fourth record stored in between is what tells a real replacement from a copy that was
    // left as it was: the count goes from 3 to 4.
    ASSERT_TRUE(run("DBCOPY OLD " + path("copy.zdb")));
    EXPECT_EQ(shell(path("copy.zdb"), "SELECT count(*) FROM records;"), "4");

    ASSERT_TRUE(run("DBREBUILD " + path("copy.zdb") + " " + path("clean.zdb")));
    EXPECT_EQ(shell(path("clean.zdb"), "SELECT group_concat(name) FROM records;"), "X1,X2,Y1,Y2");
    std::string text;
    // Unlike DBCOPY, DBREBUILD refuses an existing target even in a program, since it must create
    // its database.
    EXPECT_EQ(outcome("DBREBUILD " + path("copy.zdb") + " " + path("clean.zdb"), text),
              errDatabaseExists);

    ASSERT_TRUE(run("DBDELETE " + path("copy.zdb")));
    // In write-ahead mode SQLite keeps a log and a shared-memory file beside the database. A
    // left-over log could be taken up by a later database of the same name, so they have to go
    // too.
    for (const char *suffix : {"", "-wal", "-shm"})
        EXPECT_FALSE(fs::exists(path("copy.zdb") + suffix)) << suffix;
    // Packing a missing database is an error and does not make an empty one.
    EXPECT_EQ(outcome("DBPACK " + path("copy.zdb"), text), errDatabaseNotFound);

    EXPECT_EQ(checkDatabase(vstring(path("clean.zdb"))),
              vstring("No errors were found in " + path("clean.zdb")));
}

// Follows one exclusive lock through stores, a pack and a rename, with the sqlite3 shell as the
// other process that has to be kept out.
TEST_F(DatabaseCommandsTest, AnExclusiveDatabaseLocksOtherProcessesOutUntilItCloses)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    const std::string file = path("ex.zdb");
    ASSERT_TRUE(run("DBCREATE " + file + " AS EX"));
    ASSERT_TRUE(run("STORE(D=EX) X1"));
    // Closed first so that the DBOPEN below really opens the file anew with its option, rather
    // than finding it already open.
    closeAllOpenDatabases();
    // A count answers at least "0" when the table can be read, so a failing status or an empty
    // answer means the other process was kept out.
    const auto othersRead = [](const std::string &at) {
        int status = 0;
        const std::string answer =
            platform::runSqliteShell(at, "SELECT count(*) FROM records;", status);
        return status == 0 && !answer.empty();
    };
    // The starting point: without the option another process can read the file, so a later refusal
    // comes from the exclusive opening.
    ASSERT_TRUE(othersRead(file));

    ASSERT_TRUE(run("DBOPEN(EXCLUSIVE) " + file + " AS EX"));
    EXPECT_FALSE(othersRead(file));
    // This program's own stores, fetches and maintenance go on through the held lock.
    ASSERT_TRUE(run("STORE(D=EX) X2 Y1"));
    // This removes X2 from the workfile only. The fetch that follows must therefore bring it back
    // from the database, and it equals X1 because both were made from @TREND.
    ASSERT_TRUE(run("DELETE X2"));
    ASSERT_TRUE(run("FETCH(D=EX) X2"));
    EXPECT_EQ(valuesOf("X2"), valuesOf("X1"));
    ASSERT_TRUE(run("DBPACK EX"));
    // Asked again after the pack, because rewriting the whole file must not let go of the lock.
    EXPECT_FALSE(othersRead(file));
    ASSERT_TRUE(run("DBRENAME EX moved"));
    const std::string moved = path("moved.zdb");
    // The lock has to move with the file: the database is still open as EX, now at the new path.
    EXPECT_FALSE(othersRead(moved));

    closeAllOpenDatabases();
    // Closing must remove the log files under the new name as well; the shell then reads the main
    // file with every record in it.
    for (const char *suffix : {"-wal", "-shm"})
        EXPECT_FALSE(fs::exists(moved + suffix)) << suffix;
    EXPECT_TRUE(othersRead(moved));
    // The inner ORDER BY fixes the order in which the names are joined, so the comparison doesn't
    // depend on the order of the rows in the table.
    EXPECT_EQ(
        shell(moved, "SELECT group_concat(name) FROM (SELECT name FROM records ORDER BY name);"),
        "X1,X2,Y1");
    EXPECT_EQ(shell(moved, "PRAGMA integrity_check;"), "ok");
}

// Another process holds a write lock while the rename is tried. The rename must give up after one
// lock wait and leave the file, the target and the open database as they were.
TEST_F(DatabaseCommandsTest, RenamingWaitsForAnotherWriterAndThenChangesNothing)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    const std::string file = path("busy.zdb");
    ASSERT_TRUE(run("DBCREATE " + file + " AS BUSY"));
    ASSERT_TRUE(run("STORE(D=BUSY) X1 X2"));
    platform::SqliteShellSession writer(file);
    ASSERT_TRUE(writer.started());
    // BEGIN IMMEDIATE takes the write lock at once. The 'ready' row is a handshake: the shell runs
    // its statements in order, so once the row is read the lock is held and the delete is pending.
    writer.send("BEGIN IMMEDIATE;\nDELETE FROM records WHERE name = 'X1';\nSELECT 'ready';\n");
    ASSERT_EQ(writer.readLine(), "ready");

    // The rename waits out the lock wait once, then fails.
    constexpr int wait = 1000;
    // Sets the lock wait to 1000 ms, which bounds the time the rename may take below.
    const platform::ScopedLockWait shortWait(wait);
    platform::Clock &clock = platform::programClock();
    const std::int64_t start = clock.elapsedNanoseconds();
    std::string text;
    EXPECT_EQ(outcome("DBRENAME BUSY other", text), errDatabase);
    // Nanoseconds divided by 1000000 give milliseconds, the unit of wait.
    const std::int64_t waited = (clock.elapsedNanoseconds() - start) / 1000000;
    EXPECT_GE(waited, wait);
    // A second wait would bring the time to at least 2000 ms. The bound of 1900 ms leaves room for
    // a slow machine after the first wait and still catches a second one.
    EXPECT_LT(waited, 2 * wait - 100);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(path("other.zdb")));
    EXPECT_EQ(findOpenDatabaseByName(vstring("BUSY"))->path(), vstring(file));

    // The rollback takes back the pending delete, and 'done' tells that it has run. Both records
    // must then be there, which also shows that the failed rename touched nothing.
    writer.send("ROLLBACK;\nSELECT 'done';\n");
    ASSERT_EQ(writer.readLine(), "done");
    EXPECT_EQ(
        shell(file, "SELECT group_concat(name) FROM (SELECT name FROM records ORDER BY name);"),
        "X1,X2");
}

// Treats the open database as an object with a type, a name and views, reached by commands as
// MACRO:: and a view name.
TEST_F(DatabaseCommandsTest, TheOpenDatabaseIsANamedObjectShowingItsViews)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    const std::string file = path("Macro.zdb");
    ASSERT_TRUE(run("DBCREATE " + file + " AS MACRO"));
    ASSERT_TRUE(run("STORE(D=MACRO) X1 X2 Y1"));
    qzDatabase *database = findOpenDatabaseByName(vstring("MACRO"));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->typeCode(), typeDatabase);
    EXPECT_EQ(typeNameOf(*database), vstring("DATABASE"));
    EXPECT_EQ(database->nameText(), vstring("MACRO"));
    EXPECT_STREQ(database->name(), "MACRO");
    // The lookup answers a keyword's number, or -1 for a word not in the table. CHECK is not among
    // these keywords, yet it can be shown as a view further down.
    EXPECT_EQ(lookupKeyword(database->getAttributes().keywords, "pack"), 13);
    EXPECT_EQ(lookupKeyword(database->getAttributes().keywords, "check"), -1);

    // The last window the terminal printed: its kind, title and text.
    const auto shown = [] {
        // Gives a copy of the last window, or an empty one when none was printed, so that a
        // comparison fails instead of reading past an empty list.
        const std::vector<platform::TextWindow *> windows = platform::textWindows();
        return windows.empty() ? platform::TextWindow() : *windows.back();
    };
    ASSERT_TRUE(run("SHOW MACRO::"));
    EXPECT_EQ(shown().kind, "DATABASE");
    EXPECT_EQ(shown().title, "ZDB: MACRO - (" + file + ")");
    // The list opens with the query in force and the counts, then one line a record with its name
    // and type.
    EXPECT_EQ(shown().text, "Select name, type Order By name\n"
                            "Displayed: 3 of 3    Packable space: 0%\n"
                            "X1                       series\n"
                            "X2                       series\n"
                            "Y1                       series\n");

    // Statistics: the figures the sqlite3 shell reads from the file.
    ASSERT_TRUE(run("DELETE MACRO::X2"));
    ASSERT_TRUE(run("SHOW MACRO::.STATS"));
    // The expected figures are read after the delete and from the file itself, so the view is
    // compared with SQLite's own numbers.
    const std::string pages = shell(file, "PRAGMA page_count;");
    const std::string freePages = shell(file, "PRAGMA freelist_count;");
    // Whole-number division rounds down, and multiplying by 100 first keeps the fraction: 3 free
    // pages of 40 give 300 / 40 = 7, where 3 / 40 would already be 0.
    const int packable = 100 * std::stoi(freePages) / std::stoi(pages);
    EXPECT_EQ(shown().text,
              "Database:       MACRO\nPath:           " + file +
                  "\nRecords:        2\nPages:          " + pages + "\nFree pages:     " +
                  freePages + "\nPackable space: " + std::to_string(packable) +
                  "%\nFile size:      " + std::to_string(fs::file_size(file)) + " bytes\n");

    // Record information: one block a record, the range and count as stored.
    ASSERT_TRUE(run("SHOW MACRO::.INFO x1 Y1"));
    // The names are asked for as x1 and Y1 and both are found, so letter case doesn't matter. A
    // blank line separates the blocks, with none after the last one.
    EXPECT_EQ(shown().text, "Name:           X1\nType:           series\n"
                            "Frequency:      Quarterly\nRange:          1960:1 - 2001:4\n"
                            "Observations:   168\nLabel:\n\n"
                            "Name:           Y1\nType:           series\n"
                            "Frequency:      Quarterly\nRange:          1960:1 - 2001:4\n"
                            "Observations:   168\nLabel:\n");
    std::string text;
    // X2 was deleted above, so asking for its information must fail instead of giving an empty
    // block.
    EXPECT_NE(outcome("SHOW MACRO::.INFO X2", text), 0);
    // Without names the selected entries' information; none selected: 70.
    EXPECT_EQ(outcome("SHOW MACRO::.INFO", text), errNoObjectSelected);
    database->select({vstring("y1")});
    ASSERT_TRUE(run("SHOW MACRO::.INFO"));
    // The 19 characters are the first line: a label column of 16, the two letters of Y1 and the
    // newline.
    EXPECT_EQ(shown().text.substr(0, 19), "Name:           Y1\n");

    // The integrity check shows its message, then the list.
    const std::size_t before = platform::scriptedQuestions().asked().size();
    ASSERT_TRUE(run("SHOW MACRO::.CHECK"));
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), before + 1);
    EXPECT_EQ(platform::scriptedQuestions().asked().back().text, "No errors were found in " + file);
    // The check's message is a question box of its own, so the last printed window is the list
    // again.
    EXPECT_EQ(shown().kind, "DATABASE");

    // PACK packs, and the procedure code turns into the all-objects view.
    ASSERT_TRUE(run("DO MACRO::.PACK"));
    EXPECT_EQ(shell(file, "PRAGMA freelist_count;"), "0");
    int code = databasePack;
    // runCommand takes the code by reference and changes it: databasePack goes in, null comes
    // back, and the code left behind tells the caller which view to show next.
    EXPECT_EQ(database->runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(code, databaseAllObjects);

    EXPECT_EQ(outcome("SHOW MACRO::.NOSUCHVIEW", text), errNotAvailable);
    // An unknown view of an open database and a name that is no open database are different
    // errors.
    EXPECT_EQ(outcome("SHOW NONE::", text), errNotOpenDatabase);
}

// Damages one page of a real database file by hand, then follows it through the check and the
// repair.
TEST_F(DatabaseCommandsTest, TheCheckNamesTheDamageOfADamagedFile)
{
    const std::string file = path("damaged.zdb");
    platform::DatabaseLibrary &library = platform::databaseLibrary();
    int handle = -1;
    // The library is used directly here, without a command; its calls answer 0 when they succeed.
    ASSERT_EQ(library.open_database_ex(handle, 1, file, 1, 1, 3000, "", "", ""), 0);
    // A record of many pages with a marker inside; its overflow page is made to point nowhere.
    std::vector<unsigned char> large(20000, 0x11);
    const std::string marker = "MARKER-OF-THE-LARGE-RECORD";
    // At 12000 bytes the marker lies well past the first 4096-byte page of the record, so it ends
    // up on an overflow page, not beside the table's own data.
    std::copy(marker.begin(), marker.end(), large.begin() + 12000);
    int size = 0;
    ASSERT_EQ(library.open_blob_by_name(handle, "LARGE", 1, 1, size), 0);
    ASSERT_EQ(library.write_blob(handle, large.data(), 20000), 0);
    ASSERT_EQ(library.close_blob(handle), 0);
    // The database has to be closed before its bytes are read and rewritten, so that the main file
    // is complete and no open connection holds old pages.
    ASSERT_EQ(library.close_database(handle), 0);
    EXPECT_EQ(checkDatabase(vstring(file)), vstring("No errors were found in " + file));
    std::vector<std::uint8_t> bytes = file_testing::fileBytes(file);
    const auto at = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    ASSERT_NE(at, bytes.end());
    // Rounds the marker's place down to the start of its page: an offset of 13000 gives 13000 /
    // 4096 = 3, and 3 * 4096 = 12288.
    const std::size_t page = static_cast<std::size_t>(at - bytes.begin()) / 4096 * 4096;
    // An overflow page begins with the four-byte number of the next page in the chain. Filled with
    // 0x7F it points far beyond the end of this small file, so the record can't be read to its
    // end.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page), 4, 0x7F);
    file_testing::writeFileBytes(file, bytes);

    const std::string message = checkDatabase(vstring(file)).toStdString();
    // Damage that was found is the result of the check, not a failure of it: the message carries
    // it and no error stays pending.
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(message.find("No errors"), std::string::npos) << message;
    EXPECT_FALSE(message.empty());
    // Repair keeps what is readable: nothing here, and the file is whole again.
    ASSERT_TRUE(repairDatabase(vstring(file))) << errorMessageText().toStdString();
    EXPECT_EQ(checkDatabase(vstring(file)), vstring("No errors were found in " + file));
    // A missing file, by contrast, gives an empty message with the error pending, so callers can
    // tell the two apart.
    EXPECT_EQ(checkDatabase(vstring(path("none.zdb"))), vstring());
    EXPECT_EQ(errorCode(), errDatabaseNotFound);
    clearError();
}

TEST_F(DatabaseCommandsTest, AtTheTerminalCopyAsksOnceBeforeReplacing)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    ASSERT_TRUE(run("DBCREATE " + path("a.zdb") + " AS A"));
    ASSERT_TRUE(run("DBCREATE " + path("b.zdb") + " AS B"));
    ASSERT_TRUE(run("STORE(D=A) X1 X2"));
    // Switched off only after the set-up, so that the question comes from DBCOPY and from nothing
    // before it.
    programState().programRunning = false;
    platform::scriptedQuestions().queueAnswer(answerNo);
    // Answering No is not a failure: the command runs and leaves the target with its 0 records.
    ASSERT_TRUE(run("DBCOPY A " + path("b.zdb")));
    EXPECT_EQ(shell(path("b.zdb"), "SELECT count(*) FROM records;"), "0");
    platform::scriptedQuestions().queueAnswer(answerYes);
    ASSERT_TRUE(run("DBCOPY A " + path("b.zdb")));
    EXPECT_EQ(shell(path("b.zdb"), "SELECT count(*) FROM records;"), "2");
    const auto &asked = platform::scriptedQuestions().asked();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.back().text, path("b.zdb") + " already exists. Overwrite? ");
}

// Checks how a query's three texts (columns, condition, order) are brought into one form, and that
// a text which is refused changes neither the query nor the file.
TEST_F(DatabaseCommandsTest, QueriesSelectOrderAndRefuseBadTexts)
{
    sixSeries();
    // The path holds a space, so it is quoted in the command.
    ASSERT_TRUE(run("DBCREATE \"" + path("Macro Data.zdb") + "\" AS MACRO"));
    ASSERT_TRUE(run("STORE(D=MACRO) X1 X2 X3 Y1"));
    qzDatabase *database = findOpenDatabaseByName(vstring("MACRO::"));
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->windowTitle().toStdString(),
              "ZDB: MACRO - (" + path("Macro Data.zdb") + ")");

    ASSERT_TRUE(database->advancedQuery(vstring("freq, label, start"),
                                        vstring("name matches \"x*\" and freq = \"Quarterly\""),
                                        vstring("name desc")));
    // The columns were given as freq, label, start. The list puts name and type in front and the
    // rest in its own fixed order, whatever order was typed.
    EXPECT_EQ(database->selectList(), "name, type, freq, start, label");
    // The codes belong to the columns after name and type: 4 for freq and 10 for start. The label
    // column has none.
    EXPECT_EQ(database->columnCodes(), (std::vector<int>{4, 10}));
    EXPECT_EQ(database->queryText(),
              vstring("Select name, type, freq, start, label Where name "
                      "matches \"x*\" and freq = \"quarterly\" Order By name desc"));
    // x* matches X1, X2 and X3 but not Y1, and the descending order puts X3 first.
    ASSERT_EQ(database->entries().size(), 3u);
    EXPECT_EQ(database->entries()[0].name, vstring("X3"));
    EXPECT_EQ(database->entries()[0].typeCode, 44);

    const std::string before =
        shell(path("Macro Data.zdb"), "SELECT group_concat(name) FROM records;");
    EXPECT_FALSE(database->advancedQuery(
        vstring(""), vstring("name = \"x\"); drop table records; --"), vstring("name")));
    EXPECT_EQ(errorCode(), errDatabase);
    // Positions count from 1: in name = "x"); the closing quote is the 10th character and the
    // stray bracket the 11th. The text is refused there, before the drop behind it can reach the
    // database.
    EXPECT_NE(errorMessageText().toStdString().find("position 11"), std::string::npos)
        << errorMessageText().toStdString();
    clearError();
    EXPECT_FALSE(database->advancedQuery(vstring("colour"), vstring(""), vstring("")));
    EXPECT_NE(errorMessageText().toStdString().find("unknown column \"colour\""),
              std::string::npos);
    clearError();
    // The refused texts left the query and the file as they were.
    EXPECT_EQ(database->selectList(), "name, type, freq, start, label");
    // Only this comparison needs the shell, so the rest of the test also runs without it.
    if (platform::sqliteShellAvailable())
        EXPECT_EQ(shell(path("Macro Data.zdb"), "SELECT group_concat(name) FROM records;"), before);

    // A break keeps the rows read so far.
    platform::requestBreak();
    // The break is already pending when the query starts, so it stops after one row. That still
    // counts as success, with the one entry kept.
    ASSERT_TRUE(database->showAllObjects());
    EXPECT_EQ(database->entries().size(), 1u);
    EXPECT_EQ(platform::statusText(), "Query aborted by user");
    // The first query used up the break, so the next one reads all four records.
    ASSERT_TRUE(database->showAllObjects());
    EXPECT_EQ(database->entries().size(), 4u);
}

TEST_F(DatabaseCommandsTest, DatabaseNamesInDeleteCopyAndRename)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    const std::string macro = path("macro.zdb");
    const std::string other = path("other.zdb");
    const std::string defaults = path("defaults.zdb");
    ASSERT_TRUE(run("DBCREATE " + macro + " AS MACRO"));
    ASSERT_TRUE(run("DBCREATE " + other + " AS OTHER"));
    ASSERT_TRUE(run("DBCREATE " + defaults + " AS DEFAULTS"));
    ASSERT_TRUE(run("DBSELECT DEFAULTS"));
    const auto names = [](const std::string &file) {
        return shell(file,
                     "SELECT group_concat(name) FROM (SELECT name FROM records ORDER BY name);");
    };

    // With nothing after the colons the record keeps the object's name. In ::Z below nothing
    // stands before them, which means the selected database, DEFAULTS.
    ASSERT_TRUE(run("COPY X1 MACRO::"));
    ASSERT_TRUE(run("COPY X2 MACRO::"));
    ASSERT_TRUE(run("COPY X3 MACRO::"));
    ASSERT_TRUE(run("COPY Y1 ::Z"));
    EXPECT_EQ(names(macro), "X1,X2,X3");
    EXPECT_EQ(names(defaults), "Z");
    // What * matched in the source is put into the target pattern, so X1, X2 and X3 arrive as Y1,
    // Y2 and Y3.
    ASSERT_TRUE(run("COPY MACRO::X* OTHER::Y*"));
    EXPECT_EQ(names(other), "Y1,Y2,Y3");
    // The fetched copy takes the new name; the workfile's X1 stays.
    ASSERT_TRUE(run("GENR X1=-1"));
    ASSERT_TRUE(run("COPY MACRO::X1 W"));
    const std::vector<double> w = valuesOf("W");
    ASSERT_EQ(w.size(), 168u); // 1960:1-2001:4
    EXPECT_EQ(w[0], 0.0);      // @TREND as stored
    EXPECT_EQ(w[167], 167.0);
    EXPECT_EQ(valuesOf("X1")[167], -1.0);

    ASSERT_TRUE(run("RENAME MACRO::X3 MACRO::Q3"));
    EXPECT_EQ(names(macro), "Q3,X1,X2");
    const qzDatabase *open = findOpenDatabaseByName(vstring("MACRO"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->entries().size(), 0u); // the list is shown anew when the database is shown

    // At the terminal each match is asked about; Yes to All takes the rest.
    programState().programRunning = false;
    // Forgets the questions asked so far, so that the counts below belong to the one command that
    // follows.
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerAll);
    ASSERT_TRUE(run("DELETE OTHER::Y*"));
    EXPECT_EQ(names(other), "");
    ASSERT_EQ(platform::scriptedQuestions().asked().size(), 1u);
    EXPECT_EQ(platform::scriptedQuestions().asked()[0].text, "Delete Y1 from OTHER?");
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerNo);
    // The answers are used in the order of the matches: No keeps X1 and Yes deletes X2. Q3 doesn't
    // match X*, so it is never asked about.
    platform::scriptedQuestions().queueAnswer(answerYes);
    ASSERT_TRUE(run("DELETE MACRO::X*"));
    EXPECT_EQ(names(macro), "Q3,X1");
    EXPECT_EQ(platform::scriptedQuestions().asked().size(), 2u);
}

// A path before "::" is a file name, not an object name: it keeps its letter
// case in every command that names records, while the names after "::" are
// upper case.
TEST_F(DatabaseCommandsTest, APathBeforeTheColonsKeepsItsLetterCase)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    sixSeries();
    fs::create_directory(path("Data"));
    const std::string file = path("Data/Mixed.zdb");
    ASSERT_TRUE(run("DBCREATE " + file));
    // Closed so that each command below has to find the database by its path and not as one
    // already open.
    closeAllOpenDatabases();
    const std::string at = file + "::";
    // Each step works on what the one before left: q* turns X1 into Q1, which is then renamed to
    // R1, and at the end X1 itself is deleted.
    const struct {
        std::string command;
        const char *records; // the records afterwards, by name
    } steps[] = {
        {"STORE " + at + "x1", "X1"},
        {"COPY x2 " + at + "y2", "X1,Y2"},
        {"COPY " + at + "x* " + at + "q*", "Q1,X1,Y2"},
        {"RENAME " + at + "q1 " + at + "r1", "R1,X1,Y2"},
        {"DELETE " + at + "x1", "R1,Y2"},
    };
    for (const auto &step : steps) {
        ASSERT_TRUE(run(step.command)) << step.command;
        EXPECT_EQ(shell(file, "SELECT group_concat(name) FROM (SELECT name FROM records "
                              "ORDER BY name);"),
                  step.records)
            << step.command;
    }
    ASSERT_TRUE(run("FETCH " + at + "r1"));
    // R1 descends from X1 through the copy and the rename, so its values must still be those of
    // X1.
    EXPECT_EQ(valuesOf("R1"), valuesOf("X1"));
    ASSERT_TRUE(run("COPY " + at + "y2 w"));
    EXPECT_EQ(valuesOf("W"), valuesOf("X2"));
    // Nothing was made under the upper-cased path.
    EXPECT_EQ(file_testing::folderNames(folder.path()), (std::vector<std::string>{"Data"}));
}

TEST_F(DatabaseCommandsTest, CopiesBetweenDatabasesAskOnceWithYesToAll)
{
    if (!platform::sqliteShellAvailable())
        GTEST_SKIP() << "no sqlite3 shell";
    ASSERT_TRUE(run("CREATE A 1990 1999"));
    ASSERT_TRUE(run("DBCREATE " + path("a.zdb") + " AS A"));
    ASSERT_TRUE(run("DBCREATE " + path("b.zdb") + " AS B"));
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(run("GENR S" + std::to_string(i) + "=" + std::to_string(i)));
        ASSERT_TRUE(run("STORE(D=A) S" + std::to_string(i)));
        ASSERT_TRUE(run("STORE(D=B) S" + std::to_string(i)));
    }
    // Only S0 differs between the two databases from here on, so its value in B tells whether the
    // copy replaced it.
    ASSERT_TRUE(run("GENR S0=100"));
    ASSERT_TRUE(run("STORE(D=A) S0"));
    programState().programRunning = false;
    platform::scriptedQuestions().clearAsked();
    platform::scriptedQuestions().queueAnswer(answerAll);
    ASSERT_TRUE(run("COPY A::S* B::"));
    const auto &asked = platform::scriptedQuestions().asked();
    // All ten names exist in B already, but Yes to All at the first one, S0, settles the other
    // nine.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "B already contains an object named S0. Overwrite?");
    // The copy holds the new value of S0 and the image of every record.
    EXPECT_EQ(shell(path("b.zdb"), "SELECT count(*) FROM records;"), "10");
    // The shell attaches the source beside the target and counts the names whose stored images are
    // equal in both. Ten means that every record was carried over unchanged.
    EXPECT_EQ(shell(path("b.zdb"), "ATTACH '" + path("a.zdb") +
                                       "' AS a; SELECT count(*) FROM records AS b JOIN "
                                       "a.records AS r ON r.name = b.name AND r.image = b.image;"),
              "10");
    programState().programRunning = true;
    // Sets the workfile's S0 to 0, so the 100 read afterwards can come only from B. The annual
    // range 1990 to 1999 gives the ten values.
    ASSERT_TRUE(run("GENR S0=0"));
    ASSERT_TRUE(run("FETCH(D=B) S0"));
    EXPECT_EQ(valuesOf("S0"), std::vector<double>(10, 100.0));
    EXPECT_EQ(shell(path("b.zdb"), "SELECT freq, start, end FROM records WHERE name='S0';"),
              shell(path("a.zdb"), "SELECT freq, start, end FROM records WHERE name='S0';"));
}

// Builds records of two frequencies, then checks the workfile suggested for a selection and that a
// fetch brings the selected records and no others.
TEST_F(DatabaseCommandsTest, ExportFetchesExactlyTheSelection)
{
    ASSERT_TRUE(run("CREATE Q 1960:1 1999:4"));
    ASSERT_TRUE(run("DBCREATE " + path("mydb.zdb") + " AS MYDB"));
    for (const char *name : {"GDP", "CPI", "M1"}) {
        ASSERT_TRUE(run(std::string("GENR ") + name + "=@TREND"));
        ASSERT_TRUE(run(std::string("STORE(D=MYDB) ") + name));
    }
    ASSERT_TRUE(run("CREATE A 1955 2001"));
    ASSERT_TRUE(run("GENR POP=1"));
    ASSERT_TRUE(run("STORE(D=MYDB) POP"));
    qzDatabase *database = findOpenDatabaseByName(vstring("MYDB"));
    ASSERT_NE(database, nullptr);
    ASSERT_TRUE(database->showAllObjects());
    ASSERT_EQ(database->entries().size(), 4u);

    EXPECT_FALSE(database->fetchSelected());
    EXPECT_EQ(errorCode(), errNoObjectSelected);
    clearError();
    database->select({vstring("gdp"), vstring("POP")});
    // The suggestion takes the lower frequency and the widest span: quarterly GDP from 1960 to
    // 1999 with annual POP from 1955 to 2001 gives A 1955 2001.
    EXPECT_EQ(database->workfileCommandForSelection(), vstring("CREATE(?) A 1955 2001"));
    database->select({vstring("GDP"), vstring("CPI")});
    EXPECT_EQ(database->workfileCommandForSelection(), vstring("CREATE(?) Q 1960 1999"));
    ASSERT_TRUE(run("CREATE Q 1960:1 1999:4"));
    ASSERT_TRUE(database->fetchSelected()) << errorMessageText().toStdString();
    for (const char *name : {"GDP", "CPI"})
        EXPECT_NE(currentWorkfile()->findObject(vstring(name), 0, false), nullptr) << name;
    for (const char *name : {"M1", "POP"})
        EXPECT_EQ(currentWorkfile()->findObject(vstring(name), 0, false), nullptr) << name;
    // 1960:1 to 1999:4 is 160 quarters, so the last index is 159, and @TREND holds the same number
    // there.
    EXPECT_EQ(valuesOf("CPI")[159], 159.0);

    // A store replaces the entry of its name in place.
    database->addWrittenEntry(vstring("cpi"), "series", "Quarterly");
    // cpi is found as CPI regardless of letter case, so the list stays at four. The new name A1
    // below goes in by its order, ahead of CPI.
    ASSERT_EQ(database->entries().size(), 4u);
    EXPECT_EQ(database->entries()[0].name, vstring("CPI"));
    database->addWrittenEntry(vstring("A1"), "series", "Quarterly");
    EXPECT_EQ(database->entries()[0].name, vstring("A1"));
}

TEST(DatabaseSelectionTest, TheWorkfileCommandSpansTheDatedSelection)
{
    struct Case {
        std::vector<SelectionRange> rows;
        const char *command;
    };
    // The years come from whichever end of the date holds them: 1990 from 1990:01, and also from
    // 1/05/1990. Undated rows, an empty selection and the years 0999 and 2500 give a command
    // without frequency or range.
    const Case cases[] = {
        {{{"Quarterly", "1960:1", "1999:4"}, {"Annual", "1955", "2001"}}, "CREATE(?) A 1955 2001"},
        {{{"Monthly", "1990:01", "1995:12"}, {"Quarterly", "1991:1", "1996:4"}},
         "CREATE(?) Q 1990 1996"},
        {{{"Weekly", "1/05/1990", "12/28/1999"}, {"Daily5", "1/01/1991", "6/30/2000"}},
         "CREATE(?) W 1990 2000"},
        {{{"Undated", "1", "100"}}, "CREATE(?) "},
        {{{"Annual", "0999", "2001"}}, "CREATE(?) "},
        {{{"Annual", "1990", "2500"}}, "CREATE(?) "},
        {{}, "CREATE(?) "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(workfileCommandForSelection(c.rows), c.command) << c.command;
}

TEST(DatabaseWildcardNamesTest, TargetsTakeWhatTheWildcardsMatched)
{
    struct Case {
        const char *name;
        const char *source;
        const char *target;
        const char *mapped;
    };
    // For AB12 with A?1* the ? takes B and the * takes 2, so Z?* becomes ZB2. A name that doesn't
    // match its source pattern maps to an empty text, and x10 matches X* in spite of its case.
    const Case cases[] = {
        {"X1", "X*", "Y*", "Y1"}, {"GDP_Q", "*_Q", "*_A", "GDP_A"}, {"AB12", "A?1*", "Z?*", "ZB2"},
        {"X1", "Y*", "Z*", ""},   {"x10", "X*", "OLD_*", "OLD_10"}, {"ABC", "*", "*", "ABC"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(mappedWildcardName(c.name, c.source, c.target), c.mapped) << c.name;
}

TEST(DatabaseQueryRowsTest, RowsBecomeEntriesWithDetailColumns)
{
    // A row holds the frequency, the name and the type word, in that order; what follows stays
    // together in rest for the detail columns.
    const QueryRow row = splitQueryRow("q,GDP,series,1960Q1,2001Q4");
    EXPECT_EQ(row.name, "GDP");
    EXPECT_EQ(typeCodeOfTypeWord(row.typeWord, row.freq), 44);
    const std::vector<int> codes = selectColumnCodes("name, type, start, end");
    EXPECT_EQ(codes, (std::vector<int>{10, 10}));
    // Between two columns stand the byte 1 and the code of the next column, here 10. The literal
    // is split because the digits of 2001 would otherwise be read as part of the \x0a escape.
    EXPECT_EQ(queryDetailText(row.rest, codes), std::string("1960Q1\x01\x0a"
                                                            "2001Q4"));
    EXPECT_EQ(shownDetailText(queryDetailText(row.rest, codes)), "1960Q1  2001Q4");

    struct Case {
        const char *rest;
        const char *detail;
    };
    // A tab becomes a dash between spaces, or just two spaces before a bracket. Commas get one
    // space after them, and blanks and commas at the end are dropped.
    const Case details[] = {
        {"a\tb", "a -- b"}, {"a\t[b]", "a  [b]"}, {" x,y,z, ", "x, y, z"}, {"x,", "x"}, {"", ""}};
    for (const Case &c : details)
        EXPECT_EQ(queryDetailText(c.rest, {}), c.detail) << c.rest;

    EXPECT_TRUE(splitQueryRow("q,GDP,").typeWord.empty());
    EXPECT_TRUE(splitQueryRow("q,GDP").typeWord.empty());
    // A frequency that begins with a dot makes a group 34; without the dot, or empty, it is 30.
    const std::pair<const char *, int> groups[] = {{".", 34}, {".q", 34}, {"q", 30}, {"", 30}};
    for (const auto &[freq, code] : groups)
        EXPECT_EQ(typeCodeOfTypeWord("group", freq), code) << freq;
    // Letter case counts in the type word: Series gives 45, where series gave 44 above.
    EXPECT_EQ(typeCodeOfTypeWord("Series", "q"), 45);
    EXPECT_EQ(typeCodeOfTypeWord("statespace", ""), 13);

    bool detail = false;
    // The unknown *x is dropped, name is not listed twice and the rest take the fixed order. The
    // flag is written on each call: set here, and cleared by the next list, which has only name
    // and type.
    EXPECT_EQ(advancedSelectList("Label, *x, name, obs , description", detail),
              "name, type, obs, description, label");
    EXPECT_TRUE(detail);
    EXPECT_EQ(advancedSelectList(" name,type ", detail), "name, type");
    EXPECT_FALSE(detail);
    // The codes end at the description: obs gives 9, and start gets none because it comes after
    // it.
    EXPECT_EQ(selectColumnCodes("name, type, obs, description, start"), std::vector<int>{9});
}

} // namespace
} // namespace zolvin
