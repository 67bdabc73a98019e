// equation_commands_test.cpp: the equation's views and procedures through DO_ and its keyword
// table, with a harness engine and a recording stand-in for the tests and forecasts; the bare
// estimation commands and the EQUATION declaration.
#include "equation/equation_commands.h"

#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "equation/equation_views_hook.h"
#include "series/series.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::harnessScript;

// Records which test or procedure was asked for and with what text.
class RecordingViews final : public EquationViewsHook {
public:
    viewObject *serialCorrelationTest(Equation &, const vstring &lags) override
    {
        return record("serial", lags);
    }
    viewObject *chowForecastTest(Equation &, const vstring &first) override
    {
        return record("chowforecast", first);
    }
    viewObject *chowBreakpointTest(Equation &, const vstring &breaks) override
    {
        return record("chowbreak", breaks);
    }
    viewObject *resetTest(Equation &, const vstring &terms) override
    {
        return record("reset", terms);
    }
    viewObject *gradientSummary(Equation &, int kind) override
    {
        return record("gradsummary", vstring(std::string_view(std::to_string(kind))));
    }
    viewObject *gradientView(Equation &, int kind, bool table) override
    {
        return record(table ? "gradtable" : "gradgraph",
                      vstring(std::string_view(std::to_string(kind))));
    }

    std::vector<std::string> calls; // "name:text" of every call

private:
    viewObject *record(const char *name, const vstring &text)
    {
        calls.push_back(std::string(name) + ":" + text.toStdString());
        return nullptr;
    }
};

class EquationCommands : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEquationViewsHook(&views);
    }
    void TearDown() override
    {
        installEquationViewsHook(nullptr);
        EquationSession::TearDown();
    }
    // Runs a view or procedure of EQ1 through the equation's run-command
    // operation as DO_ does; answers the code handed back.
    int runCode(Equation &equation, const char *word, std::vector<const char *> options,
                const char *arguments)
    {
        int code = lookupKeyword(equationKeywords(), word);
        std::vector<vstring> slots(20);
        for (std::size_t i = 0; i < options.size(); ++i)
            slots[i] = vstring(options[i]);
        viewObject *view = equation.runCommand(code, slots, vstring(arguments));
        EXPECT_EQ(view, nullptr);
        return code;
    }
    Equation &estimatedEq1()
    {
        EXPECT_EQ(run("EQUATION EQ1.LS Y C X"), 0);
        Equation *equation = equationNamed("EQ1");
        EXPECT_NE(equation, nullptr);
        EXPECT_TRUE(equation && equation->hasEstimates());
        return *equation;
    }

    RecordingViews views;
};

TEST_F(EquationCommands, ResidualViewsNeedEstimatesQuietly)
{
    auto *unestimated = new Equation(vstring("EQ0"));
    EXPECT_EQ(runCode(*unestimated, "RESID", {"T"}, ""), -1);
    EXPECT_FALSE(errorPending());
    Equation &equation = estimatedEq1();
    EXPECT_EQ(runCode(equation, "RESID", {"T"}, ""), 2);
    EXPECT_EQ(runCode(equation, "RESIDS", {"S"}, ""), 30);
    EXPECT_EQ(runCode(equation, "GRAPH", {}, ""), 3);
}

TEST_F(EquationCommands, TestsReachTheirOperations)
{
    Equation &equation = estimatedEq1();
    struct Case {
        const char *word;
        std::vector<const char *> options;
        const char *arguments;
        const char *call;
    };
    const Case cases[] = {
        {"TEST", {"S"}, "4", "serial:4"},
        {"AUTO", {"2"}, "", "serial:2"},
        {"CHOW", {"F"}, "1990", "chowforecast:1990"},
        {"CHOWFORECAST", {}, "1990", "chowforecast:1990"},
        {"TEST", {"F"}, "1990", "chowforecast:1990"},
        {"CHOW", {}, "1990 2000", "chowbreak:1990 2000"},
        {"RESET", {}, "2", "reset:2"},
        {"GRAD", {}, "", "gradsummary:1"},
        {"DERIV", {"T"}, "", "gradtable:0"},
        {"GRADS", {"G"}, "", "gradgraph:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.arguments);
        views.calls.clear();
        EXPECT_EQ(runCode(equation, c.word, c.options, c.arguments), 1);
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        EXPECT_EQ(views.calls, std::vector<std::string>{c.call});
    }
    // An unknown test letter shows the output and runs nothing.
    views.calls.clear();
    EXPECT_EQ(runCode(equation, "TEST", {"Z"}, ""), 1);
    EXPECT_TRUE(views.calls.empty());
}

TEST_F(EquationCommands, RefusalsAndMissingEstimates)
{
    Equation &equation = estimatedEq1();
    EXPECT_EQ(runCode(equation, "GRAD", {"G", "T"}, ""), 1);
    EXPECT_EQ(errorCode(), errSyntax);
    EXPECT_EQ(errorDetail(), "in options");
    clearError();
    EXPECT_EQ(run("DO_ EQ1.BINARY Y C X"), 0);
    EXPECT_EQ(equation.estimatorType(), EstimatorKind::binary);
    (void)runCode(equation, "RESET", {}, "");
    EXPECT_EQ(errorCode(), errNotWithThisMethod);
    clearError();
    (void)runCode(equation, "MAKEGARCH", {}, "");
    EXPECT_EQ(errorCode(), errNotWithThisMethod);
    clearError();
    auto *unestimated = new Equation(vstring("EQ0"));
    for (const char *word : {"MAKERESID", "FORECAST", "MAKEREGS"}) {
        (void)runCode(*unestimated, word, {}, "R1");
        EXPECT_EQ(errorCode(), errEstimatesNotValid) << word;
        clearError();
    }
}

TEST_F(EquationCommands, ProceduresKeepInstrumentsAndReestimate)
{
    ASSERT_EQ(run("EQUATION EQ1"), 0);
    Equation *equation = equationNamed("EQ1");
    ASSERT_NE(equation, nullptr);
    EXPECT_FALSE(equation->hasEstimates());
    ASSERT_EQ(run("DO_ EQ1.LS Y C X @ Z"), 0);
    EXPECT_EQ(equation->methodCode(), 1);
    ASSERT_TRUE(equation->instruments);
    EXPECT_EQ(*equation->instruments, "Z");
    EXPECT_EQ(equation->specification, "Y C X");
    // TSLS without "@ " takes the stored instruments.
    ASSERT_EQ(run("DO_ EQ1.TSLS Y C X W"), 0);
    EXPECT_EQ(equation->methodCode(), 2);
    EXPECT_EQ(equation->specification, "Y C X W");
    EXPECT_EQ(*equation->instruments, "Z");
    // No arguments: the stored specification with the new method.
    ASSERT_EQ(run("DO_ EQ1.LOGIT"), 0);
    EXPECT_EQ(equation->methodCode(), 3);
    EXPECT_EQ(equation->specification, "Y C X W");
    EXPECT_EQ(harnessScript().estimations, 3);
    // ARCH orders are stored positionally.
    ASSERT_EQ(run("DO_ EQ1.ARCH(2,1) Y C"), 0);
    EXPECT_EQ(equation->options[0], "2");
    EXPECT_EQ(equation->options[1], "1");
    // A failing procedure keeps the previous estimation.
    harnessScript().failWithError = errNearSingular;
    EXPECT_EQ(run("DO_ EQ1.LS Y C Q"), errNearSingular);
    EXPECT_EQ(equation->methodCode(), 5);
    EXPECT_EQ(equation->specification, "Y C");
    EXPECT_TRUE(equation->hasEstimates());
}

TEST_F(EquationCommands, BareCommandsAndDeclarations)
{
    // The bare command drops the text after "@ " for least squares.
    ASSERT_EQ(run("EQUATION EQ1.LS Y C X @ Z"), 0);
    Equation *equation = equationNamed("EQ1");
    ASSERT_NE(equation, nullptr);
    EXPECT_FALSE(equation->instruments);
    EXPECT_EQ(currentWorkfile()->defaultEquation(), equation);
    EXPECT_EQ(equation->currentView(), 1);
    // TSLS keeps it; NLS is LS.
    ASSERT_EQ(run("EQUATION EQ2.TSLS Y C X @ Z"), 0);
    EXPECT_EQ(*equationNamed("EQ2")->instruments, "Z");
    ASSERT_EQ(run("EQUATION EQ3.NLS Y C X"), 0);
    EXPECT_EQ(equationNamed("EQ3")->methodCode(), 1);
    // A method word as the name estimates an untitled equation.
    const int before = harnessScript().estimations;
    EXPECT_EQ(run("EQUATION LS Y C X"), 0);
    EXPECT_EQ(harnessScript().estimations, before + 1);
    EXPECT_EQ(equationNamed("LS"), nullptr);
    EXPECT_EQ(run("LS Y C X"), 0);

    ASSERT_EQ(run("SERIES X"), 0);
    EXPECT_EQ(run("EQUATION X.LS Y C"), errWrongType);
    // Without arguments the dialog would be needed: batch mode.
    EXPECT_EQ(run("LS"), errBatchMode);
    EXPECT_EQ(run("EQUATION EQ1.LS"), errBatchMode);
    // A failed bare command leaves no untitled equation as the default.
    ASSERT_EQ(run("EQUATION EQ4"), 0);
    EXPECT_FALSE(equationNamed("EQ4")->hasEstimates());
    EXPECT_EQ(currentWorkfile()->defaultEquation(), equationNamed("EQ1")); // named last
    harnessScript().failWithError = errNearSingular;
    EXPECT_EQ(run("LS Y C X"), errNearSingular);
    EXPECT_EQ(currentWorkfile()->defaultEquation(), equationNamed("EQ1"));
    // So does a failed declaration of a new equation, which leaves no EQ5.
    EXPECT_EQ(run("EQUATION EQ5.LS Y C X"), errNearSingular);
    EXPECT_EQ(currentWorkfile()->findObject(vstring("EQ5"), 0, false), nullptr);
}

// Every road of a failing estimation leaves a named equation as it was:
// results, specification, instruments, options, method and current view.
TEST_F(EquationCommands, FailingEstimationKeepsTheNamedEquation)
{
    harnessScript().values = {3.0, 4.0};
    ASSERT_EQ(run("EQUATION EQ1.TSLS(H) Y C X @ Z"), 0);
    Equation *equation = equationNamed("EQ1");
    ASSERT_NE(equation, nullptr);
    const EqEstimates *results = equation->results();
    ASSERT_NE(results, nullptr);
    const char *commands[] = {"EQUATION EQ1.LS Y C Q", "EQUATION EQ1.LS(N) Y C Q @ W",
                              "DO_ EQ1.LS(N) Y C Q", "EQUATION EQ1.TSLS Y C Q @ W"};
    for (const int error : {errNearSingular, errUserBreak, errInsufficientInstruments}) {
        for (const char *command : commands) {
            SCOPED_TRACE(std::string(command) + " failing with " + std::to_string(error));
            harnessScript().failWithError = error;
            EXPECT_EQ(run(command), error);
            EXPECT_EQ(equation->methodCode(), 2);
            EXPECT_EQ(equation->specification, "Y C X");
            ASSERT_TRUE(equation->instruments);
            EXPECT_EQ(*equation->instruments, "Z");
            EXPECT_EQ(equation->options[0], "H");
            EXPECT_TRUE(equation->hasEstimates());
            EXPECT_EQ(equation->results(), results);
            EXPECT_EQ(equation->results()->values()[1], 4.0);
            EXPECT_EQ(equation->currentView(), 1);
        }
    }
    // A specification error before the engine runs: instruments forgotten.
    harnessScript().failWithError = 0;
    ASSERT_EQ(run("EQUATION EQ2.LS Y C X"), 0);
    EXPECT_EQ(run("EQUATION EQ2.TSLS Y C X"), errIncompleteSpecification);
    EXPECT_EQ(equationNamed("EQ2")->methodCode(), 1);
    EXPECT_TRUE(equationNamed("EQ2")->hasEstimates());
}

TEST_F(EquationCommands, UpdateCoefsWritesTheEstimatesIntoC)
{
    harnessScript().values = {3.0, 4.0};
    Equation &equation = estimatedEq1();
    setC(1, 0.0);
    setC(2, 0.0);
    EXPECT_EQ(runCode(equation, "UPDATECOEFS", {}, ""), 158);
    EXPECT_EQ(coefficientC(1), 3.0);
    EXPECT_EQ(coefficientC(2), 4.0);
}

} // namespace
} // namespace zolvin
