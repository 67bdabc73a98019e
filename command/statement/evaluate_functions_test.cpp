// evaluate_functions_test.cpp: built-in functions, random fills, statistics, strings, dates and
// the global @-functions of statements, and the dispatch of every function code.
#include "command/language_words.h"
#include "command/statement/evaluate_internal.h"
#include "command/statement/evaluate_node.h"
#include "command/statement/evaluate_test_fixture_internal.h"
#include "command/statement/node.h"
#include "core/dates/sample.h"
#include "core/text/function_codes.h"
#include "platform/clock/clock.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace zolvin {
namespace {

TEST_F(EvaluateTest, ElementWiseFunctionsWorkOnCopies)
{
    EXPECT_EQ(valueOf("@abs(-2)"), 2);
    EXPECT_EQ(valueOf("abs(-3)"), 3);
    ok("matrix(2,2) m = -1.5");
    ok("m(1,2) = 4");
    ok("matrix am = @abs(m)");
    EXPECT_EQ(element("AM", 1, 1), 1.5);
    EXPECT_EQ(element("M", 1, 1), -1.5);
    ok("matrix nm = -m");
    EXPECT_EQ(element("NM", 1, 2), -4);
    ok("matrix r = @mod(m, 3)");
    EXPECT_EQ(element("R", 1, 2), 1);
    ok("matrix(2,2) k = 3");
    ok("matrix r2 = @mod(m, k)");
    EXPECT_EQ(element("R2", 1, 2), 1);
    ok("vector(2) v = 3");
    EXPECT_EQ(run("matrix r3 = @mod(m, v)"), errOperandType);
    EXPECT_EQ(errorSubject(), "Vector");
    EXPECT_EQ(errorDetail(), "matrix");
    EXPECT_EQ(run("scalar e = @abs(\"a\")"), errOperandType);
    EXPECT_EQ(run("scalar e = @abs()"), errSyntax);
    EXPECT_EQ(run("scalar e = @abs(1, 2)"), errTooManyArguments);
    EXPECT_EQ(run("scalar e = @mod(1)"), errMissing);
    EXPECT_EQ(errorSubject(), "Required argument 2");
    EXPECT_EQ(run("scalar e = @mod(1, \"a\")"), errNonNumericArgument);
    EXPECT_NEAR(valueOf("@cnorm(0)"), 0.5, 1e-15);
    EXPECT_NEAR(valueOf("@dnorm(0)"), 1 / std::sqrt(2 * M_PI), 1e-15);
    ok("vector(2) p = 0.5");
    ok("vector q = @qnorm(p)");
    EXPECT_NEAR(element("Q", 2, 1), 0, 1e-15);
    EXPECT_NEAR(valueOf("@cunif(0.25, 0, 1)"), 0.25, 1e-15);
    ok("vector u = @cunif(p, 0, 2)");
    EXPECT_NEAR(element("U", 1, 1), 0.25, 1e-15);
}

TEST_F(EvaluateTest, RandomFillsRefillTheirTarget)
{
    ok("matrix(3,3) m");
    ok("rnorm(m)");
    const BaseMatrix *filled = matrix("M");
    std::set<double> values(filled->storage(), filled->storage() + 9);
    EXPECT_EQ(values.size(), 9u);
    EXPECT_EQ(values.count(0.0), 0u);
    ok("scalar s = 0");
    ok("rnorm(s)");
    EXPECT_NE(scalar("S"), 0);
    ok("runif(m, 2, 3)");
    for (int i = 0; i < 9; ++i) {
        EXPECT_GE(filled->storage()[i], 2);
        EXPECT_LE(filled->storage()[i], 3);
    }
    EXPECT_EQ(run("rnorm(g)"), errFunctionCall);
    EXPECT_EQ(run("runif(m, 0)"), errMoreArgumentsRequired);
    EXPECT_EQ(run("runif(m, 0, 1, 2)"), errTooManyArguments);
    EXPECT_EQ(run("rchisq(s, m)"), errOperandType);
}

TEST_F(EvaluateTest, StatisticsOfSeriesGroupsAndMatrices)
{
    EXPECT_EQ(valueOf("@mean(x)"), 5.5);
    EXPECT_EQ(valueOf("@mean(g(2))"), 38.5);
    EXPECT_EQ(valueOf("@sum(g(1))"), 55);
    EXPECT_EQ(valueOf("@obs(x)"), 10);
    EXPECT_EQ(valueOf("@columns(g)"), 2);
    ok("matrix(2,3) m = 2");
    ok("m(1,3) = 8");
    EXPECT_EQ(valueOf("@max(m)"), 8);
    EXPECT_EQ(valueOf("@rows(m)"), 2);
    EXPECT_EQ(valueOf("@sum(m(3))"), 10);
    EXPECT_EQ(run("scalar e = @mean(1)"), errOperandType);
    ok("vector(4) v");
    ok("v(1) = 1");
    ok("v(2) = 2");
    ok("v(3) = 3");
    ok("v(4) = 4");
    EXPECT_EQ(valueOf("@quantile(v, 0.5)"), 2.5);
    EXPECT_EQ(valueOf("@quantile(v, 0.5, 5)"), 2.5);
    EXPECT_EQ(run("scalar e = @quantile(v, 0.5, 6)"), errInvalidArgument);
    EXPECT_EQ(errorDetail(), "value for quantile type");
    EXPECT_EQ(run("scalar e = @quantile(v, 0.5, 1.5)"), errIntegerArgument);
    EXPECT_EQ(run("scalar e = @quantile(v, 0.5, 0)"), errPositiveArgument);
}

// Each statistic by its own code over 1, 2, 3, 4: mean 2.5, squared deviations
// 5, so the variance is 5 / 4 and the standard deviation sqrt(5 / 3).
TEST_F(EvaluateTest, EachStatisticAnswersItsOwnCode)
{
    ok("vector(4) v");
    for (int i = 1; i <= 4; ++i)
        ok("v(" + std::to_string(i) + ") = " + std::to_string(i));
    struct Case {
        const char *call;
        double value;
    };
    const Case cases[] = {
        {"@max(v)", 4},
        {"@mean(v)", 2.5},
        {"@median(v)", 2.5},
        {"@med(v)", 2.5},
        {"@min(v)", 1},
        {"@columns(v)", 1},
        {"@obs(v)", 4},
        {"@rows(v)", 4},
        {"@sum(v)", 10},
        {"@sumsq(v)", 30},
        {"@var(v)", 1.25},
        {"@stdev(v)", 1.2909944487358056},
        {"@quantile(v, 0.5)", 2.5},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(valueOf(c.call), c.value, 1e-15) << c.call;
}

// A code that the statistic family does not have is refused, not taken for
// a variance.
TEST_F(EvaluateTest, StatisticOfAnotherCodeIsRefused)
{
    ok("vector(2) v = 3");
    Symbol *v = handler->globals.find("V");
    ASSERT_NE(v, nullptr);
    Node node(functionAbs, nullptr);
    node.appendChild(std::make_unique<Node>(nodeName, v, 0, subtypeUndeclared));
    clearError();
    ObjectRef result = evaluateBuiltInFunction(*handler, node, FunctionFamily::statistic);
    EXPECT_EQ(result.obj, nullptr);
    EXPECT_EQ(errorCode(), errInvalidParseNode);
    EXPECT_EQ(errorDetail(), "node type(700)");
    clearError();
}

TEST_F(EvaluateTest, StringFunctions)
{
    struct Case {
        const char *expression;
        const char *shown;
    };
    const Case cases[] = {
        {"@left(\"abcd\", 2)", "String = ab"},
        {"@right(\"abcd\", 3)", "String = bcd"},
        {"@left(\"abcd\")", "String = abcd"},
        {"@mid(\"abcd\", 0, 2)", "String = ab"},
        {"@mid(\"abcd\", 3)", "String = cd"},
        {"@str(1/3)", "String = 0.3333333333"},
        {"@str(na)", "String = NA"},
        {"@str(@length(\"abc\"))", "String = 3"},
        {"@str(@val(\"x\"))", "String = NA"},
        {"@str(@val(\"2.5\"))", "String = 2.5"},
        {"@str(@isobject(\"x\"))", "String = 1"},
        {"@str(@isobject(\"nothing\"))", "String = 0"},
        {"@left(1, 2)", "error 194"},
        {"@length(2)", "error 194"},
        {"@mid(\"a\", 1, 2, 3)", "error 216"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shownText(c.expression), c.shown) << c.expression;
}

TEST_F(EvaluateTest, DatesObservationsAndTheClock)
{
    auto quarterly = std::make_unique<workfile>();
    setCurrentWorkfile(quarterly.get());
    ASSERT_TRUE(quarterly->create(freqQuarterly, "1990:1", "1999:4"));
    const std::string fifth = shownText("@otod(5)");
    EXPECT_EQ(fifth.substr(0, 13), "String = 1991");
    EXPECT_EQ(valueOf("@dtoo(@otod(5))"), 5);
    EXPECT_EQ(valueOf("@dtoo(\"1990:3\")"), 3);
    EXPECT_EQ(run("scalar e = @dtoo(3)"), errInvalidArgument);

    clearError();
    auto annual = std::make_unique<workfile>();
    setCurrentWorkfile(annual.get());
    ASSERT_TRUE(annual->create(freqAnnual, "1960", "2000"));
    ASSERT_TRUE(annual->currentSample()->parse(vstring("1970 1980"), 0));
    EXPECT_EQ(valueOf("@obssmpl"), 11);
    EXPECT_EQ(valueOf("@obsrange"), 41);
    setCurrentWorkfile(wf.get());

    platform::TestClock clock(978685620); // 2001-01-05 09:07:00 UTC
    platform::installClock(&clock);
    EXPECT_EQ(shownText("@date"), "String = 01/05/01");
    EXPECT_EQ(shownText("@time"), "String = 09:07");
    clock.setUtcOffset(-3600);
    EXPECT_EQ(shownText("@time"), "String = 08:07");
    platform::installClock(nullptr);
    setCurrentWorkfile(nullptr);
    EXPECT_EQ(shownText("@obssmpl"), "Scalar  = 0");
    setCurrentWorkfile(wf.get());
}

// Every function and statement word of the language reaches an evaluator:
// whatever its arguments, none answers error 150.
TEST_F(EvaluateTest, EveryFunctionCodeDispatches)
{
    std::set<int> codes = {1204, 1300, 1525};
    for (const FunctionCodeEntry &entry : functionCodeTable)
        codes.insert(entry.code);
    for (const KeywordEntry *entry = functionWords; entry->name; ++entry)
        if (entry->code == tokenFunction || entry->code == tokenFunction0)
            codes.insert(entry->subcode);
    for (const KeywordEntry *entry = languageWords; entry->name; ++entry)
        if (entry->code == tokenGenerator)
            codes.insert(entry->subcode);
    ok("matrix(2,2) m = 1");
    Symbol *m = handler->globals.find("M");
    ASSERT_NE(m, nullptr);
    for (const int code : codes) {
        for (int arguments = 0; arguments <= 2; ++arguments) {
            SCOPED_TRACE(std::to_string(code) + " with " + std::to_string(arguments));
            clearError();
            Node node(code, nullptr);
            if (arguments > 0)
                node.appendChild(std::make_unique<Node>(nodeName, m, 0, subtypeUndeclared));
            if (arguments > 1)
                node.appendChild(std::make_unique<Node>(2.0));
            ObjectRef result = EvaluateNode(*handler, node);
            EXPECT_NE(errorCode(), errInvalidParseNode);
            if (result.owned)
                result.release();
        }
    }
    clearError();
    Node unknown(9999, nullptr);
    (void)EvaluateNode(*handler, unknown);
    EXPECT_EQ(errorCode(), errInvalidParseNode);
    EXPECT_EQ(errorDetail(), "node type(9999)");
}

} // namespace
} // namespace zolvin
