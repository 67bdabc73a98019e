// variable_tests_test.cpp: the omitted, redundant and RESET tests on 40 annual observations
// against R's figures (testdata/specification_tests_reference.txt): the statistics, the
// test equation's output (the estimation output of the same regression), the errors, and what
// stays as it was after every test.
#include "equation/views/variable_tests.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/reference_values_test_support_internal.h"
#include "output/table.h"
#include "platform/ui/test_driver.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::tableRowNumber;

// A relative path. SetUp asserts that readReferenceValues found something in it, because without
// the figures the lookups in ref would throw.
const char *const nestedReferenceFile = "equation/testdata/specification_tests_reference.txt";

// The order matters: the workfile comes first, TT before the series computed from it, and the
// series before the equations. EQ0 is EQ1 without Z and W, so the omitted test of EQ0 and the
// redundant test of EQ1 compare the same two regressions and share the "nested" figures.
const char *const nestedD40Commands[] = {
    "CREATE A 1961 2000",          "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)", "SERIES Z = @COS(2*TT)",
    "SERIES W = @SIN(3*TT)",       "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "EQUATION EQ1.LS Y C X Z W",   "EQUATION EQ0.LS Y C X",
};

// The lines of a table's text form, the "Date:" line blanked (the time stamps
// of two estimations may differ).
std::vector<std::string> linesOf(Table &table)
{
    std::vector<std::string> lines;
    std::istringstream in(table.toDisplayText().toStdString());
    // A search backwards from position 0 can match only at the start of the line, so this is a
    // prefix test: a line with "Date:" farther in is kept as it stands. Blanks are kept too, so
    // comparisons of these lines also check the column layout.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.rfind("Date:", 0) == 0 ? "Date:" : line);
    return lines;
}

// The lines after "Test Equation:".
std::vector<std::string> testEquationLines(Table &table)
{
    std::vector<std::string> lines = linesOf(table);
    // The heading is compared after its leading blanks, as the table indents it by two. The answer
    // starts one line below it.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find_first_not_of(' ') != std::string::npos &&
            lines[i].substr(lines[i].find_first_not_of(' ')) == "Test Equation:")
            return std::vector<std::string>(lines.begin() + static_cast<long>(i) + 1, lines.end());
    // A table without the heading gives an empty list, which the comparisons with a nonempty
    // estimation output report as a difference.
    return {};
}

using TestRun = std::function<std::unique_ptr<Table>(Equation &, const vstring &)>;

// Runs the three tests on one small workfile that SetUp builds anew for each test case. The
// helpers reduce a table to lines or to its statistics, so that a test's lower half can be
// compared with the output of an equation estimated directly.
class VariableTests : public EquationSession {
protected:
    void SetUp() override
    {
        // The base class has to set up the session before the first command can run. A failed
        // assertion in SetUp keeps the test body from running, so a failing command is reported
        // here with its own error text.
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        for (const char *line : nestedD40Commands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readReferenceValues(nestedReferenceFile);
        ASSERT_FALSE(reference.empty()) << nestedReferenceFile;
    }

    // Both lookups use at, so a misspelt key or an entry without numbers throws and fails the test
    // instead of comparing with 0.
    double ref(const std::string &name) { return reference.at(name).at(0); }

    // The estimation output of a named equation.
    std::vector<std::string> outputOf(const char *name)
    {
        std::unique_ptr<Table> table(equationNamed(name)->buildOutputTable(nullptr, 0));
        // The ASSERT macros need a void function, so a missing table is recorded with EXPECT and
        // answered by an empty list. Callers that skip the first line check for that before they
        // use begin() + 1.
        EXPECT_TRUE(table) << errorMessageText().text();
        return table ? linesOf(*table) : std::vector<std::string>{};
    }

    // Checks the F and LR rows against the reference pair.
    void expectStatistics(Table &table, const std::string &pair)
    {
        // Argument 1 picks the statistic and 4 its probability. The statistics have a relative
        // tolerance, about 6e-9 for an F of 6.039092, which is far finer than the seven digits
        // displayed; the probabilities have an absolute one.
        EXPECT_NEAR(tableRowNumber(table, "F-statistic", 1), ref(pair + ".f"), 1e-9 * ref(pair + ".f"));
        EXPECT_NEAR(tableRowNumber(table, "F-statistic", 4), ref(pair + ".f_probability"), 1e-10);
        EXPECT_NEAR(tableRowNumber(table, "Log likelihood ratio", 1), ref(pair + ".lr"),
                    1e-9 * ref(pair + ".lr"));
        EXPECT_NEAR(tableRowNumber(table, "Log likelihood ratio", 4), ref(pair + ".lr_probability"),
                    1e-10);
    }

    // Checks that the table shows the line.
    static void expectEqualLine(Table &table, const std::string &line)
    {
        // The whole line has to match, blanks included, because linesOf trims nothing.
        const std::vector<std::string> lines = linesOf(table);
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }

    std::map<std::string, std::vector<double>> reference;
};

// The two statistics can be checked against each other: with 40 observations and F(2, 36), LR = 40
// ln(1 + 2 * 6.039092 / 36) = 11.57238.
TEST_F(VariableTests, OmittedVariablesShowTheLargerRegression)
{
    auto table = omittedVariablesTest(*equationNamed("EQ0"), vstring("Z W"));
    ASSERT_TRUE(table) << errorMessageText().text();
    // anova(eq0, eq1) and lrtest(eq0, eq1): F 6.039092 (p 0.005475), LR 11.57238 (p 0.003070).
    const std::vector<std::string> lines = linesOf(*table);
    const std::vector<std::string> block = {
        "==================================================================",
        "Omitted Variables: Z W",
        "==================================================================",
        "F-statistic            6.039092    Probability            0.005475",
        "Log likelihood ratio   11.57238    Probability            0.003070",
        "==================================================================",
        "",
        "  Test Equation:",
    };
    // The next line takes the first 8 lines, which would run past the end of a shorter table.
    ASSERT_GE(lines.size(), block.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8), block);
    expectStatistics(*table, "nested");
    // The test equation is LS Y C X Z W, the output EQ1 has: the same lines
    // after its own title rule.
    const std::vector<std::string> eq1 = outputOf("EQ1");
    // Skipping the title rule with begin() + 1 needs at least one line.
    ASSERT_FALSE(eq1.empty());
    EXPECT_EQ(testEquationLines(*table), std::vector<std::string>(eq1.begin() + 1, eq1.end()));
}

// The mirror image of the test above: EQ1 is now the tested equation and EQ0 the auxiliary one,
// while F and LR stay the same. The arguments are in lower case and the title has to show them in
// upper case.
TEST_F(VariableTests, RedundantVariablesShowTheSmallerRegression)
{
    auto table = redundantVariablesTest(*equationNamed("EQ1"), vstring("z w"));
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(linesOf(*table).at(1), "Redundant Variables: Z W");
    expectStatistics(*table, "nested");
    const std::vector<std::string> eq0 = outputOf("EQ0");
    ASSERT_FALSE(eq0.empty());
    EXPECT_EQ(testEquationLines(*table), std::vector<std::string>(eq0.begin() + 1, eq0.end()));
}

// The count 2 adds the second and third powers to EQ1's four coefficients, which leaves 40 - 6 =
// 34 degrees of freedom. The figures agree with each other: LR = 40 ln(1 + 2 * 0.109127 / 34) =
// 0.255949.
TEST_F(VariableTests, ResetAddsPowersOfTheFittedValues)
{
    // resettest(eq1, power = 2:3, type = "fitted"): F(2, 34) 0.109127, LR 0.255949.
    auto table = resetTest(*equationNamed("EQ1"), vstring("2"));
    ASSERT_TRUE(table) << errorMessageText().text();
    EXPECT_EQ(linesOf(*table).at(1), "Ramsey RESET Test:");
    EXPECT_EQ(linesOf(*table).at(3),
              "F-statistic            0.109127    Probability            0.896929");
    EXPECT_EQ(linesOf(*table).at(4),
              "Log likelihood ratio   0.255949    Probability            0.879876");
    expectStatistics(*table, "reset2");
    // The counts below 1 use Fitted^2 alone; 3 adds Fitted^2 to Fitted^4.
    const struct {
        const char *count;
        int terms;
    } counts[] = {{"0", 1}, {"-1", 1}, {"1", 1}, {"3", 3}};
    for (const auto &c : counts) {
        SCOPED_TRACE(c.count);
        auto shown = resetTest(*equationNamed("EQ1"), vstring(c.count));
        ASSERT_TRUE(shown) << errorMessageText().text();
        const std::vector<std::string> lines = testEquationLines(*shown);
        int terms = 0;
        // Counts the lines that mention a power, one for each added regressor in the coefficient
        // block.
        for (const std::string &line : lines)
            terms += line.find("FITTED^") != std::string::npos ? 1 : 0;
        EXPECT_EQ(terms, c.terms);
        // The one-term cases have to give the same statistics whether the count was 0, -1 or 1.
        // For the count 3 the number of terms is checked and no statistic.
        if (c.terms == 1)
            expectStatistics(*shown, "reset1");
    }
}

// The user's FITTED holds 1/TT. If the powers were taken from that series instead of the
// equation's fitted values, the statistics would move away from the "reset2" figures.
TEST_F(VariableTests, UserSeriesNamedFittedChangesNothing)
{
    ASSERT_EQ(run("SERIES FITTED = 1/TT"), 0) << errorMessageText().text();
    auto table = resetTest(*equationNamed("EQ1"), vstring("2"));
    ASSERT_TRUE(table) << errorMessageText().text();
    expectStatistics(*table, "reset2");
}

TEST_F(VariableTests, Errors)
{
    // ZNA is a copy of Z with a single NA: the sample is narrowed to 1970 for the second
    // assignment and widened again before the tests.
    ASSERT_EQ(run("SERIES ZNA = Z"), 0);
    ASSERT_EQ(run("SMPL 1970 1970"), 0);
    ASSERT_EQ(run("SERIES ZNA = NA"), 0);
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_EQ(run("EQUATION EQX.LS Y = C(1) + C(2)*X"), 0) << errorMessageText().text();
    const TestRun omitted = omittedVariablesTest;
    const TestRun redundant = redundantVariablesTest;
    const TestRun reset = resetTest;
    // A message is matched as a part of the error text. The empty message is found in any text, so
    // for the three empty lists the checks that count are the null table and the error code 0.
    const struct {
        const char *equation;
        TestRun test;
        const char *arguments;
        int error;
        const char *message;
    } cases[] = {
        {"EQX", omitted, "Z", errNeedsListSpecification,
         "Equation must be specified by list for this test"},
        {"EQX", redundant, "X", errNeedsListSpecification, "specified by list"},
        {"EQX", reset, "2", errNeedsListSpecification, "specified by list"},
        {"EQ0", omitted, "ZNA", errAddedSeriesHasNA,
         "Added series has NA's.   Change original equation and run redundant variable test."},
        {"EQ1", redundant, "Q", errNotInEquation, "Q is not in the equation"},
        {"EQ1", redundant, "AR(2)", errNotInEquation, " AR(2)  is not in the equation"},
        {"EQ1", redundant, "Y", errNotInEquation, "Y is not in the equation"},
        {"EQ1", omitted, "", 0, ""},
        {"EQ1", redundant, "  ", 0, ""},
        {"EQ1", reset, "", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.equation) + " " + c.arguments);
        auto table = c.test(*equationNamed(c.equation), vstring(c.arguments));
        EXPECT_FALSE(table);
        EXPECT_EQ(errorCode(), c.error);
        EXPECT_NE(errorMessageText().toStdString().find(c.message), std::string::npos)
            << errorMessageText().text();
        // The cases share one error state. The last three expect code 0 and follow a case that
        // leaves an error, so each case has to clean up after itself.
        clearError();
    }
}

TEST_F(VariableTests, RedundantSeriesWithNAKeepsTheTestedObservations)
{
    // ZNA is NA at 1970: EQN leaves that year out, and so must its restricted
    // regression Y C X; an omitted test of ZNA in EQ0 stops with error 96.
    ASSERT_EQ(run("SERIES ZNA = Z"), 0);
    ASSERT_EQ(run("SMPL 1970 1970"), 0);
    ASSERT_EQ(run("SERIES ZNA = NA"), 0);
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_EQ(run("EQUATION EQN.LS Y C X ZNA"), 0) << errorMessageText().text();
    // Two ranges that step over 1970: 9 years and 30 years give the 39 observations EQN has.
    ASSERT_EQ(run("SMPL 1961 1969 1971 2000"), 0);
    ASSERT_EQ(run("EQUATION EQR.LS Y C X"), 0) << errorMessageText().text();
    // The sample is whole again before the test, so the 39 years have to come from EQN itself and
    // not from the sample in force.
    ASSERT_EQ(run("SMPL @ALL"), 0);
    auto table = redundantVariablesTest(*equationNamed("EQN"), vstring("ZNA"));
    ASSERT_TRUE(table) << errorMessageText().text();
    // The same regression over the same 39 years: the lines from the
    // coefficients on (the sample lines say the same years two ways).
    const auto fromCoefficients = [](const std::vector<std::string> &lines) {
        auto at = std::find_if(lines.begin(), lines.end(), [](const std::string &line) {
            return line.find("Coefficient") != std::string::npos;
        });
        // Without a heading line this is an empty list; the size check on the expected lines below
        // keeps two empty lists from passing as equal.
        return std::vector<std::string>(at, lines.end());
    };
    const std::vector<std::string> expected = fromCoefficients(outputOf("EQR"));
    ASSERT_GT(expected.size(), 3u);
    EXPECT_EQ(fromCoefficients(testEquationLines(*table)), expected);
    expectEqualLine(*table, "Included observations: 39");
}

TEST_F(VariableTests, DroppedArmaTermKeepsTheTestedObservations)
{
    // EQA's AR(1) leaves out 1961; the restricted Y C X runs over 1962-2000,
    // as EQB estimated there.
    ASSERT_EQ(run("EQUATION EQA.LS Y C X AR(1)"), 0) << errorMessageText().text();
    // The sample starts one year late because the AR(1) term needs the residual of the year
    // before. After the dropped term, Y C X could run over 40 years, and the test equation must
    // still use 39. The comparison takes in the sample lines, as both regressions cover one
    // unbroken range.
    ASSERT_EQ(run("SMPL 1962 2000"), 0);
    ASSERT_EQ(run("EQUATION EQB.LS Y C X"), 0) << errorMessageText().text();
    ASSERT_EQ(run("SMPL @ALL"), 0);
    auto table = redundantVariablesTest(*equationNamed("EQA"), vstring("ar(1)"));
    ASSERT_TRUE(table) << errorMessageText().text();
    const std::vector<std::string> expected = outputOf("EQB");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(testEquationLines(*table),
              std::vector<std::string>(expected.begin() + 1, expected.end()));
}

TEST_F(VariableTests, CoefficientsAndObjectsStayAfterEveryTest)
{
    // C(1) to C(8) become 51 to 58. Eight are enough for the largest regression below, RESET with
    // count 3 on EQ1, which has 4 + 3 = 7 coefficients.
    for (int i = 1; i <= 8; ++i)
        setC(i, 50.0 + i);
    const int objects = currentWorkfile()->countListed();
    const TestRun omitted = omittedVariablesTest;
    const TestRun redundant = redundantVariablesTest;
    const TestRun reset = resetTest;
    // NOSUCH and Q make their tests fail, so the values have to come back on the error path as
    // well as after a finished test.
    const struct {
        TestRun test;
        const char *arguments;
    } runs[] = {{omitted, "Z W"}, {omitted, "NOSUCH"}, {redundant, "Z"},
                {redundant, "Q"}, {reset, "3"},        {reset, "2"}};
    for (const auto &r : runs) {
        SCOPED_TRACE(r.arguments);
        (void)r.test(*equationNamed("EQ1"), vstring(r.arguments));
        clearError();
        // Compared exactly: the values have to be put back as they were, and 50 + i has no
        // rounding in a double.
        for (int i = 1; i <= 8; ++i)
            EXPECT_EQ(coefficientC(i), 50.0 + i) << "C(" << i << ")";
        EXPECT_EQ(currentWorkfile()->countListed(), objects);
    }
}

TEST_F(VariableTests, TwoStageLeastSquaresPassesItsInstruments)
{
    // With four instruments both equations stay identified, EQT with two coefficients and EQTZ
    // with three. EQTZ is EQT with Z added, so each can serve as the other's auxiliary regression.
    ASSERT_EQ(run("EQUATION EQT.TSLS Y C X @ C Z W TT"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQTZ.TSLS Y C X Z @ C Z W TT"), 0) << errorMessageText().text();
    const std::vector<std::string> withZ = outputOf("EQTZ");
    const std::vector<std::string> withoutZ = outputOf("EQT");
    ASSERT_FALSE(withZ.empty());
    // The expected lines are held by reference, so withZ and withoutZ must outlive this table.
    const struct {
        TestRun test;
        const char *tested;
        const char *arguments;
        const std::vector<std::string> &expected;
    } cases[] = {
        {omittedVariablesTest, "EQT", "Z", withZ},
        {redundantVariablesTest, "EQTZ", "Z", withoutZ},
    };
    // F compares the second-stage sums of squares (statistic 17) over the
    // unrestricted equation's SSR: (n - kU)(2SSR_R - 2SSR_U) / ((kU - kR) SSR_U).
    const auto stat = [](const char *name, int index) {
        return equationNamed(name)->results()->statistics->value(index);
    };
    const double secondR = stat("EQT", 17);
    const double secondU = stat("EQTZ", 17);
    // If the two sums were equal here, the check on F could not tell which of them the test used.
    ASSERT_NE(secondU, stat("EQTZ", statSumSquaredResid)) << "the two sums differ for TSLS";
    // Here kU = 3 and kR = 2, so the factor kU - kR is 1 and drops out.
    const double f = (40 - 3) * (secondR - secondU) / stat("EQTZ", statSumSquaredResid);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tested);
        auto table = c.test(*equationNamed(c.tested), vstring(c.arguments));
        ASSERT_TRUE(table) << errorMessageText().text();
        EXPECT_EQ(testEquationLines(*table),
                  std::vector<std::string>(c.expected.begin() + 1, c.expected.end()));
        EXPECT_NEAR(tableRowNumber(*table, "F-statistic", 1), f, 1e-9 * std::fabs(f));
    }
    auto table = resetTest(*equationNamed("EQT"), vstring("1"));
    ASSERT_TRUE(table) << errorMessageText().text();
    bool instrumentsShown = false;
    for (const std::string &line : testEquationLines(*table))
        instrumentsShown = instrumentsShown || line.find("Instrument") != std::string::npos;
    EXPECT_TRUE(instrumentsShown);
}

// The distributed lag widens the estimation output to six columns. The test's rows have to follow:
// the label "Probability" is expected in column 3 and its number in column 5.
TEST_F(VariableTests, SixColumnOutputMovesTheProbabilities)
{
    ASSERT_EQ(run("EQUATION EQP.LS Y C PDL(X,3,2)"), 0) << errorMessageText().text();
    auto table = omittedVariablesTest(*equationNamed("EQP"), vstring("Z"));
    ASSERT_TRUE(table) << errorMessageText().text();
    ASSERT_EQ(table->columnCount(), 6);
    for (const char *label : {"F-statistic", "Log likelihood ratio"}) {
        SCOPED_TRACE(label);
        // Finds the statistic by its label in column 0. An empty cell counts as empty text, and
        // the assertion after the loop catches a label that is missing.
        int row = 0;
        while (row < table->rowCount() &&
               table->cellText(0, row, true).value_or(vstring()) != label)
            ++row;
        ASSERT_LT(row, table->rowCount());
        EXPECT_EQ(table->cellText(3, row, true).value_or(vstring()).toStdString(), "Probability");
        const double p =
            std::stod(table->cellText(5, row, true).value_or(vstring("NA")).toStdString());
        EXPECT_GT(p, 0.0);
        EXPECT_LT(p, 1.0);
    }
}

TEST_F(VariableTests, EmptyListAsksOnTheDialogWhereOneCanBeAnswered)
{
    platform::TestDriver driver;
    // Both flags are set so that the tests may show a dialog. The program state is shared, so
    // commandInProgress is cleared again at the end.
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    // Each answer is scripted before the call, because the dialog opens and closes inside it.
    // Button 2 cancels, which gives no table and no error; button 1 accepts the typed text, and
    // the result must equal that of the same text passed as an argument.
    driver.scriptDialog("TESTVAR").press(2);
    EXPECT_FALSE(omittedVariablesTest(*equationNamed("EQ0"), vstring()));
    EXPECT_FALSE(errorPending());
    driver.scriptDialog("TESTVAR").type(340, "z w").press(1);
    auto table = omittedVariablesTest(*equationNamed("EQ0"), vstring());
    ASSERT_TRUE(table) << errorMessageText().text();
    expectStatistics(*table, "nested");
    driver.scriptDialog("RESET").type(340, "2").press(1);
    auto reset = resetTest(*equationNamed("EQ1"), vstring());
    ASSERT_TRUE(reset) << errorMessageText().text();
    expectStatistics(*reset, "reset2");
    programState().commandInProgress = false;
}

// Calls the shared check directly. The equation is given results first, so that the refusal comes
// from its method and not from missing estimates.
TEST_F(VariableTests, GmmResultsAreRefused)
{
    auto *gmm = new Equation(vstring("EQG"));
    gmm->setMethod(methodGmm);
    gmm->specification = vstring("Y C X");
    equation_testing::acceptedResults(*gmm, 2, 2);
    EXPECT_TRUE(getTestVariableList(*gmm, vstring("Z"), nullptr).isEmpty());
    EXPECT_EQ(errorCode(), errNotWithThisMethod);
    clearError();
}

} // namespace
} // namespace zolvin
