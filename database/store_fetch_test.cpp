// store_fetch_test.cpp: STORE, FETCH and UPDATE through the command language: .DB text files
// written line by line, bit-exact round trips through a database, single precision, the "::"
// forms, frequency conversion on the way in, group storage letters, merges, the search order
// and the names reported as not found.
#include "database/store_fetch.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/database_hook.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "database/database_object.h"
#include "database/database_services.h"
#include "database/db_io_specification.h"
#include "database/db_registry.h"
#include "database/direct_fetch.h"
#include "database/store_fetch_dialogs.h"
#include "platform/clock/clock.h"
#include "platform/dbase/database_library.h"
#include "platform/dbase/scripted_library.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/convert/frequency_conversion.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

// Held at namespace scope because the `defaultDirectory` hook in `SetUp` is a lambda without
// captures. It reads this string whenever it is called, so a test can change the default folder by
// assigning here, as TheDestinationListAndItsLabels does.
std::string scratchPath;

// Gives a test its own scratch folder with three databases, a registry that lists two of them and
// a fixed clock. Tests then drive STORE and FETCH by command text and check the files, records or
// series left behind. The hooks, registry, default database and answer state touched here are
// program-wide, so whatever `SetUp` or a test changes must be put back in `TearDown`.
class StoreFetchTest : public SessionTest {
protected:
    // The order matters: the hooks are copied before `defaultDirectory` is replaced, the databases
    // and qzDB.ini exist before the registry is loaded, and `programRunning` is set last so that
    // commands run as a program does, without asking.
    void SetUp() override
    {
        SessionTest::SetUp();
        savedHooks = storeHooks();
        installDatabaseServices();
        scratchPath = folder.path();
        storeHooks().defaultDirectory = [] { return vstring(std::string_view(scratchPath)); };
        for (const char *name : {"macro.zdb", "other.zdb", "defaults.zdb"})
            createDatabase(folder.file(name));
        // MACRO and OTHER are registered here, but defaults.zdb is left out on purpose: tests
        // reach it through the default database entry that `useDefaultDatabase` sets. With DefDB=1
        // the search order puts that default database after the two registered ones.
        file_testing::writeFileText(folder.file("qzDB.ini"),
                                    "Search=1\nDefDB=1\n" + folder.file("macro.zdb") +
                                        ",MACRO,T,1,,,\"\"\n" + folder.file("other.zdb") +
                                        ",OTHER,T,1,,,\"\"\n");
        loadRegistry();
        programState().programRunning = true;
        platform::installClock(&clock);
    }
    // The clock is uninstalled first because it is a member of the fixture and dies with it, while
    // the installed pointer is global. The rest clears what a test may have set: a remembered
    // answer, the default database, the installed hook and registry, and temporary database specs.
    // The hooks go back before the base class tears down its session.
    void TearDown() override
    {
        platform::installClock(nullptr);
        programState().programRunning = false;
        fetchAnswerState() = fetchAnswerAsk;
        zolvinIni().setDefaultDatabase(DBSpec());
        installDatabaseHook(nullptr);
        installDatabaseRegistry(nullptr);
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
        storeHooks() = savedHooks;
        SessionTest::TearDown();
    }
    // Rereads qzDB.ini from the scratch folder. A test that rewrites the file has to call this
    // afterwards, or the earlier registry lines stay in force.
    void loadRegistry()
    {
        qzDBRegistry::instance().setFolder(vstring(folder.path()));
        qzDBRegistry::instance().load(vstring(folder.path()));
    }
    // Opens a new database file and closes it at once, which leaves an empty database on disk with
    // no handle held. A failed `ASSERT_EQ` in here returns from this helper alone; the calling
    // test goes on with its next line.
    static void createDatabase(const std::string &file)
    {
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        int handle = -1;
        ASSERT_EQ(library.open_database_ex(handle, 1, file, 1, 1, 3000, "", "", ""), 0);
        (void)library.close_database(handle);
    }
    // Makes defaults.zdb the target of "::" names and gives it a place in the search order. The
    // alias DEFAULTS is what error texts print, as in "DEFAULTS::X was not found". `TearDown` sets
    // an empty spec again.
    void useDefaultDatabase()
    {
        DBSpec entry;
        entry.alias = "DEFAULTS";
        entry.path = vstring(folder.file("defaults.zdb"));
        zolvinIni().setDefaultDatabase(entry);
    }
    static bool run(const std::string &text) { return executeCommandText(vstring(text)); }
    static std::string shown() { return errorMessageText().toStdString(); }
    // Runs a command that must fail: its error code, with the message shown in text.
    static int failing(const std::string &command, std::string &text)
    {
        // The count taken before the command separates its message from those of earlier commands.
        // If nothing new was asked, `text` becomes empty instead of repeating an old message.
        const std::size_t before = platform::scriptedQuestions().asked().size();
        EXPECT_FALSE(run(command)) << command;
        const auto &asked = platform::scriptedQuestions().asked();
        text = asked.size() > before ? asked.back().text : std::string();
        // Carriage returns are dropped so that the expected texts can be written with plain line
        // feeds.
        std::erase(text, '\r');
        return lastShownCommandErrorCode();
    }
    // Answers null both for a name that is missing and for one that belongs to another kind of
    // object: type 0 finds groups too, and the cast then rejects them. Callers that dereference
    // the result must know that the series is there.
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Copies the values, so they outlive a later CREATE that makes another workfile current. Index
    // 0 is the first observation of the workfile, not of the data: in 1990:1-2000:4, index 4 is
    // 1991:1 and index 43 is 2000:4. A missing series gives an empty vector, which is why tests
    // check the size before indexing.
    static std::vector<double> valuesOf(const char *name)
    {
        series *s = seriesNamed(name);
        if (!s)
            return {};
        return std::vector<double>(s->storage(), s->storage() + s->length());
    }
    // The records of a database as "NAME,type,start,end".
    std::vector<std::string> records(const char *file)
    {
        // Reads the database through a stream of its own rather than through FETCH, so the check
        // does not rest on the code under test. A database that cannot be opened gives an empty
        // list, the same as one without records.
        DBIOSpecification stream(vstring(folder.file(file)), -1);
        std::vector<std::string> found;
        if (stream.openDatabase(false) < 0)
            return found;
        using platform::RecordField;
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        EXPECT_EQ(library.select_record_by_search(
                      stream.handle(),
                      {RecordField::name, RecordField::type, RecordField::start, RecordField::end},
                      {}, RecordField::name, false),
                  0);
        // A count of 0 marks the end of the records. It is reset on each round, so a failed read
        // that leaves it untouched also ends the loop. `EXPECT_EQ` is used because the fatal
        // assertions of GoogleTest need a function that returns void.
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
    // Opened in binary mode so that line ends are compared as they stand on disk. A missing file
    // yields an empty string rather than a failure.
    std::string fileText(const char *name) const
    {
        std::ifstream in(folder.file(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Quarterly 1990:1-2000:4, X = 0, 1, ..., 43 with NA in 1990.
    static void quarterlyX()
    {
        // The range is 11 years of 4 quarters, so 44 observations, and @TREND counts them from 0.
        ASSERT_TRUE(run("CREATE Q 1990:1 2000:4")) << shown();
        ASSERT_TRUE(run("GENR X=@TREND"));
        // Narrowing the sample confines the next GENR to the first four quarters. That leaves a
        // gap at the start of X, which lets tests see that stores trim leading NAs: records and
        // files of X begin in 1991:1. The full sample must be set again below, since callers go on
        // to generate other series over the whole range.
        ASSERT_TRUE(run("SMPL 1990:1 1990:4"));
        ASSERT_TRUE(run("GENR X=NA"));
        ASSERT_TRUE(run("SMPL @ALL"));
    }

    platform::ScratchFolder folder;
    StoreHooks savedHooks;
    // 14 December 2026, 09:05 UTC.
    platform::TestClock clock{1797238800 + 5 * 60};
};

// Pins the text of a .db file: quoted comment lines, the frequency, the first and last period,
// then one value to a line. X is NA through 1990, so the file starts at 1991.1 although the
// workfile starts a year earlier.
TEST_F(StoreFetchTest, SeriesBecomeDatabankTextFiles)
{
    quarterlyX();
    ASSERT_TRUE(seriesNamed("X"));
    // Fixes the time behind the "Last updated" line, so the expected text can be written out in
    // full.
    seriesNamed("X")->setModifiedTime(1797238800 + 5 * 60);
    ASSERT_TRUE(run("STORE(I) X")) << shown();
    // Quarterly data has -4 on its frequency line. The loop then adds the 40 values 4 to 43, one
    // for each quarter from 1991.1 to 2000.4.
    std::string expected = "\"cLast updated: 12/14/26 - 09:05\"\n-4\n1991.1\n2000.4\n";
    for (int value = 4; value <= 43; ++value)
        expected += std::to_string(value) + "\n";
    EXPECT_EQ(fileText("X.db"), expected);

    // Under another name the file says whose values it holds.
    (void)storeObjectInDatabase(*seriesNamed("X"), vstring(folder.file("Y.db")),
                                fetchAnswerOverwriteAll, false);
    // The return value of the store was discarded, so the pending error is what tells whether it
    // worked.
    ASSERT_FALSE(errorPending()) << shown();
    // The `cName` line sits between the date and the frequency. `expected.substr` starts at "-4",
    // which first occurs at the frequency line because the date line has a blank after its dash.
    EXPECT_EQ(fileText("Y.db"), "\"cLast updated: 12/14/26 - 09:05\"\n\"cName: X\"\n" +
                                    expected.substr(expected.find("-4")));

    struct Case {
        const char *formula;
        const char *lines; // after the frequency line
    };
    // The stored range shrinks to the first and last observation that hold a value. An all-NA
    // series therefore ends one quarter before it starts, with no value lines. The last case also
    // fixes the precision of the text: 1/3 is written with twelve digits.
    const Case cases[] = {
        {"GENR Z=NA", "1990.1\n1989.4\n"}, // no value: observations 0 and -1
        {"GENR Z=@RECODE(@TREND=0, 7.25, NA)", "1990.1\n1990.1\n7.25\n"}, // only the first
        {"GENR Z=@RECODE(@TREND=43, 1/3, NA)", "2000.4\n2000.4\n0.333333333333\n"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(run(c.formula)) << shown();
        // The three rounds write the same Z.db. O makes each one replace the file; without it a
        // program's store merges, and the 7.25 of the second round would still stand in front of
        // the third round's value.
        ASSERT_TRUE(run("STORE(I, O) Z")) << c.formula << ": " << shown();
        const std::string text = fileText("Z.db");
        // Skips the four characters of "\n-4\n", so the comparison begins with the start period
        // and the date line plays no part.
        EXPECT_EQ(text.substr(text.find("\n-4\n") + 4), c.lines) << c.formula;
    }
}

// X goes through the database in double precision and must come back with the same bits, while Y
// is stored a second time with option 1 and must come back rounded to float. New workfiles are
// created before the fetches so that the values compared cannot be the originals.
TEST_F(StoreFetchTest, DatabaseRoundTripsAreBitExactAndSinglePrecisionRounds)
{
    quarterlyX();
    ASSERT_TRUE(run("GENR Y=X/3+1E-9"));
    ASSERT_TRUE(run("STORE(D=MACRO) X Y")) << shown();
    ASSERT_TRUE(run("STORE(O, 1, D=MACRO) Y")) << shown();
    const std::vector<double> x = valuesOf("X");
    const std::vector<double> y = valuesOf("Y");
    // Y is computed from X, so it is NA in 1990 as well and both records start in 1991:1.
    EXPECT_EQ(records("macro.zdb"),
              (std::vector<std::string>{"X,series,1991:1,2000:4", "Y,series,1991:1,2000:4"}));

    ASSERT_TRUE(run("CREATE NEWQ Q 1990:1 2000:4"));
    ASSERT_TRUE(run("FETCH(D=MACRO) X Y")) << shown();
    const std::vector<double> back = valuesOf("X");
    ASSERT_EQ(back.size(), x.size());
    // Comparing bytes takes in the four NA quarters of 1990 too, and accepts no value that is
    // merely close.
    EXPECT_EQ(std::memcmp(back.data(), x.data(), x.size() * sizeof(double)), 0);
    const std::vector<double> single = valuesOf("Y");
    ASSERT_EQ(single.size(), y.size());
    // Begins at index 4, the first quarter with a value.
    for (std::size_t obs = 4; obs < y.size(); ++obs)
        EXPECT_EQ(single[obs], static_cast<double>(static_cast<float>(y[obs]))) << obs;
    // Guards the loop above against proving nothing: 10/3+1E-9 has no exact float form, so a
    // record kept in double precision would fail here.
    EXPECT_NE(single[10], y[10]);

    // A pattern fetches every record it matches.
    ASSERT_TRUE(run("CREATE WILD Q 1990:1 2000:4"));
    ASSERT_TRUE(run("FETCH(D=MACRO) ?")) << shown();
    EXPECT_EQ(valuesOf("X").size(), 44u);
    EXPECT_EQ(valuesOf("Y").size(), 44u);

    // A series valued throughout is stored whole, under the full sample and under a
    // narrower one alike.
    for (const char *sample : {"SMPL @ALL", "SMPL 1995:1 1995:4"}) {
        SCOPED_TRACE(sample);
        ASSERT_TRUE(run("CREATE FULL Q 1990:1 2000:4"));
        ASSERT_TRUE(run("GENR Z=@TREND*1.5"));
        ASSERT_TRUE(run(sample));
        // O replaces the record of the first round. If the second round merged instead, a store
        // wrongly cut to the 1995 sample would still show 0 and 64.5, left over from the first.
        ASSERT_TRUE(run("STORE(O, D=MACRO) Z")) << shown();
        ASSERT_TRUE(run("CREATE FULL2 Q 1990:1 2000:4"));
        ASSERT_TRUE(run("FETCH(D=MACRO) Z")) << shown();
        const std::vector<double> z = valuesOf("Z");
        ASSERT_EQ(z.size(), 44u);
        EXPECT_EQ(z[0], 0.0);
        // The last of the 44 quarters has trend 43, and 43 * 1.5 = 64.5.
        EXPECT_EQ(z[43], 64.5);
    }
}

// A window stores through `storeToDatabase` and has no command options to carry a precision, so
// bit 0x100 of the settings' storage word decides it. The same series is stored with the bit clear
// and with it set. The expected values are the doubles themselves in the first round and their
// float roundings in the second.
TEST_F(StoreFetchTest, AWindowsStoreTakesThePrecisionOfTheStorageOptions)
{
    const int savedOptions = zolvinIni().dbStorageOptions;
    useDefaultDatabase();
    for (const bool single : {false, true}) {
        SCOPED_TRACE(single ? "single precision set" : "double precision");
        // Changes bit 0x100 alone and keeps the other storage options as they were, so a
        // difference between the rounds comes from the precision.
        zolvinIni().dbStorageOptions = single ? (savedOptions | 0x100) : (savedOptions & ~0x100);
        quarterlyX();
        ASSERT_TRUE(run("GENR Y=X/3+1E-9"));
        const std::vector<double> y = valuesOf("Y");
        // A window's Store into the default database.
        ASSERT_TRUE(seriesNamed("Y")->storeToDatabase(nullptr, vstring("::Y"), 1)) << shown();
        ASSERT_TRUE(run("CREATE BACK Q 1990:1 2000:4"));
        ASSERT_TRUE(run("FETCH(D=DEFAULTS) Y")) << shown();
        const std::vector<double> back = valuesOf("Y");
        ASSERT_EQ(back.size(), y.size());
        for (std::size_t obs = 4; obs < y.size(); ++obs)
            EXPECT_EQ(back[obs], single ? static_cast<double>(static_cast<float>(y[obs])) : y[obs])
                << obs;
    }
    zolvinIni().dbStorageOptions = savedOptions;
}

// Checks who wins when several things name a database: a prefix such as MACRO:: sends the object
// there without any D= option, and an empty prefix means the default database. The record lists
// show that each store reached its own database and no other of the two.
TEST_F(StoreFetchTest, DoubleColonNamesTheDatabase)
{
    useDefaultDatabase();
    quarterlyX();
    ASSERT_TRUE(run("STORE MACRO::X")) << shown();
    ASSERT_TRUE(run("GENR W=X*2"));
    ASSERT_TRUE(run("STORE ::W")) << shown();
    EXPECT_EQ(records("macro.zdb"), std::vector<std::string>{"X,series,1991:1,2000:4"});
    EXPECT_EQ(records("defaults.zdb"), std::vector<std::string>{"W,series,1991:1,2000:4"});

    ASSERT_TRUE(run("CREATE NEWQ Q 1990:1 2000:4"));
    // OTHER holds no X, so this fetch can succeed only if the prefix in the name overrides the D=
    // option.
    ASSERT_TRUE(run("FETCH(D=OTHER) MACRO::X")) << shown();
    EXPECT_EQ(valuesOf("X")[43], 43.0);
    ASSERT_TRUE(run("FETCH ::W")) << shown();
    // W is twice X, so its last quarter is 2 * 43 = 86.
    EXPECT_EQ(valuesOf("W")[43], 86.0);
    // With a default database "::" reads it there only, not along the search.
    std::string text;
    // X is stored in MACRO, which is on the search order. An ordinary search would find it, so the
    // error proves that "::" did not fall back to one.
    EXPECT_EQ(failing("FETCH ::X", text), errObjectNotFound);
    EXPECT_NE(text.find("DEFAULTS::X was not found"), std::string::npos) << text;
}

// The quarterly record is turned into annual values on its way into the workfile, by the method
// given in the options. Each round fetches over the X of the round before; a program's fetch
// replaces it without asking, so no conversion leaves values for the next.
TEST_F(StoreFetchTest, FetchConvertsToTheWorkfileFrequency)
{
    quarterlyX();
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    ASSERT_TRUE(run("CREATE A 1990 2000"));
    struct Case {
        const char *options;
        double y1991;
        double y2000;
    };
    // 1991 holds 4, 5, 6, 7; 2000 holds 40 .. 43.
    const Case cases[] = {
        {"C=A", 5.5, 41.5}, {"C=S", 22, 166}, {"C=F", 4, 40}, {"C=L", 7, 43}, {"SUM", 22, 166}};
    for (const Case &c : cases) {
        ASSERT_TRUE(run(std::string("FETCH(D=MACRO, ") + c.options + ") X")) << shown();
        const std::vector<double> x = valuesOf("X");
        ASSERT_EQ(x.size(), 11u);
        // Index 0 is 1990, whose four quarters are NA, so the annual value is NA under all five
        // options. Index 1 is 1991 and index 10 is 2000.
        EXPECT_TRUE(isNA(x[0])) << c.options;
        EXPECT_DOUBLE_EQ(x[1], c.y1991) << c.options;
        EXPECT_DOUBLE_EQ(x[10], c.y2000) << c.options;
    }
    std::string text;
    EXPECT_EQ(failing("FETCH(D=MACRO, C=Z) X", text), errFrequencyOption);
    EXPECT_NE(text.find("C=Z"), std::string::npos) << text;
}

// Follows the G= letters through both directions. On a store they choose which records are
// written: T one record that holds the group with its series, S the group and a record for each
// series, L the definition alone, D the series alone. On a fetch they choose which of these
// objects reach the workfile. Stores to individual files ignore the letter.
TEST_F(StoreFetchTest, GroupStorageLetters)
{
    struct Case {
        const char *command;
        std::vector<std::string> macro;
    };
    const Case cases[] = {
        {"STORE(G=T, D=MACRO) G", {"G,group"}},
        {"STORE(G=S, D=MACRO) G", {"G,group", "X,series", "Y,series"}},
        {"STORE(G=L, D=MACRO) G", {"G,group"}},
        {"STORE(G=D, D=MACRO) G", {"X,series", "Y,series"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Starts each letter with an empty database; otherwise records written by the letter
        // before would be counted as this one's.
        for (const char *name : {"macro.zdb"}) {
            std::filesystem::remove(folder.file(name));
            createDatabase(folder.file(name));
        }
        ASSERT_TRUE(run("CREATE Q 1990:1 2000:4"));
        ASSERT_TRUE(run("GENR X=@TREND"));
        ASSERT_TRUE(run("GENR Y=X*2"));
        ASSERT_TRUE(run("GROUP G X Y"));
        ASSERT_TRUE(run(c.command)) << shown();
        std::vector<std::string> kinds;
        // Cuts a row at its second comma to drop the dates: "X,series,1990:1,2000:4" becomes
        // "X,series".
        for (const std::string &row : records("macro.zdb"))
            kinds.push_back(row.substr(0, row.find(',', row.find(',') + 1)));
        EXPECT_EQ(kinds, c.macro);
    }
    // Fetch letters, from the records of G=S and from the one record of G=T: B the group
    // and its series, D the series alone, L the definition alone (its members then missing
    // from the new workfile). The one record brings the series itself: the database is read
    // once, not again for each member.
    struct FetchCase {
        const char *letter;
        bool group;
        bool members;
    };
    const FetchCase fetches[] = {{"B", true, true}, {"D", false, true}, {"L", true, false}};
    // Counts how often the library read a record's contents by name. The string must match the
    // logged statement character for character, so a change to that SQL has to be repeated here.
    const auto imageReads = [] {
        return std::count(platform::databaseStatementLog().begin(),
                          platform::databaseStatementLog().end(),
                          std::string("SELECT rowid, CASE WHEN length(image) <= 262144 THEN "
                                      "image END, type FROM records WHERE name=?1"));
    };
    for (const char *source : {"G=S", "G=T"}) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(run("CREATE Q 1990:1 2000:4"));
        ASSERT_TRUE(run("GENR X=@TREND"));
        ASSERT_TRUE(run("GENR Y=X*2"));
        ASSERT_TRUE(run("GROUP G X Y"));
        // Gives X a label, to show further down that a fetch brings the description along with the
        // values.
        seriesNamed("X")->setLabelField(labelDescription, vstring("the trend"));
        std::filesystem::remove(folder.file("macro.zdb"));
        createDatabase(folder.file("macro.zdb"));
        ASSERT_TRUE(run(std::string("STORE(") + source + ", D=MACRO) G")) << shown();
        for (const FetchCase &c : fetches) {
            // The new workfile is annual while the records are quarterly, so the group's members
            // must also pass through the conversion set by C=A.
            ASSERT_TRUE(run(std::string("CREATE F") + c.letter + " A 1990 2000"));
            // The definition alone from the one record is built on the workfile's own
            // series, which it leaves as they are.
            const bool ownSeries = std::string(source) == "G=T" && !c.members;
            if (ownSeries) {
                ASSERT_TRUE(run("GENR X=1"));
                ASSERT_TRUE(run("GENR Y=2"));
            }
            platform::setDatabaseStatementLogging(true);
            // Emptied right before the fetch, so the statements of the store and of the earlier
            // rounds are not counted. The log stays readable after logging is switched off below,
            // which is what `imageReads` relies on.
            platform::clearDatabaseStatementLog();
            ASSERT_TRUE(run(std::string("FETCH(D=MACRO, C=A, G=") + c.letter + ") G"))
                << c.letter << " " << lastShownCommandErrorCode() << " "
                << (platform::scriptedQuestions().asked().empty()
                        ? std::string()
                        : platform::scriptedQuestions().asked().back().text);
            platform::setDatabaseStatementLogging(false);
            EXPECT_EQ(currentWorkfile()->findObject(vstring("G"), typeGroup, false) != nullptr,
                      c.group)
                << c.letter;
            // Y can be present for two reasons: the letter brought the members, or the test
            // generated its own. For G=S with letter L neither holds, and Y must be missing.
            EXPECT_EQ(seriesNamed("Y") != nullptr, c.members || ownSeries) << c.letter;
            if (ownSeries) {
                // The workfile's own Y keeps its 2; had the fetch brought the stored series, 1991
                // would read 11.
                EXPECT_DOUBLE_EQ(valuesOf("Y")[1], 2.0);
                auto *group = dynamic_cast<series_list *>(
                    currentWorkfile()->findObject(vstring("G"), typeGroup, false));
                ASSERT_NE(group, nullptr);
                // Members count from 0, so index 1 of the group X Y is Y. Comparing pointers shows
                // that the group refers to the workfile's series itself and not to a copy.
                EXPECT_EQ(group->getMember(1), seriesNamed("Y"));
            }
            if (std::string(source) == "G=T" && c.group && c.members) {
                // The group fetched with its series is built on them.
                auto *group = dynamic_cast<series_list *>(
                    currentWorkfile()->findObject(vstring("G"), typeGroup, false));
                ASSERT_NE(group, nullptr);
                ASSERT_EQ(group->count(), 2);
                EXPECT_EQ(group->getMember(1), seriesNamed("Y"));
            }
            if (c.members) {
                EXPECT_EQ(seriesNamed("X")->labelField(labelDescription), vstring("the trend"));
                EXPECT_DOUBLE_EQ(valuesOf("X")[1], 5.5) << c.letter; // 1991: X = 4, 5, 6, 7
                EXPECT_DOUBLE_EQ(valuesOf("Y")[1], 11.0) << c.letter;
            }
            // Checked for G=T alone, since under G=S the members are records of their own and need
            // reads of their own.
            if (std::string(source) == "G=T")
                EXPECT_EQ(imageReads(), 1) << c.letter;
        }
    }

    ASSERT_TRUE(run("CREATE Q 1990:1 2000:4"));
    ASSERT_TRUE(run("GENR X=@TREND"));
    ASSERT_TRUE(run("GENR Y=X*2"));
    ASSERT_TRUE(run("GROUP G X Y"));

    // Individual files: one file for the group and its series, whatever G= says.
    ASSERT_TRUE(run("STORE(I, G=D) G")) << shown();
    EXPECT_TRUE(std::filesystem::exists(folder.file("G.dbr")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("X.db")));
    ASSERT_TRUE(run("CREATE FI A 1990 2000"));
    ASSERT_TRUE(run("FETCH(C=A) G")) << shown();
    EXPECT_NE(currentWorkfile()->findObject(vstring("G"), typeGroup, false), nullptr);
    ASSERT_EQ(valuesOf("Y").size(), 11u);
    EXPECT_DOUBLE_EQ(valuesOf("Y")[10], 83.0); // 2000: Y = 80, 82, 84, 86
    ASSERT_TRUE(run("CREATE Q 1990:1 2000:4"));
    ASSERT_TRUE(run("GENR X=@TREND"));
    ASSERT_TRUE(run("GENR Y=X*2"));

    // A group without members has nothing to store and is refused with an error of its own.
    ASSERT_TRUE(run("GROUP E"));
    std::string text;
    EXPECT_EQ(failing("STORE(D=MACRO) E", text), errEmptyGroupStore);
}

// In a program, storing a series that the database already holds combines the two: a new value
// wins, and where the new series is NA the stored value stays. This needs equal frequencies; with
// different ones the new record takes the place of the old.
TEST_F(StoreFetchTest, StoresIntoExistingSeriesMergeInPrograms)
{
    ASSERT_TRUE(run("CREATE A 1990 2000"));
    ASSERT_TRUE(run("GENR X=@RECODE(@TREND<=5, 100+@TREND, NA)"));
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    // The first store holds 100 to 105 for 1990-1995, and this one 204 to 210 for 1994-2000. They
    // overlap in 1994 and 1995, where 204 and 205 must replace 104 and 105.
    ASSERT_TRUE(run("GENR X=@RECODE(@TREND>=4, 200+@TREND, NA)"));
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    EXPECT_EQ(records("macro.zdb"), std::vector<std::string>{"X,series,1990,2000"});
    // Wipes X first, so the values compared below can come from nowhere but the record.
    ASSERT_TRUE(run("GENR X=NA"));
    ASSERT_TRUE(run("FETCH(D=MACRO) X")) << shown();
    EXPECT_EQ(valuesOf("X"),
              (std::vector<double>{100, 101, 102, 103, 204, 205, 206, 207, 208, 209, 210}));

    // A quarterly X over the annual record replaces it.
    ASSERT_TRUE(run("CREATE Q 1990:1 1990:4"));
    ASSERT_TRUE(run("GENR X=7"));
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    EXPECT_EQ(records("macro.zdb"), std::vector<std::string>{"X,series,1990:1,1990:4"});

    // A file merges the same way.
    ASSERT_TRUE(run("STORE(I) X")) << shown();
    // Has a value in the fourth quarter only. The merged file therefore keeps 7 for the first
    // three quarters and takes 9 for the last.
    ASSERT_TRUE(run("GENR X=@RECODE(@TREND=3, 9, NA)"));
    ASSERT_TRUE(run("STORE(I) X")) << shown();
    const std::string text = fileText("X.db");
    EXPECT_EQ(text.substr(text.find("-4\n")), "-4\n1990.1\n1990.4\n7\n7\n7\n9\n");
}

// Stores three versions of X, each 1000 above the one before, so that a single value tells which
// database answered a search: 1991:1 is 4 in MACRO, 1004 in OTHER and 2004 in DEFAULTS. The rest
// deals with how missing names are reported, from one name up to the limit that ends the command.
TEST_F(StoreFetchTest, NamesNotFoundAndTheSearchOrder)
{
    quarterlyX();
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    ASSERT_TRUE(run("GENR X=X+1000"));
    ASSERT_TRUE(run("STORE(D=OTHER) X")) << shown();
    ASSERT_TRUE(run("GENR X=X+1000"));
    useDefaultDatabase();
    ASSERT_TRUE(run("STORE(D=DEFAULTS) X")) << shown();

    // Two names missing: one error naming both.
    std::string text;
    EXPECT_EQ(failing("FETCH(D=MACRO) NOSUCH1 NOSUCH2", text), errObjectsNotFound);
    EXPECT_NE(text.find("2 Objects were not found: NOSUCH1 NOSUCH2"), std::string::npos) << text;

    // The default database first (position 0), then after MACRO and OTHER (1).
    struct Case {
        const char *registry;
        double x1991;
    };
    const std::string lines = folder.file("macro.zdb") + ",MACRO,T,1,,,\"\"\n" +
                              folder.file("other.zdb") + ",OTHER,T,1,,,\"\"\n";
    // With DefDB=0 the default database is searched first and gives 2004. With DefDB=1 MACRO comes
    // first and gives 4.
    const Case cases[] = {{"Search=1\nDefDB=0\n", 2004}, {"Search=1\nDefDB=1\n", 4}};
    for (const Case &c : cases) {
        file_testing::writeFileText(folder.file("qzDB.ini"), c.registry + lines);
        loadRegistry();
        ASSERT_TRUE(run("FETCH(D) X")) << shown();
        EXPECT_EQ(valuesOf("X")[4], c.x1991) << c.registry;
    }

    // Nothing searched at all is still reported.
    zolvinIni().setDefaultDatabase(DBSpec());
    // No database lines and no default database leave the search with nowhere to look.
    file_testing::writeFileText(folder.file("qzDB.ini"), "Search=1\nDefDB=2\n");
    loadRegistry();
    EXPECT_EQ(failing("FETCH(D) X", text), errObjectNotFound);
    EXPECT_NE(text.find("X was not found after database search"), std::string::npos) << text;

    // 1000 names missing end the run with the error set.
    std::string many = "FETCH ";
    // Builds M0 to M1000, one name more than the limit. M999 is the thousandth missing name, so it
    // must appear in the message. The error is the one for files because the command has no D
    // option.
    for (int i = 0; i < 1001; ++i)
        many += "M" + std::to_string(i) + " ";
    EXPECT_EQ(failing(many, text), errPathNotFound);
    EXPECT_NE(text.find("M999"), std::string::npos) << text;
}

TEST_F(StoreFetchTest, IndividualFilesAreFoundByExtensionWhateverTheirCase)
{
    ASSERT_TRUE(run("CREATE Q 1990:1 1990:4"));
    ASSERT_TRUE(run("GENR GDP=@TREND"));
    ASSERT_TRUE(run("GROUP G GDP"));
    ASSERT_TRUE(run("STORE(I) GDP G")) << shown();
    // Changes the case of both the name and the extension. Where file names are case sensitive,
    // opening "GDP.db" directly would now fail, so the fetch has to look through the folder for a
    // match.
    std::filesystem::rename(folder.file("GDP.db"), folder.file("gdp.DB"));
    ASSERT_TRUE(run("CREATE Q2 Q 1990:1 1990:4"));
    ASSERT_TRUE(run("FETCH GDP")) << shown();
    EXPECT_EQ(valuesOf("GDP"), (std::vector<double>{0, 1, 2, 3}));
    // G.DB is missing: G.dbr is found.
    ASSERT_TRUE(run("FETCH G")) << shown();
    EXPECT_NE(currentWorkfile()->findObject(vstring("G"), typeGroup, false), nullptr);
    std::string text;
    // With files as the source, a missing name gives the path error rather than the object error
    // that a database gives.
    EXPECT_EQ(failing("FETCH NOFILE", text), errPathNotFound);
}

// The database hook's road for SYS and SOLVE: one file read by its path,
// found whatever the case of its name, then looked up by kind.
TEST_F(StoreFetchTest, OneFileByItsPathForTheObjectCommands)
{
    // The SYS command run at the end is not part of the fixture's own setup.
    installObjectCommands();
    ASSERT_TRUE(run("CREATE A 1990 1993"));
    ASSERT_TRUE(run("GENR GDP=@TREND"));
    ASSERT_TRUE(run("GROUP G GDP"));
    ASSERT_TRUE(run("STORE(I) G")) << shown();
    // Makes a file with a system's extension whose content is a group, for the last check. Its
    // name is in lower case to test the lookup as well.
    std::filesystem::copy_file(folder.file("G.dbr"), folder.file("g.dbs"));
    // Removes the originals, so that a G or GDP found later must have come out of the file.
    ASSERT_TRUE(run("DELETE G GDP"));
    const int before = currentWorkfile()->objects()->count();
    // A missing file: error 40 naming the path, nothing added.
    const vstring missing(folder.file("Sub/Nosuch.DBS"));
    EXPECT_FALSE(databaseHook().fetchIndividualFile(missing));
    EXPECT_EQ(errorCode(), errPathNotFound);
    EXPECT_EQ(errorDetail().toStdString(), "- " + folder.file("Sub/Nosuch.DBS"));
    // A hook call leaves its error pending, unlike a command whose message has been displayed, so
    // it is cleared before the next step.
    clearError();
    EXPECT_EQ(currentWorkfile()->objects()->count(), before);
    // The path's extension in another case still finds the file.
    ASSERT_TRUE(databaseHook().fetchIndividualFile(vstring(folder.file("G.DBR")))) << shown();
    EXPECT_NE(currentWorkfile()->findObject(vstring("G"), typeGroup, false), nullptr);
    EXPECT_EQ(valuesOf("GDP"), (std::vector<double>{0, 1, 2, 3}));
    ASSERT_TRUE(run("DELETE G GDP"));
    // A system's file that holds a group: fetched, then not found as a system.
    std::string text;
    // The command finds g.dbs and fetches the group in it, but then fails because G is no system.
    // The fetched group stays in the workfile, which the last line confirms.
    EXPECT_EQ(failing("SYS(3) g", text), errNotDefined);
    EXPECT_EQ(text, "G is not defined in \"SYS(3) G\"");
    EXPECT_NE(currentWorkfile()->findObject(vstring("G"), typeGroup, false), nullptr);
}

// Two limits of a fetch. Data that lies wholly outside the workfile range brings an error instead
// of a series of NAs. UPDATE refreshes an object of the same kind, as X shows, but does not let a
// stored series replace a group that has its name, as S shows.
TEST_F(StoreFetchTest, FetchOutsideTheRangeAndUpdateKeepTypes)
{
    ASSERT_TRUE(run("CREATE A 1990 2000"));
    ASSERT_TRUE(run("GENR X=@TREND"));
    ASSERT_TRUE(run("GENR S=1"));
    ASSERT_TRUE(run("STORE(D=MACRO) X S")) << shown();
    ASSERT_TRUE(run("CREATE LATER A 2010 2020"));
    std::string text;
    EXPECT_EQ(failing("FETCH(D=MACRO) X", text), errMessageInSubject);
    EXPECT_NE(text.find("X sample is outside the workfile range - No data will be retrieved"),
              std::string::npos)
        << text;

    ASSERT_TRUE(run("CREATE BACK A 1990 2000"));
    ASSERT_TRUE(run("GENR X=5"));
    ASSERT_TRUE(run("GROUP S X")) << shown();
    ASSERT_TRUE(run("UPDATE(D=MACRO) X S")) << shown();
    // X was set to 5 before the update; 10 is the stored trend for 2000.
    EXPECT_EQ(valuesOf("X")[10], 10.0);
    EXPECT_NE(currentWorkfile()->findObject(vstring("S"), typeGroup, false), nullptr);
}

// Switches off `programRunning`, so stores behave as at the keyboard: first the dialog that asks
// where, then a question if the object is already there. Option O drops that question but not the
// dialog, so a script for QZDBStore must be queued before each STORE.
TEST_F(StoreFetchTest, AtTheTerminalStoresAskUnlessTheyOverwrite)
{
    programState().programRunning = false;
    platform::TestDriver driver;
    // Each store asks where first: Yes keeps the place shown.
    const auto yes = [&driver] { driver.dialogs().script("QZDBStore").press(6); };
    ASSERT_TRUE(run("CREATE A 1990 1994"));
    ASSERT_TRUE(run("GENR X=1"));
    yes();
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    ASSERT_TRUE(run("GENR X=2"));
    // Clears the list of questions, so that finding it empty afterwards speaks for the O store
    // alone.
    platform::scriptedQuestions().clearAsked();
    yes();
    ASSERT_TRUE(run("STORE(O, D=MACRO) X")) << shown();
    EXPECT_TRUE(platform::scriptedQuestions().asked().empty());

    // No: nothing stored; Overwrite (6): the new values.
    struct Case {
        int button;
        double stored;
    };
    // The first answer declines, so the record keeps the 2 of the store before. The second
    // overwrites it with 3. The order counts: the first case needs the 2 still in place.
    const Case cases[] = {{fetchAnswerAsk, 2}, {fetchAnswerOverwrite, 3}};
    for (const Case &c : cases) {
        ASSERT_TRUE(run("GENR X=3"));
        platform::scriptedQuestions().queueAnswer(c.button);
        yes();
        ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
        ASSERT_FALSE(platform::scriptedQuestions().asked().empty());
        EXPECT_EQ(platform::scriptedQuestions().asked().back().text,
                  "MACRO already contains an object named X.");
        // Sets X to a value that neither case expects, so a fetch that did nothing would be
        // noticed.
        ASSERT_TRUE(run("GENR X=0"));
        programState().programRunning = true; // the fetch replaces X without asking
        ASSERT_TRUE(run("FETCH(D=MACRO) X")) << shown();
        programState().programRunning = false;
        EXPECT_EQ(valuesOf("X")[0], c.stored) << c.button;
    }

    // With "Backup DB" the replaced file stays beside the new one.
    zolvinIni().backupDatabase = true;
    yes();
    ASSERT_TRUE(run("STORE(I) X")) << shown();
    ASSERT_TRUE(run("GENR X=4"));
    yes();
    ASSERT_TRUE(run("STORE(I, O) X")) << shown();
    zolvinIni().backupDatabase = false;
    // Two files beginning with X are expected: X.db with the new values and the backup of the one
    // it replaced. The databases in the folder do not begin with X and are not counted.
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().filename().string().starts_with("X"))
            ++files;
    EXPECT_EQ(files, 2);
    EXPECT_NE(fileText("X.db").find("\n4\n"), std::string::npos);
}

// What a fetch left behind in the current workfile, for comparing the two roads.
struct FetchOutcome {
    int error = 0;
    std::string errorText;
    std::string asked;
    // An object as it can be seen from outside after a fetch. The defaulted comparisons cover
    // every member, so a field added here is compared at once; add it to `PrintTo` too, or a
    // failure will not show where the difference lies.
    struct Object {
        std::string name;
        int type = 0;
        std::vector<std::uint64_t> bits; // a series' values, bit for bit
        std::string label;
        int conversionWord = 0;
        std::int64_t time = 0;
        friend bool operator==(const Object &, const Object &) = default;
    };
    std::vector<Object> objects;
    friend bool operator==(const FetchOutcome &, const FetchOutcome &) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FetchOutcome`. Without it a failed comparison would print raw bytes.
void PrintTo(const FetchOutcome &outcome, std::ostream *out)
{
    *out << "error " << outcome.error << " \"" << outcome.errorText << "\" asked \""
         << outcome.asked << "\"";
    for (const FetchOutcome::Object &o : outcome.objects) {
        *out << "\n  " << o.name << " type " << o.type << " conversion " << o.conversionWord
             << " time " << o.time << " label \"" << o.label << "\" values";
        for (const std::uint64_t bits : o.bits) {
            double value = 0;
            // Turns the stored bits back into the double they came from, for reading only; the
            // comparison itself uses the bits.
            std::memcpy(&value, &bits, sizeof value);
            *out << " " << value;
        }
    }
}

// The short road (a series record of the workfile's frequency placed straight into the
// workfile's series) against the general one (the record through a holding workfile), on
// one table of records and workfiles: both leave the same objects, bit for bit, the same
// error and the same question; the short road serves exactly the records it is meant for.
TEST_F(StoreFetchTest, TheShortRoadOfFetchEqualsTheGeneralOne)
{
    // MACRO: quarterly X 1990:1-2000:4 (NA in 1990, labelled, its own conversion letters),
    // Y in single precision, Z undated, group G as one record holding its series, B with
    // more than 256 KiB of values.
    quarterlyX();
    seriesNamed("X")->setLabelField(labelDescription, vstring("the trend"));
    // Gives X a conversion word of its own. The assertion below makes sure that it is not zero,
    // because otherwise a road that forgot to copy it would still look right.
    seriesNamed("X")->setConversionWord(parseFrequencyConversionLetters(vstring("S")) & 0xFFFF);
    ASSERT_NE(seriesNamed("X")->conversionWord(), 0);
    ASSERT_TRUE(run("GENR Y=X/3"));
    ASSERT_TRUE(run("GROUP G X Y"));
    ASSERT_TRUE(run("STORE(D=MACRO) X")) << shown();
    ASSERT_TRUE(run("STORE(1, D=MACRO) Y")) << shown();
    ASSERT_TRUE(run("STORE(G=T, D=MACRO) G")) << shown();
    // 40000 values of 8 bytes are 320000 bytes, above the 262144 that make 256 KiB.
    ASSERT_TRUE(run("CREATE U 40000"));
    ASSERT_TRUE(run("GENR B=@TREND/7"));
    ASSERT_TRUE(run("STORE(D=MACRO) B")) << shown();
    ASSERT_TRUE(run("CREATE U 50"));
    ASSERT_TRUE(run("GENR Z=@TREND*2"));
    ASSERT_TRUE(run("STORE(D=MACRO) Z")) << shown();
    {
        // A record of no bytes, which the library stores like any other.
        platform::DatabaseLibrary &library = platform::databaseLibrary();
        int handle = -1;
        int size = 0;
        ASSERT_EQ(
            library.open_database_ex(handle, 1, folder.file("macro.zdb"), 0, 1, 3000, "", "", ""),
            0);
        // The blob is opened and closed without a write, which leaves a record named EMPTY that
        // has no contents.
        ASSERT_EQ(library.open_blob_by_name(handle, "EMPTY", 1, 1, size), 0);
        ASSERT_EQ(library.close_blob(handle), 0) << library.get_errmsg();
        (void)library.close_database(handle);
    }

    struct Case {
        const char *what;
        const char *workfile;
        const char *before; // commands run in the new workfile first
        const char *names;
        int method;
        int answer;
        bool terminal;
        int placed; // records the short road is to place
    };
    // `placed` counts the records that the short road dealt with, not those that changed the
    // workfile: it is 1 even when the data lies outside the range, when UPDATE leaves a group
    // alone and when the user answers no. It is 0 where the general road has to take over: another
    // frequency, a group record, a record read in place and an empty one.
    const Case cases[] = {
        {"same range", "CREATE Q 1990:1 2000:4", "", "X", 0, fetchAnswerAsk, false, 1},
        {"partly outside", "CREATE Q 1995:1 2005:4", "", "X", 0, fetchAnswerAsk, false, 1},
        {"wider workfile", "CREATE Q 1985:1 2005:4", "", "X Y", 0, fetchAnswerAsk, false, 2},
        {"outside", "CREATE Q 2010:1 2012:4", "", "X", 0, fetchAnswerAsk, false, 1},
        {"another frequency", "CREATE A 1990 2000", "", "X Y", 1, fetchAnswerAsk, false, 0},
        {"monthly", "CREATE M 1990:1 2000:12", "", "X", 0, fetchAnswerAsk, false, 0},
        {"over a series", "CREATE Q 1990:1 2000:4", "GENR X=100", "X", 0, fetchAnswerAsk, false, 1},
        {"merged by UPDATE", "CREATE Q 1990:1 2000:4", "GENR X=100", "X", 0, fetchAnswerUpdate,
         false, 1},
        {"over a group", "CREATE Q 1990:1 2000:4", "GROUP X", "X", 0, fetchAnswerAsk, false, 1},
        {"UPDATE keeps a group", "CREATE Q 1990:1 2000:4", "GROUP X", "X", 0, fetchAnswerUpdate,
         false, 1},
        {"asked, answered no", "CREATE Q 1990:1 2000:4", "GENR X=100", "X", 0, fetchAnswerAsk, true,
         1},
        {"a group record", "CREATE Q 1990:1 2000:4", "", "G", 0, fetchAnswerAsk, false, 0},
        {"undated", "CREATE U 100", "", "Z", 0, fetchAnswerAsk, false, 1},
        {"read in place", "CREATE U 40000", "", "B", 0, fetchAnswerAsk, false, 0},
        {"missing", "CREATE Q 1990:1 2000:4", "", "X NONE", 0, fetchAnswerAsk, false, 1},
        {"an empty record", "CREATE Q 1990:1 2000:4", "", "EMPTY", 0, fetchAnswerAsk, false, 0},
    };
    // Runs one case by one of the two roads in a fresh workfile and returns everything that can be
    // compared. It clears the questions after the preparing commands, collects the error and then
    // clears it, and turns `programRunning` back on, so that the second run of a case starts from
    // the same state as the first.
    const auto fetched = [](const Case &c, bool shortRoad, int &placed) {
        // Each workfile goes before the next: no more than 31 are open at once.
        openWorkfiles().removeAll();
        EXPECT_TRUE(run(c.workfile)) << shown();
        if (c.before[0] != '\0')
            EXPECT_TRUE(run(c.before)) << c.before << ": " << lastShownCommandErrorCode();
        platform::scriptedQuestions().clearAsked();
        if (c.terminal) {
            programState().programRunning = false;
            platform::scriptedQuestions().queueAnswer(fetchAnswerAsk);
        }
        placed = 0;
        {
            // These objects are not passed to the fetch; they take effect by being alive while it
            // runs. `direct` is filled for the short road alone. Declared last, it is destroyed
            // first, before the connections it may still use. The block ends their lives before
            // the outcome is collected.
            const DBGrpStorageOption letters(0, 'B', 0);
            const platform::DatabaseConnectionScope connections;
            const HoldingWorkfileReuse holdings;
            std::optional<DirectSeriesFetch> direct;
            if (shortRoad)
                direct.emplace();
            fetchObjectList(vstring(c.names), c.method, vstring("MACRO"), c.answer, false);
            // Has to be read inside the block, while `direct` still exists.
            placed = direct ? direct->placedCount() : 0;
        }
        programState().programRunning = true;
        FetchOutcome outcome;
        outcome.error = errorCode();
        outcome.errorText = (errorSubject() + " | " + errorDetail()).toStdString();
        clearError();
        if (!platform::scriptedQuestions().asked().empty())
            outcome.asked = platform::scriptedQuestions().asked().back().text;
        // Looks up a fixed list of names and skips those that are absent, so an object that one
        // road made and the other did not shows up as lists of different length.
        for (const char *name : {"X", "Y", "Z", "B", "G"}) {
            auto *found =
                dynamic_cast<nobject *>(currentWorkfile()->findObject(vstring(name), 0, false));
            if (!found)
                continue;
            FetchOutcome::Object o;
            o.name = name;
            o.type = found->typeCode();
            if (auto *s = dynamic_cast<series *>(found))
                for (int i = 0; i < s->length(); ++i) {
                    std::uint64_t bits = 0;
                    std::memcpy(&bits, &s->storage()[i], sizeof bits);
                    o.bits.push_back(bits);
                }
            o.label = found->descriptionText().toStdString();
            o.conversionWord = found->conversionWord();
            o.time = found->modificationTime();
            outcome.objects.push_back(o);
        }
        return outcome;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int generalPlaced = 0;
        int shortPlaced = 0;
        const FetchOutcome general = fetched(c, false, generalPlaced);
        const FetchOutcome shortRoad = fetched(c, true, shortPlaced);
        EXPECT_EQ(shortRoad, general);
        EXPECT_EQ(shortPlaced, c.placed);
        // Two empty outcomes would be equal and prove nothing, so a case must leave an object or
        // an error.
        EXPECT_FALSE(general.objects.empty() && general.error == 0);
    }

    // The short road opens the database once for the command: each further series costs
    // its name's alias lookup and one read of the library, not an open, a read and a close.
    platform::ScriptedDatabaseLibrary counting;
    platform::installDatabaseLibrary(&counting);
    int calls[2] = {};
    for (int i = 0; i < 2; ++i) {
        openWorkfiles().removeAll();
        ASSERT_TRUE(run("CREATE Q 1990:1 2000:4"));
        // Counted after CREATE, so that the difference covers the fetch alone.
        const int before = counting.callCount();
        ASSERT_TRUE(run(i == 0 ? "FETCH(D=MACRO) X" : "FETCH(D=MACRO) X Y X Y X")) << shown();
        calls[i] = counting.callCount() - before;
    }
    // The library is a local object, so it is uninstalled before the test ends and destroys it.
    platform::installDatabaseLibrary(nullptr);
    // The second command has four names more than the first, at two calls each: 8 further calls.
    // An open and a close for each name would raise the count beyond that.
    EXPECT_EQ(calls[1], calls[0] + 4 * 2);
}

} // namespace
} // namespace zolvin

namespace zolvin {
namespace {

// The hook's list-taking STORE and FETCH: each item is one name, never split into words; the
// names go to the default database (made by DBCREATE) and come back equal in a new workfile,
// and a name the database lacks gives FETCH's own error.
TEST_F(StoreFetchTest, NamesHandedAsAList)
{
    ASSERT_TRUE(run("DBCREATE LISTED")) << shown();
    DBSpec entry;
    entry.alias = "LISTED";
    entry.path = vstring(folder.file("listed.zdb"));
    zolvinIni().setDefaultDatabase(entry);
    quarterlyX();
    ASSERT_TRUE(run("GENR Y=X/3+1E-9"));
    const std::vector<double> x = valuesOf("X");
    const std::vector<double> y = valuesOf("Y");
    const std::vector<vstring> names{vstring("X"), vstring("Y")};
    ASSERT_TRUE(databaseHook().storeObjects(names)) << shown();
    // Shows that the hook wrote to the default database, since the names in the list carry no
    // database of their own.
    EXPECT_EQ(records("listed.zdb"),
              (std::vector<std::string>{"X,series,1991:1,2000:4", "Y,series,1991:1,2000:4"}));
    ASSERT_TRUE(run("CREATE BACK Q 1990:1 2000:4"));
    ASSERT_TRUE(databaseHook().fetchObjects(names)) << shown();
    const std::vector<double> backX = valuesOf("X");
    const std::vector<double> backY = valuesOf("Y");
    ASSERT_EQ(backX.size(), x.size());
    ASSERT_EQ(backY.size(), y.size());
    for (std::size_t obs = 4; obs < y.size(); ++obs) {
        EXPECT_EQ(backX[obs], x[obs]) << obs;
        EXPECT_EQ(backY[obs], y[obs]) << obs;
    }
    // One item with a blank is one (illegal) name, not two.
    const std::vector<vstring> joined{vstring("X Y")};
    EXPECT_FALSE(databaseHook().storeObjects(joined));
    clearError();
    const std::vector<vstring> missing{vstring("NOSUCH")};
    EXPECT_FALSE(databaseHook().fetchObjects(missing));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    clearError();
    closeAllOpenDatabases(); // DBCREATE left the database open
}

// What a store or fetch dialog shows as it opens.
struct DialogView {
    std::vector<std::string> items;
    int chosen = -1;
    std::string databaseLabel;
    std::string databaseText;
    bool databaseEnabled = true;
    std::string namesLabel;
    std::string namesText;
};

// Reads the controls of an open dialog, so it has to be called from a script step while the dialog
// runs. A control that is missing or of another class leaves its field at the default, which for
// the list is a choice of -1, and the comparison in the test then fails.
DialogView viewOf(const platform::Dialog &dialog)
{
    DialogView view;
    if (auto *list = dynamic_cast<platform::DropDownList *>(dialog.control(1163))) {
        view.items = list->items();
        view.chosen = list->selected();
    }
    if (auto *label = dynamic_cast<platform::StaticText *>(dialog.control(1164)))
        view.databaseLabel = label->text();
    if (auto *edit = dynamic_cast<platform::Edit *>(dialog.control(1161))) {
        view.databaseText = edit->text();
        view.databaseEnabled = edit->isEnabled();
    }
    if (auto *label = dynamic_cast<platform::StaticText *>(dialog.control(1165)))
        view.namesLabel = label->text();
    if (auto *edit = dynamic_cast<platform::Edit *>(dialog.control(1160)))
        view.namesText = edit->text();
    return view;
}

class StoreFetchDialogTest : public StoreFetchTest {
protected:
    void SetUp() override
    {
        // The base fixture turns `programRunning` on, so it has to run first. Switching the flag
        // off afterwards is what lets the dialogs appear. The last line resets the choice between
        // database and files, which is kept from one dialog to the next and would otherwise leak
        // in from another test.
        StoreFetchTest::SetUp();
        programState().programRunning = false;
        ASSERT_TRUE(run("CREATE A 1990 1994"));
        ASSERT_TRUE(run("GENR X=@TREND"));
        storeFetchToDatabase() = true;
    }

    platform::TestDriver driver;
    // Opens the dialog with a script that only looks, then answers the button.
    DialogView opened(const std::string &templateName, int button, vstring &names,
                      vstring &database, bool &search, int kind, const vstring &given,
                      const object *obj, bool single, int &result)
    {
        DialogView view;
        // The script must be queued before the dialog is run. It holds `view` by reference, which
        // works because `runStoreFetchDialog` plays the script and returns before `view` goes out
        // of scope.
        driver.dialogs()
            .script(templateName)
            .then([&view](platform::Dialog &d) { view = viewOf(d); })
            .press(button);
        result = runStoreFetchDialog(names, database, search, kind, given, obj, single);
        return view;
    }
};

TEST_F(StoreFetchDialogTest, TheDestinationListAndItsLabels)
{
    const std::string mixedCase = folder.path() + "/Data Files";
    struct Case {
        const char *what;
        int kind;
        const char *database;
        bool search;
        std::vector<std::string> items;
        int chosen;
        std::string databaseLabel;
        std::string databaseText;
        bool enabled;
    };
    const std::vector<std::string> fetchItems{"Database", "Search Databases",
                                              "Individual .DB? files"};
    const std::vector<std::string> storeItems{"Database", "Individual .DB? files"};
    // A store has no search entry, so its files entry is index 1, where a fetch has index 2. An
    // empty database opens the dialog on the files. Under the search order the edit holds a fixed
    // text and is disabled.
    const Case cases[] = {
        {"fetch from MACRO", 0, "MACRO", false, fetchItems, 0, " &Database Alias or Path:", "MACRO",
         true},
        {"store to MACRO", 1, "MACRO", false, storeItems, 0, " &Database Alias or Path:", "MACRO",
         true},
        {"fetch along the search order", 0, "MACRO", true, fetchItems, 1,
         " &Database Alias or Path:", "Database registry search order", false},
        // The .DB folder is shown with its case.
        {"store to files", 1, "", false, storeItems, 1, " &Path for DB Files:", mixedCase, true},
    };
    const std::string savedPath = scratchPath;
    // The hook reads this string at each call, so the dialog sees the new folder at once. The
    // folder is not created, as the dialog merely displays its path. The old value is put back
    // after the loop.
    scratchPath = mixedCase;
    for (const Case &c : cases) {
        vstring names;
        vstring database(c.database);
        bool search = c.search;
        int result = 0;
        const DialogView view =
            opened(c.kind == 0 ? "QZDBFetch" : "QZDBStore", 2, names, database, search, c.kind,
                   vstring("X"),
                   c.kind == 1 ? currentWorkfile()->findObject(vstring("X"), 0, false) : nullptr,
                   false, result);
        EXPECT_EQ(view.items, c.items) << c.what;
        EXPECT_EQ(view.chosen, c.chosen) << c.what;
        EXPECT_EQ(view.databaseLabel, c.databaseLabel) << c.what;
        EXPECT_EQ(view.databaseText, c.databaseText) << c.what;
        EXPECT_EQ(view.databaseEnabled, c.enabled) << c.what;
        EXPECT_EQ(result, 2) << c.what;
        // X was handed in, but the dialog was closed with Cancel (2), and that must empty the
        // names.
        EXPECT_TRUE(names.isEmpty()) << c.what;
    }
    scratchPath = savedPath;

    // A store shows its object in the title; an untitled one takes the
    // workfile's next untitled name.
    object *x = currentWorkfile()->findObject(vstring("X"), 0, false);
    EXPECT_EQ(StoreFetchDialog::titleText(x), "Store X as:");
    EXPECT_EQ(StoreFetchDialog::titleText(nullptr), "Store Untitled as:");
    ASSERT_TRUE(run("SERIES")) << shown();
    // The single store of an untitled series proposes the workfile's next untitled name: SER01
    // is taken, so SER02.
    ASSERT_TRUE(run("GENR SER01=1"));
    // A copy of a series has no name and does not join the workfile, so the test owns it and frees
    // it through the pointer.
    std::unique_ptr<series> untitled(new series(*dynamic_cast<const series *>(x)));
    vstring names;
    vstring database("MACRO");
    bool search = false;
    int result = 0;
    const DialogView view = opened("QZDBSingleStore", 2, names, database, search, 1, vstring(),
                                   untitled.get(), true, result);
    EXPECT_EQ(view.namesText, "SER02");
    EXPECT_EQ(result, 2);
}

// Follows what reaches the caller for each way out of the dialog. With a database as destination
// the names come back plain with a blank after each, and the database as the registry writes it.
// With files, each name is a quoted path. No, Cancel and a missing database give empty names.
TEST_F(StoreFetchDialogTest, WhatTheDialogHandsOn)
{
    object *x = currentWorkfile()->findObject(vstring("X"), 0, false);
    // The database chosen: the names, and the database as the registry knows it.
    {
        vstring names;
        vstring database("macro");
        bool search = false;
        driver.dialogs().script("QZDBStore").set(1161, "macro").press(6);
        EXPECT_EQ(runStoreFetchDialog(names, database, search, 1, vstring("X"), x, false), 6);
        EXPECT_EQ(names.toStdString(), "X ");
        EXPECT_EQ(database.toStdString(), "MACRO");
    }
    // Individual files: the folder keeps its case.
    {
        vstring names;
        vstring database("MACRO");
        bool search = false;
        driver.dialogs()
            .script("QZDBStore")
            .choose(1163, 1)
            .set(1161, "/Data/Mixed")
            .set(1160, "x")
            .press(160);
        EXPECT_EQ(runStoreFetchDialog(names, database, search, 1, vstring("X"), x, false), 160);
        EXPECT_EQ(names.toStdString(), "\"/Data/Mixed/x\" ");
        // The choice of files outlives the dialog, so it is set back here for the blocks that
        // follow.
        EXPECT_FALSE(storeFetchToDatabase());
        storeFetchToDatabase() = true;
    }
    // No database at all: 476.
    {
        vstring names;
        vstring database("MACRO");
        bool search = false;
        driver.dialogs().script("QZDBFetch").set(1161, " ").press(1);
        // The answer is still 1, the OK button, although no database was given. A caller has to
        // look at the error or at the empty names, not just at the button.
        EXPECT_EQ(runStoreFetchDialog(names, database, search, 0, vstring("X"), nullptr, false), 1);
        EXPECT_EQ(errorCode(), errNoDatabaseSpecified);
        EXPECT_TRUE(names.isEmpty());
        clearError();
    }
    // No and Cancel hand on nothing.
    for (const int button : {7, 2}) {
        vstring names;
        vstring database("MACRO");
        bool search = false;
        driver.dialogs().script("QZDBStore").press(button);
        EXPECT_EQ(runStoreFetchDialog(names, database, search, 1, vstring("X"), x, false), button);
        EXPECT_TRUE(names.isEmpty()) << button;
    }
    // Yes to All at the first of three objects stores all three unasked.
    ASSERT_TRUE(run("GENR Y=X+1"));
    ASSERT_TRUE(run("GENR Z=X+2"));
    const std::size_t before = driver.dialogs().runs().size();
    driver.dialogs().script("QZDBStore").press(160);
    ASSERT_TRUE(run("STORE(D=MACRO) X Y Z")) << shown();
    // One more run for three objects: the answer to the first dialog covered the other two.
    EXPECT_EQ(driver.dialogs().runs().size(), before + 1);
    EXPECT_EQ(records("macro.zdb"),
              (std::vector<std::string>{"X,series,1990,1994", "Y,series,1990,1994",
                                        "Z,series,1990,1994"}));
}

TEST_F(StoreFetchDialogTest, ManyNamesAreShownAsTheirCountAndAllHandedOn)
{
    struct Case {
        int count;
        int width; // characters of each name
    };
    // Each of the two limits is crossed on its own. 2000 names of 7 characters with the blank make
    // 14000, too many names but not too much text. 1400 names of 25 make 35000, above 32244 but
    // below 1500 names. Three names stay under both and are displayed as given.
    for (const Case c : {Case{2000, 6}, Case{1400, 24}, Case{3, 6}}) {
        std::string given;
        for (int i = 0; i < c.count; ++i) {
            std::string name = "N" + std::to_string(i);
            // Pads or cuts to the wanted width: N0 becomes N0AAAA at width 6. The number stays in
            // front, so the names differ.
            name.resize(static_cast<std::size_t>(c.width), 'A');
            given += name + " ";
        }
        vstring names;
        vstring database("MACRO");
        bool search = false;
        int result = 0;
        const DialogView view = opened("QZDBFetch", 1, names, database, search, 0, vstring(given),
                                       nullptr, false, result);
        const bool counted = c.count > 1500 || given.size() > 32244;
        EXPECT_EQ(view.namesText, counted ? std::to_string(c.count) + " objects" : given)
            << c.count;
        // The edit may hold no more than a count, yet the caller gets the whole list back
        // unchanged.
        EXPECT_EQ(names.toStdString(), given) << c.count;
    }
}

// Each word is opened in the dialog to see which entries it checks, and Cancel must leave the word
// alone. Then OK has to build a word from entries set by hand. Finally the templates are checked
// for the texts that differ between the three dialogs.
TEST_F(StoreFetchDialogTest, TheStorageOptionsPresetAndRebuildTheWord)
{
    struct Case {
        int flags;
        std::vector<int> checked;
    };
    // Three choices have one entry checked each: 1880-1883 from the bits 1, 2 and 4, 1884-1886
    // from 0x20 and 0x40, and 1889 or 1890 from 0x100. The boxes 1887 and 1888 follow the bits 8
    // and 0x80. For 0x60 that gives 1883, 1884 and 1890. Both 0x20 and 0 check 1885.
    const Case cases[] = {
        {4, {1882, 1885, 1890}},     {6, {1881, 1885, 1890}},
        {1 | 6, {1880, 1885, 1890}}, {0, {1883, 1885, 1890}},
        {0x60, {1883, 1884, 1890}},  {0x40, {1883, 1886, 1890}},
        {0x20, {1883, 1885, 1890}},  {0x80 | 8, {1883, 1885, 1887, 1888, 1890}},
        {0x100, {1883, 1885, 1889}},
    };
    const int ids[] = {1880, 1881, 1882, 1883, 1884, 1885, 1886, 1887, 1888, 1889, 1890};
    for (const Case &c : cases) {
        std::vector<int> checked;
        driver.dialogs()
            .script("DBDefaultOpt")
            .then([&](platform::Dialog &d) {
                for (int id : ids)
                    if (platform::isControlChecked(d, id))
                        checked.push_back(id);
            })
            .press(2);
        int word = c.flags;
        EXPECT_EQ(editStorageOptions(word, "DBDefaultOpt"), 0);
        EXPECT_EQ(word, c.flags);
        EXPECT_EQ(checked, c.checked) << c.flags;
    }
    // OK rebuilds the word from the chosen entries.
    int word = 0;
    driver.dialogs()
        .script("DBGroupStore")
        .set(1881, "1")
        .set(1886, "1")
        .set(1888, "1")
        .set(1889, "1")
        .press(1);
    EXPECT_EQ(editStorageOptions(word, "DBGroupStore"), 1);
    // Entry 1881 gives 6, 1886 gives 0x40, 1888 gives 0x80 and 1889 gives 0x100, together 0x1C6.
    EXPECT_EQ(word, 6 | 0x40 | 0x80 | 0x100);

    // The texts of the prompt boxes, and the note that points the user to the defaults: one
    // backslash between the menu and its entry, as the menu bar names them.
    const struct {
        const char *name;
        const char *storePrompt;
        const char *fetchPrompt;
        bool note;
    } texts[] = {
        {"DBDefaultOpt", "Prompt on each group store", "Prompt on each group fetch", false},
        {"DBGroupStore", "Display this dialog on future group stores", "Prompt on each group fetch",
         true},
        {"DBGroupFetch", "Prompt on each group store",
         "Display this dialog on future group fetches", true},
    };
    for (const auto &t : texts) {
        const platform::DialogTemplate *made = platform::findDialogTemplate(t.name);
        ASSERT_NE(made, nullptr) << t.name;
        ASSERT_NE(made->control(1887), nullptr) << t.name;
        ASSERT_NE(made->control(1888), nullptr) << t.name;
        EXPECT_EQ(made->control(1887)->text, t.storePrompt) << t.name;
        EXPECT_EQ(made->control(1888)->text, t.fetchPrompt) << t.name;
        int notes = 0;
        for (const platform::ControlTemplate &control : made->controls)
            if (control.text.find("Default DB Storage") != std::string::npos) {
                ++notes;
                EXPECT_EQ(control.text, "Options\\Default DB Storage - sets default options");
            }
        EXPECT_EQ(notes, t.note ? 1 : 0) << t.name;
    }
}

// Bit 8 of the storage word makes a group store ask for its storage options, and bit 0x80 does the
// same for a fetch. The test covers when the prompt appears, that one answer serves all groups of
// a command, and that clearing its box changes the setting in memory without writing it.
TEST_F(StoreFetchDialogTest, GroupPromptsAskOncePerRunUntilSwitchedOff)
{
    ASSERT_TRUE(run("GENR Y=X+1"));
    ASSERT_TRUE(run("GROUP G X Y"));
    ASSERT_TRUE(run("GROUP H X"));
    zolvinIni().dbStorageOptions = 1 | 8;
    // The prompt comes first; its choice (series only) stores the members.
    driver.dialogs().script("QZDBStore").press(160);
    // Scripts are matched by template name, so it does not matter that this one is queued after
    // the dialog it precedes. Only one is queued for the two groups G and H.
    driver.dialogs().script("DBGroupStore").set(1883, "1").press(1);
    const std::size_t before = driver.dialogs().runs().size();
    ASSERT_TRUE(run("STORE(D=MACRO) G H")) << shown();
    EXPECT_EQ(records("macro.zdb"),
              (std::vector<std::string>{"X,series,1990,1994", "Y,series,1990,1994"}));
    EXPECT_FALSE(driver.dialogs().hasScript("DBGroupStore"));
    ASSERT_GT(driver.dialogs().runs().size(), before + 1);
    // The list of runs shows the real order: the storage options first, then the question of where
    // to store.
    EXPECT_EQ(driver.dialogs().runs()[before].templateName, "DBGroupStore");
    EXPECT_EQ(driver.dialogs().runs()[before + 1].templateName, "QZDBStore");
    // Unchecking the box: no prompt for the rest of the run, the file unwritten.
    driver.dialogs().script("QZDBStore").press(160);
    driver.dialogs().script("DBGroupStore").set(1887, "0").press(1);
    ASSERT_TRUE(run("STORE(D=OTHER) G")) << shown();
    // Clearing box 1887 took bit 8 out of 1 | 8 and left the other bit.
    EXPECT_EQ(zolvinIni().dbStorageOptions, 1);
    // Reading back the default of -1 proves that the settings file has no entry.
    EXPECT_EQ(zolvinIni().readInt(SettingsSection::options, SettingsKey::dbStorageOptions, -1), -1);
    // A fetch prompts under 0x80, a program never.
    zolvinIni().dbStorageOptions = 1 | 0x80;
    driver.dialogs().script("DBGroupFetch").press(2);
    programState().programRunning = true;
    ASSERT_TRUE(run("FETCH(D=OTHER) G")) << shown();
    // The script is still waiting, so the prompt was not opened while a program ran. The fetch at
    // the terminal below then uses it up, and its Cancel makes that command fail.
    EXPECT_TRUE(driver.dialogs().hasScript("DBGroupFetch"));
    programState().programRunning = false;
    driver.dialogs().script("QZDBFetch").press(1);
    EXPECT_FALSE(run("FETCH(D=OTHER,?) G"));
    EXPECT_FALSE(driver.dialogs().hasScript("DBGroupFetch"));
    clearError();
    // Clears the prompt bits, which belong to the program's settings and not to the fixture.
    zolvinIni().dbStorageOptions = 0;
}

// An object without a name goes through the single-object dialog, which supplies both the name and
// the database. The name typed there becomes the object's own, in upper case. A name that the
// database refuses leads to a second dialog, and the store goes on or stops with what the user
// does there.
TEST_F(StoreFetchDialogTest, UntitledObjectsAndRefusedNames)
{
    useDefaultDatabase();
    const object &x = *currentWorkfile()->findObject(vstring("X"), 0, false);
    // A series without a name: the single-object dialog with the default database.
    auto *s = new series(x);
    std::string preset;
    driver.dialogs()
        .script("QZDBSingleStore")
        .then([&preset](platform::Dialog &d) { preset = viewOf(d).databaseText; })
        .set(1160, "kept")
        .press(6);
    (void)storeObjectInDatabase(*s, vstring(), fetchAnswerAsk, false);
    EXPECT_FALSE(errorPending()) << shown();
    EXPECT_EQ(preset, "_DEF_DB_");
    EXPECT_EQ(records("defaults.zdb"), std::vector<std::string>{"KEPT,series,1990,1994"});
    EXPECT_EQ(s->nameText().toStdString(), "KEPT");

    // No stores nothing; a refused name asks again, Cancel there is 999.
    auto *t = new series(x);
    driver.dialogs().script("QZDBSingleStore").press(7);
    (void)storeObjectInDatabase(*t, vstring(), fetchAnswerAsk, false);
    // Still just KEPT: the answer No added no record.
    EXPECT_EQ(records("defaults.zdb").size(), 1U);
    driver.dialogs().script("QZDBSingleStore").set(1160, "a=b").press(6);
    // The equals sign makes "a=b" an illegal name. The second dialog supplies a legal one, and
    // both the record and the series take it.
    driver.dialogs().script("BadDBObjName").set(340, "good").press(1);
    (void)storeObjectInDatabase(*t, vstring(), fetchAnswerAsk, false);
    EXPECT_FALSE(errorPending()) << shown();
    EXPECT_EQ(records("defaults.zdb").size(), 2U);
    EXPECT_EQ(t->nameText().toStdString(), "GOOD");
    auto *u = new series(x);
    driver.dialogs().script("QZDBSingleStore").set(1160, "a=b").press(6);
    driver.dialogs().script("BadDBObjName").press(2);
    (void)storeObjectInDatabase(*u, vstring(), fetchAnswerAsk, false);
    // Cancel has to stop the store with the silent error, since the user knows already that it was
    // given up.
    EXPECT_EQ(errorCode(), errSilent);
    clearError();
    // The store was given up, so `u` still belongs to the test.
    delete u;
}

// STORE and FETCH without names need the dialog to ask for them. A running program must not be
// held up by it, so both commands fail there with the batch error. At the terminal the same
// commands open the dialog and take the destination and the names from it.
TEST_F(StoreFetchDialogTest, WithoutNamesProgramsStopAndTheDialogAsks)
{
    programState().programRunning = true;
    EXPECT_FALSE(run("STORE"));
    EXPECT_EQ(lastShownCommandErrorCode(), errBatchMode);
    EXPECT_FALSE(run("FETCH"));
    EXPECT_EQ(lastShownCommandErrorCode(), errBatchMode);
    programState().programRunning = false;
    clearError();
    // Nothing names a database: the dialog opens on the files, MACRO is chosen.
    driver.dialogs().script("QZDBStore").choose(1163, 0).set(1161, "MACRO").set(1160, "x").press(6);
    ASSERT_TRUE(run("STORE")) << shown();
    EXPECT_EQ(records("macro.zdb"), std::vector<std::string>{"X,series,1990,1994"});
    // A new workfile without X, so the values compared at the end must come from MACRO.
    ASSERT_TRUE(run("CREATE B A 1990 1994"));
    driver.dialogs().script("QZDBFetch").choose(1163, 0).set(1161, "MACRO").set(1160, "x").press(1);
    ASSERT_TRUE(run("FETCH")) << shown();
    EXPECT_EQ(valuesOf("X"), (std::vector<double>{0, 1, 2, 3, 4}));
}

} // namespace
} // namespace zolvin
