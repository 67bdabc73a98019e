// nonlinear_estimation_test.cpp: the derivative matrix of explicit equations (analytic columns,
// element kinds, fixed columns, numeric options) and their estimation by the engine: one linear
// solve, Marquardt steps, two-stage least squares, the settings echo and reference solutions.
#include "equation/derivative_matrix.h"

#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/least_squares_kernel.h"
#include "equation/reference_values_test_support_internal.h"
#include "expr/rpn_equation.h"
#include "series/series.h"

#include <cmath>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// Fixture whose equations communicate through the current workfile: its series supply the data and
// its C vector holds both the starting values and the estimates. A later estimation in the same
// test therefore overwrites the coefficients of an earlier one, while notes and statistics stay
// with each Equation.
class NonlinearSession : public EquationSession {
protected:
    void SetUp() override
    {
        // The base set-up has to come first because the SERIES commands below write into the
        // current workfile. A failed command is a fatal assertion, so the test body does not run
        // on missing data.
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        // X in 0.1 .. 2, Z in 0.5 .. 1.45 and a positive Y with some noise.
        for (const char *text : {"SERIES X = 0.1*@TREND + 0.1", "SERIES Z = 0.5 + 0.05*@TREND",
                                 "SERIES Y = 1 + 2*EXP(0.5*X) + 0.1*@SIN(3*@TREND)",
                                 "SERIES E = 2*(1 - EXP(-0.7*X)) + 0.01*@COS(5*@TREND)"})
            ASSERT_EQ(run(text), 0) << text;
    }

    // Builds an equation over observations 1 to 20 without estimating it. The options fill the
    // slots from 0 in the order given, and a null instrument list leaves that member as
    // constructed.
    static std::unique_ptr<Equation> make(int method, const char *specification,
                                          std::initializer_list<const char *> options = {},
                                          const char *instruments = nullptr)
    {
        auto made = std::make_unique<Equation>();
        made->setMethod(method);
        made->specification = vstring(specification);
        made->sampleText = vstring("1 20");
        if (instruments)
            made->instruments = vstring(instruments);
        int slot = 0;
        for (const char *option : options)
            made->options[static_cast<std::size_t>(slot++)] = vstring(option);
        return made;
    }

    // The values of a series over the 20 observations.
    static std::vector<double> valuesOf(const char *name)
    {
        // The lookup result is used unchecked, so the name must be that of an existing series. The
        // values are copied, and later changes to the series do not reach the returned vector.
        const series *s = currentWorkfile()->findSeries(vstring(name), false, false);
        return std::vector<double>(s->elementAddress(0, 0), s->elementAddress(0, 0) + 20);
    }

    // Sets C(1) .. and estimates; the equation keeps the results.
    static bool estimate(Equation &eq, std::initializer_list<double> start)
    {
        int i = 1;
        for (double value : start)
            setC(i++, value);
        // The engine lives only until this function returns, so callers can read afterwards just
        // what eq and the C vector keep. A test that needs the derivative matrix has to build its
        // own engine.
        EquationEngine engine(eq, true, true, 0);
        // An error raised while the engine was constructed stops here: the short circuit skips
        // both the estimation and the acceptance of its results.
        return !errorPending() && eq.acceptEstimation(engine.estimate(nullptr));
    }

    // Returns the notes that follow the leading sample lines, so index 0 is the first note about
    // the estimation itself. An equation without results gives an empty vector, which is why
    // callers check the size before indexing where a note might be absent.
    static std::vector<std::string> notesOf(const Equation &eq)
    {
        std::vector<std::string> notes;
        for (int note = sampleNoteLines; eq.results() && note < eq.results()->noteCount; ++note)
            notes.push_back(eq.results()->notes[static_cast<std::size_t>(note)].toStdString());
        return notes;
    }
};

// The derivative of the right side by c at obs, by the five-point difference
// (truncation of order h^4) on a separately compiled right side.
double fivePointDerivative(RPNequation &rightSide, int coefficient, int obs)
{
    // Coefficients are numbered from 1 but stored from 0. The pointer addresses the workfile's own
    // C vector, which the compiled right side reads, so writing through it is enough to move the
    // evaluation point.
    double *c = currentWorkfile()->coefs()->elementAddress(0, coefficient - 1);
    const double saved = *c;
    // The step is relative for large coefficients and bounded below for small ones: c = 1.7 gives
    // 0.0017, c = 0.3 gives 0.001. The lower bound also keeps the divisor away from zero when c is
    // 0.
    const double h = 1e-3 * std::max(std::fabs(saved), 1.0);
    auto at = [&](double offset) {
        *c = saved + offset;
        return evaluateRpnAt(rightSide, obs);
    };
    // The weights cancel the cubic error term. For f = c the numerator is 16h - 4h = 12h, giving
    // exactly 1; for f = c^3 at c = 0 it is 16h^3 - 16h^3 = 0. The coefficient is restored
    // afterwards, so the next call starts from the same point.
    const double value = (8.0 * (at(h) - at(-h)) - (at(2.0 * h) - at(-2.0 * h))) / (12.0 * h);
    *c = saved;
    return value;
}

TEST_F(NonlinearSession, AnalyticColumnsEqualCentralDifferencesAtRandomPoints)
{
    // Each formula appears twice because the reference is taken from the right side alone,
    // compiled apart from the equation and its derivative code. LOG(Y) on the left must not affect
    // the columns.
    const struct {
        const char *equation;
        const char *rightSide;
    } formulas[] = {
        {"Y = C(1)*EXP(C(2)*X)", "C(1)*EXP(C(2)*X)"},
        {"Y = C(1) + C(2)*X^C(3)", "C(1) + C(2)*X^C(3)"},
        {"LOG(Y) = C(1) - C(2)*X*EXP(-C(3)*Z)", "C(1) - C(2)*X*EXP(-C(3)*Z)"},
        {"Y = @CNORM(C(1)*X) + C(2)*@LOGIT(C(3)*Z - C(1))",
         "@CNORM(C(1)*X) + C(2)*@LOGIT(C(3)*Z - C(1))"},
    };
    // A fixed seed makes a failing point reproducible. The range keeps the coefficients positive,
    // even after the largest offset of 2h = 0.0034.
    std::mt19937 random(46);
    std::uniform_real_distribution<double> draw(0.3, 1.7);
    for (const auto &formula : formulas) {
        SCOPED_TRACE(formula.equation);
        for (bool numericOnly : {false, true}) {
            auto eq =
                make(methodLeastSquares, formula.equation, {numericOnly ? "DERIV=AN" : "DERIV=AA"});
            EquationEngine engine(*eq, true, true, 0);
            ASSERT_FALSE(errorPending()) << errorMessageText().text();
            DerivativeMatrix *matrix = engine.derivativeMatrix();
            ASSERT_NE(matrix, nullptr);
            ASSERT_TRUE(matrix->buildAnalyticDerivatives());
            RPNequation rightSide;
            ASSERT_TRUE(rightSide.compile(vstring(formula.rightSide), compileExistingSeriesFirst));
            ASSERT_TRUE(rightSide.bindData());
            // The same matrix is evaluated at three points, so a column that kept values from an
            // earlier point would show up as a mismatch.
            for (int point = 0; point < 3; ++point) {
                for (int i = 1; i <= matrix->coefficientCount(); ++i)
                    setC(i, draw(random));
                // This call fills the columns for the current C and returns NA on failure. It must
                // follow the setC calls and precede the comparisons below.
                ASSERT_FALSE(isNA(matrix->evaluate(nullptr)));
                // With analytic derivatives no element may be left unspecified; with numeric ones
                // each is either unspecified or a plain number. Note that elementKind counts
                // coefficients from 0 while column counts them from 1.
                for (int i = 0; i < matrix->coefficientCount(); ++i) {
                    // Numeric-only options leave no element analytic but numbers.
                    EXPECT_EQ(matrix->elementKind(i) == derivativeUnspecified,
                              numericOnly && matrix->elementKind(i) != derivativeNumber);
                    for (int row = 0; row < matrix->rowCount(); ++row) {
                        // A row of the matrix is a position in the sample, so it is translated to
                        // its workfile observation before the right side is evaluated there.
                        const double reference =
                            fivePointDerivative(rightSide, i + 1, matrix->observations()[row]);
                        const double value = matrix->column(i + 1)[static_cast<std::size_t>(row)];
                        // The tolerance is relative down to a derivative of 1e-3 and absolute
                        // below: a reference of 2 allows 2e-7, a reference near zero 1e-10.
                        EXPECT_NEAR(value, reference, 1e-7 * std::max(std::fabs(reference), 1e-3))
                            << "C(" << i + 1 << ") row " << row << " numeric " << numericOnly;
                    }
                }
            }
        }
    }
}

TEST_F(NonlinearSession, NumericColumnsAreCentralDifferencesExtrapolatedUnlessFast)
{
    // d = 1e-5 |c|: fast takes D(d) = (f(c + d) - f(c - d)) / 2d, accurate
    // (4 D(d/2) - D(d)) / 3; the equation's own value is the right side.
    RPNequation rightSide;
    ASSERT_TRUE(rightSide.compile(vstring("C(1)*EXP(C(2)*X)"), compileExistingSeriesFirst));
    ASSERT_TRUE(rightSide.bindData());
    // Returns D(d) for C(2) and leaves C(2) at c, so calls with different steps can follow one
    // another.
    auto difference = [&](int obs, double c, double d) {
        setC(2, c + d);
        const double plus = evaluateRpnAt(rightSide, obs);
        setC(2, c - d);
        const double minus = evaluateRpnAt(rightSide, obs);
        setC(2, c);
        return (plus - minus) / (2.0 * d);
    };
    for (const char *deriv : {"DERIV=FN", "DERIV=AN"}) {
        SCOPED_TRACE(deriv);
        auto eq = make(methodLeastSquares, "Y = C(1)*EXP(C(2)*X)", {deriv});
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        setC(1, 1.5);
        setC(2, 0.8);
        DerivativeMatrix *matrix = engine.derivativeMatrix();
        ASSERT_FALSE(isNA(matrix->evaluate(nullptr)));
        // Exact equality is intended: adding and subtracting the step again could leave a rounding
        // error, whereas putting back the saved value cannot.
        EXPECT_EQ(coefficientC(2), 0.8); // restored
        const double d = 1e-5 * 0.8;
        for (int row = 0; row < matrix->rowCount(); ++row) {
            // The row doubles as the observation index here because the sample starts at the
            // workfile's first observation and no row is dropped.
            const double single = difference(row, 0.8, d);
            // Character 6 is the first letter after "DERIV=", F for fast or A for accurate. If
            // D(d) = f' + a d^2, then D(d/2) = f' + a d^2/4, and (4 D(d/2) - D(d)) / 3 removes the
            // a term.
            const double expected =
                deriv[6] == 'F' ? single : (4.0 * difference(row, 0.8, 0.5 * d) - single) / 3.0;
            // This allows only a few units in the last place, so the matrix has to use the same
            // steps and practically the same order of arithmetic as the lambda above.
            EXPECT_DOUBLE_EQ(matrix->column(2)[static_cast<std::size_t>(row)], expected) << row;
        }
    }
}

TEST_F(NonlinearSession, ElementKindsAndFixedColumnsAtTheFirstIterationOnly)
{
    // The derivative by C(1) is the number 1, by C(2) data and coefficients.
    auto eq = make(methodLeastSquares, "Y = C(1) + C(2)*EXP(C(3)*X)", {"C=1E-8"});
    setC(1, 0.5);
    setC(2, 1.0);
    setC(3, 0.3);
    // The engine is kept in the test's scope because the matrix inspected after the estimation
    // belongs to it.
    EquationEngine engine(*eq, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_TRUE(eq->acceptEstimation(engine.estimate(nullptr))) << errorMessageText().text();
    const DerivativeMatrix *matrix = engine.derivativeMatrix();
    EXPECT_EQ(matrix->elementKind(0), derivativeNumber);
    EXPECT_EQ(matrix->elementKind(1), derivativeDataAndCoefficients);
    EXPECT_EQ(matrix->elementKind(2), derivativeDataAndCoefficients);
    for (double value : matrix->column(1))
        EXPECT_EQ(value, 1.0);
    // Written at the first iteration and once more for the final statistics.
    EXPECT_EQ(matrix->fixedEvaluationCount(), 2);
    const std::vector<std::string> notes = notesOf(*eq);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0].rfind("Convergence achieved after ", 0), 0u) << notes[0];
    // More than one iteration is needed for the count of 2 above to mean anything: it shows that
    // the constant column was not rewritten at the iterations in between.
    EXPECT_NE(notes[0], "Convergence achieved after 1 iteration");
    // Y = 1 + 2 EXP(0.5 X) + small noise.
    EXPECT_NEAR(coefficientC(2), 2.0, 0.1);
    // The bounds are loose because the noise in Y, of amplitude 0.1, moves the least-squares
    // solution away from the generating values.
    EXPECT_NEAR(coefficientC(3), 0.5, 0.05);
}

TEST_F(NonlinearSession, RandomDrawsInTheEquationAreRefused)
{
    for (const char *text : {"Y = C(1)*X + @RNORM", "Y = C(1)*EXP(C(2)*X) + NRND"}) {
        SCOPED_TRACE(text);
        auto eq = make(methodLeastSquares, text);
        EXPECT_FALSE(estimate(*eq, {1.0, 0.1}));
        EXPECT_EQ(errorCode(), errRandomNotAllowed);
        EXPECT_EQ(errorDetail(), "in equation specification");
        // Without this the error of the first text would still be pending for the second, whose
        // checks would then pass without the equation being examined.
        clearError();
    }
}

TEST_F(NonlinearSession, LinearExplicitEquationIsTheListRegressionInOneStep)
{
    auto eq = make(methodLeastSquares, "Y = C(1) + C(2)*X");
    // The starting values are far from the solution on purpose, as a linear equation must give the
    // same answer from anywhere.
    ASSERT_TRUE(estimate(*eq, {7.0, -3.0})) << errorMessageText().text();
    // The list form Y C X through the linear kernel.
    const std::vector<double> y = valuesOf("Y"), x = valuesOf("X"), one(20, 1.0);
    // The column order fixes the pairing: the constant goes with C(1) and X with C(2). The spans
    // only view the vectors, which must outlive the call to estimateLinear.
    const std::span<const double> columns[] = {one, x};
    LinearEstimationInput input;
    input.dependent = y;
    input.regressors = columns;
    input.hasConstant = true;
    LinearEstimationResults list;
    ASSERT_TRUE(estimateLinear(input, list));
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(coefficientC(i + 1), list.coefficients[static_cast<std::size_t>(i)],
                    1e-12 * std::fabs(list.coefficients[static_cast<std::size_t>(i)]));
        EXPECT_NEAR(*eq->results()->covariance->elementAddress(i, i),
                    list.covariance[static_cast<std::size_t>(packedIndex(i, i, 2))], 1e-12);
    }
    for (int stat : {statSumSquaredResid, statR2, statF, statDurbinWatson})
        EXPECT_NEAR(eq->results()->statistics->value(stat),
                    list.statistics[static_cast<std::size_t>(stat)], 1e-10)
            << stat;
    // No iterations: no convergence note.
    EXPECT_TRUE(notesOf(*eq).empty());
}

TEST_F(NonlinearSession, NumericDerivativeOptionsReachTheAnalyticEstimates)
{
    // E = 2 (1 - EXP(-0.7 X)) + small noise; the analytic run is the reference.
    std::vector<double> reference;
    // The analytic run has to come first, since the first pass fills the reference that the two
    // numeric runs are compared with.
    for (const char *deriv : {"DERIV=AA", "DERIV=FN", "DERIV=AN"}) {
        SCOPED_TRACE(deriv);
        auto eq = make(methodLeastSquares, "E = C(1)*(1-EXP(-C(2)*X))", {"C=1E-9", deriv});
        ASSERT_TRUE(estimate(*eq, {1.0, 1.0})) << errorMessageText().text();
        EXPECT_EQ(notesOf(*eq)[0].rfind("Convergence achieved after ", 0), 0u);
        if (reference.empty()) {
            reference = {coefficientC(1), coefficientC(2)};
            continue;
        }
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(coefficientC(i + 1), reference[static_cast<std::size_t>(i)],
                        1e-7 * std::fabs(reference[static_cast<std::size_t>(i)]));
    }
}

TEST_F(NonlinearSession, ShowOptionsEchoesTheSettingsAndTheStartingValues)
{
    const struct {
        const char *specification;
        const char *deriv;
        const char *settings;
        const char *initial; // empty: no line
    } cases[] = {
        {"E = C(1)*(1-EXP(-C(2)*X))", "DERIV=AA",
         "Estimation settings: tol=1.0E-10, derivs=accurate analytic",
         "Initial Values: C(1)=500.000, C(2)=0.00010"},
        {"E = C(1)*(1-EXP(-C(2)*X))", "DERIV=FN",
         "Estimation settings: tol=1.0E-10, derivs=fast numeric",
         "Initial Values: C(1)=500.000, C(2)=0.00010"},
        {"Y = C(1) + C(2)*X", "DERIV=AA",
         "Estimation settings: tol=1.0E-10, derivs=accurate analytic (linear)", ""},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.specification) + " " + test.deriv);
        auto eq = make(methodLeastSquares, test.specification, {"C=1E-10", test.deriv, "SHOWOPTS"});
        // The estimation overwrites C, so the echoed starting values must have been recorded
        // before the first step; the expected text shows 500 and 1e-4, not the estimates.
        ASSERT_TRUE(estimate(*eq, {500.0, 1e-4})) << errorMessageText().text();
        const std::vector<std::string> notes = notesOf(*eq);
        ASSERT_GE(notes.size(), 1u);
        EXPECT_EQ(notes[0], test.settings);
        // The linear case has no starting-value line to compare, so its check ends with the
        // settings line.
        if (test.initial[0] != '\0') {
            ASSERT_GE(notes.size(), 3u);
            EXPECT_EQ(notes[1], test.initial);
            EXPECT_EQ(notes[2].rfind("Convergence achieved after ", 0), 0u);
        }
    }
}

TEST_F(NonlinearSession, RunThatStopsShortSaysSo)
{
    // Two iterations from far away cannot reach the minimum.
    auto eq = make(methodLeastSquares, "E = C(1)*(1-EXP(-C(2)*X))", {"M=2", "C=1E-10"});
    // Running out of iterations is not an error: the estimation is still accepted and its results
    // kept, and the note alone tells the user.
    ASSERT_TRUE(estimate(*eq, {500.0, 1e-4})) << errorMessageText().text();
    const std::vector<std::string> notes = notesOf(*eq);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes[0], "Convergence not achieved after 2 iterations");
}

TEST_F(NonlinearSession, TwoStageLeastSquaresOfAnExplicitEquation)
{
    // Just identified: at the estimates the residuals are orthogonal to the
    // instruments C and Z (the first-order conditions Z'e = 0).
    auto eq = make(methodTwoStage, "E = C(1)*(1-EXP(-C(2)*X))", {"C=1E-10"}, "Z");
    ASSERT_TRUE(estimate(*eq, {1.0, 1.0})) << errorMessageText().text();
    const std::vector<double> e = valuesOf("E"), x = valuesOf("X"), z = valuesOf("Z");
    double sumE = 0.0, sumZE = 0.0, scale = 0.0;
    for (int t = 0; t < 20; ++t) {
        const double residual = e[t] - coefficientC(1) * (1.0 - std::exp(-coefficientC(2) * x[t]));
        sumE += residual;
        sumZE += z[t] * residual;
        // The sum of |E| sets the size of the data, which makes the bounds on both residual sums
        // relative.
        scale += std::fabs(e[t]);
    }
    EXPECT_NEAR(sumE, 0.0, 1e-9 * scale);
    EXPECT_NEAR(sumZE, 0.0, 1e-9 * scale);
    // A linear explicit TSLS is the kernel's two-stage solve; too few instruments is error 76.
    auto linear = make(methodTwoStage, "Y = C(1) + C(2)*X", {}, "Z");
    ASSERT_TRUE(estimate(*linear, {0.0, 0.0})) << errorMessageText().text();
    // Three coefficients face two instruments, the constant and Z, so the order condition fails
    // and the estimation is refused.
    auto few = make(methodTwoStage, "E = C(1)*(1-EXP(-C(2)*X)) + C(3)*Z", {}, "Z");
    EXPECT_FALSE(estimate(*few, {1.0, 1.0, 0.0}));
    EXPECT_EQ(errorCode(), errInsufficientInstruments);
    clearError();
}

TEST_F(NonlinearSession, ReferenceSolutionsOfTwoGeneratedProblems)
{
    // nonlinear_reference.txt: R's nls from the same starts (nonlinear_reference.R).
    const auto reference = readReferenceValues("equation/testdata/nonlinear_reference.txt");
    const struct {
        const char *name;
        const char *specification;
    } problems[] = {{"growth", "Y = C(1)*EXP(C(2)*X)"}, {"power", "Y = C(1) + C(2)*X^C(3)"}};
    for (const auto &problem : problems) {
        SCOPED_TRACE(problem.name);
        const std::string name = problem.name;
        const std::vector<double> &x = reference.at(name + "_x");
        const std::vector<double> &y = reference.at(name + "_y");
        const std::vector<double> &start = reference.at(name + "_start");
        // This makes a new workfile of the problem's own length current, so X and Y have to be
        // created again and the fixture's 20 observations play no part.
        ASSERT_EQ(run(("CREATE U " + std::to_string(x.size())).c_str()), 0);
        ASSERT_EQ(run("SERIES X = 0"), 0);
        ASSERT_EQ(run("SERIES Y = 0"), 0);
        for (std::size_t t = 0; t < x.size(); ++t) {
            *currentWorkfile()->findSeries(vstring("X"), false, false)->elementAddress(0, t) = x[t];
            *currentWorkfile()->findSeries(vstring("Y"), false, false)->elementAddress(0, t) = y[t];
        }
        // The starting values are set after CREATE because C belongs to the current workfile; set
        // earlier, they would have gone to the previous one.
        for (std::size_t i = 0; i < start.size(); ++i)
            setC(static_cast<int>(i) + 1, start[i]);
        Equation eq;
        eq.specification = vstring(problem.specification);
        eq.sampleText = vstring("1 " + std::to_string(x.size()));
        eq.options[0] = vstring("C=1E-10");
        {
            // The engine is gone before the comparisons start, so everything read below must be
            // held by the equation or the workfile.
            EquationEngine engine(eq, true, true, 0);
            ASSERT_TRUE(!errorPending() && eq.acceptEstimation(engine.estimate(nullptr)))
                << errorMessageText().text();
        }
        const std::vector<double> &coefficients = reference.at(name + "_coefficients");
        const std::vector<double> &se = reference.at(name + "_se");
        for (std::size_t i = 0; i < coefficients.size(); ++i) {
            const int index = static_cast<int>(i);
            EXPECT_NEAR(coefficientC(index + 1), coefficients[i],
                        1e-6 * std::fabs(coefficients[i]));
            // Standard errors are the square roots of the covariance diagonal, and matching them
            // also checks the scaling by the residual variance, which the coefficients alone would
            // not reveal.
            EXPECT_NEAR(std::sqrt(*eq.results()->covariance->elementAddress(index, index)), se[i],
                        1e-6 * se[i]);
        }
        const double ssr = reference.at(name + "_ssr")[0];
        const double regressionSe = reference.at(name + "_regression_se")[0];
        EXPECT_NEAR(eq.results()->statistics->value(statSumSquaredResid), ssr, 1e-6 * ssr);
        EXPECT_NEAR(eq.results()->statistics->value(statRegressionSe), regressionSe,
                    1e-6 * regressionSe);
    }
}

} // namespace
} // namespace zolvin::equation_testing
