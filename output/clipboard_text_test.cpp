// clipboard_text_test.cpp: the measure of clipboard text, its UTF-8 check and the cell walk.
#include "output/clipboard_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

TEST(ClipboardText, MeasureCountsLinesAndTabbedFields)
{
    struct Case {
        std::string text;
        int lines;
        int fields;
    };
    // Worked by hand: a line end counts when text follows it; CR LF and LF CR
    // are one line end; fields are 1 + tabs, only on lines that have a tab.
    const Case cases[] = {
        {"", 0, 0},
        {"a", 1, 0},
        {"a\tb\r\nc", 2, 2},
        {"a\r\n", 1, 0},
        {"a\n\rb\tc", 2, 2},
        {"Gr\xC3\xB6\xC3\x9F"
         "e\t5",
         1, 2},                                        // "Größe\t5": read whole as UTF-8
        {"a\t\tb\nc\td", 2, 3},                        // the widest line counts
        {"a\r\rb", 3, 0},                              // CR CR is two line ends
        {"\xC3\xA9t\xC3\xA9\r\n\xC3\xA0\tb\tc", 2, 3}, // no stop at a byte of 128 or more
    };
    for (const Case &c : cases) {
        const std::string text = c.text;
        SCOPED_TRACE(testing::PrintToString(text));
        const ClipboardTextSize size = measureClipboardText(text);
        EXPECT_EQ(size.lines, c.lines);
        EXPECT_EQ(size.fields, c.fields);
    }
    // A zero byte ends the text.
    const std::string zero("a\tb\0c\td\te", 9);
    EXPECT_EQ(measureClipboardText(zero).fields, 2);
    EXPECT_EQ(measureClipboardText(zero).lines, 1);
}

TEST(ClipboardText, Utf8CheckRefusesWhatIsNotUtf8)
{
    struct Case {
        std::string text;
        bool utf8;
    };
    const Case cases[] = {
        {"plain\t1\r\n", true},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         true},
        {"\xE2\x82\xAC 5", true},   // the euro sign, three bytes
        {"\xF0\x9F\x98\x80", true}, // four bytes
        {"Gr\xF6\xDF"
         "e",
         false},                     // Latin-1 bytes
        {"\xC3", false},             // cut off inside a character
        {"\xC0\xAF", false},         // an overlong form of '/'
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\x80", false},             // a continuation byte alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(isUtf8Text(c.text), c.utf8);
    }
}

TEST(ClipboardText, TheCellWalkFollowsTabsAndLineEnds)
{
    struct Cell {
        int field;
        int line;
        std::string text;
        bool operator==(const Cell &) const = default;
    };
    const auto walk = [](const std::string &text) {
        std::vector<Cell> cells;
        forEachClipboardCell(text, [&cells](int field, int line, std::string_view cell) {
            cells.push_back({field, line, std::string(cell)});
        });
        return cells;
    };
    using Cells = std::vector<Cell>;
    EXPECT_EQ(walk("1\t2\r\n3\t4"), (Cells{{0, 0, "1"}, {1, 0, "2"}, {0, 1, "3"}, {1, 1, "4"}}));
    // A trailing line end adds no line; LF CR is one line end like CR LF.
    EXPECT_EQ(walk("1\t2\r\n"), (Cells{{0, 0, "1"}, {1, 0, "2"}}));
    EXPECT_EQ(walk("a\n\rb"), (Cells{{0, 0, "a"}, {0, 1, "b"}}));
    // An empty field between tabs and an empty line are written as empty cells.
    EXPECT_EQ(walk("a\t\tb\r\n\r\nc"),
              (Cells{{0, 0, "a"}, {1, 0, ""}, {2, 0, "b"}, {0, 1, ""}, {0, 2, "c"}}));
    // UTF-8 and a field of 5,000 characters come through whole.
    const std::string longField(5000, 'x');
    EXPECT_EQ(walk("Gr\xC3\xB6\xC3\x9F"
                   "e\t" +
                   longField),
              (Cells{{0, 0,
                      "Gr\xC3\xB6\xC3\x9F"
                      "e"},
                     {1, 0, longField}}));
    EXPECT_TRUE(walk("").empty());
}

} // namespace
} // namespace zolvin
