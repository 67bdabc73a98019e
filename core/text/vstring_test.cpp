// vstring_test.cpp: storage, search, substrings, blanks, editing and collation of vstring.
#include "core/testing/text_testing.h"
#include "core/text/vstring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace zolvin {
namespace {

using text_testing::str;

// 13 bytes: the blank is at 0-based index 7, the parentheses are at 8 and 12, and the euro sign
// takes 9 to 11. The literal is split so that the 'e' is not read as part of the hex escape.
const char *const utf8Label = "Gr\xC3\xB6\xC3\x9F"
                              "e (\xE2\x82\xAC)"; // "Größe (€)"

TEST(Vstring, EmptyOrNullTextFreesTheBlockAndReadsAsTheSharedEmptyText)
{
    vstring s("GDP");
    const char *const nullText = nullptr;
    struct Case {
        const char *what;
        void (*empty)(vstring &, const char *);
    };
    // Each row empties the string in its own way. The lambdas capture nothing, so they convert to
    // plain function pointers; the null text comes in as their second argument.
    const Case cases[] = {
        {"assignCString(\"\")", [](vstring &t, const char *) { t.assignCString(""); }},
        {"assignCString(null)", [](vstring &t, const char *n) { t.assignCString(n); }},
        {"operator=(null)", [](vstring &t, const char *n) { t = n; }},
        {"assign(empty)", [](vstring &t, const char *) { t.assign(vstring()); }},
        {"assignSubstring n=0", [](vstring &t, const char *) { t.assignSubstring(t, 0, 0); }},
        {"allocate(0)", [](vstring &t, const char *) { t.allocate(0); }},
        {"clear", [](vstring &t, const char *) { t.clear(); }},
    };
    for (const Case &c : cases) {
        // Refilled on each pass, so that every row starts from a string that holds a block.
        s = "GDP";
        c.empty(s, nullText);
        EXPECT_TRUE(s.isEmpty()) << c.what;
        EXPECT_EQ(s.length(), 0) << c.what;
        // Compares addresses, not characters: an empty string must answer the one shared text. The
        // next check compares the characters.
        EXPECT_EQ(s.text(), vstring::emptyText()) << c.what;
        EXPECT_STREQ(s.text(), "") << c.what;
    }
    EXPECT_TRUE(vstring(nullText).isEmpty());
    EXPECT_TRUE(vstring("abc", 0).isEmpty());
    EXPECT_TRUE(vstring(nullText, 5).isEmpty());
}

TEST(Vstring, CopiesOwnTheirTextAndOutsideZerosCutTheText)
{
    vstring a("ABC");
    vstring b(a);
    // Writes straight into b's block; if the two strings shared it, a would change too.
    b.chars()[0] = 'X';
    EXPECT_EQ(str(a), "ABC");
    EXPECT_NE(a.text(), b.text());
    // Self-assignment keeps the text (assigned through a reference, which the compiler does not
    // take for a mistake).
    const vstring &same = a;
    // An assignment that freed the old block before copying would lose the text here, as source
    // and target are the same.
    a = same;
    EXPECT_EQ(str(a), "ABC");
    // A zero byte cannot live inside a text: the length would disagree with text().
    EXPECT_EQ(vstring("AB\0CD", 5).length(), 2);
    // The length is given because a view made from the bare literal would already stop at the zero
    // byte, and the cut in vstring would go untested.
    EXPECT_EQ(vstring(std::string_view("AB\0CD", 5)).length(), 2);
    vstring joined("X");
    joined.appendText(std::string_view("Y\0Z", 3));
    EXPECT_EQ(str(joined), "XY");
    EXPECT_EQ(vstring("ABCDEF", 3).length(), 3);
}

TEST(Vstring, TakeFromSwapAndAllocateMoveBlocksWithoutCopying)
{
    vstring a("ONE");
    vstring b("TWO");
    // Kept to follow the block by its address: it must turn up in b after takeFrom and back in a
    // after the swap, which a copy of the characters would not show.
    const char *const blockOfA = a.text();
    b.takeFrom(a);
    EXPECT_EQ(b.text(), blockOfA);
    EXPECT_TRUE(a.isEmpty());
    a.swap(b);
    EXPECT_EQ(a.text(), blockOfA);
    EXPECT_TRUE(b.isEmpty());
    // Exactly three characters are written and no terminator, because allocate has already placed
    // it after them.
    char *p = b.allocate(3);
    ASSERT_NE(p, nullptr);
    p[0] = 'x';
    p[1] = 'y';
    p[2] = 'z';
    EXPECT_EQ(str(b), "xyz");
    EXPECT_EQ(b.length(), 3);
}

TEST(Vstring, AssignSubstringAndIndexAccessClampToTheText)
{
    const vstring source("ABCDE");
    struct Case {
        int offset;
        int n;
        const char *expected;
    };
    // {-2, 3} gives "ABC": the negative offset becomes 0 and n stays 3, so it is not shortened by
    // the part before the text. {3, 10} is cut at the end and gives "DE".
    const Case cases[] = {
        {0, 5, "ABCDE"}, {1, 2, "BC"},   {3, 10, "DE"}, {5, 1, ""},
        {9, 2, ""},      {-2, 3, "ABC"}, {2, -1, ""},
    };
    for (const Case &c : cases) {
        vstring s;
        s.assignSubstring(source, c.offset, c.n);
        EXPECT_EQ(str(s), c.expected) << "offset " << c.offset << " n " << c.n;
    }
    vstring self("ABCDE");
    // Source and target are one string, so the characters must be copied before the old block is
    // freed.
    self.assignSubstring(self, 1, 3);
    EXPECT_EQ(str(self), "BCD");
    EXPECT_EQ(source[0], 'A');
    EXPECT_EQ(source[4], 'E');
    // Index 5 equals the length and is already outside. For the empty string every index is
    // outside, so its null block pointer is never followed.
    EXPECT_EQ(source[5], '\0');
    EXPECT_EQ(source[-1], '\0');
    EXPECT_EQ(vstring()[0], '\0');
}

TEST(Vstring, LeftRightAndMidClampToTheText)
{
    const vstring s("ABCDE");
    struct Case {
        const char *what;
        vstring result;
        const char *expected;
    };
    // A negative count means the whole text for left but nothing for right and mid. A start below
    // 1 does not use up any of the count: mid(-7, 2) gives "AB", as mid(1, 2) does. mid(2) runs
    // with a count of INT_MAX, so start + count would overflow an int; the count has to be held
    // against what is left of the text.
    const Case cases[] = {
        {"left(-1)", s.left(-1), "ABCDE"},
        {"left(0)", s.left(0), ""},
        {"left(2)", s.left(2), "AB"},
        {"left(5)", s.left(5), "ABCDE"},
        {"left(99)", s.left(99), "ABCDE"},
        {"right(-1)", s.right(-1), ""},
        {"right(0)", s.right(0), ""},
        {"right(2)", s.right(2), "DE"},
        {"right(15)", s.right(15), "ABCDE"},
        {"mid(0,2)", s.mid(0, 2), "AB"},
        {"mid(1,2)", s.mid(1, 2), "AB"},
        {"mid(-7,2)", s.mid(-7, 2), "AB"},
        {"mid(4,10)", s.mid(4, 10), "DE"},
        {"mid(6,1)", s.mid(6, 1), ""},
        {"mid(2)", s.mid(2), "BCDE"},
        {"mid(2,-1)", s.mid(2, -1), ""},
        {"mid(2,0)", s.mid(2, 0), ""},
        {"empty.left(3)", vstring().left(3), ""},
        {"empty.mid(1,1)", vstring().mid(1, 1), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(c.result), c.expected) << c.what;
}

TEST(Vstring, LeftAtBlankCutsBeforeTheLastBlankAtOrBeforeTheIndex)
{
    const vstring s("ONE TWO THREE");
    struct Case {
        int n;
        const char *expected;
    };
    // The blanks are at indexes 3 and 7 and the length is 13. Index 7 is itself a blank and
    // counts, giving "ONE TWO"; from 6 the search goes back to 3 and gives "ONE"; from 2 there is
    // no blank left, so the result is empty. At 13 nothing needs cutting.
    const Case cases[] = {
        {-1, "ONE TWO THREE"},
        {13, "ONE TWO THREE"},
        {12, "ONE TWO"},
        {7, "ONE TWO"},
        {6, "ONE"},
        {3, "ONE"},
        {2, ""},
        {0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(s.leftAtBlank(c.n)), c.expected) << "n " << c.n;
}

TEST(Vstring, FindCountsOverlappingOccurrences)
{
    const vstring s("aaa");
    struct Case {
        const char *pattern;
        int n;
        int expected;
    };
    // "aa" starts at positions 1 and 2 of "aaa", and the second match shares the middle letter
    // with the first. A third search finds nothing and gives 0.
    const Case cases[] = {
        {"aa", 1, 1}, {"aa", 2, 2}, {"aa", 3, 0}, {"aa", 0, 0},    {"aa", -1, 0},
        {"a", 3, 3},  {"b", 1, 0},  {"", 1, 0},   {nullptr, 1, 0}, {"aaaa", 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.find(c.pattern, c.n), c.expected)
            << (c.pattern ? c.pattern : "null") << " n " << c.n;
    // The commas are at positions 2, 4 and 5, so the third one is also the last.
    const vstring t("A,B,,C");
    EXPECT_EQ(t.findChar(','), 2);
    EXPECT_EQ(t.findLastChar(','), 5);
    EXPECT_EQ(t.findNthChar(',', 3), 5);
    EXPECT_EQ(t.findNthChar(',', 4), 0);
    EXPECT_EQ(t.findNthChar(',', 0), 0);
    EXPECT_EQ(t.findChar('X'), 0);
    EXPECT_EQ(t.findLastChar('X'), 0);
    // The terminator is not part of the text, so a search for the zero character must not answer
    // its position.
    EXPECT_EQ(t.findChar('\0'), 0);
}

TEST(Vstring, TrimmingRemovesControlCharactersAndSpacesOnly)
{
    struct Case {
        const char *text;
        const char *trimmed;
        const char *left;
        const char *right;
        const char *noBlanks;
    };
    // The blank inside "A B" survives all three trims and goes only with removeBlanks. The last
    // two rows need bytes compared as unsigned: as a signed char 0xC3 is negative and would pass
    // for a blank. The bytes C2 A0 are a no-break space in UTF-8 and stay as well.
    const Case cases[] = {
        {"  A B \t", "A B", "A B \t", "  A B", "AB"},
        {"AB", "AB", "AB", "AB", "AB"},
        {"  ", "", "", "", ""},
        {"", "", "", "", ""},
        {"\r\nX\x01", "X", "X\x01", "\r\nX", "X"},
        // UTF-8 bytes (0x80-0xFF) are parts of characters, never blanks.
        {" caf\xC3\xA9 ", "caf\xC3\xA9", "caf\xC3\xA9 ", " caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xC2\xA0X\xE9", "\xC2\xA0X\xE9", "\xC2\xA0X\xE9", "\xC2\xA0X\xE9", "\xC2\xA0X\xE9"},
    };
    for (const Case &c : cases) {
        const vstring s(c.text);
        EXPECT_EQ(str(s.trimmed()), c.trimmed) << '"' << c.text << '"';
        EXPECT_EQ(str(s.trimmedLeft()), c.left) << '"' << c.text << '"';
        EXPECT_EQ(str(s.trimmedRight()), c.right) << '"' << c.text << '"';
        // trim and removeBlanks change the string itself, so each gets a fresh one, while the
        // three calls above return new texts and can share s.
        vstring inPlace(c.text);
        EXPECT_EQ(str(inPlace.trim()), c.trimmed) << '"' << c.text << '"';
        vstring stripped(c.text);
        EXPECT_EQ(str(stripped.removeBlanks()), c.noBlanks) << '"' << c.text << '"';
    }
    vstring tabs("A\tB\t");
    EXPECT_EQ(str(tabs.tabsToBlanks()), "A B ");
}

TEST(Vstring, Utf8LabelSurvivesTrimmingAndSplittingUnchanged)
{
    const std::string label = utf8Label;
    EXPECT_EQ(str(vstring(("  " + label + "\t").c_str()).trimmed()), label);
    // The blanks around '=' and at the end are trimmed away, but the one inside the label must
    // stay.
    const vstring assignment(("LABEL = " + label + " ").c_str());
    EXPECT_EQ(str(assignment.textAfterEquals()), label);
    EXPECT_EQ(str(assignment.textBeforeEquals()), "LABEL");
    // "Größe (€)": the blank is byte 7 ("Gr" + 2 + 2 + "e"), so the cut leaves "Größe".
    const vstring s(label.c_str());
    // Index 8 is the '(', so the search goes back to the blank at 7 and keeps the 7 bytes before
    // it.
    EXPECT_EQ(str(s.leftAtBlank(8)), label.substr(0, 7));
    // mid counts from 1 and substr from 0, so position 9 is offset 8, the '('.
    EXPECT_EQ(str(s.mid(9)), label.substr(8));
    // The blank before the '(' stays: 8 bytes, then the three of the euro sign.
    EXPECT_EQ(str(s.withoutParentheses()), label.substr(0, 8) + "\xE2\x82\xAC");
}

TEST(Vstring, TextAroundTheFirstEqualsSign)
{
    struct Case {
        const char *text;
        const char *before;
        const char *after;
    };
    // Only the first '=' splits, so "A=B=C" leaves "B=C" after it. An empty result does not tell a
    // missing '=' from an empty side: "AB" and "=X" both give an empty text before it.
    const Case cases[] = {
        {" A = B ", "A", "B"}, {"A=B=C", "A", "B=C"}, {"AB", "", ""},
        {"=X", "", "X"},       {"X=", "X", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(str(vstring(c.text).textBeforeEquals()), c.before) << c.text;
        EXPECT_EQ(str(vstring(c.text).textAfterEquals()), c.after) << c.text;
    }
}

TEST(Vstring, AppendingJoinsTextsIncludingItself)
{
    vstring s("AB");
    // The string is its own source, so its characters must be read before the old block goes.
    s.append(s);
    EXPECT_EQ(str(s), "ABAB");
    // The zero character and the null text add nothing, so the length grows from 4 to 6 only.
    s.appendChar('\0').appendChar('C').appendCString(nullptr).appendCString("D");
    EXPECT_EQ(str(s), "ABABCD");
    EXPECT_EQ(s.length(), 6);
    vstring index("X");
    EXPECT_EQ(str(index.appendIndex(-3)), "X(-3)");
    vstring pair("M");
    EXPECT_EQ(str(pair.appendIndexPair(2, 10)), "M(2,10)");
    // The first + joins a vstring and a C text, the second two vstrings. One operand of each + has
    // to be a vstring, as two bare C texts cannot be added.
    EXPECT_EQ(str(vstring("A") + "B" + vstring("C")), "ABC");
    EXPECT_EQ(str("A" + vstring("B")), "AB");
}

TEST(Vstring, ReplaceScansLeftToRightWithoutRescanningTheReplacement)
{
    struct Case {
        const char *text;
        const char *pattern;
        const char *replacement;
        bool firstOnly;
        const char *expected;
    };
    // Unlike find, replace does not count overlaps: in "aaa" the match takes the first two
    // letters, the scan goes on at the third, and a lone "a" is left, giving "ba".
    const Case cases[] = {
        {"A+B+C", "+", "-", false, "A-B-C"}, {"A+B+C", "+", "-", true, "A-B+C"},
        {"aaaa", "aa", "b", false, "bb"},    {"aaa", "aa", "b", false, "ba"},
        {"X", "X", "XX", false, "XX"},     // the replacement is not searched again
        {"abc", "ABC", "x", false, "abc"}, // case-sensitive
        {"abc", "", "x", false, "abc"},    // empty pattern: unchanged
        {"abc", "b", "", false, "ac"},       {"", "a", "b", false, ""},
    };
    for (const Case &c : cases) {
        vstring s(c.text);
        s.replace(vstring(c.pattern), vstring(c.replacement), c.firstOnly);
        EXPECT_EQ(str(s), c.expected) << c.text << " " << c.pattern << "->" << c.replacement;
    }
}

TEST(Vstring, ReplaceKeepsTextLongerThanAnyFixedBuffer)
{
    // 1,000,000 bytes of "ab" pairs, past the 786,432 a fixed buffer would hold.
    std::string text;
    for (int pair = 0; pair < 500000; ++pair)
        text += "ab";
    vstring s(text.c_str());
    s.replace(vstring("b"), vstring("XY"));
    // Each of the 500,000 one-byte matches adds one byte to the 1,000,000.
    ASSERT_EQ(s.length(), 1500000); // 500,000 pairs become "aXY"
    EXPECT_EQ(str(s.right(6)), "aXYaXY");
}

TEST(Vstring, ReplaceWordReplacesTheFirstWholeWord)
{
    struct Case {
        const char *text;
        const char *word;
        const char *replacement;
        bool replaced;
        const char *expected;
    };
    // A match that touches a name character is passed over and the search goes on: in "X_1 X" the
    // '_' rules out the first X, and in "$X X$ X" the '$' rules out two. In "ABAB AB" each half of
    // the first word touches the other, so only the last AB is replaced. The GDP row puts the word
    // back as a whole word inside its replacement, so a caller looping until false would never
    // finish with it.
    const Case cases[] = {
        {"AX X", "X", "Y", true, "AX Y"},
        {"X_1 X", "X", "Y", true, "X_1 Y"},
        {"X+X", "X", "Y", true, "Y+X"},
        {"$X X$ X", "X", "Y", true, "$X X$ Y"},
        {"X9", "X", "Y", false, "X9"},
        {"GDP(-1)", "GDP", "LOG(GDP)", true, "LOG(GDP)(-1)"},
        {"ABAB AB", "AB", "Z", true, "ABAB Z"},
        {"A.B+A.B", "A.B", "C", true, "C+A.B"},
        {"X", "", "Y", false, "X"},
        {"", "X", "Y", false, ""},
    };
    for (const Case &c : cases) {
        vstring s(c.text);
        EXPECT_EQ(s.replaceWord(vstring(c.word), vstring(c.replacement)), c.replaced) << c.text;
        EXPECT_EQ(str(s), c.expected) << c.text;
    }
    vstring all("X*X+X1");
    // Ends after two replacements, because "Y" does not bring the word back and the X of "X1" is
    // followed by a name character.
    while (all.replaceWord(vstring("X"), vstring("Y")))
        ;
    EXPECT_EQ(str(all), "Y*Y+X1");
}

TEST(Vstring, QuoteAndUnquote)
{
    struct Case {
        const char *text;
        const char *unquoted;
    };
    // A lone quote both begins and ends its text, which is why the length must be at least 2. Of
    // two pairs only the outer one goes.
    const Case cases[] = {
        {"\"A B\"", "A B"}, {"\"\"", ""},           {"\"", "\""}, {"\"A", "\"A"},
        {"A\"", "A\""},     {"\"\"A\"\"", "\"A\""}, {"", ""},
    };
    for (const Case &c : cases) {
        vstring s(c.text);
        EXPECT_EQ(str(s.unquote()), c.unquoted) << c.text;
    }
    vstring q("A");
    EXPECT_EQ(str(q.quote()), "\"A\"");
    vstring e;
    EXPECT_EQ(str(e.quote()), "\"\"");
}

TEST(Vstring, CopyingOutAndOverwriting)
{
    const vstring s("ABC");
    char buffer[8] = "zzzzzzz";
    EXPECT_STREQ(s.copyTo(buffer), "ABC");
    // Fills seven of the eight bytes, so the zero at the end stays and the buffer is still a C
    // text.
    std::fill(buffer, buffer + 7, 'z');
    s.copyCharsTo(buffer, true);
    // Reads four bytes by count: the 'z' after "ABC" shows that no terminator was written.
    EXPECT_EQ(std::string(buffer, 4), "ABCz");
    s.copyCharsTo(buffer, false);
    EXPECT_STREQ(buffer, "ABC");
    struct Case {
        const char *source;
        int offset;
        const char *expected;
        int endOffset;
    };
    // "xyz" at 3 has room for two characters, so the z is dropped and the end is 5. Offset -2
    // becomes 0 and both characters are still written. Offsets 5 and 99 end up at the length,
    // where nothing is written.
    const Case cases[] = {
        {"xy", 1, "AxyDE", 3},  {"xyz", 3, "ABCxy", 5}, {"x", 5, "ABCDE", 5},
        {"xy", -2, "xyCDE", 2}, {"x", 99, "ABCDE", 5},
    };
    for (const Case &c : cases) {
        vstring target("ABCDE");
        const char *end = target.overwriteAt(vstring(c.source), c.offset);
        EXPECT_EQ(str(target), c.expected) << c.source << " at " << c.offset;
        EXPECT_EQ(end - target.text(), c.endOffset) << c.source << " at " << c.offset;
    }
}

TEST(CompareText, UnderscoreAndBracketsSortBelowLettersOfEitherCase)
{
    struct Case {
        const char *a;
        const char *b;
        int sign; // of compareText(a, b)
    };
    // '_' is 95 and letters meet it in lower case: against "A" that is 95 - 97 = -2, and "Z"
    // against "_" is 122 - 95 = 27. Digits are unaffected, so "_" against "0" is 95 - 48 = 47.
    // Without a bracket or '_' the bytes count as they are: "a" against "B" is 97 - 66 = 31. In
    // the last two rows 0xC3 counts as 195, above both the terminator and 'z'.
    const Case cases[] = {
        {"_", "A", -1},
        {"_", "a", -1},
        {"Z", "_", 1},
        {"A", "a", -1},
        {"A_B", "AAB", -1},
        {"X[", "XA", -1},
        {"`", "a", -1},
        {"_", "0", 1},
        {"AB", "ABC", -1},
        {"ABC", "AB", 1},
        {"AB", "AB", 0},
        {"", "", 0},
        {nullptr, "", 0},
        {"a", "B", 1},
        // UTF-8 bytes sort after ASCII and after the end of a shorter text.
        {"AB", "AB\xC3\xA9", -1},
        {"\xC3\xA9", "z", 1},
    };
    // Only the sign of the result is promised, so the size of the difference is dropped before
    // comparing.
    auto sign = [](int x) { return (x > 0) - (x < 0); };
    for (const Case &c : cases) {
        const char *a = c.a ? c.a : "null";
        EXPECT_EQ(sign(compareText(c.a, c.b)), c.sign) << a << " vs " << c.b;
        // Swapping the texts must flip the sign, or sorting by this order would not be consistent.
        EXPECT_EQ(sign(compareText(c.b, c.a)), -c.sign) << c.b << " vs " << a;
    }
    // The texts differ only in the third character, which a limit of 2 never reaches.
    EXPECT_EQ(compareTextUpTo("ABX", "ABY", 2), 0);
    EXPECT_LT(compareTextUpTo("ABX", "ABY", 3), 0);
    EXPECT_EQ(compareTextUpTo("A", "B", 0), 0);
}

TEST(CompareText, OrdersStringsInContainers)
{
    std::vector<vstring> names = {"b", "B", "_X", "A1", "A_"};
    // Sorts with operator<, and so by compareText.
    std::sort(names.begin(), names.end());
    std::vector<std::string> sorted;
    for (const vstring &name : names)
        sorted.push_back(str(name));
    // '_' sorts below every letter and upper case below lower case; against a digit
    // '_' (95) compares as 95 - '1' (49) > 0, so A1 sorts before A_.
    EXPECT_EQ(sorted, (std::vector<std::string>{"_X", "A1", "A_", "B", "b"}));
    // The set uses the hash and operator==, which both work on the exact bytes and not on the
    // collation, so "gdp" is a second entry beside the one "GDP".
    std::unordered_set<vstring> set = {vstring("GDP"), vstring("GDP"), vstring("gdp")};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace zolvin
