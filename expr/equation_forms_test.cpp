// equation_forms_test.cpp: left sides solved for their target, residual forms, add factors of
// model equations, substitutions and the texts made from an equation.
#include "expr/rpn_equation.h"

#include "expr/testing/expr_test_fixture.h"
#include "series/var_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;

// Returns the opcodes in execution order without the end mark. Operands, shifts and constants are
// left out, so a match shows which instructions an equation has and in what order, but not which
// series they read.
std::vector<int> opcodes(const RPNequation &equation)
{
    std::vector<int> result;
    for (const Instruction &in : equation.instructions())
        if (in.opcode != opEnd)
            result.push_back(in.opcode);
    return result;
}

// A model's add factor: one value everywhere.
class FixedAddFactor : public ModelEquationContext {
public:
    FixedAddFactor(int kind, double factor, double shift)
        : kind_(kind), factor_(factor), shift_(shift)
    {
    }
    int addFactorKind() const override { return kind_; }
    double addFactorAt(int) const override { return factor_; }
    double equationShift() const override { return shift_; }

private:
    int kind_;
    double factor_;
    double shift_;
};

class FormsTest : public ExprTest {
protected:
    // The base fixture is set up first because the series are added through it. They are simple
    // functions of the observation so that results can be worked by hand: at observation 3, X is
    // 4, Y is 6, Z is 10, A is 0.5 and B is 1.
    void SetUp() override
    {
        ExprTest::SetUp();
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
        y = addSeriesOf("Y", [](int obs) { return 2.0 * obs; });
        addSeriesOf("Z", [](int) { return 10.0; });
        addSeriesOf("A", [](int) { return 0.5; });
        addSeriesOf("B", [](int) { return 1.0; });
    }
    // Kept so that a compiled target can be compared by address, which a series of the same name
    // elsewhere would not pass.
    series *y = nullptr;
};

// Compiles equations whose left side is an expression in Y and checks that the code yields Y
// itself, not the value of the left side. The later blocks cover a plain target, a compile of the
// left side alone and a target that does not exist yet.
TEST_F(FormsTest, LeftSidesSolvedForTheirTarget)
{
    // Each left side holds Y once, and the function next to it gives Y from the value of X. For
    // "LOG(Y*Z(-1)) + 1 = X" at observation 3, X is 4 and Z(-1) is 10, so Y is exp(3) / 10.
    const struct {
        const char *text;
        double (*expected)(double); // of X
    } cases[] = {
        {"LOG(Y) = X", [](double x) { return std::exp(x); }},
        {"2*Y + 1 = X", [](double x) { return (x - 1.0) / 2.0; }},
        {"1/Y = X", [](double x) { return 1.0 / x; }},
        {"SQR(Y) = X", [](double x) { return x * x; }},
        {"@LOG10(Y) = X", [](double x) { return std::pow(10.0, x); }},
        {"@LOGX(Y, 2) = X", [](double x) { return std::pow(2.0, x); }},
        {"EXP(Y) = X", [](double x) { return std::log(x); }},
        {"Y^2 = X", [](double x) { return std::sqrt(x); }},
        {"2^Y = X", [](double x) { return std::log(x) / std::log(2.0); }},
        {"3 - Y = X", [](double x) { return 3.0 - x; }},
        {"Y - X = 3", [](double x) { return 3.0 + x; }},
        {"-Y = X", [](double x) { return -x; }},
        {"(Y) = X", [](double x) { return x; }},
        {"Y/2 = X", [](double x) { return 2.0 * x; }},
        {"2/Y = X", [](double x) { return 2.0 / x; }},
        {"Y*Z = X", [](double x) { return x / 10.0; }},
        {"LOG(Y*Z(-1)) + 1 = X", [](double x) { return std::exp(x - 1.0) / 10.0; }},
        {"@INV(Y) = X", [](double x) { return 1.0 / x; }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.text);
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, test.text, compileGenerateFlags));
        EXPECT_TRUE(equation.leftSideIsExpression());
        EXPECT_EQ(equation.targetKind(), 1);
        EXPECT_EQ(equation.getTargetObject(), y);
        EXPECT_EQ(equation.targetText(), vstring("Y"));
        // X is 2, 4 and 7 at these observations. The tolerance is relative, so an expected value
        // of 0 would leave no room for rounding; observation 2, where "3 - Y = X" gives 0, is not
        // among them.
        for (int obs : {1, 3, 6}) {
            const double expected = test.expected(obs + 1.0);
            EXPECT_NEAR(evaluateRpnAt(equation, obs), expected, 1e-12 * std::fabs(expected)) << obs;
        }
        EXPECT_FALSE(errorPending());
    }
    RPNequation logarithm;
    ASSERT_TRUE(compiles(logarithm, "LOG(Y) = X", compileGenerateFlags));
    // Y is not read by the code: the right side is evaluated first and one more instruction undoes
    // the logarithm. Y must still be member 0 of the series list, the place of the target.
    EXPECT_EQ(opcodes(logarithm), (std::vector<int>{opSeries, 29}));
    EXPECT_EQ(logarithm.seriesList()->getMember(0), y);

    // A plain target is no expression; with the left side only, the first
    // series of an expression is the target.
    RPNequation plain;
    ASSERT_TRUE(compiles(plain, "Y = LOG(X)", compileGenerateFlags));
    EXPECT_FALSE(plain.leftSideIsExpression());
    RPNequation leftOnly;
    ASSERT_TRUE(compiles(leftOnly, "2*LOG(Y) = X",
                         compileHasLeftSide | compileLeftSideOnly | compileNormalise));
    EXPECT_EQ(leftOnly.getTargetObject(), y);
    // The right side is not compiled here, so nothing but the end mark may remain, and opcodes()
    // drops that.
    EXPECT_EQ(opcodes(leftOnly), std::vector<int>{});

    // A new target is made as series generation asks.
    RPNequation made;
    ASSERT_TRUE(compiles(made, "LOG(NEWZ) = X", compileGenerateFlags));
    EXPECT_NE(made.getTargetObject(), nullptr);
    EXPECT_EQ(made.getTargetObject(), wf->findObject(vstring("NEWZ"), 0, false));
}

// Checks which error is raised when the left side cannot be turned around. A lag of the target
// counts as a second appearance, just as a repeated Y does, while a left side without a series is
// a plain syntax error.
TEST_F(FormsTest, LeftSidesThatCannotBeSolved)
{
    const struct {
        const char *text;
        int code;
    } cases[] = {
        {"LOG(Y) + LOG(Y(-1)) = X", errUnableToNormalize},
        {"Y*Y = X", errUnableToNormalize},
        {"@LOGX(2, Y) = X", errUnableToNormalize}, // the target as the base
        {"ABS(Y) = X", errUnableToNormalize},
        {"@MOD(Y, 2) = X", errUnableToNormalize},
        {"Y > 2 = X", errUnableToNormalize},
        {"2 = X", errSyntax},
    };
    for (const auto &test : cases)
        EXPECT_EQ(compileError(test.text, compileGenerateFlags), test.code) << test.text;

    RPNequation twice;
    EXPECT_FALSE(twice.compile(vstring("LOG(Y) + LOG(Y(-1)) = X"), compileGenerateFlags));
    // The detail names the variable and the cause, so the user learns more than the error code
    // says. The pending error is cleared afterwards so that it does not outlast the check.
    EXPECT_EQ(errorDetail(),
              vstring("for Y because it appears more than once to the left of equal sign."));
    clearError();
}

// A residual form is an equation of its own whose value is the left side minus the right side. The
// blocks cover one built from an equation, an expression that serves as its own, and a compile
// that did not ask for one.
TEST_F(FormsTest, ResidualForms)
{
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = X @ opt ' note", compileHasLeftSide | compileResidualForm));
    RPNequation *form = equation.residualForm();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form, &equation);
    // The right side is put in parentheses so that its inner signs survive the subtraction. The
    // option after "@" and the note after the apostrophe do not appear in the text; the option is
    // kept apart and can be read back from the form.
    EXPECT_EQ(form->text(), vstring("Y-(X)"));
    EXPECT_TRUE(form->isOwnResidualForm());
    EXPECT_EQ(form->residualForm(), form);
    EXPECT_EQ(form->optionText(), vstring("opt"));
    // The form is a separate equation, so its data are bound before it is evaluated. At
    // observation 3 the result is Y - X = 6 - 4 = 2.
    ASSERT_TRUE(form->bindData());
    EXPECT_EQ(evaluateRpnAt(*form, 3), 6.0 - 4.0);

    RPNequation expression;
    ASSERT_TRUE(compiles(expression, "X*2", compileResidualForm));
    EXPECT_EQ(expression.residualForm(), &expression);

    RPNequation none;
    // Without compileResidualForm no form is built, and the caller gets a null pointer rather than
    // the equation itself.
    ASSERT_TRUE(compiles(none, "Y = X", compileHasLeftSide));
    EXPECT_EQ(none.residualForm(), nullptr);

    // The residual form shares the own coefficients.
    RPNequation own;
    ASSERT_TRUE(compiles(own, "Y = @COEF(1)*X", compileHasLeftSide | compileResidualForm));
    EXPECT_EQ(own.residualForm()->ownCoefficients(), own.ownCoefficients());
}

// Checks both the instruction order and the values of model equations, for the equation and for
// its residual form. The form is expected to undo the same amounts that the equation adds.
TEST_F(FormsTest, AddFactorsOfModelEquations)
{
    const int model = compileHasLeftSide | compileModelEquation | compileResidualForm;
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = A*Y(-1) + B", model));
    // Y(-1) is lagged: no 80; the value then the target's add factor.
    EXPECT_EQ(opcodes(equation), (std::vector<int>{opSeries, opSeries, opMultiply, opSeries, opAdd,
                                                   opAddFactorPlus, opTargetFactorPlus}));
    RPNequation *form = equation.residualForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(opcodes(*form),
              (std::vector<int>{opSeries, opTargetFactorMinus, opSeries, opSeries, opMultiply,
                                opSeries, opAdd, opSubtract, opAddFactorMinus}));

    // At observation 3: A*Y(-1) + B = 0.5*4 + 1 = 3.
    const FixedAddFactor kindTwo(2, 0.25, 0.1);
    // The equation and its form are evaluated separately, so each is given the context.
    equation.setModelContext(&kindTwo);
    form->setModelContext(&kindTwo);
    ASSERT_TRUE(form->bindData());
    // With kind 2 the value 3 is expected to gain the shift 0.1 and the factor 0.25, which makes
    // 3.35. In the form below, the factor comes off the target, 6 - 0.25 = 5.75, and then 3 and
    // 0.1 are taken away, which leaves 2.65.
    EXPECT_DOUBLE_EQ(evaluateRpnAt(equation, 3), 3.0 + 0.1 + 0.25);
    EXPECT_DOUBLE_EQ(evaluateRpnAt(*form, 3), (6.0 - 0.25) - 3.0 - 0.1);
    const FixedAddFactor kindOne(1, 0.25, 0.0);
    equation.setModelContext(&kindOne);
    form->setModelContext(&kindOne);
    // With kind 1 the factor acts on the value of the right side: 3 + 0.25 = 3.25, and 6 - 3 -
    // 0.25 = 2.75 in the form. The shift is 0 here so that the factor is seen alone.
    EXPECT_DOUBLE_EQ(evaluateRpnAt(equation, 3), 3.25);
    EXPECT_DOUBLE_EQ(evaluateRpnAt(*form, 3), 6.0 - 3.0 - 0.25);
    // The context still holds the factor 0.25; the switch alone has to bring the value back to 3.
    equation.setAddFactorSwitch(0);
    EXPECT_DOUBLE_EQ(evaluateRpnAt(equation, 3), 3.0);

    // The target at lag 0 on the right gets its 80.
    RPNequation itself;
    ASSERT_TRUE(compiles(itself, "Y = 0.5*Y + X", compileHasLeftSide | compileModelEquation));
    EXPECT_EQ(opcodes(itself),
              (std::vector<int>{opConstant, opSeries, opTargetFactorMinus, opMultiply, opSeries,
                                opAdd, opAddFactorPlus, opTargetFactorPlus}));

    // Pieces compiled apart get no add factor of their own.
    RPNequation difference;
    ASSERT_TRUE(compiles(difference, "Y = D(X*2) + @MOVAV(X+1, 2)",
                         compileHasLeftSide | compileModelEquation));
    const std::vector<int> code = opcodes(difference);
    EXPECT_EQ(std::count(code.begin(), code.end(), opAddFactorPlus), 1);

    // No member is the target at lag 0.
    RPNequation lagged;
    EXPECT_FALSE(lagged.compile(vstring("Y(-1) = X"), compileHasLeftSide | compileModelEquation));
    EXPECT_EQ(errorCode(), errNotModelVariable);
    EXPECT_EQ(errorSubject(), vstring("Y"));
    clearError();
}

// Follows replacement pairs from being added to being applied. The old text is found although the
// equation writes it in lower case and with blanks, and the parts that are not replaced keep their
// own case and spacing.
TEST_F(FormsTest, Substitutions)
{
    RPNequation equation(vstring("x>@mean( x ) and Y(-1)<2 OR LINKED(-1)>0"));
    equation.addSubstitution(vstring("@MEAN(X)"), vstring("@MEAN(X,\"1990 1999\")"));
    equation.addSubstitution(vstring("@MEAN(X)"), vstring("@MEAN(X,\"1980 1985\")"));
    equation.addSubstitution(vstring("LINKED(-1)"), vstring("DB::LINKED(-1)")); // groups go
    equation.addSubstitution(vstring("Z(1)"), vstring("Z(2)"));                 // the same text
    // Pairs are written as old text, blank, new text, blank. The second pair for @MEAN(X) is
    // missing because the first one wins, and the Z pair is missing because both sides are Z once
    // the lags are dropped.
    EXPECT_EQ(equation.substitutionText(),
              vstring("@MEAN(X) @MEAN(X,\"1990 1999\") LINKED DB::LINKED "));
    equation.applySubstitutions();
    EXPECT_EQ(equation.text(), vstring("x>@MEAN(X,\"1990 1999\") and Y(-1)<2 OR DB::LINKED(-1)>0"));
    // Applying the pairs uses them up, so a second call could not replace text inside the new
    // names.
    EXPECT_EQ(equation.substitutionText(), vstring());

    // A list of pairs at once, and a merge keeps the first pair of each old text.
    RPNequation list, merged;
    list.addSubstitution(vstring("A B  C D(-1)"), vstring());
    EXPECT_EQ(list.substitutionText(), vstring("A B C D "));
    merged.addSubstitution(vstring("C"), vstring("E"));
    merged.mergeSubstitutions(list);
    // merged already holds C with E, so the pair C and D of the list is passed over and just A
    // with B is added at the end.
    EXPECT_EQ(merged.substitutionText(), vstring("C E A B "));
}

TEST_F(FormsTest, TextWithCoefficientValues)
{
    // The sign of a value is merged with the operator before it: "+" with -2 becomes "- 2" and "-"
    // with -2 becomes "+ 2". At the start of the right side the minus stays with the number, as in
    // -1.5*X. The case of names is kept, and a missing value is written NA.
    const struct {
        const char *text;
        double first;
        double second;
        const char *expected;
    } cases[] = {
        {"Y=@COEF(1)+@COEF(2)*X", 0.5, -2.0, "Y = 0.5 - 2*X"},
        {"Y=@COEF(1)-@COEF(2)*X", 0.5, -2.0, "Y = 0.5 + 2*X"},
        {"y = @coef(1) + @coef(2)*x", 0.1, 3.0, "y = 0.1 + 3*x"},
        {"Y=@COEF(1)*X>@COEF(2) AND X<3", 1.0 / 3.0, naValue,
         "Y = 0.333333333333333*X > NA AND X < 3"},
        {"Y=@COEF(1)+@COEF(2)", 4.0, naValue, "Y = 4 + NA"},
        {"Y=@COEF(2)*X", 0.0, -1.5, "Y = -1.5*X"},
        {"Y=@COEF(1)*X(-1)+(-@COEF(2))", 2.0, 3.0, "Y = 2*X(-1) + (-3)"},
    };
    for (const auto &test : cases) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, test.text, compileHasLeftSide)) << test.text;
        // Elements count from 0 while the text counts from 1, so element 0 is the value of
        // @COEF(1).
        equation.setCoefElement(0, test.first);
        equation.setCoefElement(1, test.second);
        EXPECT_EQ(equation.textWithCoefficientValues(), vstring(test.expected)) << test.text;
    }
    // An element beyond the vector in use is written 0.
    RPNequation shorter;
    ASSERT_TRUE(compiles(shorter, "Y=@COEF(1)-@COEF(2)", compileHasLeftSide));
    shorter.setCoefficientVector(1, std::make_shared<std::vector<double>>(1, 7.0));
    EXPECT_EQ(shorter.textWithCoefficientValues(), vstring("Y = 7 - 0"));

    RPNequation plain;
    // C(1) belongs to a coefficient object and not to the equation itself, so there is nothing to
    // fill in and the text comes back exactly as written, without added blanks.
    ASSERT_TRUE(compiles(plain, "Y=C(1)+X", compileHasLeftSide));
    EXPECT_EQ(plain.textWithCoefficientValues(), vstring("Y=C(1)+X"));
}

TEST_F(FormsTest, SpacedOperators)
{
    // Blanks go around arithmetic operators and commas, but not after a sign that follows "(" nor
    // inside a number such as 1E-3. Comparisons keep their spacing, runs of blanks, tabs and line
    // ends shrink to one blank, and quoted text is left alone.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"Y=C(1)+C(2)*X", "Y = C(1) + C(2) * X"},
        {"@MOD(X,2)/3", "@MOD(X , 2) / 3"},
        {"(-X)+(+1)", "(-X) + (+1)"},
        {"1E-3+2e+5-X", "1E-3 + 2e+5 - X"},
        {"X>=1 AND X<=2", "X>=1 AND X<=2"},
        {"   X \t\n  -   Y", "X - Y"},
        {"X+\"a+b  c\"", "X + \"a+b  c\""},
        {"X-(Y)", "X - (Y)"},
        {"", ""},
    };
    for (const auto &test : cases)
        EXPECT_EQ(normalizeOperatorSpacing(vstring(test.text)), vstring(test.expected)) << test.text;
}

TEST_F(FormsTest, ObjectsNamedInAnEquationAreListedSortedOnce)
{
    addScalar("S", 2.0);
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = C(1)*X + C(2)*Z(-1)", compileHasLeftSide));
    // The last argument set to true drops lags and indexes, so Z(-1) is listed as Z. The names
    // come out sorted, not in the order of the equation, where Y stands first.
    EXPECT_EQ(equation.referencedObjectNames(44, nullptr, true), vstring("X Y Z"));
    EXPECT_EQ(equation.referencedObjectNames(44, nullptr, false), vstring("X Y Z(-1)"));
    ASSERT_TRUE(compiles(equation, "Y = C(1)*X + C(2)*Z(-1) + S*X + Z", compileHasLeftSide));
    // Series only (type 44): the coefficients and the scalar are left out.
    EXPECT_EQ(equation.referencedObjectNames(44, nullptr, true), vstring("X Y Z"));
    // With the lags kept, Z and Z(-1) are two entries, while X, which is now used twice, is still
    // listed once. With them dropped, as above, both forms of Z fall together.
    EXPECT_EQ(equation.referencedObjectNames(44, nullptr, false), vstring("X Y Z Z(-1)"));
    EXPECT_EQ(equation.referencedObjectNames(43, nullptr, false), vstring("C(1) C(2)"));
    EXPECT_EQ(equation.referencedObjectNames(43, nullptr, true), vstring("C"));
    EXPECT_EQ(errorCode(), 0);
    // Nothing while an error is pending.
    setErrorCode(errSyntax);
    EXPECT_EQ(equation.referencedObjectNames(44, nullptr, true), vstring());
    clearError();
}

} // namespace
} // namespace zolvin
