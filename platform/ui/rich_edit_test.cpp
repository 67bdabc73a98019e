// rich_edit_test.cpp: the rich-edit model's lines and editing, the clipboard, and the scroller.
#include "platform/ui/rich_edit.h"
#include "platform/ui/scroller.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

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
}

} // namespace
} // namespace zolvin::platform
