// text_printing_test.cpp: a text printed on a recording fixed-pitch printer: lines cut to the
// page width between whole characters, blank lines, pages, a page narrower than one character.
#include "output/text_printing.h"

#include "core/text/error_state.h"
#include "output/text_object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

// A printer of fixed-pitch characters 10 units wide (a UTF-8 character counts
// once) and lines 12 units high, recording what it prints.
class RecordingPrinter final : public TextPrinter {
public:
    RecordingPrinter(int columns, int rows) : width_(columns * 10), height_(rows * 12) {}
    bool startDocument(const vstring &title, bool) override
    {
        events.push_back("start " + title.toStdString());
        return startsDocument;
    }
    PageArea pageArea() const override { return {5, 7, 5 + width_, 7 + height_}; }
    int lineHeight() const override { return 12; }
    int textWidth(std::string_view text) const override
    {
        int characters = 0;
        for (char c : text)
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
                ++characters;
        return characters * 10;
    }
    void newPage() override { events.push_back("page"); }
    void drawFrame(const PageArea &box) override
    {
        events.push_back("frame " + std::to_string(box.left) + "," + std::to_string(box.top) + "," +
                         std::to_string(box.right) + "," + std::to_string(box.bottom));
    }
    void printTextAt(int x, int y, std::string_view text) override
    {
        EXPECT_EQ(x, 5);
        events.push_back(std::to_string(y) + ":" + std::string(text));
        pieces.emplace_back(text);
    }
    bool endDocument() override
    {
        events.push_back("end");
        return true;
    }

    bool startsDocument = true;
    std::vector<std::string> events;
    std::vector<std::string> pieces;

private:
    int width_;
    int height_;
};

std::vector<std::size_t> pieceLengths(const RecordingPrinter &printer)
{
    std::vector<std::size_t> lengths;
    for (const std::string &piece : printer.pieces)
        lengths.push_back(piece.size());
    return lengths;
}

TEST(TextPrinting, LongLinesAreCutToThePageWidth)
{
    TextObject text;
    text.appendLine(std::string(200, 'x'));
    RecordingPrinter printer(60, 100);
    printText(text, vstring("T1"), printer);
    EXPECT_EQ(pieceLengths(printer), (std::vector<std::size_t>{60, 60, 60, 20}));
    EXPECT_EQ(printer.events.front(), "start T1");
    EXPECT_EQ(printer.events.back(), "end");
    EXPECT_EQ(printer.events[1], "7:" + std::string(60, 'x'));
    EXPECT_EQ(printer.events[2], "19:" + std::string(60, 'x'));
}

TEST(TextPrinting, CutsOnlyBetweenWholeCharacters)
{
    struct Case {
        int columns;
        std::string line;
        std::vector<std::string> pieces;
    };
    const std::string e = "\xc3\xa9"; // two bytes, one character
    const Case cases[] = {
        {2, e + e + e + e, {e + e, e + e}},
        {3, "ab" + e + "cd", {"ab" + e, "cd"}},
        // The cap of six sample widths counts bytes: 4 columns take at most 6 bytes.
        {4, e + "\xe2\x82\xac" + e + "x" + e, {e + "\xe2\x82\xac", e + "x" + e}},
        // Narrower than one character: one character a line, and the print ends.
        {0, "ab" + e, {"a", "b", e}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        TextObject text;
        text.appendLine(c.line);
        RecordingPrinter printer(c.columns, 100);
        printText(text, vstring("T"), printer);
        std::vector<std::string> printed = printer.pieces;
        // The text's own end: its last line is an empty one.
        while (!printed.empty() && printed.back().empty())
            printed.pop_back();
        EXPECT_EQ(printed, c.pieces);
    }
}

TEST(TextPrinting, BlankLinesAreKeptAndFullPagesStartNewOnes)
{
    TextObject text;
    for (const char *line : {"one", "", "three", "four", "", "six", "seven"})
        text.appendLine(line);
    RecordingPrinter printer(20, 3); // three lines a page
    printText(text, vstring("T"), printer);
    const std::vector<std::string> expected = {"start T", "7:one",   "19:", "31:three",
                                               "page",    "7:four",  "19:", "31:six",
                                               "page",    "7:seven", "end"};
    EXPECT_EQ(printer.events, expected);
}

TEST(TextPrinting, AFramedPrintBoxesEachPagesLines)
{
    TextObject text;
    for (const char *line : {"one", "", "three", "four", "", "six", "seven"})
        text.appendLine(line);
    RecordingPrinter printer(20, 3); // the page 200 by 36 units from (5, 7)
    printText(text, vstring("T"), printer, true);
    // A quarter line (3) kept free at the top and bottom: lines from 10, two a page (a third
    // would end at 46, past 43 - 3); each box from the page's top to 3 below the last line.
    const std::vector<std::string> expected = {"start T",
                                               "10:one",
                                               "22:",
                                               "frame 5,7,205,37",
                                               "page",
                                               "10:three",
                                               "22:four",
                                               "frame 5,7,205,37",
                                               "page",
                                               "10:",
                                               "22:six",
                                               "frame 5,7,205,37",
                                               "page",
                                               "10:seven",
                                               "frame 5,7,205,25",
                                               "end"};
    EXPECT_EQ(printer.events, expected);
}

TEST(TextPrinting, NothingIsPrintedWhenTheDocumentCannotStart)
{
    TextObject text;
    text.appendLine("line");
    RecordingPrinter printer(20, 3);
    printer.startsDocument = false;
    printText(text, vstring("T"), printer);
    EXPECT_EQ(printer.events, std::vector<std::string>{"start T"});
}

} // namespace
} // namespace zolvin
