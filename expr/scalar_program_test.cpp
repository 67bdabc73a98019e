// scalar_program_test.cpp: the compact program of a bound equation against the interpreter, bit
// for bit and error for error.
#include "expr/scalar_program.h"

#include "expr/testing/expr_test_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::sameBits;

class ScalarProgramTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        // X runs through zero and negatives; Y has NA cells; Z is positive.
        addSeriesOf("X", [](int obs) { return obs - 5.0; });
        addSeriesOf("Y", [](int obs) { return obs % 7 == 3 ? naValue : 0.25 * obs + 1; });
        addSeriesOf("Z", [](int obs) { return 1.5 + obs * obs / 10.0; });
        addScalar("S", 2.5);
    }

    // Every observation of the workfile and a few beyond: the program's value
    // and error against the interpreter's.
    void expectSameEverywhere(RPNequation &equation, const ScalarProgram &program,
                              const std::string &text)
    {
        for (int obs = -3; obs < 43; ++obs) {
            const double expected = evaluateRpnAt(equation, obs);
            const int expectedCode = errorCode();
            clearError();
            const double got = program.evaluate(equation, obs);
            const int code = errorCode();
            clearError();
            EXPECT_TRUE(sameBits(got, expected))
                << text << " at " << obs << ": " << got << " against " << expected;
            EXPECT_EQ(code, expectedCode) << text << " at " << obs;
        }
    }
};

TEST_F(ScalarProgramTest, GivesTheInterpretersBitsAndErrors)
{
    // Fused operands of each kind, operators on the stack, lags and leads that
    // leave the series at both ends, the kernels' errors (division by zero,
    // log and square root of nonpositive values, overflow, a negative base).
    const char *texts[] = {
        "10.2 + 0.4*X + 0.1*Z + 0.2*X(-1)",
        "exp(0.6*log(Z(-1)) + 0.2*log(Z(-4)) + 0.05*log(Z) + 0.1)",
        "Z - X(2) - 3 - S",
        "Z - 0.3*X(-1) + 2*Y - 0.5*Z(3)",
        "(X + Z) * (Z - Y(-1)) / (Z + 1)",
        "1 / X",
        "Z / X(-2) + Y / 2 - Y / S",
        "log(X) + @sqrt(X(1))",
        "exp(X * 40)",
        "X ^ 0.5 + Z ^ 2 + (Z - 3) ^ X",
        "-X + abs(X(-1)) - -Z",
        "@trend + @trend(1990) * 2",
        "X > 2 and Z < 50 or Y = 3",
        "NA + X",
        "7",
    };
    for (const char *text : texts) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, text)) << text;
        ScalarProgram program;
        ASSERT_TRUE(program.build(equation, false)) << text;
        EXPECT_GT(program.stepCount(), 0);
        expectSameEverywhere(equation, program, text);
    }
}

TEST_F(ScalarProgramTest, LeavesToTheInterpreterWhatItDoesNotTake)
{
    // Random draws, dates and functions of three arguments build no program; evaluate
    // then answers through the interpreter.
    for (const char *text : {"X + rnd", "@year + X", "@recode(X > 0, Z, -Z)"}) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, text)) << text;
        ScalarProgram program;
        EXPECT_FALSE(program.build(equation, false)) << text;
        EXPECT_EQ(program.stepCount(), 0);
        if (std::string(text).find("rnd") == std::string::npos)
            expectSameEverywhere(equation, program, text);
    }
    RPNequation unbound;
    ASSERT_TRUE(unbound.compile(vstring("X + 1"), 0));
    ScalarProgram program;
    EXPECT_FALSE(program.build(unbound, false));
}

// A model's add factor and shift, read at each evaluation.
struct Factors : ModelEquationContext {
    int kind = 1;
    double shift = 0.0;
    int addFactorKind() const override { return kind; }
    double addFactorAt(int obs) const override { return 0.5 * obs; }
    double equationShift() const override { return shift; }
};

TEST_F(ScalarProgramTest, ReadsTheModelsAddFactorsAsTheInterpreterDoes)
{
    Factors factors;
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = 0.5*Y(-1) + X",
                         compileHasLeftSide | compileModelEquation | compileResidualForm));
    ASSERT_TRUE(equation.buildResidualForm(nullptr));
    RPNequation &form = *equation.residualForm();
    ASSERT_TRUE(form.bindData());
    for (RPNequation *e : {&equation, &form})
        e->setModelContext(&factors);
    for (const int kind : {1, 2}) {
        factors.kind = kind;
        factors.shift = 0.75;
        for (RPNequation *e : {&equation, &form}) {
            ScalarProgram program;
            ASSERT_TRUE(program.build(*e, false));
            expectSameEverywhere(*e, program, "add factor kind " + std::to_string(kind));
            // A shift set after the build is read at the evaluation.
            factors.shift = -2.0;
            expectSameEverywhere(*e, program, "a later shift");
            factors.shift = 0.75;
        }
    }
    // Terms vouched to vanish add 0, as the interpreter adds a 0 term.
    factors.kind = 0;
    factors.shift = 0.0;
    for (RPNequation *e : {&equation, &form}) {
        ScalarProgram program;
        ASSERT_TRUE(program.build(*e, true));
        expectSameEverywhere(*e, program, "vanishing terms");
    }
    // Without an add factor the shift read through its address: each new
    // value (a draw, a signed zero) as the interpreter adds it.
    for (RPNequation *e : {&equation, &form}) {
        ScalarProgram program;
        ASSERT_TRUE(program.build(*e, false, &factors.shift));
        for (const double shift : {0.75, -2.0, -0.0, 0.0}) {
            factors.shift = shift;
            expectSameEverywhere(*e, program, "shift " + std::to_string(shift));
        }
    }
    // With the switch off the instructions add nothing.
    factors.kind = 1;
    equation.setAddFactorSwitch(0);
    ScalarProgram program;
    ASSERT_TRUE(program.build(equation, false));
    expectSameEverywhere(equation, program, "switch off");
}

} // namespace
} // namespace zolvin
