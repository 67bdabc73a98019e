// my_scan_test.cpp: tests of the statement scanner's rules and name classification.
#include "command/statement/my_scan.h"

#include "command/statement/statement_test_fixture_internal.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

class Scanner : public StatementTest {
protected:
    // Every token of a text up to the end of input, blank-separated.
    std::string tokens(const std::string &text)
    {
        MyScan scanner(handler);
        if (!scanner.setText(vstring(text)))
            return "refused";
        scanner.reset();
        std::string out;
        for (int count = 0; count < 100; ++count) {
            const int token = scanner.scan();
            if (token == tokenEnd)
                return out;
            if (!out.empty())
                out += ' ';
            out += tokenText(token, scanner.tokenValue());
        }
        return out + " ...";
    }
};

TEST_F(Scanner, TokensOfStatements)
{
    struct Case {
        const char *text;
        const char *tokens;
    };
    const Case cases[] = {
        // An equals sign that opens the line displays; elsewhere it is "=".
        {"= 1+2", "DISPLAY NUMBER(1) + NUMBER(2) EOL"},
        {"x = 1", "NAME(X) = NUMBER(1) EOL"},
        {"x=1", "NAME(X) = NUMBER(1) EOL"},
        {"  = x == 1", "DISPLAY NAME(X) EQ NUMBER(1) EOL"},
        // FOR with "%" starts a loop over items; otherwise ordinary tokens follow.
        {"FOR %i a b c", "FOR STRING(%i) STRING(a b c) EOL"},
        {"for %a %b 1 2 3 ' items", "FOR STRING(%a %b) STRING(1 2 3 ) EOL"},
        {"FOR !i = 1 TO 3", "FOR NAME(!I) = NUMBER(1) TO NUMBER(3) EOL"},
        {"FOR !i = 1 TO 3 STEP 2", "FOR NAME(!I) = NUMBER(1) TO NUMBER(3) STEP NUMBER(2) EOL"},
        // NA in any case before a delimiter is the NA number; NAME is a name.
        {"= NA+na*Na+NAME", "DISPLAY NUMBER(NA) + NUMBER(NA) * NUMBER(NA) + NAME(NAME) EOL"},
        // A line starting with "@" is ignored; "'" starts a comment outside strings.
        {"@mean(x) = 3", "EOL"},
        {"   @ anything (", "EOL"},
        {"x = 1 ' note (", "NAME(X) = NUMBER(1) EOL"},
        {"x = \"it's\"", "NAME(X) = STRING(it's) EOL"},
        {"x = \"\"", "NAME(X) = STRING() EOL"},
        // A point needs a digit after it.
        {"= 1.5e3+.5-2E-2+3e", "DISPLAY NUMBER(1500) + NUMBER(0.5) - NUMBER(0.02) + "
                               "NUMBER(3) NAME(E) EOL"},
        {"= 1.", "DISPLAY NUMBER(1) ERRORTOKEN(14) EOL"},
        // A statement word is a name when an assignment follows it.
        {"MATRIX(2,2) = 1", "NAME(MATRIX) ( NUMBER(2) , NUMBER(2) ) = NUMBER(1) EOL"},
        {"FOR = 3", "NAME(FOR) = NUMBER(3) EOL"},
        {"MATRIX(2,2) M = 1", "TYPEWORD(1406) ( NUMBER(2) , NUMBER(2) ) NAME(M) = NUMBER(1) EOL"},
        {"matrix m", "TYPEWORD(1406) NAME(M) EOL"},
        {"rnorm(m)", "GENERATOR(616) ( NAME(M) ) EOL"},
        {"else", "BLOCKEND(1201) EOL"},
        {"call f(a, 2)", "CALL NAME(F) ( NAME(A) , NUMBER(2) ) EOL"},
        {"if x > 1 then", "IF NAME(X) GT NUMBER(1) THEN EOL"},
        {"while x", "WHILE NAME(X) EOL"},
        // Operator words, functions and members.
        {"= a>=b<=a<>b><a==b>a<b", "DISPLAY NAME(A) GE NAME(B) LE NAME(A) NE NAME(B) NE "
                                   "NAME(A) EQ NAME(B) GT NAME(A) LT NAME(B) EOL"},
        {"= not a and b or x", "DISPLAY NOT NAME(A) AND NAME(B) OR NAME(X) EOL"},
        {"= @mean(x)+abs(a)+nrnd", "DISPLAY FUNCTION(1522) ( NAME(X) ) + FUNCTION(700) ( "
                                   "NAME(A) ) + FUNCTION0(1313) EOL"},
        {"= @cov(x)+@r2+@coefs", "DISPLAY FUNCTION(1504) ( NAME(X) ) + SCALARMEMBER(@R2) + "
                                 "MATRIXMEMBER(@COEFS) EOL"},
        // A member after a dot is classified through the object's member table,
        // then the equation members; anything else is a name.
        {"= g.@count", "DISPLAY NAME(G) . SCALARMEMBER(@COUNT) EOL"},
        {"= g.@name+g.@pair(1,2)", "DISPLAY NAME(G) . MATRIXMEMBER(@NAME) + NAME(G) . "
                                   "PAIRMEMBER(@PAIR) ( NUMBER(1) , NUMBER(2) ) EOL"},
        {"= x.@se + g.other", "DISPLAY NAME(X) . SCALARMEMBER(@SE) + NAME(G) . NAME(OTHER) EOL"},
        // Names built by substitution.
        {"x = a%i + {%j}b", "NAME(X) = NAME(A%I) + NAME({%J}B) EOL"},
        {"!i = 2", "NAME(!I) = NUMBER(2) EOL"},
        // A name must be followed by a delimiter or a point.
        {"= x#", "DISPLAY ERRORTOKEN(14) EOL"},
        {"x = 1 # 2", "NAME(X) = NUMBER(1) ERRORTOKEN(14) EOL"},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
    }
}

TEST_F(Scanner, ErrorsOfScanning)
{
    struct Case {
        const char *text;
        const char *tokens;
        int error;
        const char *subject;
    };
    const Case cases[] = {
        {"x = a(1", "NAME(X) = NAME(A) ( NUMBER(1) EOL", errUnmatchedParenthesis, ""},
        {"x = (a))", "NAME(X) = ( NAME(A) ) ) EOL", errUnmatchedParenthesis, ""},
        // An open quote runs to the end of the statement: 102, not 23.
        {"s = (\"abc", "NAME(S) = ( STRING(abc) EOL", errUnmatchedQuotes, ""},
        // An assignment needs an existing or declared object.
        {"q = 1", "ERRORTOKEN(169) EOL", errNotDefinedOrIllegal, "Q"},
        {"q%i = 1", "ERRORTOKEN(169) EOL", errNotDefinedOrIllegal, "Q%I"},
        // A name that is neither an object nor a legal new name: 17 on the
        // left of the equals sign, 201 on its right.
        {"matrix ar", "TYPEWORD(1406) ERRORTOKEN(17) EOL", errIllegalName, "AR"},
        {"x = ar", "NAME(X) = ERRORTOKEN(201) EOL", errUnrecognizedName, "AR"},
        {"x = 1 # 2", "NAME(X) = NUMBER(1) ERRORTOKEN(14) EOL", errSyntax, ""},
    };
    for (const Case &c : cases) {
        clearError();
        EXPECT_EQ(tokens(c.text), c.tokens) << c.text;
        EXPECT_EQ(errorCode(), c.error) << c.text;
        EXPECT_EQ(errorSubject(), c.subject) << c.text;
    }
}

TEST_F(Scanner, MembersNeedAWorkfile)
{
    workfile.open = false;
    EXPECT_EQ(tokens("= g.@count"), "DISPLAY NAME(G) . ERRORTOKEN(20) EOL");
    EXPECT_EQ(errorCode(), errNoWorkfile);
}

TEST_F(Scanner, TextsLongerThan2048CharactersAreRefused)
{
    const std::string longest = "= 1" + std::string(maxStatementLength - 3, ' ');
    EXPECT_EQ(tokens(longest), "DISPLAY NUMBER(1) EOL");
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(tokens(longest + " "), "refused");
    EXPECT_EQ(errorCode(), errStatementTooLong);
}

TEST_F(Scanner, StateIsResetForEachStatement)
{
    MyScan scanner(handler);
    ASSERT_TRUE(scanner.setText(vstring("x = (1")));
    scanner.reset();
    while (scanner.scan() != tokenEol)
        ;
    EXPECT_EQ(errorCode(), errUnmatchedParenthesis);
    EXPECT_EQ(scanner.parenDepth(), 0);
    EXPECT_TRUE(scanner.leftOfEquals());
    clearError();
    // The next statement starts at the line start again, left of the equals sign.
    ASSERT_TRUE(scanner.setText(vstring("= 2")));
    scanner.reset();
    EXPECT_EQ(scanner.scan(), tokenDisplay);
    EXPECT_FALSE(scanner.leftOfEquals());
}

TEST(AssignmentFollows, StatementWordsOrNames)
{
    struct Case {
        const char *text;
        bool assigns;
    };
    // Inside quotes the characters are text: parentheses, blanks and '@' alike.
    const Case cases[] = {
        {"MATRIX(2,2) = 1", true},     {"FOR = 3", true},          {"FOR=3", true},
        {"MATRIX(2,2) M = 1", false},  {"FOR !I = 1 TO 3", false}, {"MATRIX (2, 2) = 1", true},
        {"IF X = 1 THEN", false},      {"MATRIX", false},          {"MATRIX(2 = 1", false},
        {"MATRIX@ = 1", false},        {"T(\")\") = 1", true},     {"T(\"a @b\") = 1", true},
        {"T(\"a\") \"b\" = 1", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(assignmentFollows(c.text), c.assigns) << c.text;
}

} // namespace
} // namespace zolvin
