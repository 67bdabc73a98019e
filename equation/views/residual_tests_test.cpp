// residual_tests_test.cpp: the ARCH LM, White and Breusch-Godfrey tests and the gradient and
// derivative views on 40 annual observations against R's figures (lmtest's bgtest and bptest,
// auxiliary regressions by lm; testdata/residual_tests_reference.txt, written by
// residual_tests_reference.R): the statistics, the auxiliary specifications, the
// notes, the errors, and what stays as it was after every test.
#include "equation/views/gradient_views.h"
#include "equation/views/residual_tests.h"
#include "equation/views/variable_tests.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "equation/reference_values_test_support_internal.h"
#include "equation/views/equation_views.h"
#include "output/table.h"
#include "platform/ui/test_driver.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;
using equation_testing::tableRowNumber;
using equation_testing::tableLines;

const char *const residualReferenceFile = "equation/testdata/residual_tests_reference.txt";

// The data of the reference script; EQ0 is estimated last, so that the
// workfile's RESID holds its residuals, not EQ1's.
const char *const residualD40Commands[] = {
    "CREATE A 1961 2000",          "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)", "SERIES Z = @COS(2*TT)",
    "SERIES W = @SIN(3*TT)",       "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "EQUATION EQ1.LS Y C X Z W",   "EQUATION EQ0.LS Y C X",
};

bool hasLine(Table &table, const std::string &wanted)
{
    const std::vector<std::string> lines = tableLines(table);
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// Whether the table's text, its lines joined by blanks with runs of blanks
// made one, holds the fragment (a wrapped title included).
bool hasText(Table &table, const std::string &fragment)
{
    std::string joined;
    for (const std::string &line : tableLines(table)) {
        std::istringstream words(line);
        for (std::string word; words >> word;)
            joined += word + " ";
    }
    return joined.find(fragment) != std::string::npos;
}

// The first word of every line after the coefficient header of the test
// equation, up to the statistics: the auxiliary regressors in order.
std::vector<std::string> auxiliaryRegressors(Table &table)
{
    std::vector<std::string> names;
    bool inBlock = false;
    for (const std::string &line : tableLines(table)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "Variable") {
            inBlock = true;
            continue;
        }
        if (!inBlock || first.empty() || (names.empty() && first[0] == '='))
            continue;
        if (first.find("R-squared") != std::string::npos || first[0] == '=')
            break;
        names.push_back(first);
    }
    return names;
}

class ResidualTests : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        installEquationViews();
        for (const char *line : residualD40Commands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readReferenceValues(residualReferenceFile);
        ASSERT_FALSE(reference.empty()) << residualReferenceFile;
    }

    void TearDown() override
    {
        uninstallEquationViews();
        EquationSession::TearDown();
    }

    double ref(const std::string &name) { return reference.at(name).at(0); }

    // The F and Obs*R-squared rows against the reference of the key.
    void expectStatistics(Table &table, const std::string &key)
    {
        EXPECT_NEAR(tableRowNumber(table, "F-statistic", 1), ref(key + ".f"), 1e-9 * ref(key + ".f"));
        EXPECT_NEAR(tableRowNumber(table, "F-statistic", 4), ref(key + ".f_probability"), 1e-10);
        EXPECT_NEAR(tableRowNumber(table, "Obs*R-squared", 1), ref(key + ".lm"), 1e-9 * ref(key + ".lm"));
        EXPECT_NEAR(tableRowNumber(table, "Obs*R-squared", 4), ref(key + ".lm_probability"), 1e-10);
    }

    // The workfile's object names, sorted.
    static std::vector<std::string> objectNames()
    {
        std::vector<std::string> names;
        workfile *wf = currentWorkfile();
        wf->firstListed(0);
        for (object *listed = wf->nextListed(); listed; listed = wf->nextListed())
            names.push_back(listed->nameText().toStdString());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::map<std::string, std::vector<double>> reference;
};

TEST_F(ResidualTests, BlocksAsShown)
{
    // bgtest(eq1, order = 2, fill = 0) and bptest(eq1, ~ x + I(x^2) + z + I(z^2) + w + I(w^2)).
    auto bg = serialCorrelationTest(*equationNamed("EQ1"), vstring("2"));
    ASSERT_TRUE(bg) << errorMessageText().text();
    const std::vector<std::string> bgLines = tableLines(*bg);
    const std::vector<std::string> bgBlock = {
        "==================================================================",
        "Breusch-Godfrey Serial Correlation LM Test:",
        "==================================================================",
        "F-statistic            2.036855    Probability            0.146054",
        "Obs*R-squared          4.279814    Probability            0.117666",
        "==================================================================",
        "",
        "  Test Equation:",
        "Dependent Variable: RESID",
    };
    ASSERT_GE(bgLines.size(), bgBlock.size());
    EXPECT_EQ(std::vector<std::string>(bgLines.begin(), bgLines.begin() + 9), bgBlock);
    EXPECT_TRUE(hasLine(*bg, "Presample missing value lagged residuals set to zero."));
    EXPECT_EQ(auxiliaryRegressors(*bg),
              (std::vector<std::string>{"C", "X", "Z", "W", "RESID(-1)", "RESID(-2)"}));
    auto white = heteroskedasticityTest(*equationNamed("EQ1"), 1, vstring());
    ASSERT_TRUE(white) << errorMessageText().text();
    const std::vector<std::string> whiteLines = tableLines(*white);
    ASSERT_GE(whiteLines.size(), 9u);
    EXPECT_EQ(whiteLines[1], "White Heteroskedasticity Test:");
    EXPECT_EQ(whiteLines[3], "F-statistic            7.352357    Probability            0.000048");
    EXPECT_EQ(whiteLines[4], "Obs*R-squared          22.88252    Probability            0.000837");
    EXPECT_EQ(whiteLines[8], "Dependent Variable: RESID^2");
}

TEST_F(ResidualTests, StatisticsAndLagCounts)
{
    // One row per test and lag text: the count below 1 and the missing count
    // take 1 lag for ARCH; the missing count takes 2 for Breusch-Godfrey.
    const struct {
        int mode; // -1 Breusch-Godfrey, else the heteroskedasticity mode
        const char *lags;
        const char *key;
        int regressors;
    } cases[] = {
        {-1, "2", "bg2", 6},  {-1, "", "bg2", 6},  {-1, "0", "bg2", 6},   {-1, "1", "bg1", 5},
        {-1, "-4", "bg1", 5}, {1, "", "white", 7}, {2, "", "whitec", 10}, {0, "2", "arch2", 3},
        {0, "1", "arch1", 2}, {0, "", "arch1", 2}, {0, "0", "arch1", 2},  {0, "-3", "arch1", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.lags);
        Equation &eq1 = *equationNamed("EQ1");
        auto table = c.mode < 0 ? serialCorrelationTest(eq1, vstring(c.lags))
                                : heteroskedasticityTest(eq1, c.mode, vstring(c.lags));
        ASSERT_TRUE(table) << errorMessageText().text();
        expectStatistics(*table, c.key);
        EXPECT_EQ(static_cast<int>(auxiliaryRegressors(*table).size()), c.regressors);
    }
    // ARCH(2) runs over 1963-2000.
    auto arch = heteroskedasticityTest(*equationNamed("EQ1"), 0, vstring("2"));
    ASSERT_TRUE(arch);
    EXPECT_TRUE(hasLine(*arch, "Included observations: 38 after adjusting endpoints"));
}

TEST_F(ResidualTests, MissingLagCountAsksWhereADialogCanBeAnswered)
{
    // Cancel and an empty answer end the test without a view or an error;
    // the count typed is used.
    platform::TestDriver driver;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    driver.scriptDialog("LAGSPEC").press(2);
    EXPECT_FALSE(serialCorrelationTest(*equationNamed("EQ1"), vstring()));
    EXPECT_FALSE(errorPending());
    driver.scriptDialog("LAGSPEC").type(340, "").press(1);
    EXPECT_FALSE(heteroskedasticityTest(*equationNamed("EQ1"), 0, vstring()));
    EXPECT_FALSE(errorPending());
    driver.scriptDialog("LAGSPEC").type(340, "1").press(1);
    auto bg = serialCorrelationTest(*equationNamed("EQ1"), vstring());
    ASSERT_TRUE(bg) << errorMessageText().text();
    expectStatistics(*bg, "bg1");
    driver.scriptDialog("LAGSPEC").type(340, "2").press(1);
    auto arch = heteroskedasticityTest(*equationNamed("EQ1"), 0, vstring("0"));
    ASSERT_TRUE(arch) << errorMessageText().text();
    expectStatistics(*arch, "arch2");
    programState().commandInProgress = false;
}

TEST_F(ResidualTests, AuxiliarySpecifications)
{
    ASSERT_EQ(run("SERIES DUM = 0"), 0);
    ASSERT_EQ(run("SMPL 1981 2000"), 0);
    ASSERT_EQ(run("SERIES DUM = 1"), 0);
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_EQ(run("EQUATION EQC.LS Y C"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQD.LS Y C X DUM"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQE.LS Y C X/Z"), 0) << errorMessageText().text();
    const struct {
        const char *equation;
        int mode;
        std::vector<std::string> regressors;
    } cases[] = {
        {"EQ1", 2, {"C", "X", "X^2", "X*Z", "X*W", "Z", "Z^2", "Z*W", "W", "W^2"}},
        {"EQ1", 0, {"C", "RESID^2(-1)"}},
        {"EQC", 1, {"C"}},
        // DUM^2 is DUM: the auxiliary regression drops it and runs.
        {"EQD", 1, {"C", "X", "X^2", "DUM"}},
        {"EQE", 1, {"C", "X/Z", "(X/Z)^2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.equation);
        auto table = heteroskedasticityTest(*equationNamed(c.equation), c.mode, vstring());
        ASSERT_TRUE(table) << errorMessageText().text();
        EXPECT_EQ(auxiliaryRegressors(*table), c.regressors);
    }
    // A weighted equation has standardized residuals.
    ASSERT_EQ(run("SERIES WT = 1 + TT/40"), 0);
    ASSERT_EQ(run("EQUATION EQW.LS(W=WT) Y C X"), 0) << errorMessageText().text();
    auto weighted = heteroskedasticityTest(*equationNamed("EQW"), 1, vstring());
    ASSERT_TRUE(weighted) << errorMessageText().text();
    EXPECT_TRUE(hasLine(*weighted, "Dependent Variable: STD_RESID^2"));
}

TEST_F(ResidualTests, SerialCorrelationCases)
{
    // TSLS: no F row. A missing residual inside the sample: the longer note.
    ASSERT_EQ(run("EQUATION EQT.TSLS Y C X @ C Z W TT"), 0) << errorMessageText().text();
    auto tsls = serialCorrelationTest(*equationNamed("EQT"), vstring("2"));
    ASSERT_TRUE(tsls) << errorMessageText().text();
    EXPECT_TRUE(isNA(tableRowNumber(*tsls, "F-statistic", 1)));
    // The residuals on the regressors' fitted values on the instruments and their lags.
    EXPECT_NEAR(tableRowNumber(*tsls, "Obs*R-squared", 1), ref("bgtsls.lm"), 1e-9 * ref("bgtsls.lm"));
    EXPECT_NEAR(tableRowNumber(*tsls, "Obs*R-squared", 4), ref("bgtsls.lm_probability"), 1e-10);
    ASSERT_EQ(run("SERIES YNA = Y"), 0);
    ASSERT_EQ(run("SMPL 1980 1980"), 0);
    ASSERT_EQ(run("SERIES YNA = NA"), 0);
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_EQ(run("EQUATION EQN.LS YNA C X Z W"), 0) << errorMessageText().text();
    auto interior = serialCorrelationTest(*equationNamed("EQN"), vstring("1"));
    ASSERT_TRUE(interior) << errorMessageText().text();
    EXPECT_TRUE(
        hasText(*interior, "Presample and interior missing value lagged residuals set to zero."))
        << interior->toDisplayText().text();
}

TEST_F(ResidualTests, ArmaTermsUseTheResidualDerivatives)
{
    // LS Y C X AR(1): e on (1 - phi), x_t - phi x_t-1, y_t-1 - b1 - b2 x_t-1
    // and e(-1), computed here from the equation's own estimates.
    ASSERT_EQ(run("EQUATION EQA.LS Y C X AR(1)"), 0) << errorMessageText().text();
    Equation &eqa = *equationNamed("EQA");
    const std::vector<double> b = eqa.results()->values();
    ASSERT_EQ(b.size(), 3u);
    auto table = serialCorrelationTest(eqa, vstring("1"));
    ASSERT_TRUE(table) << errorMessageText().text();
    std::vector<double> y, x;
    for (int t = 1; t <= 40; ++t) {
        x.push_back(t / 10.0 + std::sin(t));
        y.push_back(1 + 0.5 * x.back() + 0.3 * std::sin(double(t) * t));
    }
    // Columns over 1962-2000: the regression by normal equations.
    std::vector<std::vector<double>> columns(4);
    std::vector<double> e;
    for (int t = 1; t < 40; ++t) {
        const double u1 = y[t - 1] - b[0] - b[1] * x[t - 1];
        e.push_back(y[t] - b[0] - b[1] * x[t] - b[2] * u1);
        columns[0].push_back(1 - b[2]);
        columns[1].push_back(x[t] - b[2] * x[t - 1]);
        columns[2].push_back(u1);
        columns[3].push_back(t == 1 ? 0.0 : e[e.size() - 2]);
    }
    const std::size_t n = e.size();
    const std::size_t k = columns.size();
    std::vector<std::vector<long double>> a(k, std::vector<long double>(k + 1, 0.0L));
    for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j)
            for (std::size_t t = 0; t < n; ++t)
                a[i][j] += static_cast<long double>(columns[i][t]) * columns[j][t];
        for (std::size_t t = 0; t < n; ++t)
            a[i][k] += static_cast<long double>(columns[i][t]) * e[t];
    }
    for (std::size_t col = 0; col < k; ++col)
        for (std::size_t row = 0; row < k; ++row) {
            if (row == col)
                continue;
            const long double f = a[row][col] / a[col][col];
            for (std::size_t j = col; j <= k; ++j)
                a[row][j] -= f * a[col][j];
        }
    long double ssr = 0.0L, mean = 0.0L, tss = 0.0L;
    for (std::size_t t = 0; t < n; ++t) {
        long double u = e[t];
        for (std::size_t i = 0; i < k; ++i)
            u -= a[i][k] / a[i][i] * columns[i][t];
        ssr += u * u;
        mean += e[t];
    }
    mean /= n;
    for (double v : e)
        tss += (v - mean) * (v - mean);
    const double lm = static_cast<double>(n * (1 - ssr / tss));
    EXPECT_NEAR(tableRowNumber(*table, "Obs*R-squared", 1), lm, 1e-6 * lm);
}

TEST_F(ResidualTests, Errors)
{
    ASSERT_EQ(run("SERIES YB = Y > 1.5"), 0);
    ASSERT_EQ(run("EQUATION EQB.BINARY YB C X"), 0) << errorMessageText().text();
    Equation explicitArma;
    explicitArma.specification = "Y = C(1) + C(2)*X + [AR(1)=C(3)]";
    const struct {
        Equation *equation;
        int error;
    } cases[] = {
        {equationNamed("EQB"), errNotWithThisMethod},
        {&explicitArma, errNeedsListOrNoArma},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(serialCorrelationTest(*c.equation, vstring("2")));
        EXPECT_EQ(errorCode(), c.error);
        clearError();
    }
}

// An equation that fits exactly has residuals of 0, so the lagged residuals
// of the auxiliary regression are columns of zeros: its moment matrix is
// singular and the test stops with error 15 naming the first lag's column,
// with no table, the coefficients and the workfile's objects as they were.
TEST_F(ResidualTests, SerialCorrelationOfAnExactFitIsNearSingular)
{
    ASSERT_EQ(run("SERIES YE = 1 + 2*TT"), 0);
    ASSERT_EQ(run("SERIES YK = 3"), 0);
    ASSERT_EQ(run("EQUATION EQE.LS YE C TT"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQK.LS YK C"), 0) << errorMessageText().text();
    ASSERT_EQ(equationNamed("EQE")->results()->statistics->value(statSumSquaredResid), 0.0);
    const struct {
        const char *equation;
        const char *lags;
        const char *collinear; // the auxiliary regressor found collinear
    } cases[] = {{"EQE", "1", "regressor 3 of 3"}, {"EQK", "2", "regressor 2 of 3"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.equation);
        for (int i = 1; i <= 4; ++i)
            setC(i, 50.0 + i);
        const std::vector<std::string> before = objectNames();
        EXPECT_FALSE(serialCorrelationTest(*equationNamed(c.equation), vstring(c.lags)));
        EXPECT_EQ(errorCode(), errNearSingular);
        EXPECT_NE(std::string(errorMessageText().text()).find(c.collinear), std::string::npos)
            << errorMessageText().text();
        clearError();
        EXPECT_EQ(objectNames(), before);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(coefficientC(i), 50.0 + i);
    }
}

// A lag count that the sample carries but no machine's memory could is
// refused before anything is built, with error 631 naming the sizes: on a
// million observations, AUTO(999990) would make a million work series of
// 8 MB each (8 TB) and a regression of as many columns; ARCHTEST and RESET
// likewise. The session goes on; nothing is left behind.
TEST_F(ResidualTests, CountsBeyondTheMachinesMemoryAreRefusedBeforeBuilding)
{
    for (const char *line : {"CREATE U 1000000", "SERIES X = @TREND/1000",
                             "SERIES Y = 1 + 0.5*X + @SIN(@TREND)", "EQUATION EQM.LS Y C X"})
        ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
    Equation &eq = *equationNamed("EQM");
    const std::vector<std::string> before = objectNames();
    const struct {
        const char *test;
        std::unique_ptr<Table> (*run)(Equation &);
        const char *fragment;
    } cases[] = {
        {"AUTO", [](Equation &e) { return serialCorrelationTest(e, vstring("999990")); },
         "for an auxiliary regression of 999992 regressors on 1000000 observations (needs "},
        {"ARCHTEST", [](Equation &e) { return heteroskedasticityTest(e, 0, vstring("499990")); },
         "for an auxiliary regression of 499991 regressors on 1000000 observations (needs "},
        {"RESET", [](Equation &e) { return resetTest(e, vstring("999990")); },
         "for an auxiliary regression of 999992 regressors on 1000000 observations (needs "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        EXPECT_FALSE(c.run(eq));
        EXPECT_EQ(errorCode(), errTooManyCoefficients);
        const std::string message = errorMessageText().text();
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        EXPECT_NE(message.find("more than the machine's"), std::string::npos) << message;
        clearError();
        EXPECT_EQ(objectNames(), before);
    }
}

// A break pending when a residual test starts stops it with error 1 and no
// table; the next test runs as usual.
TEST_F(ResidualTests, BreakStopsTheAuxiliaryBuild)
{
    Equation &eq = *equationNamed("EQ1");
    const struct {
        const char *test;
        std::unique_ptr<Table> (*run)(Equation &);
    } cases[] = {
        {"AUTO", [](Equation &e) { return serialCorrelationTest(e, vstring("3")); }},
        {"ARCHTEST", [](Equation &e) { return heteroskedasticityTest(e, 0, vstring("3")); }},
        {"RESET", [](Equation &e) { return resetTest(e, vstring("2")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.test);
        platform::requestBreak();
        EXPECT_FALSE(c.run(eq));
        EXPECT_EQ(errorCode(), errUserBreak);
        clearError();
        (void)platform::takeBreakRequest();
        EXPECT_TRUE(c.run(eq)) << errorMessageText().text();
        clearError();
    }
}

TEST_F(ResidualTests, NothingLeftBehind)
{
    // A user's RESID (another equation's residuals) stays as it is, and so do
    // the coefficients; failing tests leave nothing either.
    ASSERT_EQ(run("SERIES YB = Y > 1.5"), 0);
    ASSERT_EQ(run("EQUATION EQB.BINARY YB C X"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQ0.LS Y C X"), 0) << errorMessageText().text();
    for (int i = 1; i <= 6; ++i)
        setC(i, 100.0 + i);
    const double resid1 =
        *currentWorkfile()->findSeries(vstring("RESID"), false, false)->elementAddress(0, 0);
    const std::vector<std::string> before = objectNames();
    for (const char *name : {"EQ1", "EQB"}) {
        SCOPED_TRACE(name);
        Equation &eq = *equationNamed(name);
        (void)serialCorrelationTest(eq, vstring("2"));
        clearError();
        for (int mode = 0; mode <= 2; ++mode) {
            (void)heteroskedasticityTest(eq, mode, vstring("2"));
            clearError();
        }
        EXPECT_EQ(objectNames(), before);
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(coefficientC(i), 100.0 + i);
        EXPECT_EQ(
            *currentWorkfile()->findSeries(vstring("RESID"), false, false)->elementAddress(0, 0),
            resid1);
    }
}

TEST_F(ResidualTests, GradientSummaryAndSeries)
{
    auto table = gradientSummaryTable(*equationNamed("EQ1"), 1);
    ASSERT_TRUE(table) << errorMessageText().text();
    for (const char *line :
         {"Gradients of the objective function at estimated parameters", "Equation: EQ1",
          "Method: Least Squares", "Specification: Y C X Z W", "Equation specification is linear"})
        EXPECT_TRUE(hasText(*table, line)) << line;
    for (const char *name : {"C(1)", "C(2)", "C(3)", "C(4)"}) {
        SCOPED_TRACE(name);
        for (int column = 1; column <= 3; ++column)
            EXPECT_NEAR(tableRowNumber(*table, name, column), 0.0, 1e-10);
    }
    // Two names for four coefficients: G1, G2, then GRAD01 and GRAD02.
    makeGradientSeries(*equationNamed("EQ1"), 1, vstring("g1 G2"), {});
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const char *names[] = {"G1", "G2", "GRAD01", "GRAD02"};
    for (int i = 0; i < 4; ++i) {
        series *made = currentWorkfile()->findSeries(vstring(names[i]), false, false);
        ASSERT_TRUE(made) << names[i];
        for (int obs : {1, 20, 40})
            EXPECT_NEAR(*made->elementAddress(0, obs - 1),
                        ref("grad" + std::to_string(i + 1) + ".obs" + std::to_string(obs)), 1e-12);
    }
    const vstring groupOption[] = {vstring("N=GG")};
    makeGradientSeries(*equationNamed("EQ1"), 1, vstring("H1"), groupOption);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    auto *group =
        dynamic_cast<series_list *>(currentWorkfile()->findObject(vstring("GG"), 0, false));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->count(), 4);
    // A lagged name: error 706, and no series made.
    makeGradientSeries(*equationNamed("EQ1"), 1, vstring("K1(-1)"), {});
    EXPECT_EQ(errorCode(), errNotAllowed);
    EXPECT_EQ(errorMessageText().toStdString(), "Leads and lags not allowed in output series list");
    clearError();
    EXPECT_FALSE(currentWorkfile()->findObject(vstring("K1"), 0, false));
}

TEST_F(ResidualTests, InstrumentAndProbitGradients)
{
    // TSLS: the residuals times the regressors' fitted values on the
    // instruments sum to 0 at the estimates.
    ASSERT_EQ(run("EQUATION EQT.TSLS Y C X @ C Z W TT"), 0) << errorMessageText().text();
    auto tsls = gradientSummaryTable(*equationNamed("EQT"), 1);
    ASSERT_TRUE(tsls) << errorMessageText().text();
    EXPECT_TRUE(hasText(*tsls, "Instrument list: C Z W TT"));
    for (const char *name : {"C(1)", "C(2)"})
        EXPECT_NEAR(tableRowNumber(*tsls, name, 1), 0.0, 1e-9) << name;
    // Probit: the score (y - F) f / (F (1 - F)) x of each observation, F and
    // f the normal distribution and density at x'b: f / F x for y = 1,
    // -f / (1 - F) x for y = 0.
    ASSERT_EQ(run("SERIES YB = Y > 1.5"), 0);
    ASSERT_EQ(run("EQUATION EQB.BINARY YB C X"), 0) << errorMessageText().text();
    Equation &eqb = *equationNamed("EQB");
    const std::vector<double> b = eqb.results()->values();
    makeGradientSeries(eqb, 1, vstring("B1 B2"), {});
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    series *b1 = currentWorkfile()->findSeries(vstring("B1"), false, false);
    series *b2 = currentWorkfile()->findSeries(vstring("B2"), false, false);
    ASSERT_TRUE(b1 && b2);
    for (int t = 1; t <= 40; ++t) {
        const double x = t / 10.0 + std::sin(t);
        const double y = 1 + 0.5 * x + 0.3 * std::sin(double(t) * t) > 1.5 ? 1.0 : 0.0;
        const double index = b[0] + b[1] * x;
        const double cdf = 0.5 * std::erfc(-index / std::sqrt(2.0));
        const double upper = 0.5 * std::erfc(index / std::sqrt(2.0));
        const double pdf = std::exp(-index * index / 2) / std::sqrt(2 * M_PI);
        const double score = y == 1.0 ? pdf / cdf : -pdf / upper;
        EXPECT_NEAR(*b1->elementAddress(0, t - 1), score, 1e-6) << t;
        EXPECT_NEAR(*b2->elementAddress(0, t - 1), score * x, 1e-6) << t;
    }
}

TEST_F(ResidualTests, NewtonDirectionOfAnUnfinishedNonlinearEquation)
{
    // Y = C(1)*EXP(C(2)*X) stopped after one iteration: the Newton direction
    // is (D'D)^-1 s with D the derivatives (exp(c2 x), c1 x exp(c2 x)) and s
    // the sums -2 e D, computed here from the equation's estimates.
    setC(1, 1.0);
    setC(2, 0.1);
    ASSERT_EQ(run("EQUATION EQM.LS(M=1) Y = C(1)*EXP(C(2)*X)"), 0) << errorMessageText().text();
    Equation &eqm = *equationNamed("EQM");
    const std::vector<double> c = eqm.results()->values();
    auto table = gradientSummaryTable(eqm, 1);
    ASSERT_TRUE(table) << errorMessageText().text();
    long double d11 = 0, d12 = 0, d22 = 0, s1 = 0, s2 = 0;
    for (int t = 1; t <= 40; ++t) {
        const double x = t / 10.0 + std::sin(t);
        const double y = 1 + 0.5 * x + 0.3 * std::sin(double(t) * t);
        const long double g1 = std::exp(c[1] * x);
        const long double g2 = c[0] * x * g1;
        const long double e = y - c[0] * g1;
        d11 += g1 * g1;
        d12 += g1 * g2;
        d22 += g2 * g2;
        s1 += -2 * e * g1;
        s2 += -2 * e * g2;
    }
    const long double det = d11 * d22 - d12 * d12;
    const double newton1 = static_cast<double>((d22 * s1 - d12 * s2) / det);
    const double newton2 = static_cast<double>((d11 * s2 - d12 * s1) / det);
    EXPECT_NEAR(tableRowNumber(*table, "C(1)", 1), static_cast<double>(s1), 1e-9 * std::fabs(s1));
    EXPECT_NEAR(tableRowNumber(*table, "C(1)", 3), newton1, 1e-8 * std::fabs(newton1));
    EXPECT_NEAR(tableRowNumber(*table, "C(2)", 3), newton2, 1e-8 * std::fabs(newton2));
    EXPECT_GT(std::fabs(newton1), 1e-6);
}

TEST_F(ResidualTests, DerivativeSummaryAndSeries)
{
    auto table = gradientSummaryTable(*equationNamed("EQ1"), 0);
    ASSERT_TRUE(table) << errorMessageText().text();
    for (const char *text : {"Derivatives of the equation specification", "Equation: EQ1",
                             "Specification: RESID = Y - (C(1) + C(2)*X + C(3)*Z + C(4)*W)",
                             "Coefficient Derivative of Specification ====", "C(1) -1 C(2) -x",
                             "C(3) -z C(4) -w ===="})
        EXPECT_TRUE(hasText(*table, text)) << text << "\n" << table->toDisplayText().text();
    // An explicit equation: the symbolic derivatives, negated.
    ASSERT_EQ(run("EQUATION EQX.LS Y = C(1) + C(2)*EXP(C(3)*X)"), 0) << errorMessageText().text();
    auto explicitTable = gradientSummaryTable(*equationNamed("EQX"), 0);
    ASSERT_TRUE(explicitTable) << errorMessageText().text();
    EXPECT_TRUE(hasText(*explicitTable, "C(1) -1 C(2) -@exp(c(3)*x) C(3) -(@exp(c(3)*x)*c(2)*x)"))
        << explicitTable->toDisplayText().text();
    makeGradientSeries(*equationNamed("EQ1"), 0, vstring("D1 D2"), {});
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    series *constant = currentWorkfile()->findSeries(vstring("D1"), false, false);
    series *slope = currentWorkfile()->findSeries(vstring("D2"), false, false);
    series *x = currentWorkfile()->findSeries(vstring("X"), false, false);
    ASSERT_TRUE(constant && slope && x);
    for (int obs = 0; obs < 40; ++obs) {
        EXPECT_EQ(*constant->elementAddress(0, obs), -1.0);
        EXPECT_EQ(*slope->elementAddress(0, obs), -*x->elementAddress(0, obs));
    }
}

TEST_F(ResidualTests, GradientErrors)
{
    ASSERT_EQ(run("SERIES YB = Y > 1.5"), 0);
    ASSERT_EQ(run("EQUATION EQB.BINARY YB C X"), 0) << errorMessageText().text();
    Equation gmm;
    gmm.setMethod(6);
    gmm.specification = "Y C X";
    Equation explicitArma;
    explicitArma.specification = "Y = C(1) + C(2)*X + [AR(1)=C(3)]";
    const struct {
        Equation *equation;
        int kind;
        const char *detail;
    } cases[] = {
        {&gmm, 1, "(GMM equation)"},
        {&explicitArma, 1, "(ARMA equation specified by expression)"},
        {equationNamed("EQB"), 0, "Not available with this estimation method"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.detail);
        EXPECT_FALSE(gradientSummaryTable(*c.equation, c.kind));
        EXPECT_EQ(errorCode(), errNotWithThisMethod);
        EXPECT_NE(errorMessageText().toStdString().find(c.detail), std::string::npos)
            << errorMessageText().text();
        clearError();
    }
}

} // namespace
} // namespace zolvin
