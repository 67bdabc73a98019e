// Tests of the ordered choice and count estimators on the 500-observation fixture against R
// (testdata/ordered_count_reference.R: ordinal::clm, glm, MASS::glm.nb, sandwich, numDeriv;
// estimates, covariance choices, likelihood statistics), their edge
// cases and their failures.
#include "equation/count_models.h"
#include "equation/ordered_choice.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// ordered_count_fixture.csv: the data, y y2 yc x1 x2.
const std::vector<double> &fixtureData(const std::string &name)
{
    static const std::map<std::string, std::vector<double>> columns =
        readFixtureColumns("equation/testdata/ordered_count_fixture.csv");
    static const std::vector<double> none;
    const auto found = columns.find(name);
    EXPECT_NE(found, columns.end()) << name;
    return found == columns.end() ? none : found->second;
}

// ordered_count_reference.txt: R's numbers (ordered_count_reference.R).
const std::vector<double> &referenceValues(const std::string &name)
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/ordered_count_reference.txt");
    static const std::vector<double> none;
    const auto found = values.find(name);
    EXPECT_NE(found, values.end()) << name;
    return found == values.end() ? none : found->second;
}

double reference(const std::string &name)
{
    const std::vector<double> &v = referenceValues(name);
    return v.empty() ? naValue : v[0];
}

// Agreement to 1e-6 relative (absolute below 1e-12, for elements near 0).
void expectRelativelyClose(double value, double expected, const std::string &what)
{
    EXPECT_NEAR(value, expected, 1e-6 * std::fabs(expected) + 1e-12) << what;
}

class OrderedCountSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
    }

    static series *seriesNamed(const char *name)
    {
        return currentWorkfile()->findSeries(vstring(name), false, false);
    }
    static void fillSeries(const char *name, const std::vector<double> &values)
    {
        ASSERT_EQ(run(("SERIES " + std::string(name)).c_str()), 0) << name;
        series *s = seriesNamed(name);
        ASSERT_NE(s, nullptr);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
    }
    // Y, Y2, YC, X1 and X2 of the fixture in a new workfile of 500 observations.
    static void loadFixture()
    {
        ASSERT_EQ(run("CREATE U 500"), 0);
        fillSeries("Y", fixtureData("y"));
        fillSeries("Y2", fixtureData("y2"));
        fillSeries("YC", fixtureData("yc"));
        fillSeries("X1", fixtureData("x1"));
        fillSeries("X2", fixtureData("x2"));
    }
    static int estimate(const std::string &command)
    {
        return run(("EQUATION EQ1." + command).c_str());
    }
    static const EqEstimates &results()
    {
        Equation *eq = equationNamed("EQ1");
        EXPECT_NE(eq, nullptr);
        EXPECT_NE(eq->results(), nullptr);
        return *eq->results();
    }
    static std::vector<std::string> notes()
    {
        std::vector<std::string> lines;
        const EqEstimates &r = results();
        for (int line = sampleNoteLines; line < r.noteCount; ++line)
            lines.push_back(r.notes[static_cast<std::size_t>(line)].toStdString());
        return lines;
    }
    static std::vector<std::pair<std::string, double>> extras()
    {
        std::vector<std::pair<std::string, double>> rows;
        const summary_stat &s = *results().statistics;
        for (int i = 0; i < s.extraCount(); ++i)
            if (!s.label(i).isEmpty())
                rows.emplace_back(s.label(i).toStdString(), s.value(summaryFixedCount + i));
        return rows;
    }
    static std::vector<std::string> extraLabels()
    {
        std::vector<std::string> labels;
        for (const auto &row : extras())
            labels.push_back(row.first);
        return labels;
    }
    // The estimates and the covariance against the reference's k x k matrix.
    static void expectEstimates(const std::string &model, const std::string &covariance)
    {
        const EqEstimates &r = results();
        const std::vector<double> &b = referenceValues(model + "_coefficients");
        const std::vector<double> &v = referenceValues(model + "_" + covariance);
        const std::size_t k = b.size();
        ASSERT_EQ(static_cast<std::size_t>(r.coefficientCount()), k);
        ASSERT_EQ(v.size(), k * k);
        for (std::size_t i = 0; i < k; ++i) {
            expectRelativelyClose(r.values()[i], b[i], "coefficient " + std::to_string(i + 1));
            for (std::size_t j = 0; j <= i; ++j)
                expectRelativelyClose(
                    *r.covariance->elementAddress(static_cast<int>(j), static_cast<int>(i)),
                    v[i * k + j],
                    "covariance " + std::to_string(i + 1) + "," + std::to_string(j + 1));
        }
    }
    // The likelihood rows (all six when the model has a test) against the reference.
    static void expectLikelihoodRows(const std::string &model, const std::string &df)
    {
        const summary_stat &s = *results().statistics;
        expectRelativelyClose(s.value(statLogLikelihood), reference(model + "_logl"), "logl");
        expectRelativelyClose(s.value(statAkaike), reference(model + "_aic"), "aic");
        expectRelativelyClose(s.value(statSchwarz), reference(model + "_sc"), "sc");
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Hannan-Quinn criter.", "hq"},        {"Restr. log likelihood", "restricted_logl"},
            {"Avg. log likelihood", "avg_logl"},   {"LR statistic (" + df + " df)", "lr"},
            {"LR index (Pseudo-R2)", "pseudo_r2"}, {"Probability(LR stat)", "lr_probability"}};
        const std::vector<std::pair<std::string, double>> rows = extras();
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].first, expected[i].first);
            expectRelativelyClose(rows[i].second, reference(model + "_" + expected[i].second),
                                  expected[i].first);
        }
    }
};

const std::string secondNote = "Covariance matrix computed using second derivatives";
const std::string firstNote = "Covariance matrix computed using first derivatives";
const std::string qmlNote = "QML (Huber/White) standard errors & covariance";

// Each distribution and covariance choice of the ordered model against the
// clm fit: estimates, covariance and the notes after the convergence line.
TEST_F(OrderedCountSession, OrderedEstimatesAndCovariancesAgreeWithTheReference)
{
    loadFixture();
    struct Case {
        const char *command;
        const char *model;
        const char *covariance;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"ORDERED(C=1E-10) Y X1 X2", "ordered_probit", "cov_hessian", {secondNote}},
        {"ORDERED(D=L,C=1E-10) Y X1 X2", "ordered_logit", "cov_hessian", {secondNote}},
        {"ORDERED(D=X,C=1E-10) Y X1 X2", "ordered_extreme", "cov_hessian", {secondNote}},
        // The limit points take the constant's place: C is dropped.
        {"ORDERED(D=L,C=1E-10) Y C X1 X2", "ordered_logit", "cov_hessian", {secondNote}},
        // The categories' values need not be consecutive.
        {"ORDERED(D=L,C=1E-10) Y2 X1 X2", "ordered_logit", "cov_hessian", {secondNote}},
        {"ORDERED(C=1E-10,H) Y X1 X2", "ordered_probit", "cov_sandwich", {qmlNote}},
        {"ORDERED(D=X,C=1E-10,H) Y X1 X2", "ordered_extreme", "cov_sandwich", {qmlNote}},
        {"ORDERED(C=1E-10,B) Y X1 X2", "ordered_probit", "cov_outer", {firstNote}},
        // G leaves the ordered covariance unscaled.
        {"ORDERED(D=L,C=1E-10,G) Y X1 X2", "ordered_logit", "cov_hessian", {secondNote}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(estimate(c.command), 0) << errorMessageText().text();
        expectEstimates(c.model, c.covariance);
        std::vector<std::string> lines = notes();
        ASSERT_GE(lines.size(), 2U);
        EXPECT_EQ(lines[0], "Number of ordered indicator values: 3");
        const bool outerProduct = std::string(c.command).find(",B)") != std::string::npos;
        EXPECT_TRUE(lines[1].rfind("Convergence achieved after ", 0) == 0 ||
                    (outerProduct && lines[1].rfind("Failure to improve Likelihood", 0) == 0))
            << lines[1];
        lines.erase(lines.begin(), lines.begin() + 2);
        EXPECT_EQ(lines, c.notes);
    }
    // The limit points are labelled by the values above them.
    EXPECT_EQ(equationNamed("EQ1")->varianceLabels->toStdString(), "Limit_1:C(3)Limit_2:C(4)");
    ASSERT_EQ(estimate("ORDERED(D=L,C=1E-10) Y2 X1 X2"), 0);
    EXPECT_EQ(equationNamed("EQ1")->varianceLabels->toStdString(), "Limit_3:C(3)Limit_7:C(4)");
}

// The statistics of each distribution: the likelihood rows with the test of
// the two slopes, no least-squares rows, and the generalized residuals in
// RESID with the status line's promise.
TEST_F(OrderedCountSession, OrderedStatisticsAndGeneralizedResiduals)
{
    loadFixture();
    const std::pair<const char *, const char *> models[] = {
        {"ORDERED(C=1E-10) Y X1 X2", "ordered_probit"},
        {"ORDERED(D=L,C=1E-10) Y X1 X2", "ordered_logit"},
        {"ORDERED(D=X,C=1E-10) Y X1 X2", "ordered_extreme"}};
    for (const auto &[command, model] : models) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        expectLikelihoodRows(model, "2");
        const summary_stat &s = *results().statistics;
        for (const int index : {statR2, statAdjustedR2, statRegressionSe, statSumSquaredResid,
                                statF, statProbF, statDurbinWatson})
            EXPECT_TRUE(isNA(s.value(index))) << index;
        EXPECT_EQ(s.value(statCoefficients), 4);
        EXPECT_EQ(s.value(statObservations), 500);
        const series *resid = seriesNamed("RESID");
        ASSERT_NE(resid, nullptr);
        double squares = 0.0;
        for (int t = 0; t < 500; ++t)
            squares += *resid->elementAddress(0, t) * *resid->elementAddress(0, t);
        expectRelativelyClose(squares, reference(std::string(model) + "_generalized_ssr"), "RESID");
        // A top-category observation has a positive generalized residual.
        for (int t = 0; t < 500; ++t)
            if (fixtureData("y")[static_cast<std::size_t>(t)] == 2.0) {
                EXPECT_GT(*resid->elementAddress(0, t), 0.0);
                break;
            }
    }
}

// Without regressors the estimates are the quantiles of the cumulative shares
// and there is no test; with one slope the test has 1 degree of freedom;
// S=0 starts the slopes at 0 and reaches the same estimates.
TEST_F(OrderedCountSession, OrderedEdgeCases)
{
    loadFixture();
    const std::vector<double> &n = referenceValues("ordered_counts"); // 192 125 183
    ASSERT_EQ(estimate("ORDERED(D=L,C=1E-10) Y"), 0) << errorMessageText().text();
    ASSERT_EQ(results().coefficientCount(), 2);
    expectRelativelyClose(results().values()[0], logisticQuantile(n[0] / 500.0), "Limit_1");
    expectRelativelyClose(results().values()[1], logisticQuantile((n[0] + n[1]) / 500.0),
                          "Limit_2");
    expectRelativelyClose(results().statistics->value(statLogLikelihood),
                          reference("ordered_restricted_logl"), "logl of the limits alone");
    EXPECT_EQ(extraLabels(),
              (std::vector<std::string>{"Hannan-Quinn criter.", "Avg. log likelihood"}));
    ASSERT_EQ(estimate("ORDERED(C=1E-10) Y C X1"), 0) << errorMessageText().text();
    EXPECT_EQ(results().coefficientCount(), 3);
    EXPECT_EQ(extraLabels()[3], "LR statistic (1 df)");
    ASSERT_EQ(estimate("ORDERED(S=0,C=1E-10) Y X1 X2"), 0) << errorMessageText().text();
    expectEstimates("ordered_probit", "cov_hessian");
    // Most values 0: the median is the lowest value, and a binary split there
    // would have no outcome 0; the split moves to the mid-range and the start works.
    ASSERT_EQ(run("SERIES YM = Y * (X1 > 0.3)"), 0);
    EXPECT_EQ(estimate("ORDERED YM X1 X2"), 0) << errorMessageText().text();
}

// The log likelihood of a three-row model by hand, and a trial whose limit
// points do not ascend refused by its value, with no error.
TEST(OrderedChoiceModel, LikelihoodByHandAndNonAscendingLimits)
{
    const std::vector<double> x = {-1.0, 0.5, 2.0};
    const std::vector<double> y = {1.0, 2.0, 3.0};
    double b[3] = {0.8, -0.2, 0.6}; // slope, g(1), g(2)
    OrderedChoiceData data;
    data.methodCode = methodOrderedLogistic;
    data.categoryCount = 3;
    data.category = {1, 2, 3};
    data.rows.dependent = y;
    data.rows.regressors = {x};
    data.rows.coefficients = {&b[0], &b[1], &b[2]};
    data.rows.rowCount = 3;
    OrderedChoiceModel model(std::move(data));
    // ln F(-0.2 + 0.8) + ln(F(0.6 - 0.4) - F(-0.2 - 0.4)) + ln(1 - F(0.6 - 1.6)), F logistic.
    const auto f = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
    const double expected = std::log(f(0.6)) + std::log(f(0.2) - f(-0.6)) + std::log(1.0 - f(-1.0));
    EXPECT_NEAR(model.logLikelihood(), expected, 1e-14);
    b[2] = b[1];
    EXPECT_EQ(model.logLikelihood(), -std::numeric_limits<double>::max());
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(model.firstNonAscendingLimit(), 1);
}

// The Poisson likelihood over 600 rows (three strips of 256 rows and a part)
// against y z - e^z - ln y! summed row by row with the C library's exp (to
// 1e-12), the same value again without a pass at the same coefficients, and
// the row error 612 names where e^z overflows: in the first, a middle and
// the last strip.
TEST(CountModel, PoissonStripsAgreeWithTheRowByRowLikelihood)
{
    constexpr int n = 600;
    std::vector<double> x(n);
    std::vector<double> y(n);
    for (int row = 0; row < n; ++row) {
        x[static_cast<std::size_t>(row)] = std::sin(0.37 * row) * 2.0;
        y[static_cast<std::size_t>(row)] = (row * 7) % 5;
    }
    const std::vector<double> ones(n, 1.0);
    const auto modelOf = [&](const std::vector<double> &regressor, double *b) {
        CountModelData data;
        data.methodCode = methodCountPoissonMl;
        data.rows.dependent = y;
        data.rows.regressors = {ones, regressor};
        data.rows.coefficients = {&b[0], &b[1]};
        data.rows.rowCount = n;
        return std::make_unique<CountModel>(std::move(data));
    };
    double b[2] = {0.4, 0.3};
    {
        const std::unique_ptr<CountModel> model = modelOf(x, b);
        long double expected = 0.0L;
        for (int row = 0; row < n; ++row) {
            const double z = 0.4 + 0.3 * x[static_cast<std::size_t>(row)];
            const double count = y[static_cast<std::size_t>(row)];
            expected += count * z - std::exp(z) - std::lgamma(count + 1.0);
        }
        const double first = model->logLikelihood();
        EXPECT_NEAR(first, static_cast<double>(expected), 1e-12 * std::fabs(first));
        EXPECT_EQ(model->logLikelihood(), first);
    }
    for (const int row : {0, 255, 256, 599}) {
        SCOPED_TRACE(row);
        std::vector<double> regressor = x;
        regressor[static_cast<std::size_t>(row)] = 3000.0; // e^(0.4 + 900) overflows
        const std::unique_ptr<CountModel> model = modelOf(regressor, b);
        EXPECT_TRUE(isNA(model->logLikelihood()));
        EXPECT_EQ(errorCode(), errNonPositiveLikelihood);
        EXPECT_EQ(errorDetail().toStdString(), std::to_string(row + 1));
        clearError();
    }
}

// The two models' failures and the iteration limit, one table.
TEST_F(OrderedCountSession, FailuresAndIterationLimit)
{
    loadFixture();
    // 618: user-supplied limit points that descend, before any iteration;
    // 612 at the screening: a negative count, named by its observation.
    ASSERT_EQ(run("SERIES YN = YC"), 0);
    *seriesNamed("YN")->elementAddress(0, 6) = -1.0;
    struct Failure {
        int method;
        const char *specification;
        const char *option;
        int error;
        const char *text;
    };
    const Failure failures[] = {
        {methodOrderedNormal, "Y X1 X2", "S", 618,
         "Parameter estimates for limit points are non-ascending -0.3"},
        {methodCountPoissonMl, "YN C X1 X2", "", 612,
         "Non-positive likelihood value for observation 7: count data must be non-negative"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.specification);
        setC(1, 0.5);
        setC(2, -0.4);
        setC(3, 0.2);
        setC(4, -0.3);
        Equation eq;
        eq.setMethod(f.method);
        eq.specification = vstring(f.specification);
        eq.sampleText = vstring("1 500");
        eq.options[0] = vstring(f.option);
        {
            EquationEngine engine(eq, true, true, 0);
            if (!errorPending())
                (void)engine.estimate(nullptr);
            EXPECT_EQ(errorCode(), f.error);
            EXPECT_NE(std::string(errorMessageText().text()).find(f.text), std::string::npos)
                << errorMessageText().text();
            clearError();
        }
        EXPECT_EQ(coefficientC(4), -0.3);
    }
    // The iteration limit keeps the estimates and says so.
    for (const char *command : {"COUNT(M=2) YC C X1 X2", "ORDERED(M=2) Y X1 X2"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        const std::vector<std::string> lines = notes();
        EXPECT_NE(
            std::find(lines.begin(), lines.end(), "Convergence not achieved after 2 iterations"),
            lines.end());
    }
}

// 641: the preliminary binary model has no maximum when X separates y >= 1.
TEST_F(OrderedCountSession, StartingValuesFailWhenTheBinaryModelIsSeparated)
{
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES Y = (X > 6) + (X > 13)"), 0);
    EXPECT_EQ(estimate("ORDERED Y X"), 641);
    // The same data with user-supplied starting values pass the start.
    setC(1, 0.1);
    setC(2, 0.5);
    setC(3, 1.5);
    EXPECT_NE(estimate("ORDERED(S,M=1) Y X"), 641);
}

// The binary fit that starts the ordered model runs on the estimation sample,
// not on the workfile's current one: over observations 1 to 20 alone XS is Y
// and separates any binary split of it, over the 500 it does not.
TEST_F(OrderedCountSession, StartingValuesComeFromTheEstimationSample)
{
    loadFixture();
    ASSERT_EQ(run("SERIES XS = X1"), 0);
    for (int t = 0; t < 20; ++t)
        *seriesNamed("XS")->elementAddress(0, t) = fixtureData("y")[static_cast<std::size_t>(t)];
    ASSERT_EQ(run("SMPL 1 20"), 0);
    Equation eq;
    eq.setMethod(methodOrderedNormal);
    eq.specification = vstring("Y XS X2");
    eq.sampleText = vstring("1 500");
    EquationEngine engine(eq, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const EstimationOutcome outcome = engine.estimate(nullptr);
    EXPECT_FALSE(errorPending()) << errorMessageText().text();
    ASSERT_NE(outcome.results, nullptr);
    EXPECT_EQ(outcome.results->statistics->value(statObservations), 500);
    clearError();
}

// Each count model and covariance choice against R's fit.
TEST_F(OrderedCountSession, CountEstimatesAndCovariancesAgreeWithTheReference)
{
    loadFixture();
    struct Case {
        const char *command;
        const char *model;
        const char *covariance;
        std::vector<std::string> notes; // after the convergence line
    };
    const std::string glm = "GLM Robust Standard Errors & Covariance";
    const auto factor = [](const char *model) {
        return "Variance factor estimate = " +
               formatNumber(reference(std::string(model) + "_glm_factor")).toStdString();
    };
    const Case cases[] = {
        {"COUNT(C=1E-10) YC C X1 X2", "count_poisson", "cov_hessian", {secondNote}},
        {"COUNT(C=1E-10,H) YC C X1 X2", "count_poisson", "cov_sandwich", {qmlNote}},
        {"COUNT(C=1E-10,G) YC C X1 X2",
         "count_poisson",
         "cov_glm",
         {glm, factor("count_poisson"), secondNote}},
        {"COUNT(C=1E-10,B) YC C X1 X2", "count_poisson", "cov_outer", {firstNote}},
        {"COUNT(D=B,C=1E-10) YC C X1 X2", "count_negbin", "cov_hessian", {secondNote}},
        // The negative binomial has no variance factor.
        {"COUNT(D=B,C=1E-10,G) YC C X1 X2", "count_negbin", "cov_hessian", {secondNote}},
        {"COUNT(D=B,C=1E-10,H) YC C X1 X2", "count_negbin", "cov_sandwich", {qmlNote}},
        {"COUNT(D=E,C=1E-10) YC C X1 X2", "count_exponential", "cov_sandwich", {qmlNote}},
        {"COUNT(D=E,C=1E-10,G) YC C X1 X2",
         "count_exponential",
         "cov_glm",
         {glm, factor("count_exponential"), secondNote}},
        {"COUNT(D=N,V=4,C=1E-10) YC C X1 X2", "count_normal4", "cov_sandwich", {qmlNote}},
        {"COUNT(D=B,V=2,C=1E-10) YC C X1 X2", "count_negbinfixed2", "cov_hessian", {secondNote}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(estimate(c.command), 0) << errorMessageText().text();
        expectEstimates(c.model, c.covariance);
        std::vector<std::string> lines = notes();
        const bool hasQmlNote = std::string(c.command).find("V=") != std::string::npos;
        if (hasQmlNote) {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front().rfind("QML parameter used in estimation: ", 0), 0U);
            lines.erase(lines.begin());
        }
        ASSERT_FALSE(lines.empty());
        const bool outerProduct = std::string(c.command).find(",B)") != std::string::npos;
        EXPECT_TRUE(lines.front().rfind("Convergence achieved after ", 0) == 0 ||
                    (outerProduct && lines.front().rfind("Failure to improve Likelihood", 0) == 0))
            << lines.front();
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.notes);
    }
    EXPECT_EQ(equationNamed("EQ1")->varianceLabels.value_or(vstring()).toStdString(), "");
    ASSERT_EQ(estimate("COUNT(D=B,C=1E-10) YC C X1 X2"), 0);
    EXPECT_EQ(equationNamed("EQ1")->varianceLabels->toStdString(), "SHAPE:C(4)");
}

// The statistics of each count model: the least-squares rows of y - mu, the
// likelihood rows with the test against the constant-only model (for the
// negative binomial the Poisson one, with 3 df), and RESID.
TEST_F(OrderedCountSession, CountStatisticsAgreeWithTheReference)
{
    loadFixture();
    const std::tuple<const char *, const char *, const char *> models[] = {
        {"COUNT(C=1E-10) YC C X1 X2", "count_poisson", "2"},
        {"COUNT(D=B,C=1E-10) YC C X1 X2", "count_negbin", "3"},
        {"COUNT(D=E,C=1E-10) YC C X1 X2", "count_exponential", "2"},
        {"COUNT(D=N,V=4,C=1E-10) YC C X1 X2", "count_normal4", "2"},
        {"COUNT(D=B,V=2,C=1E-10) YC C X1 X2", "count_negbinfixed2", "2"}};
    for (const auto &[command, model, df] : models) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        expectLikelihoodRows(model, df);
        const summary_stat &s = *results().statistics;
        const std::string m(model);
        expectRelativelyClose(s.value(statSumSquaredResid), reference(m + "_ssr"), "ssr");
        expectRelativelyClose(s.value(statRegressionSe), reference(m + "_se_regression"), "se");
        expectRelativelyClose(s.value(statR2), reference(m + "_r2"), "r2");
        expectRelativelyClose(s.value(statMeanDependent), reference("count_mean_dependent"),
                              "mean");
        expectRelativelyClose(s.value(statSdDependent), reference("count_sd_dependent"), "sd");
        for (const int index : {statF, statProbF, statDurbinWatson})
            EXPECT_TRUE(isNA(s.value(index))) << index;
        const series *resid = seriesNamed("RESID");
        double squares = 0.0;
        for (int t = 0; t < 500; ++t)
            squares += *resid->elementAddress(0, t) * *resid->elementAddress(0, t);
        expectRelativelyClose(squares, reference(m + "_ssr"), "RESID");
    }
}

// V: 1 without the option (and for V=0 or a negative V), shown in the note;
// with D=N it moves the log likelihood alone. The likelihood-ratio rows need
// a constant and something beside it (the negative binomial's SHAPE counts).
TEST_F(OrderedCountSession, CountEdgeCases)
{
    loadFixture();
    for (const char *command :
         {"COUNT(D=N,C=1E-10) YC C X1 X2", "COUNT(D=N,V=0,C=1E-10) YC C X1 X2",
          "COUNT(D=N,V=-2,C=1E-10) YC C X1 X2"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        EXPECT_EQ(notes().front(), "QML parameter used in estimation: 1");
        // The steps and the sandwich do not depend on V.
        expectEstimates("count_normal4", "cov_sandwich");
        expectRelativelyClose(results().statistics->value(statLogLikelihood),
                              reference("count_normal4_logl") + 500.0 * 0.5 * std::log(4.0) +
                                  reference("count_normal4_ssr") * (1.0 / 8.0 - 1.0 / 2.0),
                              "logl at V = 1");
    }
    const std::vector<std::string> two = {"Hannan-Quinn criter.", "Avg. log likelihood"};
    ASSERT_EQ(estimate("COUNT(C=1E-10) YC X1 X2"), 0) << errorMessageText().text();
    EXPECT_EQ(extraLabels(), two);
    EXPECT_TRUE(isNA(results().statistics->value(statR2)));
    ASSERT_EQ(estimate("COUNT(C=1E-10) YC C"), 0) << errorMessageText().text();
    EXPECT_EQ(extraLabels(), two);
    expectRelativelyClose(results().values()[0], reference("count_poisson_constant_only"),
                          "ln mean");
    ASSERT_EQ(estimate("COUNT(D=B,C=1E-10) YC C"), 0) << errorMessageText().text();
    EXPECT_EQ(extraLabels().at(3), "LR statistic (1 df)");
    // S=0 and S=0.5 reach the same estimates from their own starts.
    for (const char *command : {"COUNT(S=0,C=1E-10) YC C X1 X2", "COUNT(S=0.5,C=1E-10) YC C X1 X2",
                                "COUNT(D=B,S=0,C=1E-10) YC C X1 X2"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        const bool nb = std::string(command).find("D=B") != std::string::npos;
        expectEstimates(nb ? "count_negbin" : "count_poisson", "cov_hessian");
    }
}

// The starting values themselves: one iteration's worth of the optimiser
// is not needed to see them, M=0 is refused, so the model is asked directly.
TEST_F(OrderedCountSession, CountStartingValuesFollowTheSOptions)
{
    loadFixture();
    const std::vector<double> &ls = referenceValues("count_ls_start");
    // With S the current values are the start; at the least-squares start
    // with M=1 the first step's origin is what the fraction chose.
    struct Case {
        const char *command;
        double scale;
    };
    for (const Case &c :
         {Case{"COUNT(S=1,M=1) YC C X1 X2", 1.0}, Case{"COUNT(S=0.5,M=1) YC C X1 X2", 0.5}}) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(estimate(c.command), 0) << errorMessageText().text();
        // One Newton step from the start: rerun the same step by hand with
        // the user-supplied start and compare.
        for (int i = 0; i < 3; ++i)
            setC(i + 1, c.scale * ls[static_cast<std::size_t>(i)]);
        const std::vector<double> stepped = results().values();
        ASSERT_EQ(estimate("COUNT(S,M=1) YC C X1 X2"), 0) << errorMessageText().text();
        for (int i = 0; i < 3; ++i)
            expectRelativelyClose(results().values()[static_cast<std::size_t>(i)],
                                  stepped[static_cast<std::size_t>(i)],
                                  "step " + std::to_string(i + 1));
    }
}

} // namespace
} // namespace zolvin::equation_testing
