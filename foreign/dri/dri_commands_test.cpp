// dri_commands_test.cpp: the DRI reader over the generated fixture files and hostile records,
// and CFETCH, CLABEL, CCOPY and DRICONVERT in a session.
#include "foreign/dri/dri_commands.h"

#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "command/testing/session_test.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/objects/database_hook.h"
#include "core/objects/fetch_overwrite.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "database/database_object.h"
#include "database/database_services.h"
#include "database/db_registry.h"
#include "database/testing/database_session.h"
#include "foreign/dri/dri_database.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using session_testing::SessionTest;

// Built from the source folder's macro, so the tests find their data whatever the working
// directory is.
std::string driFixture(const char *name)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/foreign/dri/testdata/" + name;
}

std::string driFixtureFolder()
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/foreign/dri/testdata";
}

// The GNP values the fixture script writes: 100 + 0.5 i, monthly 1985:1-1986:12.
std::vector<double> gnpValues()
{
    // The last value, at i = 23, is 111.5.
    std::vector<double> values;
    for (int i = 0; i < 24; ++i)
        values.push_back(100 + 0.5 * i);
    return values;
}

// ---- The reader -------------------------------------------------------------------------

TEST(DRIDirectory, NamesChooseTheFirstFileWhoseBoundIsNotBelowThem)
{
    Citibase base;
    // The first line is the path prefix, stripped of its blanks and carriage return. The empty
    // line ends the list, so ZZZ is not taken and the prefix with two bounds makes 3 entries.
    ASSERT_TRUE(base.readDirectory("  DRI \r\nGNP\nPOP\n\nZZZ\n", vstring("/data")));
    EXPECT_EQ(base.entryCount, 3);
    struct Case {
        const char *name;
        // GNP equals the first bound and stays in file 1, GNQ is just above it and goes to file 2,
        // and POQ is above the last bound, so there is no file and the name becomes the error's
        // subject.
        int file;
    } cases[] = {{"ABC", 1}, {"GNP", 1}, {"GNQ", 2}, {"POP", 2}, {"POQ", 0}, {"ZED", 0}};
    for (const Case &c : cases) {
        EXPECT_EQ(base.chooseFile(vstring(c.name)), c.file) << c.name;
        EXPECT_EQ(errorCode(), c.file == 0 ? errObjectNotFound : 0) << c.name;
        if (c.file == 0)
            EXPECT_EQ(std::string(errorSubject().c_str()), c.name);
        // Cleared in each pass, since an error left from POQ would otherwise be read as the result
        // of ZED.
        clearError();
    }
    // A path is the folder, the prefix, the file number and the extension, put together in that
    // order.
    EXPECT_EQ(base.filePath(2, "IND"), "/data/DRI2.IND");
    // A prefix with "\" separators and an absolute one.
    ASSERT_TRUE(base.readDirectory("sub\\BE\nGNP\n", vstring("/data")));
    EXPECT_EQ(base.filePath(1, "DT"), "/data/sub/BE1.DT");
    ASSERT_TRUE(base.readDirectory("/abs/BE\nGNP\n", vstring("/data")));
    EXPECT_EQ(base.filePath(1, "KEY"), "/abs/BE1.KEY");
}

TEST(DRIDirectory, OneLineOrNothingIsTheMissingDatabase)
{
    // The three texts are nothing at all, a prefix without any bound, and an empty first line,
    // which ends the list before the prefix is reached.
    for (const char *text : {"", "DRI\n", "\nDRI\nGNP\n"}) {
        Citibase base;
        EXPECT_FALSE(base.readDirectory(text, vstring("/data"))) << text;
        EXPECT_EQ(errorCode(), errObjectNotFound);
        EXPECT_EQ(std::string(errorSubject().c_str()), "DRI Database");
        clearError();
    }
}

TEST(DRIReader, FindsTheFixtureSeriesAndReadsTheirRecords)
{
    Citibase base;
    FileSpecification key;
    FileSpecification ind;
    ASSERT_TRUE(key.openNamedForReading(vstring(driFixture("DRI1.KEY")), true));
    ASSERT_TRUE(ind.openNamedForReading(vstring(driFixture("DRI1.IND")), true));
    ASSERT_TRUE(base.findSeries(key, ind, vstring("GNP")));
    // Records count from 1; GNP stands behind ABCDEFGH and CPI.
    EXPECT_EQ(base.recordNumber, 3);
    EXPECT_EQ(base.frequency, freqMonthly);
    EXPECT_EQ(base.count, 24);
    EXPECT_EQ(base.statusText(), "Monthly 1985:1 to 1986:12  Gross national product");
    // Word 13 of the DT file: one unused word, 3 of ABCDEFGH, 8 of CPI.
    EXPECT_EQ(base.valuePosition, 12 * 4);
    // Eight characters find their record; nine find nothing.
    ASSERT_TRUE(base.findSeries(key, ind, vstring("ABCDEFGH")));
    EXPECT_EQ(base.frequencyText, "Annual 1990 to 1992");
    // The key field is eight characters wide. The ninth must make the lookup fail rather than be
    // cut off and match ABCDEFGH.
    EXPECT_FALSE(base.findSeries(key, ind, vstring("ABCDEFGHI")));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    EXPECT_EQ(std::string(errorSubject().c_str()), "ABCDEFGHI");
    clearError();
    // A name matches as a whole: the beginning of GNP is not enough.
    EXPECT_FALSE(base.findSeries(key, ind, vstring("GN")));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    clearError();
}

// An IND record of the layout: frequency byte, start, end, position word, description.
std::vector<std::uint8_t> indRecord(int frequency, int start, int end, std::uint32_t position)
{
    // Filled with blanks first, which leaves the description field empty of text.
    std::vector<std::uint8_t> record(driIndexRecordSize, ' ');
    record[0] = static_cast<std::uint8_t>(frequency);
    record[1] = 0;
    // Stores 16 bits with the low byte first: 8501 is 0x2135 and is written as 35 21. A negative
    // value goes in as two's complement, so -101 becomes 9B FF.
    const auto put16 = [&](int at, int value) {
        record[at] = static_cast<std::uint8_t>(value & 0xFF);
        record[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    };
    put16(2, start);
    put16(4, end);
    put16(6, 0);
    // Low byte first again, which puts the exponent byte of the MBF word at record[11].
    for (int i = 0; i < 4; ++i)
        record[8 + i] = static_cast<std::uint8_t>(position >> (8 * i));
    return record;
}

// MBF words of the positions used below (published rule: exponent byte on top).
constexpr std::uint32_t mbfOne = 0x81000000u;
// One more in the exponent byte doubles the value; the random test below relies on this to make
// powers of two.
constexpr std::uint32_t mbfTwo = 0x82000000u;
// In MBF an exponent byte of 0 means the value zero, whatever the other bits are.
constexpr std::uint32_t mbfZero = 0;
// Bit 23 is the sign; the remaining bits are those of 1.
constexpr std::uint32_t mbfMinusOne = 0x81800000u;
// Bit 22 is the highest stored bit of the fraction and adds one half.
constexpr std::uint32_t mbfOneAndHalf = 0x81400000u;

// Each record goes to readIndexRecord alone, with no DT file present, so the refusal has to come
// from the index record itself.
TEST(DRIReader, HostileIndexRecordsAreErrorsBeforeAnythingIsMade)
{
    // Dates are the two-digit year times 100 plus the period, and frequency 3 is monthly, 4
    // quarterly. So 8513 is month 13 and 8500 is quarter 0. The detail text shows which check
    // refused the record, as most cases share errReadingFile.
    struct Case {
        const char *what;
        std::vector<std::uint8_t> bytes;
        int code;
        const char *detail; // part of the detail
    } cases[] = {
        {"frequency 7", indRecord(7, 8501, 8512, mbfOne), errReadingFile, "frequency byte 7"},
        {"end before start", indRecord(3, 8512, 8501, mbfOne), errReadingFile, "before"},
        {"position 0", indRecord(3, 8501, 8512, mbfZero), errReadingFile, "position"},
        {"position -1", indRecord(3, 8501, 8512, mbfMinusOne), errReadingFile, "position"},
        {"position 1.5", indRecord(3, 8501, 8512, mbfOneAndHalf), errReadingFile, "position"},
        {"position NA", indRecord(3, 8501, 8512, 0x06081CEAu), errReadingFile, "position"},
        {"month 13", indRecord(3, 8501, 8513, mbfOne), errReadingFile, "8513"},
        {"quarter 0", indRecord(4, 8500, 8504, mbfOne), errReadingFile, "8500"},
        {"negative date", indRecord(3, -101, 8501, mbfOne), errReadingFile, "-101"},
        {"truncated", std::vector<std::uint8_t>(40, 3), errUnexpectedEndOfFile, ""},
    };
    for (const Case &c : cases) {
        MemorySpec ind(c.bytes);
        ind.setFileName(vstring("T.IND"));
        ASSERT_TRUE(ind.openForReading(true));
        // A new reader for each case, so that no field of an earlier record can influence the
        // result.
        Citibase base;
        EXPECT_FALSE(base.readIndexRecord(ind, 1)) << c.what;
        EXPECT_EQ(errorCode(), c.code) << c.what;
        EXPECT_NE(std::string(errorDetail().c_str()).find(c.detail), std::string::npos)
            << c.what << ": " << errorDetail().c_str();
        clearError();
    }
}

TEST(DRIReader, ValuesPastTheDTFileAndShortKeyFilesAreErrors)
{
    // Frequency 5 is annual, with 00 as the period. Five values from word 2 take words 2 to 6, so
    // the DT file needs 24 bytes.
    MemorySpec ind(indRecord(5, 8000, 8400, mbfTwo)); // 1980-1984 from word 2
    ASSERT_TRUE(ind.openForReading(true));
    Citibase base;
    ASSERT_TRUE(base.readIndexRecord(ind, 1));
    // 20 bytes end after word 5, one value too early.
    MemorySpec dt(std::vector<std::uint8_t>(5 * 4, 0)); // one word short
    dt.setFileName(vstring("T.DT"));
    ASSERT_TRUE(dt.openForReading(true));
    EXPECT_FALSE(base.checkValuesWithin(dt, dt.size()));
    EXPECT_EQ(errorCode(), errReadingFile);
    clearError();
    // The size is an argument of its own, so the exact fit of 24 bytes can be tested on the same
    // short file.
    EXPECT_TRUE(base.checkValuesWithin(dt, 6 * 4));
    // A KEY file of 14 bytes holds no record.
    std::vector<std::uint8_t> keyBytes(14, ' ');
    std::memcpy(keyBytes.data(), "GNP", 3);
    MemorySpec key(keyBytes);
    ASSERT_TRUE(key.openForReading(true));
    // Too few bytes for one record count as an empty KEY file: the series is not found, and no
    // read error is raised.
    EXPECT_FALSE(base.findSeries(key, ind, vstring("GNP")));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    clearError();
}

// Checks a property over many inputs instead of fixed results: a record gives either a series that
// fits in the DT bytes or a pending error, and the current workfile stays as it was.
TEST(DRIReader, RandomRecordsGiveASeriesWithinTheDTBytesOrAnError)
{
    // This test does not use the session fixture, so it installs the services itself and removes
    // them at the end.
    command_testing::installCommandSession();
    // The fixed seed repeats the same sequence, so a failing round number can be run again.
    std::mt19937 random(182);
    std::uniform_int_distribution<int> byte(0, 255);
    int made = 0;
    for (int round = 0; round < 3000; ++round) {
        // Plausible records half of the time, so that the checks past the frequency are reached.
        std::vector<std::uint8_t> record(driIndexRecordSize);
        // Odd rounds keep these random bytes; even rounds replace the whole record below.
        for (std::uint8_t &b : record)
            b = static_cast<std::uint8_t>(byte(random));
        if (round % 2 == 0) {
            // An annual record of 1 to 64 years from a word 2^k, one of its bytes random.
            const int first = 8000 + 100 * (byte(random) % 8);
            // Adds 0 to 63 years, which makes 1 to 64 values. The largest date is 8700 + 6300 =
            // 15000 and still fits in the record's 16 bits.
            const int last = first + 100 * (byte(random) % 64);
            // Adding k from 0 to 7 to the exponent byte of MBF 1 gives the start words 1, 2, 4 up
            // to 128.
            record = indRecord(5, first, last,
                               0x81000000u + (static_cast<std::uint32_t>(byte(random) % 8) << 24));
            // Only the first 12 bytes are hit, which hold the frequency, dates and position.
            // Rounds such as 2 and 6 keep an intact record, so that some series are made.
            if (round % 4 == 0)
                record[static_cast<std::size_t>(byte(random) % 12)] =
                    static_cast<std::uint8_t>(byte(random));
        }
        MemorySpec ind(record);
        // From 0 to 255 words, so the same kind of record sometimes fits in the file and sometimes
        // runs past its end.
        std::vector<std::uint8_t> dtBytes(static_cast<std::size_t>(byte(random) * 4));
        for (std::uint8_t &b : dtBytes)
            b = static_cast<std::uint8_t>(byte(random));
        MemorySpec dt(dtBytes);
        ASSERT_TRUE(ind.openForReading(true));
        ASSERT_TRUE(dt.openForReading(true));
        Citibase base;
        workfile *before = currentWorkfile();
        if (base.readIndexRecord(ind, 1)) {
            vstring name("GNP");
            bool renamed = false;
            std::unique_ptr<HelperWF> holding = readDRISeries(base, dt, name, renamed);
            // Exactly one of the two must hold: a null holding without an error would be a silent
            // failure, and a holding with an error a half success.
            ASSERT_EQ(holding == nullptr, errorPending()) << round;
            if (holding) {
                // Each observation comes from one four-byte word, so there can be no more
                // observations than words in the file.
                EXPECT_LE(holding->obsCount() * 4LL, static_cast<long long>(dtBytes.size()));
                ++made;
            }
        }
        // Reading builds a workfile of its own and must hand back the current one, on success and
        // on failure alike.
        ASSERT_EQ(currentWorkfile(), before);
        clearError();
    }
    command_testing::uninstallCommandSession();
    // Without this the test would also pass if every round ended in an error.
    EXPECT_GT(made, 0);
}

// ---- The commands -----------------------------------------------------------------------

// The commands with the settings folder holding the fixture database.
class DRICommands : public SessionTest {
protected:
    void SetUp() override
    {
        // The base session comes first, since the handlers and settings below are put into it.
        SessionTest::SetUp();
        installDRICommands();
        // The settings are global to the program, so both values are kept here for TearDown to put
        // back.
        saved = zolvinIni().iniPath;
        savedFolder = zolvinIni().currentFolder;
        settings = folder.path() + "/config";
        fs::create_directories(settings);
        // The files are copied and not used in place, so a test can delete one, as the label test
        // does with VTRBSE.DIR, without harming the source tree.
        for (const auto &entry : fs::directory_iterator(driFixtureFolder()))
            fs::copy_file(entry.path(), settings / entry.path().filename());
        // The directory file is looked up in the folder given here; the current folder is set
        // apart from it, to the scratch folder above.
        zolvinIni().iniPath = vstring(std::string_view(settings.string()));
        zolvinIni().currentFolder = vstring(std::string_view(folder.path()));
    }
    void TearDown() override
    {
        // The service may still point to a ScriptedQuestions that was local to the test body and
        // is gone by now.
        platform::installQuestionService(nullptr);
        zolvinIni().iniPath = saved;
        zolvinIni().currentFolder = savedFolder;
        SessionTest::TearDown();
    }
    // Returns the error code and clears the error, so the next command starts without one. Tests
    // that also need the error's subject call runNestedCommand directly.
    static int run(const std::string &text)
    {
        (void)runNestedCommand(vstring(std::string_view(text)));
        const int code = errorCode();
        clearError();
        return code;
    }
    static series *seriesNamed(const char *name)
    {
        // Null when the name is missing and also when it belongs to an object that is not a
        // series. A workfile has to be open.
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static std::vector<double> valuesOf(const char *name)
    {
        const series *s = seriesNamed(name);
        // An empty vector lets the caller's size check fail cleanly, where a null pointer would
        // end the whole run.
        if (!s)
            return {};
        // The values lie one after another from the first observation, one for each observation of
        // the current workfile.
        const double *v = s->elementAddress(0, 0);
        return std::vector<double>(v, v + currentWorkfile()->obsCount());
    }

    platform::ScratchFolder folder;
    fs::path settings;
    vstring saved;
    vstring savedFolder;
};

TEST_F(DRICommands, LabelShowsTheRangeAndDescription)
{
    // No workfile is open here: describing a series does not need one.
    ASSERT_EQ(run("clabel gnp"), 0);
    EXPECT_EQ(platform::statusText(), "Monthly 1985:1 to 1986:12  Gross national product");
    ASSERT_EQ(run("clabel cpi"), 0);
    EXPECT_EQ(platform::statusText(), "Quarterly 1985:1 to 1986:4  Consumer prices");
    EXPECT_EQ(run("clabel zed"), errObjectNotFound);
    // No directory file: the database is missing.
    fs::remove(settings / "VTRBSE.DIR");
    (void)runNestedCommand(vstring("clabel gnp"));
    EXPECT_EQ(errorCode(), errObjectNotFound);
    EXPECT_EQ(std::string(errorSubject().c_str()), "DRI Database");
    clearError();
}

TEST_F(DRICommands, FetchConvertsLabelsAndRenamesReservedNames)
{
    // Run before a workfile is opened, to show that a fetch is refused without one.
    EXPECT_EQ(run("cfetch gnp"), errNoWorkfile);
    openWorkfile("HOME", freqQuarterly, "1985:1", "1986:4");
    // Covers three things at once: a folder in front of a name is dropped, option a averages
    // months into quarters, and LOG is a reserved name.
    ASSERT_EQ(run("cfetch(a) mydir/gnp cpi log"), 0);
    // The quarterly averages the fixture script worked out.
    std::ifstream expectedFile(driFixture("gnp_quarterly.txt"));
    std::vector<double> expected;
    for (double v; expectedFile >> v;)
        expected.push_back(v);
    ASSERT_EQ(expected.size(), 8u);
    const std::vector<double> got = valuesOf("GNP");
    ASSERT_EQ(got.size(), 8u);
    // The first quarter is the mean of 100, 100.5 and 101, which is 100.5. The tolerance allows
    // for rounding in the division.
    for (std::size_t q = 0; q < 8; ++q)
        EXPECT_NEAR(got[q], expected[q], 1e-12) << q;
    EXPECT_EQ(seriesNamed("GNP")->labelField(0), "Gross national product");
    EXPECT_EQ(seriesNamed("GNP")->labelField(2), "DRI Basics");
    // CPI's third word is the NA word.
    const std::vector<double> cpi = valuesOf("CPI");
    ASSERT_EQ(cpi.size(), 8u);
    EXPECT_EQ(cpi[0], 50.25);
    EXPECT_TRUE(isNA(cpi[2]));
    EXPECT_EQ(cpi[7], 57.5);
    // The reserved name itself must not appear; the series is stored with an X added.
    EXPECT_EQ(seriesNamed("LOG"), nullptr);
    ASSERT_NE(seriesNamed("LOGX"), nullptr);
}

TEST_F(DRICommands, MonthlyFetchKeepsEveryValue)
{
    openWorkfile("HOME", freqMonthly, "1985:1", "1986:12");
    // The workfile has the series' own frequency and range, so no conversion can blur a wrong
    // value.
    ASSERT_EQ(run("cfetch gnp"), 0);
    EXPECT_EQ(valuesOf("GNP"), gnpValues());
}

TEST_F(DRICommands, CancelAtAnExistingSeriesStopsBeforeTheNextToken)
{
    openWorkfile("HOME", freqMonthly, "1985:1", "1986:12");
    ASSERT_EQ(run("cfetch gnp"), 0);
    *seriesNamed("GNP")->elementAddress(0, 0) = -1;
    // GNP's first value was just set to -1, so an overwrite in spite of the cancel would bring
    // back 100 and show up below.
    platform::ScriptedQuestions answers;
    answers.queueAnswer(fetchAnswerCancel);
    platform::installQuestionService(&answers);
    (void)run("cfetch gnp pop");
    // One question only: the cancel at GNP ends the command before POP is tried.
    EXPECT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(valuesOf("GNP")[0], -1.0);
    EXPECT_EQ(seriesNamed("POP"), nullptr);
    // The cancel must not carry over into the next command.
    EXPECT_EQ(fetchAnswerState(), fetchAnswerAsk);
}

TEST_F(DRICommands, CopyWritesADatabankFileThatFetchReadsBack)
{
    fs::create_directories(folder.path() + "/out");
    const std::string target = folder.path() + "/out/gnp";
    // Copying works without a workfile; one is opened only afterwards, for reading the file back.
    ASSERT_EQ(run("ccopy " + target), 0);
    ASSERT_TRUE(fs::exists(target + ".db"));
    openWorkfile("HOME", freqMonthly, "1985:1", "1986:12");
    std::unique_ptr<HelperWF> held =
        loadHelperFromDBTextFile(vstring(std::string_view(target + ".db")));
    ASSERT_TRUE(held) << errorCode();
    // Makes the loaded helper current while its series is looked up and read; HOME comes back at
    // the end of the test.
    const CurrentWorkfileSwitch current(held.get());
    const auto *s = dynamic_cast<series *>(held->findObject(vstring("GNP"), 0, false));
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(held->obsCount(), 24);
    EXPECT_EQ(std::vector<double>(s->elementAddress(0, 0), s->elementAddress(0, 0) + 24),
              gnpValues());
}

TEST_F(DRICommands, TheDialogAsksForTheNamesAndWhatToDo)
{
    openWorkfile("HOME", freqMonthly, "1985:1", "1986:12");
    // Import is checked at the start, for CLABEL too.
    bool importChecked = false;
    // The radio is looked at before anything is typed, so this is the state in which the dialog
    // opens.
    driver.scriptDialog("CITIBASE")
        .then([&](platform::Dialog &dialog) {
            importChecked = platform::isControlChecked(dialog, 865);
        })
        .type(868, "gnp")
        .press(platform::buttonOk);
    // The command is CLABEL, yet GNP is fetched, because the dialog's choice replaces the keyword.
    ASSERT_EQ(run("clabel"), 0);
    EXPECT_TRUE(importChecked);
    EXPECT_EQ(valuesOf("GNP"), gnpValues());
    // The description radio only describes.
    driver.scriptDialog("CITIBASE").check(867).type(868, "cpi").press(platform::buttonOk);
    // The reverse case: CFETCH with the description radio checked must leave the workfile alone.
    ASSERT_EQ(run("cfetch"), 0);
    EXPECT_EQ(platform::statusText(), "Quarterly 1985:1 to 1986:4  Consumer prices");
    EXPECT_EQ(seriesNamed("CPI"), nullptr);
    // The copy radio writes a .DB file.
    const std::string target = folder.path() + "/pop";
    driver.scriptDialog("CITIBASE").check(866).type(868, target).press(platform::buttonOk);
    ASSERT_EQ(run("cfetch"), 0);
    EXPECT_TRUE(fs::exists(target + ".db"));
    // The names take 24,448 characters, not one more; Cancel does nothing.
    const std::size_t runs = driver.dialogs().runs().size();
    // The scripts are used in the order given, so the first run gets the text that is one
    // character too long and the second the longest one allowed.
    driver.scriptDialog("CITIBASE").type(868, std::string(24449, 'a'));
    driver.scriptDialog("CITIBASE").type(868, std::string(24448, 'a'));
    EXPECT_EQ(run("cfetch"), 0);
    EXPECT_EQ(run("cfetch"), 0);
    ASSERT_EQ(driver.dialogs().runs().size(), runs + 2);
    // Indexes count on from the runs already made above, hence runs and runs + 1.
    EXPECT_EQ(driver.dialogs().runs()[runs].refusedSteps, 1);
    EXPECT_EQ(driver.dialogs().runs()[runs + 1].refusedSteps, 0);
    // In a program nothing is asked and nothing happens.
    programState().programRunning = true;
    EXPECT_EQ(run("cfetch"), 0);
    programState().programRunning = false;
    // The number of runs is unchanged, so no dialog was opened while the program flag was set.
    EXPECT_EQ(driver.dialogs().runs().size(), runs + 2);
}

// DRICONVERT into a database of the program, which FETCH reads back.
class DRIConvert : public DRICommands {
protected:
    void SetUp() override
    {
        DRICommands::SetUp();
        // Opened after the base SetUp, as it works in the session made there; the optional puts
        // off its construction until then.
        databases.emplace(folder.path());
        programState().programRunning = true;
    }
    void TearDown() override
    {
        // Closed in the reverse order of SetUp, while the session it depends on still stands.
        databases.reset();
        DRICommands::TearDown();
    }

    std::optional<database_testing::DatabaseSession> databases;
};

TEST_F(DRIConvert, StoresEverySeriesWhichFetchReadsBack)
{
    const std::string db = folder.path() + "/dri.zdb";
    ASSERT_EQ(run("dbcreate " + db), 0);
    ASSERT_EQ(run("driconvert " + db), 0);
    EXPECT_EQ(platform::statusText(), "DRI Basics has been copied to " + db);
    openWorkfile("HOME", freqMonthly, "1985:1", "1986:12");
    // Reads from the database just written and not from the DRI files, so the values made the full
    // way through storing and fetching.
    ASSERT_EQ(run("fetch(d=" + db + ") gnp"), 0);
    EXPECT_EQ(valuesOf("GNP"), gnpValues());
    // POP, GNQ and LOGX are read in an annual workfile of ten years, where index 0 is 1980, index
    // 4 is 1984 and index 9 is 1989.
    openWorkfile("YEARS", freqAnnual, "1980", "1989");
    (void)runNestedCommand(vstring(std::string_view("fetch(d=" + db + ") pop gnq logx")));
    ASSERT_EQ(errorCode(), 0) << errorSubject().c_str();
    const std::vector<double> pop = valuesOf("POP");
    ASSERT_EQ(pop.size(), 10u);
    EXPECT_EQ(pop[0], 200.0);
    EXPECT_EQ(pop[9], 209.0);
    EXPECT_EQ(valuesOf("GNQ")[4], 50.0);
    // LOG was stored under its changed name, so the conversion renames reserved names just as
    // CFETCH does.
    EXPECT_EQ(valuesOf("LOGX")[5], 7.0);
}

TEST_F(DRIConvert, ABreakStopsTheConversion)
{
    const std::string db = folder.path() + "/dri.zdb";
    ASSERT_EQ(run("dbcreate " + db), 0);
    // Requested after dbcreate, so that the database exists and the conversion is what meets the
    // break. The check comes before the first record is read, and nothing is stored.
    platform::requestBreak();
    EXPECT_EQ(run("driconvert " + db), errUserBreak);
    openWorkfile("HOME", freqMonthly, "1985:1", "1986:12");
    // Any error will do; what counts is that GNP never reached the database.
    EXPECT_NE(run("fetch(d=" + db + ") gnp"), 0);
    EXPECT_EQ(seriesNamed("GNP"), nullptr);
}

} // namespace
} // namespace zolvin
