// state_space_classify_test.cpp: the classification of specification texts: one table of texts
// and outcomes, the UK gas model, the @EVAR targets and the line lookups.
#include "statespace/state_space.h"

#include "expr/expression_services.h"
#include "expr/testing/expr_test_fixture.h"

#include <initializer_list>
#include <string>

namespace zolvin {
namespace {

class Classification : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        installExpressionServices();
        for (const char *name : {"Y", "Z", "LGAS", "NILE"})
            addSeriesOf(name, [](int obs) { return 1.0 + obs; });
    }
    void TearDown() override
    {
        installSeriesExpressionHook(nullptr);
        ExprTest::TearDown();
    }
    // A state space of the lines, classified; the error code raised (the
    // message in message), cleared.
    int classify(StateSpace &space, std::initializer_list<const char *> lines,
                 std::string *message = nullptr)
    {
        for (const char *line : lines)
            space.appendLine(line);
        (void)space.classifySpecificationLines();
        const int code = errorCode();
        if (message)
            *message = code != 0 ? errorMessageText().toStdString() : std::string();
        clearError();
        return code;
    }
};

// What one text gives: the error and its message, or the counts and lists.
struct ClassificationCase {
    std::initializer_list<const char *> lines;
    int code;            // error raised, 0 for none
    const char *message; // the error's message ("" for none)
    int signals, states; // counts after a successful scan
    int inlineErrors;    // bracket terms with a variance and no name
    const char *errors;  // errorNames
    int namedErrors;     // namedErrorCount
    int expression;      // expressionSignals
    int duplicates;      // duplicateSignals
};

TEST_F(Classification, TextsAndOutcomes)
{
    const char *state = "@state sv1 = sv1(-1) + [var = 1]";
    const ClassificationCase cases[] = {
        // A text without lines; comments and PARAM lines only.
        {{}, 84, "No equations in system or model", 0, 0, 0, "", 0, 0, 0},
        {{"' a comment", "param c(1) .5", "@param c(2) 1"},
         713,
         "Illegal specification - no signal equations",
         0,
         0,
         0,
         "",
         0,
         0,
         0},
        // A signal but no state.
        {{"y = c(1)*z"}, 713, "Illegal specification - no state equations", 0, 0, 0, "", 0, 0, 0},
        // Two operands side by side: no name.
        {{"y c(1)", state}, 14, "Syntax error in \"Y C(1)\"", 0, 0, 0, "", 0, 0, 0},
        // A keyword with nothing after it.
        {{"@signal", state}, 14, "Syntax error in \"@SIGNAL\"", 0, 0, 0, "", 0, 0, 0},
        // A bracket item of another key quotes the bracket text.
        {{"y = sv1 + [sd = 1]", state}, 14, "Syntax error in \"SD = 1\"", 0, 0, 0, "", 0, 0, 0},
        // A bracket term that does not close, and one not added with "+".
        {{"y = sv1 + var=1]", state},
         701,
         "Unmatched [ ] in \"Y = SV1 + VAR=1]\"",
         0,
         0,
         0,
         "",
         0,
         0,
         0},
        {{"y = sv1*[var=1]", state},
         702,
         "Illegal syntax for [] term in \"Y = SV1*[VAR=1]\"",
         0,
         0,
         0,
         "",
         0,
         0,
         0},
        // A signal without a keyword; a bare item is a variance.
        {{"y = c(1)*sv1 + [exp(c(3))]", state}, 0, "", 1, 1, 2, "", 0, 0, 0},
        // A signal that is an expression of a series.
        {{"@signal log(y) = sv1", state}, 0, "", 1, 1, 1, "", 0, 1, 0},
        // Two signal equations for Y: accepted, flagged.
        {{"y = sv1", "@signal y = sv1 + z", state}, 0, "", 2, 1, 1, "", 0, 0, 1},
        // Named errors from @ENAME lines, sorted and distinct.
        {{"@ename e2 e1", "@ename e1", "y = sv1", state}, 0, "", 1, 1, 1, "E1 E2", 2, 0, 0},
        // A named bracket term adds its name and is no inline error.
        {{"y = sv1 + [ename = e3]", state}, 0, "", 1, 1, 1, "E3", 1, 0, 0},
        {{"y = sv1 + [ename = e3, var = 2]", state}, 0, "", 1, 1, 1, "E3", 1, 0, 0},
    };
    for (const ClassificationCase &c : cases) {
        const std::string label = c.lines.size() ? *c.lines.begin() : "(empty)";
        StateSpace space(0);
        std::string message;
        EXPECT_EQ(classify(space, c.lines, &message), c.code) << label;
        EXPECT_EQ(message, c.message) << label;
        if (c.code != 0)
            continue;
        EXPECT_EQ(space.signalCount, c.signals) << label;
        EXPECT_EQ(space.stateCount, c.states) << label;
        EXPECT_EQ(space.inlineErrorCount, c.inlineErrors) << label;
        EXPECT_EQ(space.errorNames.toStdString(), c.errors) << label;
        EXPECT_EQ(space.namedErrorCount, c.namedErrors) << label;
        EXPECT_EQ(space.expressionSignals, c.expression) << label;
        EXPECT_EQ(space.duplicateSignals, c.duplicates) << label;
    }
}

TEST_F(Classification, LineKindsPriorsAndLookups)
{
    StateSpace space(0);
    ASSERT_EQ(
        classify(space, {"' the level and its slope", "@mprior m0", "@ename e1",
                         "@state lvl = lvl(-1) + slp(-1) + [ename = e1]", "param c(1) 0.5",
                         "y = lvl + [var = exp(c(1))]", "@state slp = slp(-1) + [var = exp(c(2))]",
                         "@evar var(e1) = exp(c(3))", "@mprior m1", "@vprior v0"}),
        0);
    // Skipped lines (the comment, the priors, PARAM) get no entry.
    EXPECT_EQ(space.lineKinds, (std::vector<int>{3, 1, 0, 1, 2}));
    EXPECT_EQ(space.lineNumbers, (std::vector<int>{2, 3, 5, 6, 7}));
    EXPECT_EQ(space.lineOfStateEquation(0), 3);
    EXPECT_EQ(space.lineOfStateEquation(1), 6);
    EXPECT_EQ(space.lineOfStateEquation(2), -1);
    EXPECT_EQ(space.lineOfSignalEquation(0), 5);
    EXPECT_EQ(space.lineOfVarianceAssignment(0), 7);
    EXPECT_EQ(space.lineOfVarianceAssignment(1), -1);
    // The last prior line of each kind counts.
    EXPECT_EQ(space.meanPriorName, vstring("M1"));
    EXPECT_EQ(space.variancePriorName, vstring("V0"));
    EXPECT_EQ(space.evarCount, 1);
    EXPECT_EQ(space.stateNames, vstring("LVL SLP "));
    EXPECT_EQ(space.laggedStateNames, vstring("LVL(-1) SLP(-1) "));
    EXPECT_EQ(space.errorNames, vstring("E1"));
    // A new classification starts afresh.
    ASSERT_TRUE(space.setText(""));
    EXPECT_EQ(classify(space, {}), 84);
    EXPECT_EQ(space.lineKinds, std::vector<int>{-1});
    EXPECT_EQ(space.meanPriorName, vstring());
}

// The seasonal model of the UK gas consumption (a local linear trend and a
// quarterly dummy seasonal): five states, one signal.
TEST_F(Classification, UkGasModel)
{
    StateSpace space(0);
    ASSERT_EQ(classify(space, {"@signal lgas = lvl + s1 + [var = exp(c(1))]",
                               "@state lvl = lvl(-1) + slp(-1)",
                               "@state slp = slp(-1) + [var = exp(c(2))]",
                               "@state s1 = -s1(-1) - s2(-1) - s3(-1) + [var = exp(c(3))]",
                               "@state s2 = s1(-1)", "@state s3 = s2(-1)"}),
              0);
    EXPECT_EQ(space.stateCount, 5);
    EXPECT_EQ(space.signalCount, 1);
    EXPECT_EQ(space.allNames, vstring("LVL SLP S1 S2 S3 LGAS "));
    EXPECT_EQ(space.signalNames, vstring("LGAS "));
    EXPECT_EQ(space.inlineErrorCount, 3);
    EXPECT_EQ(space.namedErrorCount, 0);
    EXPECT_EQ(space.lineKinds, (std::vector<int>{0, 1, 1, 1, 1, 1}));
}

TEST_F(Classification, CovarianceTargets)
{
    StateSpace space(0);
    ASSERT_EQ(classify(space, {"@ename e1", "@ename e3", "y = sv1", "@state sv1 = sv1(-1)"}), 0);
    struct Case {
        const char *target;
        int code;
        const char *message;
        int first, second;
    };
    const Case cases[] = {
        {"COV(E1, E3)", 0, "", 0, 1},
        {"VAR(E3)", 0, "", 1, 1},
        {"COV(E1, E2)", 711, "Invalid or duplicate specification \"@EVAR COV(E1, E2) = 1\"", -9,
         -9},
        {"COR(E1)", 14, "Syntax error in \"@EVAR COV(E1, E2) = 1\"", -9, -9},
        {"COV(E1)", 14, "Syntax error in \"@EVAR COV(E1, E2) = 1\"", -9, -9},
        {"VAR()", 14, "Syntax error in \"@EVAR COV(E1, E2) = 1\"", -9, -9},
    };
    const vstring context("\"@EVAR COV(E1, E2) = 1\"");
    for (const Case &c : cases) {
        int first = -9;
        int second = -9;
        EXPECT_EQ(space.parseCovarianceTarget(vstring(c.target), first, second, context),
                  c.code == 0)
            << c.target;
        EXPECT_EQ(errorCode(), c.code) << c.target;
        EXPECT_EQ(errorCode() ? errorMessageText().toStdString() : std::string(), c.message)
            << c.target;
        clearError();
        if (c.code == 0) {
            EXPECT_EQ(first, c.first) << c.target;
            EXPECT_EQ(second, c.second) << c.target;
        }
    }
    EXPECT_EQ(space.namedErrorIndex(vstring("E3")), 1);
    EXPECT_EQ(space.namedErrorIndex(vstring("E")), -1);
}

TEST_F(Classification, BracketTermsAndSkippedTokens)
{
    vstring name;
    vstring variance;
    ASSERT_TRUE(parseBracketTerm(vstring("var = 1, ename = e1, @var = exp(c(1)), f(1, 2)"), name,
                                 variance));
    EXPECT_EQ(name, vstring("E1"));
    EXPECT_EQ(variance, vstring("F(1, 2)"));
    for (const char *token : {"", "INST", "PARAM", "@PARAM", "@", "@LOGL", "@TEMP", "'NOTE"})
        EXPECT_FALSE(isSpecificationLine(vstring(token))) << token;
    for (const char *token : {"@STATE", "Y", "@SIGNAL", "@EVAR", "param"})
        EXPECT_TRUE(isSpecificationLine(vstring(token))) << token;
}

} // namespace
} // namespace zolvin
