// maximizer_test.cpp: the stop rules, messages, damping ladder, error recovery and covariance of
// the optimiser on small hand-made objectives.
#include "numeric/optim/iteration_limits.h"
#include "numeric/optim/maximizer.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class MaximizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        (void)platform::takeBreakRequest();
        savedIterations_ = zolvinIni().maxIterations;
        savedTolerance_ = zolvinIni().convergenceTolerance;
        zolvinIni().maxIterations = defaultMaxIterations;
        zolvinIni().convergenceTolerance = defaultConvergenceTolerance;
    }
    void TearDown() override
    {
        zolvinIni().maxIterations = savedIterations_;
        zolvinIni().convergenceTolerance = savedTolerance_;
        (void)platform::takeBreakRequest();
        clearError();
    }

private:
    int savedIterations_ = 0;
    double savedTolerance_ = 0.0;
};

double maximizerSymAt(const TriangularMatrix &sym, int row, int col)
{
    return *sym.elementAddress(col, row);
}

// A handler whose objective and moment matrix are given as functions of the
// coefficients; it counts evaluations and keeps messages and status lines.
class ToyHandler : public BaseHandler {
public:
    using Objective = std::function<double(const double *b)>;
    // Fills the moment matrix of order k+1 from the coefficients.
    using Moments = std::function<void(const double *b, TriangularMatrix &m)>;

    ToyHandler(std::vector<double> start, Objective f, Moments g)
        : f_(std::move(f)), g_(std::move(g)), coefficients_(static_cast<int>(start.size())),
          covariance_(static_cast<int>(start.size()))
    {
        coefficientCount = static_cast<int>(start.size());
        coefficientObject = &coefficients_;
        covarianceTarget = &covariance_;
        for (std::size_t i = 0; i < start.size(); ++i)
            coefficients_.storage()[i] = start[i];
    }

    void addMessage(const vstring &text, int) override { messages.push_back(text.toStdString()); }

    static double objective(BaseHandler *base, double *objectiveOut)
    {
        auto *self = static_cast<ToyHandler *>(base);
        self->evaluations += 1;
        if (!platform::statusText().empty() &&
            (self->statusLines.empty() || self->statusLines.back() != platform::statusText()))
            self->statusLines.push_back(platform::statusText());
        *objectiveOut = self->f_(self->coefficients_.storage());
        return self->displayNegated ? -*objectiveOut : *objectiveOut;
    }

    static void gradient(BaseHandler *base, TriangularMatrix *m)
    {
        auto *self = static_cast<ToyHandler *>(base);
        m->fill(0.0);
        self->g_(self->coefficients_.storage(), *m);
        if (self->failDerivatives)
            self->maximizer->setDerivativesFailed();
    }

    double coefficientAt(int i) const { return coefficients_.storage()[i]; }
    const TriangularMatrix &covariance() const { return covariance_; }

    std::vector<std::string> messages;
    std::vector<std::string> statusLines; // distinct status texts seen by the objective
    int evaluations = 0;
    bool displayNegated = false;
    bool failDerivatives = false;

private:
    Objective f_;
    Moments g_;
    Vector coefficients_;
    TriangularMatrix covariance_;
};

void setElement(TriangularMatrix &m, int row, int col, double value)
{
    *m.elementAddress(col, row) = value;
}

// -(b - 3)^2 with its Newton moments: right-hand side -2 (b - 3) / 2 and
// curvature 1, so an undamped step lands on 3.
ToyHandler quadraticAround3(double start)
{
    return ToyHandler(
        {start}, [](const double *b) { return -(b[0] - 3.0) * (b[0] - 3.0); },
        [](const double *b, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 3.0 - b[0]);
            setElement(m, 1, 1, 1.0);
        });
}

// -(b - centre)^2 started at its maximum, but the moments point towards
// larger b, so every trial is worse than the start.
ToyHandler misleadingGradient(double centre, double rightHandSide)
{
    return ToyHandler(
        {centre}, [centre](const double *b) { return -(b[0] - centre) * (b[0] - centre); },
        [rightHandSide](const double *, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, rightHandSide);
            setElement(m, 1, 1, 1.0);
        });
}

TEST_F(MaximizerTest, AStartAtTheOptimumConvergesAfterOneIteration)
{
    ToyHandler handler = quadraticAround3(3.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 0);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Convergence achieved after 1 iteration");
    EXPECT_EQ(maximizer.iteration(), 2);
    // Covariance = inverse of the curvature block [1].
    EXPECT_DOUBLE_EQ(maximizerSymAt(handler.covariance(), 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(handler.coefficientAt(0), 3.0);
}

TEST_F(MaximizerTest, TheIterationLimitEndsAnUnfinishedRun)
{
    // The objective b rises without bound; with curvature 1 every step is
    // about 1, so the relative change stays near 1/b, far above 1e-4.
    zolvinIni().maxIterations = 3;
    ToyHandler handler(
        {1.0}, [](const double *b) { return b[0]; },
        [](const double *, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 1.0);
            setElement(m, 1, 1, 1.0);
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 3);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Convergence not achieved after 3 iterations");
    EXPECT_EQ(maximizer.iteration(), 4);
    EXPECT_GT(handler.coefficientAt(0), 3.5);
}

TEST_F(MaximizerTest, TheCurrentIterationLimitGovernsNotTheSettings)
{
    // An estimation's options set the current pair; the settings' 500 stays.
    setCurrentIterationLimits(2, defaultConvergenceTolerance);
    ToyHandler handler(
        {1.0}, [](const double *b) { return b[0]; },
        [](const double *, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 1.0);
            setElement(m, 1, 1, 1.0);
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 3);
    followSettingsIterationLimits();
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Convergence not achieved after 2 iterations");
    EXPECT_EQ(zolvinIni().maxIterations, defaultMaxIterations);
}

TEST_F(MaximizerTest, MarquardtGivesUpAfterLambdaReaches100)
{
    ToyHandler handler = misleadingGradient(0.0, 1.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 2);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Failure to improve Likelihood after 1 iteration");
    EXPECT_EQ(maximizer.stepRejected(), 1);
    EXPECT_EQ(maximizer.giveUpCount(), 1);
    // One start evaluation, trials at lambda 0.001, 0.01, 0.1, 1, 10 and 100,
    // and the evaluation at the restored start.
    EXPECT_EQ(handler.evaluations, 8);
    EXPECT_DOUBLE_EQ(handler.coefficientAt(0), 0.0);
}

TEST_F(MaximizerTest, AtTheTopOfTheLadderTheUndampedStepIsTriedBeforeGivingUp)
{
    // From b = 2990 the moments point at 3000 (right-hand side 10, curvature
    // 1, scale term 100: the undamped step explains all of it). At lambda
    // 100 the step is about 0.099, a change of 3.3e-5, below the tolerance
    // 1e-4, yet the share is 1. Any move from the start costs 10 (as rounding
    // costs a step too short to gain): the damped trial loses 98 + 10 - 100.
    // The undamped step of length 1 lands on 3000 and gains 90; the run goes
    // on, lambda back at 100, and converges there. Where the moments mislead
    // (the start is the maximum), every length (1, 0.2, ... 0.00032) loses
    // and the run gives up as before, at the start, with the damped trial's
    // change. (At a change above the tolerance the ladder gives up at once:
    // MarquardtGivesUpAfterLambdaReaches100.)
    struct Case {
        const char *name;
        double centre;
        int status;
        const char *message;
        double coefficient;
        int evaluations;
    };
    const Case cases[] = {
        // start, trial at lambda 100, length 1; iteration 2's tie at 3000
        {"the undamped step gains", 3000.0, 0, "Convergence achieved after 2 iterations", 3000.0,
         4},
        // start, trial at lambda 100, six lengths, the restored start
        {"every length loses", 2990.0, 2, "Failure to improve Likelihood after 1 iteration",
         2990.0, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const double centre = c.centre;
        ToyHandler handler(
            {2990.0},
            [centre](const double *b) {
                return -(b[0] - centre) * (b[0] - centre) - (b[0] != 2990.0 ? 10.0 : 0.0);
            },
            [](const double *b, TriangularMatrix &m) {
                setElement(m, 0, 0, (3000.0 - b[0]) * (3000.0 - b[0]));
                setElement(m, 1, 0, 3000.0 - b[0]);
                setElement(m, 1, 1, 1.0);
            });
        Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
        EXPECT_EQ(maximizer.runMarquardt(100.0, 100.0), c.status);
        ASSERT_FALSE(handler.messages.empty());
        EXPECT_EQ(handler.messages[0], c.message);
        EXPECT_DOUBLE_EQ(handler.coefficientAt(0), c.coefficient);
        EXPECT_EQ(handler.evaluations, c.evaluations);
        EXPECT_EQ(maximizer.giveUpCount(), c.status == 2 ? 1 : 0);
        if (c.status == 2) {
            // d = 10 / (101 + lambda c^2 ridge) with c = (10 + 1) / 2, ridge 1e-4.
            const double d = 10.0 / 101.3025;
            EXPECT_NEAR(maximizer.change(), d / (2990.0 + d / 2.0), 1e-15);
        }
    }
}

TEST_F(MaximizerTest, ARejectedTinyStepStillCountsAsConvergence)
{
    // From the optimum of -(b - 5)^2 a step of about 1e-8 is worse, but its
    // change (about 1e-8 / 5) is far below the tolerance: the convergence
    // test comes before the rejection.
    ToyHandler handler = misleadingGradient(5.0, 1e-8);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 0);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Convergence achieved after 1 iteration");
    EXPECT_EQ(maximizer.stepRejected(), 1);
}

TEST_F(MaximizerTest, LineSearchShrinksTheStepThenGivesUp)
{
    ToyHandler handler = misleadingGradient(0.0, 1.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runLineSearch(1.0), 2);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Failure to improve Likelihood after 1 iteration");
    // Steps 1, 0.2, 0.04, 0.008, 0.0016 and 0.00032 (the first at most
    // 0.001) all fail; with the start and the restore: 8 evaluations.
    EXPECT_EQ(handler.evaluations, 8);
    EXPECT_DOUBLE_EQ(handler.coefficientAt(0), 0.0);
}

TEST_F(MaximizerTest, LeastSquaresLabelsTheStatusLineSsr)
{
    // y = b x on x = 1, 2, 3 with y = 2, 4, 7: b = sum xy / sum xx = 31/14.
    // The negated SSR is maximised; the heavy damping (lambda 1.0, floor
    // 0.5) takes several iterations to meet the 1e-12 tolerance.
    zolvinIni().convergenceTolerance = 1e-12;
    const double xs[] = {1, 2, 3}, ys[] = {2, 4, 7};
    ToyHandler handler(
        {0.1},
        [&](const double *b) {
            double ssr = 0.0;
            for (int t = 0; t < 3; ++t)
                ssr += (ys[t] - b[0] * xs[t]) * (ys[t] - b[0] * xs[t]);
            return -ssr;
        },
        [&](const double *b, TriangularMatrix &m) {
            for (int t = 0; t < 3; ++t) {
                const double r = ys[t] - b[0] * xs[t];
                *m.elementAddress(0, 0) += r * r;
                *m.elementAddress(0, 1) += xs[t] * r;
                *m.elementAddress(1, 1) += xs[t] * xs[t];
            }
        });
    handler.displayNegated = true;
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runLeastSquares(1.0, 0.5, 0), 0);
    EXPECT_NEAR(handler.coefficientAt(0), 31.0 / 14.0, 1e-12);
    ASSERT_GE(handler.statusLines.size(), 3u);
    EXPECT_EQ(handler.statusLines[2].rfind("Iteration 3   SSR =", 0), 0u) << handler.statusLines[2];
    EXPECT_EQ(platform::statusText(), ""); // cleared at the end
    // The covariance is (X'X)^-1 = 1/14.
    EXPECT_NEAR(maximizerSymAt(handler.covariance(), 0, 0), 1.0 / 14.0, 1e-15);
}

TEST_F(MaximizerTest, AnNaStartingCoefficientStopsBeforeAnyIteration)
{
    ToyHandler handler = quadraticAround3(naValue);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 3);
    EXPECT_EQ(errorCode(), 704);
    EXPECT_EQ(errorDetail(), "in coefficient vector");
    EXPECT_EQ(handler.evaluations, 0);
    EXPECT_TRUE(handler.messages.empty());
}

TEST_F(MaximizerTest, AUserBreakLeavesTheErrorPendingWithoutAClosingMessage)
{
    ToyHandler handler = quadraticAround3(0.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    platform::requestBreak();
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 3);
    EXPECT_EQ(errorCode(), 1);
    EXPECT_TRUE(handler.messages.empty());
    // The break is seen by the first pump (in the trial factorisation of the
    // first iteration), before any trial: only the start was evaluated.
    EXPECT_EQ(handler.evaluations, 1);
    EXPECT_DOUBLE_EQ(handler.coefficientAt(0), 0.0);
}

TEST_F(MaximizerTest, ErrorsOfTheObjectiveAreAbsorbedAndTheDampingRises)
{
    // a log b - b with a = 1: maximum at b = 1. From b = 10 the Newton step
    // (gradient -0.9, curvature a / b^2 = 0.01) lands at -80, where the log
    // fails with error 64; the run raises lambda until the step stays positive.
    zolvinIni().convergenceTolerance = 1e-10;
    ToyHandler handler(
        {10.0},
        [](const double *b) {
            if (b[0] <= 0.0) {
                setErrorCode(errLogNonPositive);
                return 0.0;
            }
            return std::log(b[0]) - b[0];
        },
        [](const double *b, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 1.0 / b[0] - 1.0);
            setElement(m, 1, 1, 1.0 / (b[0] * b[0]));
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 0);
    EXPECT_FALSE(errorPending());
    EXPECT_NEAR(handler.coefficientAt(0), 1.0, 1e-9);
}

TEST_F(MaximizerTest, OutOfMemoryInTheObjectiveEndsTheRun)
{
    // The same start as above, but the objective runs out of memory where the
    // log would fail: no trial failure to absorb, the error ends the run.
    ToyHandler handler(
        {10.0},
        [](const double *b) {
            if (b[0] <= 0.0) {
                setErrorCode(errOutOfMemory);
                return 0.0;
            }
            return std::log(b[0]) - b[0];
        },
        [](const double *b, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 1.0 / b[0] - 1.0);
            setElement(m, 1, 1, 1.0 / (b[0] * b[0]));
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 3);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    EXPECT_TRUE(handler.messages.empty());
    clearError();
}

TEST_F(MaximizerTest, ASingularFinalMatrixGivesNaCovarianceAndAWarning)
{
    // y = (b1 + b2) x: only the sum is identified, so X'X = [[14, 14], [14, 14]]
    // (x = 1, 2, 3) is singular; y = 2x is fitted exactly.
    const double xs[] = {1, 2, 3};
    ToyHandler handler(
        {0.0, 0.0},
        [&](const double *b) {
            double ssr = 0.0;
            for (double x : xs)
                ssr += (2.0 * x - (b[0] + b[1]) * x) * (2.0 * x - (b[0] + b[1]) * x);
            return -ssr;
        },
        [&](const double *b, TriangularMatrix &m) {
            for (double x : xs) {
                const double r = 2.0 * x - (b[0] + b[1]) * x;
                *m.elementAddress(0, 0) += r * r;
                *m.elementAddress(0, 1) += x * r;
                *m.elementAddress(0, 2) += x * r;
                *m.elementAddress(1, 1) += x * x;
                *m.elementAddress(1, 2) += x * x;
                *m.elementAddress(2, 2) += x * x;
            }
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    // The fit is exact, but the coefficients are not identified: the run is
    // not reported as converged.
    EXPECT_EQ(maximizer.runLeastSquares(0.001, 0.0001, 0), 3);
    EXPECT_FALSE(errorPending());
    EXPECT_NEAR(handler.coefficientAt(0) + handler.coefficientAt(1), 2.0, 1e-6);
    ASSERT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(handler.messages[0].rfind("Convergence not achieved after ", 0), 0u)
        << handler.messages[0];
    EXPECT_EQ(handler.messages[1], "WARNING: Singular covariance - coefficients are not unique");
    EXPECT_TRUE(isNA(maximizerSymAt(handler.covariance(), 0, 0)));
    EXPECT_TRUE(isNA(maximizerSymAt(handler.covariance(), 1, 0)));
}

TEST_F(MaximizerTest, FailedDerivativesGiveNaCovarianceAndTheirMessage)
{
    zolvinIni().maxIterations = 3;
    ToyHandler handler = quadraticAround3(0.0);
    handler.failDerivatives = true;
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    // The convergence tests are skipped, so the run uses all three
    // iterations; the last change (below 1e-8) still gives convergence.
    EXPECT_EQ(maximizer.runMarquardt(0.001, 0.0001), 0);
    ASSERT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(handler.messages[0], "Convergence achieved after 3 iterations");
    EXPECT_EQ(handler.messages[1], "Unable to evaluate derivatives at current parameter values");
    EXPECT_TRUE(isNA(maximizerSymAt(handler.covariance(), 0, 0)));
}

TEST_F(MaximizerTest, DampDiagonalScalesAndRidgesTheDiagonal)
{
    // diag (4, 9, -1): c = (2 + 3) / 3 (the negative element counts in the
    // order only); a = 0.5 x c^2 x 0.1; d -> d + 0.5 |d| + a, so 1.5 d + a
    // for the positive elements and 0.5 d + a for the negative one, which
    // rises with the damping instead of falling.
    TriangularMatrix sym(3);
    setElement(sym, 0, 0, 4.0);
    setElement(sym, 1, 1, 9.0);
    setElement(sym, 2, 2, -1.0);
    setElement(sym, 1, 0, 7.0);
    dampDiagonal(sym, 0.5, 0.1);
    const double a = 0.5 * (5.0 / 3.0) * (5.0 / 3.0) * 0.1;
    EXPECT_DOUBLE_EQ(maximizerSymAt(sym, 0, 0), 6.0 + a);
    EXPECT_DOUBLE_EQ(maximizerSymAt(sym, 1, 1), 13.5 + a);
    EXPECT_DOUBLE_EQ(maximizerSymAt(sym, 2, 2), -0.5 + a);
    EXPECT_DOUBLE_EQ(maximizerSymAt(sym, 1, 0), 7.0); // off the diagonal untouched
}

TEST_F(MaximizerTest, AcceptEveryStepTakesTheFirstTrialWhateverItsObjective)
{
    // With the misleading gradient every trial is worse, yet each iteration
    // accepts its first one; the step shrinks as b grows, so the run ends
    // only at the iteration limit.
    zolvinIni().maxIterations = 4;
    ToyHandler handler = misleadingGradient(0.0, 1.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runLeastSquares(0.001, 0.0001, 1), 3);
    EXPECT_EQ(maximizer.stepRejected(), 0);
    // Start, then one trial per iteration: 5 evaluations.
    EXPECT_EQ(handler.evaluations, 5);
    EXPECT_GT(handler.coefficientAt(0), 3.0);
}

// -(b - 3)^2 from b = 0 with right-hand side 3 - b and the given curvature
// and scale term: the undamped step is (3 - b) / curvature.
ToyHandler quadraticWithCurvature(double curvature, double scaleTerm)
{
    return ToyHandler(
        {0.0}, [](const double *b) { return -(b[0] - 3.0) * (b[0] - 3.0); },
        [curvature, scaleTerm](const double *b, TriangularMatrix &m) {
            setElement(m, 0, 0, scaleTerm);
            setElement(m, 1, 0, 3.0 - b[0]);
            setElement(m, 1, 1, curvature);
        });
}

// The damped step of a one-coefficient problem: g / (h (1 + lambda) + a)
// with a = lambda c^2 ridge and c = (sqrt(m00) + sqrt(h)) / 2.
double dampedStep(double g, double h, double m00, double lambda, double ridge)
{
    const double c = (std::sqrt(m00) + std::sqrt(h)) / 2.0;
    return g / (h * (1.0 + lambda) + lambda * c * c * ridge);
}

TEST_F(MaximizerTest, ImprovingTrialsAboveTheFloorCutLambdaTenfold)
{
    // From lambda 1 with floor 5e-4 each trial lands nearer 3 than the one
    // before, so lambda goes 1, 0.1, 0.01, 0.001, 1e-4; below the floor the
    // trial is accepted. One iteration: the start and five trials.
    zolvinIni().maxIterations = 1;
    ToyHandler handler = quadraticWithCurvature(1.0, 1.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(1.0, 0.0005), 3);
    EXPECT_EQ(handler.evaluations, 6);
    EXPECT_NEAR(handler.coefficientAt(0), dampedStep(3.0, 1.0, 1.0, 0.0001, 1e-4), 1e-14);
}

TEST_F(MaximizerTest, ATrialBelowTheStartReturnsToTheSavedLambda)
{
    // Curvature 0.3 under-states the true 1: at lambda 1 the step is about 5
    // (objective -4, better than -9 at the start), at lambda 0.1 about 9.1
    // (objective -37, below the start), so the run goes back to lambda 1
    // and accepts that trial again: the start and three trials.
    zolvinIni().maxIterations = 1;
    ToyHandler handler = quadraticWithCurvature(0.3, 1.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(1.0, 0.0001), 3);
    EXPECT_EQ(handler.evaluations, 4);
    EXPECT_NEAR(handler.coefficientAt(0), dampedStep(3.0, 0.3, 1.0, 1.0, 1e-4), 1e-14);
}

TEST_F(MaximizerTest, NearlyUndampedAcceptedStepsClimbTheExtrapolationLadder)
{
    // The objective b rises without bound. Lambda 1e-9 is cut to 1e-10,
    // below its floor 5e-10, and that trial accepted (lambda 3e-11, below 1e-8): the step is
    // then tried at t = 1.2, x1.4, x1.8, x2.6, x4.2, x7.4 (six enlargements,
    // all gains) and x13.8, which is undone to the sixth:
    // t = 1.2 x 1.4 x 1.8 x 2.6 x 4.2 x 7.4 = 244.363392.
    // Evaluations: start, two trials, seven candidates and the final one.
    zolvinIni().maxIterations = 1;
    ToyHandler handler(
        {0.0}, [](const double *b) { return b[0]; },
        [](const double *, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 1.0);
            setElement(m, 1, 1, 1.0);
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(1e-9, 5e-10), 3);
    EXPECT_EQ(handler.evaluations, 11);
    EXPECT_NEAR(handler.coefficientAt(0), 244.363392 * dampedStep(1.0, 1.0, 1.0, 1e-10, 1e-4),
                1e-9);
}

TEST_F(MaximizerTest, APositiveObjectiveTakesNoWorseLongerStep)
{
    // 1e12 - (b - 3)^2 with Newton moments from 0: the nearly undamped first
    // step lands on 3, and every longer step is worse. A longer step must gain
    // 1e-10 of the objective's size: once a positive objective took values
    // worse by up to 100 as gains and the run left 3 for about 9.07.
    zolvinIni().maxIterations = 1;
    ToyHandler handler(
        {0.0}, [](const double *b) { return 1e12 - (b[0] - 3.0) * (b[0] - 3.0); },
        [](const double *b, TriangularMatrix &m) {
            setElement(m, 0, 0, 1.0);
            setElement(m, 1, 0, 3.0 - b[0]);
            setElement(m, 1, 1, 1.0);
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    (void)maximizer.runMarquardt(1e-9, 5e-10);
    EXPECT_NEAR(handler.coefficientAt(0), 3.0, 1e-6);
}

TEST_F(MaximizerTest, TheRidgeFactorFallsWithTheIterations)
{
    // A scale term of 1e12 makes the ridge part of the damping dominate, so
    // each step shows its iteration's ridge: 1e-4, then 1e-5, then
    // 1e-4 / 20. Lambda stays at or below its floor 1, so every first trial
    // is accepted: 1, then 0.3, then 0.3 x 0.27.
    zolvinIni().maxIterations = 3;
    zolvinIni().convergenceTolerance = 1e-24;
    ToyHandler handler = quadraticWithCurvature(1.0, 1e12);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(1.0, 1.0), 3);
    const double lambdas[] = {1.0, 0.3, 0.3 * 0.27};
    const double ridges[] = {1e-4, 1e-5, 1e-4 / 20.0};
    double b = 0.0;
    for (int i = 0; i < 3; ++i)
        b += dampedStep(3.0 - b, 1.0, 1e12, lambdas[i], ridges[i]);
    EXPECT_NEAR(handler.coefficientAt(0), b, 1e-12 * b);
    EXPECT_EQ(handler.evaluations, 4); // the start and one trial per iteration
}

TEST_F(MaximizerTest, ASingularTrialMatrixIsAbsorbedWhileTheDampingRises)
{
    // Curvature 0 and scale term 0: no diagonal element is positive, so the
    // ridge adds nothing and the damped matrix is never positive definite;
    // every trial's factorisation fails (error 15). Each failure is cleared
    // and raises lambda (0.1, then the rejection 1; 10, 100; 1000), and the
    // run gives up without an error. Only the start and the restore evaluate.
    ToyHandler handler = quadraticWithCurvature(0.0, 0.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.0, 0.0001), 2);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(handler.messages.size(), 2u);
    EXPECT_EQ(handler.messages[0], "Failure to improve Likelihood after 1 iteration");
    EXPECT_EQ(handler.messages[1], "WARNING: Singular covariance - coefficients are not unique");
    EXPECT_EQ(handler.evaluations, 2);
    EXPECT_EQ(maximizer.giveUpCount(), 1);
    EXPECT_DOUBLE_EQ(handler.coefficientAt(0), 0.0);
}

TEST_F(MaximizerTest, ANegativeCurvatureIsDampedIntoAPositiveOne)
{
    // Curvature -1 where the objective -(b - 3)^2 is concave: undamped, or
    // damped by d (1 + lambda), the matrix is never positive definite and
    // the run would give up at b = 0. Damped by d + lambda |d| it becomes
    // lambda - 1 + ridge terms, so once lambda passes 1 the trials are
    // ascent steps and the run climbs to the maximum within its limit.
    zolvinIni().maxIterations = 50;
    ToyHandler handler = quadraticWithCurvature(-1.0, 1.0);
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    (void)maximizer.runMarquardt(0.0, 0.0001);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(maximizer.giveUpCount(), 0);
    EXPECT_NEAR(handler.coefficientAt(0), 3.0, 1e-3);
}

TEST_F(MaximizerTest, HeavyDampingAloneIsNoConvergence)
{
    // Lambda from 1e6 (the floor) makes every step from 100 towards 3 tiny:
    // the coefficient change (below 1e-6) meets the tolerance 1e-4 at once,
    // but the undamped step equations still explain all of the scale term
    // ((3 - b)^2 / (3 - b)^2 = 1), so the run goes on to its limit.
    zolvinIni().maxIterations = 2;
    ToyHandler handler(
        {100.0}, [](const double *b) { return -(b[0] - 3.0) * (b[0] - 3.0); },
        [](const double *b, TriangularMatrix &m) {
            setElement(m, 0, 0, (3.0 - b[0]) * (3.0 - b[0]));
            setElement(m, 1, 0, 3.0 - b[0]);
            setElement(m, 1, 1, 1.0);
        });
    Maximizer maximizer(&handler, ToyHandler::objective, ToyHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(1e6, 1e6), 3);
    ASSERT_FALSE(handler.messages.empty());
    EXPECT_EQ(handler.messages[0], "Convergence not achieved after 2 iterations");
    EXPECT_LT(maximizer.change(), 1e-4);
    EXPECT_NEAR(maximizer.explainedShare(), 1.0, 1e-12);
}

} // namespace
} // namespace zolvin
