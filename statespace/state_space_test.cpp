// state_space_test.cpp: the state-space object: estimation options, results cleared and copied,
// the growable message list, APPEND and the text taken back from a shown pane.
#include "statespace/state_space.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"

#include <memory>
#include <string>

namespace zolvin {
namespace {

class StateSpaceObject : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        saved_ = zolvinIni();
        zolvinIni().maxIterations = 500;
        zolvinIni().convergenceTolerance = 1e-4;
        zolvinIni().estimationOptions = 0;
    }
    void TearDown() override
    {
        TZolvinIni &settings = zolvinIni();
        settings.maxIterations = saved_.maxIterations;
        settings.convergenceTolerance = saved_.convergenceTolerance;
        settings.estimationOptions = saved_.estimationOptions;
        followSettingsIterationLimits();
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    TZolvinIni saved_;
};

// Results as an estimation leaves them: two coefficients, one signal, one state.
void injectResults(StateSpace &space)
{
    space.estimated = 1;
    space.estimatedAt = 4102444800; // 2100-01-01: beyond 32 bits
    space.coefCount = 2;
    space.sampleObs = 100;
    space.logLikelihood = -632.5;
    space.coefs = std::make_unique<Vector>(2);
    space.coefs->storage()[0] = 9.62;
    space.coefs->storage()[1] = 7.29;
    space.coefCov = std::make_unique<TriangularMatrix>(2);
    space.coefCov->fill(0.25);
    space.signalStats = std::make_unique<Matrix>(1, signalStatisticRows);
    space.signalStats->fill(naValue);
    space.finalStateMean = std::make_unique<Vector>(1);
    space.addMessage(vstring("Method: Maximum likelihood (Marquardt)"));
}

// A pane that holds an edited text and gives it back when asked.
class EditedPane : public TextPaneLink {
public:
    EditedPane(TextObject &text, std::string edited) : text_(text), edited_(std::move(edited)) {}
    bool storeText(bool) override { return text_.setText(edited_); }
    void appendLine(std::string_view line) override { edited_ += std::string(line) + "\r\n"; }

private:
    TextObject &text_;
    std::string edited_;
};

TEST_F(StateSpaceObject, EstimationOptions)
{
    struct Case {
        std::initializer_list<const char *> given;
        int bhhh;
        double convergence;
        int iterations;
        int fast;
        int code;
    };
    const Case cases[] = {
        // C= below the range is clamped; M=0 keeps the settings' limit.
        {{"B", "C=1e-30", "M=0"}, 1, 1e-24, 500, 0, 0},
        {{"C=0.5", "M=25"}, 0, 0.2, 25, 0, 0},
        // C= evaluating to NA keeps the default.
        {{"C=NA"}, 0, 1e-4, 500, 0, 0},
        {{"C=2*NA", "DERIV=F"}, 0, 1e-4, 500, 1, 0},
        // An error evaluating C= stays pending.
        {{"C=1/0"}, 0, 1e-4, 500, 0, 66},
        {{"DERIV=A", "BHHH"}, 1, 1e-4, 500, 0, 0},
        {{}, 0, 1e-4, 500, 0, 0},
    };
    for (const Case &c : cases) {
        StateSpace space(0);
        int slot = 0;
        for (const char *option : c.given)
            space.options[slot++] = vstring(option);
        space.applyEstimationOptions();
        const std::string label = c.given.size() ? *c.given.begin() : "(none)";
        EXPECT_EQ(errorCode(), c.code) << label;
        clearError();
        EXPECT_EQ(space.useBHHH, c.bhhh) << label;
        EXPECT_EQ(currentIterationLimits().convergence, c.convergence) << label;
        EXPECT_EQ(currentIterationLimits().maxIterations, c.iterations) << label;
        EXPECT_EQ(space.fastDerivatives, c.fast) << label;
    }
}

TEST_F(StateSpaceObject, ClearedResultsAndCopies)
{
    StateSpace space(0);
    space.appendLine("@signal nile = sv1 + [var = exp(c(1))]");
    space.appendLine("@state sv1 = sv1(-1) + [var = exp(c(2))]");
    EXPECT_TRUE(isNA(space.logLikelihood));
    // A copy of an unestimated object: the same text, no result objects.
    std::unique_ptr<nobject> copied(space.copy(vstring()));
    auto *plain = dynamic_cast<StateSpace *>(copied.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->view(), space.view());
    EXPECT_EQ(plain->estimated, 0);
    EXPECT_FALSE(plain->coefs || plain->coefCov || plain->signalStats || plain->finalStateMean);
    EXPECT_EQ(plain->currentViewCode(), 0);
    // An estimated one: copies of every result, opening on the output.
    injectResults(space);
    std::unique_ptr<nobject> estimatedCopy(space.copy(vstring()));
    auto *full = dynamic_cast<StateSpace *>(estimatedCopy.get());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->estimated, 1);
    EXPECT_EQ(full->estimatedAt, 4102444800);
    EXPECT_EQ(full->estimationTime(), 4102444800);
    EXPECT_EQ(full->logLikelihood, -632.5);
    ASSERT_TRUE(full->coefs);
    EXPECT_NE(full->coefs.get(), space.coefs.get());
    EXPECT_EQ(full->coefs->storage()[1], 7.29);
    EXPECT_TRUE(full->coefCov && full->signalStats && full->finalStateMean);
    EXPECT_EQ(full->messages, space.messages);
    EXPECT_EQ(full->currentViewCode(), stateSpaceViewOutput);
    EXPECT_EQ(full->viewMenuIndex(), 54);
    EXPECT_EQ(full->procMenuIndex(), 55);
    // Cleared: no estimates, no messages, NA likelihood.
    space.clearResults();
    EXPECT_EQ(space.estimated, 0);
    EXPECT_TRUE(isNA(space.logLikelihood));
    EXPECT_EQ(space.messageCount(), 0);
    EXPECT_EQ(space.coefCount, 0);
    EXPECT_FALSE(space.coefs || space.coefCov || space.signalStats || space.finalStateMean);
    EXPECT_EQ(space.viewMenuIndex(), 57);
    EXPECT_EQ(space.procMenuIndex(), 58);
    EXPECT_EQ(space.typeCode(), 13);
}

// A run adds up to nine header lines, the optimiser's line and a warning:
// more than ten lines are all kept, in order.
TEST_F(StateSpaceObject, EveryMessageIsKept)
{
    StateSpace space(0);
    for (int line = 1; line <= 12; ++line)
        space.addMessage(vstring(("line " + std::to_string(line)).c_str()));
    ASSERT_EQ(space.messageCount(), 12);
    for (int line = 1; line <= 12; ++line)
        EXPECT_EQ(space.messages[line - 1].toStdString(), "line " + std::to_string(line));
    std::unique_ptr<nobject> copied(space.copy(vstring()));
    EXPECT_EQ(dynamic_cast<StateSpace &>(*copied).messageCount(), 12);
}

TEST_F(StateSpaceObject, AppendAddsALineAndClearsResults)
{
    StateSpace space(0);
    space.appendLine("@state sv1 = sv1(-1)");
    injectResults(space);
    space.setCurrentView(stateSpaceViewOutput);
    int code = lookupKeyword(stateSpaceKeywordTable(), "add");
    EXPECT_EQ(code, stateSpaceProcAppend);
    EXPECT_EQ(space.runCommand(code, {}, vstring("y = sv1")), nullptr);
    EXPECT_EQ(errorCode(), 0);
    EXPECT_EQ(code, stateSpaceViewSpecification);
    EXPECT_EQ(space.view(), "@state sv1 = sv1(-1)\r\ny = sv1\r\n");
    EXPECT_EQ(space.estimated, 0);
    EXPECT_FALSE(space.coefs);
    // MAKERESIDS is not in this version; SPEC is view 0.
    code = lookupKeyword(stateSpaceKeywordTable(), "makeresids");
    EXPECT_EQ(space.runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(errorMessageText(), vstring("MAKERESIDS is not available in this version"));
    clearError();
    code = lookupKeyword(stateSpaceKeywordTable(), "text");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(space.runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(errorCode(), 0);
}

TEST_F(StateSpaceObject, TextTakenBackFromAPane)
{
    StateSpace space(0);
    space.appendLine("@state sv1 = sv1(-1)");
    // The same text taken back keeps the estimates.
    injectResults(space);
    EditedPane same(space, std::string(space.view()));
    space.setShownPane(&same);
    EXPECT_TRUE(space.confirmPendingEdit());
    EXPECT_EQ(space.estimated, 1);
    // An edited text clears them.
    EditedPane edited(space, "@state sv1 = sv1(-1) + [var = 1]\r\n");
    space.setShownPane(&edited);
    EXPECT_TRUE(space.syncFromWindow());
    EXPECT_EQ(space.view(), "@state sv1 = sv1(-1) + [var = 1]\r\n");
    EXPECT_EQ(space.estimated, 0);
    EXPECT_FALSE(space.coefs);
    // APPEND goes through the pane and comes back.
    injectResults(space);
    int code = stateSpaceProcAppend;
    (void)space.runCommand(code, {}, vstring("y = sv1"));
    EXPECT_EQ(space.view(), "@state sv1 = sv1(-1) + [var = 1]\r\ny = sv1\r\n");
    EXPECT_EQ(space.estimated, 0);
    space.setShownPane(nullptr);
}

} // namespace
} // namespace zolvin
