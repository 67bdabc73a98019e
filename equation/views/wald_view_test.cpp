// wald_view_test.cpp: the Wald test on 40 annual observations against R's figures (car,
// testdata/specification_tests_reference.txt), the restriction reading and its errors, the
// singular and observation-dependent cases, numeric derivatives and the equation's coefficients
// after the test.
#include "equation/views/wald_view.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/dense_table.h"
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;

const char *const referenceFile = "equation/testdata/specification_tests_reference.txt";

// The 40 observations of the reference script, EQ1 = Y C X Z W and EQ0 = Y C X.
const char *const d40Commands[] = {
    "CREATE A 1961 2000",          "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)", "SERIES Z = @COS(2*TT)",
    "SERIES W = @SIN(3*TT)",       "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "EQUATION EQ1.LS Y C X Z W",   "EQUATION EQ0.LS Y C X",
};

// Fixture for the tests that need a fitted equation: SetUp builds the data and both equations
// through commands, then loads R's figures, so a test body starts with EQ1 estimated and the
// reference map filled.
class WaldSession : public EquationSession {
protected:
    void SetUp() override
    {
        // The base session comes first because the commands below run in it and the equations are
        // looked up through it.
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        for (const char *line : d40Commands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readReferenceValues(referenceFile);
        ASSERT_FALSE(reference.empty()) << referenceFile;
        // The estimation options are global, and the delta method test overwrites them. This copy
        // lets TearDown put them back.
        savedEstimationOptions = zolvinIni().estimationOptions;
    }
    void TearDown() override
    {
        zolvinIni().estimationOptions = savedEstimationOptions;
        // One test turns this global flag on to imitate a running program. Left on, it would
        // change how later tests treat a restriction on data.
        programState().programRunning = false;
        EquationSession::TearDown();
    }

    // Looks the figure up with at(), so a name missing from the reference file throws and fails
    // the test instead of quietly comparing with 0.
    double ref(const char *name) { return reference.at(name).at(0); }

    // The Wald view of EQ1, with the error state checked clear.
    std::unique_ptr<DenseTable> wald(const char *restrictions)
    {
        auto table = equationWaldTest(*equationNamed("EQ1"), vstring(restrictions));
        // A null table without an error is a legal result (a cancelled dialog), so only the error
        // state is checked here. Callers that need a table assert it themselves.
        EXPECT_FALSE(errorPending()) << restrictions << ": " << errorMessageText().text();
        return table;
    }

    std::map<std::string, std::vector<double>> reference;
    int savedEstimationOptions = 0;
};

// The number in the cell of the row whose column 0 starts with the label; NA when absent.
double cellNumber(DenseTable &table, const std::string &label, int column)
{
    // Rows are scanned from the top and the first match wins, so a label must be long enough to
    // pick out its row. Numbers come from the cells, not from the display text, because
    // comparisons to 1e-10 need more digits than a printed 6.039092.
    for (int row = 0; row < table.rowCount(); ++row) {
        const auto text = table.cellText(0, row, true);
        // rfind with position 0 can match only at the start of the text, which makes this a prefix
        // test. "C(2)*X" therefore finds a row whose label goes on after those characters.
        if (!text || text->toStdString().rfind(label, 0) != 0)
            continue;
        const auto value = table.cellText(column, row, true);
        // std::stod throws on text that does not begin with a number, so the column must be a
        // numeric one; a df cell such as "(2, 36)" would throw. An empty cell reads as NA.
        return value && !value->isEmpty() ? std::stod(value->toStdString()) : naValue;
    }
    return naValue;
}

bool showsLine(DenseTable &table, const std::string &line)
{
    // The whole rendering is searched as one string, so a caller that means a complete line puts
    // the line breaks into the argument.
    return table.toDisplayText().toStdString().find(line) != std::string::npos;
}

// Two restrictions on 40 observations and 4 coefficients give the df (2, 36), and F is the
// chi-square over 2: 12.07818 / 2 = 6.03909.
TEST_F(WaldSession, TwoExclusionRestrictionsPrintTheTableOfTheFit)
{
    auto table = wald("C(3)=0, C(4)=0");
    ASSERT_TRUE(table);
    // The numbers as linearHypothesis prints them (F 6.039092, chi-square
    // 12.07818, restriction values and standard errors of EQ1's C(3) and C(4)).
    const std::string expected = "================================================\n"
                                 "Wald Test:\n"
                                 "Equation: EQ1\n"
                                 "================================================\n"
                                 "Test Statistic     Value        df    Probability\n"
                                 "================================================\n"
                                 "F-statistic       6.039092   (2, 36)      0.0055\n"
                                 "Chi-square        12.07818         2      0.0024\n"
                                 "================================================\n"
                                 "\n"
                                 "Null Hypothesis Summary:\n"
                                 "================================================\n"
                                 "Normalized Restriction (= 0)   Value   Std. Err.\n"
                                 "================================================\n"
                                 "C(3)                         -0.149737  0.043093\n"
                                 "C(4)                          0.001224  0.040693\n"
                                 "================================================\n"
                                 "Restrictions are linear in coefficients.\n"
                                 "================================================\n";
    // The exact text fixes layout and rounding; the checks after it compare the cells far more
    // closely. In the upper block the value is column 1 and the probability column 3, while in the
    // lower block the value is column 2 and the standard error column 3.
    EXPECT_EQ(table->toDisplayText().toStdString(), expected);
    EXPECT_NEAR(cellNumber(*table, "F-statistic", 1), ref("wald.f"), 1e-10 * ref("wald.f"));
    EXPECT_NEAR(cellNumber(*table, "Chi-square", 1), ref("wald.chi_square"),
                1e-10 * ref("wald.chi_square"));
    EXPECT_NEAR(cellNumber(*table, "F-statistic", 3), ref("wald.f_probability"), 1e-12);
    EXPECT_NEAR(cellNumber(*table, "C(3)", 3), ref("wald.se3"), 1e-12);
    EXPECT_NEAR(cellNumber(*table, "C(4)", 3), ref("wald.se4"), 1e-12);
}

TEST_F(WaldSession, ProductRestrictionByTheDeltaMethod)
{
    // deltaMethod(eq1, "x * z"): -0.0752281 with S.E. 0.0218570.
    const struct {
        int settingsBits; // of the estimation options: 1 fast, 2 numeric
        double tolerance;
        const char *note;
    } cases[] = {
        {0, 1e-9, "\nDelta method computed using analytic\n"},
        {2, 1e-7, "\nDelta method computed using Accurate numeric\n"},
        {3, 1e-7, "\nDelta method computed using Fast numeric\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.note);
        // EQ1 was already fitted in SetUp, so the loop varies the setting for the test of the
        // restriction, not for the estimation behind it.
        zolvinIni().estimationOptions = c.settingsBits;
        auto table = wald("c(2)*c(3)=0");
        ASSERT_TRUE(table);
        // The value is just the product of two estimates and needs no derivative, so it is held to
        // 1e-12 under all three settings. The case's own tolerance applies to the standard error,
        // which does depend on the derivatives.
        EXPECT_NEAR(cellNumber(*table, "C(2)*C(3)", 2), ref("delta.value"), 1e-12);
        EXPECT_NEAR(cellNumber(*table, "C(2)*C(3)", 3), ref("delta.se"), c.tolerance);
        EXPECT_TRUE(showsLine(*table, c.note)) << table->toDisplayText().text();
        // One restriction: F = chi-square = (value / S.E.)^2.
        EXPECT_NEAR(cellNumber(*table, "F-statistic", 1), ref("delta.f"), 1e-6);
        // With the figures above, (-0.0752281 / 0.0218570)^2 is about 11.846. F equals the
        // chi-square because it is divided by one restriction.
        EXPECT_NEAR(cellNumber(*table, "Chi-square", 1), ref("delta.f"), 1e-6);
    }
}

TEST_F(WaldSession, OneRestrictionGivesTheSquaredTStatistic)
{
    auto table = wald("c(3)=0");
    ASSERT_TRUE(table);
    // About -0.149737 / 0.043093 = -3.4747, whose square is 12.074. Squaring drops the sign, so
    // the negative estimate does not matter.
    const double t = ref("wald.value3") / ref("wald.se3");
    EXPECT_NEAR(cellNumber(*table, "F-statistic", 1), t * t, 1e-9 * t * t);
    EXPECT_NEAR(cellNumber(*table, "Chi-square", 1), t * t, 1e-9 * t * t);
}

TEST_F(WaldSession, FunctionWithoutDerivativeRuleIsDifferentiatedNumerically)
{
    // @GAMMADER (the derivative of the gamma function) has no rule in the
    // symbolic library: its element is filled by central differences, and the
    // note says so. Its derivative, the second derivative of gamma, by a
    // second difference of std::tgamma (error of order 1e-8 here).
    auto table = wald("@gammader(c(2))=0");
    ASSERT_TRUE(table);
    const double b = ref("eq1.b2");
    // The step balances two errors: rounding of about 1e-16 in gamma is divided by h squared,
    // 1e-8, which leaves about 1e-8. A much smaller step would make the rounding part larger.
    const double h = 1e-4;
    const double second = (std::tgamma(b + h) - 2 * std::tgamma(b) + std::tgamma(b - h)) / (h * h);
    const double se = cellNumber(*table, "@GAMMADER(C(2))", 3);
    // With one coefficient the delta method reduces to the size of the slope times the standard
    // error of C(2). The tolerance is relative to the result.
    EXPECT_NEAR(se, std::fabs(second) * ref("eq1.se2"), 1e-6 * se);
    EXPECT_FALSE(isNA(cellNumber(*table, "Chi-square", 1)));
    EXPECT_TRUE(showsLine(*table, "\nAccurate numeric derivatives used where necessary.\n"))
        << table->toDisplayText().text();
}

TEST_F(WaldSession, CoefficientValuesAreBackAfterEveryTest)
{
    // The values 101 to 106 cannot be mistaken for the estimates, and C(5) and C(6) lie beyond the
    // four coefficients that EQ1 uses.
    for (int i = 1; i <= 6; ++i)
        setC(i, 100.0 + i);
    // One text for each way out: a completed test, a coefficient outside the equation, a
    // restriction without "=", and an empty text that gives no table.
    const char *restrictions[] = {"c(3)=0, c(4)=0", "c(9)=0", "c(2)", ""};
    for (const char *text : restrictions) {
        (void)equationWaldTest(*equationNamed("EQ1"), vstring(text));
        // The second and third texts leave an error pending, which must not carry over into the
        // next round.
        clearError();
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(coefficientC(i), 100.0 + i) << text << " C(" << i << ")";
    }
}

TEST_F(WaldSession, RestrictionOnDataIsEvaluatedAtTheFirstObservationInPrograms)
{
    programState().programRunning = true;
    auto table = wald("c(2)*x=1");
    ASSERT_TRUE(table);
    // X at 1961 (t = 1): 0.1 + sin(1).
    const double x1961 = 0.1 + std::sin(1.0);
    // The value shown is the left side minus the right side, hence the -1. X at 1961 is about
    // 0.941471.
    EXPECT_NEAR(cellNumber(*table, "C(2)*X", 2), ref("eq1.b2") * x1961 - 1, 1e-12);
    const std::string text = table->toDisplayText().toStdString();
    const std::string note = "Restrictions evaluated at observation (t = \"1961\")\n";
    // A closing rule is 48 signs and a line break, 49 characters. The sizes are unsigned, so a
    // shorter text would make the subtractions below wrap around; the assertion stops the test
    // first.
    ASSERT_GE(text.size(), note.size() + 49);
    EXPECT_NE(text.find(note), std::string::npos) << text;
    EXPECT_EQ(text.rfind("================================================\n"), text.size() - 49)
        << "the evaluation note is the last note";
    // The note must end exactly where the last rule begins, so nothing can stand between them.
    EXPECT_EQ(text.find(note) + note.size(), text.size() - 49);
}

TEST_F(WaldSession, DialogsAskForTheRestrictionsAndTheObservation)
{
    // Answers are scripted before the call that opens the dialog, because the dialog runs inside
    // that call.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    // An empty text asks on "WALD"; Cancel makes no view and no error.
    driver.scriptDialog("WALD").press(2);
    EXPECT_FALSE(wald(""));
    driver.scriptDialog("WALD").type(340, "c(3)=0").press(1);
    auto asked = wald("");
    ASSERT_TRUE(asked);
    EXPECT_NEAR(cellNumber(*asked, "C(3)", 2), ref("wald.value3"), 1e-12);
    // A restriction on data asks for the observation, preset to the sample's
    // first; the note names the one typed. X at 1970 (t = 10): 1 + sin(10).
    driver.scriptDialog("SAMPLESINGLEOBS").press(2);
    // Cancelling the observation dialog also gives a null table, and the helper has checked that
    // no error was set.
    EXPECT_FALSE(wald("c(2)*x=1"));
    driver.scriptDialog("SAMPLESINGLEOBS").type(202, "1970").press(1);
    auto atObservation = wald("c(2)*x=1");
    ASSERT_TRUE(atObservation);
    // sin(10) is about -0.544021, so X at 1970 is about 0.455979, well away from its 1961 value. A
    // test that ignored the typed observation would fail here.
    EXPECT_NEAR(cellNumber(*atObservation, "C(2)*X", 2), ref("eq1.b2") * (1 + std::sin(10.0)) - 1,
                1e-12);
    EXPECT_TRUE(showsLine(*atObservation, "(t = \"1970\")"));
    programState().commandInProgress = false;
}

// The engine alone, over a covariance of two or three coefficients.
class WaldEngine : public EquationSession {
protected:
    std::unique_ptr<DenseTable> test(const char *restrictions, const char *names, int observations)
    {
        // K is the number of blanks plus one, so the names must be separated by single blanks,
        // with none at either end.
        const int k = static_cast<int>(std::count(names, names + std::strlen(names), ' ')) + 1;
        TriangularMatrix covariance(k);
        for (int i = 0; i < k; ++i) {
            *covariance.elementAddress(i, i) = 0.25;
            // C(1) is 1, C(2) is 2 and so on, and each variance of 0.25 means a standard error of
            // 0.5. The engine reads the current coefficient values, so they are set before the
            // call.
            setC(i + 1, 1.0 + i);
        }
        return computeWaldTest(vstring(restrictions), covariance, vstring(names), observations,
                               vstring("System: S"));
    }
};

TEST_F(WaldEngine, RestrictionTexts)
{
    // The cases cover rewriting as well as errors. The chain C(1)=C(2)=0 becomes C(1)=0,C(2)=0 and
    // gives two rows, and the nothing between two commas counts as a restriction without "=".
    const struct {
        const char *restrictions;
        const char *names;
        int restrictionCount; // rows of the null hypothesis block; 0 for an error
        int error;
        const char *message; // the shown message, or a row the table holds
    } cases[] = {
        {"C(1)=C(2)=0", "C(1) C(2)", 2, 0, "C(2)"},
        {"@COEF(2)=0", "C(1) C(2)", 1, 0, "C(2)"},
        {"@coef(2)=@coef(1)", "C(1) C(2)", 1, 0, "-C(1)+C(2)"},
        {"@COEF(3)=0", "C(1) C(2)", 0, errInvalidCoefficient,
         "@COEF(3) is not a valid coefficient for this equation"},
        {"@COEF(0)=0", "C(1) C(2)", 0, errInvalidCoefficient,
         "@COEF(0) is not a valid coefficient for this equation"},
        {"@COEF(2=0", "C(1) C(2)", 0, errUnmatchedParenthesis, "in @COEF(2=0"},
        {"C(2)", "C(1) C(2)", 0, errSyntax, "Syntax error in restriction \"C(2)\""},
        {"C(2)=0,,C(1)=0", "C(1) C(2)", 0, errSyntax, "Syntax error in restriction \"\""},
        {"C(2)=(", "C(1) C(2)", 0, errSyntax, "Syntax error in restriction \"C(2)=(\""},
        {"C(9)=0", "C(1) C(2)", 0, errNotPartOfEquation,
         "C(9) is not part of the equation or system"},
        {"C(2)=@RND", "C(1) C(2)", 0, errRandomNotAllowed,
         "Random number generators not allowed in restriction"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.restrictions);
        auto table = test(c.restrictions, c.names, 0);
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
        if (c.error != 0) {
            EXPECT_FALSE(table);
            EXPECT_NE(errorMessageText().toStdString().find(c.message), std::string::npos)
                << errorMessageText().text();
            // The error is cleared so that the next case is judged by its own error code.
            clearError();
            continue;
        }
        ASSERT_TRUE(table);
        const std::string text = table->toDisplayText().toStdString();
        // The line break before and the blank after tie the label to a whole row name. "C(2)" is
        // thus not satisfied by a row "-C(1)+C(2)".
        EXPECT_NE(text.find("\n" + std::string(c.message) + " "), std::string::npos) << text;
        EXPECT_NE(text.find("Chi-square        "), std::string::npos);
        EXPECT_EQ(text.find("F-statistic"), std::string::npos) << "no F row without a count";
        const std::size_t summary = text.find("Normalized Restriction");
        int rows = 0;
        // The inner find reaches the end of the heading line and the outer one the end of the rule
        // below it, so counting starts at the first restriction row. It stops at the closing rule;
        // the chained case counts 2.
        for (std::size_t at = text.find('\n', text.find('\n', summary) + 1) + 1;
             text.compare(at, 4, "====") != 0; at = text.find('\n', at) + 1)
            ++rows;
        EXPECT_EQ(rows, c.restrictionCount) << text;
    }
}

TEST_F(WaldEngine, ObservationCountDecidesTheFRow)
{
    // n = K + 1 shows F with 1 denominator df; n = K leaves it out.
    auto shown = test("C(1)=0", "C(1) C(2)", 3);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(showsLine(*shown, "(1, 1)  ")) << shown->toDisplayText().text();
    auto hidden = test("C(1)=0", "C(1) C(2)", 2);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(showsLine(*hidden, "F-statistic"));
    // Finding the title shows that a full table was built and that just the F row is missing.
    EXPECT_TRUE(showsLine(*hidden, "System: S"));
}

// Both restrictions are C(2), so their covariance has 0.25 in all four places. Its determinant is
// 0 and it has no inverse for the statistics, while each row's standard error needs just its own
// variance.
TEST_F(WaldEngine, RepeatedRestrictionLeavesTheStatisticsNA)
{
    auto table = test("C(2)=0, C(2)=0", "C(1) C(2)", 20);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_TRUE(table);
    EXPECT_TRUE(isNA(cellNumber(*table, "F-statistic", 1)));
    EXPECT_TRUE(isNA(cellNumber(*table, "F-statistic", 3)));
    EXPECT_TRUE(isNA(cellNumber(*table, "Chi-square", 1)));
    EXPECT_TRUE(isNA(cellNumber(*table, "Chi-square", 3)));
    const std::string text = table->toDisplayText().toStdString();
    EXPECT_NE(text.find("\nRestriction variance cannot be computed.\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Restrictions may not be unique.\n"), std::string::npos) << text;
    // Each restriction still has its value 2 and standard error 0.5.
    EXPECT_NE(text.find("\nC(2)                          2.000000  0.500000\n"
                        "C(2)                          2.000000  0.500000\n"),
              std::string::npos)
        << text;
}

TEST_F(WaldEngine, EmptyTextInAProgramMakesNoViewAndNoError)
{
    // Two blanks rather than an empty string: text made up of blanks counts as empty too.
    auto table = test("  ", "C(1) C(2)", 20);
    EXPECT_FALSE(table);
    EXPECT_FALSE(errorPending());
}

// These helpers work on text alone, so a plain TEST without a session is enough.
TEST(WaldTexts, ChainsCommasAndReferences)
{
    EXPECT_EQ(expandChainedEqualities(vstring("C(1)=C(2)=0")).toStdString(), "C(1)=0,C(2)=0");
    // The last member of a chain becomes the right side of each piece. E=F has one "=" and passes
    // through unchanged, with the blank before it kept.
    EXPECT_EQ(expandChainedEqualities(vstring("A=B=C=D, E=F")).toStdString(), "A=D,B=D,C=D, E=F");
    EXPECT_EQ(countCommas(vstring("A=D,B=D,C=D, E=F")), 3);
    // The number is a position in the name list, not a coefficient's own index: 2 picks B(7).
    // Letter case and blanks inside the parentheses do not matter.
    EXPECT_EQ(
        replaceCoefReferences(vstring("@COEF(2)+@coef( 1 )=0"), vstring("A(1) B(7)")).toStdString(),
        "B(7)+A(1)=0");
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
