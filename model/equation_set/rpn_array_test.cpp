// rpn_array_test.cpp: the equation list of an equation set: adding with its errors, exchanging,
// removing, clearing and resetting.
#include "model/equation_set/rpn_array.h"

#include "expr/testing/expr_test_fixture.h"

#include <string>

namespace zolvin {
namespace {

class EquationSetTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
        addSeriesOf("Y", [](int obs) { return 2.0 * obs; });
    }
};

TEST_F(EquationSetTest, AddedEquationsAreUpperCasedAndNumberedInOrder)
{
    RPNArray set;
    vstring first("y = x + 1");
    vstring second("x*2");
    ASSERT_TRUE(set.addEquation(first, 0));
    ASSERT_TRUE(set.addEquation(second, equationSetExpressionFlag));
    EXPECT_EQ(first, vstring("Y = X + 1")); // the caller's text is upper-cased
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.equation(1)->text(), vstring("X*2"));
    // An empty text adds nothing and raises nothing.
    vstring empty;
    EXPECT_FALSE(set.addEquation(empty, equationSetExpressionFlag));
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(set.count(), 2);
}

TEST_F(EquationSetTest, FailedEquationsAddNothingAndNameTheirText)
{
    RPNArray set;
    // Without "=" and without the expression flag: error 14 with the text as typed.
    vstring expression("x*2");
    EXPECT_FALSE(set.addEquation(expression, 0));
    EXPECT_EQ(errorCode(), errSyntax);
    EXPECT_EQ(errorDetail(), vstring("in \"x*2\""));
    clearError();
    // A compile error keeps its code; the detail shows the first 80 characters.
    std::string longText = "Y = X +";
    while (longText.size() < 100)
        longText += " X +";
    vstring faulty{std::string_view(longText)};
    EXPECT_FALSE(set.addEquation(faulty, 0));
    EXPECT_EQ(errorCode(), errSyntax);
    EXPECT_NE(errorDetail().find(("\"" + longText.substr(0, 80) + "\"").c_str()), 0);
    EXPECT_EQ(errorDetail().find(longText.substr(0, 81).c_str()), 0);
    clearError();
    EXPECT_EQ(set.count(), 0);
    // Nothing while an error is pending.
    setErrorCode(errSyntax);
    vstring good("Y = X");
    EXPECT_FALSE(set.addEquation(good, 0));
    EXPECT_EQ(set.count(), 0);
    clearError();
}

TEST_F(EquationSetTest, SwapWithTheLastThenRemoveDeletesThatEquation)
{
    RPNArray set;
    for (const char *text : {"X+1", "X+2", "X+3"}) {
        vstring equation(text);
        ASSERT_TRUE(set.addEquation(equation, equationSetExpressionFlag));
    }
    set.swapEquations(0, 2);
    set.removeLastEquation();
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.equation(0)->text(), vstring("X+3"));
    EXPECT_EQ(set.equation(1)->text(), vstring("X+2"));
    // Replacing compiles anew; a failed replacement leaves the equation.
    vstring replacement("X+4");
    ASSERT_TRUE(set.replaceEquation(1, replacement, equationSetExpressionFlag));
    EXPECT_EQ(set.equation(1)->text(), vstring("X+4"));
    vstring broken("X+");
    EXPECT_FALSE(set.replaceEquation(1, broken, equationSetExpressionFlag));
    clearError();
    EXPECT_EQ(set.equation(1)->text(), vstring("X+4"));
    set.clear();
    EXPECT_EQ(set.count(), 0);
    set.removeLastEquation(); // nothing on an empty set
}

TEST_F(EquationSetTest, ResetLeavesAdoptedEquationsAlive)
{
    RPNequation held;
    ASSERT_TRUE(compiles(held, "X*3"));
    {
        RPNArray set;
        set.adoptEquation(&held);
        set.reset();
        EXPECT_EQ(set.count(), 0);
        set.adoptEquation(&held);
        set.clear(); // an adopted equation is not deleted
    }
    EXPECT_EQ(evaluateRpnAt(held, 1), 6.0);
}

} // namespace
} // namespace zolvin
