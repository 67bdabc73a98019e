// tsd_format_test.cpp: the TSD reader's headers, values and bounds over memory streams, and the
// writer against files laid out independently (testdata/make_tsd_fixtures.py).
#include "foreign/tsd/tsd_format.h"

#include "command/testing/session_test.h"
#include "core/dates/basedate.h"
#include "core/objects/object_list.h"
#include "core/text/na.h"
#include "platform/clock/clock.h"
#include "series/series.h"
#include "workfile/store/memory_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using session_testing::SessionTest;

// 2026-03-05 14:07:09 UTC, the stamp the fixtures carry ("03/05/261407").
constexpr std::int64_t fixtureStamp = 1772719629;

// The file is read in binary so that its line breaks reach the comparison byte for byte. A fixture
// that cannot be opened gives an empty text, which then shows up as a mismatch in the test that
// asked for it.
std::string fixtureText(const char *name)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/foreign/tsd/testdata/" + name,
                     std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A value line of the fields, each right-aligned in 15 characters.
std::string valueLine(std::initializer_list<const char *> fields)
{
    std::string line;
    // A field may have 15 characters at most: the subtraction is unsigned, so a longer one would
    // wrap to a huge count. "1.00000000E+00" has 14 characters and gets one blank before it, which
    // keeps each field on the 15-column grid the reader cuts by.
    for (const char *field : fields)
        line += std::string(15 - std::string(field).size(), ' ') + field;
    return line + "\n";
}

std::string bytesOf(const MemorySpec &stream)
{
    return std::string(stream.bytes().begin(), stream.bytes().end());
}

// A second header line: 16 blanks, the source, the stamp, the dates and the frequency field.
std::string secondLine(const std::string &start, const std::string &end, const std::string &field)
{
    // The columns must add up exactly: 16 blanks, "src" padded to column 32, the stamp in 33-44,
    // the two dates in 45-52 and 53-60, so that the frequency field starts at column 61.
    std::string line(16, ' ');
    line += "src             03/05/261407";
    // Padding and then cutting gives 8 columns for both date lengths: "199003" becomes "199003"
    // and two blanks, while "20240101" fills the field.
    line += (start + "        ").substr(0, 8);
    line += (end + "        ").substr(0, 8);
    return line + field;
}

class TSDFormat : public SessionTest {
protected:
    void TearDown() override
    {
        // The header test installs a day-first source that outlives its own loop; without this
        // reset the dates of later tests would be read day first.
        setDateDisplayOptionsSource(nullptr);
        SessionTest::TearDown();
    }
    // A series of the current workfile with the values from observation 0 (NA after them).
    static series *seriesWith(const char *name, const std::vector<double> &values)
    {
        // The series goes into whichever workfile is current, so the workfile must be opened
        // first. The values are written straight through the element address and must not
        // outnumber the workfile's observations.
        auto *s = new series(vstring(name), true, true);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
        return s;
    }
    static series *seriesNamed(const workfile &wf, const char *name)
    {
        // The cast gives null both for a name that is not there and for an object that is no
        // series.
        return dynamic_cast<series *>(wf.findObject(vstring(name), 0, false));
    }
    // Every object's stamp at the fixtures' moment, read in UTC.
    static void stampAll(const workfile &wf)
    {
        // Call it after the last series is made and before writing, because the header lines carry
        // each object's stamp. Entries of the list that are no nobject are passed over.
        for (int i = 0; i < wf.objects()->count(); ++i)
            if (auto *object = dynamic_cast<nobject *>(wf.objects()->at(i)))
                object->header().modified.time = fixtureStamp;
    }
    static std::string written(const workfile &wf)
    {
        MemorySpec out;
        TSDWriteNotes notes;
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. After a
        // failure the bytes written so far are still returned and the caller's comparison runs on
        // them.
        EXPECT_TRUE(writeWorkfileTSD(out, wf, notes)) << errorCode();
        return bytesOf(out);
    }

    // The clock is declared before the scoped clock that refers to it, so it is built first and
    // destroyed last.
    platform::TestClock clock{fixtureStamp};
    platform::ScopedClock scopedClock{clock};
};

// Each series covers one layout rule: blocks trimmed to their valid values, full and broken value
// lines, long exponents, and a series without any value. The comparison is of whole files, so the
// order of the blocks counts too.
TEST_F(TSDFormat, WriterLaysOutBlocksAsTheIndependentFiles)
{
    const double na = naValue;
    workfile &quarterly = openWorkfile("Q", freqQuarterly, "1990:1", "1992:4");
    // One value only, at the last observation, under a name of 20 characters.
    seriesWith("ABCDEFGHIJKLMNOPQRST", {na, na, na, na, na, na, na, na, na, na, na, 42.0});
    seriesWith("ALLNA", {});
    // Both values have three-digit exponents. With seven decimals -4.9406565E-324 takes exactly 15
    // characters; an eighth decimal would push it out of its field.
    seriesWith("BIG", {1e200, -4.9e-324});
    seriesWith("FIVE", {1, 2, 3, 4, 5})->setLabelField(0, "five values");
    // The leading NAs are trimmed, so the block runs from observation 2 (1990:3) to observation 7
    // (1991:4). That makes six values: five on the first line, with the two inner NAs kept, and
    // one on the second.
    seriesWith("SIX", {na, na, 1.5, na, na, 2.5, -3.25e-7, 123456789.123})
        ->setLabelField(2, "hand");
    stampAll(quarterly);
    MemorySpec out;
    TSDWriteNotes notes;
    ASSERT_TRUE(writeWorkfileTSD(out, quarterly, notes)) << errorCode();
    EXPECT_EQ(bytesOf(out), fixtureText("writer_quarterly.tsd"));
    EXPECT_EQ(notes.statusText(), "not written (NA throughout): ALLNA");

    workfile &fiveDay = openWorkfile("D5", freqFiveDay, "1/1/2024", "1/3/2024");
    seriesWith("X", {1, 2, 3});
    stampAll(fiveDay);
    EXPECT_EQ(written(fiveDay), fixtureText("writer_fiveday.tsd"));

    // January 6 and 7, 2024 are a Saturday and a Sunday, dates that only a seven-day workfile can
    // hold.
    workfile &sevenDay = openWorkfile("D7", freqSevenDay, "1/6/2024", "1/7/2024");
    seriesWith("Y", {0.5, 0.25});
    stampAll(sevenDay);
    EXPECT_EQ(written(sevenDay), fixtureText("writer_sevenday.tsd"));
}

TEST_F(TSDFormat, WriterNamesValuesThatReadBackAsNAAndRefusesUndatedData)
{
    openWorkfile("A", freqAnnual, "2000", "2003");
    // 1.0e15 is a valid number here but is also how NA is written in the file, so the value is
    // lost on reading back. PLAIN also ends in NA observations, but these are trimmed rather than
    // written and give no note.
    seriesWith("LOOKALIKE", {1, 1.0e15, 2});
    seriesWith("PLAIN", {1, 2});
    MemorySpec out;
    TSDWriteNotes notes;
    ASSERT_TRUE(writeWorkfileTSD(out, *currentWorkfile(), notes));
    EXPECT_EQ(notes.statusText(), "read back as NA: LOOKALIKE");

    openWorkfile("U", freqUndated, "1", "3");
    seriesWith("X", {1, 2, 3});
    EXPECT_FALSE(writeWorkfileTSD(out, *currentWorkfile(), notes));
    EXPECT_EQ(errorCode(), errFrequencyMismatch);
}

TEST_F(TSDFormat, HeadersGiveFrequenciesDatesAndTheirErrors)
{
    // Nine blanks follow "D0 0", so the seven day switches fall in columns 74-80, Sunday first and
    // Saturday last. "0111110" is therefore a Monday-Friday week and "0111111" a week with
    // Saturday but no Sunday.
    const std::string days = "D0 0         ";
    struct Case {
        std::string second; // the second header line
        bool dayFirst;
        int error; // 0: read
        int frequency;
        const char *start;
        const char *end;
    };
    // The length cases sit just where the rules bite: the quarterly line is cut to 61 characters,
    // one short of the least allowed, although its letter is still there; the daily line of 70
    // characters passes that check but ends before the switches.
    const Case cases[] = {
        {secondLine("20240101", "20240105", "d0 0         0111110"), false, 0, freqFiveDay,
         "01/01/2024", "01/05/2024"},
        {secondLine("20240106", "20240107", days + "1111111"), false, 0, freqSevenDay, "01/06/2024",
         "01/07/2024"},
        {secondLine("20240106", "20240107", days + "0111111"), false, errPartialWeekend, 0, nullptr,
         nullptr},
        {secondLine("20240106", "20240107", days + "1111101"), false, errWeekdayGaps, 0, nullptr,
         nullptr},
        {secondLine("20240106", "20240107", days + "0111010"), false, errWeekdayGaps, 0, nullptr,
         nullptr},
        {secondLine("199003", "199104", "Q0 0").substr(0, 61), false, errIllFormedTSDHeader, 0,
         nullptr, nullptr},
        {(secondLine("20240101", "20240105", "D0 0") + "      ").substr(0, 70), false,
         errNoDailySwitches, 0, nullptr, nullptr},
        {secondLine("199003", "199104", "X0 0"), false, errFrequencyMismatch, 0, nullptr, nullptr},
        {secondLine("199003", "199104", "U0 0"), false, errFrequencyMismatch, 0, nullptr, nullptr},
        {secondLine("20240106", "20240107", "70 0         1111111"), false, errFrequencyMismatch, 0,
         nullptr, nullptr},
        {secondLine("199003", "199104", "Q0 0"), false, 0, freqQuarterly, "1990.3", "1991.4"},
        {secondLine("199001", "199104", "s0 0"), false, 0, freqSemiannual, "1990.1", "1991.4"},
        {secondLine("199003", "199112", "M0 0"), false, 0, freqMonthly, "1990.03", "1991.12"},
        {secondLine("199001", "200001", "A0 0"), false, 0, freqAnnual, "1990", "2000"},
        {secondLine("19900315", "19900322", "W0 0"), false, 0, freqWeekly, "03/15/1990",
         "03/22/1990"},
        {secondLine("19900315", "19900322", "W0 0"), true, 0, freqWeekly, "15/03/1990",
         "22/03/1990"},
    };
    for (const Case &c : cases) {
        // The plus turns the lambda into a function pointer, which the conditional needs to find a
        // common type with nullptr. The source is set anew for each case, so no case inherits the
        // date order of the one before.
        setDateDisplayOptionsSource(c.dayFirst ? +[] { return DateDisplayOptions{true, false}; }
                                               : nullptr);
        const std::string text = "gdp             Gross product\r\n" + c.second + "\r\n";
        MemorySpec stream(std::vector<std::uint8_t>(text.begin(), text.end()));
        TSDReader reader(stream);
        TSDInfo info;
        const bool read = reader.readTSDHeader(info);
        EXPECT_EQ(errorCode(), c.error) << c.second;
        // A pending error makes every reader operation return at once, so it must be cleared
        // before the next case, also when this one failed as expected.
        clearError();
        if (c.error != 0 || !read)
            continue;
        EXPECT_EQ(info.frequency, c.frequency) << c.second;
        EXPECT_EQ(info.start, c.start) << c.second;
        EXPECT_EQ(info.end, c.end) << c.second;
        EXPECT_EQ(info.name, "GDP");
        EXPECT_EQ(info.description, "Gross product");
        EXPECT_EQ(info.source, "src");
        EXPECT_EQ(info.date, "03/05/26");
    }
}

// A file of the text in memory, read into a new annual workfile 1990-1999 with one reader.
class TSDReading : public TSDFormat {
protected:
    void SetUp() override
    {
        TSDFormat::SetUp();
        // Ten annual observations: index 0 is 1990 and index 9 is 1999.
        target = &openWorkfile("T", freqAnnual, "1990", "1999");
    }
    void load(const std::string &text)
    {
        // The reader keeps a reference to the stream, so each load must replace both, the stream
        // first. A new reader also starts with a fresh line count and value cursor.
        stream = std::make_unique<MemorySpec>(std::vector<std::uint8_t>(text.begin(), text.end()));
        stream->setFileName("mem.tsd");
        reader = std::make_unique<TSDReader>(*stream);
    }
    static std::string block(const std::string &name, const std::string &start,
                             const std::string &end, const std::string &values)
    {
        return name + "\n" + secondLine(start, end, "A0 0") + "\n" + values;
    }

    workfile *target = nullptr;
    std::unique_ptr<MemorySpec> stream;
    std::unique_ptr<TSDReader> reader;
};

TEST_F(TSDReading, ValuesFillTheSeriesAndStandInsReadAsNA)
{
    // The first block asks for six values, 1990 to 1995. Its first line has six fields, but the
    // cursor only knows columns 1, 16, 31, 46 and 61, so "+2.5" at column 76 is never read.
    load(block("X", "199001", "199501",
               valueLine(
                   {"1.00000000E+00", "1.00000000E+15", "9.9999992E+14", "1.0E-37", "NA", "+2.5"}) +
                   valueLine({"-3.00000000E-02"})) +
         block("", "199101", "199201", valueLine({"7.0", "+8"})) +
         block("", "199001", "199001", valueLine({"9"})) +
         block("c", "199001", "199001", valueLine({"9"})) + "\n\n");
    TSDBounds bounds;
    // The same reader goes on to read the series below, which works because the scan returns to
    // the start of the stream.
    ASSERT_TRUE(reader->scanTSDBounds(bounds, false)) << errorCode();
    EXPECT_EQ(bounds.seriesCount, 4); // the blank lines at the end are no series
    EXPECT_EQ(bounds.observationCount, 6);
    EXPECT_EQ(bounds.start, "1990");
    EXPECT_EQ(bounds.end, "1995");
    series *x = reader->readTSDSeries(*target);
    ASSERT_NE(x, nullptr) << errorCode() << errorDetail().c_str();
    const double *v = x->elementAddress(0, 0);
    EXPECT_EQ(v[0], 1.0);
    for (int obs = 1; obs <= 4; ++obs)
        EXPECT_TRUE(isNA(v[obs])) << obs;
    // Six values: the sixth field of the first line is past column 75, so it starts a new line.
    EXPECT_EQ(v[5], -0.03);
    EXPECT_TRUE(isNA(v[6]));
    // An empty name, then a second empty one, then the reserved C: SER01, SER02, SER03.
    series *second = reader->readTSDSeries(*target);
    ASSERT_NE(second, nullptr) << errorCode();
    EXPECT_EQ(second->nameText(), "SER01");
    // The block covers 1991 and 1992, so 7.0 lands at index 1 and "+8" at index 2: values are
    // placed by date, not from the start of the workfile.
    EXPECT_EQ(second->elementAddress(0, 0)[2], 8.0);
    ASSERT_NE(reader->readTSDSeries(*target), nullptr);
    EXPECT_NE(seriesNamed(*target, "SER02"), nullptr);
    ASSERT_NE(reader->readTSDSeries(*target), nullptr);
    EXPECT_NE(seriesNamed(*target, "SER03"), nullptr);
    EXPECT_FALSE(errorPending());
}

TEST_F(TSDReading, BadValueLinesStopTheReadNamingTheLine)
{
    struct Case {
        std::string values;
        int error;
        const char *detail; // a fragment of the error's detail
    };
    const Case cases[] = {
        {valueLine({"1.0", "2.0"}), errUnexpectedEndOfFile, "line 3"}, // three values asked
        {valueLine({"1.0"}), errUnexpectedEndOfFile, "line 3"},
        {"", errUnexpectedEndOfFile, ""}, // no value line
        {valueLine({"1.0", "abc", "3"}), errReadingFile, "line 3, field 2"},
        {valueLine({"1.0", "1.0x", "3"}), errReadingFile, "field 2"},
        {valueLine({"1.0", "2.0", "inf"}), errReadingFile, "line 3, field 3"},
        {std::string(tsdLineLimit + 10, ' ') + "\n", errReadingFile, "longer than 1 MiB"},
    };
    for (const Case &c : cases) {
        load(block("X", "199001", "199201", c.values));
        EXPECT_EQ(reader->readTSDSeries(*target) == nullptr, true);
        // Only the first 40 characters are shown, which keeps the line of more than a million
        // blanks out of a failure message.
        EXPECT_EQ(errorCode(), c.error) << c.values.substr(0, 40);
        EXPECT_NE(std::string(errorDetail().c_str()).find(c.detail), std::string::npos)
            << errorDetail().c_str();
        clearError();
    }
}

TEST_F(TSDReading, ScanRefusesASecondFrequencyUnlessMixedAreAllowed)
{
    load(block("A", "199001", "199101", valueLine({"1", "2"})) + "Q\n" +
         secondLine("199001", "199002", "Q0 0") + "\n" + valueLine({"1", "2"}));
    TSDBounds bounds;
    EXPECT_FALSE(reader->scanTSDBounds(bounds, false));
    EXPECT_EQ(errorCode(), errFrequencyMismatch);
    clearError();
    // The failed scan left the position inside the file; the second one works because each scan
    // starts over from the beginning.
    ASSERT_TRUE(reader->scanTSDBounds(bounds, true));
    EXPECT_EQ(bounds.seriesCount, 2);
    EXPECT_EQ(bounds.frequency, freqAnnual);
    // The scan leaves the reader at the start.
    TSDInfo info;
    ASSERT_TRUE(reader->readTSDHeader(info));
    EXPECT_EQ(info.name, "A");
}

TEST_F(TSDReading, ScanTakesTheEarliestStartAndTheLatestEnd)
{
    // The later block comes first, so neither bound can simply be taken from the first or last
    // header. The range 1988 to 1998 has 11 observations although the blocks hold only six values:
    // the years between them count.
    load(block("LATE", "199501", "199801", valueLine({"1", "2", "3", "4"})) +
         block("EARLY", "198801", "198901", valueLine({"1", "2"})));
    TSDBounds bounds;
    ASSERT_TRUE(reader->scanTSDBounds(bounds, false));
    EXPECT_EQ(bounds.start, "1988");
    EXPECT_EQ(bounds.end, "1998");
    EXPECT_EQ(bounds.observationCount, 11);
}

TEST(TSDDates, TextOfObservationsByFrequency)
{
    struct Case {
        int frequency;
        const char *base;
        int obs;
        const char *text;
    };
    // Observations count from 0 at the base date. Monthly observation 13 from 1990:1 is February
    // 1991, hence "199102". Five-day observation 5 from Monday, January 1 skips the weekend and
    // gives January 8.
    const Case cases[] = {
        {freqAnnual, "1990", 3, "199301"},           {freqQuarterly, "1990:1", 2, "199003"},
        {freqSemiannual, "1990:1", 3, "199102"},     {freqMonthly, "1990:1", 13, "199102"},
        {freqWeekly, "1/1/2024", 1, "20240108"},     {freqFiveDay, "1/1/2024", 5, "20240108"},
        {freqSevenDay, "12/31/2023", 1, "20240101"},
    };
    for (const Case &c : cases) {
        basedate dates;
        vstring base(c.base);
        ASSERT_TRUE(dates.setFrequency(c.frequency, base, 0));
        EXPECT_EQ(tsdDateText(dates, c.obs), c.text) << c.frequency;
    }
}

} // namespace
} // namespace zolvin
