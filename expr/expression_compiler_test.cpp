// expression_compiler_test.cpp: words of formulas, compile errors, expansions and subexpressions,
// and the equation's own coefficient vector and lag queries.
#include "expr/rpn_equation.h"

#include "expr/expression_name_context.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/misc/elementary_functions.h"
#include "series/coef_list.h"
#include "series/var_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::sameBits;

// The opcodes of an equation's code, without the end.
std::vector<int> compiledOpcodes(const RPNequation &equation)
{
    std::vector<int> result;
    for (const Instruction &in : equation.instructions())
        if (in.opcode != opEnd)
            result.push_back(in.opcode);
    return result;
}

// "1+(1+(...(1+X)...))" with n parentheses.
std::string nested(int n, const std::string &inner)
{
    std::string text;
    for (int k = 0; k < n; ++k)
        text += "1+(";
    return text + inner + std::string(n, ')');
}

class CompilerTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        addSeriesOf("X", [](int obs) { return obs + 1.0; });
        addSeriesOf("Y", [](int obs) { return 2.0 * obs; });
        addSeriesOf("SQRT", [](int obs) { return 100.0 + obs; });
    }
};

TEST_F(CompilerTest, WordsOfFormulas)
{
    RPNequation constant;
    ASSERT_TRUE(compiles(constant, "1.5E-3"));
    EXPECT_EQ(compiledOpcodes(constant), (std::vector<int>{opConstant}));
    EXPECT_EQ(constant.instructions()[0].constant, 1.5e-3);

    // 1.5.3 is no number: an object "1" with a member, which is not defined.
    RPNequation name;
    EXPECT_FALSE(name.compile(vstring("1.5.3"), 0));
    EXPECT_EQ(errorCode(), errNotDefined);
    EXPECT_EQ(errorSubject(), vstring("1.5.3"));
    clearError();

    RPNequation plain, at;
    ASSERT_TRUE(compiles(plain, "LOG(X)"));
    ASSERT_TRUE(compiles(at, "@LOG(X)"));
    EXPECT_EQ(compiledOpcodes(plain), compiledOpcodes(at));
    EXPECT_EQ(compiledOpcodes(plain), (std::vector<int>{opSeries, opLog}));

    // SQRT without "@" is the series SQRT, here with the lag -1.
    RPNequation series;
    ASSERT_TRUE(compiles(series, "SQRT(-1)"));
    EXPECT_EQ(compiledOpcodes(series), (std::vector<int>{opSeries}));
    EXPECT_EQ(evaluateRpnAt(series, 3), 102.0);
    RPNequation function;
    ASSERT_TRUE(compiles(function, "@SQRT(X)"));
    EXPECT_EQ(compiledOpcodes(function), (std::vector<int>{opSeries, opSqrt}));

    for (const char *text : {"X >= 1", "X => 1", "X > = 1"}) {
        RPNequation comparison;
        ASSERT_TRUE(compiles(comparison, text)) << text;
        EXPECT_EQ(compiledOpcodes(comparison),
                  (std::vector<int>{opSeries, opConstant, opGreaterEqual}))
            << text;
    }
    // Both signs of "- -X" are unary; in "2 - -X" the first is binary.
    RPNequation unary, binary;
    ASSERT_TRUE(compiles(unary, "- -X"));
    EXPECT_EQ(compiledOpcodes(unary), (std::vector<int>{opSeries, opNegate, opNegate}));
    ASSERT_TRUE(compiles(binary, "2 - -X"));
    EXPECT_EQ(compiledOpcodes(binary),
              (std::vector<int>{opConstant, opSeries, opNegate, opSubtract}));

    EXPECT_EQ(compileError(std::string(202, 'A')), errSyntax);
    EXPECT_EQ(compileError("x + y"), 0); // formulas are read in upper case
}

TEST_F(CompilerTest, ScalarIsReadWhenCompiled)
{
    addScalar("S", 5.0);
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "X + S"));
    dynamic_cast<Scalar *>(wf->findObject(vstring("S"), 0, false))->setValue(7.0);
    EXPECT_EQ(evaluateRpnAt(equation, 0), 6.0); // 1 + 5, the value at compile time
    EXPECT_EQ(evaluate("X + S").value, 8.0);    // a new compile reads 7
}

TEST_F(CompilerTest, CompileErrors)
{
    auto *a = new coefficient(vstring("A"), 3, true, true);
    (void)a;
    const struct {
        std::string text;
        int flags;
        int expected;
    } cases[] = {
        {"Y = X +", compileHasLeftSide, errSyntax},
        {"(X", 0, errUnmatchedParenthesis},
        {"X)", 0, errSyntax},
        {"@MOD(X)", 0, errSyntax},
        {"@MOD(X,2,3)", 0, errSyntax},
        {"@MOD(X,2)", 0, 0},
        {"@MOVAV(X,401)", 0, errMovingLength},
        {"@MOVAV(X,0)", 0, errMovingLength},
        {"@MOVAV(X,400)", 0, 0},
        {"D(X,-1)", 0, errDifferenceSpecification},
        {nested(29, "X"), 0, 0},
        {nested(30, "X"), 0, errEquationTooComplex},
        {"@MOD(" + nested(27, "X") + ",2)", 0, 0}, // 27 + 2 argument levels
        {"@MOD(" + nested(28, "X") + ",2)", 0, errEquationTooComplex},
        {"A=1->B=1->C=1->D1=1->E=1->F=1->G=1->H=1->I=1->J=1->X", 0, 0},
        {"A=1->B=1->C=1->D1=1->E=1->F=1->G=1->H=1->I=1->J=1->K=1->X", 0, errTooManySubexpressions},
        {std::string(100, '-') + "X", 0, 0},
        {std::string(101, '-') + "X", 0, errEquationTooComplex},
        {"A(1) = X", compileHasLeftSide, errSyntax},
        {"A(1) = X", compileHasLeftSide | compileLeftExpression, 0},
        {"A = X", compileHasLeftSide, errIndexMissing},
        {"@MEAN(X)", 0, 0},
        {"@MEAN()", 0, errSyntax},
        {"@MEAN", 0, errSyntax},
        {"1 @MEAN(X)", 0, errSyntax},
        {"D(X,399)", 0, 0}, // 400 lag coefficients
        {"D(X,400)", 0, errMovingLength},
        {"D(X,200,200)", 0, errMovingLength},
        {"@PCH(X,400)", 0, errMovingLength},
        {"X + [AR(1)]", 0, errNotAvailable},
        {"@FOO", 0, errNotExpressionFunction},
        {"NOSUCH + 1", 0, errNotDefined},
        {"@QUARTER", 0, errDateFunctionFrequency},
        {"@YEAR + @TREND", 0, 0},
        {"@PCHA(X)", 0, 0},
        {"@SEAS(1)", 0, errSeasonalFrequency},
        {"X X", 0, errSyntax},
        {"", 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compileError(c.text, c.flags), c.expected) << c.text;
}

// Nested differences compile apart, so that each level starts its own
// parenthesis count: the value stack is what bounds them (error 12).
TEST_F(CompilerTest, ExpressionDeeperThanTheStackIsRefused)
{
    // Each level keeps 28 partial sums waiting on the stack.
    std::string text = "X";
    for (int level = 0; level < 10; ++level)
        text = nested(28, "D(" + text + ")");
    RPNequation deep;
    EXPECT_FALSE(deep.compile(vstring(text), 0));
    EXPECT_EQ(errorCode(), errEquationTooComplex);
    clearError();

    std::string shallow = "X";
    for (int level = 0; level < 3; ++level)
        shallow = nested(28, "D(" + shallow + ")");
    RPNequation fits;
    ASSERT_TRUE(compiles(fits, shallow));
    EXPECT_GT(fits.stackDepth(), 80);
    EXPECT_LE(fits.stackDepth(), valueStackSize);

    // Nesting of equations compiled apart is bounded too.
    std::string chain = "X";
    for (int level = 0; level < 20; ++level)
        chain = "D(" + chain + "+1)";
    EXPECT_EQ(compileError(chain), errEquationTooComplex);
}

// Expansions give the values of their hand-written forms (same instructions
// order, so the same bits) on random data.
TEST_F(CompilerTest, ExpansionsEqualHandWrittenForms)
{
    std::mt19937 generator(17);
    std::normal_distribution<double> normal(10.0, 3.0);
    addSeriesOf("Z", [&](int) { return normal(generator); });
    const struct {
        int frequency;
        const char *start;
        const char *end;
        const char *expansion;
        const char *handWritten;
    } cases[] = {
        {freqAnnual, "1980", "2019", "D(Z,2,1)", "Z - 3*Z(-1) + 3*Z(-2) - Z(-3)"},
        {freqAnnual, "1980", "2019", "D(Z,1,4)", "Z - Z(-1) - Z(-4) + Z(-5)"},
        {freqAnnual, "1980", "2019", "D(Z)", "Z - Z(-1)"},
        {freqAnnual, "1980", "2019", "DLOG(Z)", "LOG(Z) - LOG(Z(-1))"},
        {freqAnnual, "1980", "2019", "DLOG(Z*2)", "LOG(Z*2) - LOG(Z(-1)*2)"},
        {freqAnnual, "1980", "2019", "@PCH(Z)", "Z/Z(-1) - 1"},
        {freqAnnual, "1980", "2019", "@PC(Z)", "(Z/Z(-1) - 1)*100"},
        {freqQuarterly, "1980:1", "1989:4", "@PCHA(Z)", "(Z/Z(-1))^4 - 1"},
        {freqQuarterly, "1980:1", "1989:4", "@PCA(Z)", "((Z/Z(-1))^4 - 1)*100"},
        {freqMonthly, "1980:01", "1989:12", "@PCY(Z)", "(Z/Z(-12) - 1)*100"},
        {freqAnnual, "1980", "2019", "@MOVAV(Z,3)", "(Z + Z(-1) + Z(-2))/3"},
        {freqAnnual, "1980", "2019", "@MOVSUM(Z(-1),2)", "Z(-1) + Z(-2)"},
        {freqAnnual, "1980", "2019", "A = Z+1 -> A*A", "(Z+1)*(Z+1)"},
        {freqAnnual, "1980", "2019", "A = Z+1 -> B = A*2 -> B-A", "(Z+1)*2-(Z+1)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expansion);
        makeWorkfile(c.frequency, c.start, c.end);
        addSeriesOf("Z", [&](int) { return normal(generator); });
        RPNequation expansion, hand;
        ASSERT_TRUE(compiles(expansion, c.expansion));
        ASSERT_TRUE(compiles(hand, c.handWritten));
        for (int obs = 0; obs < wf->obsCount(); ++obs) {
            const double expected = evaluateRpnAt(hand, obs);
            EXPECT_TRUE(sameBits(evaluateRpnAt(expansion, obs), expected)) << "obs " << obs;
        }
        EXPECT_FALSE(errorPending());
    }
}

TEST_F(CompilerTest, LeftHandSide)
{
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = X(-1) + 1", compileHasLeftSide));
    EXPECT_EQ(equation.targetKind(), 1);
    EXPECT_EQ(equation.targetText(), vstring("Y"));
    EXPECT_EQ(equation.getTargetObject(), wf->findObject(vstring("Y"), 0, false));
    EXPECT_FALSE(equation.refersToTarget());
    EXPECT_EQ(evaluateRpnAt(equation, 3), 4.0);

    RPNequation recursive;
    ASSERT_TRUE(compiles(recursive, "Y = 0.9*Y(-1) + X", compileHasLeftSide));
    EXPECT_FALSE(recursive.canEvaluateInStrips()); // Y(-1) reads the target's data
    RPNequation itself;
    ASSERT_TRUE(compiles(itself, "Y = Y + 1", compileHasLeftSide));
    EXPECT_TRUE(itself.refersToTarget());

    // A left side that is an expression: lhs - (rhs) on the zero series.
    RPNequation difference;
    ASSERT_TRUE(compiles(difference, "LOG(Y) = X", compileHasLeftSide | compileLeftExpression));
    EXPECT_EQ(difference.getTargetObject(), wf->zeroSeries());
    EXPECT_TRUE(sameBits(evaluateRpnAt(difference, 2), elementaryLog(4.0) - 3.0));

    // A new series on the left with series generation's flags.
    RPNequation generated;
    ASSERT_TRUE(compiles(generated, "NEWY = X*2", compileGenerateFlags));
    EXPECT_NE(wf->findObject(vstring("NEWY"), 0, false), nullptr);
}

TEST_F(CompilerTest, OwnCoefficientVector)
{
    RPNequation equation;
    equation.setCoefElement(0, naValue);
    ASSERT_NE(equation.ownCoefficients(), nullptr);
    EXPECT_EQ(equation.ownCoefficients()->size(), 8u);
    for (double value : *equation.ownCoefficients())
        EXPECT_TRUE(isNA(value));
    EXPECT_EQ(equation.ownCoefficientCount(), 1); // a NA value still raises the count
    equation.setCoefElement(100, 2.5);
    EXPECT_EQ(equation.ownCoefficients()->size(), 164u);
    EXPECT_EQ((*equation.ownCoefficients())[100], 2.5);
    EXPECT_EQ(equation.ownCoefficientCount(), 101);
    equation.setCoefElement(9, 1.0); // below 64: no growth needed at 164 rows
    EXPECT_EQ(equation.ownCoefficients()->size(), 164u);

    RPNequation fresh;
    fresh.setCoefElement(20, 1.0);
    EXPECT_EQ(fresh.ownCoefficients()->size(), 40u); // 20 rows, then 2 x 20

    // @COEF with a start value; an index beyond the count reads NA.
    RPNequation coef;
    ASSERT_TRUE(compiles(coef, "@COEF(2, 0.5) * X"));
    EXPECT_EQ(evaluateRpnAt(coef, 1), 1.0);
    EXPECT_EQ(compileError("@COEF"), errIndexMissing);
    EXPECT_EQ(compileError("@COEF(0)"), errBadIndex);
}

TEST_F(CompilerTest, LagsOfTheFirstMember)
{
    RPNequation lags;
    ASSERT_TRUE(compiles(lags, "Y = Y(-1) + Y(-3) + X(-5)", compileHasLeftSide));
    EXPECT_EQ(lags.getMaxLagOfFirstMember(), 3);
    EXPECT_EQ(lags.getMaxLeadOfFirstMember(), 0);
    EXPECT_EQ(lags.largestLag(), 5);
    RPNequation lead;
    ASSERT_TRUE(compiles(lead, "Y = Y(2)", compileHasLeftSide));
    EXPECT_EQ(lead.getMaxLeadOfFirstMember(), 2);
    EXPECT_EQ(lead.getMaxLagOfFirstMember(), 0);
    RPNequation none;
    ASSERT_TRUE(compiles(none, "1+2"));
    EXPECT_EQ(none.getMaxLagOfFirstMember(), 0);
}

// A name context that records every reference text it is sent and answers
// each with series X at lag 0; a name it refuses fails the compile.
class RecordingNames : public ExpressionNameContext {
public:
    explicit RecordingNames(nobject *target) : target_(target) {}
    int resolveReference(RPNequation &equation, const vstring &text) override
    {
        texts.push_back(text.toStdString());
        if (text == "BAD") {
            setErrorWithText(errNotDefined, text, vstring());
            return 0;
        }
        return equation.addReferencedSeries(target_, 0, text);
    }
    std::vector<std::string> texts;

private:
    nobject *target_;
};

TEST_F(CompilerTest, NameContextResolvesEverySeriesReference)
{
    addScalar("A", 3);
    nobject *x = dynamic_cast<nobject *>(wf->findObject(vstring("X"), 0, false));
    RecordingNames names(x);
    RPNequation equation;
    equation.setNameContext(&names);
    // Workfile series, database links and the pieces of expansions all go to
    // the context; scalars and coefficients stay the workfile's.
    ASSERT_TRUE(equation.compile(vstring("Z = D(Y) + A*C(1) + LOG(DB::Q(-1)) + Y"),
                                 compileHasLeftSide | compileResidualForm))
        << errorCode();
    const std::vector<std::string> expected = {"Z", "Y", "Y(-1)", "DB::Q(-1)", "Y",
                                               // the residual form compiled again
                                               "Z", "Y", "Y(-1)", "DB::Q(-1)", "Y"};
    EXPECT_EQ(names.texts, expected);
    // Every reference answered with X at lag 0 is one member.
    ASSERT_NE(equation.seriesList(), nullptr);
    EXPECT_EQ(equation.seriesList()->count(), 1);
    EXPECT_EQ(equation.getTargetObject(), x);
    ASSERT_NE(equation.coefficientList(), nullptr);
    EXPECT_EQ(equation.coefficientList()->count(), 1);
    // The context's error is the compile's.
    RPNequation refused;
    refused.setNameContext(&names);
    EXPECT_FALSE(refused.compile(vstring("Z = 1 + BAD"), compileHasLeftSide));
    EXPECT_EQ(errorCode(), errNotDefined);
    EXPECT_EQ(errorSubject().toStdString(), "BAD");
    clearError();
    // Without a context the same names are the workfile's: Z is not defined.
    EXPECT_EQ(compileError("Z = D(Y) + X", compileHasLeftSide), errNotDefined);
}

} // namespace
} // namespace zolvin
