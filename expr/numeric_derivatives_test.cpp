// numeric_derivatives_test.cpp: linearity in coefficients and in a variable, numeric derivatives
// by a coefficient and by a series value, residuals over a sample, and the waiting entries.
#include "expr/rpn_equation.h"

#include "core/dates/sample.h"
#include "core/objects/expression_hook.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "series/var_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zolvin {
namespace {

using expr_testing::ExprTest;
using expr_testing::sameBits;

class DerivativeTest : public ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        x = addSeriesOf("X", [](int obs) { return obs + 1.0; });
        y = addSeriesOf("Y", [](int obs) { return 2.0 * obs; });
        coefs = wf->coefs();
        ASSERT_NE(coefs, nullptr);
    }
    double &c(int element) { return coefs->storage()[element - 1]; }

    series *x = nullptr;
    series *y = nullptr;
    coefficient *coefs = nullptr;
};

TEST_F(DerivativeTest, LinearityInCoefficients)
{
    const struct {
        const char *text;
        bool nonlinear;
    } cases[] = {
        {"Y = C(1) + C(2)*X", false},
        {"Y = C(1)*C(2)*X", true},
        {"Y = EXP(C(1)*X)", true},
        {"Y = X^C(1)", true},
        {"Y = -C(1)*X", false},
        {"Y = X*C(1)/2", false},
        {"Y = X/C(1)", true},
        {"Y = C(1)^2", true},
        {"Y = C(1)*X - C(2)*LOG(X)", false},
        {"Y = C(1) + @LOGX(X, C(2))", true},
        {"Y = @COEF(1)*@COEF(2)*X", false}, // own coefficients are not estimated here
        {"Y = 2*X", false},                 // no coefficient list
        {"A = C(1)*X -> Y = A + C(2)", false},
        {"A = C(1)*X -> Y = A*C(2)", true},
    };
    for (const auto &test : cases) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, test.text, compileHasLeftSide)) << test.text;
        EXPECT_EQ(equation.isNonlinearInCoefficients(), test.nonlinear) << test.text;
    }
    RPNequation pending;
    ASSERT_TRUE(compiles(pending, "Y = C(1)*X", compileHasLeftSide));
    setErrorCode(errSyntax);
    EXPECT_TRUE(pending.isNonlinearInCoefficients());
    clearError();
}

TEST_F(DerivativeTest, LinearityInAVariable)
{
    const struct {
        const char *text;
        int lag;
        bool nonlinear;
    } cases[] = {
        {"2*X + C(1)", 0, false},  {"-X*C(1) + Y", 0, false}, {"LOG(X)", 0, true},
        {"X*X(-1)", 0, true},      {"X*X(-1)", -2, false},    {"Y/X", 0, true},
        {"X/2", 0, false},         {"X/Y", 0, true},          {"X^2", 0, true},
        {"X(-1)^2 + X", 0, false}, {"2^X", 0, true},
    };
    for (const auto &test : cases) {
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, test.text)) << test.text;
        EXPECT_EQ(equation.isNonlinearInVariable(x, test.lag), test.nonlinear) << test.text;
    }
}

// A variable absent from the code is looked for in the formula of an auto
// series that is series member 0.
TEST_F(DerivativeTest, LinearityInAVariableThroughAnAutoSeries)
{
    installExpressionServices();
    const struct {
        const char *formula;
        bool nonlinear;
    } cases[] = {{"LOG(X)", true}, {"2*X + Y", false}, {"Y*Y", false}};
    for (const auto &test : cases) {
        series *autoSeries = makeAutoSeriesOfText(2, vstring(test.formula));
        ASSERT_NE(autoSeries, nullptr) << test.formula;
        RPNequation equation;
        ASSERT_TRUE(compiles(equation, "Y + 1"));
        // Shared, so the list deletes it; the code now reads it as member 0.
        (void)equation.seriesList()->insertMember(autoSeries, 0, true, 0, true);
        EXPECT_EQ(equation.isNonlinearInVariable(x, 0), test.nonlinear) << test.formula;
        EXPECT_FALSE(errorPending());
    }
    setExpressionFactory(nullptr);
    installExpressionHook(nullptr);
    installSeriesExpressionHook(nullptr);
}

TEST_F(DerivativeTest, CoefficientDerivatives)
{
    RPNequation square;
    ASSERT_TRUE(compiles(square, "Y = C(1)*X^2", compileHasLeftSide));
    c(1) = 1.5;
    // X is 3 at observation 2: the derivative is 9.
    EXPECT_NEAR(square.coefficientDerivative(vstring("C(1)"), 2, 1e-4, 1e-6, false), 9.0, 1e-8);
    EXPECT_NEAR(square.coefficientDerivative(vstring(" c(1) "), 2, 1e-4, 1e-6, true), 9.0, 1e-8);
    EXPECT_EQ(c(1), 1.5);
    EXPECT_EQ(square.coefficientDerivative(vstring("C(2)"), 2, 1e-4, 1e-6, false), 0.0);

    // The step is |c| x relativeStep when that exceeds the minimum: the central
    // quotient of c^3 is 3c^2 + h^2 exactly.
    RPNequation cube;
    ASSERT_TRUE(compiles(cube, "C(1)^3"));
    c(1) = 2.0;
    EXPECT_NEAR(cube.coefficientDerivative(vstring("C(1)"), 0, 0.01, 1e-6, true), 12.0004, 1e-9);
    // A coefficient of 0 takes the minimum step: h^2 = 1e-4.
    c(1) = 0.0;
    EXPECT_NEAR(cube.coefficientDerivative(vstring("C(1)"), 0, 0.01, 0.01, true), 1e-4, 1e-12);
    // ... and the extrapolation removes the h^2 term.
    EXPECT_NEAR(cube.coefficientDerivative(vstring("C(1)"), 0, 0.01, 0.01, false), 0.0, 1e-12);
    EXPECT_EQ(c(1), 0.0);

    c(1) = naValue;
    EXPECT_TRUE(isNA(cube.coefficientDerivative(vstring("C(1)"), 0, 0.01, 0.01, false)));
    EXPECT_FALSE(errorPending());

    // A failing evaluation leaves the error and the coefficient as they were.
    RPNequation logarithm;
    ASSERT_TRUE(compiles(logarithm, "LOG(C(1)*X)"));
    c(1) = 0.05;
    EXPECT_TRUE(isNA(logarithm.coefficientDerivative(vstring("C(1)"), 2, 1e-4, 0.1, false)));
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(c(1), 0.05);
}

TEST_F(DerivativeTest, SeriesDerivatives)
{
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "X^2 + 3*X(-1)"));
    // At observation 2: d/dX(2) = 2*3, d/dX(1) = 3, and X(5) does not enter.
    const struct {
        int offset;
        bool centralOnly;
        double expected;
    } cases[] = {{0, false, 6.0}, {0, true, 6.0}, {-1, false, 3.0}, {3, false, 0.0}};
    for (const auto &test : cases) {
        EXPECT_NEAR(equation.seriesDerivative(*x, test.offset, 2, 1e-4, 1e-6, test.centralOnly),
                    test.expected, 1e-7)
            << test.offset;
        EXPECT_FALSE(errorPending());
    }
    for (int obs = 0; obs < 6; ++obs)
        EXPECT_EQ(x->storage()[obs], obs + 1.0);

    // A NA value, or one outside the series, is error 704.
    x->storage()[1] = naValue;
    for (int offset : {-1, -3, 40}) {
        EXPECT_TRUE(isNA(equation.seriesDerivative(*x, offset, 2, 1e-4, 1e-6, false)));
        EXPECT_EQ(errorCode(), errMissingValue) << offset;
        EXPECT_EQ(errorDetail(), vstring("in computation of numeric derivative"));
        clearError();
    }
    EXPECT_TRUE(isNA(x->storage()[1]));

    // A failing evaluation still restores the value: LOG(X - 3) at X = 3 - h.
    RPNequation logarithm;
    ASSERT_TRUE(compiles(logarithm, "LOG(X - 2.95)"));
    EXPECT_TRUE(isNA(logarithm.seriesDerivative(*x, 0, 2, 1e-4, 0.1, false)));
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_EQ(x->storage()[2], 3.0);
}

TEST_F(DerivativeTest, ResidualsOverASample)
{
    y->storage()[4] = naValue; // target NA
    x->storage()[6] = naValue; // fitted NA at 6 and, through X(-2), at 8
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = 0.5*X + X(-2)", compileHasLeftSide));
    sample smpl(-1, nullptr);
    smpl.setRange(1, 10);
    smpl.setFlag(7, false);
    smpl.countObs();
    series *resid = addSeriesOf("R", [](int) { return 99.0; });
    ASSERT_TRUE(equation.computeResiduals(*resid, smpl));
    for (int obs = 0; obs < wf->obsCount(); ++obs) {
        const double yv = 2.0 * obs;
        const double fitted = 0.5 * (obs + 1.0) + (obs - 1.0);
        const bool defined = obs >= 2 && obs <= 10 && obs != 7 && obs != 4 && obs != 6 &&
                             obs != 8; // lags, sample, NA target and NA fit
        if (defined)
            EXPECT_DOUBLE_EQ(resid->storage()[obs], yv - fitted) << obs;
        else
            EXPECT_TRUE(isNA(resid->storage()[obs])) << obs;
    }

    // Residuals written into the series the equation reads use its old values.
    RPNequation recursion;
    ASSERT_TRUE(compiles(recursion, "Y = Y(-1)", compileHasLeftSide));
    series *copy = addSeriesOf("YCOPY", [&](int obs) { return y->storage()[obs]; });
    sample all(-1, nullptr);
    ASSERT_TRUE(recursion.computeResiduals(*y, all));
    for (int obs = 1; obs < 12; ++obs) {
        const double expected = copy->storage()[obs] - copy->storage()[obs - 1];
        EXPECT_TRUE(sameBits(y->storage()[obs], isNA(expected) ? naValue : expected)) << obs;
    }

    // An evaluation error stops with it pending and leaves the series as it was.
    RPNequation failing;
    ASSERT_TRUE(compiles(failing, "Y = LOG(X - 5)", compileHasLeftSide));
    EXPECT_FALSE(failing.computeResiduals(*resid, all));
    EXPECT_TRUE(errorPending());
    clearError();
    EXPECT_DOUBLE_EQ(resid->storage()[2], 2.0 * 2 - (0.5 * 3.0 + 1.0));
}

TEST_F(DerivativeTest, EntriesWaitingForOtherParts)
{
    RPNequation equation;
    ASSERT_TRUE(compiles(equation, "Y = X + 1", compileHasLeftSide));
    sample all(-1, nullptr);
    // No ARMA terms: nothing to prepare.
    EXPECT_TRUE(equation.prepareArmaTerms());
    EXPECT_TRUE(equation.computeArmaBackcast(all, 0));
}

// Solving for one element: a right-hand series, the dependent series itself,
// an NA start, and an equation without a root (1007, NA, nothing else moved).
TEST_F(DerivativeTest, SolveForTarget)
{
    // Y is 6 at observation 3: LOG(X) + 1 = 6 at X = e^5.
    RPNequation logEquation;
    ASSERT_TRUE(compiles(logEquation, "Y = LOG(X) + 1", compileHasLeftSide));
    EXPECT_TRUE(logEquation.solveForTarget(*x, 3));
    EXPECT_NEAR(x->storage()[3], std::exp(5.0), 1e-13 * std::exp(5.0));
    EXPECT_EQ(x->storage()[2], 3.0);
    EXPECT_EQ(y->storage()[3], 6.0);

    // The dependent series itself, from NA: Y = 3 X(-1) - 2 with X = 3 at 2.
    RPNequation linear;
    ASSERT_TRUE(compiles(linear, "Y = 3*X(-1) - 2", compileHasLeftSide));
    y->storage()[3] = naValue;
    EXPECT_TRUE(linear.solveForTarget(*y, 3));
    EXPECT_NEAR(y->storage()[3], 3.0 * 3.0 - 2.0, 1e-14);
    y->storage()[3] = 6.0;

    // -X^2 never reaches 6.
    RPNequation noRoot;
    ASSERT_TRUE(compiles(noRoot, "Y = -X^2", compileHasLeftSide));
    EXPECT_FALSE(noRoot.solveForTarget(*x, 3));
    EXPECT_EQ(errorCode(), errNoControlInterval);
    EXPECT_TRUE(isNA(x->storage()[3]));
    EXPECT_EQ(x->storage()[4], 5.0);
    clearError();

    // Nothing while an error is pending.
    x->storage()[3] = 4.0;
    setErrorCode(errSyntax);
    EXPECT_FALSE(logEquation.solveForTarget(*x, 3));
    EXPECT_EQ(x->storage()[3], 4.0);
    clearError();
}

} // namespace
} // namespace zolvin
