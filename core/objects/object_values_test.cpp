// object_values_test.cpp: tests of numbers and texts read from argument objects and of index
// suffixes.
#include "core/objects/object_values.h"

#include "core/objects/object_test_doubles_internal.h"
#include "core/objects/string_object.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

namespace zolvin {
namespace {

using object_testing::LoggedObject;
using ObjectValuesTest = object_testing::RecordingHooksTest;

TEST_F(ObjectValuesTest, StringsThatReadAsNumbers)
{
    struct Case {
        const char *text;
        double value;
    };
    // The sign is taken off before the number is parsed and blanks after it are trimmed, so "+ 7"
    // reads as 7; "-1.5e-3" parses as 0.0015 and is then negated.
    const Case cases[] = {
        {"1.5e3", 1500.0}, {" -2 ", -2.0}, {"+ 7", 7.0}, {".5", 0.5}, {"-1.5e-3", -0.0015},
    };
    for (const Case &c : cases) {
        StringObject text(c.text);
        EXPECT_TRUE(isNumericObject(&text)) << c.text;
        EXPECT_DOUBLE_EQ(numericValueOf(&text), c.value) << c.text;
    }
    // NA is a successful reading here, not a failure: the trimmed "na" matches in either case, and
    // the last check shows that no error came with it.
    StringObject na(" na ");
    EXPECT_TRUE(isNumericObject(&na));
    EXPECT_TRUE(isNA(numericValueOf(&na)));
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectValuesTest, NonNumbersGiveError193)
{
    // "1.2.3" stops at its second point and "1e" lacks exponent digits. "NAN" and "inf" do not
    // start with a digit or point, so they are refused before std::from_chars, which would accept
    // them.
    for (const char *text : {"abc", "1.2.3", "e5", "1e", "NAN", "inf", "1 2", ""}) {
        StringObject word(text);
        EXPECT_FALSE(isNumericObject(&word)) << text;
        EXPECT_TRUE(isNA(numericValueOf(&word))) << text;
        EXPECT_EQ(errorCode(), 193) << text;
        // While an error is pending numericValueOf answers NA without reading its argument, so an
        // uncleared 193 would satisfy the NA and code checks for the next text unread.
        clearError();
    }
    LoggedObject eq("EQ1", typeEquation);
    EXPECT_TRUE(isNA(numericValueOf(&eq)));
    EXPECT_EQ(errorCode(), 193);
    EXPECT_EQ(errorDetail(), "EQ1");
    clearError();
    EXPECT_TRUE(isNA(numericValueOf(nullptr)));
    EXPECT_EQ(errorCode(), 200);
}

TEST_F(ObjectValuesTest, ScalarValueComesFromTheScalarClass)
{
    LoggedObject scalar("S", typeScalar);
    EXPECT_TRUE(isNumericObject(&scalar));
    EXPECT_DOUBLE_EQ(numericValueOf(&scalar), 2.5); // the recording services' scalar value
}

TEST_F(ObjectValuesTest, TextValueNeedsAStringObject)
{
    StringObject text("hello");
    EXPECT_EQ(textValueOf(&text), "hello");

    LoggedObject named("GDP", typeSeries);
    EXPECT_TRUE(textValueOf(&named).isEmpty());
    EXPECT_EQ(errorCode(), 283);
    EXPECT_EQ(errorSubject(), "GDP");
    clearError();

    LoggedObject unnamed("", typeSeries);
    EXPECT_TRUE(textValueOf(&unnamed).isEmpty());
    EXPECT_EQ(errorSubject(), "An unnamed object");
    clearError();

    EXPECT_TRUE(textValueOf(nullptr).isEmpty());
    EXPECT_EQ(errorCode(), 284);
    EXPECT_EQ(errorMessageText(), "No object provided for required string argument");
}

TEST_F(ObjectValuesTest, IndexSuffixBecomesItsValue)
{
    EXPECT_EQ(evaluateIndexSuffix("X(I+1)"), "X(3)"); // the services evaluate I+1 as 3
    // The suffix is rebuilt from the integer, so the blank inside the parentheses disappears.
    EXPECT_EQ(evaluateIndexSuffix("X( -4)"), "X(-4)");
    EXPECT_EQ(evaluateIndexSuffix("X"), "X");
    EXPECT_EQ(evaluateIndexSuffix("X(1"), "X(1");
    EXPECT_FALSE(errorPending());
    // A computed suffix would read the same as the unchanged text, so only the error code tells
    // the refusal from a success.
    EXPECT_EQ(evaluateIndexSuffix("X(4194304)"), "X(4194304)"); // 2^22 is refused
    EXPECT_EQ(errorCode(), 65);
}

TEST_F(ObjectValuesTest, WithoutExpressionsOnlyDigitsAreRead)
{
    installExpressionHook(nullptr);
    EXPECT_EQ(expressionHook().evaluateIntegerExpression("  12"), 12);
    EXPECT_EQ(expressionHook().evaluateIntegerExpression(""), 0);
    EXPECT_FALSE(errorPending());
    // The answer 0 is also what the empty text gives; the pending error alone marks this one as a
    // failure.
    EXPECT_EQ(expressionHook().evaluateIntegerExpression("I+1"), 0);
    EXPECT_EQ(errorCode(), errNotAvailable);
    EXPECT_EQ(errorSubject(), "Expressions");
}

} // namespace
} // namespace zolvin
