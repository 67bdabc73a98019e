// maximizer_trace_test.cpp: the traced Marquardt run: the trace's lines, its cadence, the closing
// message, the singular final matrix and the run without trace services.
#include "numeric/optim/maximizer.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/trace_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// A trace text that keeps its lines and counts its calls.
class RecordedTrace : public TraceText {
public:
    // Converts to std::string so the tests can compare whole lines, including the exact places of
    // \n and \r.
    void appendLine(const vstring &line) override { lines.push_back(line.toStdString()); }
    void setNoWrap() override { noWrap = true; }
    void show() override { shows += 1; }

    std::vector<std::string> lines;
    bool noWrap = false;
    int shows = 0;
};

// Services that make recorded traces and keep them.
class RecordingServices : public TraceTextServices {
public:
    // The vector keeps ownership and the caller gets a plain pointer. Holding each trace through
    // unique_ptr keeps its address fixed while the vector grows, and lets a test read the trace
    // after the run has ended.
    TraceText *makeTraceText() override
    {
        traces.push_back(std::make_unique<RecordedTrace>());
        return traces.back().get();
    }
    std::vector<std::unique_ptr<RecordedTrace>> traces;
};

class MaximizerTraceTest : public ::testing::Test {
protected:
    // The expected header lines show 0.0001 and 500, which no argument of the run supplies, so
    // both settings are pinned to their defaults here. The old values are saved first because the
    // settings outlive the test.
    void SetUp() override
    {
        clearError();
        savedIterations_ = zolvinIni().maxIterations;
        savedTolerance_ = zolvinIni().convergenceTolerance;
        zolvinIni().maxIterations = defaultMaxIterations;
        zolvinIni().convergenceTolerance = defaultConvergenceTolerance;
        installTraceTextServices(&services);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it must be withdrawn before
        // the fixture is destroyed.
        installTraceTextServices(nullptr);
        zolvinIni().maxIterations = savedIterations_;
        zolvinIni().convergenceTolerance = savedTolerance_;
        clearError();
    }

    RecordingServices services;

private:
    int savedIterations_ = 0;
    double savedTolerance_ = 0.0;
};

// Least squares of y on the columns of a design (no constant unless given):
// the value maximised is -SSR, the moments the cross products of [r, X].
class LineHandler : public BaseHandler {
public:
    // design and y are moved into the members, but start is not: its size is needed by the later
    // initialisers and its values by the body.
    LineHandler(std::vector<std::vector<double>> design, std::vector<double> y,
                std::vector<double> start)
        : design_(std::move(design)), y_(std::move(y)),
          coefficients_(static_cast<int>(start.size())), covariance_(static_cast<int>(start.size()))
    {
        coefficientCount = static_cast<int>(start.size());
        // These pointers refer to the handler's own members. A copied or moved handler would still
        // point into the object it came from, so a handler has to stay where it was built.
        coefficientObject = &coefficients_;
        covarianceTarget = &covariance_;
        for (std::size_t i = 0; i < start.size(); ++i)
            coefficients_.storage()[i] = start[i];
    }

    void addMessage(const vstring &text, int) override { messages.push_back(text.toStdString()); }

    // Static so that it can be passed as a plain callback; the downcast holds because each
    // Maximizer here is built with a LineHandler. The sign differs between the two results: -SSR
    // goes to objectiveOut and +SSR is returned. At (0, 0) on the line data SSR is 12.25 + 16 +
    // 56.25 = 84.5.
    static double objective(BaseHandler *base, double *objectiveOut)
    {
        auto *self = static_cast<LineHandler *>(base);
        double ssr = 0.0;
        for (std::size_t obs = 0; obs < self->y_.size(); ++obs)
            ssr += self->residual(obs) * self->residual(obs);
        *objectiveOut = -ssr;
        return ssr;
    }

    // Fills a matrix of order k + 1: r'r at (0, 0), X'r along the rest of row 0, and X'X shifted
    // by one after that. On the line data at (0, 0), r equals y, so r'r is 84.5, X'r is (15, 34)
    // and X'X is [[3, 6], [6, 14]].
    static void gradient(BaseHandler *base, TriangularMatrix *m)
    {
        auto *self = static_cast<LineHandler *>(base);
        const int k = self->coefficientCount;
        // The loops below accumulate with +=, so values left from an earlier call would be added
        // in without this reset.
        m->fill(0.0);
        for (std::size_t obs = 0; obs < self->y_.size(); ++obs) {
            const double r = self->residual(obs);
            *m->elementAddress(0, 0) += r * r;
            for (int row = 0; row < k; ++row) {
                *m->elementAddress(0, row + 1) += self->design_[obs][row] * r;
                // Stops at the diagonal, so the first index never exceeds the second and one
                // triangle is written; each symmetric product is added once.
                for (int col = 0; col <= row; ++col)
                    *m->elementAddress(col + 1, row + 1) +=
                        self->design_[obs][row] * self->design_[obs][col];
            }
        }
    }

    double coefficientAt(int i) const { return coefficients_.storage()[i]; }
    // Takes row >= col and swaps the two for elementAddress, matching the index order used in
    // gradient: (1, 0) reads element (0, 1).
    double covarianceAt(int row, int col) const { return *covariance_.elementAddress(col, row); }

    std::vector<std::string> messages;

private:
    // Reads the coefficients as they stand at the call, so objective and gradient follow whatever
    // values the run has stored. At (1, 2) the first observation gives 3.5 - (1 + 2) = 0.5.
    double residual(std::size_t obs) const
    {
        double fitted = 0.0;
        for (int i = 0; i < coefficientCount; ++i)
            fitted += design_[obs][i] * coefficients_.storage()[i];
        return y_[obs] - fitted;
    }

    std::vector<std::vector<double>> design_;
    std::vector<double> y_;
    Vector coefficients_;
    TriangularMatrix covariance_;
};

// y = 1 + 2x + 0.5 (1, -2, 1) on x = 1, 2, 3: the least-squares line is
// b = (1, 2) exactly, with residuals (0.5, -1, 0.5) and SSR 1.5.
LineHandler lineWithResiduals(std::vector<double> start)
{
    // Returned as an unnamed temporary, so it is built directly in the caller's variable and its
    // internal pointers stay valid. The added pattern (1, -2, 1) is orthogonal to both columns (1
    // - 2 + 1 = 0 and 1 - 4 + 3 = 0), which is why it leaves the fitted line unchanged.
    return LineHandler({{1, 1}, {1, 2}, {1, 3}}, {3.5, 4.0, 7.5}, std::move(start));
}

TEST_F(MaximizerTraceTest, AFirstIterationConvergenceWritesHeaderBlockAndTail)
{
    // Started at the optimum: the step is 0, its tie with the start is
    // accepted (lambda 1 -> 0.3) and the change 0 ends the run at once.
    LineHandler handler = lineWithResiduals({1.0, 2.0});
    Maximizer maximizer(&handler, LineHandler::objective, LineHandler::gradient);
    // The residuals 0.5, -1, 0.5 are exact in binary, so X'r is exactly (0, 0) and the step can be
    // expected to print as plain zeros.
    maximizer.runMarquardtTraced(1.0, 5e-05, 1, 1, 0);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(services.traces.size(), 1u);
    const RecordedTrace &trace = *services.traces[0];
    EXPECT_TRUE(trace.noWrap);
    EXPECT_EQ(trace.shows, 1);
    // Seven header lines, one iteration block of five and a tail of seven; the cadence test relies
    // on the same sizes.
    const std::vector<std::string> expected = {
        "LogLikelihood Maximization by Marquardt\n",
        "Convergence criterion: 0.0001\r",
        "Initial diagonal adjustment: 1\r",
        "Maximum number of iterations: 500\r",
        "Starting values for free params: \r",
        "1\t2\t\r",
        "Objective function at starting values: -1.5\r",
        "\nIteration: 1\r",
        "Change in params: \r",
        "0\t0\t\r",
        "Diagonal adjustment: 0.3\r",
        "Objective function: -1.5\r",
        "\nConvergence achieved after 1 iteration\r",
        "Final change in params: \r",
        "0\t0\t\r",
        "Final parameter values: \r",
        "1\t2\t\r",
        "Final diagonal adjustment: 0.3\r",
        "Final objective function: -1.5\r",
    };
    EXPECT_EQ(trace.lines, expected);
    ASSERT_EQ(handler.messages.size(), 1u);
    EXPECT_EQ(handler.messages[0], "Convergence achieved after 1 iteration");
    EXPECT_EQ(maximizer.status(), 3); // the traced run sets no status
    // (X'X)^-1 with X'X = [[3, 6], [6, 14]]: [[14/6, -1], [-1, 1/2]].
    EXPECT_NEAR(handler.covarianceAt(0, 0), 14.0 / 6.0, 1e-14);
    // The determinant is 3 * 14 - 6 * 6 = 6, so this element is -6/6. The expected values contain
    // neither the final adjustment 0.3 nor a residual variance factor.
    EXPECT_NEAR(handler.covarianceAt(1, 0), -1.0, 1e-14);
    EXPECT_NEAR(handler.covarianceAt(1, 1), 0.5, 1e-14);
}

TEST_F(MaximizerTraceTest, TraceEveryThreeWritesEveryThirdIteration)
{
    // A change of 1e-24 is never met, so the run uses its seven iterations.
    zolvinIni().convergenceTolerance = 1e-24;
    zolvinIni().maxIterations = 7;
    LineHandler handler = lineWithResiduals({0.0, 0.0});
    Maximizer maximizer(&handler, LineHandler::objective, LineHandler::gradient);
    // The third argument is the cadence: among iterations 1 to 7, the multiples of 3 are 3 and 6.
    // Iteration 7 gets no block of its own, but the tail reports its result.
    maximizer.runMarquardtTraced(1.0, 5e-05, 3, 1, 0);
    EXPECT_FALSE(errorPending());
    ASSERT_EQ(services.traces.size(), 1u);
    const std::vector<std::string> &lines = services.traces[0]->lines;
    std::vector<std::string> iterationLines;
    // rfind with position 0 can match just at the start of the line, so this is a prefix test.
    for (const std::string &line : lines)
        if (line.rfind("\nIteration: ", 0) == 0)
            iterationLines.push_back(line);
    EXPECT_EQ(iterationLines, (std::vector<std::string>{"\nIteration: 3\r", "\nIteration: 6\r"}));
    // Header 7, two blocks of 5, tail 7.
    ASSERT_EQ(lines.size(), 24u);
    // The tail starts at index 7 + 2 * 5 = 17, which puts the parameter heading at 20 and the
    // values at 21.
    EXPECT_EQ(lines[17], "\nConvergence NOT achieved after 7 iterations\r");
    EXPECT_EQ(lines[20], "Final parameter values: \r");
    EXPECT_EQ(lines[21], "1\t2\t\r"); // the exact line is reached
    EXPECT_EQ(services.traces[0]->shows, 1);
}

TEST_F(MaximizerTraceTest, TracingOffMakesNoTextAndRunsTheSame)
{
    zolvinIni().convergenceTolerance = 1e-10;
    LineHandler traced = lineWithResiduals({0.0, 0.0});
    Maximizer tracedRun(&traced, LineHandler::objective, LineHandler::gradient);
    tracedRun.runMarquardtTraced(1.0, 5e-05, 1, 1, 0);
    ASSERT_EQ(services.traces.size(), 1u);

    LineHandler plain = lineWithResiduals({0.0, 0.0});
    Maximizer plainRun(&plain, LineHandler::objective, LineHandler::gradient);
    plainRun.runMarquardtTraced(1.0, 5e-05, 0, 0, 0);
    EXPECT_EQ(services.traces.size(), 1u); // no second text
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(plain.messages, traced.messages);
    EXPECT_EQ(plainRun.iteration(), tracedRun.iteration());
    // Exact equality is intended: tracing must not alter the arithmetic, so even a last-digit
    // difference fails.
    EXPECT_EQ(plain.coefficientAt(0), traced.coefficientAt(0));
    EXPECT_EQ(plain.coefficientAt(1), traced.coefficientAt(1));
    EXPECT_NEAR(plain.coefficientAt(1), 2.0, 1e-10);
}

TEST_F(MaximizerTraceTest, ASingularFinalMatrixLeavesError998AfterShowingTheTrace)
{
    // y = (b1 + b2) x with y = 2x: only the sum is identified; X'X is singular.
    for (int quiet = 0; quiet < 2; ++quiet) {
        SCOPED_TRACE(quiet);
        clearError();
        // Drops the first pass's trace so that the count of one below holds for each pass.
        services.traces.clear();
        // Both columns equal x, so each element of X'X is 1 + 4 + 9 = 14 and the determinant is
        // 196 - 196 = 0.
        LineHandler handler({{1, 1}, {2, 2}, {3, 3}}, {2, 4, 6}, {0.0, 0.0});
        Maximizer maximizer(&handler, LineHandler::objective, LineHandler::gradient);
        // The last argument decides whether the singular matrix leaves a pending error; the trace
        // warning and both handler messages are expected either way.
        maximizer.runMarquardtTraced(1.0, 5e-05, 1, 1, quiet);
        if (quiet == 0) {
            EXPECT_EQ(errorCode(), 998);
            EXPECT_EQ(errorSubject(),
                      "Hessian matrix is near singular at final iteration parameter values.");
            EXPECT_EQ(errorDetail(), "");
            clearError(); // the matrices answer nothing while it is pending
        } else {
            EXPECT_FALSE(errorPending());
        }
        ASSERT_EQ(services.traces.size(), 1u);
        EXPECT_EQ(services.traces[0]->shows, 1);
        EXPECT_EQ(services.traces[0]->lines.back(),
                  "WARNING: final Hessian singular without diagonal adjustment!\r");
        ASSERT_EQ(handler.messages.size(), 2u);
        // Not identified: no convergence, though the fit is exact.
        EXPECT_EQ(handler.messages[0].rfind("Convergence NOT achieved after ", 0), 0u)
            << handler.messages[0];
        EXPECT_EQ(handler.messages[1],
                  "WARNING: Singular covariance - coefficients are not unique");
        EXPECT_TRUE(isNA(handler.covarianceAt(0, 0)));
        // The individual coefficients are not determined by the data, so just their sum is
        // checked.
        EXPECT_NEAR(handler.coefficientAt(0) + handler.coefficientAt(1), 2.0, 1e-6);
    }
}

TEST_F(MaximizerTraceTest, WithoutTraceServicesTracingIsNotAvailable)
{
    // Undoes the installation made in SetUp, for this test alone.
    installTraceTextServices(nullptr);
    LineHandler handler = lineWithResiduals({0.0, 0.0});
    Maximizer maximizer(&handler, LineHandler::objective, LineHandler::gradient);
    maximizer.runMarquardtTraced(1.0, 5e-05, 1, 1, 0);
    EXPECT_EQ(errorCode(), 950);
    EXPECT_EQ(errorSubject(), "Iteration trace");
    EXPECT_EQ(maximizer.iteration(), 1); // no iteration ran
    EXPECT_TRUE(handler.messages.empty());
    // Clears the expected 950 so that the check after the second run sees just that run's errors.
    clearError();

    // Without tracing the services are never asked.
    LineHandler untraced = lineWithResiduals({0.0, 0.0});
    Maximizer untracedRun(&untraced, LineHandler::objective, LineHandler::gradient);
    // The cadence is still 1 here; the zero in fourth place is what turns tracing off.
    untracedRun.runMarquardtTraced(1.0, 5e-05, 1, 0, 0);
    EXPECT_FALSE(errorPending());
    EXPECT_NEAR(untraced.coefficientAt(0), 1.0, 1e-6);
}

} // namespace
} // namespace zolvin
