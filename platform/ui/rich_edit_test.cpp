// rich_edit_test.cpp: the rich-edit model's lines and editing, the clipboard, and the scroller.
#include "platform/draw/font_table.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/scroller.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zolvin::platform {
namespace {

TEST(RichEdit, LinesAreSplitAtLineBreaksAndWrappedAtTheClientWidth)
{
    TestDriver driver;
    RichEdit edit(nullptr, 1);
    ASSERT_TRUE(edit.Create());
    edit.setText("abc\r\ndef");
    EXPECT_EQ(edit.lineCount(), 2);
    EXPECT_EQ(edit.lineStart(1), 5);
    EXPECT_EQ(edit.lineLength(0), 3);
    EXPECT_EQ(edit.lineFromPosition(4), 0); // inside the line break
    EXPECT_EQ(edit.lineFromPosition(5), 1);
    EXPECT_EQ(edit.lineStart(2), -1);

    // Courier New of 10 points: 8 pixels a character; 80 characters wide.
    EXPECT_EQ(edit.characterWidth(), 8);
    edit.moveWindow(0, 0, 80 * 8, 200);
    edit.setText(std::string(150, 'x'));
    EXPECT_EQ(edit.wrapColumns(), 80);
    EXPECT_EQ(edit.lineCount(), 2);
    EXPECT_EQ(edit.lineFromPosition(100), 1);
    EXPECT_EQ(edit.lineStart(1), 80);
    EXPECT_EQ(edit.lineLength(1), 70);
    // A soft-wrapped line reaches the next line's start; a broken one does not.
    EXPECT_GE(edit.lineStart(0) + edit.lineLength(0), edit.lineStart(1));

    const struct {
        const char *text;
        int lines;
    } cases[] = {{"", 1}, {"abc\r\n", 2}, {"a\nb\rc", 3}, {"\r\n\r\n", 3}};
    for (const auto &c : cases) {
        edit.setText(c.text);
        EXPECT_EQ(edit.lineCount(), c.lines) << c.text;
    }

    // Lines once read follow every later edit, resize and font.
    edit.setText(std::string(150, 'x'));
    ASSERT_EQ(edit.lineCount(), 2);
    edit.setSelection(10, 10);
    ASSERT_TRUE(edit.replaceSelection("\r\n"));
    EXPECT_EQ(edit.lineCount(), 3); // 10, then 140 wrapped at 80
    EXPECT_EQ(edit.lineFromPosition(12), 1);
    edit.moveWindow(0, 0, 200 * 8, 200);
    EXPECT_EQ(edit.lineCount(), 2);
    edit.setSelection(0, 0);
    CharFormat large;
    large.pointHeight = 20;
    edit.setSelectionCharFormat(large); // nothing selected: the default format, wider characters
    EXPECT_GT(edit.lineCount(), 2);
}

// The display lines of an edit, as (start, length) pairs read through the control.
std::vector<std::pair<int, int>> linesOf(const RichEdit &edit)
{
    std::vector<std::pair<int, int>> lines;
    for (int line = 0; line < edit.lineCount(); ++line)
        lines.emplace_back(edit.lineStart(line), edit.lineLength(line));
    return lines;
}

TEST(RichEdit, LinesKeptAcrossEditsMatchTheTextLaidOutAfresh)
{
    // Lines are laid out once and kept: each edit lays out again only the
    // text lines it touches. The kept lines must be those of the same text
    // laid out from nothing, whatever the edit does to the line breaks.
    TestDriver driver;
    RichEdit kept(nullptr, 1);
    RichEdit fresh(nullptr, 2);
    ASSERT_TRUE(kept.Create());
    ASSERT_TRUE(fresh.Create());
    kept.moveWindow(0, 0, 5 * 8, 100); // 5 columns: wraps show
    fresh.moveWindow(0, 0, 5 * 8, 100);
    const struct {
        const char *before;
        int from, to;
        const char *inserted;
    } cases[] = {
        {"ab\r", 3, 3, "\ncd"},            // a lone CR becomes CR LF
        {"ab\r\ncd", 3, 3, "x"},           // CR LF split into CR, x, LF
        {"ab\r\ncd", 2, 3, ""},            // the CR of CR LF removed: a lone LF
        {"ab\r\ncd\r\nef", 2, 6, ""},      // two lines joined
        {"abcdefgh\r\nij", 3, 3, "\r\n"},  // a wrapped line broken
        {"abc\r\ndefghijkl", 5, 5, "xyz"}, // a wrapped line grows
        {"ab\r\ncd\r\nef\r\n", 0, 4, ""},  // the oldest line dropped
        {"ab\r\ncd\r\n", 8, 8, "ef\r\n"},  // appended after the last break
        {"abcdefghijkl\r\nx", 0, 13, "y"}, // wrapped lines replaced
        {"", 0, 0, "\r\n\r\n\r"},
    };
    for (const auto &c : cases) {
        kept.setText(c.before);
        ASSERT_GE(kept.lineCount(), 1); // lines read: kept from here on
        kept.setSelection(c.from, c.to);
        ASSERT_TRUE(kept.replaceSelection(c.inserted));
        fresh.setText(kept.text());
        EXPECT_EQ(linesOf(kept), linesOf(fresh)) << c.before << " -> " << kept.text();
    }

    // A long run of edits anywhere (a fixed pseudo-random series), with the
    // front trimmed now and then as the command window does.
    kept.setText("");
    kept.lineCount();
    unsigned seed = 12345;
    const auto next = [&seed](unsigned below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    const char *pieces[] = {"a", "bcdefg", "\r", "\n", "\r\n", "xy\r\nz", "", "hijklmnopq\r\n"};
    for (int edit = 0; edit < 2000; ++edit) {
        const int length = kept.textLength();
        int from = static_cast<int>(next(length + 1));
        int to = from + static_cast<int>(next(4));
        if (edit % 7 == 0)
            from = 0, to = static_cast<int>(next(length / 4 + 1)); // the front dropped
        else if (edit % 3 == 0)
            from = to = length; // appended at the end
        kept.setSelection(from, to);
        ASSERT_TRUE(kept.replaceSelection(pieces[next(8)]));
        fresh.setText(kept.text());
        ASSERT_EQ(linesOf(kept), linesOf(fresh)) << "edit " << edit << ": " << kept.text();
    }
}

TEST(RichEdit, PaintsTheLinesThatFitAndKeepsTheCaretsLineInView)
{
    TestDriver driver;
    RichEdit edit(nullptr, 1);
    ASSERT_TRUE(edit.Create());
    // Courier New of 10 points at 96 per inch: lines of 15 pixels; two fit.
    const FontMeasures measures = measureFontMetrics({"Courier New", 10, true, 96});
    ASSERT_EQ(measures.lineHeight, 15);
    edit.moveWindow(0, 0, 200, 2 * measures.lineHeight);
    edit.setText("one\r\ntwo\r\nthree\r\nfour");
    // The texts drawn inside the client area, top first.
    const auto shownLines = [&] {
        std::vector<std::pair<std::string, int>> shown;
        for (const DrawCommand &command : driver.paintOf(edit))
            if (command.kind == DrawKind::text && command.points[0].y < 2 * measures.lineHeight)
                shown.emplace_back(command.text, command.points[0].y);
        return shown;
    };
    using Lines = std::vector<std::pair<std::string, int>>;
    EXPECT_EQ(shownLines(), (Lines{{"one", 0}, {"two", 15}}));
    edit.setSelection(-1, -1);
    edit.invalidate();
    EXPECT_EQ(shownLines(), (Lines{{"three", 0}, {"four", 15}}));
}

// The wheel scrolls three display lines a notch, parts of a notch adding up,
// between the first line and the last page; a window that does not scroll
// passes the wheel to its parent; an edit brings the caret's line back.
TEST(RichEdit, TheWheelScrollsThreeLinesANotchWithinTheText)
{
    TestDriver driver;
    RichEdit edit(nullptr, 1);
    ASSERT_TRUE(edit.Create());
    const FontMeasures measures = measureFontMetrics({"Courier New", 10, true, 96});
    edit.moveWindow(0, 0, 200, 2 * measures.lineHeight);
    Window inner(&edit); // a plain child: passes the wheel on
    ASSERT_TRUE(inner.Create());
    edit.setText("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8");
    edit.setSelection(edit.textLength(), -1);
    const auto firstShown = [&] {
        for (const DrawCommand &command : driver.paintOf(edit))
            if (command.kind == DrawKind::text)
                return command.text;
        return std::string();
    };
    EXPECT_EQ(firstShown(), "7");
    struct Step {
        const char *what;
        int delta;
        bool viaChild;
        std::string first;
    };
    const std::vector<Step> steps = {
        {"a notch away: three lines up", wheelDelta, false, "4"},
        {"through the child", wheelDelta, true, "1"},
        {"no further than the first line", wheelDelta, false, "1"},
        {"two notches back", -2 * wheelDelta, false, "7"},
        {"no further than the last page", -wheelDelta, false, "7"},
        {"a third of a notch: one line", wheelDelta / 3, false, "6"},
        {"a sixth: nothing yet", wheelDelta / 6, false, "6"},
        {"another sixth: one line", wheelDelta / 6, false, "5"},
    };
    for (const Step &step : steps) {
        driver.turnWheel(step.viaChild ? static_cast<Window &>(inner) : edit, step.delta);
        driver.pump();
        EXPECT_EQ(firstShown(), step.first) << step.what;
    }
    edit.replaceSelection("9");
    EXPECT_EQ(firstShown(), "7") << "typing shows the caret's line again";
}

// Without word wrap a line longer than the client scrolls sideways: the bar's range is the
// columns the widest line passes the client by, and its arrows, trough, thumb and the
// horizontal wheel move the text; moving the caret brings its column into sight.
TEST(RichEdit, WithoutWordWrapALongLineScrollsSideways)
{
    TestDriver driver;
    RichEdit edit(nullptr, 1);
    ASSERT_TRUE(edit.Create());
    // Courier New of 10 points: 8 pixels a column; ten columns wide.
    edit.moveWindow(0, 0, 10 * 8, 100);
    edit.setWordWrap(false);
    edit.setText("short\r\n0123456789ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(edit.wrapColumns(), 0);
    EXPECT_EQ(edit.lineCount(), 2);
    // 30 columns of 8 pixels, 2 of margin and a column for the caret, less 80 shown: 170
    // pixels, 22 columns (rounded up).
    EXPECT_EQ(edit.horizontalRange(), 22);
    EXPECT_EQ(edit.scrollBar(ScrollBarKind::horizontal).maximum, 22);
    // The long line's x as painted.
    const auto longLineX = [&] {
        for (const DrawCommand &command : driver.paintOf(edit))
            if (command.kind == DrawKind::text && command.text.rfind("0123", 0) == 0)
                return command.points[0].x;
        return -1000;
    };
    EXPECT_EQ(longLineX(), 2);
    struct Step {
        const char *what;
        int code; // a ScrollCode, or -1 for the horizontal wheel by `thumb`
        int thumb;
        int first; // the first column shown afterwards
    };
    const Step steps[] = {
        {"right arrow", scrollLineDown, 0, 1},
        {"trough right: a page of 9", scrollPageDown, 0, 10},
        {"thumb dragged", scrollThumbTrack, 20, 20},
        {"trough right, held at the end", scrollPageDown, 0, 22},
        {"left arrow", scrollLineUp, 0, 21},
        {"to the start", scrollTop, 0, 0},
        {"a wheel notch to the right: three columns", -1, -wheelDelta, 3},
        {"a notch to the left, held at the start", -1, 2 * wheelDelta, 0},
    };
    for (const Step &step : steps) {
        if (step.code < 0)
            driver.turnWheel(edit, step.thumb, {}, true);
        else
            driver.scrollBar(edit, ScrollBarKind::horizontal, step.code, step.thumb);
        driver.pump();
        EXPECT_EQ(edit.firstVisibleColumn(), step.first) << step.what;
        EXPECT_EQ(edit.scrollBar(ScrollBarKind::horizontal).position, step.first) << step.what;
        EXPECT_EQ(longLineX(), 2 - 8 * step.first) << step.what;
    }
    // The caret at the line's end shows its column; at the start the text comes back.
    edit.setSelection(edit.textLength(), -1);
    EXPECT_EQ(edit.firstVisibleColumn(), 22);
    edit.setSelection(0, 0);
    EXPECT_EQ(edit.firstVisibleColumn(), 0);
    // Typing past the edge widens the range and follows the caret.
    edit.setSelection(edit.textLength(), -1);
    ASSERT_TRUE(edit.replaceSelection("UVWXY"));
    EXPECT_EQ(edit.horizontalRange(), 27);
    EXPECT_EQ(edit.firstVisibleColumn(), 27);
    // Word wrap again: no bar, the line wraps at ten columns.
    edit.setWordWrap(true);
    EXPECT_EQ(edit.horizontalRange(), 0);
    EXPECT_EQ(edit.scrollBar(ScrollBarKind::horizontal).maximum, 0);
    EXPECT_EQ(edit.lineCount(), 5);
}

TEST(RichEdit, ReplacingTheSelectionKeepsTheLimitAndMarksTheChange)
{
    TestDriver driver;
    RichEdit edit(nullptr, 1);
    ASSERT_TRUE(edit.Create());
    edit.setText("ls\r\n");
    EXPECT_FALSE(edit.isModified());
    edit.setSelection(0, -1);
    EXPECT_EQ(edit.selection(), (Selection{0, 4}));
    edit.setSelection(2, 2);
    ASSERT_TRUE(edit.replaceSelection(" -l"));
    EXPECT_EQ(edit.text(), "ls -l\r\n");
    EXPECT_EQ(edit.caret(), 5);
    EXPECT_TRUE(edit.isModified());
    edit.setTextLimit(8);
    edit.setSelection(7, 7);
    EXPECT_FALSE(edit.replaceSelection("xy"));
    EXPECT_TRUE(edit.replaceSelection("x"));
    EXPECT_EQ(edit.textRange(5, 100), "\r\nx");

    CharFormat bold;
    bold.bold = true;
    edit.setSelection(0, 2);
    edit.setSelectionCharFormat(bold);
    EXPECT_TRUE(edit.charFormatAt(1).bold);
    EXPECT_FALSE(edit.charFormatAt(3).bold);
    edit.setTabStops({0, 300, 600});
    EXPECT_EQ(edit.tabStops().size(), 3u);
}

TEST(Clipboard, BlocksReadBackByteForByteAndEmptyingClearsAll)
{
    TestDriver driver;
    const std::string rich("{\\rtf1\\ansi x\\par}\0tail", 23);
    const std::string text("a\tb\r\n\0", 6);
    setClipboardData(clipboardRichTextFormat, rich);
    setClipboardData(clipboardTextFormat, text);
    EXPECT_EQ(clipboardData("Rich Text Format"), rich);
    EXPECT_EQ(clipboardData("Text"), text);
    EXPECT_EQ(driver.screen().clipboardFormats(),
              (std::vector<std::string>{"Rich Text Format", "Text"}));
    EXPECT_FALSE(clipboardHasFormat("Bitmap"));

    // The rich-edit pastes the plain text only, up to its zero.
    RichEdit edit(nullptr, 1);
    ASSERT_TRUE(edit.Create());
    EXPECT_TRUE(edit.pastePlainText());
    EXPECT_EQ(edit.text(), "a\tb\r\n");

    emptyClipboard();
    EXPECT_FALSE(clipboardHasFormat(clipboardRichTextFormat));
    EXPECT_FALSE(clipboardHasFormat(clipboardTextFormat));
    EXPECT_FALSE(edit.pastePlainText());
    edit.setSelection(0, 1);
    edit.copy();
    EXPECT_EQ(clipboardData(clipboardTextFormat), "a");
}

TEST(Scroller, StaysInRangeAndFollowsRequests)
{
    TestDriver driver;
    Window window(nullptr);
    ASSERT_TRUE(window.Create());
    window.moveWindow(0, 0, 200, 100);
    Scroller scroller(&window, 10, 20, 50, 40000);
    scroller.setPageSize();
    EXPECT_EQ(scroller.xPage, 20);
    EXPECT_EQ(scroller.yPage, 5);
    scroller.setRange(50, 40000);
    EXPECT_EQ(window.scrollBar(ScrollBarKind::vertical).maximum, 32767);
    scroller.verticalScroll(scrollPageDown, 0);
    EXPECT_EQ(scroller.yPosition(), 5);
    scroller.verticalScroll(scrollBottom, 0);
    EXPECT_EQ(scroller.yPosition(), 40000);
    EXPECT_EQ(window.scrollBar(ScrollBarKind::vertical).position, 32767);
    scroller.trackMode = false;
    scroller.verticalScroll(scrollThumbTrack, 7);
    EXPECT_EQ(scroller.yPosition(), 40000);
    scroller.scrollTo(-3, 12);
    EXPECT_EQ(scroller.xPosition(), 0);
    EXPECT_EQ(scroller.yPosition(), 12);
    scroller.setRange(10, 10);
    EXPECT_EQ(scroller.yPosition(), 10);
    scroller.horizontalScroll(scrollLineDown, 0);
    EXPECT_EQ(scroller.xPosition(), 1);
    // The wheel: three line steps a notch, toward the top for a turn away from
    // the user; parts of a notch add up to whole lines.
    scroller.setRange(10, 100);
    scroller.yLine = 2;
    scroller.scrollTo(0, 50);
    scroller.wheel(-wheelDelta);
    EXPECT_EQ(scroller.yPosition(), 56);
    scroller.wheel(2 * wheelDelta);
    EXPECT_EQ(scroller.yPosition(), 44);
    scroller.wheel(wheelDelta / 2);
    EXPECT_EQ(scroller.yPosition(), 42) << "half a notch is one line and a half";
    scroller.wheel(wheelDelta / 2);
    EXPECT_EQ(scroller.yPosition(), 38);
    scroller.wheel(100 * wheelDelta);
    EXPECT_EQ(scroller.yPosition(), 0);
}

} // namespace
} // namespace zolvin::platform
