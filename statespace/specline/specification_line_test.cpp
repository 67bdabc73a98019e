// specification_line_test.cpp: the specification-line splitter over the line shapes it meets and
// its two bracket errors.
#include "statespace/specline/specification_line.h"

#include "core/text/error_state.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

struct SplitCase {
    const char *line;
    const char *name;
    const char *expression;
    const char *bracket;
    const char *tail;
};

TEST(SpecificationLine, SplitsNameExpressionBracketAndTail)
{
    const SplitCase cases[] = {
        {"y = c(1) + sv1 @ opt", "y", "c(1) + sv1", "", "opt"},
        {"y = c(1)*sv1 + [var = exp(c(2))]", "y", "c(1)*sv1", "var = exp(c(2))", ""},
        {"sv1 = [var = 1]", "sv1", "", "var = 1", ""},
        // The "=" inside the brackets is no equation sign.
        {"[ename = e1]", "", "", "ename = e1", ""},
        {"y = x + [[a]]", "y", "x", "[a]", ""},
        // Only the last bracket term is taken.
        {"y = x + [a] + [b]", "y", "x + [a]", "b", ""},
        {"y = x @ z = 1", "y", "x", "", "z = 1"},
        // Without "=" the whole text, untrimmed, is the expression.
        {"  y c x  ", "", "  y c x  ", "", ""},
        {"log(y) = c(1) - c(2)*x", "log(y)", "c(1) - c(2)*x", "", ""},
    };
    for (const SplitCase &test : cases) {
        SCOPED_TRACE(test.line);
        SpecificationLineParts parts;
        splitSpecificationLine(vstring(test.line), parts);
        ASSERT_FALSE(errorPending()) << errorCode();
        EXPECT_EQ(parts.name, test.name);
        EXPECT_EQ(parts.expression, test.expression);
        EXPECT_EQ(parts.bracket, test.bracket);
        EXPECT_EQ(parts.tail, test.tail);
    }
}

TEST(SpecificationLine, MalformedBracketTermsAreRefused)
{
    const struct {
        const char *line;
        int code;
    } cases[] = {
        {"y = x*[var=1]", errIllegalBracketTerm},
        {"y = x + []", errIllegalBracketTerm},
        {"y = x + [  ]", errIllegalBracketTerm},
        {"y = x + var=1]", errUnmatchedBrackets},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.line);
        SpecificationLineParts parts;
        splitSpecificationLine(vstring(test.line), parts);
        EXPECT_EQ(errorCode(), test.code);
        EXPECT_EQ(errorDetail(),
                  vstring("in \"") + vstring(test.line).upperCaseOutsideQuotes() + "\"");
        clearError();
    }
    // A call with an error pending changes nothing.
    setErrorCode(errSyntax);
    SpecificationLineParts parts;
    parts.name = "kept";
    splitSpecificationLine(vstring("y = x"), parts);
    EXPECT_EQ(parts.name, "kept");
    EXPECT_EQ(errorCode(), errSyntax);
    clearError();
}

} // namespace
} // namespace zolvin
