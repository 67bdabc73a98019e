// Tests of the engine's linear least squares and two-stage least squares: the estimation commands
// over workfile series against R's figures (least_squares_reference.R), the edge cases of the data and the
// options, and the results they leave in the equation, C and RESID.
#include "equation/estimation_engine.h"

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimator_types.h"
#include "equation/reference_values_test_support_internal.h"
#include "series/series.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The reference file: a name and its numbers per line.
const std::map<std::string, std::vector<double>> &reference()
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/least_squares_reference.txt");
    return values;
}

class LinearSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
    }

    // A series of the values from the first observation on, NA at skip (-1: none).
    static void fillSeries(const char *name, const std::vector<double> &values, int skip = -1)
    {
        ASSERT_EQ(run(("SERIES " + std::string(name)).c_str()), 0) << name;
        series *s = currentWorkfile()->findSeries(vstring(name), false, false);
        ASSERT_NE(s, nullptr);
        int obs = 0;
        for (const double value : values) {
            if (obs == skip)
                *s->elementAddress(0, obs++) = naValue;
            *s->elementAddress(0, obs++) = value;
        }
    }
    // Y X1 X2 Z1 Z2 W of the reference data in a new workfile of n observations.
    static void loadReferenceData(int n, int skip)
    {
        ASSERT_EQ(run(("CREATE U " + std::to_string(n)).c_str()), 0);
        for (const char *name : {"y", "x1", "x2", "z1", "z2", "w"}) {
            std::string upper(name);
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            fillSeries(upper.c_str(), reference().at("data_" + std::string(name)), skip);
        }
    }
    static series *seriesNamed(const char *name)
    {
        return currentWorkfile()->findSeries(vstring(name), false, false);
    }
    static double value(const char *name, int obs)
    {
        return *seriesNamed(name)->elementAddress(0, obs);
    }
    static double standardError(const Equation &eq, int i)
    {
        return std::sqrt(*eq.results()->covariance->elementAddress(i, i));
    }
};

// The reference statistics' names against their positions.
const std::map<std::string, int> statisticNames{{"ssr", statSumSquaredResid},
                                                {"se_regression", statRegressionSe},
                                                {"mean", statMeanDependent},
                                                {"sd", statSdDependent},
                                                {"r2", statR2},
                                                {"adjusted_r2", statAdjustedR2},
                                                {"dw", statDurbinWatson},
                                                {"f", statF},
                                                {"f_probability", statProbF},
                                                {"logl", statLogLikelihood},
                                                {"aic", statAkaike},
                                                {"sc", statSchwarz}};

// The engine's weights have mean 1 where the reference takes W as it is:
// with m the mean of W, a weighted first pass has its mean and S.D. of w y
// divided by m, SSR by m^2, S.E. by m, log likelihood raised by n ln m and
// both criteria lowered by 2 ln m; everything else is free of the scale.
double rescaled(const std::string &statistic, double expected, double m, int n)
{
    if (statistic == "mean" || statistic == "sd" || statistic == "se_regression")
        return expected / m;
    if (statistic == "ssr")
        return expected / (m * m);
    if (statistic == "logl")
        return expected + n * std::log(m);
    if (statistic == "aic" || statistic == "sc")
        return expected - 2.0 * std::log(m);
    return expected;
}

TEST_F(LinearSession, EstimationCommandsMatchTheReferenceValues)
{
    struct Case {
        const char *name;
        const char *command;
        bool withGap; // one observation missing inside the sample
    };
    const Case cases[] = {
        {"ls", "EQUATION E1.LS Y C X1 X2", false},
        {"ls_white", "EQUATION E1.LS(H) Y C X1 X2", false},
        {"ls_neweywest", "EQUATION E1.LS(N) Y C X1 X2", false},
        {"ls_gap_neweywest", "EQUATION E1.LS(N) Y C X1 X2", true},
        {"ls_noc", "EQUATION E1.LS Y X1 X2", false},
        {"wls", "EQUATION E1.LS(W=W) Y C X1 X2", false},
        {"wls_white", "EQUATION E1.LS(W=W,H) Y C X1 X2", false},
        {"tsls", "EQUATION E1.TSLS Y C X1 X2 @ Z1 Z2 X2", false},
        {"tsls_white", "EQUATION E1.TSLS(H) Y C X1 X2 @ Z1 Z2 X2", false},
        {"wtsls", "EQUATION E1.TSLS(W=W) Y C X1 X2 @ Z1 Z2 X2", false},
    };
    const std::vector<double> &w = reference().at("data_w");
    double m = 0.0;
    for (const double v : w)
        m += v;
    m /= static_cast<double>(w.size());
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const std::string name(test.name);
        const bool weighted = name.find("w") == 0;
        loadReferenceData(test.withGap ? 21 : 20, test.withGap ? 8 : -1);
        ASSERT_EQ(run(test.command), 0) << errorMessageText().text();
        const Equation *eq = equationNamed("E1");
        ASSERT_TRUE(eq && eq->hasEstimates() && eq->results());
        const std::vector<double> &b = reference().at(name + ".coefficients");
        const std::vector<double> &se = reference().at(name + ".se");
        ASSERT_EQ(eq->results()->coefficientCount(), static_cast<int>(b.size()));
        for (int j = 0; j < static_cast<int>(b.size()); ++j) {
            EXPECT_NEAR(eq->results()->values()[j], b[j], 1e-10 * std::fabs(b[j])) << "b" << j;
            EXPECT_NEAR(standardError(*eq, j), se[j], 1e-10 * se[j]) << "se" << j;
            // C(j) holds the estimate.
            EXPECT_EQ(coefficientC(j + 1), eq->results()->values()[j]);
        }
        for (const char *part : {"stats", "unweighted"}) {
            const bool primary = std::string(part) == "stats";
            if (!primary && !weighted)
                continue;
            const summary_stat &stats =
                primary ? *eq->results()->statistics : *eq->results()->unweightedStatistics;
            for (const auto &[statistic, index] : statisticNames) {
                SCOPED_TRACE(std::string(part) + "." + statistic);
                const auto found = reference().find(name + "." + part + "." + statistic);
                if (found == reference().end()) {
                    EXPECT_TRUE(isNA(stats.value(index)));
                    continue;
                }
                const double expected = primary && weighted
                                            ? rescaled(statistic, found->second.at(0), m, 20)
                                            : found->second.at(0);
                EXPECT_NEAR(stats.value(index), expected, 1e-10 * std::fabs(expected));
            }
        }
        EXPECT_EQ(eq->results()->statistics->value(statObservations), 20);
        // RESID holds the unweighted residuals y - Xb, NA at the gap.
        const std::vector<double> &y = reference().at("data_y");
        const int k = static_cast<int>(b.size());
        for (int row = 0; row < 20; ++row) {
            const int obs = test.withGap && row >= 8 ? row + 1 : row;
            double fit = 0.0;
            const char *names[] = {"C", "X1", "X2"};
            const int first = name == "ls_noc" ? 1 : 0;
            for (int j = 0; j < k; ++j)
                fit += eq->results()->values()[j] *
                       (first + j == 0 ? 1.0 : value(names[first + j], obs));
            EXPECT_NEAR(value("RESID", obs), y[row] - fit, 1e-12 * std::fabs(y[row])) << obs;
        }
        if (test.withGap)
            EXPECT_TRUE(isNA(value("RESID", 8)));
    }
}

// RESID after estimations over part of the range, one run of observations
// each: the residuals there, NA before and after, whatever RESID held before.
TEST_F(LinearSession, ResidualsOfARunLeaveTheRestOfRESIDNA)
{
    loadReferenceData(20, -1);
    ASSERT_EQ(run("LS Y C X1 X2"), 0);
    const std::pair<const char *, int> cases[] = {
        {"SMPL 4 15", 3}, // observations 3 .. 14
        {"SMPL 1 20", 1}, // with X1(-1) the run starts at observation 1
    };
    const std::vector<double> &y = reference().at("data_y");
    for (const auto &[sampleCommand, first] : cases) {
        SCOPED_TRACE(sampleCommand);
        ASSERT_EQ(run(sampleCommand), 0);
        const bool lagged = first == 1;
        ASSERT_EQ(run(lagged ? "EQUATION E1.LS Y C X1(-1) X2" : "EQUATION E1.LS Y C X1 X2"), 0)
            << errorMessageText().text();
        const int last = lagged ? 19 : 14;
        const std::vector<double> &b = equationNamed("E1")->results()->values();
        for (int obs = 0; obs < 20; ++obs) {
            if (obs < first || obs > last) {
                EXPECT_TRUE(isNA(value("RESID", obs))) << obs;
                continue;
            }
            const double fit =
                b[0] + b[1] * value("X1", lagged ? obs - 1 : obs) + b[2] * value("X2", obs);
            EXPECT_NEAR(value("RESID", obs), y[obs] - fit, 1e-12 * std::fabs(y[obs])) << obs;
        }
    }
}

TEST_F(LinearSession, CovarianceNotesAndLagTruncation)
{
    ASSERT_EQ(run("CREATE U 1000"), 0);
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES Y = 1 + 0.5*X + @SIN(X)"), 0);
    const std::pair<const char *, const char *> cases[] = {
        {"EQUATION E1.LS(N) Y C X", "(lag truncation=6)"},
        {"SMPL 1 100", nullptr},
        {"EQUATION E1.LS(N) Y C X", "(lag truncation=4)"},
        {"SMPL 1 99", nullptr},
        {"EQUATION E1.LS(N) Y C X", "(lag truncation=3)"},
        {"EQUATION E1.LS(H) Y C X", "White Heteroskedasticity-Consistent Standard Errors"},
    };
    for (const auto &[text, note] : cases) {
        SCOPED_TRACE(text);
        ASSERT_EQ(run(text), 0) << errorMessageText().text();
        if (!note)
            continue;
        const EqEstimates &results = *equationNamed("E1")->results();
        ASSERT_EQ(results.noteCount, 4);
        EXPECT_NE(results.notes[3].toStdString().find(note), std::string::npos)
            << results.notes[3].toStdString();
    }
    ASSERT_EQ(run("EQUATION E2.LS(W=X+1) Y C X"), 0);
    EXPECT_EQ(equationNamed("E2")->results()->notes[3].toStdString(), "Weighting series: X+1");
}

TEST_F(LinearSession, EdgeCasesOfTheLinearEstimators)
{
    loadReferenceData(20, -1);
    ASSERT_EQ(run("SERIES X1COPY = X1"), 0);
    ASSERT_EQ(run("SERIES ONE = 1"), 0);
    // Two identical regressors are near singular; one instrument for three
    // regressors violates the order condition.
    EXPECT_EQ(run("EQUATION E1.LS Y C X1 X1COPY"), errNearSingular);
    EXPECT_EQ(run("EQUATION E1.TSLS Y C X1 X2 @ Z1"), 76);
    clearError();

    ASSERT_EQ(run("EQUATION LSX.LS Y C X1"), 0);
    const Equation &ls = *equationNamed("LSX");
    // TSLS with X1 as its own instrument (C appended) is LS; weights all 1
    // give the unweighted fit.
    for (const char *text :
         {"EQUATION OTHER.TSLS Y C X1 @ X1", "EQUATION OTHER.LS(W=ONE) Y C X1"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(run(text), 0) << errorMessageText().text();
        const Equation &other = *equationNamed("OTHER");
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(other.results()->values()[j], ls.results()->values()[j], 1e-12);
            EXPECT_NEAR(standardError(other, j), standardError(ls, j), 1e-12);
        }
        for (const int index : {statR2, statSumSquaredResid, statRegressionSe, statF})
            EXPECT_NEAR(other.results()->statistics->value(index),
                        ls.results()->statistics->value(index), 1e-12)
                << index;
    }

    // As many observations as coefficients: the ordinary covariance
    // estimates, leaving the S.E. of regression and the standard errors NA;
    // White and Newey-West are refused by the counts (error 29) and no
    // equation is made.
    ASSERT_EQ(run("SMPL 1 2"), 0);
    ASSERT_EQ(run("EQUATION EXACT.LS Y C X1"), 0) << errorMessageText().text();
    EXPECT_TRUE(isNA(equationNamed("EXACT")->results()->statistics->value(statRegressionSe)));
    EXPECT_EQ(equationNamed("EXACT")->results()->statistics->value(statObservations), 2);
    EXPECT_TRUE(isNA(standardError(*equationNamed("EXACT"), 1)));
    for (const char *text : {"EQUATION ROBUST.LS(H) Y C X1", "EQUATION ROBUST.LS(N) Y C X1",
                             "EQUATION ROBUST.TSLS(H) Y C X1 @ X1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(run(text), errInsufficientObservations);
        EXPECT_EQ(equationNamed("ROBUST"), nullptr);
    }
}

TEST_F(LinearSession, DroppingEstimatorLeavesOutTheSecondCopy)
{
    loadReferenceData(20, -1);
    ASSERT_EQ(run("SERIES X1COPY = X1"), 0);
    ASSERT_EQ(run("EQUATION LSX.LS Y C X1 X2"), 0);
    Equation eq;
    eq.setDroppingCollinear();
    eq.specification = vstring("Y C X1 X1COPY X2");
    eq.sampleText = vstring("1 20");
    ASSERT_TRUE(eq.estimate(nullptr, false)) << errorMessageText().text();
    EXPECT_EQ(eq.estimatorType(), EstimatorKind::leastSquares);
    EXPECT_EQ(eq.coefficientNames->toStdString(), "C(1) C(2) C(3) ");
    EXPECT_EQ(eq.coefficientLabels->toStdString(), "C X1 X2 ");
    const Equation &ls = *equationNamed("LSX");
    ASSERT_EQ(eq.results()->coefficientCount(), 3);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(eq.results()->values()[j], ls.results()->values()[j],
                    1e-12 * std::fabs(ls.results()->values()[j]));
        EXPECT_NEAR(standardError(eq, j), standardError(ls, j), 1e-12);
    }
}

TEST_F(LinearSession, FailedEstimationKeepsThePreviousResults)
{
    loadReferenceData(20, -1);
    ASSERT_EQ(run("SERIES X1COPY = X1"), 0);
    ASSERT_EQ(run("EQUATION E1.LS Y C X1"), 0);
    const double before = equationNamed("E1")->results()->values()[1];
    EXPECT_EQ(run("DO_ E1.LS Y C X1 X1COPY"), errNearSingular);
    clearError();
    const Equation *eq = equationNamed("E1");
    ASSERT_TRUE(eq->hasEstimates());
    EXPECT_EQ(eq->results()->values()[1], before);
    // ARMA terms reach their own estimator.
    EXPECT_EQ(run("EQUATION E2.LS Y C X1 AR(1)"), 0) << errorMessageText().text();
}

TEST_F(LinearSession, ProcedureTypedInLowerCaseReestimatesLikeTheCommand)
{
    // e1.ls y c x1 x2 on an existing equation reads c as the constant, as
    // the bare command and the EQUATION declaration do.
    loadReferenceData(20, -1);
    ASSERT_EQ(run("EQUATION E1.LS Y C X1"), 0);
    ASSERT_EQ(run("EQUATION E2.LS Y C X1 X2"), 0);
    ASSERT_EQ(run("DO_ E1.LS y c x1 x2"), 0) << errorMessageText().text();
    const Equation &e1 = *equationNamed("E1");
    const Equation &e2 = *equationNamed("E2");
    ASSERT_EQ(e1.results()->values(), e2.results()->values());
    EXPECT_EQ(e1.specification, "Y C X1 X2");
    ASSERT_EQ(run("DO_ E1.TSLS y c x1 @ c z1 z2"), 0) << errorMessageText().text();
    EXPECT_EQ(equationNamed("E1")->results()->coefficientCount(), 2);
}

TEST_F(LinearSession, ResidualsOfTheEstimatesFillASeries)
{
    loadReferenceData(20, -1);
    ASSERT_EQ(run("EQUATION E1.LS(W=W) Y C X1 X2"), 0);
    Equation &eq = *equationNamed("E1");
    EquationEngine engine(eq, true, false, 0);
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(run("SERIES R2"), 0);
    series &target = *seriesNamed("R2");
    const double ssr = engine.fillResiduals(target, false);
    EXPECT_NEAR(ssr, eq.results()->unweightedStatistics->value(statSumSquaredResid), 1e-10 * ssr);
    for (int obs = 0; obs < 20; ++obs)
        EXPECT_NEAR(*target.elementAddress(0, obs), value("RESID", obs), 1e-12);
    const double weightedSsr = engine.fillResiduals(target, true);
    EXPECT_NEAR(weightedSsr, eq.results()->statistics->value(statSumSquaredResid),
                1e-10 * weightedSsr);

    // The residual services: new series of the residuals (weighted when
    // standardized) and of Y, and the estimation sample.
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    bool standardized = true;
    ASSERT_TRUE(engine.makeResiduals(used, residuals, dependent, standardized));
    EXPECT_TRUE(standardized);
    ASSERT_TRUE(used && residuals && dependent);
    EXPECT_EQ(used->included(), 20);
    for (int obs = 0; obs < 20; ++obs) {
        EXPECT_NEAR(*residuals->elementAddress(0, obs), *target.elementAddress(0, obs), 1e-12);
        EXPECT_EQ(*dependent->elementAddress(0, obs), value("Y", obs));
    }
    // Without weights a standardized request is dropped.
    ASSERT_EQ(run("EQUATION E2.LS Y C X1 X2"), 0);
    EquationEngine plain(*equationNamed("E2"), true, false, 0);
    ASSERT_TRUE(plain.makeResiduals(used, residuals, dependent, standardized));
    EXPECT_FALSE(standardized);
    EXPECT_NEAR(*residuals->elementAddress(0, 3), value("RESID", 3), 1e-12);
}

// The sample lines of the results: observations dropped at the ends of the
// sample make it "(adjusted)" and end the last line in " after adjusting
// endpoints"; those dropped inside are counted as excluded. 20 observations,
// missing values of X where the case puts them.
TEST_F(LinearSession, SampleLinesTellTheEndsThatMoved)
{
    struct Case {
        std::vector<int> missing; // observations (from 1) where X is NA
        const char *weights;      // option text, empty: unweighted
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, "", {"Sample: 1 20", "Included observations: 20"}},
        {{1},
         "",
         {"Sample(adjusted): 2 20", "Included observations: 19 after adjusting endpoints"}},
        {{1, 20},
         "(W=Z)",
         {"Sample(adjusted): 2 19", "Included observations: 18 after adjusting endpoints",
          "Weighting series: Z"}},
        {{7}, "", {"Sample: 1 20", "Included observations: 19", "Excluded observations: 1"}},
        {{1, 7},
         "",
         {"Sample(adjusted): 2 20", "Included observations: 18",
          "Excluded observations: 1 after adjusting endpoints"}},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(run("SERIES X = @TREND * @TREND"), 0);
        ASSERT_EQ(run("SERIES Z = @TREND + 1"), 0);
        ASSERT_EQ(run("SERIES Y = 3 + X + Z * Z * Z"), 0);
        for (const int obs : c.missing)
            *seriesNamed("X")->elementAddress(0, obs - 1) = naValue;
        const std::string command = std::string("EQUATION EQ.LS") + c.weights + " Y C X Z";
        ASSERT_EQ(run(command.c_str()), 0) << command;
        const EqEstimates &results = *equationNamed("EQ")->results();
        std::vector<std::string> lines;
        for (int line = 0; line < results.noteCount; ++line)
            if (!results.notes[static_cast<std::size_t>(line)].isEmpty())
                lines.push_back(results.notes[static_cast<std::size_t>(line)].toStdString());
        EXPECT_EQ(lines, c.lines) << command;
    }
}

// A long sample of plain series leaves its test for missing values to the
// moment pass of the estimation: where a value is NA or infinite the
// estimation begins again on the sample without those observations. Each
// case, estimated by the command, must leave the bits of the same estimation
// on the road that removes the observations first (an engine made for other
// work than the command), and the sample lines that road writes.
TEST_F(LinearSession, LongSampleFindsMissingValuesInTheMomentPass)
{
    constexpr int n = 70000; // above the length whose test waits
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        std::vector<std::pair<int, double>> x; // (observation from 1, value) put into X
        std::vector<std::pair<int, double>> y; // the same for Y
        std::vector<std::string> lines;        // the sample lines
    };
    const Case cases[] = {
        {"no missing value", {}, {}, {"Sample: 1 70000", "Included observations: 70000"}},
        {"first and inside",
         {{1, naValue}, {35000, naValue}},
         {},
         {"Sample(adjusted): 2 70000", "Included observations: 69998",
          "Excluded observations: 1 after adjusting endpoints"}},
        {"dependent at the end, infinite regressor inside",
         {{12, infinity}},
         {{70000, naValue}, {69999, naValue}},
         {"Sample(adjusted): 1 69998", "Included observations: 69997",
          "Excluded observations: 1 after adjusting endpoints"}},
    };
    ASSERT_EQ(run(("CREATE U " + std::to_string(n)).c_str()), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run("SERIES X = @SIN(@TREND / 7)"), 0);
        ASSERT_EQ(run("SERIES Z = @TREND / 1000"), 0);
        ASSERT_EQ(run("SERIES Y = 3 + 2 * X - Z + @COS(@TREND)"), 0);
        for (const auto &[obs, v] : c.x)
            *seriesNamed("X")->elementAddress(0, obs - 1) = v;
        for (const auto &[obs, v] : c.y)
            *seriesNamed("Y")->elementAddress(0, obs - 1) = v;
        ASSERT_EQ(run("EQUATION EQ.LS Y C X Z"), 0) << errorMessageText().text();
        const EqEstimates &found = *equationNamed("EQ")->results();
        std::vector<std::string> lines;
        for (int line = 0; line < found.noteCount; ++line)
            if (!found.notes[static_cast<std::size_t>(line)].isEmpty())
                lines.push_back(found.notes[static_cast<std::size_t>(line)].toStdString());
        EXPECT_EQ(lines, c.lines);

        ASSERT_EQ(run("SERIES R2"), 0);
        EquationEngine engine(*equationNamed("EQ"), true, false, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        EstimationOutcome screened = engine.estimate(seriesNamed("R2"));
        ASSERT_TRUE(screened.results) << errorMessageText().text();
        EXPECT_EQ(screened.results->values(), found.values());
        for (int i = 0; i < summaryFixedCount; ++i) {
            const double a = screened.results->statistics->value(i);
            const double b = found.statistics->value(i);
            EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << "statistic " << i;
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j <= i; ++j)
                EXPECT_EQ(*screened.results->covariance->elementAddress(j, i),
                          *found.covariance->elementAddress(j, i));
        int differing = 0;
        for (int obs = 0; obs < n; ++obs) {
            const double a = value("R2", obs);
            const double b = value("RESID", obs);
            differing += !(a == b || (std::isnan(a) && std::isnan(b)));
        }
        EXPECT_EQ(differing, 0);
    }
}

// The moment pass's finding on a long sample ends as the screened road does:
// too few observations once the missing ones are out (29), and moments that
// overflow with no value missing (265), the test not repeated.
TEST_F(LinearSession, LongSampleMomentPassErrors)
{
    ASSERT_EQ(run("CREATE U 70000"), 0);
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES Y = 1 + @TREND"), 0);
    ASSERT_EQ(run("SMPL 2 @LAST"), 0);
    ASSERT_EQ(run("SERIES X = NA"), 0);
    ASSERT_EQ(run("SMPL @ALL"), 0);
    EXPECT_EQ(run("EQUATION E1.LS Y C X"), errInsufficientObservations);
    clearError();
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    *seriesNamed("X")->elementAddress(0, 500) = 1e200;
    EXPECT_EQ(run("EQUATION E2.LS Y C X"), errNaInMatrix);
    clearError();
}

} // namespace
} // namespace zolvin::equation_testing
