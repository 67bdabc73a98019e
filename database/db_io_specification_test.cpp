// db_io_specification_test.cpp: object images written to and read from database records, the
// library's errors as the program reports them, alias maps on write and read, the logins that
// later opens reuse, names asked for once and then taken from the map, and series links.
#include "database/db_io_specification.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/objects/database_hook.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "database/alias_maps.h"
#include "database/database_services.h"
#include "database/db_registry.h"
#include "numeric/matrix/vector.h"
#include "platform/dbase/database_library.h"
#include "platform/dbase/scripted_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "series/series.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/work_io_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

// Gives each test a scratch folder with the registry pointed at it, the database services
// installed, and a quarterly workfile HOME whose series GDP counts 1 to 40. The helpers store and
// read through DBIOSpecification, so name folding, alias maps and error mapping are exercised by
// every helper call that opens a record. Library, hooks, registry entries and the link cache mark
// are program-wide state, which is why TearDown puts them back.
class DatabaseStreamTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The copy has to be taken before installDatabaseServices runs, so that TearDown can
        // restore the hooks as they stood before the test.
        savedHooks = storeHooks();
        installDatabaseServices();
        // The registry is one shared instance, so it is pointed at this test's own folder before a
        // database name is resolved.
        qzDBRegistry::instance().setFolder(vstring(folder.path()));
        qzDBRegistry::instance().load(vstring(folder.path()));
        std::filesystem::create_directories(folder.file("t"));
        // Ten years of four quarters make 40 observations, the number the listing and the link
        // test rely on.
        home = &openWorkfile("HOME", freqQuarterly, "1990:1", "1999:4");
        gdp = countingSeries("GDP");
    }
    void TearDown() override
    {
        // Tests install libraries that they own themselves, two of them on the stack. A failed
        // ASSERT leaves a test before its own uninstall line, so the pointer is dropped here
        // before later teardown steps could reach a destroyed object.
        platform::installDatabaseLibrary(nullptr);
        installDatabaseHook(nullptr);
        installDatabaseRegistry(nullptr);
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
        storeHooks() = savedHooks;
        // The mark is program-wide; left at 1 it would make the first close in a following test
        // prune the link cache.
        linkCacheFull() = 0;
        SessionTest::TearDown();
    }
    std::string path(const char *name) const { return folder.file(name); }
    // Creates an empty database file and closes it again. Tests need this first because
    // DBIOSpecification opens databases without creating them. An ASSERT leaves only this
    // function, so after a failure the calling test still runs on.
    void createDatabase(const std::string &file)
    {
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        int handle = -1;
        ASSERT_EQ(library.open_database_ex(handle, 1, file, 1, 1, 3000, "", "", ""), 0)
            << library.get_errmsg();
        (void)library.close_database(handle);
    }
    // Writes the object into the database under the record name.
    bool store(nobject &obj, const std::string &database, const char *name, bool replace = true)
    {
        // The replace setting and the record name must be set before the move, since
        // writeObjectImage then owns the stream. A false result leaves the error pending for the
        // test to inspect and clear.
        auto stream = std::make_unique<DBIOSpecification>(vstring(database), -1);
        stream->setReplace(replace);
        stream->setFileName(vstring(name));
        return writeObjectImage(obj, std::move(stream));
    }
    // The bytes of a record as the stream reads them.
    std::vector<std::uint8_t> recordBytes(const std::string &database, const char *name)
    {
        // An empty result stands for a record that could not be opened, with the error still
        // pending. Two failed reads therefore compare equal, so a comparison of two results needs
        // a separate check that one is not empty.
        DBIOSpecification stream(vstring(database), -1);
        stream.setFileName(vstring(name));
        if (!stream.openForReading(true))
            return {};
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.size()));
        // The vector is cut to the count that was really read, so a short read shows up as a
        // difference from the expected image.
        bytes.resize(static_cast<std::size_t>(
            stream.read(bytes.data(), static_cast<std::int64_t>(bytes.size()))));
        stream.close();
        return bytes;
    }
    // The rows of the database's records: the fields asked for, joined by ",".
    std::vector<std::string> rows(const std::string &database,
                                  const std::vector<platform::RecordField> &fields)
    {
        // Opens the database only, not a record, and runs the selection on the stream's handle. If
        // the open fails the list is empty and the error stays pending.
        DBIOSpecification stream(vstring(database), -1);
        std::vector<std::string> found;
        if (stream.openDatabase(false) < 0)
            return found;
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        EXPECT_EQ(library.select_record_by_search(stream.handle(), fields, {},
                                                  platform::RecordField::name, false),
                  0);
        // The library hands out one row per call and reports the end with a count of 0, so count
        // is reset before each call.
        for (;;) {
            int count = 0;
            std::string row;
            EXPECT_EQ(library.read_record(stream.handle(), count, row, ','), 0);
            if (count == 0)
                break;
            found.push_back(row);
        }
        stream.close();
        return found;
    }

    platform::ScratchFolder folder;
    StoreHooks savedHooks;
    workfile *home = nullptr;
    series *gdp = nullptr;
};

TEST_F(DatabaseStreamTest, AnObjectImageIsOneRecordReadBackWhole)
{
    const std::string database = path("t/macro.zdb");
    createDatabase(database);
    // The expected bytes are taken before GDP is changed further down, so they keep describing the
    // first stored version.
    const std::vector<std::uint8_t> image = objectImageBytes(*gdp);
    ASSERT_FALSE(image.empty());
    // Stored as "gdp" and read back as "GDP": both reach the same record because setFileName
    // upper-cases the name.
    ASSERT_TRUE(store(*gdp, database, "gdp")) << errorMessageText().text();
    EXPECT_EQ(recordBytes(database, "GDP"), image);
    using platform::RecordField;
    const std::vector<std::string> listed =
        rows(database, {RecordField::name, RecordField::type, RecordField::freq, RecordField::obs});
    EXPECT_EQ(listed, std::vector<std::string>{"GDP,series,Quarterly,40"});
    const std::vector<std::string> dates = rows(database, {RecordField::start, RecordField::end});
    ASSERT_EQ(dates.size(), 1u);
    // Only the years are compared, the first at the start of the row and the second right after
    // the separating comma, so the rest of the date format is left open.
    EXPECT_EQ(dates[0].substr(0, 4), "1990");
    EXPECT_NE(dates[0].find(",1999"), std::string::npos) << dates[0];

    DBIOSpecification names(vstring(database), -1);
    EXPECT_EQ(names.findNamesMatching("g?p"), "GDP ");
    // The quote and the query words must stay part of the pattern. If they ended the pattern
    // early, the added condition would match GDP and the answer would not be empty.
    EXPECT_EQ(names.findNamesMatching("x\" or name matches \"*"), "");
    // findNamesMatching opens the database for itself and has closed it again by the time it
    // returns.
    EXPECT_EQ(names.handle(), -1);

    // Written again without replacing: error 802 naming the file, the record as it was.
    gdp->storage()[0] = 99;
    // GDP now differs from the stored record, so finding the old image afterwards proves that the
    // refused write changed nothing.
    EXPECT_FALSE(store(*gdp, database, "GDP", false));
    EXPECT_EQ(errorCode(), errObjectAlreadyExists);
    EXPECT_EQ(errorDetail().toStdString(), "in " + database);
    clearError();
    EXPECT_EQ(recordBytes(database, "GDP"), image);
    // A failed write keeps the record too.
    auto *library = new platform::ScriptedDatabaseLibrary();
    // The test keeps ownership; the library is uninstalled on the last line, before this pointer
    // deletes it at the end of the scope.
    std::unique_ptr<platform::ScriptedDatabaseLibrary> owned(library);
    platform::installDatabaseLibrary(library);
    // Only the next write_blob call fails, so the read that follows works again and can show that
    // closing with an error pending dropped the new image.
    library->failNext("write_blob", {platform::dbErrorEngine, "disk I/O error", false});
    EXPECT_FALSE(store(*gdp, database, "GDP"));
    EXPECT_EQ(errorCode(), errDatabase);
    EXPECT_EQ(errorDetail(), "disk I/O error");
    clearError();
    EXPECT_EQ(recordBytes(database, "GDP"), image);
    platform::installDatabaseLibrary(nullptr);
}

TEST_F(DatabaseStreamTest, LibraryErrorsBecomeTheProgramsErrors)
{
    platform::ScriptedDatabaseLibrary library;
    platform::installDatabaseLibrary(&library);
    // No database is opened for the table cases. The alias and path serve only the expected texts,
    // such as "MACRO::GDP" and "in /d/macro.zdb".
    DBSpec entry;
    entry.alias = "MACRO";
    entry.path = "/d/macro.zdb";
    struct Case {
        int number;
        const char *message;
        int error;
        const char *subject;
        const char *detail;
    };
    // The streams never get an object name, so names in the expected subjects come from the quoted
    // part of the library's message: 'gdp' in error 501 becomes "MACRO::GDP". Error 106
    // upper-cases the quoted name while 500 keeps it as written. Error 104 is reworded only when
    // the message names a file; "no such server" passes through unchanged.
    const Case cases[] = {
        {104, "file '/d/m.zdb' does not exist", errDatabaseNotFound, "",
         " The DB file '/d/m.zdb' does not exist"},
        {104, "no such server", errDatabaseNotFound, "", "no such server"},
        {106, "database 'new one' already exists", errAlreadyExists, "NEW ONE", ""},
        {500, "'a b' is not a legal record name", errIllegalDatabaseName, "a b", ""},
        {501, "record 'gdp' not found", errObjectNotFound, "MACRO::GDP", ""},
        {502, "record 'GDP' already exists", errObjectAlreadyExists, "", "in /d/macro.zdb"},
        {2004, "disk I/O error", errDatabase, "", "disk I/O error"},
        {1400, "link cache full", errNone, "", ""},
    };
    for (const Case &c : cases) {
        DBIOSpecification stream(-1);
        stream.assignSpec(entry, -1);
        // The failure is armed and then triggered by the direct check_format call, which leaves
        // number and message in the library for checkLibraryError to pick up.
        library.failNext("check_format", {c.number, c.message, false});
        EXPECT_NE(library.check_format(1), 0);
        EXPECT_EQ(stream.checkLibraryError(), c.error == errNone) << c.number;
        EXPECT_EQ(stream.lastLibraryError(), c.number);
        EXPECT_EQ(errorCode(), c.error) << c.message;
        EXPECT_EQ(errorSubject(), c.subject) << c.message;
        EXPECT_EQ(errorDetail(), c.detail) << c.message;
        // Mapping an error also resets the library's own number, so the same error is not reported
        // again by a later check; the stream keeps its copy in lastLibraryError.
        EXPECT_EQ(library.get_errno(), 0);
        clearError();
    }
    // 1400 counted as success: the next close prunes the cache, keeping 67 percent.
    EXPECT_EQ(linkCacheFull(), 1);
    const std::string database = path("cache.zdb");
    createDatabase(database);
    DBIOSpecification stream(vstring(database), -1);
    ASSERT_GE(stream.openDatabase(false), 0);
    stream.close();
    EXPECT_EQ(library.lastPrunePercent, 67);
    EXPECT_EQ(linkCacheFull(), 0);

    // A server that wants a login is asked for one; no dialog answers: a silent stop.
    library.failNext("open_database_ex", {platform::dbErrorLoginNeeded, "login", false});
    DBIOSpecification login(vstring(database), -1);
    // The login request reaches askDatabaseLogin, which answers Cancel, and the open turns that
    // into the silent error and a negative handle.
    EXPECT_LT(login.openDatabase(false), 0);
    EXPECT_EQ(errorCode(), errSilent);
    platform::installDatabaseLibrary(nullptr);
}

TEST_F(DatabaseStreamTest, AliasMapsTranslateNamesOnWriteAndRead)
{
    // The mixed-case name shows that the section in obalias.ini is the path in lower case without
    // its extension.
    const std::string database = path("Macro.ZDB");
    createDatabase(database);
    {
        DBIOSpecification stream(vstring(database), -1);
        ASSERT_GE(stream.openDatabase(true), 0);
        ASSERT_TRUE(addAliasMapping(stream, "GDP1", "1GDP")) << errorMessageText().text();
        stream.close();
    }
    std::string key = path("macro");
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(file_testing::fileText(path("obalias.ini")), "[" + key + "]\nGDP1=1GDP\n");

    // The object is written as GDP1 but the map turns that into the record name 1GDP, which is the
    // only name the listing then shows.
    ASSERT_TRUE(store(*gdp, database, "GDP1")) << errorMessageText().text();
    using platform::RecordField;
    EXPECT_EQ(rows(database, {RecordField::name}), std::vector<std::string>{"1GDP"});
    // "gdp1" is upper-cased and then mapped to 1GDP, while "1GDP" has no mapping of its own and is
    // used as it stands.
    EXPECT_EQ(recordBytes(database, "gdp1"), recordBytes(database, "1GDP"));
    // Without this check the comparison above would also pass if both reads had failed and
    // returned nothing.
    EXPECT_FALSE(recordBytes(database, "GDP1").empty());
}

TEST_F(DatabaseStreamTest, ALaterOpenReusesTheLastUserAndItsPassword)
{
    platform::ScriptedDatabaseLibrary library;
    library.acceptPasswords = true;
    platform::installDatabaseLibrary(&library);
    const std::string database = path("login.zdb");
    createDatabase(database);
    struct Case {
        const char *user;
        const char *password;
        const char *userSent;
        const char *passwordSent;
    };
    // The rows depend on their order, since each open sees the login left by the one before. After
    // "ann" with "pw", an empty user sends both again; "ANN" counts as the same user but is sent
    // as typed; "bob" gets no password, and the last row repeats bob's login.
    const Case cases[] = {
        {"ann", "pw", "ann", "pw"}, // the first open
        {"", "", "ann", "pw"},      // no user: the last one, with its password
        {"ANN", "", "ANN", "pw"},   // the same user in another case
        {"bob", "", "bob", ""},     // another user: no password
        {"", "", "bob", ""},
    };
    for (const Case &c : cases) {
        DBSpec entry;
        entry.path = vstring(database);
        entry.alias = "LOGIN";
        entry.user = c.user;
        entry.password = c.password;
        // Each case uses a new stream with a new entry, so a reused login can only come from what
        // is remembered outside the stream.
        DBIOSpecification stream(-1);
        stream.assignSpec(entry, -1);
        ASSERT_GE(stream.openDatabase(false), 0) << errorMessageText().text();
        stream.close();
        EXPECT_EQ(library.lastUser, c.userSent) << c.user;
        EXPECT_EQ(library.lastPassword, c.passwordSent) << c.user;
    }
    platform::installDatabaseLibrary(nullptr);
}

TEST_F(DatabaseStreamTest, AnUnusableRecordNameIsAskedForOnceAndThenMapped)
{
    const std::string database = path("names.zdb");
    createDatabase(database);
    ASSERT_TRUE(store(*gdp, database, "1GDP")) << errorMessageText().text();

    // One dialog answer is scripted. The first load uses it to name the object GDP1; the second
    // must find the mapping, which the unchanged run count confirms.
    driver.scriptDialog("FetchName").type(1810, "gdp1").check(1812).press(1);
    std::unique_ptr<HelperWF> first = loadHelperWorkfileFromFile("1GDP", vstring(database), {});
    ASSERT_NE(first, nullptr) << errorMessageText().text();
    EXPECT_NE(first->findObject("GDP1", typeSeries, false), nullptr);
    EXPECT_EQ(driver.dialogs().runs().size(), 1u);

    std::unique_ptr<HelperWF> second = loadHelperWorkfileFromFile("1GDP", vstring(database), {});
    ASSERT_NE(second, nullptr) << errorMessageText().text();
    auto *loaded = dynamic_cast<series *>(second->findObject("GDP1", typeSeries, false));
    ASSERT_NE(loaded, nullptr);
    // Index 39 is the last of the 40 quarters and holds 40, so the values came along with the new
    // name.
    EXPECT_EQ(loaded->storage()[39], 40);
    EXPECT_EQ(driver.dialogs().runs().size(), 1u);
    // Loading into helper workfiles must leave HOME as the current workfile.
    EXPECT_EQ(currentWorkfile(), home);
}

TEST_F(DatabaseStreamTest, LinksConvertTheRecordOrSayWhatIsMissing)
{
    const std::string database = path("macro.zdb");
    createDatabase(database);
    ASSERT_TRUE(store(*gdp, database, "GDP"));
    file_testing::writeFileText(path("qzDB.ini"),
                                "Search=1\nDefDB=2\n" + database + ",MACRO,T,1,,,\"\"\n");
    // SetUp loaded the registry before this ini file existed, so it is loaded again to make the
    // alias MACRO known.
    qzDBRegistry::instance().load(vstring(folder.path()));
    workfile &annual = openWorkfile("ANNUAL", freqAnnual, "1989", "2000");
    (void)annual;
    series *linked = countingSeries("LINKED");
    ASSERT_TRUE(databaseHook().linkToDatabaseObject(*linked, "macro::gdp"))
        << errorMessageText().text();
    // Quarterly 1, 2, ..., 40 from 1990Q1: the annual means are 2.5, 6.5, ..., 38.5.
    EXPECT_TRUE(isNA(linked->storage()[0]));
    // Index 1 is 1990 with (1 + 2 + 3 + 4) / 4 = 2.5, and each later year adds 4, up to (37 + 38 +
    // 39 + 40) / 4 = 38.5 at index 10.
    for (int year = 0; year < 10; ++year)
        EXPECT_EQ(linked->storage()[year + 1], 2.5 + 4 * year) << 1990 + year;
    EXPECT_TRUE(isNA(linked->storage()[11]));

    EXPECT_FALSE(databaseHook().linkToDatabaseObject(*linked, "MACRO::NOSUCH"));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    EXPECT_EQ(errorSubject(), "MACRO::NOSUCH");
    clearError();
    // No default database: the default's link is not found.
    EXPECT_FALSE(databaseHook().linkToDatabaseObject(*linked, "::GDP"));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    clearError();
    // The settings reflect the ini file loaded above: Search=1 appears as searchOn and DefDB=2 as
    // a default database that is never tried.
    const LinkSearchSettings settings = databaseHook().linkSearchSettings();
    EXPECT_TRUE(settings.searchOn);
    EXPECT_EQ(settings.defaultDatabase, DefaultDatabaseTryKind::never);
    ASSERT_EQ(settings.searchList.size(), 1u);
    EXPECT_EQ(settings.searchList[0], "MACRO");
}

} // namespace
} // namespace zolvin
