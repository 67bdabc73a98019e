// string_tools_test.cpp: character classes, object-name repair, name predicates and builders.
#include "core/testing/text_testing.h"
#include "core/text/string_tools.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

using text_testing::str;

// Runs the in-place repair on a string of its own and returns the result as a standard string for
// comparison.
std::string legalName(const char *text)
{
    vstring name(text);
    makeLegalObjectName(name);
    return str(name);
}

// Restores the default name maker whatever a test installed.
class MakeLegalObjectNameTest : public ::testing::Test {
protected:
    // The maker is a single pointer shared by the whole program, so one left behind by a test
    // would change the names that later tests expect.
    void SetUp() override { setUniqueNameMaker(nullptr); }
    void TearDown() override { setUniqueNameMaker(nullptr); }
};

// The cases sit at the edges of the classes: 0x1F is still a blank, 0x7F is not. Bytes from 0x80
// up are negative where char is signed, so they would pass as blanks if isBlankChar compared them
// without its cast.
TEST(StringTools, BlanksAreControlCharactersAndSpaceOnlyAndNamesAreUpperCaseAscii)
{
    struct Case {
        // Unsigned, so that values such as 0xE9 can stand in the braces below; narrowing them to a
        // signed char there would not compile.
        unsigned char c;
        bool blank;
        bool name;
    };
    const Case cases[] = {
        {' ', true, false},   {'\t', true, false},  {0x1F, true, false},  {0x7F, false, false},
        {0x80, false, false}, {0xA0, false, false}, {0xE9, false, false}, {0xFF, false, false},
        {'A', false, true},   {'Z', false, true},   {'a', false, false},  {'0', false, true},
        {'_', false, true},   {'$', false, true},   {'.', false, false},  {'@', false, false},
    };
    for (const Case &c : cases) {
        // The byte is printed as a number because many of these characters cannot be seen in a
        // failure message.
        EXPECT_EQ(isBlankChar(static_cast<char>(c.c)), c.blank) << int(c.c);
        EXPECT_EQ(isNameChar(static_cast<char>(c.c)), c.name) << int(c.c);
    }
}

// With no maker installed the counter is 01 whenever the repair altered the text, so the suffix in
// each expected name also shows whether the text counted as changed.
TEST_F(MakeLegalObjectNameTest, RepairsTextAgainstAnEmptyNameSet)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    // "12.5" is no integer because of its point, so it gets no NUM: '1' may not come first and '.'
    // is illegal, which gives _2_5 and then _2_501. In the UTF-8 case four bytes become four '_'.
    // Its literal is split because an 'e' straight after \x9F would be read as one more hex digit.
    const Case cases[] = {
        {" 12 ", "NUM1201"},
        {"a-b", "A_B01"},
        {"gdp", "GDP"},
        {" gdp ", "GDP"},
        {"X_1$", "X_1$"},
        {"_x", "_X"},
        {"1ABC", "_ABC01"},
        {"-5", "NUM_501"},
        {"+7", "NUM_701"},
        {"", "VAR01"},
        {"   ", "VAR01"},
        {"$A", "_A01"},
        {"a b", "A_B01"},
        {"12.5", "_2_501"},
        // Each byte of a UTF-8 character is not a letter: "ö" gives two '_'.
        {"gr\xC3\xB6\xC3\x9F"
         "e",
         "GR____E01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(legalName(c.text), c.expected) << '"' << c.text << '"';
}

// A workfile that holds NUM1201 and A_B01 already: the next counter is free.
vstring uniqueNameAfterOne(const vstring &base)
{
    vstring name = base.isEmpty() ? vstring("VAR") : base;
    name.appendCString("02");
    return name;
}

TEST_F(MakeLegalObjectNameTest, AsksTheInstalledMakerOnlyWhenTheTextChanged)
{
    setUniqueNameMaker(uniqueNameAfterOne);
    EXPECT_EQ(legalName(" 12 "), "NUM1202");
    EXPECT_EQ(legalName("a-b"), "A_B02");
    EXPECT_EQ(legalName(""), "VAR02");
    // Upper-casing alone never reaches the maker, so no 02 is added although one is installed.
    EXPECT_EQ(legalName("gdp"), "GDP");
    setUniqueNameMaker(nullptr);
    EXPECT_EQ(legalName("a-b"), "A_B01");
}

// The string is left alone when nothing but name characters remain after trimming and removing one
// trailing group. "gdp" is enclosed because lower-case letters are not name characters. "(A)+(B)"
// loses only "(B)", and the rest, "(A)+", still holds other characters.
TEST(StringTools, ParenthesizeUnlessName)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"GDP", "GDP"},
        {" GDP ", " GDP "},
        {"X(1, 2)", "X(1, 2)"},
        {"GDP(-1)", "GDP(-1)"},
        {"A+B", "(A+B)"},
        {"gdp", "(gdp)"},
        {"LOG(X)*2", "(LOG(X)*2)"},
        {"(A)+(B)", "((A)+(B))"},
        {"", ""},
        // A text that is one trailing group strips to nothing: already enclosed.
        {"(A+B)", "(A+B)"},
    };
    for (const Case &c : cases) {
        vstring s(c.text);
        EXPECT_EQ(str(s.parenthesizeUnlessName()), c.expected) << '"' << c.text << '"';
    }
}

// A text without a matching pair at its end keeps its characters, as "X)" and "X(1" show.
// "F(G(1))" is cut at the outer parenthesis, not the inner one.
TEST(StringTools, StripArgumentsCutsATrailingBalancedGroup)
{
    struct Case {
        const char *text;
        const char *expected;
    };
    const Case cases[] = {
        {"X(1, 2)", "X"},  {" X(1) ", "X"},
        {"F(G(1))", "F"},  {"A(1)(2)", "A(1)"},
        {"X", "X"},        {"X)", "X)"},
        {"X(1", "X(1"},    {"(A)", ""},
        {"", ""},          {"L(\xE2\x82\xAC)", "L"},
        {"X(\")\")", "X"}, {"F(\"(\", 2)", "F"}, // parentheses in quotes do not count
    };
    for (const Case &c : cases) {
        vstring s(c.text);
        EXPECT_EQ(str(s.stripArguments()), c.expected) << '"' << c.text << '"';
    }
}

// The first group must span the text apart from blanks around it: "(A))" fails on the extra
// parenthesis and "A(B)" on the character before the group. An empty pair counts as a group.
TEST(StringTools, IsParenthesizedGroup)
{
    struct Case {
        const char *text;
        bool expected;
    };
    const Case cases[] = {
        {"(A+B)", true},   {"  (A*(B+C)) ", true}, {"(A)+(B)", false},
        {"(A", false},     {"A(B)", false},        {"", false},
        {"()", true},      {"(A))", false},        {"(\")\")", true},
        {"(\"(\"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(vstring(c.text).isParenthesizedGroup(), c.expected) << '"' << c.text << '"';
}

TEST(StringTools, Builders)
{
    EXPECT_EQ(str(makeBlanks(3)), "   ");
    EXPECT_TRUE(makeBlanks(0).isEmpty());
    EXPECT_TRUE(makeBlanks(-2).isEmpty());
    EXPECT_EQ(str(repeatChar('-', 4)), "----");
    EXPECT_TRUE(repeatChar('-', -1).isEmpty());
    // A zero character would end the text at once, so the result is empty whatever the count.
    EXPECT_TRUE(repeatChar('\0', 3).isEmpty());
    EXPECT_EQ(str(joinStrings(vstring("A"), vstring("B"))), "AB");
    EXPECT_EQ(str(joinTextAndString("A", vstring("B"))), "AB");
    EXPECT_EQ(str(joinTextAndString(nullptr, vstring("B"))), "B");
    EXPECT_EQ(str(joinStringAndText(vstring("A"), nullptr)), "A");
    EXPECT_EQ(str(joinStringAndChar(vstring("A"), '!')), "A!");
    // Results are values: many chained results stay valid at once.
    vstring parts[200];
    // The temporary from std::to_string lives until the end of this statement, so each part must
    // hold its own copy of the digits.
    for (int index = 0; index < 200; ++index)
        parts[index] = joinStringAndText(vstring("P"), std::to_string(index).c_str());
    EXPECT_EQ(str(parts[0]), "P0");
    EXPECT_EQ(str(parts[96]), "P96");
}

} // namespace
} // namespace zolvin
