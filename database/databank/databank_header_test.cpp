// databank_header_test.cpp: the .DB header reader (comments, name, frequency number, date
// texts, its errors) and the value lines.
#include "database/databank/databank_header.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "platform/clock/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace zolvin {
namespace {

// Checks the header reader, the frequency codes, the update time and the value lines against short
// texts held in memory. The fixture clears the pending error around each test, since that state is
// shared and readDatabankHeader refuses to start while an error is pending. Successful headers are
// read through TextLineSource, and failing ones through a wrapper that notes the close call. Tests
// that turn a date into seconds first install a test clock, which makes the expected numbers
// independent of the machine's time zone.
class DatabankHeaderTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// A source that records whether it was closed.
class ClosingSource final : public DatabankLineSource {
public:
    explicit ClosingSource(std::string text) : lines_(std::move(text)) {}
    bool readLine(vstring &line) override { return lines_.readLine(line); }
    // Only the flag is set, and the wrapped lines stay where they are, so the test sees the
    // reader's own call and nothing else.
    void close() override { closed = true; }
    bool closed = false;

private:
    TextLineSource lines_;
};

TEST_F(DatabankHeaderTest, ReadsCommentsNameAndDatedRange)
{
    // Written as the .DB writer writes it, with CR LF line ends.
    TextLineSource source(
        "\"cLast updated: 01/05/01 - 13:45\"\r\n\"Name: gdp \"\r\n"
        "\"cGross product\"\r\n\"cbillions\"\r\n-4\r\n1990.1\r\n1995.4\r\n1.0\r\n");
    platform::TestClock clock(0);
    // Must be in place before the header is read, because the "Last updated" line is converted
    // through programClock() during that call.
    platform::ScopedClock installed(clock);
    DatabankHeader header;
    ASSERT_TRUE(readDatabankHeader(header, source, 0));
    // The two "c" lines are joined by a tab; the "Last updated" line also begins with "c" but goes
    // to the time and adds nothing here.
    EXPECT_EQ(header.description, "Gross product\tbillions");
    // 2001-01-05 13:45 UTC (the test clock's local time is UTC): 978702300.
    EXPECT_EQ(header.lastUpdate, 978702300);
    // The quotes are stripped first, then "Name:" matches in any case, and the rest, " gdp ", is
    // trimmed and upper-cased.
    EXPECT_EQ(header.storedName, "GDP");
    EXPECT_EQ(header.frequencyNumber, -4);
    EXPECT_EQ(header.firstText, "1990.1");
    EXPECT_EQ(header.lastText, "1995.4");
    vstring line;
    // The reader stops right after the last date, so the source is left at the first value line
    // for whoever reads on.
    ASSERT_TRUE(source.readLine(line));
    EXPECT_EQ(line, "1.0");
}

TEST_F(DatabankHeaderTest, UndatedHeaderHasFirstObservationAndLastNumber)
{
    TextLineSource source("c plain comment\n5\n10\n");
    DatabankHeader header;
    ASSERT_TRUE(readDatabankHeader(header, source, 0));
    // Only the "c" itself is removed, so the blank after it stays in the description.
    EXPECT_EQ(header.description, " plain comment");
    // A positive number makes the reader take just one more line, "10", as the last text and leave
    // firstText empty.
    EXPECT_EQ(header.frequencyNumber, 5);
    EXPECT_EQ(header.firstText, "");
    EXPECT_EQ(header.lastText, "10");
}

TEST_F(DatabankHeaderTest, ModeTwoPassesOverTheFirstComment)
{
    TextLineSource source("\"cfirst\"\n\"csecond\"\n-1\n1990\n1999\n");
    DatabankHeader header;
    ASSERT_TRUE(readDatabankHeader(header, source, 2));
    // No tab stands in front, since the skipped line never reached the description.
    EXPECT_EQ(header.description, "second");
}

TEST_F(DatabankHeaderTest, OtherQuotedLinesArePassedOver)
{
    TextLineSource source("\"some note\"\n-1\n1990\n1999\n");
    DatabankHeader header;
    ASSERT_TRUE(readDatabankHeader(header, source, 0));
    EXPECT_EQ(header.description, "");
    EXPECT_EQ(header.storedName, "");
}

TEST_F(DatabankHeaderTest, BadHeadersFailAndCloseTheFile)
{
    struct Case {
        const char *text;
        int error;
    };
    // An empty line is no comment, so it is read as the frequency number and fails there.
    // 99999999999 fails while its digits are gathered, once the value passes 2147483648. The last
    // four texts end before the header is complete, each at a different step.
    const Case cases[] = {
        {"\"cx\"\nquarterly\n1990.1\n1990.4\n", errWrongFrequencyInFile},
        {"\n-4\n1990.1\n1990.4\n", errWrongFrequencyInFile},
        {"99999999999\n1\n", errWrongFrequencyInFile},
        {"", errUnexpectedEndOfFile},
        {"\"cx\"\n", errUnexpectedEndOfFile},
        {"-4\n1990.1\n", errUnexpectedEndOfFile},
        {"5\n", errUnexpectedEndOfFile},
    };
    for (const Case &c : cases) {
        // Without this the error of the previous case would still be pending, and the reader would
        // return false at once without closing the source.
        clearError();
        ClosingSource source(c.text);
        DatabankHeader header;
        EXPECT_FALSE(readDatabankHeader(header, source, 0)) << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text;
        EXPECT_TRUE(source.closed) << c.text;
    }
}

TEST_F(DatabankHeaderTest, FrequencyNumbersAndTheirCodes)
{
    // The last three pairs have no table entry and give -1; 4 shows that the sign counts, as only
    // -4 is quarterly.
    const std::pair<int, int> table[] = {{-1, 0}, {-4, 1}, {-12, 2}, {-52, 3}, {-5, 4},
                                         {-7, 5}, {-2, 7}, {-3, -1}, {0, -1},  {4, -1}};
    for (const auto &[number, code] : table)
        EXPECT_EQ(databankFrequencyCode(number), code) << number;
}

TEST_F(DatabankHeaderTest, LastUpdatedTimeOrZero)
{
    platform::TestClock clock(0);
    platform::ScopedClock installed(clock);
    // 1995-12-31 23:59 UTC: 820454340.
    EXPECT_EQ(parseLastUpdatedTime("Last updated: 12/31/95 - 23:59"), 820454340);
    // The three zeros come from different checks: no digits where the month belongs, a month above
    // 12, and a text that ends before the " - " and the time.
    EXPECT_EQ(parseLastUpdatedTime("Last updated: unknown"), 0);
    EXPECT_EQ(parseLastUpdatedTime("Last updated: 13/01/95 - 10:00"), 0);
    EXPECT_EQ(parseLastUpdatedTime("Last updated: 01/01/95"), 0);
}

TEST_F(DatabankHeaderTest, ValueLines)
{
    struct Case {
        const char *line;
        bool read;
        double value; // NA for a missing value
    };
    // "+7" passes because the plus is removed before std::from_chars, which accepts none. "1e999"
    // is out of range for a double and becomes NA, while "abc" holds neither a number nor the
    // letters "NA" side by side.
    const Case cases[] = {
        {"1.5e3", true, 1500},    {"  -2.25", true, -2.25}, {"+7", true, 7},
        {"3 trailing", true, 3},  {"na", true, naValue},    {" NA ", true, naValue},
        {"1e999", true, naValue}, {"", false, 0},           {"abc", false, 0},
        {"   ", false, 0},
    };
    for (const Case &c : cases) {
        // A marker that no case expects, so a failed read that still wrote to value would show.
        double value = -99;
        EXPECT_EQ(readDatabankValue(c.line, value), c.read) << c.line;
        if (!c.read)
            EXPECT_EQ(value, -99) << c.line;
        else if (isNA(c.value))
            EXPECT_TRUE(isNA(value)) << c.line;
        else
            EXPECT_EQ(value, c.value) << c.line;
    }
}

} // namespace
} // namespace zolvin
