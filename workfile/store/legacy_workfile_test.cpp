// legacy_workfile_test.cpp: the Mac and DOS workfiles against fixtures made by hand from their
// layout, round trips through SAVE and OPEN, their edge cases, damaged files and failed saves.
#include "workfile/store/legacy_workfile.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/vector.h"
#include "platform/fs/file_system_calls.h"
#include "platform/fs/paths.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/test_files.h"
#include "series/series.h"
#include "series/series_services.h"
#include "workfile/store/file_names.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using Bytes = std::vector<std::uint8_t>;

// ---- Building fixtures from the layout tables -------------------------------------------------

void addText(Bytes &b, std::string_view text)
{
    b.insert(b.end(), text.begin(), text.end());
}

// Appends zero bytes at the end, so the fixtures build strictly in file order and no offset is
// patched while they grow.
void addZeros(Bytes &b, std::size_t count)
{
    b.insert(b.end(), count, 0);
}

void addBE16(Bytes &b, std::uint16_t value)
{
    b.push_back(static_cast<std::uint8_t>(value >> 8));
    // The cast keeps the low byte only, so 0x0102 goes in as 01 then 02.
    b.push_back(static_cast<std::uint8_t>(value));
}

void addBE32(Bytes &b, std::uint32_t value)
{
    // The shift is signed on purpose: it runs 24, 16, 8, 0 and ends the loop at -8, a value an
    // unsigned counter could not reach.
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A little-endian 32-bit word (the DOS data file's MBF words).
void addLE32(Bytes &b, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Writes a 16-bit big-endian length and then the characters, without a terminating zero. "X"
// becomes 00 01 58 and an empty text is just 00 00. A text longer than 65535 bytes would get a
// wrapped count, so callers keep to short ones.
void addCounted(Bytes &b, std::string_view text)
{
    addBE16(b, static_cast<std::uint16_t>(text.size()));
    addText(b, text);
}

// Items 1 to 10 of a Mac file: the lead, n, s, periods, start year and
// period, the step and the display format.
Bytes macLead(std::uint32_t n, std::uint32_t s, std::uint32_t periods, std::uint32_t year,
              std::uint32_t period, std::uint32_t stepWord, std::string_view format)
{
    // With a six-character format the lead is 59 bytes: 17 of magic, 6 zeros, two 16-bit words,
    // six 32-bit words and 2 + 6 for the format. The offsets patched in CraftedMacFilesAreRefused
    // hold only for that format length.
    Bytes b;
    addText(b, "Vantrope workfile");
    addZeros(b, 6);
    addBE16(b, 2);
    addBE16(b, 1);
    // The step is passed as the bit pattern of a single, so it goes through the same big-endian
    // path as the integers. 1.0 is 0x3F800000.
    for (const std::uint32_t word : {n, s, periods, year, period, stepWord})
        addBE32(b, word);
    addCounted(b, format);
    return b;
}

// Items 11 to 16: the ranges (first and last observations), k2 = 0 with its
// 8 skipped bytes, and the IF condition.
void addMacSample(Bytes &b, const std::vector<std::pair<std::uint32_t, std::uint32_t>> &ranges,
                  std::string_view condition)
{
    // The file stores the index of the last range, not the count, so one range is written as 0.
    // The list must not be empty: size() - 1 would wrap, and back() below needs an element.
    addBE32(b, static_cast<std::uint32_t>(ranges.size() - 1));
    // All starts come before all ends. The ranges {1, 2} and {4, 6} are stored as 1, 4, 2, 6, and
    // readSampleText pairs entry i with entry i + count.
    for (const auto &range : ranges)
        addBE32(b, range.first);
    for (const auto &range : ranges)
        addBE32(b, range.second);
    addBE32(b, 0);
    // With k2 = 0 the reader skips 8 x (0 + 1) = 8 bytes, which are this word and the next. Their
    // content matters only to the byte comparison with the writer.
    addBE32(b, 1);
    addBE32(b, ranges.back().second);
    addCounted(b, condition);
}

// The Mac fixture: an annual workfile 2001-2004 with X = 1.5, NA, -2, 0.25 and
// Y = 10, 20, 30, 40, as the writer lays it out.
Bytes macFixture()
{
    Bytes b = macLead(4, 2, 1, 2001, 1, 0x3F800000, "##### "); // step 1.0
    // The sample takes 26 bytes, from 59 to 85: last index, start, end, k2, the two skipped words
    // and the empty condition. The values of X therefore begin at byte 85 and those of Y at 101.
    addMacSample(b, {{1, 4}}, "");
    // X: 1.5, NA (7F8000FF), -2, 0.25 as big-endian singles.
    for (const std::uint32_t word : {0x3FC00000u, 0x7F8000FFu, 0xC0000000u, 0x3E800000u})
        addBE32(b, word);
    // Y: 10, 20, 30, 40.
    for (const std::uint32_t word : {0x41200000u, 0x41A00000u, 0x41F00000u, 0x42200000u})
        addBE32(b, word);
    // The names follow the values of all series, which is why readSeries skips 4 x n x s bytes to
    // collect them and then seeks back. Here they sit at bytes 117 to 123.
    addCounted(b, "X");
    addCounted(b, "Y");
    addBE32(b, 1); // item 19: 1 to s
    addBE32(b, 2);
    // From item 19 to the end there are 16 bytes: 8 of numbers, 4 + 2 of zeros and the 2-byte
    // empty string. CutAndMisnamedMacFilesFailCleanly counts back from the end with this 16, so a
    // change to the trailer must be carried over there.
    addBE32(b, 0); // item 20
    addBE16(b, 0);
    addCounted(b, "");
    return b;
}

// The DOS fixture: a monthly workfile 1990:11-1991:2, sample 1990:12 1991:2,
// A = 1, NA, -0.5, 3 and B = 2, 4, 0.75, -8; RESID all NA.
const char dosFixtureHeader[] = "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",0\n"
                                "2,4\n"
                                "A\n"
                                "B\n";

Bytes dosFixtureData()
{
    Bytes b;
    // The 7 characters and 4 zeros put the first value at byte 11. Three series of four 4-byte
    // words then end at byte 59.
    addText(b, "VANTROP");
    addZeros(b, 4);
    for (int obs = 0; obs < 4; ++obs)
        addLE32(b, 0x06081CEAu); // RESID: NA
    // A: 1 = 0x81000000 (e 129), NA, -0.5 = 0x80800000 (e 128, sign), 3 = 0x82400000.
    for (const std::uint32_t word : {0x81000000u, 0x06081CEAu, 0x80800000u, 0x82400000u})
        addLE32(b, word);
    // B: 2 = 0x82000000, 4 = 0x83000000, 0.75 = 0x80400000, -8 = 0x84800000.
    for (const std::uint32_t word : {0x82000000u, 0x83000000u, 0x80400000u, 0x84800000u})
        addLE32(b, word);
    // The closing block brings the file to 187 bytes. The truncated case in
    // CraftedDosFilesAreRefused subtracts these 128 bytes and one more, leaving 58, one byte short
    // of the last value of B.
    addZeros(b, 128);
    return b;
}

// Takes a text without its terminator: a char array such as dosFixtureHeader converts to a view
// that stops at the zero, so that byte does not enter the expected file.
Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The values of a series of the workfile; empty when it has none of that name.
std::vector<double> valuesOf(const workfile &wf, const char *name)
{
    // The cast gives null for a missing object and also for an object that is no series, and both
    // end as an empty list. Compared with expected values, that fails on the length instead of
    // crashing.
    auto *s = dynamic_cast<series *>(wf.findObject(vstring(name), 0, false));
    if (!s)
        return {};
    return std::vector<double>(s->storage(), s->storage() + s->length());
}

// Whether two value lists are equal, NA equal to NA.
bool sameValues(const std::vector<double> &a, const std::vector<double> &b)
{
    // The four-iterator form of std::equal also compares lengths, so a shorter list is unequal
    // rather than read past its end. The other values are compared exactly, so the tests use
    // numbers a single can hold without rounding.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](double x, double y) { return isNA(x) ? isNA(y) : x == y; });
}

// The text of the first and last observation of the workfile's range.
std::string rangeText(const workfile &wf)
{
    // Observations are numbered from 0 here, hence obsCount() - 1 for the last one, while the
    // files number them from 1.
    return (wf.dates()->obsToText(0, 0, 0, 0) + " " +
            wf.dates()->obsToText(wf.obsCount() - 1, 0, 0, 0))
        .toStdString();
}

// Holds at most two workfiles, the one a test builds and the one it opens, and puts the
// process-wide state (pending error, services, program state, settings path, current workfile)
// into a known condition around each test. makeWorkfile comes before addSeries, and a pointer from
// open stays valid until the next open.
class LegacyWorkfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The error state outlives a test, and the readers and writers return false at once while
        // an error is pending, so a leftover would make the next test fail for no reason of its
        // own.
        clearError();
        installScalarServices();
        installWorkfileServices();
        installSeriesServices();
        programState() = ProgramState{};
        // Kept before the path is pointed at the scratch folder, so TearDown can put it back and
        // no other test inherits a folder that is gone.
        savedIni_ = zolvinIni().iniPath;
        zolvinIni().iniPath = vstring(settingsFolder_.path());
    }
    void TearDown() override
    {
        // Cleared before the deletes so that no current workfile is left pointing at an object
        // being destroyed, and once more after them so the next test starts with none.
        setCurrentWorkfile(nullptr);
        delete loaded_;
        delete wf_;
        setCurrentWorkfile(nullptr);
        zolvinIni().iniPath = savedIni_;
        clearError();
    }

    // A new workfile of the range, current.
    workfile &makeWorkfile(int frequency, const char *start, const char *end)
    {
        // The previous workfile is destroyed first, so references returned by earlier calls are
        // dead from here on. Loops over several cases must take the new reference each time.
        delete wf_;
        wf_ = new workfile();
        EXPECT_TRUE(wf_->create(frequency, start, end)) << errorMessageText().text();
        // makeNamedSeries takes no workfile, so addSeries depends on this one being current. It
        // also takes over from a workfile that an earlier open made current.
        setCurrentWorkfile(wf_);
        return *wf_;
    }

    // Copies without checking lengths, so values may hold no more entries than the workfile has
    // observations. The function returns void because ASSERT_NE needs that, and a failed assertion
    // leaves only this function, not the calling test.
    void addSeries(const char *name, const std::vector<double> &values)
    {
        series *s = seriesServices().makeNamedSeries(vstring(name), true, true);
        ASSERT_NE(s, nullptr) << errorMessageText().text();
        std::copy(values.begin(), values.end(), s->storage());
    }

    // The annual workfile of the Mac fixture.
    workfile &makeMacFixtureWorkfile()
    {
        workfile &wf = makeWorkfile(freqAnnual, "2001", "2004");
        addSeries("X", {1.5, naValue, -2, 0.25});
        addSeries("Y", {10, 20, 30, 40});
        return wf;
    }

    // The monthly workfile of the DOS fixture.
    workfile &makeDosFixtureWorkfile()
    {
        workfile &wf = makeWorkfile(freqMonthly, "1990:11", "1991:2");
        addSeries("A", {1, naValue, -0.5, 3});
        addSeries("B", {2, 4, 0.75, -8});
        // December 1990 is the second observation and February 1991 the fourth, which gives the
        // line "2,4" in the DOS header and three included observations.
        EXPECT_TRUE(wf.currentSample()->parse("1990:12 1991:2", 0));
        return wf;
    }

    std::string path(const char *name) const { return folder_.file(name); }

    // OPEN of a legacy file; the workfile is kept for TearDown.
    workfile *open(const std::string &file, int kind)
    {
        // Deleting the old workfile first keeps one loaded workfile at a time. A failed load
        // stores null here, so TearDown does not delete anything twice.
        delete loaded_;
        loaded_ = loadLegacyWorkfileFromFile(vstring(file), kind);
        return loaded_;
    }

    platform::ScratchFolder folder_;
    // Kept apart from folder_ so that settings files cannot turn up in the folder listings the
    // save tests compare.
    platform::ScratchFolder settingsFolder_;
    workfile *wf_ = nullptr;
    workfile *loaded_ = nullptr;
    vstring savedIni_;
};

// ---- The fixtures ---------------------------------------------------------------------------

TEST_F(LegacyWorkfileTest, MacFileMatchesTheHandMadeFixture)
{
    workfile &wf = makeMacFixtureWorkfile();
    ASSERT_TRUE(wf.save(vstring(path("old.mac")))) << errorMessageText().text();
    // Compares every byte, including the trailer that readMacWorkfile does not read, so a writer
    // change there is noticed only here.
    EXPECT_EQ(file_testing::fileBytes(path("old.mac")), macFixture());
    EXPECT_FALSE(wf.isModified());
    // The exact listing shows that the save leaves no temporary file beside its target.
    EXPECT_EQ(file_testing::folderNames(folder_.path()), std::vector<std::string>{"old.mac"});
}

TEST_F(LegacyWorkfileTest, MacFixtureReadsBackValuesNamesRangeAndSample)
{
    file_testing::writeFileBytes(path("old.mac"), macFixture());
    workfile *wf = open(path("old.mac"), fileKindMacWorkfile);
    ASSERT_NE(wf, nullptr) << errorMessageText().text();
    EXPECT_EQ(currentWorkfile(), wf);
    EXPECT_EQ(wf->frequency(), freqAnnual);
    EXPECT_EQ(rangeText(*wf), "2001 2004");
    EXPECT_EQ(wf->currentSample()->text(), vstring("2001 2004"));
    EXPECT_TRUE(sameValues(valuesOf(*wf, "X"), {1.5, naValue, -2, 0.25}));
    EXPECT_TRUE(sameValues(valuesOf(*wf, "Y"), {10, 20, 30, 40}));
    // The name comes from the file name, old.mac, because the file itself stores none.
    EXPECT_EQ(wf->nameText(), vstring("OLD"));
    EXPECT_FALSE(wf->isModified());
    // The built-ins CREATE makes are there.
    EXPECT_NE(wf->coefs(), nullptr);
    EXPECT_NE(wf->resid(), nullptr);
}

TEST_F(LegacyWorkfileTest, DosFilesMatchTheHandMadeFixture)
{
    workfile &wf = makeDosFixtureWorkfile();
    ASSERT_TRUE(wf.save(vstring(path("old.wf")))) << errorMessageText().text();
    EXPECT_EQ(file_testing::fileBytes(path("old.h")), bytesOf(dosFixtureHeader));
    EXPECT_EQ(file_testing::fileBytes(path("old.wf")), dosFixtureData());
    // A single save to old.wf makes both files: the header takes the base name of the data file
    // with the extension h.
    EXPECT_EQ(file_testing::folderNames(folder_.path()),
              (std::vector<std::string>{"old.h", "old.wf"}));
    // An upper-case extension names an upper-case header.
    ASSERT_TRUE(wf.save(vstring(path("UP.WF"))));
    EXPECT_EQ(file_testing::fileBytes(path("UP.H")), bytesOf(dosFixtureHeader));
}

TEST_F(LegacyWorkfileTest, DosFixtureReadsBackValuesNamesRangeAndSample)
{
    file_testing::writeFileBytes(path("OLD.H"), bytesOf(dosFixtureHeader));
    file_testing::writeFileBytes(path("OLD.WF"), dosFixtureData());
    // The names are found whatever their letter case.
    workfile *wf = open(path("old.wf"), fileKindDosWorkfile);
    ASSERT_NE(wf, nullptr) << errorMessageText().text();
    EXPECT_EQ(wf->frequency(), freqMonthly);
    EXPECT_EQ(rangeText(*wf), "1990:11 1991:02");
    EXPECT_EQ(wf->currentSample()->text(), vstring("1990:12 1991:02"));
    EXPECT_EQ(wf->currentSample()->included(), 3);
    EXPECT_TRUE(sameValues(valuesOf(*wf, "A"), {1, naValue, -0.5, 3}));
    EXPECT_TRUE(sameValues(valuesOf(*wf, "B"), {2, 4, 0.75, -8}));
    // RESID comes from the data file, where its words stand before those of A, although the header
    // does not list its name.
    EXPECT_TRUE(sameValues(valuesOf(*wf, "RESID"), {naValue, naValue, naValue, naValue}));
    EXPECT_FALSE(wf->isModified());
}

// ---- Round trips ------------------------------------------------------------------------------

TEST_F(LegacyWorkfileTest, EveryFrequencyOfTheFormsRoundTripsThroughSaveAndOpen)
{
    struct Case {
        int frequency;
        const char *start;
        const char *end;
        const char *sampleText; // second to fifth observation
        const char *rangeText;  // the range as date texts write it
    };
    const Case cases[] = {
        {freqUndated, "1", "6", "2 5", "1 6"},
        {freqAnnual, "1990", "1995", "1991 1994", "1990 1995"},
        {freqQuarterly, "1990:1", "1991:2", "1990:2 1991:1", "1990:1 1991:2"},
        {freqMonthly, "1990:11", "1991:4", "1990:12 1991:3", "1990:11 1991:04"},
    };
    // Six values for the six observations of each case. All fit a single exactly (1e6 is below 2
    // to the 24th), so they can be compared with == after both conversions.
    const std::vector<double> x = {1.5, naValue, -2, 0.25, 1e6, 0};
    const std::vector<double> resid = {naValue, 1, 2, 3, 4, naValue};
    for (const Case &c : cases) {
        // Both forms are run on a newly made workfile, so a result of the Mac pass cannot carry
        // over into the DOS pass.
        for (const int kind : {fileKindMacWorkfile, fileKindDosWorkfile}) {
            SCOPED_TRACE(std::string(c.start) + (kind == fileKindMacWorkfile ? " mac" : " dos"));
            workfile &wf = makeWorkfile(c.frequency, c.start, c.end);
            addSeries("X", x);
            addSeries("LONGER_NAME_$2", {6, 5, 4, 3, 2, 1});
            std::copy(resid.begin(), resid.end(), wf.resid()->storage());
            ASSERT_TRUE(wf.currentSample()->parse(c.sampleText, 0));
            // Taken from the workfile rather than from the case, since the text is rewritten on
            // parsing: the monthly "1990:12 1991:3" comes back with a two-digit month.
            const vstring sampleText = wf.currentSample()->text();
            const std::string file = path(kind == fileKindMacWorkfile ? "rt.mac" : "rt.wf");
            ASSERT_TRUE(wf.save(vstring(file))) << errorMessageText().text();
            workfile *back = open(file, kind);
            ASSERT_NE(back, nullptr) << errorMessageText().text();
            EXPECT_EQ(back->frequency(), c.frequency);
            EXPECT_EQ(rangeText(*back), c.rangeText);
            EXPECT_TRUE(sameValues(valuesOf(*back, "X"), x));
            EXPECT_TRUE(sameValues(valuesOf(*back, "LONGER_NAME_$2"), {6, 5, 4, 3, 2, 1}));
            // The DOS form keeps the sample and RESID; the Mac form neither.
            if (kind == fileKindDosWorkfile) {
                EXPECT_EQ(back->currentSample()->text(), sampleText);
                EXPECT_TRUE(sameValues(valuesOf(*back, "RESID"), resid));
            } else {
                // The Mac writer stores one range over the whole workfile, so all six observations
                // are included although the saved sample had four.
                EXPECT_EQ(back->currentSample()->included(), 6);
                // Only the length is checked: RESID is made with the new workfile, and the values
                // set before the save are not in the file.
                EXPECT_EQ(valuesOf(*back, "RESID").size(), 6u);
            }
        }
    }
}

TEST_F(LegacyWorkfileTest, DailyWorkfileWrittenAsMacReadsBackUndated)
{
    // January 2, 1995 is a Monday and January 13 a Friday, so the range holds ten weekdays, one
    // for each value given.
    workfile &wf = makeWorkfile(freqFiveDay, "1/2/1995", "1/13/1995");
    addSeries("X", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_TRUE(wf.save(vstring(path("daily.mac"))));
    workfile *back = open(path("daily.mac"), fileKindMacWorkfile);
    ASSERT_NE(back, nullptr) << errorMessageText().text();
    EXPECT_EQ(back->frequency(), freqUndated);
    EXPECT_EQ(rangeText(*back), "1 10");
    EXPECT_TRUE(sameValues(valuesOf(*back, "X"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// ---- Edge cases of the forms -------------------------------------------------------------------

TEST_F(LegacyWorkfileTest, QuarterlyWorkfileWritesItsStepAndFormatAndEndsIn1991Q4)
{
    // Eight quarters from 1990:1 end in a fourth quarter. This is the edge where 1 + 8 - 1 = 8
    // divides evenly by 4, so a plain remainder would give period 0 in place of 1991:4.
    makeWorkfile(freqQuarterly, "1990:1", "1991:4");
    ASSERT_TRUE(wf_->save(vstring(path("q.mac"))));
    ASSERT_TRUE(wf_->save(vstring(path("q.wf"))));
    const Bytes mac = file_testing::fileBytes(path("q.mac"));
    // Items 4 to 10 start at byte 27: n 8, s 0, periods 4, 1990, 1, the single 0.1, "####.#".
    Bytes expected;
    for (const std::uint32_t word : {8u, 0u, 4u, 1990u, 1u, 0x3DCCCCCDu})
        addBE32(expected, word);
    addCounted(expected, "####.#");
    // Stops the test before the iterators below could run past a file that is too short. The
    // compared part is 24 + 8 = 32 bytes, from byte 27 to byte 59.
    ASSERT_GE(mac.size(), 27 + expected.size());
    EXPECT_EQ(Bytes(mac.begin() + 27, mac.begin() + 27 + static_cast<long>(expected.size())),
              expected);
    const Bytes header = file_testing::fileBytes(path("q.h"));
    EXPECT_EQ(std::string(header.begin(), header.end()),
              "0,0,8,3,0,4,1990,1,0.100000,\"####.#\",0\n1,8\n");
    for (const char *file : {"q.mac", "q.wf"}) {
        workfile *back =
            open(path(file), file[2] == 'm' ? fileKindMacWorkfile : fileKindDosWorkfile);
        ASSERT_NE(back, nullptr) << file << ": " << errorMessageText().text();
        EXPECT_EQ(back->dates()->obsToText(back->obsCount() - 1, 0, 0, 0), vstring("1991:4"));
    }
}

TEST_F(LegacyWorkfileTest, MacFileOfPeriodsOneAndYearOneIsUndated)
{
    // Start year 1 with one period per year marks an undated file. With the same periods and the
    // year 1990, as in MacSampleRangesAndCondition, the result has annual dates.
    Bytes b = macLead(3, 1, 1, 1, 1, 0x3F800000, "##### ");
    addMacSample(b, {{1, 3}}, "");
    for (const std::uint32_t word : {0x3F800000u, 0x40000000u, 0x40400000u}) // 1, 2, 3
        addBE32(b, word);
    // The bytes end with the last name. The reader never reaches the trailer, so the file loads
    // without one.
    addCounted(b, "Z");
    workfile wf;
    MemorySpec stream(b);
    ASSERT_TRUE(readMacWorkfile(wf, stream)) << errorMessageText().text();
    EXPECT_EQ(wf.frequency(), freqUndated);
    EXPECT_EQ(rangeText(wf), "1 3");
    EXPECT_TRUE(sameValues(valuesOf(wf, "Z"), {1, 2, 3}));
    // The reader made the local workfile current, so the global pointer is cleared before wf goes
    // out of scope.
    setCurrentWorkfile(nullptr);
}

TEST_F(LegacyWorkfileTest, MacSampleRangesAndCondition)
{
    // Without a condition (also one that is only the mark 165 and what follows
    // it) the sample is the ranges alone.
    for (const std::string_view condition : {std::string_view(""), std::string_view("\xA5x>1")}) {
        Bytes b = macLead(6, 0, 1, 1990, 1, 0x3F800000, "##### ");
        // In six years from 1990 the ranges cover 1990-1991 and 1993-1995, that is 2 + 3 = 5
        // observations. The gap is 1992, index 2 counted from 0.
        addMacSample(b, {{1, 2}, {4, 6}}, condition);
        workfile wf;
        MemorySpec stream(b);
        ASSERT_TRUE(readMacWorkfile(wf, stream)) << errorMessageText().text();
        EXPECT_EQ(wf.currentSample()->text(), vstring("1990 1991  1993 1995"));
        EXPECT_EQ(wf.currentSample()->included(), 5);
        EXPECT_FALSE(wf.currentSample()->isIncluded(2));
        setCurrentWorkfile(nullptr);
    }
}

// ---- Damaged and crafted files
// -------------------------------------------------------------------

// Reads the bytes as a Mac file into a fresh workfile; the workfile is
// destroyed again, as OPEN destroys it after a failure.
bool readMacBytes(const Bytes &bytes, bool *madeNothing = nullptr)
{
    // Callers must clear the error first: with one pending, readMacWorkfile returns false without
    // looking at the bytes, and a test for refusal would pass for the wrong reason.
    workfile wf;
    MemorySpec stream(bytes);
    const bool read = readMacWorkfile(wf, stream);
    if (madeNothing)
        *madeNothing = wf.objects() == nullptr;
    setCurrentWorkfile(nullptr);
    return read;
}

// Header and data go in as separate streams, so a case can damage one and keep the other whole.
bool readDosBytes(const Bytes &header, const Bytes &data)
{
    workfile wf;
    MemorySpec headerStream(header);
    MemorySpec dataStream(data);
    const bool read = readDosWorkfile(wf, headerStream, dataStream);
    setCurrentWorkfile(nullptr);
    return read;
}

TEST_F(LegacyWorkfileTest, CraftedMacFilesAreRefused)
{
    // Items 4 to 8 start at byte 27 (n, s, periods, year, period); the step
    // at 47 and the format (2 + 6 bytes) at 51; items 11 to 13 at byte 59 (m,
    // first, last), item 14 (k2) at 71.
    struct Case {
        const char *what;
        std::size_t offset;
        std::uint32_t value;
        int error;
        bool madeNothing; // refused before the workfile was made
    };
    // The counts sit at the edges of signed arithmetic. 0x80000000 reads as a negative number, and
    // 2^31 - 1 series of 4 values only exceed the remaining bytes if the product is formed in 64
    // bits. For k2 = -1 the block size 8 x (k2 + 1) is 0, so only the sign test catches it.
    const Case cases[] = {
        {"periods per year 7", 35, 7, errNotWorkfileFormat, true},
        {"2^31 series", 31, 0x80000000u, errNotWorkfileFormat, true},
        {"2^31 - 1 series", 31, 0x7FFFFFFFu, errNotWorkfileFormat, true},
        {"no observation", 27, 0, errNotWorkfileFormat, true},
        {"4,000,001 observations", 27, 4000001, errNotWorkfileFormat, true},
        {"2^31 observations", 27, 0x80000000u, errNotWorkfileFormat, true},
        {"year 50", 39, 50, errNotWorkfileFormat, true},
        {"year 2^31 - 1", 39, 0x7FFFFFFFu, errNotWorkfileFormat, true},
        {"2^31 ranges", 59, 0x80000000u, errNotWorkfileFormat, false},
        {"5 ranges in 4 observations", 59, 4, errNotWorkfileFormat, false},
        {"a range from 0", 63, 0, errNotWorkfileFormat, false},
        {"a range past the end", 67, 5, errNotWorkfileFormat, false},
        {"a range ending before its start", 63, 4, errNotWorkfileFormat, false},
        {"k2 2^31 - 1", 71, 0x7FFFFFFFu, errNotWorkfileFormat, false},
        {"k2 negative", 71, 0xFFFFFFFFu, errNotWorkfileFormat, false},
    };
    for (const Case &c : cases) {
        clearError();
        // Each case starts from a whole valid file and changes one field, so the refusal can only
        // come from that field.
        Bytes b = macFixture();
        b[c.offset] = static_cast<std::uint8_t>(c.value >> 24);
        b[c.offset + 1] = static_cast<std::uint8_t>(c.value >> 16);
        b[c.offset + 2] = static_cast<std::uint8_t>(c.value >> 8);
        b[c.offset + 3] = static_cast<std::uint8_t>(c.value);
        // The table sets the start to 4, which with the end at 4 would still be a legal range of
        // one observation. Byte 70 is the low byte of the end, and lowering it to 3 puts the range
        // in reverse.
        if (std::string_view(c.what) == "a range ending before its start")
            b[70] = 3; // last 3, first 4
        bool madeNothing = false;
        EXPECT_FALSE(readMacBytes(b, &madeNothing)) << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what << ": " << errorMessageText().text();
        // An implication: where the case says so, nothing may have been made. For the later fields
        // nothing is demanded, since the sample is read only after makeStoredRange has built the
        // workfile.
        EXPECT_TRUE(madeNothing || !c.madeNothing) << c.what;
    }
    // Quarterly with start period 5.
    clearError();
    Bytes quarterly = macLead(4, 0, 4, 1990, 5, 0x3DCCCCCD, "####.#");
    addMacSample(quarterly, {{1, 4}}, "");
    EXPECT_FALSE(readMacBytes(quarterly));
    EXPECT_EQ(errorCode(), errNotWorkfileFormat);
    // Two ranges that overlap: SMPL refuses the sample.
    clearError();
    Bytes overlapping = macLead(4, 0, 1, 1990, 1, 0x3F800000, "##### ");
    // Each pair alone lies inside the workfile and runs forward, so readSampleText accepts both.
    // The overlap comes to light only when setStoredSample applies the text at the end.
    addMacSample(overlapping, {{1, 3}, {2, 4}}, "");
    EXPECT_FALSE(readMacBytes(overlapping));
    EXPECT_EQ(errorCode(), errNotWorkfileFormat);
    clearError();
}

TEST_F(LegacyWorkfileTest, CutAndMisnamedMacFilesFailCleanly)
{
    const Bytes whole = macFixture();
    // Every cut before the end of the names fails; a cut after them (in the
    // trailer the reader does not read) loads.
    const std::size_t namesEnd = whole.size() - 16;
    // Tries each length from 0 to one byte short of the whole 139. Lengths below 123 must fail and
    // the rest must load.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        clearError();
        const bool read =
            readMacBytes(Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        EXPECT_EQ(read, size >= namesEnd) << size;
        // Either error may come, depending on which check meets the cut first. At 100 bytes the
        // sample is read in full, then 32 bytes of values are found not to fit in the 15 left,
        // which is a format error and not an end of file.
        EXPECT_TRUE(read || errorCode() == errUnexpectedEndOfFile ||
                    errorCode() == errNotWorkfileFormat)
            << size << ": " << errorMessageText().text();
    }
    // Names that are no legal name, or taken: the naming error.
    struct Case {
        const char *first;
        const char *second;
        int error;
    };
    const Case cases[] = {
        {"1X", "Y", errIllegalName}, {"", "Y", errIllegalName}, {"X", "X", errAlreadyExists}};
    for (const Case &c : cases) {
        clearError();
        const std::size_t names = whole.size() - 22; // 2 x (2 + 1) bytes of names, 16 after
        // Keeps the first 117 bytes, up to the end of the values, and appends two other names. In
        // the X, X case the first one is created and the second then meets it.
        Bytes renamed(whole.begin(), whole.begin() + static_cast<long>(names));
        addCounted(renamed, c.first);
        addCounted(renamed, c.second);
        EXPECT_FALSE(readMacBytes(renamed)) << c.first;
        EXPECT_EQ(errorCode(), c.error) << c.first << ": " << errorMessageText().text();
    }
    clearError();
}

TEST_F(LegacyWorkfileTest, CraftedDosFilesAreRefused)
{
    const Bytes data = dosFixtureData();
    struct Case {
        const char *what;
        const char *header;
        std::size_t dataSize;
        int error;
    };
    // Most cases pair a changed header with whole data. 2^40 series needs a 64-bit count, since
    // cut to 32 bits it would read as 0 series. The two extreme range indexes matter because the
    // number of ranges is the index plus one, which overflows for the largest. The ten-field
    // header lacks the step.
    const Case cases[] = {
        {"a header starting with 1", "1,2,4,3,0,12,1990,11,0.010000,\"####.##\",0\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"periods per year 7", "0,2,4,3,0,7,1990,11,0.010000,\"####.##\",0\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"ten fields", "0,2,4,3,0,12,1990,11,\"####.##\",0\n2,4\nA\nB\n", data.size(),
         errNotWorkfileFormat},
        {"a count that is no number", "0,x,4,3,0,12,1990,11,0.010000,\"####.##\",0\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"an empty header", "", data.size(), errNotWorkfileFormat},
        {"three series, two names", "0,3,4,3,0,12,1990,11,0.010000,\"####.##\",0\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"2^40 series", "0,1099511627776,4,3,0,12,1990,11,0.01,\"####.##\",0\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"two ranges, one pair", "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",1\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"a range from 0", "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",0\n0,4\nA\nB\n", data.size(),
         errNotWorkfileFormat},
        {"the largest last range index",
         "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",9223372036854775807\n2,4\nA\nB\n", data.size(),
         errNotWorkfileFormat},
        {"a negative last range index",
         "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",-9223372036854775808\n2,4\nA\nB\n", data.size(),
         errNotWorkfileFormat},
        {"4,000,001 observations", "0,2,4000001,3,0,12,1990,11,0.010000,\"####.##\",0\n2,4\nA\nB\n",
         data.size(), errNotWorkfileFormat},
        {"a truncated data file", dosFixtureHeader, data.size() - 128 - 1, errUnexpectedEndOfFile},
        {"a data file of 3 bytes", dosFixtureHeader, 3, errUnexpectedEndOfFile},
        {"an illegal name", "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",0\n2,4\nA\n9B\n",
         data.size(), errIllegalName},
        {"an empty name", "0,2,4,3,0,12,1990,11,0.010000,\"####.##\",0\n2,4\nA\n \n", data.size(),
         errIllegalName},
    };
    for (const Case &c : cases) {
        clearError();
        // The data is cut to the size of the case. At 58 bytes one byte of the last value is gone,
        // and at 3 bytes not even the lead is complete.
        EXPECT_FALSE(readDosBytes(
            bytesOf(c.header), Bytes(data.begin(), data.begin() + static_cast<long>(c.dataSize))))
            << c.what;
        EXPECT_EQ(errorCode(), c.error) << c.what << ": " << errorMessageText().text();
    }
    clearError();
    // The pairs may also stand on their own lines, and lines may end in CR LF.
    EXPECT_TRUE(readDosBytes(
        bytesOf("0,2,4,3,0,12,1990,11,0.010000,\"####.##\",1\r\n1,1,\r\n3 4\r\nA\r\nB\r\n"), data))
        << errorMessageText().text();
    clearError();
}

TEST_F(LegacyWorkfileTest, FailedOpenLeavesTheCurrentWorkfile)
{
    workfile &wf = makeWorkfile(freqAnnual, "1990", "1999");
    // Only the header is written, so the open fails on the absent data file before any workfile
    // can replace the current one.
    file_testing::writeFileBytes(path("old.h"), bytesOf(dosFixtureHeader));
    EXPECT_EQ(open(path("old.wf"), fileKindDosWorkfile), nullptr);
    EXPECT_EQ(errorCode(), errFileNotFound);
    EXPECT_EQ(currentWorkfile(), &wf);
    clearError();
    Bytes cut = macFixture();
    // One byte of the sample is left after the 59-byte lead. The 32 bytes of values announced
    // cannot fit in it, so the size check refuses the file as a format error before the sample is
    // read.
    cut.resize(60);
    file_testing::writeFileBytes(path("cut.mac"), cut);
    EXPECT_EQ(open(path("cut.mac"), fileKindMacWorkfile), nullptr);
    EXPECT_EQ(errorCode(), errNotWorkfileFormat);
    EXPECT_EQ(currentWorkfile(), &wf);
    clearError();
}

// ---- Failed saves ----------------------------------------------------------------------------

// A failure at each file call of a DOS save: the save completes, or it fails
// and the header still names the old data (data and header both old, or only
// the data new); no temporary file is left.
TEST_F(LegacyWorkfileTest, FailureAtEveryFileCallOfADosSaveKeepsTheHeaderTrue)
{
    workfile &wf = makeDosFixtureWorkfile();
    ASSERT_TRUE(wf.save(vstring(path("x.wf"))));
    const Bytes oldHeader = file_testing::fileBytes(path("x.h"));
    const Bytes oldData = file_testing::fileBytes(path("x.wf"));
    // Added after the first save so that a completed second save must differ from the old bytes in
    // both files.
    addSeries("C2", {9, 9, 9, 9});
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls installed(calls);
    bool failed = true;
    int n = 1;
    // Fails call 1, then call 2 and so on, until a save runs through without meeting the failure.
    // The loop follows failureHappened and not the result of the save, since a save may complete
    // although one of its calls failed.
    for (; failed && n < 200; ++n) {
        file_testing::writeFileBytes(path("x.h"), oldHeader);
        file_testing::writeFileBytes(path("x.wf"), oldData);
        clearError();
        // Restarts the count after the old files are put back, so that n refers to calls of the
        // save alone.
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, ENOSPC);
        const bool saved = wf.save(vstring(path("x.wf")));
        failed = calls.failureHappened();
        // Exactly one of the two must hold: a completed save leaves no error, and a failed one has
        // to report it.
        EXPECT_NE(saved, errorPending()) << "call " << n;
        const Bytes header = file_testing::fileBytes(path("x.h"));
        const Bytes data = file_testing::fileBytes(path("x.wf"));
        if (saved) {
            EXPECT_NE(header, oldHeader) << "call " << n;
            EXPECT_NE(data, oldData) << "call " << n;
        } else {
            EXPECT_EQ(header, oldHeader) << "call " << n;
        }
        EXPECT_EQ(file_testing::folderNames(folder_.path()),
                  (std::vector<std::string>{"x.h", "x.wf"}))
            << "call " << n;
    }
    // A save of k calls ends the loop with n = k + 2, so more than 6 means that at least five
    // calls were tried. Reaching 200 would mean that no save ever ran without a failure.
    EXPECT_GT(n, 6);
    EXPECT_LT(n, 200);
    clearError();
}

TEST_F(LegacyWorkfileTest, FailureAtEveryFileCallOfAMacSaveLeavesThePreviousFile)
{
    workfile &wf = makeMacFixtureWorkfile();
    ASSERT_TRUE(wf.save(vstring(path("x.mac"))));
    const Bytes previous = file_testing::fileBytes(path("x.mac"));
    addSeries("C2", {9, 9, 9, 9});
    platform::RecordingFileSystemCalls calls;
    platform::ScopedFileSystemCalls installed(calls);
    bool failed = true;
    int n = 1;
    for (; failed && n < 200; ++n) {
        file_testing::writeFileBytes(path("x.mac"), previous);
        clearError();
        calls.reset();
        calls.failCall(platform::FsOperation::any, n, ENOSPC);
        const bool saved = wf.save(vstring(path("x.mac")));
        failed = calls.failureHappened();
        EXPECT_NE(saved, errorPending()) << "call " << n;
        // The file may differ from the previous one exactly when the save reports success, so a
        // half-written file fails this at any call.
        EXPECT_EQ(file_testing::fileBytes(path("x.mac")) == previous, !saved) << "call " << n;
        EXPECT_EQ(file_testing::folderNames(folder_.path()), std::vector<std::string>{"x.mac"})
            << "call " << n;
    }
    // By the same count of k + 2, this asks for at least two file calls in a Mac save.
    EXPECT_GT(n, 3);
    EXPECT_LT(n, 200);
    clearError();
}

// The seeds of the fuzz target legacy_workfile_reader_fuzz: a first byte 'M'
// for a Mac file, else 'D', the header's length as two bytes (little-endian),
// the header and the data file. With ZOLVIN_FUZZ_SEED_DIR set they are
// written there (into workfile/store/fuzz_corpus/legacy_workfile_reader_fuzz/).
TEST_F(LegacyWorkfileTest, FuzzSeedsAreFilesThatLoad)
{
    Bytes mac = {'M'};
    const Bytes macFile = macFixture();
    mac.insert(mac.end(), macFile.begin(), macFile.end());
    // sizeof counts the terminating zero, hence the - 1. The header is 50 bytes, so its length
    // fits the low byte and the high byte is 0. A header of 256 bytes or more would need both
    // bytes computed.
    Bytes dos = {'D', static_cast<std::uint8_t>(sizeof dosFixtureHeader - 1), 0};
    addText(dos, dosFixtureHeader);
    const Bytes data = dosFixtureData();
    dos.insert(dos.end(), data.begin(), data.end());
    // Leaves out the leading 'M', which belongs to the seed and not to the file format.
    ASSERT_TRUE(readMacBytes(Bytes(mac.begin() + 1, mac.end())));
    ASSERT_TRUE(readDosBytes(bytesOf(dosFixtureHeader), data));
    // Without the variable the test only checks that the seeds load and writes nothing.
    if (const char *folder = std::getenv("ZOLVIN_FUZZ_SEED_DIR")) {
        file_testing::writeFileBytes(std::string(folder) + "/mac_annual", mac);
        file_testing::writeFileBytes(std::string(folder) + "/dos_monthly", dos);
    }
}

} // namespace
} // namespace zolvin
