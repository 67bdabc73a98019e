// recursive_least_squares_test.cpp: recursive least squares against R (lm fitted afresh on each
// growing sample, strucchange's recresid and efp; testdata/stability_reference.R) and the
// certified Longley estimates:
// the kept series, the plotted columns and settings of the six graphs, the rank-deficient start,
// the skip of the coefficient graphs, and the errors.
#include "equation/views/recursive_least_squares.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/reference_values_test_support_internal.h"
#include "equation/views/graph_builder.h"
#include "numeric/testing/longley.h"
#include "platform/ui/test_driver.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using equation_testing::EquationSession;

const char *const rlsReferenceFile = "equation/testdata/stability_reference.txt";

const char *const rlsD40Commands[] = {
    "CREATE A 1961 2000",          "SERIES TT = @TREND(1960)",
    "SERIES X = TT/10 + @SIN(TT)", "SERIES Y = 1 + 0.5*X + 0.3*@SIN(TT^2)",
    "EQUATION EQ0.LS Y C X",
};

// Observation of 1963, the first recursive one of EQ0.
constexpr int first1963 = 2;

class RecursiveTests : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        for (const char *line : rlsD40Commands)
            ASSERT_EQ(run(line), 0) << line << ": " << errorMessageText().text();
        reference = readReferenceValues(rlsReferenceFile);
        ASSERT_FALSE(reference.empty()) << rlsReferenceFile;
        graphRecorder().clear();
    }

    const std::vector<double> &ref(const std::string &name) { return reference.at(name); }

    // The values of a named series; empty when there is none.
    static std::vector<double> seriesValues(const char *name)
    {
        auto *s = dynamic_cast<series *>(currentWorkfile()->findObject(vstring(name), 0, false));
        return s ? std::vector<double>(s->storage(), s->storage() + s->length())
                 : std::vector<double>{};
    }

    // Runs the view with the options on the equation; true when no error is pending.
    static bool rls(const char *equation, std::vector<vstring> options, const char *arguments = "")
    {
        (void)recursiveEstimatesView(*equationNamed(equation), options, vstring(arguments));
        return !errorPending();
    }

    // Expects the recorded values to equal the reference from 1963 on (NA where it is NA).
    static void expectColumn(const std::vector<double> &shown, const std::vector<double> &expected,
                             double tolerance)
    {
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(1963 + static_cast<int>(i));
            if (isNA(expected[i]))
                EXPECT_TRUE(isNA(shown[i])) << shown[i];
            else
                EXPECT_NEAR(shown[i], expected[i], tolerance);
        }
    }

    std::map<std::string, std::vector<double>> reference;
};

TEST_F(RecursiveTests, ResidualsAndStandardErrorsAreKeptAsSeries)
{
    ASSERT_TRUE(rls("EQ0", {vstring("R"), vstring("S")})) << errorMessageText().text();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const std::vector<double> w = seriesValues("R_RES");
        const std::vector<double> s = seriesValues("R_RESSE");
        ASSERT_EQ(w.size(), 40u);
        ASSERT_EQ(s.size(), 40u);
        EXPECT_TRUE(isNA(w[0]) && isNA(w[1]) && isNA(s[0]) && isNA(s[1]));
        // recresid(y ~ x); s at 2000 is the equation's S.E. of regression.
        expectColumn(std::vector<double>(w.begin() + first1963, w.end()), ref("rls.w"), 1e-10);
        expectColumn(std::vector<double>(s.begin() + first1963, s.end()), ref("rls.s"), 1e-10);
        EXPECT_NEAR(w[39], -0.227242, 5e-7);
        EXPECT_NEAR(s[39], ref("eq0.se_regression")[0], 1e-12);
        // A second run overwrites both.
        ASSERT_EQ(run("SERIES R_RES = 5"), 0);
        ASSERT_EQ(run("SERIES R_RESSE = 5"), 0);
        ASSERT_TRUE(rls("EQ0", {vstring("R"), vstring("S")})) << errorMessageText().text();
    }
    // The residual graph: w and -/+ 2 s over 1963 - 2000, colours 0, 1, 1, zero line.
    const RecordedGraph &graph = graphRecorder().graphs().back();
    EXPECT_EQ(graph.first, first1963);
    EXPECT_EQ(graph.last, 39);
    ASSERT_EQ(graph.values.size(), 3u);
    expectColumn(graph.values[0], ref("rls.w"), 1e-10);
    EXPECT_NEAR(graph.values[1][37], -2 * ref("eq0.se_regression")[0], 1e-12);
    EXPECT_NEAR(graph.values[2][37], 2 * ref("eq0.se_regression")[0], 1e-12);
    ASSERT_EQ(graph.names.size(), 3u);
    EXPECT_EQ(graph.names[0], "Recursive Residuals");
    EXPECT_EQ(graph.names[1], vstring(std::string_view("\xB1 2 S.E.")));
    EXPECT_EQ(graph.names[2], "");
    ASSERT_EQ(graph.styles.size(), 3u);
    EXPECT_EQ(graph.styles[0].colorEntry, 0);
    EXPECT_EQ(graph.styles[1].colorEntry, 1);
    EXPECT_EQ(graph.styles[2].colorEntry, 1);
    EXPECT_TRUE(graph.axes[0].zeroLine);
    EXPECT_EQ(graph.options, (std::vector<std::pair<int, int>>{{6, -1}}));
    EXPECT_TRUE(graph.finished);
}

TEST_F(RecursiveTests, CusumAndCusumOfSquaresFollowTheirFormulas)
{
    ASSERT_TRUE(rls("EQ0", {vstring("Q")})) << errorMessageText().text();
    ASSERT_TRUE(rls("EQ0", {vstring("V")})) << errorMessageText().text();
    ASSERT_EQ(graphRecorder().graphs().size(), 2u);
    // efp(type = "Rec-CUSUM") times sqrt(38): -4.378393 at 2000.
    const RecordedGraph &cusum = graphRecorder().graphs()[0];
    expectColumn(cusum.values[0], ref("cusum.w"), 1e-9);
    EXPECT_NEAR(cusum.values[0].back(), -4.378393, 5e-7);
    // The bounds: a = 0.948 sqrt(38) at 1963 to 3a at 2000 along a straight line. strucchange's
    // boundary() has the 5% critical value 0.947898 and starts its line lambda sqrt(38) (1 + 2t)
    // at t = 0, the observation before the first recursive residual (Brown, Durbin and Evans),
    // so that at 1963 it stands at lambda sqrt(38) (1 + 2/38); this program starts it at the
    // first residual with the constant rounded to 0.948. The ends that agree: 3a against R's
    // last point, to the rounding of the constant (1.1e-4).
    const double lambda = ref("cusum.lambda")[0];
    EXPECT_NEAR(lambda, 0.948, 1.1e-4);
    EXPECT_NEAR(cusum.values[2].front(), 0.948 * std::sqrt(38.0), 1e-12);
    EXPECT_NEAR(cusum.values[2].back() / ref("cusum.bound").back(), 0.948 / lambda, 1e-12);
    EXPECT_NEAR(cusum.values[1].back(), -3 * 0.948 * std::sqrt(38.0), 1e-12);
    for (std::size_t i = 1; i < 38; ++i)
        EXPECT_NEAR(cusum.values[2][i] - cusum.values[2][i - 1], 2 * 0.948 * std::sqrt(38.0) / 37,
                    1e-12);
    EXPECT_EQ(cusum.names[0], "CUSUM");
    EXPECT_EQ(cusum.names[1], "5% Significance");
    // The cumulated squares and r/38 -/+ c0(38).
    const RecordedGraph &squares = graphRecorder().graphs()[1];
    expectColumn(squares.values[0], ref("cusumsq.s"), 1e-12);
    const double c0 = 0.233177;
    for (std::size_t r = 0; r < 38; ++r) {
        EXPECT_NEAR(squares.values[1][r], (r + 1) / 38.0 - c0, 5e-7);
        EXPECT_NEAR(squares.values[2][r], (r + 1) / 38.0 + c0, 5e-7);
    }
    EXPECT_EQ(squares.names[0], "CUSUM of Squares");
    EXPECT_TRUE(squares.axes[0].zeroLine);
}

TEST_F(RecursiveTests, CusumOfSquaresCriticalValues)
{
    // The two polynomials, on each side of t = m/2 + 1 = 20.
    const struct {
        int m;
        double c0;
    } cases[] = {{10, 0.354993}, {37, 0.235813}, {38, 0.233177}, {60, 0.194280}};
    // By hand from the polynomials (no peer has them).
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m);
        EXPECT_NEAR(cusumOfSquaresCriticalValue(c.m), c.c0, 5e-7);
    }
}

TEST_F(RecursiveTests, MissingResidualKeepsTheSumsAndMovesTheBounds)
{
    const double na = naValue;
    const std::vector<double> w = {1, na, 2, -1, 0.5};
    // sd of 1, 2, -1, 0.5 with divisor 3; a = 0.948 sqrt(5).
    const double mean = 2.5 / 4;
    const double sd = std::sqrt(((1 - mean) * (1 - mean) + (2 - mean) * (2 - mean) +
                                 (-1 - mean) * (-1 - mean) + (0.5 - mean) * (0.5 - mean)) /
                                3);
    const double a = 0.948 * std::sqrt(5.0);
    const RecursiveGraphColumns cusum = cusumColumns(w);
    const double expectedW[] = {1 / sd, na, 3 / sd, 2 / sd, 2.5 / sd};
    for (std::size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(i);
        if (isNA(expectedW[i])) {
            for (const auto &column : cusum.columns)
                EXPECT_TRUE(isNA(column[i]));
            continue;
        }
        EXPECT_NEAR(cusum.columns[0][i], expectedW[i], 1e-14);
        EXPECT_NEAR(cusum.columns[2][i], a + i * a / 2, 1e-14);
    }
    // Squares: 1, 5, 6, 6.25 of 6.25; the expected line counts the residuals seen.
    const RecursiveGraphColumns squares = cusumOfSquaresColumns(w);
    const double c0 = cusumOfSquaresCriticalValue(5);
    const double expectedS[] = {1 / 6.25, na, 5 / 6.25, 6 / 6.25, 1};
    const double expectedLine[] = {0.2, na, 0.4, 0.6, 0.8};
    for (std::size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(i);
        if (isNA(expectedS[i])) {
            EXPECT_TRUE(isNA(squares.columns[0][i]) && isNA(squares.columns[1][i]));
            continue;
        }
        EXPECT_NEAR(squares.columns[0][i], expectedS[i], 1e-14);
        EXPECT_NEAR(squares.columns[2][i], expectedLine[i] + c0, 1e-14);
    }
}

TEST_F(RecursiveTests, ForecastTestsDrawOnlySmallProbabilities)
{
    // One-step: P(F(1, q) > w^2 / s^2) of the fit through the previous year; drawn at or below
    // 0.15.
    ASSERT_TRUE(rls("EQ0", {vstring("O")})) << errorMessageText().text();
    const RecordedGraph &one = graphRecorder().graphs().back();
    std::vector<double> expected = ref("onestep.p");
    std::vector<int> drawn;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (!isNA(one.values[0][i]))
            drawn.push_back(1963 + static_cast<int>(i));
        if (expected[i] > 0.15)
            expected[i] = naValue;
    }
    expectColumn(one.values[0], expected, 1e-10);
    EXPECT_EQ(drawn, (std::vector<int>{1971, 1981, 1990, 1996}));
    expectColumn(one.values[1], ref("rls.w"), 1e-10);
    EXPECT_EQ(one.names[0], "One-Step Probability");
    EXPECT_EQ(one.names[1], "Recursive Residuals");
    // Symbols without a line on the inverted left axis from 0 to 0.15; the rest on the right.
    ASSERT_EQ(one.styles.size(), 4u);
    EXPECT_EQ(one.styles[0].linePattern, 128);
    EXPECT_EQ(one.styles[0].symbol, 0);
    EXPECT_EQ(one.styles[0].width, 0.75);
    EXPECT_FALSE(one.styles[0].rightAxis);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(one.styles[static_cast<std::size_t>(i)].rightAxis) << i;
    EXPECT_EQ(one.axes[0].scale, 1);
    EXPECT_TRUE(one.axes[0].invert);
    EXPECT_EQ(one.axes[0].rangeMode, 2);
    EXPECT_EQ(one.axes[0].low, 0);
    EXPECT_EQ(one.axes[0].high, 0.15);
    EXPECT_EQ(one.axes[1].scale, 1);
    EXPECT_FALSE(one.axes[1].invert);
    EXPECT_TRUE(one.axes[1].zeroLine);
    EXPECT_EQ(one.dualScaleCrossing, 0);
}

TEST_F(RecursiveTests, ForecastTestsOfAShiftedSeries)
{
    // ys jumps by 0.6 from 1991: both tests reject; the N-step test has nothing at 2000 and the
    // one-step test nothing at 1963.
    ASSERT_EQ(run("SERIES YS = Y + 0.6*(TT > 30)"), 0);
    ASSERT_EQ(run("EQUATION EQS.LS YS C X"), 0) << errorMessageText().text();
    const struct {
        const char *letter;
        const char *reference;
    } cases[] = {{"O", "shift.onestep.p"}, {"N", "shift.nstep.p"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.letter);
        ASSERT_TRUE(rls("EQS", {vstring(c.letter)})) << errorMessageText().text();
        std::vector<double> expected = ref(c.reference);
        for (double &p : expected)
            if (p > 0.15)
                p = naValue;
        expectColumn(graphRecorder().graphs().back().values[0], expected, 1e-9);
    }
    EXPECT_EQ(graphRecorder().graphs().back().names[0], "N-Step Probability");
    EXPECT_TRUE(isNA(graphRecorder().graphs().back().values[0].back()));
    EXPECT_TRUE(isNA(graphRecorder().graphs().front().values[0].front()));
}

TEST_F(RecursiveTests, CoefficientsAndTheirStandardErrorsAreKept)
{
    setC(1, 7);
    ASSERT_TRUE(rls("EQ0", {vstring("C"), vstring("S")})) << errorMessageText().text();
    EXPECT_EQ(coefficientC(1), 7);
    for (int j = 1; j <= 2; ++j) {
        SCOPED_TRACE(j);
        const std::string name = "R_C" + std::to_string(j);
        const std::vector<double> b = seriesValues(name.c_str());
        const std::vector<double> se = seriesValues((name + "SE").c_str());
        ASSERT_EQ(b.size(), 40u);
        ASSERT_EQ(se.size(), 40u);
        EXPECT_TRUE(isNA(b[1]) && isNA(se[1]));
        expectColumn(std::vector<double>(b.begin() + first1963, b.end()),
                     ref("rls.b" + std::to_string(j)), 1e-10);
        expectColumn(std::vector<double>(se.begin() + first1963, se.end()),
                     ref("rls.se" + std::to_string(j)), 1e-10);
        EXPECT_NEAR(b[39], ref("eq0.b")[static_cast<std::size_t>(j - 1)], 1e-12);
    }
    // The default display list names both: a multiple graph of two, legends by name. With
    // T - k = 38 the skip is min(trunc(2 + 1.9 + 1.23), 4 + 1, 100, 37) = 5: from 1968.
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_TRUE(graphs[0].multiple);
    EXPECT_EQ(graphs[0].arrangedColumns, -1);
    EXPECT_EQ(graphs[1].parent, 0);
    EXPECT_EQ(graphs[1].first, first1963 + 5);
    EXPECT_EQ(graphs[1].legends.back(),
              (std::pair<int, vstring>{0, vstring("Recursive C(1) Estimates")}));
    EXPECT_EQ(graphs[2].legends.back(),
              (std::pair<int, vstring>{0, vstring("Recursive C(2) Estimates")}));
    EXPECT_FALSE(graphs[2].axes[0].zeroLine);
    EXPECT_NEAR(graphs[2].values[1].back(), ref("eq0.b")[1] - 2 * ref("rls.se2").back(), 1e-12);
}

TEST_F(RecursiveTests, DisplayListAndSkipRule)
{
    // T = 23, k = 3: m = 20, L = trunc(2 + 1 + 0.894) = 3, skip min(3, 6, 100, 19) = 3 after
    // the first recursive year 1964: the graphs start in 1967.
    ASSERT_EQ(run("SERIES Z = @COS(TT)"), 0);
    ASSERT_EQ(run("SMPL 1961 1983"), 0);
    ASSERT_EQ(run("EQUATION EQ3.LS Y C X Z"), 0) << errorMessageText().text();
    ASSERT_EQ(run("SMPL @ALL"), 0);
    ASSERT_TRUE(rls("EQ3", {vstring("C")}, "c(2) q c(3)")) << errorMessageText().text();
    std::vector<RecordedGraph> graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 3u);
    EXPECT_TRUE(graphs[0].multiple);
    EXPECT_EQ(graphs[1].first, 6);
    EXPECT_EQ(graphs[1].last, 22);
    EXPECT_EQ(graphs[1].legends.back().second, "Recursive C(2) Estimates");
    EXPECT_EQ(graphs[2].legends.back().second, "Recursive C(3) Estimates");
    // One name: a single graph; no name of the equation: no graph and no error.
    graphRecorder().clear();
    ASSERT_TRUE(rls("EQ3", {vstring("C")}, "c(3)")) << errorMessageText().text();
    ASSERT_EQ(graphRecorder().graphs().size(), 1u);
    EXPECT_FALSE(graphRecorder().graphs()[0].multiple);
    EXPECT_EQ(graphRecorder().graphs()[0].parent, -1);
    // A list far longer than a dialog's field is read whole: the name after 2000 characters.
    graphRecorder().clear();
    std::string longList;
    while (longList.size() < 2000)
        longList += "unknown ";
    longList += "c(3)";
    ASSERT_TRUE(rls("EQ3", {vstring("C")}, longList.c_str())) << errorMessageText().text();
    ASSERT_EQ(graphRecorder().graphs().size(), 2u);
    EXPECT_EQ(graphRecorder().graphs()[1].legends.back().second, "Recursive C(3) Estimates");
    graphRecorder().clear();
    ASSERT_TRUE(rls("EQ3", {vstring("C")}, "q")) << errorMessageText().text();
    ASSERT_TRUE(rls("EQ3", {vstring("C")}, "q c(9)")) << errorMessageText().text();
    EXPECT_TRUE(graphRecorder().graphs().empty());
}

TEST_F(RecursiveTests, RankDeficientStartGrowsTheWindow)
{
    // Z is 0 over 1961-1965: the first window of full rank is 1961-1966, its residuals count.
    ASSERT_EQ(run("SERIES Z = @COS(TT)*(TT > 5)"), 0);
    ASSERT_EQ(run("EQUATION EQZ.LS Y C X Z"), 0) << errorMessageText().text();
    ASSERT_TRUE(rls("EQZ", {vstring("R"), vstring("S")})) << errorMessageText().text();
    const std::vector<double> w = seriesValues("R_RES");
    const std::vector<double> s = seriesValues("R_RESSE");
    ASSERT_EQ(w.size(), 40u);
    for (int obs = 0; obs < 6; ++obs)
        EXPECT_TRUE(isNA(w[obs])) << obs;
    EXPECT_NEAR(w[6], ref("eqz.w_1967")[0], 1e-10);
    EXPECT_NEAR(w[39], ref("eqz.w_2000")[0], 1e-10);
    EXPECT_NEAR(s[39], ref("eqz.se_regression")[0], 1e-12);
    // A regressor zero throughout never reaches full rank.
    const std::vector<double> y = {1, 2, 4, 3, 5};
    const std::vector<double> x = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0};
    RecursiveEstimates estimates;
    EXPECT_FALSE(computeRecursiveLeastSquares(y, x, 2, false, estimates));
    EXPECT_EQ(errorCode(), errNearSingular);
    clearError();
}

TEST_F(RecursiveTests, LongleyEndsAtTheCertifiedEstimates)
{
    std::vector<double> y;
    std::vector<double> x;
    for (const auto &row : longley::data) {
        y.push_back(row[0]);
        x.push_back(1);
        for (int j = 1; j < 7; ++j)
            x.push_back(row[j]);
    }
    RecursiveEstimates estimates;
    ASSERT_TRUE(computeRecursiveLeastSquares(y, x, 7, true, estimates))
        << errorMessageText().text();
    for (std::size_t j = 0; j < 7; ++j) {
        SCOPED_TRACE(j);
        const double b = estimates.coefficients[15 * 7 + j];
        const double se = estimates.coefficientSEs[15 * 7 + j];
        EXPECT_LT(std::abs(b - longley::certifiedBeta[j]),
                  1e-7 * std::abs(longley::certifiedBeta[j]));
        EXPECT_LT(std::abs(se - longley::certifiedSe[j]), 1e-7 * longley::certifiedSe[j]);
    }
    EXPECT_NEAR(estimates.lastStandardError, longley::certifiedResidualSd,
                1e-7 * longley::certifiedResidualSd);
}

TEST_F(RecursiveTests, NoLetterAsksOnTheDialog)
{
    platform::TestDriver driver;
    programState().commandInProgress = true;
    dialogState().dialogsAvailable = true;
    // Cancel: nothing. OK with the CUSUM button and the save box: its graph and R_RES.
    driver.scriptDialog("RLS").press(2);
    EXPECT_TRUE(rls("EQ0", {}));
    EXPECT_TRUE(graphRecorder().graphs().empty());
    driver.scriptDialog("RLS").check(830, false).check(831).check(839).press(1);
    EXPECT_TRUE(rls("EQ0", {})) << errorMessageText().text();
    // The coefficient button with the list the dialog fills in: both coefficients.
    driver.scriptDialog("RLS").check(830, false).check(835).press(1);
    EXPECT_TRUE(rls("EQ0", {})) << errorMessageText().text();
    programState().commandInProgress = false;
    const std::vector<RecordedGraph> &graphs = graphRecorder().graphs();
    ASSERT_EQ(graphs.size(), 4u);
    EXPECT_EQ(graphs[0].names[0], "CUSUM");
    expectColumn(graphs[0].values[0], ref("cusum.w"), 1e-9);
    EXPECT_EQ(seriesValues("R_RES").size(), 40u);
    EXPECT_TRUE(graphs[1].multiple);
    EXPECT_EQ(graphs[3].legends.back().second, "Recursive C(2) Estimates");
}

TEST_F(RecursiveTests, Errors)
{
    ASSERT_EQ(run("SERIES W = X(-1)"), 0);
    ASSERT_EQ(run("EQUATION EQT.TSLS Y C X @ C W"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQA.LS Y C X AR(1)"), 0) << errorMessageText().text();
    ASSERT_EQ(run("EQUATION EQN.LS Y = C(1) + C(2)*X*EXP(C(3)*TT/40)"), 0)
        << errorMessageText().text();
    for (const char *name : {"EQT", "EQA", "EQN"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(rls(name, {vstring("R")}));
        EXPECT_EQ(errorCode(), errRecursiveNeedsOls);
        clearError();
    }
    // No view letter where no dialog may open: 80, after the method's 402.
    programState().programRunning = true;
    for (const char *name : {"EQT", "EQA", "EQN"}) {
        EXPECT_FALSE(rls(name, {}));
        EXPECT_EQ(errorCode(), errRecursiveNeedsOls) << name;
        clearError();
    }
    for (const std::vector<vstring> &options :
         {std::vector<vstring>{}, std::vector<vstring>{vstring("S")},
          std::vector<vstring>{vstring("X")}}) {
        EXPECT_FALSE(rls("EQ0", options));
        EXPECT_EQ(errorCode(), errBatchMode);
        clearError();
    }
    programState().programRunning = false;
    EXPECT_TRUE(graphRecorder().graphs().empty());
    EXPECT_TRUE(seriesValues("R_RES").empty());
}

} // namespace
} // namespace zolvin
