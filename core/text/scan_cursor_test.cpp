// scan_cursor_test.cpp: the quote and bracket rule, and the top-level searches and splits.
#include "core/text/scan_cursor.h"

#include "core/text/text_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

constexpr std::size_t none = std::string_view::npos;

// The state at each character as one letter: t at the top level, g inside a
// group, q inside quotes; '!' where the step reports an unmatched bracket.
std::string statesOf(std::string_view text, BracketKind brackets)
{
    std::string states;
    for (ScanCursor scan(text, 0, brackets); !scan.atEnd();) {
        const char state = scan.quoted() ? 'q' : scan.depth() > 0 ? 'g' : 't';
        states += scan.advance() == ScanStepKind::unmatchedClose ? '!' : state;
    }
    return states;
}

TEST(ScanCursor, FollowsQuotesNestingAndUnbalancedInput)
{
    struct Case {
        const char *text;
        BracketKind brackets;
        const char *states;
        bool quotedAtEnd;
        int depthAtEnd;
    };
    constexpr BracketKind round = BracketKind::parentheses;
    constexpr BracketKind both = BracketKind::parenthesesAndBrackets;
    const Case cases[] = {
        {"a b", round, "ttt", false, 0},
        {"f(a,(b))c", round, "ttggggggt", false, 0},
        {"\"a(b\" c", round, "tqqqqtt", false, 0},   // a '(' in quotes opens nothing
        {"(\"x)\" y)", round, "tgqqqggg", false, 0}, // nor does a ')' close
        {"\"a\"\"b\"", round, "tqqtqq", false, 0},   // "" ends one text and begins the next
        {"a)b(c", round, "t!ttg", false, 1},         // the text after a stray ')' is top level
        {"))", round, "!!", false, 0},               // and the depth never drops below 0
        {"(a\"b)", round, "tggqq", true, 1},         // an open quote hides the ')'
        {"x[1]", round, "tttt", false, 0},           // brackets count only when asked
        {"x[(1])y", both, "ttggggt", false, 0},      // one nesting for both kinds
        {"a]", both, "t!", false, 0},
        {"", round, "", false, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(statesOf(c.text, c.brackets), c.states) << c.text;
        ScanCursor scan(c.text, 0, c.brackets);
        scan.advanceTo(std::string_view(c.text).size());
        EXPECT_EQ(scan.quoted(), c.quotedAtEnd) << c.text;
        EXPECT_EQ(scan.depth(), c.depthAtEnd) << c.text;
        EXPECT_EQ(scan.advance(), ScanStepKind::plain) << c.text; // no move at the end
    }
}

TEST(ScanCursor, StepsSayWhatEachCharacterDid)
{
    ScanCursor scan("(\"a\"))", 0);
    const ScanStepKind expected[] = {ScanStepKind::groupOpened, ScanStepKind::quoteOpened,
                                     ScanStepKind::plain,       ScanStepKind::quoteClosed,
                                     ScanStepKind::groupClosed, ScanStepKind::unmatchedClose};
    for (const ScanStepKind step : expected)
        EXPECT_EQ(scan.advance(), step) << scan.position();
    EXPECT_TRUE(scan.atEnd());
    EXPECT_EQ(scan.current(), '\0');
    EXPECT_EQ(ScanCursor("ab", 7).position(), 2u); // a start beyond the text is its end
}

TEST(ScanCursor, SplitsAtTheTopLevel)
{
    using Pieces = std::vector<std::string_view>;
    struct Case {
        const char *text;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a,(b,c),\"d,e\"", {"a", "(b,c)", "\"d,e\""}},
        {"f(g(1,2),3),x", {"f(g(1,2),3)", "x"}},
        {"a,,b,", {"a", "", "b", ""}},
        {"", {""}},
        {"a),b", {"a)", "b"}},  // a stray ')' leaves the next comma at the top level
        {"a(b,c", {"a(b,c"}},   // an open group keeps the rest whole
        {"a\"b,c", {"a\"b,c"}}, // and so does an open quote
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitTopLevel(c.text, ','), c.pieces) << c.text;

    const Case words[] = {
        {"f(a, b) \"c d\"\tx", {"f(a, b)", "\"c d\"", "x"}},
        {"  a   b  ", {"a", "b"}},
        {"a) b (c d", {"a)", "b", "(c d"}},
        {"", {}},
    };
    for (const Case &c : words)
        EXPECT_EQ(topLevelWords(c.text), c.pieces) << c.text;
}

TEST(ScanCursor, FindsGroupsAndCharacters)
{
    struct Case {
        std::size_t found;
        std::size_t expected;
        const char *what;
    };
    const Case cases[] = {
        {groupEnd("(a(b)c)d", 0), 7, "nested group"},
        {groupEnd("(\")\")x", 0), 5, "')' in quotes"},
        {groupEnd("(a(b)", 0), none, "never closes"},
        {groupEnd("a(b)", 0), none, "no '(' there"},
        {groupEnd("[a(b]c)", 0, BracketKind::parenthesesAndBrackets), 7, "mixed kinds"},
        {groupStart("X(1, (2))", 8), 1, "backwards"},
        {groupStart("F(\"(\")", 5), 1, "'(' in quotes"},
        {groupStart("a)", 1), none, "no '('"},
        {groupStart("a(b", 2), none, "no ')' there"},
        {findOutsideQuotes("x = \"it's\" 'note", '\''), 11, "apostrophe after quotes"},
        {findOutsideQuotes("f('a) \"'\"", '\''), 2, "any depth"},
        {findOutsideQuotes("\"'\"", '\''), none, "only inside quotes"},
        {findTopLevel("f(a=1)=\"=\"=2", '='), 6, "first top-level ="},
        {findTopLevel("f(a=1)=\"=\"=2", '=', 7), 10, "from a top-level position"},
        {findTopLevel("(a=1", '='), none, "open group"},
        {findTopLevel("a)=1", '='), 2, "after a stray ')'"},
        {findLastTopLevel("A.B(C.D).E", '.', 10), 8, "last dot outside"},
        {findLastTopLevel("A.B(C.D).E", '.', 8), 1, "before a found dot"},
        {findLastTopLevel("A.\"x.y\"", '.', 7), 1, "dot in quotes"},
        {findLastTopLevel("A.B(C", '.', 5), 1, "stray '(' read backwards"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST(ScanCursor, EditsOnlyOutsideQuotes)
{
    auto isSpace = [](char c) { return c == ' '; };
    EXPECT_EQ(withoutBlanksOutsideQuotes("( a , \" b c \" )", isSpace), "(a,\" b c \")");
    EXPECT_EQ(withoutBlanksOutsideQuotes("\"open  quote", isSpace), "\"open  quote");

    std::string text = "ls \"Keep Me\" log(x) \"";
    mapOutsideQuotes(text, asciiUpper);
    EXPECT_EQ(text, "LS \"Keep Me\" LOG(X) \"");
    std::string quoteMapped = "a\"b\"c";
    mapOutsideQuotes(quoteMapped, [](char) { return '*'; }); // the quotes themselves stay
    EXPECT_EQ(quoteMapped, "*\"b\"*");
}

} // namespace
} // namespace zolvin
