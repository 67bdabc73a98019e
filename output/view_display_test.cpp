// view_display_test.cpp: tables and texts shown as text windows, and FREMEM's report.
#include "output/view_display.h"

#include "core/text/error_state.h"
#include "output/output_test_fixtures_internal.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

// Checks what displayView and the FREMEM command put on the screen: the newest text window is read
// back through lastWindow, and its kind, title and text are compared. The window text is expected
// to use bare line feeds, whatever line ends the source held.
class ViewDisplay : public OutputWorkfileTest {
protected:
    static const platform::TextWindow &lastWindow() { return *platform::textWindows().back(); }
};

TEST_F(ViewDisplay, TablesShowTheirTextFormAndTextsTheirLines)
{
    GridTable table(2, 1, 60);
    table.setTitle("T");
    table.setCStringWithFlags(0, 0, "ab", cellRightJustified);
    ASSERT_TRUE(displayView(table, "Table"));
    // W = 12: the title at (12 - 1) / 2 = 5; "ab" right in 6 characters.
    EXPECT_EQ(lastWindow().kind, "TABLE");
    EXPECT_EQ(lastWindow().text, "     T\n============\n    ab\n============\n");

    TextObject text;
    // The bytes mix three line ends, \r\n, a lone \r and \n\r. Each must come out as one line
    // feed, while the blanks after "four" stay.
    ASSERT_TRUE(text.assignBytes("one\r\ntwo\rthree\n\rfour  \r\n"));
    ASSERT_TRUE(displayView(text, "Text"));
    EXPECT_EQ(lastWindow().kind, "TEXT");
    EXPECT_EQ(lastWindow().text, "one\ntwo\nthree\nfour  \n");
    EXPECT_EQ(text.view(), "one\r\ntwo\rthree\n\rfour  \r\n"); // the text keeps its bytes
}

TEST_F(ViewDisplay, MemoryReportIsATextView)
{
    ASSERT_TRUE(run("FREMEM"));
    EXPECT_EQ(lastWindow().kind, "TEXT");
    EXPECT_EQ(lastWindow().title, "Memory");
    // rfind from position 0 asks only whether the text starts with these words.
    EXPECT_EQ(lastWindow().text.rfind("Total Address Space:", 0), 0u);
    EXPECT_EQ(lastWindow().text.find('\r'), std::string::npos);
    EXPECT_EQ(lastWindow().text.back(), '\n');
}

} // namespace
} // namespace zolvin
