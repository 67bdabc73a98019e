// expression_tokens_test.cpp: the tokenizer, the number test and the words of formulas.
#include "expr/expression_tokens.h"

#include "expr/testing/expr_test_fixture.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

using expr_testing::ExprTest;

// The tokens of a text, joined by "|".
std::string tokens(std::string_view text)
{
    std::string joined;
    std::string token;
    int position = 0;
    int start = 0;
    for (;;) {
        if (!nextExpressionToken(text, position, token, start))
            return "error";
        if (token.empty())
            return joined;
        joined += (joined.empty() ? "" : "|") + token;
    }
}

TEST(ExpressionTokensTest, TokensOfTexts)
{
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"1.5E-3", "1.5E-3"},     // one constant
        {"2D+4", "2E+4"},         // D becomes E and takes the sign
        {"X+1E", "X|+|1E"},       // no sign after: the E stays alone
        {"1.5.3*X", "1.5.3|*|X"}, // a name, not a number
        {"@LOG(X(-1))", "@LOG|(|X|(|-|1|)|)"},
        {"A@ + B", "A|+|B"},          // a final "@" is dropped
        {"X ' comment", "X"},         // the comment ends the text
        {"\"a b\"+1", "\"a b\"|+|1"}, // a quoted text is one token
        {"  \t", ""},
        {"E1-2", "E1|-|2"}, // a name starting with E is no number
    };
    for (const auto &c : cases)
        EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(ExpressionTokensTest, LongWordIsSyntaxError)
{
    clearError();
    EXPECT_EQ(tokens(std::string(201, 'A')), std::string(201, 'A'));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(tokens(std::string(202, 'A')), "error");
    EXPECT_EQ(errorCode(), errSyntax);
    clearError();
}

TEST(ExpressionTokensTest, NumberTexts)
{
    for (const char *yes : {"1", "1.5", ".5", "1.", "1E5", "1e-5", "2.5E+10"})
        EXPECT_TRUE(isExpressionNumberText(yes)) << yes;
    for (const char *no : {"1.5.3", "E5", "1E", "1E+", "1E5.0", ".", "1EE5", "1D5", "1E+-5"})
        EXPECT_FALSE(isExpressionNumberText(no)) << no;
}

TEST(ExpressionTokensTest, KeywordTables)
{
    EXPECT_EQ(shortFunctionCode("LOG"), 26);
    EXPECT_EQ(shortFunctionCode("COS"), 31);
    EXPECT_EQ(dateFunctionCode("WEEKDAY"), 22);
    EXPECT_EQ(atFunctionCode("SQRT"), 32);
    EXPECT_EQ(atFunctionCode("LOG10"), 76);
    EXPECT_EQ(atFunctionCode("MOVAV"), 100);
    EXPECT_EQ(atFunctionCode("LOGX"), 139);
    EXPECT_EQ(atFunctionCode("FDIST"), 141);
    EXPECT_EQ(atFunctionCode("BETAINCDER"), 176);
    EXPECT_EQ(atFunctionCode("QUANTILE"), 192);
    EXPECT_EQ(atFunctionCode("log"), 0); // exact, case-sensitive
    EXPECT_EQ(atFunctionCode(""), 0);
}

} // namespace
} // namespace zolvin
