// haver_commands_test.cpp: HFETCH, HLABEL and HCONVERT against the stand-in vendor library
// (tests/foreign/haver_standin.cpp) answering from testdata/haver_table.txt, the dates handed
// to it, the Haver dialog, and the library that cannot be had.
#include "foreign/haver/haver_commands.h"

#include "command/object_declarations.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/database_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "database/database_object.h"
#include "database/database_services.h"
#include "database/db_registry.h"
#include "foreign/haver/haver_data.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui.h"
#include "platform/vendor/vendor_library.h"
#include "series/series.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using session_testing::SessionTest;

const std::string standinTable =
    std::string(ZOLVIN_SOURCE_DIR) + "/foreign/haver/testdata/haver_table.txt";

// ---- Dates and frequencies ----------------------------------------------------------------

TEST(HaverDates, NumbersTextsAndBackAgain)
{
    // The year is counted from 1900 and the period follows it: 1985.1 is 85 x 10 + 1 = 851,
    // 1985.01 is 85 x 100 + 1 = 8501, and 02/27/2009 is 109 x 10000 + 227 = 1090227. Before 1900
    // the year part is negative while the period is still added: 1850.1 is -50 x 10 + 1 = -499.
    struct Case {
        int frequency;
        std::int32_t number;
        const char *text;
    } cases[] = {
        {freqAnnual, 85, "1985"},           {freqAnnual, 100, "2000"},
        {freqQuarterly, 851, "1985.1"},     {freqQuarterly, 1004, "2000.4"},
        {freqMonthly, 8501, "1985.01"},     {freqMonthly, 10012, "2000.12"},
        {freqWeekly, 900105, "01/05/1990"}, {freqFiveDay, 1090227, "02/27/2009"},
        {freqQuarterly, -499, "1850.1"},
    };
    for (const Case &c : cases) {
        int date[3] = {};
        // Asserted rather than expected, because the next two checks read the date this call
        // fills.
        ASSERT_TRUE(haverDateToCalendar(c.number, c.frequency, date)) << c.number;
        EXPECT_EQ(haverDateText(date, c.frequency), c.text) << c.number;
        EXPECT_EQ(haverDateNumber(date, c.frequency), c.number) << c.text;
    }
    // A fifth quarter, a thirteenth month, 30 February, 29 February of 1990 and of 2000.
    struct Bad {
        int frequency;
        std::int32_t number;
        bool valid;
    } bad[] = {{freqQuarterly, 855, false},  {freqQuarterly, 850, false},
               {freqMonthly, 8513, false},   {freqWeekly, 900230, false},
               {freqFiveDay, 900229, false}, {freqFiveDay, 1000229, true}};
    // The number 850 fails because its quarter is 0. The last case is valid because 100 + 1900 is
    // 2000, a leap year, while 1990 is not.
    for (const Bad &c : bad) {
        int date[3] = {};
        EXPECT_EQ(haverDateToCalendar(c.number, c.frequency, date), c.valid) << c.number;
    }
}

TEST(HaverDates, FrequencyCodes)
{
    // The codes 51 to 57 are tested at both ends and just outside, at 50 and 58; a code without a
    // program frequency gives -1.
    const std::pair<int, int> codes[] = {{10, freqAnnual},
                                         {30, freqQuarterly},
                                         {40, freqMonthly},
                                         {51, freqWeekly},
                                         {57, freqWeekly},
                                         {60, freqFiveDay},
                                         {20, -1},
                                         {50, -1},
                                         {58, -1},
                                         {61, -1},
                                         {0, -1}};
    for (const auto &[code, frequency] : codes)
        EXPECT_EQ(haverFrequencyToProgram(code), frequency) << code;
}

// ---- The commands over the stand-in -------------------------------------------------------

// Sets an environment variable for the test's life and puts the old value back.
class HaverEnvironmentValue {
public:
    // The old value is copied at once, since the text getenv returns may change when the variable
    // is set. had_ tells a variable that was unset from one that was set to nothing.
    explicit HaverEnvironmentValue(const char *name) : name_(name)
    {
        if (const char *old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
    }
    ~HaverEnvironmentValue()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }
    void set(const std::string &value) const { setenv(name_, value.c_str(), 1); }
    void unset() const { unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the fixture passes literals.
    const char *name_;
    bool had_ = false;
    std::string old_;
};

class HaverCommands : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        installHaverCommands();
        savedIni = zolvinIni().iniPath;
        savedFolder = zolvinIni().currentFolder;
        settings = folder.path() + "/config";
        // Creates the inner folder too, because the test of the missing library writes
        // registry.ini there.
        fs::create_directories(settings + "/zolvin");
        zolvinIni().iniPath = vstring(std::string_view(settings));
        zolvinIni().currentFolder = vstring(std::string_view(folder.path()));
        savedHooks = storeHooks();
        // The hook's lambda captures nothing, so the folder reaches it through a static member,
        // which must be set before the hook is called.
        scratch = folder.path();
        storeHooks().defaultDirectory = [] { return vstring(std::string_view(scratch)); };
        configHome.set(settings);
        library.set(ZOLVIN_HAVER_STANDIN);
        table.set(standinTable);
        // The test holds the stand-in too, so its record of calls outlives each command.
        platform::VendorLibrary::LoadFault fault;
        std::string reason;
        standin = platform::VendorLibrary::load(ZOLVIN_HAVER_STANDIN, fault, reason);
        ASSERT_TRUE(standin) << reason;
        // Each test starts with an empty record, so counts and positions in calls() refer to its
        // own commands.
        resetCalls();
    }
    void TearDown() override
    {
        // One test installs a day-first date source; removing it here keeps it from later tests
        // even if that test stops early.
        setDateDisplayOptionsSource(nullptr);
        storeHooks() = savedHooks;
        zolvinIni().iniPath = savedIni;
        zolvinIni().currentFolder = savedFolder;
        SessionTest::TearDown();
    }
    void resetCalls() const
    {
        // The library gives an untyped address, so the cast must match the exported function's
        // real signature.
        reinterpret_cast<void (*)()>(standin->function("HaverStandinReset"))();
    }
    // The calls since the last reset, one line each.
    std::vector<std::string> calls() const
    {
        const char *text =
            reinterpret_cast<const char *(*)()>(standin->function("HaverStandinCalls"))();
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The stand-in's record of a call on a database of the scratch folder.
    std::string call(const std::string &function, const std::string &database,
                     const std::string &rest) const
    {
        return function + " " + folder.path() + "/" + database + " " + rest;
    }
    // Runs one command, returns its error code and clears the error, so that the next command does
    // not start with it pending. The subject and detail are copied first. After a command that
    // succeeds, they still hold those of the last failure.
    static int run(const std::string &text)
    {
        (void)runNestedCommand(vstring(std::string_view(text)));
        const int code = errorCode();
        if (code != 0)
            lastSubject = errorSubject().toStdString(), lastDetail = errorDetail().toStdString();
        clearError();
        return code;
    }
    // Gives null both for a missing name and for an object that is not a series; a workfile must
    // be current.
    static series *seriesNamed(const char *name)
    {
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // Copies one value for each observation of the current workfile. A missing series gives an
    // empty vector, which the size checks in the tests catch before an element is read.
    static std::vector<double> valuesOf(const char *name)
    {
        const series *s = seriesNamed(name);
        if (!s)
            return {};
        const double *v = s->elementAddress(0, 0);
        return std::vector<double>(v, v + currentWorkfile()->obsCount());
    }
    void writeHaverDirectory(const std::string &text) const
    {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before a command reads it.
        std::ofstream(settings + "/" + haverDirectoryName) << text;
    }

    // Declared first and so destroyed last of these members: the folder outlives the library
    // handle and the environment values that point into it.
    platform::ScratchFolder folder;
    std::string settings;
    vstring savedIni;
    vstring savedFolder;
    HaverEnvironmentValue configHome{"XDG_CONFIG_HOME"};
    HaverEnvironmentValue library{"ZOLVIN_HAVERLIBRARY"};
    HaverEnvironmentValue table{"ZOLVIN_HAVER_STANDIN_TABLE"};
    std::unique_ptr<platform::VendorLibrary> standin;
    StoreHooks savedHooks;
    static inline std::string scratch;
    static inline std::string lastSubject;
    static inline std::string lastDetail;
};

TEST_F(HaverCommands, FetchTakesTheSeriesFromTheFirstDatabaseHoldingIt)
{
    openWorkfile("HOME", freqQuarterly, "1985:1", "2000:4");
    ASSERT_EQ(run("hfetch(db1, db2) gdp"), 0);
    // DB1 lacks GDP and is closed, then DB2 describes it and is asked for the data in a separate
    // call. The record shows a close after each request.
    const std::vector<std::string> expected = {
        call("DLXGetInfo", "db1", "GDP"),
        "DLXCloseDatabase",
        call("DLXGetInfo", "db2", "GDP"),
        "DLXCloseDatabase",
        // 1985.1 is (1985 - 1900) x 10 + 1, 2000.4 is (2000 - 1900) x 10 + 4.
        call("DLXGetData", "db2", "GDP 851 1004 30"),
        "DLXCloseDatabase",
    };
    EXPECT_EQ(calls(), expected);
    // The table's values 4000 + 10 i, the fourth 1.0E9: NA.
    const std::vector<double> gdp = valuesOf("GDP");
    // 1985 to 2000 is 16 years of 4 quarters, so 64 observations; the last value is 4000 + 10 x 63
    // = 4630.
    ASSERT_EQ(gdp.size(), 64u);
    EXPECT_EQ(gdp[0], 4000.0);
    EXPECT_EQ(gdp[2], 4020.0);
    EXPECT_TRUE(isNA(gdp[3]));
    EXPECT_EQ(gdp[4], 4040.0);
    EXPECT_EQ(gdp[63], 4630.0);
    // Label field 0 takes the description, 2 the source and 3 the units of the information record.
    EXPECT_EQ(seriesNamed("GDP")->labelField(0), "Gross domestic product");
    EXPECT_EQ(seriesNamed("GDP")->labelField(2), "BEA");
    EXPECT_EQ(seriesNamed("GDP")->labelField(3), "BIL.$");
}

TEST_F(HaverCommands, SeriesNowhereAndDatabasesThatCannotBeReached)
{
    openWorkfile("HOME", freqQuarterly, "1985:1", "2000:4");
    // Neither database holds GDP. The error names the series and the last database tried, with its
    // path completed from the scratch folder.
    EXPECT_EQ(run("hfetch(db1, db3) gdp"), errNotInHaverDatabase);
    EXPECT_EQ(lastSubject, "GDP");
    EXPECT_EQ(lastDetail, folder.path() + "/db3");
    // Status 1 ends the search at once: DB2 is not asked.
    resetCalls();
    EXPECT_EQ(run("hfetch(nowhere, db2) gdp"), errDatabaseInaccessible);
    EXPECT_EQ(lastDetail, folder.path() + "/nowhere");
    // One information call and its close; a third line would mean that DB2 had been asked.
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(seriesNamed("GDP"), nullptr);
    // A frequency code outside the table, and a date its frequency cannot hold.
    EXPECT_EQ(run("hlabel(db1) odd"), errFrequencyMismatch);
    EXPECT_EQ(lastDetail, "99");
    EXPECT_EQ(run("hfetch(db1) badq"), errReadingFile);
    // 855 would be a fifth quarter of 1985, and the message has to show the number that could not
    // be read.
    EXPECT_NE(lastDetail.find("855"), std::string::npos) << lastDetail;
    resetCalls();
    EXPECT_EQ(run("hfetch(db1) back"), errReadingFile);
    EXPECT_NE(lastDetail.find("before the start"), std::string::npos) << lastDetail;
    EXPECT_EQ(calls().size(), 2u); // described, never asked for data
    // A database of the list given whole, with its extension and a folder.
    EXPECT_EQ(run("hfetch(sub/db2.dat) gdp"), 0);
    EXPECT_EQ(calls().back(), "DLXCloseDatabase");
    // The last line is the close, so the data request is the one before it. It must carry the path
    // exactly as given, with no second extension.
    EXPECT_EQ(calls()[calls().size() - 2], call("DLXGetData", "sub/db2.dat", "GDP 851 1004 30"));
}

TEST_F(HaverCommands, ReservedNamesGetAnXAndLabelsNeedNoWorkfile)
{
    // The workfile is required before the library is asked for anything, so the record stays
    // empty.
    EXPECT_EQ(run("hfetch(db2) gdp"), errNoWorkfile);
    EXPECT_TRUE(calls().empty());
    // The blank lines and the spaces around db1 must not become entries. The commands below name
    // no database and so depend on this list: GDP is found in its second entry, DB2.
    writeHaverDirectory("\n  db1  \n\ndb2\n");
    ASSERT_EQ(run("hlabel gdp"), 0);
    EXPECT_EQ(platform::statusText(),
              "Gross domestic product Start: 1985.1 End:2000.4 Number: 64 Quarterly");
    ASSERT_EQ(run("hlabel cpi"), 0);
    EXPECT_EQ(platform::statusText(),
              "Consumer price index Start: 1985.01 End:1986.12 Number: 24 Monthly");
    openWorkfile("YEARS", freqAnnual, "1985", "1994");
    // C is a reserved name in a workfile, so the series arrives as CX; 1985 to 1994 gives its 10
    // values.
    ASSERT_EQ(run("hfetch c"), 0);
    EXPECT_EQ(seriesNamed("C"), nullptr);
    const std::vector<double> cx = valuesOf("CX");
    ASSERT_EQ(cx.size(), 10u);
    EXPECT_EQ(cx[0], 1.0);
    EXPECT_EQ(cx[9], 10.0);
}

TEST_F(HaverCommands, LongDailyAndDayFirstWeeklySeriesArriveWhole)
{
    openWorkfile("DAYS", freqFiveDay, "1/1/1990", "2/27/2009");
    ASSERT_EQ(currentWorkfile()->obsCount(), 5000);
    ASSERT_EQ(run("hfetch(db2) daily"), 0);
    EXPECT_EQ(calls()[2], call("DLXGetData", "db2", "DAILY 900101 1090227 60"));
    const std::vector<double> daily = valuesOf("DAILY");
    ASSERT_EQ(daily.size(), 5000u);
    // Each value is its position plus one, so a gap, a repeat or a shift anywhere before a checked
    // position shows there.
    for (int obs : {0, 2099, 2100, 4999})
        EXPECT_EQ(daily[static_cast<std::size_t>(obs)], obs + 1.0) << obs;

    // Day first in the settings: the library is still asked month first.
    openWorkfile("WEEKS", freqWeekly, "1/5/1990", "12/28/1990");
    setDateDisplayOptionsSource([] {
        DateDisplayOptions options;
        options.dayFirst = true;
        return options;
    });
    resetCalls();
    ASSERT_EQ(run("hfetch(db2) wkly"), 0);
    EXPECT_EQ(calls()[2], call("DLXGetData", "db2", "WKLY 900105 901228 51"));
    const std::vector<double> weekly = valuesOf("WKLY");
    // 5 January to 28 December 1990 is 51 weeks apart, so 52 observations, running from 300 to 300
    // + 51 = 351.
    ASSERT_EQ(weekly.size(), 52u);
    EXPECT_EQ(weekly[0], 300.0);
    EXPECT_EQ(weekly[51], 351.0);
}

TEST_F(HaverCommands, TheDialogAsksForWhatIsMissing)
{
    openWorkfile("HOME", freqQuarterly, "1985:1", "2000:4");
    // No options and no HAVERDIR.ini: the dialog opens with an empty database name.
    std::string shownDatabase = "unset";
    std::string shownSeries;
    bool importChecked = false;
    // The script is queued before the command runs. Its first step records what the dialog shows
    // on opening, before the later steps type over it.
    driver.scriptDialog("HAVER")
        .then([&](platform::Dialog &dialog) {
            shownDatabase = dynamic_cast<platform::Control *>(dialog.control(977))->text();
            shownSeries = dynamic_cast<platform::Control *>(dialog.control(978))->text();
            importChecked = platform::isControlChecked(dialog, 975);
        })
        .type(977, "db2")
        .press(platform::buttonOk);
    ASSERT_EQ(run("hfetch gdp"), 0);
    EXPECT_EQ(shownDatabase, "");
    // Compared in upper case, because the command puts the names in the dialog's letter case.
    EXPECT_EQ(vstring(shownSeries).upperCased(), "GDP");
    EXPECT_TRUE(importChecked);
    EXPECT_EQ(valuesOf("GDP").size(), 64u);

    // HLABEL's dialog starts at the description; choosing import fetches.
    bool describeChecked = false;
    driver.scriptDialog("HAVER")
        .then([&](platform::Dialog &dialog) {
            describeChecked = platform::isControlChecked(dialog, 976);
        })
        .type(977, "db1")
        .type(978, "cpi")
        .check(975)
        .press(platform::buttonOk);
    ASSERT_EQ(run("hlabel"), 0);
    EXPECT_TRUE(describeChecked);
    // CPI being in the workfile proves that the radio turned HLABEL into a fetch.
    EXPECT_NE(seriesNamed("CPI"), nullptr);

    // A database named without series: the dialog shows its path as typed.
    driver.scriptDialog("HAVER")
        .then([&](platform::Dialog &dialog) {
            shownDatabase = dynamic_cast<platform::Control *>(dialog.control(977))->text();
        })
        .type(978, "gdp")
        .press(platform::buttonOk);
    resetCalls();
    // The option supplies the database, so the missing names alone open the dialog. Its edit must
    // show the path in the case typed, and the library must receive it that way.
    ASSERT_EQ(run("hfetch(Sub/DB2)"), 0);
    EXPECT_EQ(shownDatabase, "Sub/DB2");
    EXPECT_EQ(calls().front(), call("DLXGetInfo", "Sub/DB2", "GDP"));

    // Cancel ends the command; in a program nothing is asked.
    resetCalls();
    const std::size_t runs = driver.dialogs().runs().size();
    EXPECT_EQ(run("hfetch"), 0);
    // One more dialog was shown and cancelled, and the command still ended without an error.
    EXPECT_EQ(driver.dialogs().runs().size(), runs + 1);
    // A running program ends the command before the dialog, so the number of dialogs stays the
    // same and the library is not called.
    programState().programRunning = true;
    EXPECT_EQ(run("hfetch gdp"), 0);
    programState().programRunning = false;
    EXPECT_EQ(driver.dialogs().runs().size(), runs + 1);
    EXPECT_TRUE(calls().empty());
}

TEST_F(HaverCommands, TheLibraryCannotBeHad)
{
    openWorkfile("HOME", freqQuarterly, "1985:1", "2000:4");
    // With a workfile open and a database listed, only the library is lacking, so the errors below
    // can come from nothing else.
    writeHaverDirectory("db2\n");
    fs::create_directories(folder.path() + "/lib");
    std::ofstream(folder.path() + "/lib/text.so") << "no library\n";
    struct Case {
        const char *what;
        std::string value; // empty: unset
        std::string subject;
        const char *detail; // part of the detail
    } cases[] = {
        {"unset", "", "HaverLibrary", "not set"},
        {"relative", "lib/haver.so", "lib/haver.so", "absolute"},
        {"bare name", "libhaver.so", "libhaver.so", "absolute"},
        {"folder", folder.path() + "/lib", folder.path() + "/lib", "folder"},
        {"missing", folder.path() + "/lib/none.so", folder.path() + "/lib/none.so", "no file"},
        {"no library", folder.path() + "/lib/text.so", folder.path() + "/lib/text.so", ""},
    };
    for (const Case &c : cases) {
        if (c.value.empty())
            library.unset();
        else
            library.set(c.value);
        // Plain "hfetch" names no series and would otherwise open the dialog. It is here to show
        // that the library error comes first and that no dialog runs.
        for (const char *command : {"hfetch gdp", "hfetch", "hlabel gdp", "hconvert db3 x.zdb"}) {
            resetCalls();
            const std::size_t runs = driver.dialogs().runs().size();
            EXPECT_EQ(run(command), errHaverLibraryMissing) << c.what << ": " << command;
            EXPECT_EQ(lastSubject, c.subject) << c.what;
            EXPECT_NE(lastDetail.find(c.detail), std::string::npos) << c.what << ": " << lastDetail;
            EXPECT_TRUE(calls().empty()) << c.what;
            EXPECT_EQ(driver.dialogs().runs().size(), runs) << c.what;
        }
        EXPECT_EQ(seriesNamed("GDP"), nullptr) << c.what;
    }
    // Unset in the environment, the key of registry.ini names it.
    library.unset();
    // The temporary stream closes with this statement, so the key is on disk before the next
    // command looks for it.
    std::ofstream(settings + "/zolvin/registry.ini")
        << "[Zolvin]\nHaverLibrary=" << ZOLVIN_HAVER_STANDIN << "\n";
    EXPECT_EQ(run("hfetch gdp"), 0);
    EXPECT_NE(seriesNamed("GDP"), nullptr);
    // A library without one of the calls.
    library.set(ZOLVIN_HAVER_STANDIN_PARTIAL);
    EXPECT_EQ(run("hlabel gdp"), errInternal);
    // The error names the function that the library lacks.
    EXPECT_NE(lastDetail.find("DLXGetNextVar"), std::string::npos) << lastDetail;
}

TEST_F(HaverCommands, RandomInformationRecordsGiveARangeOrAnError)
{
    std::unique_ptr<HaverData> data = HaverData::open(0);
    ASSERT_TRUE(data) << errorCode();
    // A fixed seed makes each run draw the same records, so a failure can be repeated.
    std::mt19937 random(249);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::int32_t codes[] = {10, 30, 40, 51, 57, 60, 99};
    int read = 0;
    for (int round = 0; round < 4000; ++round) {
        unsigned char info[haverInfoRecordSize];
        for (unsigned char &b : info)
            b = static_cast<unsigned char>(byte(random));
        // Half of the records carry a known code and dates of a plausible size.
        if (round % 2 == 0) {
            // One of the seven codes, 99, has no frequency, so even these records are sometimes
            // refused for their code.
            const std::int32_t code = codes[byte(random) % 7];
            // The first date ranges from 0 to 255 x 40 + 255 = 10455, which covers annual,
            // quarterly and monthly numbers such as 851 and 8501; the last lies at most 255 x 4 =
            // 1020 above it.
            const std::int32_t first = byte(random) * 40 + byte(random);
            const std::int32_t last = first + byte(random) * 4;
            // The code sits at byte 24 and the two dates at 12 and 16, four bytes each, where
            // readInfoRecord must look for them. Copying bytes avoids depending on the buffer's
            // alignment.
            std::memcpy(info + 24, &code, 4);
            std::memcpy(info + 12, &first, 4);
            std::memcpy(info + 16, &last, 4);
        }
        if (data->readInfoRecord(info)) {
            ++read;
            // The two bounds rely on annual being the lowest and five-day the highest of the
            // frequency constants read here.
            ASSERT_GE(data->frequency, freqAnnual);
            ASSERT_LE(data->frequency, freqFiveDay);
            // The text fields are filled with random bytes that may hold no terminator, so the
            // lengths show that reading stops at the end of each field.
            EXPECT_LE(data->description.length(), 84);
            EXPECT_LE(data->source.length(), 6);
            EXPECT_LE(data->units.length(), 8);
            for (const int *date : {data->startDate, data->endDate}) {
                EXPECT_GE(date[0], 1);
                EXPECT_LE(date[0], 9999);
            }
        } else {
            // A refused record must leave one of these two errors pending; the error is cleared
            // after each round so that it cannot answer for the next.
            EXPECT_TRUE(errorCode() == errFrequencyMismatch || errorCode() == errReadingFile)
                << errorCode();
        }
        clearError();
    }
    // Without this, a reader that refused each record would pass the whole test.
    EXPECT_GT(read, 100);
}

// HCONVERT into a database of the program, which FETCH reads back.
class HaverConvert : public HaverCommands {
protected:
    // The base SetUp comes first because it makes the scratch folder the default; only then is the
    // database registry pointed there and loaded.
    void SetUp() override
    {
        HaverCommands::SetUp();
        installObjectCommands();
        installDatabaseServices();
        qzDBRegistry::instance().setFolder(vstring(folder.path()));
        qzDBRegistry::instance().load(vstring(folder.path()));
        // The conversions and the fetches that read them back run as in a program, so missing
        // input opens no dialog.
        programState().programRunning = true;
    }
    void TearDown() override
    {
        // The databases are closed while the registry and the hooks are still in place; the base
        // TearDown, which restores the settings and folder, comes last.
        closeAllOpenDatabases();
        programState().programRunning = false;
        zolvinIni().setDefaultDatabase(DBSpec());
        installDatabaseHook(nullptr);
        installDatabaseRegistry(nullptr);
        qzDBRegistry::instance().purgeTemporaryDatabaseSpecs();
        HaverCommands::TearDown();
    }
};

TEST_F(HaverConvert, StoresTheReadableSeriesAndCountsTheOthers)
{
    fs::create_directories(folder.path() + "/t");
    ASSERT_EQ(run("dbcreate t/h.zdb"), 0);
    (void)runNestedCommand(vstring("hconvert db3 t/h.zdb"));
    // The command is run directly, not through run(), because run() would clear the error before
    // its full message could be read.
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_EQ(errorMessageText(), "3 series could not be converted due to non-standard records "
                                  "in the Haver database.");
    clearError();
    openWorkfile("YEARS", freqAnnual, "1985", "1989");
    ASSERT_EQ(run("fetch(d=t/h.zdb) aa"), 0);
    // Reading the series back through FETCH shows that it was really stored, with the frequency
    // and dates it had in the Haver database.
    EXPECT_EQ(valuesOf("AA"), (std::vector<double>{1, 2, 3, 4, 5}));
    // The three counted series must be absent from the target, not stored empty.
    for (const char *unreadable : {"bb", "dd", "ff"})
        EXPECT_NE(run(std::string("fetch(d=t/h.zdb) ") + unreadable), 0) << unreadable;
    openWorkfile("QUARTERS", freqQuarterly, "1985:1", "1985:4");
    ASSERT_EQ(run("fetch(d=t/h.zdb) cc"), 0);
    EXPECT_EQ(valuesOf("CC"), (std::vector<double>{2, 4, 6, 8}));
    openWorkfile("MONTHS", freqMonthly, "1985:1", "1985:3");
    ASSERT_EQ(run("fetch(d=t/h.zdb) ee"), 0);
    // EE comes after three failed series, so finding it shows that the walk went on past each of
    // them; its label was stored with it.
    EXPECT_EQ(valuesOf("EE"), (std::vector<double>{5, 4, 3}));
    EXPECT_EQ(seriesNamed("EE")->labelField(0), "Third readable series");
}

TEST_F(HaverConvert, TheHundredAndFirstFailureEndsTheConversionWithItsError)
{
    fs::create_directories(folder.path() + "/t");
    ASSERT_EQ(run("dbcreate t/h.zdb"), 0);
    // DB4: failed series, then a readable one, LAST.
    const auto writeTable = [&](int failed) {
        // The stream closes when the lambda returns, so the table is complete before the command
        // reads it.
        std::ofstream out(folder.path() + "/table.txt");
        for (int i = 0; i < failed; ++i)
            out << "DB4|F" << i << "|10|85|89|5|U|S|Unreadable|1:1|nodata\n";
        out << "DB4|LAST|10|85|89|5|U|S|Readable|7:0\n";
    };
    table.set(folder.path() + "/table.txt");
    // F0 to F99 are exactly the 100 failures passed over, so the walk still reaches LAST and
    // stores it.
    writeTable(100);
    (void)runNestedCommand(vstring("hconvert db4 t/h.zdb"));
    EXPECT_EQ(errorCode(), errMessageInSubject);
    EXPECT_EQ(errorMessageText(), "100 series could not be converted due to non-standard records "
                                  "in the Haver database.");
    clearError();
    openWorkfile("YEARS", freqAnnual, "1985", "1989");
    ASSERT_EQ(run("fetch(d=t/h.zdb) last"), 0);
    EXPECT_EQ(valuesOf("LAST"), (std::vector<double>{7, 7, 7, 7, 7}));

    // A fresh target is needed: the first one already holds LAST, which would hide that this run
    // never reached it.
    ASSERT_EQ(run("dbcreate t/g.zdb"), 0);
    writeTable(101);
    EXPECT_EQ(run("hconvert db4 t/g.zdb"), errNotInHaverDatabase);
    // Counting from F0, F100 is the 101st failure. Its own error is left in place of the count,
    // and LAST, which follows it, is not converted.
    EXPECT_EQ(lastSubject, "F100");
    EXPECT_NE(run("fetch(d=t/g.zdb) last"), 0);
}

TEST_F(HaverConvert, ABreakStopsBeforeTheFirstSeries)
{
    fs::create_directories(folder.path() + "/t");
    ASSERT_EQ(run("dbcreate t/h.zdb"), 0);
    resetCalls();
    // The request waits until the command checks for a break, which it does at the top of its
    // first pass, before it asks the library for a name.
    platform::requestBreak();
    EXPECT_EQ(run("hconvert db3 t/h.zdb"), errUserBreak);
    EXPECT_TRUE(calls().empty());
    // Without a target nothing happens.
    EXPECT_EQ(run("hconvert db3"), 0);
    EXPECT_TRUE(calls().empty());
}

} // namespace
} // namespace zolvin
