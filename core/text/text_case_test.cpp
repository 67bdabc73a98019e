// text_case_test.cpp: ASCII case operations of vstring and the dialog, output and sheet flags.
#include "core/text/text_case.h"

#include "core/testing/text_testing.h"
#include "core/text/vstring.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

using text_testing::str;

// Every test starts and ends with the default flags (upper case everywhere).
class TextCaseTest : public ::testing::Test {
protected:
    void SetUp() override { textCaseFlags() = TextCaseFlags{}; }
    void TearDown() override { textCaseFlags() = TextCaseFlags{}; }
};

// In the second case the third quote is never closed, so the text after it counts as quoted to the
// end and "Gh" keeps its case in both directions.
TEST_F(TextCaseTest, CaseOutsideQuotesLeavesQuotedTextAndUtf8Alone)
{
    struct Case {
        const char *text;
        const char *upper;
        const char *lower;
    };
    const Case cases[] = {
        {"ls y \"a b\" c", "LS Y \"a b\" C", "ls y \"a b\" c"},
        {"Ab\"Cd\"Ef\"Gh", "AB\"Cd\"EF\"Gh", "ab\"Cd\"ef\"Gh"},
        {"caf\xC3\xA9 \xC3\x89", "CAF\xC3\xA9 \xC3\x89", "caf\xC3\xA9 \xC3\x89"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        vstring upper(c.text);
        EXPECT_EQ(str(upper.upperCaseOutsideQuotes()), c.upper) << c.text;
        vstring lower(c.text);
        EXPECT_EQ(str(lower.lowerCaseOutsideQuotes()), c.lower) << c.text;
    }
}

TEST_F(TextCaseTest, EachFlagDrivesItsOwnOperation)
{
    const char *const text = "Gdp_\xC3\xA9";
    struct Case {
        // Pointers to members let one loop pair each flag with the operation that should read it.
        bool TextCaseFlags::*flag;
        vstring &(vstring::*apply)();
    };
    const Case cases[] = {
        {&TextCaseFlags::dialogLowerCase, &vstring::toDialogCase},
        {&TextCaseFlags::outputLowerCase, &vstring::toOutputCase},
        {&TextCaseFlags::sheetLowerCase, &vstring::toSheetCase},
    };
    // Each operation runs three times on the same string: with every flag off, with its own flag
    // alone, and with every flag but its own. The last run would stay in lower case if the
    // operation read another flag.
    for (const Case &c : cases) {
        textCaseFlags() = TextCaseFlags{};
        vstring s(text);
        EXPECT_EQ(str((s.*c.apply)()), "GDP_\xC3\xA9");
        textCaseFlags().*c.flag = true;
        EXPECT_EQ(str((s.*c.apply)()), "gdp_\xC3\xA9");
        // Only the operation's own flag matters.
        textCaseFlags() = TextCaseFlags{true, true, true};
        textCaseFlags().*c.flag = false;
        EXPECT_EQ(str((s.*c.apply)()), "GDP_\xC3\xA9");
    }
}

TEST_F(TextCaseTest, CopyingOutInCase)
{
    const vstring s("Ab1");
    // Exactly three characters and the terminator, which the copying functions write as well.
    char buffer[4];
    EXPECT_STREQ(s.copyLowerCaseTo(buffer), "ab1");
    EXPECT_STREQ(s.copyInDialogCase(buffer), "AB1");
    textCaseFlags().dialogLowerCase = true;
    EXPECT_STREQ(s.copyInDialogCase(buffer), "ab1");
    // The case mapping was applied to the buffer, so the constant source keeps its mixed case.
    EXPECT_EQ(str(s), "Ab1");
    vstring assigned;
    EXPECT_EQ(str(assigned.assignUpperCase("x\xC3\xA9y")), "X\xC3\xA9Y");
}

} // namespace
} // namespace zolvin
