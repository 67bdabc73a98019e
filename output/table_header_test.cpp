// table_header_test.cpp: wrapped text in the first column and the standard output header.
#include "output/table.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "output/output_test_fixtures_internal.h"
#include "output/screen_font.h"
#include "platform/clock/clock.h"
#include "platform/draw/font_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// A font whose every character is 7 pixels wide; its average character width
// follows the shell's rule: 2 x 70 / 17 = 8 against (70 + 9) / 10 = 7.
class SevenPixelFont final : public ScreenFontHook {
public:
    int textWidth(const FontDescription &, std::string_view text) override
    {
        int characters = 0;
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        return 7 * characters;
    }
    int characterWidth(const FontDescription &font) override
    {
        return platform::averageCharacterWidth(textWidth(font, "Coefficien"),
                                               textWidth(font, "0123456789"));
    }
};

class WrappedText : public OutputWorkfileTest {
protected:
    void SetUp() override
    {
        OutputWorkfileTest::SetUp();
        installScreenFontHook(&font);
    }
    void TearDown() override
    {
        installScreenFontHook(nullptr);
        OutputWorkfileTest::TearDown();
    }
    // The texts of column 0 from row 0 to the last row written.
    static std::vector<std::string> column0(GridTable &table, int lastRow)
    {
        std::vector<std::string> rows;
        for (int row = 0; row <= lastRow; ++row) {
            const std::optional<vstring> text = table.cellText(0, row, false);
            rows.push_back(text ? text->toStdString() : std::string());
        }
        return rows;
    }

    SevenPixelFont font;
};

TEST_F(WrappedText, CutsAtTheLimitOrAtABreak)
{
    EXPECT_EQ(font.characterWidth(FontDescription{}), 8);
    // W = 60: at most 95 characters and (60 - 1) x 8 = 472 pixels, so 67
    // characters of 7 pixels (469); a continuation is 8 blanks and 59 more.
    GridTable table(1, 10, 600);
    int row = 0;
    table.writeWrappedText(row, vstring(std::string(67 + 59 + 20, 'x')));
    EXPECT_EQ(row, 2);
    EXPECT_EQ(
        column0(table, row),
        (std::vector<std::string>{std::string(67, 'x'), std::string(8, ' ') + std::string(59, 'x'),
                                  std::string(8, ' ') + std::string(20, 'x')}));

    // An operator within the last 15 positions starts the next line; blanks
    // at the break stay at the end of the line and leave the next one.
    GridTable operators(1, 10, 600);
    row = 0;
    operators.writeWrappedText(row, vstring(std::string(60, 'a') + "+" + std::string(50, 'b')));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column0(operators, row),
              (std::vector<std::string>{std::string(60, 'a'),
                                        std::string(8, ' ') + "+" + std::string(50, 'b')}));
    GridTable blanks(1, 10, 600);
    row = 0;
    blanks.writeWrappedText(row, vstring(std::string(55, 'a') + "   " + std::string(20, 'b')));
    EXPECT_EQ(column0(blanks, row), (std::vector<std::string>{std::string(55, 'a') + "  ",
                                                              "        " + std::string(20, 'b')}));

    // A text that fits is one row, and row stays on it; an empty text writes nothing.
    GridTable fits(1, 3, 600);
    row = 1;
    fits.writeWrappedText(row, "short");
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column0(fits, 1), (std::vector<std::string>{"", "short"}));
    fits.writeWrappedText(row, "");
    EXPECT_EQ(row, 1);
    EXPECT_EQ(fits.cellFlags(0, 1), 0); // left-justified
}

TEST_F(WrappedText, NarrowTablesCutAtTheLimitAndAlwaysMoveOn)
{
    // W = 10: 20 characters, 72 pixels: 10 characters (70); at a limit of 10
    // no break is sought.
    GridTable ten(1, 8, 100);
    int row = 0;
    ten.writeWrappedText(row, "abcdefghi jklmnopqrstu");
    EXPECT_EQ(row, 6);
    EXPECT_EQ(column0(ten, row),
              (std::vector<std::string>{"abcdefghi ", "        jk", "        lm", "        no",
                                        "        pq", "        rs", "        tu"}));

    // W = 4: 11 characters and 24 pixels hold 3 characters; a continuation's
    // 8 blanks alone are wider, yet every line takes one character more, so
    // the loop ends.
    GridTable narrow(1, 10, 40);
    row = 0;
    narrow.writeWrappedText(row, "abcdefg");
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column0(narrow, row), (std::vector<std::string>{"abc", "        d", "        e",
                                                              "        f", "        g"}));
    GridTable empty(1, 3, 0);
    row = 0;
    empty.writeWrappedText(row, "xyz");
    EXPECT_EQ(column0(empty, row), (std::vector<std::string>{"x", "        y", "        z"}));
}

TEST_F(WrappedText, StandardHeaderFromTheClockAndTheSample)
{
    // 14:30 on January 5, 2001 UTC: 978652800 (the day) + 52200 seconds.
    platform::TestClock clock(978652800 + 52200);
    platform::ScopedClock installed(clock);
    ASSERT_TRUE(run("CREATE U 10"));
    GridTable table(1, 10, 600);
    int row = 2;
    table.writeStandardHeader(nullptr, row, false);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column0(table, 4),
              (std::vector<std::string>{"", "", "Date: 01/05/01   Time: 14:30", "Sample: 1 10",
                                        "Included observations: 10"}));
    row = 0;
    table.writeStandardHeader(currentWorkfile()->currentSample(), row, true);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(table.rowFlags(3), rowDoubleRule);
}

TEST_F(WrappedText, DateAndSampleLinesOfAnAdjustedSample)
{
    // 09:07 on January 5, 2001 UTC: 978652800 (the day) + 32820 seconds.
    platform::TestClock clock(978652800 + 32820);
    platform::ScopedClock installed(clock);
    ASSERT_TRUE(run("CREATE U 10"));
    // The text still names 1 to 10 while only 3 to 9 are included: two
    // adjustments at the start, one at the end.
    sample smpl(*currentWorkfile()->currentSample());
    smpl.setRange(2, 8);
    GridTable table(1, 10, 600);
    int row = 1;
    addDateAndSampleLines(table, smpl, row, true);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column0(table, 3),
              (std::vector<std::string>{"", "Date: 01/05/01   Time: 09:07", "Sample(adjusted): 3 9",
                                        "Included observations: 7 after adjusting endpoints"}));
    EXPECT_EQ(table.rowFlags(4), rowDoubleRule);
    EXPECT_EQ(smpl.text().view(), "1 10"); // the sample itself keeps its text

    // Without the rule no rule row; a whole sample is not adjusted.
    GridTable plain(1, 10, 600);
    row = 0;
    addDateAndSampleLines(plain, *currentWorkfile()->currentSample(), row, false);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(column0(plain, 3),
              (std::vector<std::string>{"Date: 01/05/01   Time: 09:07", "Sample: 1 10",
                                        "Included observations: 10", ""}));
    EXPECT_EQ(plain.rowFlags(3), 0);

    // Nothing while an error is pending.
    GridTable untouched(1, 10, 600);
    row = 0;
    setErrorCode(errSyntax);
    addDateAndSampleLines(untouched, smpl, row, true);
    clearError();
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column0(untouched, 1), (std::vector<std::string>{"", ""}));
}

} // namespace
} // namespace zolvin
