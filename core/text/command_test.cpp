// command_test.cpp: the command tokenizers and the helpers of command texts.
#include "core/text/command.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Clears the pending error before and after each test.
class CommandText : public ::testing::Test {
protected:
    // The error state outlives a single command, and some reads such as nextListItem and
    // takeParenthesized answer empty while an error is pending, so a leftover error from one test
    // would change the results of the next.
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }
};

// Every token of a text up to the first empty one (at most 20).
std::vector<std::string> tokensOf(command &line, char delimiter = ' ', int raw = 0)
{
    std::vector<std::string> tokens;
    // An empty token does not have to mean the end of the text: a read stopped at "@ " and an
    // empty list item end this loop too, and the cursor then stays where that read left it. A
    // pending error does not end it, so the words after a faulty one are still read.
    for (int i = 0; i < 20; ++i) {
        const vstring token = line.nextToken(delimiter, raw);
        if (token.isEmpty())
            break;
        tokens.push_back(token.toStdString());
    }
    return tokens;
}

using Tokens = std::vector<std::string>;

TEST_F(CommandText, NextTokenReadsWords)
{
    struct Case {
        const char *text;
        char delimiter;
        int raw;
        Tokens expected;
    };
    // F(X)Y splits because Y may not continue a word after the closing parenthesis, while LOG(X)+1
    // stays whole because '+' may. EMAIL@HOST is one word since no blank follows its '@'. In the
    // raw case the quotes lose their meaning and "A B" breaks at the blank.
    const Case cases[] = {
        {"LS Y C X(-1) @ W", ' ', 0, {"LS", "Y", "C", "X(-1)"}},
        {"\"A B\" C", ' ', 0, {"\"A B\"", "C"}},
        {"F(1, 2) G", ' ', 0, {"F(1, 2)", "G"}},
        {"F(X)Y", ' ', 0, {"F(X)", "Y"}},
        {"LOG(X)+1 Z", ' ', 0, {"LOG(X)+1", "Z"}},
        {"\"a)b\" c", ' ', 0, {"\"a)b\"", "c"}}, // parentheses in quotes do not count
        {"EMAIL@HOST X", ' ', 0, {"EMAIL@HOST", "X"}},
        {"a , b ,c ", ',', 0, {"a", "b", "c"}},
        {"f(1,2), g", ',', 0, {"f(1,2)", "g"}},
        {"\"A B\" C", ' ', 1, {"\"A", "B\"", "C"}},
        {"  \t ", ' ', 0, {}},
    };
    for (const Case &c : cases) {
        command line(c.text);
        EXPECT_EQ(tokensOf(line, c.delimiter, c.raw), c.expected) << c.text;
        // The check comes after the read that found the end, so it also shows that running out of
        // text sets no error.
        EXPECT_FALSE(errorPending()) << c.text;
    }
}

TEST_F(CommandText, NextTokenStopsAtTheOptions)
{
    command line("LS Y C X(-1) @ W");
    // The four words are LS, Y, C and X(-1); the '@' and the W behind it are options and do not
    // count.
    EXPECT_EQ(line.countTokens(), 4);
    EXPECT_EQ(line.position(), 0);
    tokensOf(line);
    EXPECT_EQ(line.remainder(), "@ W");
    EXPECT_TRUE(line.nextToken().isEmpty()); // the position stays at "@ "
    EXPECT_EQ(line.remainder(), "@ W");
}

TEST_F(CommandText, NextTokenGivesEmptyItemsOfAList)
{
    command line(",b");
    // The reads are called directly because tokensOf would take the empty first item for the end
    // and never reach b.
    EXPECT_EQ(line.nextToken(','), "");
    EXPECT_EQ(line.nextToken(','), "b");
}

TEST_F(CommandText, NextTokenErrors)
{
    struct Case {
        const char *text;
        int error;
    };
    // In "A) B" the error comes from the first word, and the good read of B after it leaves the 23
    // pending, so one test of the error after the whole loop is enough here.
    const Case cases[] = {{"X)", 23}, {"F(X", 23}, {"\"abc", 102}, {"A) B", 23}};
    for (const Case &c : cases) {
        clearError();
        command line(c.text);
        tokensOf(line);
        EXPECT_EQ(errorCode(), c.error) << c.text;
    }
    // A stray ')' is consumed, so a reader that goes on reaches the end.
    clearError();
    command line("A) B");
    EXPECT_EQ(tokensOf(line), (Tokens{"A)", "B"}));
}

TEST_F(CommandText, LongWordsComeInPiecesOf2000)
{
    const std::string word(2500, 'X');
    command line(word + " Y");
    // The word of 2500 characters comes as 2000 and then 500. No blank separates the two pieces,
    // so a caller can't tell from the tokens alone that they belong together.
    EXPECT_EQ(line.nextToken().length(), 2000);
    EXPECT_EQ(line.nextToken().length(), 500);
    EXPECT_EQ(line.nextToken(), "Y");
}

TEST_F(CommandText, PutBackAndAssignmentMoveTheCursor)
{
    command line("LS Y C");
    line.nextToken();
    EXPECT_EQ(line.nextToken(), "Y");
    // The cursor goes back to where the read of Y began, not to the start of the line, so the same
    // word comes again and LS does not.
    line.putBackToken();
    EXPECT_EQ(line.nextToken(), "Y");
    line.assign(vstring("A B"));
    EXPECT_EQ(line.position(), 0);
    EXPECT_EQ(line.tokenStart(), 0);
    EXPECT_EQ(line.nextToken(), "A");
    line = "copy C:\\Data\\My File.zf1";
    EXPECT_EQ(line.position(), 0);
    line.nextToken();
    EXPECT_EQ(line.remainder(), "C:\\Data\\My File.zf1"); // kept as typed
}

TEST_F(CommandText, TakeParenthesized)
{
    command line("X ( 1, \"a b\" ) rest");
    line.nextToken();
    // The blanks next to the parentheses and after the comma go, but the one inside "a b" stays
    // because it is quoted.
    EXPECT_EQ(line.takeParenthesized(), "(1,\"a b\")");
    EXPECT_EQ(line.nextToken(), "rest");

    command noGroup("X Y");
    noGroup.nextToken();
    EXPECT_TRUE(noGroup.takeParenthesized().isEmpty());
    EXPECT_EQ(noGroup.nextToken(), "Y");

    command open("(1, 2");
    EXPECT_TRUE(open.takeParenthesized().isEmpty());
    EXPECT_EQ(errorCode(), 14);
    EXPECT_EQ(open.position(), 0);
}

TEST_F(CommandText, TakeLeadingName)
{
    struct Case {
        const char *text;
        const char *name;
        char terminator;
        int hasGroup;
        const char *rest; // remainder after the read
    };
    const Case cases[] = {
        {"X(1) = 5", "X", '=', 1, "= 5"}, {"X=5", "X", '=', 0, "=5"},
        {"LS Y C", "LS", ' ', 0, "Y C"},  {"EQ.LS Y", "EQ", '.', 0, ".LS Y"},
        {"'note", "", '\'', 0, "'note"},  {"SHOW", "SHOW", 0, 0, ""},
    };
    for (const Case &c : cases) {
        command line(c.text);
        // This moves the cursor off the start, for SHOW right to the end, so a name taken from the
        // cursor instead of the start of the text would fail the case.
        line.nextToken(); // the name is taken from the start whatever the cursor
        // Neither 'x' nor the -1 below is expected by any case, so a call that leaves one of its
        // outputs unset is noticed.
        char terminator = 'x';
        int hasGroup = -1;
        EXPECT_EQ(line.takeLeadingName(terminator, hasGroup), c.name) << c.text;
        // For "X(1) = 5" the name first stops at '('; the group is then skipped, and the '=' found
        // after the blank replaces the parenthesis as the terminator.
        EXPECT_EQ(terminator, c.terminator) << c.text;
        EXPECT_EQ(hasGroup, c.hasGroup) << c.text;
        EXPECT_EQ(line.remainder(), c.rest) << c.text;
    }
}

TEST_F(CommandText, SymbolsAndCompactExpressions)
{
    command line("LOG(X) + 10>=y");
    Tokens symbols;
    // Each delimiter is a symbol of its own, so ">=" arrives as '>' and then '='; a caller that
    // wants the two-character operator has to join them.
    for (vstring s = line.nextSymbol(); !s.isEmpty(); s = line.nextSymbol())
        symbols.push_back(s.toStdString());
    EXPECT_EQ(symbols, (Tokens{"LOG", "(", "X", ")", "+", "10", ">", "=", "y"}));

    command expression("x > 1 and y < 2 OR z");
    // Only the words AND and OR change case: "and" becomes " AND " while x and y stay lower case.
    expression.compactExpression();
    EXPECT_EQ(expression, "x>1 AND y<2 OR z");
    EXPECT_EQ(expression.position(), 0);
}

TEST_F(CommandText, ListItems)
{
    // The control character in e\x01x and the quoted tab vanish without splitting their items,
    // giving "ex" and a two-character item. Blanks before an item are passed over, but a second
    // comma is not: it yields an empty item, so f is never read.
    command line("a, \"b c,d\"  e\x01x,\"\xc3\xa9\tt\",,f");
    Tokens items;
    for (vstring item = line.nextListItem(); !item.isEmpty(); item = line.nextListItem())
        items.push_back(item.toStdString());
    // The empty item between the two commas ends the loop.
    EXPECT_EQ(items, (Tokens{"a", "b c,d", "ex", "\xc3\xa9t"}));

    command open("a \"b c");
    EXPECT_EQ(open.nextListItem(), "a");
    EXPECT_TRUE(open.nextListItem().isEmpty());
    EXPECT_EQ(errorCode(), 102);
    EXPECT_TRUE(open.nextListItem().isEmpty()); // empty while the error is pending
}

TEST_F(CommandText, QualifiedTokens)
{
    command line("DB::GDP X");
    EXPECT_EQ(line.nextTokenAfterQualifier(), "GDP");
    EXPECT_EQ(line.nextTokenAfterQualifier(), "X");
}

TEST_F(CommandText, BraceLists)
{
    command line("A B C");
    line.toBraceList();
    EXPECT_EQ(line, "{A, B, C}");
    // Blanks must go before the commas turn into blanks: "{A, B, C}" becomes "{A,B,C}" and then "A
    // B C". In the other order the names would run together as ABC.
    line.fromBraceList();
    EXPECT_EQ(line, "A B C");
    command empty("");
    empty.toBraceList();
    EXPECT_EQ(empty, "{}");

    vstring text("X");
    wrapInBraces(text);
    EXPECT_EQ(text, "{X}");
    stripBraces(text);
    EXPECT_EQ(text, "X");
    vstring unbraced("{X");
    stripBraces(unbraced);
    EXPECT_EQ(unbraced, "{X");
}

TEST_F(CommandText, SplitArguments)
{
    vstring text("  F(A,,B)  ");
    // The result points at the shared slots, which the next call without own slots empties and
    // fills again, so the values have to be used or copied before then.
    const vstring *slots = splitArguments(text);
    EXPECT_EQ(text, "F");
    EXPECT_EQ(slots[0], "A");
    EXPECT_TRUE(slots[1].isEmpty());
    EXPECT_EQ(slots[2], "B");
    // The slot after the last item is empty because all slots are cleared first; nothing from an
    // earlier call shows through.
    EXPECT_TRUE(slots[3].isEmpty());

    vstring nested("F(A, B(1, 2), C )");
    vstring own[3];
    splitArguments(nested, own, 3);
    EXPECT_EQ(nested, "F");
    // Only blanks around an item are dropped, so the one after the inner comma stays.
    EXPECT_EQ(own[1], "B(1, 2)");
    EXPECT_EQ(own[2], "C");

    // Commas and parentheses in double quotes belong to their item.
    vstring quoted("F(\"a,b\", \")\", G(1,2))");
    vstring quotedSlots[3];
    splitArguments(quoted, quotedSlots, 3);
    EXPECT_EQ(quoted, "F");
    EXPECT_EQ(quotedSlots[0], "\"a,b\"");
    EXPECT_EQ(quotedSlots[1], "\")\"");
    EXPECT_EQ(quotedSlots[2], "G(1,2)");

    // F(A)+G(B) and F(A)")" close their first group before the last character, F(A never closes, F
    // has no group, and in F(")" the only ')' is quoted and closes nothing.
    for (const char *whole : {"F(A)+G(B)", "F(A", "F", "F(\")\"", "F(A)\")\""}) {
        vstring unchanged(whole);
        EXPECT_TRUE(splitArguments(unchanged)[0].isEmpty()) << whole;
        EXPECT_EQ(unchanged, whole);
    }
    EXPECT_FALSE(errorPending());
}

TEST_F(CommandText, SplitArgumentsRejectsTooManyItems)
{
    std::string list = "F(";
    // One item more than the 20 shared slots can take.
    for (int i = 1; i <= 21; ++i)
        list += (i > 1 ? "," : "") + std::to_string(i);
    list += ")";
    vstring text(list);
    splitArguments(text);
    EXPECT_EQ(errorCode(), 216);
    EXPECT_EQ(errorDetail(), vstring("in " + list));
    EXPECT_EQ(text, list.c_str()); // the text stays whole

    clearError();
    vstring three("F(1,2,3)");
    splitArguments(three, nullptr, -2); // two of the shared slots
    EXPECT_EQ(errorCode(), 216);
    clearError();
    vstring own[2];
    // The same text can be split again because the failed call above left it whole; its three
    // items still exceed the two slots.
    splitArguments(three, own, 2);
    EXPECT_EQ(errorCode(), 216);
}

TEST_F(CommandText, FindEquationEqualSign)
{
    struct Case {
        const char *text;
        int expected;
    };
    // Positions count from 1 and include quotes and blanks: in "\"A=B\" = Z" the quoted text fills
    // 1 to 5 and a blank 6, so the '=' is at 7. "Y X=1" answers 0 although it has a usable '=',
    // because Y and X stand side by side without an operator.
    const Case cases[] = {
        {"Y = C(1) + C(2)*X", 3},
        {"Y C X", 0},
        {"X>=2", 0},
        {"X<=2", 0},
        {"X==2", 0},
        {"\"A=B\" = Z", 7},
        {"Y=X AND Z", 2},
        {"Y=X and (Z)", 2},
        {"Y=X Z", 0},
        {"LOG(Y(-1))=C(1)", 11},
        {"F(A=B)", 0}, // inside parentheses
        {"=X", 0},     // no operand before it
        {"Y X=1", 0},
        {"", 0},
        {"X[1]=2", 5},
        {"X[1=2]", 0},
        {"Y)=X", 3}, // a ')' without '(' leaves the rest at the top level
    };
    for (const Case &c : cases)
        EXPECT_EQ(findEquationEqualSign(c.text), c.expected) << c.text;
}

TEST_F(CommandText, Comments)
{
    EXPECT_EQ(findCommentStart("X = 1 ' note"), 7);
    EXPECT_EQ(findCommentStart("\"it's\" 'c"), 8);
    EXPECT_EQ(findCommentStart("no comment"), 0);
    vstring line("LS Y C 'fit");
    stripComment(line);
    // The cut is made exactly at the apostrophe, so the blank before it remains.
    EXPECT_EQ(line, "LS Y C ");
    vstring option("@\x01");
    stripComment(option);
    EXPECT_TRUE(option.isEmpty());
    EXPECT_TRUE(hasExpressionDelimiter("X+1"));
    EXPECT_FALSE(hasExpressionDelimiter("GDP_1"));
}

TEST_F(CommandText, ConstantTerm)
{
    vstring list("C X Y(-1) C");
    removeConstantTerm(list);
    EXPECT_EQ(list, "X Y(-1) ");

    struct Case {
        const char *text;
        int k;
        const char *expected;
    };
    // An existing C is taken out before k is counted: "X C Y" with k = 1 becomes X Y and then C X
    // Y. With k = 9 the list is too short and C goes to the end.
    const Case cases[] = {
        {"X C Y", 1, "C X Y "}, {"X C Y", 9, "X Y C "}, {"X Y", 2, "X C Y "}, {"", 1, "C "}};
    for (const Case &c : cases) {
        vstring text(c.text);
        moveConstantTo(text, c.k);
        EXPECT_EQ(text, c.expected) << c.text << " " << c.k;
    }
    EXPECT_TRUE(hasConstantTerm("Y C X"));
    EXPECT_TRUE(hasConstantTerm("X C"));
    // A C that touches another letter on either side is part of a name.
    EXPECT_FALSE(hasConstantTerm("CX XC"));
}

TEST_F(CommandText, ExpandGroupNames)
{
    EXPECT_EQ(expandGroupNames("G X"), "G X "); // without a lookup no name is a group
    // The lookup is a plain function pointer, so the lambda must not capture anything.
    setGroupMemberNames([](std::string_view name, vstring &members) {
        if (name != "G")
            return false;
        members = vstring("A B(-1) ");
        return true;
    });
    // G? is copied as it stands even though G is a group, since a word with '?' is not looked up.
    EXPECT_EQ(expandGroupNames("G X G?"), "A B(-1) X G? ");
    // The lookup is shared by the whole program, so it is removed again; otherwise a later test
    // using the name G would see this group.
    setGroupMemberNames(nullptr);
}

TEST_F(CommandText, TextBuilders)
{
    EXPECT_EQ(doubleAmpersands("A&B&&"), "A&&B&&&&");

    struct Case {
        const char *text;
        const char *expected;
    };
    // In "x=f(1,2),y=z=g(3,4)" the commas inside the parentheses do not cut, so there are two
    // items, and the second gives its value g(3,4) to y and to z. An item without '=' is copied
    // unchanged.
    const Case cases[] = {
        {"a=b=5,c=1", "a=5,b=5,c=1"},
        {"a=b=c=1", "a=1,b=1,c=1"},
        {"x=f(1,2),y=z=g(3,4)", "x=f(1,2),y=g(3,4),z=g(3,4)"},
        {"a=b=\"x=y,z\"", "a=\"x=y,z\",b=\"x=y,z\""},
        {"a,b", "a,b"},
        {"", ""},
        {"a)=b=1", "a)=1,b=1"}, // a ')' without '(' leaves the rest at the top level
    };
    for (const Case &c : cases)
        EXPECT_EQ(expandChainedAssignments(c.text), c.expected) << c.text;
}

TEST_F(CommandText, ApplyNamePattern)
{
    EXPECT_EQ(applyNamePattern("gdp cpi", "*_b"), "GDP_B CPI_B");
    // A pattern without a wildcard replaces the whole list, so two names give one NEW.
    EXPECT_EQ(applyNamePattern("gdp cpi", "new"), "NEW");
    EXPECT_TRUE(applyNamePattern("  ", "*x").isEmpty());
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(applyNamePattern("gdp", "a?").isEmpty());
    EXPECT_EQ(errorCode(), 828);
    // Without this the next check of 828 could pass on the error left by "a?".
    clearError();
    EXPECT_TRUE(applyNamePattern("gdp", "*x*").isEmpty());
    EXPECT_EQ(errorCode(), 828);
}

// Coefficient vectors kept in a map; a missing vector is error 6.
class FakeCoefficients : public CoefficientVectors {
public:
    // The sizes matter to the tests below: C has elements 1 to 3 and BETA 1 to 2, so C(4) is the
    // first index past the end of C.
    std::map<std::string, std::vector<double>> vectors{{"C", std::vector<double>(3, 0.0)},
                                                       {"BETA", std::vector<double>(2, 0.0)}};

    int coefficientCount(const vstring &name) override
    {
        const auto found = vectors.find(name.toStdString());
        if (found == vectors.end()) {
            // The -1 answer must come with an error already set, because applyParamStatement
            // reports the lookup's error for a missing vector and not one of its own.
            setErrorWithText(errNotDefined, name, vstring());
            return -1;
        }
        return static_cast<int>(found->second.size());
    }
    void setCoefficient(const vstring &name, int index, double value) override
    {
        // Coefficient indexes start at 1 and vector elements at 0. at() throws for a bad name or
        // index, so a pair that slipped past the checks would not go unnoticed.
        vectors.at(name.toStdString()).at(static_cast<std::size_t>(index - 1)) = value;
    }
};

TEST_F(CommandText, ParamSetsCoefficients)
{
    FakeCoefficients coefficients;
    vstring line("param 1 .5 2 1e3 beta(2) na");
    EXPECT_TRUE(applyParamStatement(line, coefficients));
    // The caller's line itself is upper-cased, values included; 1E3 still reads as 1000 and NA as
    // the missing value.
    EXPECT_EQ(line, "PARAM 1 .5 2 1E3 BETA(2) NA");
    EXPECT_EQ(coefficients.vectors["C"], (std::vector<double>{0.5, 1000.0, 0.0}));
    EXPECT_TRUE(isNA(coefficients.vectors["BETA"][1]));

    vstring bare("@PARAM 3 -2");
    EXPECT_TRUE(applyParamStatement(bare, coefficients));
    EXPECT_EQ(coefficients.vectors["C"][2], -2.0);
}

TEST_F(CommandText, ParamErrors)
{
    struct Case {
        const char *line;
        int error;
    };
    // BETA without an index and (1) without a name are both malformed coefficients and give 88, as
    // does a missing value. The 6 for GAMMA comes from the fake lookup.
    const Case cases[] = {
        {"PARAM C(0) 1", 119}, {"PARAM C(4) 1", 119},   {"PARAM BETA(X) 1", 88},
        {"PARAM 1.5 1", 88},   {"PARAM BETA 1", 88},    {"PARAM 1 abc", 88},
        {"PARAM 1", 88},       {"PARAM GAMMA(1) 2", 6}, {"PARAM (1) 2", 88},
    };
    for (const Case &c : cases) {
        clearError();
        FakeCoefficients coefficients;
        vstring line(c.line);
        EXPECT_FALSE(applyParamStatement(line, coefficients)) << c.line;
        EXPECT_EQ(errorCode(), c.error) << c.line;
    }
    clearError();
    FakeCoefficients coefficients;
    vstring line("PARAM C(0) 1");
    EXPECT_FALSE(applyParamStatement(line, coefficients));
    EXPECT_EQ(errorDetail(), "in Param statement");

    // A failing pair anywhere in the statement leaves every element as it was,
    // the pairs before it included: an index out of range, a value missing,
    // a vector missing, a value that is no number.
    const char *failingAfterGoodPairs[] = {"PARAM 1 5 4 2", "PARAM 1 2 3", "PARAM 1 5 GAMMA(1) 2",
                                           "PARAM 1 5 BETA(1) 7 2 X"};
    for (const char *text : failingAfterGoodPairs) {
        clearError();
        FakeCoefficients untouched;
        vstring partial(text);
        EXPECT_FALSE(applyParamStatement(partial, untouched)) << text;
        // Writing pair by pair would leave 5 or 2 in C(1) here, since in each statement the first
        // pair is good and only a later one fails.
        EXPECT_EQ(untouched.vectors["C"], (std::vector<double>{0.0, 0.0, 0.0})) << text;
        EXPECT_EQ(untouched.vectors["BETA"], (std::vector<double>{0.0, 0.0})) << text;
    }
}

} // namespace
} // namespace zolvin
