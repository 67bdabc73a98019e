// residual_views_test.cpp: the equation's make-view routing, its representations text with the
// coefficients substituted, the covariance table, the residual correlograms and histogram, and
// the MAKERESID and MAKEREGS procedures, over the Longley data (NIST StRD) estimated by the
// equation's own engine.
#include "equation/residual_views.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "equation/equation_view_codes.h"
#include "equation/representations.h"
#include "numeric/testing/longley.h"
#include "output/correlogram.h"
#include "output/correlogram_dialogs.h"
#include "output/labeled_tables.h"
#include "output/text_object.h"
#include "platform/ui/controls.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "series/series_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;

// The Longley data in a 16-observation workfile, estimated by the equation's own engine.
class EquationViewsTest : public EquationSession {
protected:
    // The base session comes up first, so the saved copies hold the state it leaves. A failed
    // assertion here is fatal, and gtest then skips the test body.
    void SetUp() override
    {
        EquationSession::SetUp();
        savedState_ = programState();
        savedDialogs_ = dialogState();
        installEqHandlerFactory(nullptr);
        ASSERT_EQ(run("CREATE U 16"), 0);
        const char *names[] = {"Y", "X1", "X2", "X3", "X4", "X5", "X6"};
        // The column count is `longley::regressors`: Y and X1 to X6 are seven columns, just as C
        // and X1 to X6 are seven regressors, so one constant serves both. `names` needs one entry
        // for each column.
        for (int column = 0; column < longley::regressors; ++column) {
            ASSERT_EQ(run((std::string("SERIES ") + names[column] + "=0").c_str()), 0);
            series *values = seriesNamed(names[column]);
            ASSERT_NE(values, nullptr);
            for (int obs = 0; obs < longley::observations; ++obs)
                *values->elementAddress(0, obs) = longley::data[obs][column];
        }
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the program and dialog state go back before the
        // base session ends.
        programState() = savedState_;
        dialogState() = savedDialogs_;
        EquationSession::TearDown();
    }
    // Commands as typed at the command window, where dialogs are answered.
    static void interactive()
    {
        // The first two flags tell a typed command from a running program, and the third lets
        // dialogs open. TearDown restores both states, so a test that calls this needs no cleanup
        // of its own.
        programState().commandInProgress = true;
        programState().programRunning = false;
        dialogState().dialogsAvailable = true;
    }
    // Runs an equation's view word or procedure by its code with the options
    // and arguments, as the command road does; the code of the error it left
    // (cleared), 0 without one.
    static int procedure(const char *name, int code, std::vector<vstring> options,
                         const char *arguments)
    {
        Equation *equation = equationNamed(name);
        // -1 tells a missing equation from success (0) and from the error codes the tests expect.
        if (!equation)
            return -1;
        // The caller owns the view that comes back, and deleting null does nothing. The error code
        // must be read before it is cleared, and clearing it keeps one call's error out of the
        // next.
        delete equation->runCommand(code, options, vstring(arguments));
        const int error = errorCode();
        clearError();
        return error;
    }
    static series *seriesNamed(const char *name)
    {
        // The cast gives null both for a name that is not there and for an object of another type,
        // so tests use this to check absence as well as presence.
        return dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
    }
    // EQ1 estimated by LS of Y on C and X1 .. X6.
    Equation &estimatedLongley()
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that
        // return void.
        EXPECT_EQ(run("EQUATION EQ1.LS Y C X1 X2 X3 X4 X5 X6"), 0);
        Equation *equation = equationNamed("EQ1");
        EXPECT_NE(equation, nullptr);
        return *equation;
    }
    // The lines of a text view.
    static std::vector<std::string> textLines(viewObject &view)
    {
        std::vector<std::string> lines;
        // Splitting at line ends keeps blank lines inside the text as empty strings, but a final
        // line end adds no extra entry. Expected texts must count their blank lines accordingly.
        std::istringstream in(view.textForm(true).toStdString());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    ProgramState savedState_;
    DialogState savedDialogs_;
};

// The equation gets a specification but is never estimated, which separates three outcomes: an
// error with a fallback view, a view code that leaves the current view alone, and a view made
// without an error.
TEST_F(EquationViewsTest, UnestimatedCodesFallBackOrShowAsAsked)
{
    ASSERT_EQ(run("EQUATION E0"), 0);
    Equation &e0 = *equationNamed("E0");
    e0.specification = vstring("Y C X1");
    // Covariance and derivative description need estimates: 53, then the representations.
    for (int code : {4, 42}) {
        std::unique_ptr<viewObject> view(e0.makeView(code, 1));
        // The error and the fallback view come together: the code is pending although a text view
        // was returned. It is cleared so that the next code starts without it.
        EXPECT_EQ(errorCode(), errEstimatesNotValid) << code;
        clearError();
        ASSERT_NE(dynamic_cast<TextObject *>(view.get()), nullptr) << code;
        const std::vector<std::string> lines = textLines(*view);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Equation does not have estimates");
    }
    // The gradient views need no estimates: the current view stays the representations.
    e0.setCurrentView(0);
    std::unique_ptr<viewObject> gradients(e0.makeView(37, 1));
    // Whether the gradient view left an error is not tested here; only the current view is
    // checked, and clearing keeps the later `errorPending` check about the label view alone.
    clearError();
    EXPECT_EQ(e0.currentView(), 0);
    // The label view is made; the current view stays the representations.
    std::unique_ptr<viewObject> label(e0.makeView(80, 1));
    EXPECT_NE(label, nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(e0.currentView(), 0);
}

// The text is compared as a whole, so headings, rules and blank lines count as much as the
// numbers. The coefficients must agree with the certified ones in every printed digit.
TEST_F(EquationViewsTest, RepresentationsShowCommandEquationAndCertifiedEstimates)
{
    Equation &equation = estimatedLongley();
    std::unique_ptr<viewObject> view(equation.makeView(0, 1));
    ASSERT_NE(view, nullptr) << errorMessageText().text();
    const std::vector<std::string> expected = {
        "Estimation Command:", "=====================", "LS Y C X1 X2 X3 X4 X5 X6", "",
        "Estimation Equation:", "=====================",
        "Y = C(1) + C(2)*X1 + C(3)*X2 + C(4)*X3 + C(5)*X4 + C(6)*X5 + C(7)*X6", "",
        "Substituted Coefficients:", "=====================",
        // The certified estimates at ten digits, "+ -" cleaned to "- ".
        "Y = -3482258.635 + 15.06187227*X1 - 0.03581917929*X2 - 2.020229804*X3 - "
        "1.033226867*X4 - 0.05110410565*X5 + 1829.151465*X6",
        ""};
    EXPECT_EQ(textLines(*view), expected);
    // The coefficient elements keep the values they had.
    setC(1, 42.0);
    // Making the substituted text needs the estimates, while C(1) now holds 42. Reading 42
    // afterwards shows that the call left no estimate behind in the coefficient vector.
    EXPECT_FALSE(equation.substitutedEquationText(0).isEmpty());
    EXPECT_EQ(coefficientC(1), 42.0);
}

TEST_F(EquationViewsTest, TwoStageRepresentationsNameTheInstruments)
{
    ASSERT_EQ(run("EQUATION E2.TSLS Y C X1 @ C X2 X3"), 0);
    std::unique_ptr<viewObject> view(equationNamed("E2")->makeView(0, 1));
    ASSERT_NE(view, nullptr) << errorMessageText().text();
    // Index 2 is the command itself, after the heading and its rule.
    EXPECT_EQ(textLines(*view).at(2), "TSLS Y C X1 @ C X2 X3");
}

// Each case sets C(1) and C(2) itself, so the cases do not depend on their order. In the last one
// C(2) = -2 first gives "1 - -2*X", and the double sign must become "1 + 2*X". The placeholder
// case shows that its result does not contain the values at all.
TEST_F(EquationViewsTest, SubstitutionOfCoefficients)
{
    struct Case {
        const char *text;
        double c1;
        double c2;
        SubstitutionForm form;
        const char *expected;
    };
    const Case cases[] = {
        // The sign pair "+-" the value leaves is cleaned.
        {"Y=C(1)+C(2)*X", 1.5, -0.25, SubstitutionForm::values, "Y=1.5-0.25*X"},
        // A name inside a longer name stays.
        {"Y=C(1)+AC(1)*C(2)", 2, 3, SubstitutionForm::values, "Y=2+AC(1)*3"},
        {"Y=C(1)+C(2)*X", 1.5, -0.25, SubstitutionForm::placeholders, "Y=@COEF(1)+@COEF(2)*X"},
        // A negative base keeps its power: (-0.5)^2 is 0.25, -0.5^2 would be -0.25.
        {"Y=C(1)*X+C(2)^2", 1, -0.5, SubstitutionForm::values, "Y=1*X+(-0.5)^2"},
        {"Y = C(1) - C(2)*X", 1, -2, SubstitutionForm::values, "Y = 1 + 2*X"},
    };
    for (const Case &c : cases) {
        setC(1, c.c1);
        setC(2, c.c2);
        EXPECT_EQ(
            substituteCoefficients(vstring(c.text), vstring("C(1) C(2)"), c.form).toStdString(),
            c.expected)
            << c.text;
    }
    // The power's value through the program's own formula: (-0.5)^2 = 0.25.
    ASSERT_EQ(run("SERIES CHECK=(-0.5)^2"), 0);
    // The formula is a constant, so the first observation is enough to check it.
    EXPECT_DOUBLE_EQ(*seriesNamed("CHECK")->elementAddress(0, 0), 0.25);
    // Names after "@" are substituted too.
    EXPECT_EQ(substituteCoefficients(vstring("Y=C(1)+C(2)"), vstring("C(1) @ C(2)"),
                                     SubstitutionForm::placeholders)
                  .toStdString(),
              "Y=@COEF(1)+@COEF(2)");
}

// The table is checked twice against the squared certified standard errors: through the stored
// covariance and through the cell texts. Labels take row 0 and column 0, so element i stands in
// cell i + 1.
TEST_F(EquationViewsTest, CovarianceTableHoldsTheCertifiedVariances)
{
    Equation &equation = estimatedLongley();
    std::unique_ptr<viewObject> view(equation.makeView(4, 1));
    auto *table = dynamic_cast<LabeledMatrixTable *>(view.get());
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    EXPECT_EQ(table->title().toStdString(), "Coefficient Covariance Matrix");
    const char *labels[] = {"C", "X1", "X2", "X3", "X4", "X5", "X6"};
    for (int i = 0; i < longley::regressors; ++i) {
        EXPECT_EQ(table->cellText(i + 1, 0, true)->toStdString(), labels[i]);
        EXPECT_EQ(table->cellText(0, i + 1, true)->toStdString(), labels[i]);
        const double se = longley::certifiedSe[static_cast<std::size_t>(i)];
        const double variance = *equation.results()->covariance->elementAddress(i, i);
        // A ratio is compared with 1 because the variances differ by many orders of magnitude,
        // which no single absolute tolerance would suit. The cell text is held to the same 1e-10,
        // so it must carry about ten correct digits.
        EXPECT_NEAR(variance / (se * se), 1.0, 1e-10) << labels[i];
        EXPECT_NEAR(std::stod(table->cellText(i + 1, i + 1, true)->toStdString()) / (se * se), 1.0,
                    1e-10)
            << labels[i];
    }
    // 7.928484595e+11 for C, the square of 890420.383607373.
    EXPECT_NEAR(*equation.results()->covariance->elementAddress(0, 0), 7.928484595e+11, 1e2);
    // A view that could be made becomes the current view, unlike the codes that fail on an
    // equation without estimates.
    EXPECT_EQ(equation.currentView(), 4);
}

// The Ljung-Box statistics of output/test_data/residual_correlogram_reference.txt by kind.
std::map<std::string, std::vector<double>> referenceQ()
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) +
                     "/output/test_data/residual_correlogram_reference.txt");
    // If the file cannot be read the map stays empty, and the caller's `at` then throws and fails
    // the test instead of comparing nothing.
    std::map<std::string, std::vector<double>> q;
    std::string kind;
    int lag = 0;
    double ac = 0;
    double value = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        // The lag and the autocorrelation are read only to reach the fourth field. Values are
        // stored in file order, so each kind's lines must run from lag 1 upwards without a gap.
        fields >> kind >> lag >> ac >> value;
        q[kind].push_back(value);
    }
    return q;
}

// The Q-statistic column of a correlogram, lag by lag.
std::vector<double> tableQ(Table &table)
{
    std::vector<double> q;
    for (int row = 0; row < table.rowCount(); ++row) {
        // The column comes first in these calls: column 2 holds the lag number and column 5 the
        // statistic.
        const auto lag = table.cellText(2, row, true);
        const auto value = table.cellText(5, row, true);
        // A row counts only if its lag is the next one expected: with two values collected, only
        // "3" is accepted. This passes over headings and blank rows, and a missing lag stops the
        // collection, which the caller's size check then shows.
        if (!lag || !value || lag->trimmed().isEmpty() ||
            lag->trimmed().toStdString() != std::to_string(q.size() + 1))
            continue;
        q.push_back(std::stod(value->toStdString()));
    }
    return q;
}

TEST_F(EquationViewsTest, ResidualCorrelogramsAgainstTheLjungBoxOfTheCertifiedFit)
{
    Equation &equation = estimatedLongley();
    const auto reference = referenceQ();
    ASSERT_EQ(reference.at("RESID").size(), 12u);
    struct Case {
        const char *command;
        int code;
        const char *kind;
        const char *title;
    };
    const Case cases[] = {{"IDENT(12)", 5, "RESID", "Residuals"},
                          {"CORRELSQ(12)", 23, "SQ", "Residuals Squared"}};
    for (const Case &c : cases) {
        // The option carries the lag count, and the view this call makes is deleted inside
        // `procedure`. `makeView` then builds the view again without options and must still show
        // twelve lags.
        ASSERT_EQ(procedure("EQ1", c.code, {vstring("12")}, ""), 0) << c.command;
        std::unique_ptr<viewObject> view(equation.makeView(c.code, 1));
        auto *table = dynamic_cast<IdentTable *>(view.get());
        ASSERT_NE(table, nullptr) << errorMessageText().text();
        EXPECT_NE(table->title().toStdString().find(c.title), std::string::npos)
            << table->title().toStdString();
        const std::vector<double> q = tableQ(*table);
        const std::vector<double> &expected = reference.at(c.kind);
        // Fatal, because the loop below indexes both vectors by the same lag.
        ASSERT_EQ(q.size(), expected.size()) << c.command;
        for (std::size_t lag = 0; lag < q.size(); ++lag)
            EXPECT_NEAR(q[lag] / expected[lag], 1.0, 1e-6) << c.command << " lag " << lag + 1;
    }
}

TEST_F(EquationViewsTest, CorrelogramDialogAsksForTheLagsAtAnInteractiveCommand)
{
    // The estimation comes before `interactive`, so only the correlogram views run as typed
    // commands. Each dialog script is set up before the `makeView` call that opens the dialog.
    Equation &equation = estimatedLongley();
    platform::TestDriver driver;
    installCorrelogramDialogs();
    interactive();
    // Cancel ends the view without an error: no correlogram is made.
    driver.scriptDialog("IdentSpec").press(2);
    std::unique_ptr<viewObject> cancelled(equation.makeView(5, 1));
    EXPECT_EQ(dynamic_cast<IdentTable *>(cancelled.get()), nullptr);
    EXPECT_FALSE(errorPending());
    // The 4 typed into control 701 must come back as the table's lag count.
    driver.scriptDialog("IdentSpec").type(701, "4").press(1);
    std::unique_ptr<viewObject> view(equation.makeView(5, 1));
    auto *table = dynamic_cast<IdentTable *>(view.get());
    ASSERT_NE(table, nullptr) << errorMessageText().text();
    EXPECT_EQ(table->lagCount(), 4);
}

// The certified residual SD divides the sum of squares by n - k = 16 - 7 = 9, the histogram's by n
// - 1 = 15. The residuals of a fit with a constant have mean zero, so the factor sqrt(9 / 15),
// about 0.775, is all that separates the two.
TEST_F(EquationViewsTest, HistogramOfTheResidualsUnderTheirTitle)
{
    Equation &equation = estimatedLongley();
    std::unique_ptr<viewObject> view(equation.makeView(6, 1));
    ASSERT_NE(view, nullptr) << errorMessageText().text();
    const std::vector<std::string> lines = textLines(*view);
    EXPECT_EQ(lines.at(0), "Series: Residuals");
    EXPECT_EQ(lines.at(2), "Observations 16");
    // The residuals' standard deviation: the certified residual SD times sqrt((n - k) / (n - 1)).
    const double expected = longley::certifiedResidualSd * std::sqrt(9.0 / 15.0);
    const std::string sd = lines.at(8);
    // `rfind` from position 0 tests for a prefix. It is fatal so that the number after the tab is
    // parsed only from the right row.
    ASSERT_EQ(sd.rfind("Std. Dev.", 0), 0u) << sd;
    EXPECT_NEAR(std::stod(sd.substr(sd.find('\t') + 1)) / expected, 1.0, 1e-5);
}

TEST_F(EquationViewsTest, MakeResidualSeriesNamesKindsAndHistory)
{
    Equation &equation = estimatedLongley();
    // Without a name: RESID01, then RESID02, ordinary residuals equal to RESID.
    ASSERT_EQ(procedure("EQ1", procMakeResid, {}, ""), 0);
    ASSERT_EQ(procedure("EQ1", procMakeResid, {}, ""), 0);
    series *first = seriesNamed("RESID01");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(seriesNamed("RESID02"), nullptr);
    // The workfile's RESID series holds the residuals of the estimation just run and serves as the
    // reference for the series made below.
    const series *resid = currentWorkfile()->resid();
    for (int obs = 0; obs < longley::observations; ++obs)
        EXPECT_DOUBLE_EQ(*first->elementAddress(0, obs), resid->storage()[obs]) << obs;
    // S on an unweighted estimation gives ordinary residuals; the history says what ran.
    zolvinIni().autoLabel = true;
    ASSERT_EQ(procedure("EQ1", procMakeResid, {vstring("S")}, "r2"), 0);
    // Switched back at once, since this class's TearDown restores only the program and dialog
    // state.
    zolvinIni().autoLabel = false;
    // Typed as "r2" and found as "R2": object names ignore case, while the history line looked for
    // below is in lower case.
    series *r2 = seriesNamed("R2");
    ASSERT_NE(r2, nullptr);
    EXPECT_DOUBLE_EQ(*r2->elementAddress(0, 3), resid->storage()[3]);
    EXPECT_NE(r2->lastHistoryLine().toStdString().find("eq1.makeresid"), std::string::npos)
        << r2->lastHistoryLine().toStdString();
    // Only ordinary residuals are offered after unweighted LS: mask 6.
    ResidualKind kind = ResidualKind::standardized;
    // Mask 6 is 2 + 4, standardized and generalized. The kind is passed by reference and comes
    // back as ordinary, the one kind left.
    EXPECT_EQ(unavailableResidualKinds(equation, kind), 6);
    EXPECT_EQ(kind, ResidualKind::ordinary);
    // Into a group's name: error 72, the group unchanged.
    ASSERT_EQ(run("GROUP G0 X1"), 0);
    EXPECT_EQ(procedure("EQ1", procMakeResid, {}, "G0"), errDifferentType);
    EXPECT_NE(dynamic_cast<series_list *>(currentWorkfile()->findObject(vstring("G0"), 0, false)),
              nullptr);
}

TEST_F(EquationViewsTest, WeightedEstimationOffersStandardizedResiduals)
{
    ASSERT_EQ(run("SERIES W=X1"), 0);
    ASSERT_EQ(run("EQUATION EW.LS(W=W) Y C X1 X2 X3 X4 X5 X6"), 0);
    Equation &weighted = *equationNamed("EW");
    ResidualKind kind = ResidualKind::standardized;
    // With weights only generalized (4) is missing, so the standardized kind asked for is kept.
    EXPECT_EQ(unavailableResidualKinds(weighted, kind), 4);
    EXPECT_EQ(kind, ResidualKind::standardized);
    ASSERT_EQ(procedure("EW", procMakeResid, {vstring("S")}, "RS"), 0);
    ASSERT_EQ(procedure("EW", procMakeResid, {}, "RO"), 0);
    // Standardized residuals are the ordinary ones times the square root of the weight.
    const double ordinary = *seriesNamed("RO")->elementAddress(0, 2);
    const double standardized = *seriesNamed("RS")->elementAddress(0, 2);
    // Only a difference is asserted: had the S option been ignored, both series would hold the
    // same ordinary residual.
    EXPECT_NE(ordinary, standardized);
}

TEST_F(EquationViewsTest, MakeResidualsDialogOffersOnlyTheAvailableKinds)
{
    estimatedLongley();
    platform::TestDriver driver;
    interactive();
    // Each flag starts at the opposite of what is expected, so the test also fails if the callback
    // never looks at the dialog.
    bool ordinaryEnabled = false;
    bool standardizedEnabled = true;
    bool generalizedEnabled = true;
    driver.scriptDialog("MakeResid")
        .then([&](platform::Dialog &dialog) {
            ordinaryEnabled = dialog.control(1330)->isEnabled();
            standardizedEnabled = dialog.control(1331)->isEnabled();
            generalizedEnabled = dialog.control(1332)->isEnabled();
        })
        .type(1333, "mine")
        .press(1);
    ASSERT_EQ(procedure("EQ1", procMakeResid, {}, ""), 0);
    EXPECT_TRUE(ordinaryEnabled);
    EXPECT_FALSE(standardizedEnabled);
    EXPECT_FALSE(generalizedEnabled);
    EXPECT_NE(seriesNamed("MINE"), nullptr);
    // Cancel makes nothing.
    driver.scriptDialog("MakeResid").press(2);
    ASSERT_EQ(procedure("EQ1", procMakeResid, {}, ""), 0);
    // RESID01 is the name a nameless call would take without the dialog, so its absence shows that
    // Cancel did not fall through to the default.
    EXPECT_EQ(seriesNamed("RESID01"), nullptr);
}

TEST_F(EquationViewsTest, MakeRegressorGroupLeavesOutTheConstant)
{
    estimatedLongley();
    ASSERT_EQ(procedure("EQ1", procMakeRegressors, {}, "G1"), 0);
    auto *group =
        dynamic_cast<series_list *>(currentWorkfile()->findObject(vstring("G1"), 0, false));
    ASSERT_NE(group, nullptr);
    std::vector<std::string> members;
    for (int i = 0; i < group->count(); ++i)
        members.push_back(group->getMemberText(i).toStdString());
    // The order is part of the check: the dependent variable comes first, then the regressors as
    // specified, without C.
    EXPECT_EQ(members, (std::vector<std::string>{"Y", "X1", "X2", "X3", "X4", "X5", "X6"}));
}

TEST_F(EquationViewsTest, ArchOnlyViewsAndGraphsAnswerTheirErrors)
{
    Equation &equation = estimatedLongley();
    struct Case {
        int code;
        int error;
    };
    // 19 and 20 on LS: 77; the graph views: 950 until graphs exist.
    const Case cases[] = {{19, errNotWithThisMethod},
                          {20, errNotWithThisMethod},
                          {3, errNotAvailable},
                          {29, errNotAvailable},
                          {30, errNotAvailable}};
    for (const Case &c : cases) {
        // Only the error code is checked; the pointer owns whatever view comes back, or null.
        // Clearing the error lets the next code be judged alone.
        std::unique_ptr<viewObject> view(equation.makeView(c.code, 1));
        EXPECT_EQ(errorCode(), c.error) << c.code;
        clearError();
    }
}

} // namespace
} // namespace zolvin
