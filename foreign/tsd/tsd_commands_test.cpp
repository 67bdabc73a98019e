// tsd_commands_test.cpp: TSDLOAD, TSDSAVE, TSDFETCH and TSDSTORE over real files: round trips,
// mixed frequencies, refused conversions, the store-as dialog, option errors and failure walks.
#include "foreign/tsd/tsd_commands.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/objects/fetch_overwrite.h"
#include "core/objects/object_list.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/na.h"
#include "foreign/tsd/tsd_format.h"
#include "platform/fs/file_system_calls.h"
#include "platform/testing/scratch_folder.h"
#include "series/series.h"
#include "workfile/store/store_hooks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;
using session_testing::SessionTest;

// Reads the folder from the settings at the time of the call, so this plain function can serve as
// the hook without access to the fixture.
vstring scratchFolderText()
{
    return zolvinIni().currentFolder;
}

std::string fixturePath(const char *name)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/foreign/tsd/testdata/" + name;
}

// The commands in an interactive session whose default directory is a scratch folder.
class TSDCommands : public SessionTest {
protected:
    // The settings are saved before they are overwritten, as TearDown puts them back for the tests
    // that follow.
    void SetUp() override
    {
        SessionTest::SetUp();
        installTSDCommands();
        savedFolder = zolvinIni().currentFolder;
        savedConversion = zolvinIni().frequencyConversion;
        zolvinIni().currentFolder = vstring(std::string_view(folder.path()));
        storeHooks().defaultDirectory = scratchFolderText;
    }
    void TearDown() override
    {
        // The question service is an object local to a test body and already destroyed at this
        // point, so the pointer to it is cleared first.
        platform::installQuestionService(nullptr);
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        zolvinIni().frequencyConversion = savedConversion;
        SessionTest::TearDown();
    }
    // Runs a command; the error code it left (cleared).
    static int run(const std::string &text)
    {
        (void)runNestedCommand(vstring(std::string_view(text)));
        // The code is taken before the error is cleared. A test that needs the error's detail must
        // call runNestedCommand itself.
        const int code = errorCode();
        clearError();
        return code;
    }
    std::string path(const std::string &name) const { return folder.file(name); }
    std::string text(const std::string &name) const
    {
        // Binary mode keeps the "\r\n" line ends visible to the comparisons.
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void copyFixture(const char *name) const
    {
        fs::copy_file(fixturePath(name), path(name), fs::copy_options::overwrite_existing);
    }
    // Counts the entries of the folder, which shows whether a failed write left a temporary file
    // behind.
    int filesInFolder() const
    {
        int files = 0;
        for ([[maybe_unused]] const auto &entry : fs::directory_iterator(folder.path()))
            ++files;
        return files;
    }
    static series *seriesNamed(const char *name)
    {
        // Null when there is no such object or when it is not a series, so tests can use it to
        // check for absence.
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    static std::vector<double> valuesOf(const char *name)
    {
        const series *s = seriesNamed(name);
        if (!s)
            return {};
        // The values are copied out, so the result remains valid after the workfile is gone.
        const double *v = s->elementAddress(0, 0);
        return std::vector<double>(v, v + currentWorkfile()->obsCount());
    }
    static series *seriesWith(const char *name, const std::vector<double> &values)
    {
        // The new series is not deleted here; tests find it by name in the current workfile
        // afterwards. When fewer values than observations are given, the rest stay as the
        // constructor left them, which the tests expect to be NA.
        auto *s = new series(vstring(name), true, true);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
        return s;
    }

    platform::ScratchFolder folder;
    vstring savedFolder;
    int savedConversion = 0;
};

// Values and NA, or values within 5e-9 relative: nine significant digits, eight
// ("% 15.7E") where the exponent takes three digits.
void expectSameValues(const std::vector<double> &got, const std::vector<double> &expected,
                      const char *what)
{
    // A fatal check, because the loop below indexes both vectors by the same number.
    ASSERT_EQ(got.size(), expected.size()) << what;
    for (std::size_t obs = 0; obs < got.size(); ++obs) {
        if (isNA(expected[obs])) {
            EXPECT_TRUE(isNA(got[obs])) << what << " at " << obs;
            continue;
        }
        const double magnitude = std::fabs(expected[obs]);
        // Rounding a mantissa of at least 1 to eight decimals moves it by at most 5e-9, and to
        // seven decimals by at most 5e-8. For an expected 0 the allowance is 0, so the match must
        // be exact.
        const double relative = magnitude >= 1e100 || magnitude < 1e-99 ? 5e-8 : 5e-9;
        EXPECT_LE(std::fabs(got[obs] - expected[obs]), relative * magnitude)
            << what << " at " << obs << ": " << got[obs] << " for " << expected[obs];
    }
}

TEST_F(TSDCommands, SaveThenLoadKeepsFrequencySpanAndValues)
{
    const double na = naValue;
    struct Case {
        int frequency;
        const char *start;
        const char *end;
    };
    // The three ranges all hold 100 observations: 100 years, 25 years of 4 quarters, and 8 years
    // of 12 months plus 4.
    const Case cases[] = {
        {freqAnnual, "1901", "2000"},
        {freqQuarterly, "1950:1", "1974:4"},
        {freqMonthly, "1990:1", "1998:4"},
    };
    // The fixed seed gives the same values in each run.
    std::mt19937_64 generator(175);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (const Case &c : cases) {
        openWorkfile("SOURCE", c.frequency, c.start, c.end);
        const int n = currentWorkfile()->obsCount();
        // X: NA at the ends and in gaps, values over all exponents of doubles.
        std::vector<double> x(static_cast<std::size_t>(n), na);
        // With n = 100, observations 2 to 96 are filled except multiples of 7. Neither end is a
        // multiple of 7, so the valid span is exactly 2 to 96. The exponent climbs from -288 to
        // 276, and odd observations are negative.
        for (int obs = 2; obs < n - 3; ++obs)
            if (obs % 7 != 0)
                x[obs] = (obs % 2 ? -1 : 1) * mantissa(generator) *
                         std::pow(10.0, -300 + (600 * obs) / n);
        seriesWith("X", x);
        // Y's one value, at observation 3, lies inside X's span, so it does not widen the range
        // that is loaded.
        seriesWith("Y", {na, na, na, 1.25});
        basedate sourceDates = *currentWorkfile()->dates();
        // Taken before the load, which makes another workfile the current one.
        const vstring firstValid = sourceDates.obsToText(2, 0, 0, 0);
        ASSERT_EQ(run("TSDSAVE round"), 0);
        ASSERT_EQ(run("TSDLOAD round.tsd"), 0);
        ASSERT_EQ(currentWorkfile()->frequency(), c.frequency);
        // The loaded range runs from the first to the last valid value of any series.
        basedate dates = *currentWorkfile()->dates();
        EXPECT_EQ(dates.obsToText(0, 0, 0, 0), firstValid) << c.frequency;
        // Two observations are lost at the front and three at the back: 100 becomes 95.
        EXPECT_EQ(currentWorkfile()->obsCount(), n - 5);
        const std::vector<double> expected(x.begin() + 2, x.end() - 3);
        expectSameValues(valuesOf("X"), expected, "X");
        std::vector<double> y(expected.size(), na);
        // Observation 3 of the source is observation 1 after the two leading ones are dropped.
        y[1] = 1.25;
        expectSameValues(valuesOf("Y"), y, "Y");
        // Clears both the source and the loaded workfile, so the next frequency starts with an
        // empty list.
        openWorkfiles().removeAll();
    }
}

TEST_F(TSDCommands, LoadRefusesMixedFrequenciesAndFetchMergesThemConverted)
{
    copyFixture("mixed.tsd");
    workfile &home = openWorkfile("HOME", freqQuarterly, "1990:1", "1990:4");
    // The load must fail without a trace: the same workfile is current and the list has not grown.
    EXPECT_EQ(run("TSDLOAD mixed"), errFrequencyMismatch);
    EXPECT_EQ(currentWorkfile(), &home);
    EXPECT_EQ(openWorkfiles().count(), 1);

    ASSERT_EQ(run("TSDFETCH mixed"), 0);
    const double na = naValue;
    // M by the default average of its months: (1+2+3)/3, (4+5+6)/3; Q as it is.
    expectSameValues(valuesOf("M"), {2, 5, na, na}, "M");
    expectSameValues(valuesOf("Q"), {10, 20, na, na}, "Q");
    EXPECT_EQ(fetchAnswerState(), fetchAnswerAsk);
    // The method of the options: the last month of each quarter, over the
    // series fetched before, Yes to All at the first question.
    platform::ScriptedQuestions answers;
    // M and Q both exist by now, yet one queued answer is enough, because "overwrite all" also
    // covers the series after it.
    answers.queueAnswer(fetchAnswerOverwriteAll);
    platform::installQuestionService(&answers);
    ASSERT_EQ(run("TSDFETCH(C=L) mixed"), 0);
    EXPECT_EQ(answers.asked().size(), 1u);
    // The last months of the two quarters hold 3 and 6, where the average gave 2 and 5.
    expectSameValues(valuesOf("M"), {3, 6, na, na}, "M last");
}

TEST_F(TSDCommands, FetchNamesTheSeriesWhoseConversionIsRefusedAfterMergingTheRest)
{
    copyFixture("mixed.tsd");
    openWorkfile("HOME", freqQuarterly, "1990:1", "1990:4");
    // Monthly to quarterly is not allowed by the settings' method.
    zolvinIni().frequencyConversion = 0x0107;
    (void)runNestedCommand(vstring("TSDFETCH mixed"));
    // The command was run without the run() helper, so that the code and its detail are still
    // there to check.
    EXPECT_EQ(errorCode(), errFrequencyMismatch);
    // Each refused name is followed by a space, so even a single name ends in one.
    EXPECT_EQ(std::string(errorDetail().c_str()), "M ");
    clearError();
    EXPECT_EQ(seriesNamed("M"), nullptr);
    ASSERT_NE(seriesNamed("Q"), nullptr);
    // M comes before Q in the file, so this value shows that the merge went on after the refusal.
    EXPECT_EQ(valuesOf("Q")[1], 20.0);
}

TEST_F(TSDCommands, CancelAtAlreadyExistsStopsBeforeTheNextSeries)
{
    copyFixture("mixed.tsd");
    openWorkfile("HOME", freqQuarterly, "1990:1", "1990:4");
    seriesWith("M", {7, 7, 7, 7});
    platform::ScriptedQuestions answers;
    // The answer 2 is Cancel.
    answers.queueAnswer(2);
    platform::installQuestionService(&answers);
    (void)run("TSDFETCH mixed");
    ASSERT_EQ(answers.asked().size(), 1u);
    EXPECT_EQ(answers.asked()[0].text, "M already exists in the workfile.");
    EXPECT_EQ(valuesOf("M")[0], 7.0);
    // Q was not in the workfile and would have raised no question; its absence shows that the loop
    // stopped after M.
    EXPECT_EQ(seriesNamed("Q"), nullptr);
    EXPECT_EQ(fetchAnswerState(), fetchAnswerAsk);
}

TEST_F(TSDCommands, StoreWritesOneFileOrAFileEach)
{
    openWorkfile("HOME", freqAnnual, "2000", "2002");
    seriesWith("X", {1, 2, 3});
    seriesWith("Y", {4, 5});
    ASSERT_EQ(run("TSDSTORE(F=out) x y"), 0);
    const std::string both = text("out.tsd");
    // The name is padded to 16 characters, and the line end makes 18.
    EXPECT_EQ(both.substr(0, 18), "X               \r\n");
    EXPECT_NE(both.find("\r\nY               \r\n"), std::string::npos);
    EXPECT_EQ(driver.dialogs().runs().size(), 0u);

    // All at the first question: both written under their default names, one question.
    driver.scriptDialog("StoreDB").press(160);
    ASSERT_EQ(run("TSDSTORE x y"), 0);
    EXPECT_TRUE(fs::exists(path("X.tsd")));
    EXPECT_TRUE(fs::exists(path("Y.tsd")));
    // The count covers the test so far: F= asked nothing and All needed one question for two
    // series.
    EXPECT_EQ(driver.dialogs().runs().size(), 1u);
    // Removed so that the checks below see just what the later commands write.
    fs::remove(path("X.tsd"));
    fs::remove(path("Y.tsd"));

    // No skips that one series; a reply keeps its case and loses its extension.
    driver.scriptDialog("StoreDB").press(7);
    driver.scriptDialog("StoreDB").type(102, "myFile.txt").press(6);
    ASSERT_EQ(run("TSDSTORE x y"), 0);
    EXPECT_FALSE(fs::exists(path("X.tsd")));
    EXPECT_TRUE(fs::exists(path("myFile.tsd")));
    // The typed name went to the second question, so the file must hold Y, not the skipped X.
    EXPECT_EQ(text("myFile.tsd").substr(0, 1), "Y");

    // Cancel ends the command before anything is written.
    driver.scriptDialog("StoreDB").press(2);
    ASSERT_EQ(run("TSDSTORE x y"), 0);
    EXPECT_FALSE(fs::exists(path("X.tsd")));
    EXPECT_FALSE(fs::exists(path("Y.tsd")));
}

TEST_F(TSDCommands, StoreTakesTheDirectoryOfTheTokenAndChecksItsOption)
{
    openWorkfile("HOME", freqAnnual, "2000", "2002");
    seriesWith("GDP", {1, 2, 3});
    fs::create_directories(path("Data"));
    driver.scriptDialog("StoreDB").press(6);
    ASSERT_EQ(run("TSDSTORE " + path("Data") + "/gdp"), 0);
    // The directory comes from the token, while the file name is the series name in upper case,
    // although "gdp" was typed.
    EXPECT_TRUE(fs::exists(path("Data/GDP.tsd")));

    EXPECT_EQ(run("TSDSTORE(G=out) gdp"), errInvalidArgument);
    EXPECT_EQ(run("TSDSTORE(F=) gdp"), errUnableToOpenFile);
    // The G option is refused before a file is opened, so its name leaves nothing on the disk.
    EXPECT_FALSE(fs::exists(path("out.tsd")));
}

TEST_F(TSDCommands, SaveWritesAnEmptyFileWithoutSeriesAndRefusesUndatedData)
{
    openWorkfile("HOME", freqAnnual, "2000", "2002");
    ASSERT_EQ(run("TSDSAVE empty"), 0);
    ASSERT_TRUE(fs::exists(path("empty.tsd")));
    // Having no series is not an error: the file is created with no bytes in it.
    EXPECT_EQ(fs::file_size(path("empty.tsd")), 0u);

    openWorkfile("UNDATED", freqUndated, "1", "3");
    seriesWith("X", {1, 2, 3});
    EXPECT_EQ(run("TSDSAVE undated"), errFrequencyMismatch);
    // The frequency is checked before the file is opened, so not even an empty file appears.
    EXPECT_FALSE(fs::exists(path("undated.tsd")));
    EXPECT_EQ(run("TSDLOAD nosuch"), errFileNotFound);
    // These are the two workfiles opened by the test; the failed load added none.
    EXPECT_EQ(openWorkfiles().count(), 2);
}

TEST_F(TSDCommands, AFailedReadDoesNotShiftTheNextOne)
{
    // The second value line holds a word: the load fails in the middle of a line.
    std::ofstream(path("bad.tsd"), std::ios::binary)
        << "X\n"
        << std::string(32, ' ') << "03/05/261407199001  199601  A0 0\n"
        << "            1.0            2.0            3.0            4.0            5.0\n"
        << "            6.0           word\n";
    // The header announces 1990 to 1996, seven annual values. Five stand on the first line, and
    // the word takes the place of the seventh.
    openWorkfile("HOME", freqAnnual, "2000", "2002");
    EXPECT_EQ(run("TSDLOAD bad"), errReadingFile);
    EXPECT_EQ(openWorkfiles().count(), 1);
    copyFixture("writer_quarterly.tsd");
    // Reading a good file straight afterwards shows that nothing of the broken line is carried
    // over: five values arrive in place, followed by seven NA.
    ASSERT_EQ(run("TSDLOAD writer_quarterly"), 0);
    expectSameValues(valuesOf("FIVE"),
                     {1, 2, 3, 4, 5, naValue, naValue, naValue, naValue, naValue, naValue, naValue},
                     "FIVE");
}

TEST_F(TSDCommands, FailedWritesLeaveTheOldFileAndNoTemporary)
{
    openWorkfile("HOME", freqAnnual, "2000", "2002");
    seriesWith("X", {1, 2, 3});
    seriesWith("Y", {4, 5, 6});
    const char *commands[] = {"TSDSAVE old", "TSDSTORE(F=old) x y"};
    for (const char *command : commands) {
        platform::RecordingFileSystemCalls calls;
        platform::ScopedFileSystemCalls scoped(calls);
        bool failedOnce = false;
        // Pass n makes the nth file system call fail. The walk ends at the first pass in which no
        // failure took place, meaning the command needs fewer than n calls; 200 merely bounds the
        // loop.
        for (int n = 1; n < 200; ++n) {
            // Written anew on each pass, because a pass that succeeded has replaced the old
            // contents.
            std::ofstream(path("old.tsd"), std::ios::binary) << "the old contents\n";
            calls.reset();
            calls.failCall(platform::FsOperation::any, n, EIO);
            const int code = run(command);
            if (!calls.failureHappened()) {
                EXPECT_EQ(code, 0);
                break;
            }
            failedOnce = true;
            if (code == 0)
                continue; // a failing call the write does not need
            EXPECT_EQ(text("old.tsd"), "the old contents\n") << command << " call " << n;
            // One file means old.tsd alone, with no temporary beside it.
            EXPECT_EQ(filesInFolder(), 1) << command << " call " << n;
        }
        // Guards against a walk that tested nothing because the first pass met no failure.
        EXPECT_TRUE(failedOnce) << command;
        // The last pass ran without a failure, so the new file, which starts with X, must now be
        // in place.
        EXPECT_EQ(text("old.tsd").substr(0, 1), "X") << command;
    }
}

TEST_F(TSDCommands, FailedLoadsLeaveNoWorkfile)
{
    copyFixture("writer_quarterly.tsd");
    workfile &home = openWorkfile("HOME", freqAnnual, "2000", "2002");
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls scoped(calls);
    bool failedOnce = false;
    // The same walk as for the writes: each pass fails a later call, until a load runs through
    // untouched.
    for (int n = 1; n < 200; ++n) {
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, EIO);
        const int code = run("TSDLOAD writer_quarterly");
        if (!calls.failureHappened()) {
            EXPECT_EQ(code, 0);
            break;
        }
        failedOnce = true;
        if (code == 0) {
            // A load can succeed although a call failed. Its workfile is removed so that the next
            // pass again starts with HOME alone.
            openWorkfiles().removeWorkfile(currentWorkfile());
            continue;
        }
        EXPECT_EQ(openWorkfiles().count(), 1) << "call " << n;
        // Compared by address, so another workfile with equal contents would not pass.
        EXPECT_EQ(currentWorkfile(), &home) << "call " << n;
    }
    EXPECT_TRUE(failedOnce);
}

} // namespace
} // namespace zolvin
