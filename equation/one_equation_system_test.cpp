// one_equation_system_test.cpp: the GMM options, what an equation hands to its one-equation
// system and what it takes back, through a recording stand-in for the system layer.
#include "equation/one_equation_system.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_results.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/scalar.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

TEST(GmmOptions, ReadByFirstLetterTheLastOneWinning)
{
    struct Case {
        std::initializer_list<const char *> options;
        GmmOptions expected; // weighting, quadratic, prewhitening, mode, bandwidth
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0, -1}},
        {{"B=3"}, {0, 0, 0, 0, 3}},
        {{"B=-2"}, {0, 0, 0, 0, 0}},
        {{"B=+4"}, {0, 0, 0, 0, 4}},
        // Neither an integer nor A or V: fixed mode without a bandwidth.
        {{"B=NW"}, {0, 0, 0, 0, -1}},
        {{"B=2.5"}, {0, 0, 0, 0, -1}},
        {{"B"}, {0, 0, 0, 0, -1}},
        {{"B=A"}, {0, 0, 0, 1, -1}},
        {{"B=V"}, {0, 0, 0, 2, -1}},
        // A and V are compared exactly.
        {{"B=AV"}, {0, 0, 0, 0, -1}},
        // NW alone is an N option: prewhitening.
        {{"NW"}, {0, 0, 1, 0, -1}},
        {{"N", "Q", "W"}, {1, 1, 1, 0, -1}},
        {{"W=X", "QS"}, {1, 1, 0, 0, -1}},
        {{"B=A", "B=5"}, {0, 0, 0, 0, 5}},
        // Andrews after a fixed bandwidth changes the mode alone.
        {{"B=5", "B=V"}, {0, 0, 0, 2, 5}},
        {{"H", "M=100", "C=1E-6", ""}, {0, 0, 0, 0, -1}},
    };
    for (const Case &c : cases) {
        std::vector<vstring> options;
        std::string shown;
        for (const char *option : c.options) {
            options.emplace_back(option);
            shown += std::string(option) + " ";
        }
        SCOPED_TRACE(shown);
        EXPECT_EQ(parseGmmOptions(options), c.expected);
    }
}

// Stands in for the system layer: records what it was given, writes the
// scripted estimates into the equation's coefficients and hands back a
// diagonal covariance and a J-statistic, or fails with a scripted error.
class RecordingSystem final : public OneEquationSystemHook {
public:
    bool estimate(Equation &owner, const OneEquationSystem &system,
                  SystemEstimate &estimate) override
    {
        ++calls;
        lines.clear();
        for (const vstring &line : system.lines)
            lines.push_back(line.toStdString());
        sampleText = system.sampleText.toStdString();
        method = system.method;
        weightingIterations = system.weightingIterations;
        gmm = system.gmm;
        options.assign(system.options.begin(), system.options.end());
        if (failWith != 0) {
            setErrorCode(failWith);
            return false;
        }
        coef_list coefficients(*owner.coefficientNames);
        for (int i = 0; i < coefficients.count() && i < static_cast<int>(values.size()); ++i)
            *coefficients.elementAddress(i, 0) = values[static_cast<std::size_t>(i)];
        const int k = coefficients.count();
        estimate.covariance = std::make_unique<TriangularMatrix>(k);
        for (int i = 0; i < k; ++i)
            *estimate.covariance->elementAddress(i, i) = 0.01 * (i + 1);
        estimate.jStatistic = jStatistic;
        return true;
    }

    // The script.
    std::vector<double> values; // the estimates, C(1) ...
    double jStatistic = 0.0;
    int failWith = 0;
    // What the last call received.
    int calls = 0;
    std::vector<std::string> lines;
    std::string sampleText;
    std::optional<int> method;
    int weightingIterations = -1;
    GmmOptions gmm;
    std::vector<vstring> options;
};

// The value of a scalar member; -999 for anything else.
double scalarMember(Equation &equation, const char *member)
{
    ObjectRef ref = equation.evaluateDataMember(vstring(member));
    const auto *scalar = dynamic_cast<Scalar *>(ref.obj);
    const double value = scalar ? scalar->value() : -999.0;
    ref.release();
    return value;
}

// An undated workfile of 20 observations with the real engine and the
// recording system. Y = 2 + 3 X + E, E 0 at observations 1 .. 10 and 1 at
// 11 .. 20, so that at C(1) = 2 and C(2) = 3 the residuals are E itself.
class SystemSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
        installOneEquationSystemHook(&system_);
        for (const char *text :
             {"SERIES X = @TREND", "SERIES E = @TREND > 9", "SERIES Y = 2 + 3*X + E",
              "SERIES Z1 = @TREND^2", "SERIES Z2 = @COS(@TREND)", "SERIES Z3 = @SIN(@TREND)"})
            ASSERT_EQ(run(text), 0) << text;
    }
    void TearDown() override
    {
        installOneEquationSystemHook(nullptr);
        EquationSession::TearDown();
    }

    static double residAt(int obs)
    {
        const series *resid = currentWorkfile()->findSeries(vstring("RESID"), false, false);
        return resid ? *resid->elementAddress(0, obs) : -999.0;
    }

    RecordingSystem system_;
};

TEST_F(SystemSession, TheSystemReceivesTextSampleMethodAndOptions)
{
    struct Case {
        const char *command;
        std::vector<std::string> lines;
        std::optional<int> method;
        int weightingIterations;
        GmmOptions gmm; // weighting, quadratic, prewhitening, mode, bandwidth
    };
    const std::string listEquation = "Y = C(1) + C(2)*X";
    const std::string armaEquation = "Y = C(1) + C(2)*X + [AR(1)=C(3)]";
    const Case cases[] = {
        {"EQUATION E1.GMM(B=3) Y C X @ Z1 Z2", {"INST Z1 Z2", listEquation}, 6, 1, {0, 0, 0, 0, 3}},
        {"EQUATION E1.GMM(B=-2) Y C X @ Z1 Z2",
         {"INST Z1 Z2", listEquation},
         6,
         1,
         {0, 0, 0, 0, 0}},
        {"EQUATION E1.GMM(B=NW) Y C X @ Z1 Z2",
         {"INST Z1 Z2", listEquation},
         6,
         1,
         {0, 0, 0, 0, -1}},
        {"EQUATION E1.GMM(B=A) Y C X @ Z1 Z2",
         {"INST Z1 Z2", listEquation},
         6,
         1,
         {0, 0, 0, 1, -1}},
        {"EQUATION E1.GMM(B=V,W,Q) Y C X @ Z1 Z2",
         {"INST Z1 Z2", listEquation},
         6,
         1,
         {1, 1, 0, 2, -1}},
        {"EQUATION E1.GMM(NW) Y C X @ Z1 Z2", {"INST Z1 Z2", listEquation}, 6, 1, {0, 0, 1, 0, -1}},
        {"EQUATION E1.GMM Y = C(1) + C(2)*X @ C Z1",
         {"INST C Z1", listEquation},
         6,
         1,
         {0, 0, 0, 0, -1}},
        {"EQUATION E1.TSLS Y = C(1) + C(2)*X + [AR(1)=C(3)] @ Z1 Z2 Z3",
         {"INST Z1 Z2 Z3", armaEquation},
         3,
         0,
         {0, 0, 0, 0, -1}},
        {"EQUATION E1.LS Y = C(1) + C(2)*X + [AR(1)=C(3)]",
         {armaEquation},
         std::nullopt,
         0,
         {0, 0, 0, 0, -1}},
    };
    ASSERT_EQ(run("SMPL 2 19"), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        system_.values = {2.0, 3.0, 0.5};
        ASSERT_EQ(run(c.command), 0) << errorMessageText().text();
        EXPECT_EQ(system_.lines, c.lines);
        EXPECT_EQ(system_.sampleText, "2 19");
        EXPECT_EQ(system_.method, c.method);
        EXPECT_EQ(system_.weightingIterations, c.weightingIterations);
        EXPECT_EQ(system_.gmm, c.gmm);
        Equation *eq = equationNamed("E1");
        ASSERT_NE(eq, nullptr);
        // The estimation options are the equation's 20 option strings.
        ASSERT_EQ(system_.options.size(), 20u);
        EXPECT_TRUE(
            std::equal(system_.options.begin(), system_.options.end(), eq->options.begin()));
    }
}

TEST_F(SystemSession, GmmResultsTakeTheSystemsCovarianceAndJStatistic)
{
    system_.values = {2.0, 3.0};
    system_.jStatistic = 0.125;
    ASSERT_EQ(run("EQUATION E1.GMM Y C X @ Z1 Z2"), 0) << errorMessageText().text();
    Equation *eq = equationNamed("E1");
    ASSERT_NE(eq, nullptr);
    ASSERT_TRUE(eq->hasEstimates());
    EXPECT_EQ(scalarMember(*eq, "@JSTAT"), 0.125);
    ObjectRef covariance = eq->evaluateDataMember(vstring("@COEFCOV"));
    auto *matrix = dynamic_cast<TriangularMatrix *>(covariance.obj);
    ASSERT_NE(matrix, nullptr);
    // The system's covariance as it stands, not scaled by the S.E. of regression.
    EXPECT_EQ(*matrix->elementAddress(0, 0), 0.01);
    EXPECT_EQ(*matrix->elementAddress(1, 1), 0.02);
    EXPECT_EQ(*matrix->elementAddress(0, 1), 0.0);
    covariance.release();
    EXPECT_EQ(eq->results()->values(), (std::vector<double>{2.0, 3.0}));
    // The residuals at the estimates are E: ten zeros, then ten ones. By hand:
    // SSR 10, S.E. sqrt(10 / 18), mean of Y 2 + 3 * 9.5 + 0.5 = 31, one jump
    // in the residuals so Durbin-Watson 1 / 10; no log likelihood (GMM).
    EXPECT_EQ(residAt(9), 0.0);
    EXPECT_EQ(residAt(10), 1.0);
    EXPECT_EQ(scalarMember(*eq, "@SSR"), 10.0);
    EXPECT_DOUBLE_EQ(scalarMember(*eq, "@SE"), std::sqrt(10.0 / 18.0));
    EXPECT_DOUBLE_EQ(scalarMember(*eq, "@MEANDEP"), 31.0);
    EXPECT_DOUBLE_EQ(scalarMember(*eq, "@DW"), 0.1);
    EXPECT_EQ(scalarMember(*eq, "@REGOBS"), 20.0);
    EXPECT_TRUE(isNA(scalarMember(*eq, "@LOGL")));
    EXPECT_TRUE(isNA(scalarMember(*eq, "@F")));
}

TEST_F(SystemSession, ExplicitArEquationsFilterTheResidualsAndKeepTheirRoots)
{
    // AR(1) at 0.5: e(t) = E(t) - 0.5 E(t - 1) from observation 2 (the first
    // is the lag): zero at 2 .. 10, 1 at 11, 0.5 at 12 .. 20. By hand: SSR
    // 1 + 9 * 0.25 = 3.25 over n = 19, log likelihood
    // -19/2 (1 + ln 2 pi + ln(3.25 / 19)); the inverted AR root 0.5.
    system_.values = {2.0, 3.0, 0.5};
    ASSERT_EQ(run("EQUATION E1.LS Y = C(1) + C(2)*X + [AR(1)=C(3)]"), 0)
        << errorMessageText().text();
    Equation *eq = equationNamed("E1");
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(system_.calls, 1);
    EXPECT_TRUE(isNA(residAt(0)));
    EXPECT_EQ(residAt(9), 0.0);
    EXPECT_EQ(residAt(10), 1.0);
    EXPECT_EQ(residAt(19), 0.5);
    EXPECT_EQ(scalarMember(*eq, "@REGOBS"), 19.0);
    EXPECT_DOUBLE_EQ(scalarMember(*eq, "@SSR"), 3.25);
    const double logL = -9.5 * (1.0 + std::log(2.0 * std::numbers::pi) + std::log(3.25 / 19.0));
    EXPECT_NEAR(scalarMember(*eq, "@LOGL"), logL, 1e-12 * std::fabs(logL));
    EXPECT_TRUE(isNA(scalarMember(*eq, "@JSTAT")));
    const Matrix *roots = eq->results()->extraMatrix.get();
    ASSERT_NE(roots, nullptr);
    EXPECT_DOUBLE_EQ(*roots->elementAddress(0, 0), 0.5);
    EXPECT_EQ(*roots->elementAddress(1, 0), 0.0);

    // Weighted by X + 1 (2 .. 20 over observations 2 .. 20, mean 11): the
    // weights multiply the filtered residuals. By hand: SSR 1 + 0.25 / 121 *
    // (12^2 + ... + 20^2) = 1 + 0.25 * 2364 / 121; unweighted SSR 3.25 as
    // above, and RESID the unweighted residuals.
    ASSERT_EQ(run("EQUATION E2.LS(W=X+1) Y = C(1) + C(2)*X + [AR(1)=C(3)]"), 0)
        << errorMessageText().text();
    Equation *weighted = equationNamed("E2");
    ASSERT_NE(weighted, nullptr);
    EXPECT_DOUBLE_EQ(scalarMember(*weighted, "@SSR"), 1.0 + 0.25 * 2364.0 / 121.0);
    const summary_stat *unweighted = weighted->results()->unweightedStatistics.get();
    ASSERT_NE(unweighted, nullptr);
    EXPECT_DOUBLE_EQ(unweighted->value(statSumSquaredResid), 3.25);
    EXPECT_EQ(residAt(19), 0.5);
}

TEST_F(SystemSession, RefusalsKeepTheEarlierResults)
{
    struct Case {
        const char *command;
        int systemError; // what the system answers, 0 when it is not reached
        int error;       // what the user sees
    };
    const Case cases[] = {
        // Three regressors against the constant alone.
        {"EQUATION E1.GMM Y C X Z1 @ C", 0, errInsufficientInstruments},
        {"EQUATION E1.TSLS Y = C(1) + C(2)*X + C(3)*Z1 + [AR(1)=C(4)] @ Z2", 0,
         errInsufficientInstruments},
        {"EQUATION E1.LS Y = C(1) + C(2)*X + [MA(1)=C(3)]", errArmaNotInSystems,
         errArmaNeedsRegressorList},
        {"EQUATION E1.LS Y = C(1) + C(2)*X + [SAR(4)=C(3)]", errArmaNotInSystems,
         errArmaNeedsRegressorList},
        {"EQUATION E1.GMM Y C X @ Z1 Z2", errNearSingular, errNearSingular},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        system_ = RecordingSystem();
        system_.values = {2.0, 3.0};
        ASSERT_EQ(run("EQUATION E1.GMM Y C X @ Z1 Z2"), 0) << errorMessageText().text();
        const EqEstimates *earlier = equationNamed("E1")->results();
        system_.failWith = c.systemError;
        system_.calls = 0;
        EXPECT_EQ(run(c.command), c.error);
        EXPECT_EQ(system_.calls, c.systemError != 0 ? 1 : 0);
        EXPECT_EQ(equationNamed("E1")->results(), earlier);
        EXPECT_EQ(coefficientC(2), 3.0);
    }
}

TEST_F(SystemSession, WithoutASystemLayerTheRoadIsNotAvailable)
{
    installOneEquationSystemHook(nullptr);
    EXPECT_EQ(run("GMM Y C X @ Z1 Z2"), errNotAvailable);
    EXPECT_EQ(run("LS Y = C(1) + C(2)*X + [MA(1)=C(3)]"), errNotAvailable);
    // The order condition is checked before the system is asked.
    EXPECT_EQ(run("GMM Y C X Z1 @ C"), errInsufficientInstruments);
}

} // namespace
} // namespace zolvin::equation_testing
