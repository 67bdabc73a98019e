// Tests of the censored and truncated regression: the fits of the 400-observation fixture by
// every distribution and censoring form against R (testdata/censored_reference.R: survreg, and
// the truncated likelihood maximised in R; covariance choices H, G and B, the statistics, the
// class counts, RESID), the expected values and partial moments against R's integrate, the representation text, and the failures.
#include "equation/censored_regression.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/censored_moments.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/likelihood_family.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// censored_reference.txt: the fixture's data and the reference numbers.
const std::map<std::string, std::vector<double>> &censoredReference()
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/censored_reference.txt");
    return values;
}

const std::vector<double> &censoredValues(const std::string &name)
{
    static const std::vector<double> none;
    const auto found = censoredReference().find(name);
    EXPECT_NE(found, censoredReference().end()) << name;
    return found == censoredReference().end() ? none : found->second;
}

double censoredValue(const std::string &name)
{
    const std::vector<double> &values = censoredValues(name);
    return values.empty() ? naValue : values[0];
}

// Agreement to 1e-6 relative (absolute below 1e-12, for elements near 0).
void expectClose(double value, double expected, const std::string &what)
{
    EXPECT_NEAR(value, expected, 1e-6 * std::fabs(expected) + 1e-12) << what;
}

class CensoredSession : public EquationSession {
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
    // The fixture's series in a new workfile of 400 observations.
    static void loadFixture()
    {
        ASSERT_EQ(run("CREATE U 400"), 0);
        for (const char *name : {"Y", "X1", "X2", "LO", "HI", "YC", "DL", "DR"}) {
            static const std::map<std::string, std::vector<double>> columns =
                readFixtureColumns("equation/testdata/censored_fixture.csv");
            const auto found = columns.find(name);
            ASSERT_NE(found, columns.end()) << name;
            fillSeries(name, found->second);
        }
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
};

// Every distribution and censoring form against the reference fit: the
// coefficients (sigma last, as the scale itself), the covariance the options
// choose, the log likelihood and the notes. Indicators made from the limits
// give the estimates of the limits themselves; G leaves the covariance as it is.
TEST_F(CensoredSession, FitsAgreeWithTheReference)
{
    loadFixture();
    struct Case {
        const char *command;
        const char *model;
        const char *covariance;
        std::vector<std::string> notes; // the censoring notes, then after the convergence line
    };
    const std::string second = "Covariance matrix computed using second derivatives";
    const std::string atZero = "Left censoring (value) at zero";
    const std::string lo = "Left censoring (value) series: LO";
    const std::string hi = "Right censoring (value) series: HI";
    const Case cases[] = {
        {"TOBIT(C=1E-10) Y C X1 X2", "tobit", "cov_hessian", {atZero, second}},
        {"CENSORED(D=L,C=1E-10) Y C X1 X2", "tobit_logistic", "cov_hessian", {atZero, second}},
        {"CENSORED(D=X,C=1E-10) Y C X1 X2", "tobit_extreme", "cov_hessian", {atZero, second}},
        {"CENSORED(L=LO,R=HI,C=1E-10) YC C X1 X2", "interval", "cov_hessian", {lo, hi, second}},
        {"CENSORED(D=L,L=LO,R=HI,C=1E-10) YC C X1 X2",
         "interval_logistic",
         "cov_hessian",
         {lo, hi, second}},
        {"CENSORED(R=HI,D=X,L=LO,C=1E-10) YC C X1 X2",
         "interval_extreme",
         "cov_hessian",
         {hi, lo, second}},
        {"CENSORED(I,L=DL,R=DR,C=1E-10) YC C X1 X2",
         "interval",
         "cov_hessian",
         {"Left censoring (indicator) series: DL", "Right censoring (indicator) series: DR",
          second}},
        {"CENSORED(T,L=0,C=1E-10) Y C X1 X2",
         "truncated",
         "cov_hessian",
         {"Truncated sample", "Left censoring (value) series: 0", second}},
        {"CENSORED(T,L=0,D=L,C=1E-10) Y C X1 X2",
         "truncated_logistic",
         "cov_hessian",
         {"Truncated sample", "Left censoring (value) series: 0", second}},
        {"CENSORED(T,L=0,D=X,C=1E-10) Y C X1 X2",
         "truncated_extreme",
         "cov_hessian",
         {"Truncated sample", "Left censoring (value) series: 0", second}},
        {"TOBIT(C=1E-10,H) Y C X1 X2",
         "tobit",
         "cov_sandwich",
         {atZero, "QML (Huber/White) standard errors & covariance"}},
        {"TOBIT(C=1E-10,G) Y C X1 X2", "tobit", "cov_hessian", {atZero, second}},
        {"TOBIT(C=1E-10,R) Y C X1 X2", "tobit", "cov_hessian", {atZero, second}},
        {"TOBIT(C=1E-10,B) Y C X1 X2",
         "tobit",
         "cov_outer",
         {atZero, "Covariance matrix computed using first derivatives"}},
        {"CENSORED(T,L=0,C=1E-10,H) Y C X1 X2",
         "truncated",
         "cov_sandwich",
         {"Truncated sample", "Left censoring (value) series: 0",
          "QML (Huber/White) standard errors & covariance"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(estimate(c.command), 0) << errorMessageText().text();
        const EqEstimates &r = results();
        const std::vector<double> &b = censoredValues(std::string(c.model) + "_coefficients");
        const std::vector<double> &v = censoredValues(std::string(c.model) + "_" + c.covariance);
        ASSERT_EQ(b.size(), 4U);
        ASSERT_EQ(v.size(), 16U);
        for (int i = 0; i < 4; ++i) {
            expectClose(r.values()[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(i)],
                        "coefficient " + std::to_string(i + 1));
            for (int j = 0; j <= i; ++j)
                expectClose(*r.covariance->elementAddress(j, i),
                            v[static_cast<std::size_t>(i * 4 + j)],
                            "covariance " + std::to_string(i + 1) + "," + std::to_string(j + 1));
        }
        expectClose(r.statistics->value(statLogLikelihood),
                    censoredValue(std::string(c.model) + "_logl"), "log likelihood");
        // The censoring notes come first, then the optimiser's line.
        std::vector<std::string> lines = notes();
        const std::size_t censoringNotes = c.notes.size() - 1;
        ASSERT_GT(lines.size(), censoringNotes);
        const std::string closing = lines[censoringNotes];
        // The line search (R, B) cannot improve the likelihood by more than
        // its rounding before C=1E-10 is met: the run stops there, noted so.
        const std::string command(c.command);
        const bool lineSearch =
            command.find(",B)") != std::string::npos || command.find(",R)") != std::string::npos;
        EXPECT_TRUE(closing.rfind("Convergence achieved after ", 0) == 0 ||
                    (lineSearch && closing.rfind("Failure to improve Likelihood", 0) == 0))
            << closing;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(censoringNotes));
        EXPECT_EQ(lines, c.notes);
    }
}

// The statistics of the value forms against the reference: the likelihood
// rows (only "Hannan-Quinn criter." and "Avg. log likelihood"), the
// least-squares rows of y - E(y), the class counts with an empty class at 0,
// and RESID holding y - E(y).
TEST_F(CensoredSession, StatisticsAgreeWithTheReference)
{
    loadFixture();
    const std::pair<const char *, const char *> models[] = {
        {"TOBIT(C=1E-10) Y C X1 X2", "tobit"},
        {"CENSORED(D=X,C=1E-10) Y C X1 X2", "tobit_extreme"},
        {"CENSORED(D=L,L=LO,R=HI,C=1E-10) YC C X1 X2", "interval_logistic"},
        {"CENSORED(L=LO,R=HI,C=1E-10) YC C X1 X2", "interval"},
        {"CENSORED(T,L=0,C=1E-10) Y C X1 X2", "truncated"},
        {"CENSORED(T,L=0,D=X,C=1E-10) Y C X1 X2", "truncated_extreme"}};
    for (const auto &[command, model] : models) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        const std::string prefix = std::string(model) + "_";
        const auto ref = [&prefix](const char *name) { return censoredValue(prefix + name); };
        const summary_stat &s = *results().statistics;
        const std::pair<int, const char *> fixed[] = {
            {statLogLikelihood, "logl"},
            {statAkaike, "aic"},
            {statSchwarz, "sc"},
            {statMeanDependent, "mean_dependent"},
            {statSdDependent, "sd_dependent"},
            {statRegressionSe, "se_regression"},
            {statSumSquaredResid, "ssr"},
            {statR2, "r2"},
            {statAdjustedR2, "adjusted_r2"},
        };
        for (const auto &[index, name] : fixed)
            expectClose(s.value(index), ref(name), name);
        for (const int index : {statF, statProbF, statDurbinWatson})
            EXPECT_TRUE(isNA(s.value(index))) << index;
        const std::vector<double> &counts = censoredValues(std::string(model) + "_counts");
        const double n = counts[0] + counts[1] + counts[2];
        EXPECT_EQ(s.value(statCoefficients), 4);
        EXPECT_EQ(s.value(statObservations), n);
        ASSERT_EQ(s.extraCount(), 6);
        EXPECT_EQ(s.label(0), "Hannan-Quinn criter.");
        expectClose(s.value(summaryFixedCount), ref("hq"), "hq");
        EXPECT_EQ(s.label(1), "Avg. log likelihood");
        expectClose(s.value(summaryFixedCount + 1), ref("avg_logl"), "avg");
        for (int i = 2; i < 6; ++i)
            EXPECT_TRUE(s.label(i).isEmpty()) << i;
        // Counts: left, uncensored, right, then zeros.
        const Matrix *table = results().extraMatrix.get();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->columnCount(), 8);
        ASSERT_EQ(table->rowCount(), 1);
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(*table->elementAddress(col, 0), counts[static_cast<std::size_t>(col)]);
        EXPECT_EQ(*table->elementAddress(3, 0), n);
        // RESID: y - E(y) at the included observations, in order.
        const series *resid = seriesNamed("RESID");
        ASSERT_NE(resid, nullptr);
        const std::vector<double> &head = censoredValues(std::string(model) + "_residuals_head");
        const series *y = seriesNamed(std::string(model).rfind("interval", 0) == 0 ? "YC" : "Y");
        const bool truncated = std::string(model).rfind("truncated", 0) == 0;
        std::size_t row = 0;
        for (int t = 0; t < 400 && row < head.size(); ++t) {
            const double value = *resid->elementAddress(0, t);
            if (truncated && *y->elementAddress(0, t) <= 0.0) {
                EXPECT_TRUE(isNA(value)) << t;
                continue;
            }
            expectClose(value, head[row++], "RESID at " + std::to_string(t + 1));
        }
        EXPECT_EQ(row, head.size());
    }
}

// Indicators: only the dependent variable's mean and S.D. among the
// least-squares rows, RESID the generalized residuals (of the value form's
// estimates, by the closed forms of the reference).
TEST_F(CensoredSession, IndicatorsGiveGeneralizedResiduals)
{
    loadFixture();
    ASSERT_EQ(estimate("CENSORED(I,L=DL,R=DR,C=1E-10) YC C X1 X2"), 0) << errorMessageText().text();
    const summary_stat &s = *results().statistics;
    expectClose(s.value(statMeanDependent), censoredValue("interval_mean_dependent"), "mean");
    expectClose(s.value(statSdDependent), censoredValue("interval_sd_dependent"), "sd");
    for (const int index : {statR2, statAdjustedR2, statRegressionSe, statSumSquaredResid})
        EXPECT_TRUE(isNA(s.value(index))) << index;
    expectClose(s.value(statAkaike), censoredValue("interval_aic"), "aic");
    const series *resid = seriesNamed("RESID");
    ASSERT_NE(resid, nullptr);
    const std::vector<double> &head = censoredValues("interval_generalized_head");
    for (std::size_t t = 0; t < head.size(); ++t)
        expectClose(*resid->elementAddress(0, static_cast<int>(t)), head[t],
                    "RESID at " + std::to_string(t + 1));
}

// Generalized residuals of the value forms equal their closed forms at the
// reference estimates (the truncation's share is no part of them).
TEST_F(CensoredSession, GeneralizedResidualsOfTheModel)
{
    loadFixture();
    for (const auto &[command, model] :
         {std::pair<const char *, const char *>{"CENSORED(D=L,C=1E-10) Y C X1 X2",
                                                "tobit_logistic"},
          {"CENSORED(D=X,L=LO,R=HI,C=1E-10) YC C X1 X2", "interval_extreme"},
          {"CENSORED(T,L=0,C=1E-10) Y C X1 X2", "truncated"}}) {
        SCOPED_TRACE(command);
        Equation *eq = nullptr;
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        eq = equationNamed("EQ1");
        ASSERT_NE(eq, nullptr);
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        coef_list coefficients(*eq->coefficientNames);
        std::unique_ptr<CensoredRegressionModel> m = engine.makeCensoredModel(coefficients);
        ASSERT_NE(m, nullptr);
        std::vector<double> target(400, naValue);
        const double squares = m->residuals(target, ResidualKind::generalized);
        EXPECT_FALSE(isNA(squares));
        const std::vector<double> &head = censoredValues(std::string(model) + "_generalized_head");
        std::size_t row = 0;
        for (int t = 0; t < 400 && row < head.size(); ++t)
            if (!isNA(target[static_cast<std::size_t>(t)]))
                expectClose(target[static_cast<std::size_t>(t)], head[row++], std::to_string(t));
        EXPECT_EQ(row, head.size());
    }
}

// One-row models of the moment table: E(y), the correction m and Var(y) of
// each distribution left, right and doubly censored and truncated, and the
// ordinary and standardized residuals made from them, against quadrature to
// 1e-8. The first case is normal, z = 0, sigma = 1, censored
// at 0: E(y) = phi(0) and m = phi(0) / 0.5.
TEST(CensoredMoments, ExpectedValuesAgreeWithQuadrature)
{
    int cases = 0;
    for (const auto &[key, values] : censoredReference()) {
        if (key.rfind("moment_", 0) != 0)
            continue;
        SCOPED_TRACE(key);
        ++cases;
        ASSERT_EQ(values.size(), 7U);
        const double z = values[0];
        const double sigma = values[1];
        const double left = values[2] < -1e299 ? noLeftPoint : values[2];
        const double right = values[3] > 1e299 ? noRightPoint : values[3];
        const int method = key.find("_normal_") != std::string::npos     ? 27
                           : key.find("_logistic_") != std::string::npos ? 28
                                                                         : 29;
        // y between the points, so that the likelihood is formed.
        const double y = left == noLeftPoint ? right - 0.25 : left + 0.25;
        static const double one = 1.0;
        double coefficients[2] = {z, sigma};
        const std::vector<double> dependent{y};
        const std::vector<double> constant{one};
        CensoredRegressionData data;
        data.methodCode = method;
        data.isTruncated = key.find("_truncated_") != std::string::npos;
        data.dependent = dependent;
        data.regressors = {constant};
        data.leftCopy = {left};
        data.rightCopy = {right};
        data.left = data.leftCopy;
        data.right = data.rightCopy;
        data.coefficients = {&coefficients[0], &coefficients[1]};
        CensoredRegressionModel model(std::move(data));
        ASSERT_FALSE(isNA(model.logLikelihood())) << errorMessageText().text();
        const CensoredMoments m = model.expectedValues()[0];
        EXPECT_NEAR(m.expected, values[4], 1e-8 * std::fabs(values[4])) << "E(y)";
        EXPECT_NEAR(m.correction, values[5], 1e-8 * std::fabs(values[5])) << "m";
        // The extreme value's second moment carries the error of the incomplete
        // gamma function's second derivative in its shape (about 5e-10), which
        // the narrow truncated case's variance magnifies.
        const double varianceTolerance = method == 29 ? 5e-8 : 1e-8;
        EXPECT_NEAR(m.variance, values[6], varianceTolerance * std::fabs(values[6])) << "Var(y)";
        // The residuals the family writes from them: y - E(y) and its standardized form.
        std::vector<double> target(1, naValue);
        const double squares = model.residuals(target, ResidualKind::ordinary);
        EXPECT_NEAR(target[0], y - values[4], 1e-8 * std::fabs(values[4])) << "y - E(y)";
        EXPECT_EQ(squares, target[0] * target[0]);
        (void)model.residuals(target, ResidualKind::standardized);
        const double standardized = (y - values[4]) / std::sqrt(values[6]);
        EXPECT_NEAR(target[0], standardized, 5e-8 * std::fabs(standardized)) << "standardized";
    }
    EXPECT_EQ(cases, 16);
    // The edge worked by hand.
    EXPECT_NEAR(censoredValues("moment_normal_left_0")[4], 0.3989422804014327, 1e-15);
}

// The partial moments against quadrature from the far tails to the far right,
// and their limits without a right point: 0 and 1 (normal), 0 and pi^2/3
// (logistic), digamma(1) and trigamma(1) + digamma(1)^2 (extreme value).
TEST(CensoredMoments, PartialMomentsAgreeWithQuadrature)
{
    const std::vector<double> &points = censoredValues("partial_points");
    ASSERT_EQ(points.size(), 8U);
    struct Family {
        const char *name;
        double (*mean)(double);
        double (*second)(double);
        int method;
    };
    const Family families[] = {
        {"normal", normalPartialMean, normalPartialSecondMoment, 27},
        {"logistic", logisticPartialMean, logisticPartialSecondMoment, 28},
        {"extreme", extremeValuePartialMean, extremeValuePartialSecondMoment, 29},
    };
    for (const Family &f : families) {
        SCOPED_TRACE(f.name);
        const std::vector<double> &m1 = censoredValues(std::string(f.name) + "_partial_mean");
        const std::vector<double> &m2 = censoredValues(std::string(f.name) + "_partial_second");
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double c = points[i];
            EXPECT_NEAR(f.mean(c), m1[i], 1e-9 * std::fabs(m1[i]) + 1e-15) << c;
            EXPECT_NEAR(f.second(c), m2[i], 1e-9 * std::fabs(m2[i]) + 1e-15) << c;
        }
        const CensoredDistribution *d = censoredDistribution(f.method);
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(f.mean(800.0), d->meanWithoutRight, 1e-14);
        EXPECT_NEAR(f.second(800.0), d->secondMomentWithoutRight, 1e-13);
        EXPECT_TRUE(isNA(f.mean(naValue)));
    }
    EXPECT_NEAR(censoredDistribution(29)->meanWithoutRight, -0.5772156649015329, 1e-16);
    EXPECT_NEAR(censoredDistribution(28)->secondMomentWithoutRight, M_PI * M_PI / 3.0, 1e-15);
    EXPECT_EQ(censoredDistribution(30), nullptr);
    // Li2 at its known values: Li2(-1) = -pi^2/12, Li2(1/2) = pi^2/12 - ln^2(2)/2.
    EXPECT_NEAR(dilogarithm(-1.0), -M_PI * M_PI / 12.0, 1e-15);
    EXPECT_NEAR(dilogarithm(0.5), M_PI * M_PI / 12.0 - 0.5 * std::log(2.0) * std::log(2.0), 1e-15);
}

// The family's own refusals: a trial scale not above 0 is rejected through
// the objective without an error; ordinary and standardized residuals of
// indicators are 615; the curvature of a negative scale is 613.
TEST(CensoredModel, RefusalsOfTheFamily)
{
    double coefficients[2] = {0.5, -1.0};
    const std::vector<double> dependent{0.0, 1.0, 2.0};
    const std::vector<double> constant{1.0, 1.0, 1.0};
    const auto make = [&](bool isIndex) {
        CensoredRegressionData data;
        data.isIndex = isIndex;
        data.dependent = dependent;
        data.regressors = {constant};
        data.leftCopy = {0.0, noLeftPoint, noLeftPoint};
        data.rightCopy = {noRightPoint, noRightPoint, noRightPoint};
        data.left = data.leftCopy;
        data.right = data.rightCopy;
        data.coefficients = {&coefficients[0], &coefficients[1]};
        return std::make_unique<CensoredRegressionModel>(std::move(data));
    };
    auto model = make(false);
    EXPECT_EQ(model->logLikelihood(), -std::numeric_limits<double>::max());
    EXPECT_FALSE(errorPending());
    TriangularMatrix moments(3);
    EXPECT_FALSE(model->curvature(moments, true, nullptr));
    EXPECT_EQ(errorCode(), 613);
    clearError();
    coefficients[1] = 1.0;
    std::vector<double> target(3, naValue);
    auto indexed = make(true);
    for (const ResidualKind kind : {ResidualKind::ordinary, ResidualKind::standardized}) {
        EXPECT_TRUE(isNA(indexed->residuals(target, kind)));
        EXPECT_EQ(errorCode(), 615);
        clearError();
    }
    EXPECT_FALSE(isNA(indexed->residuals(target, ResidualKind::generalized)));
    EXPECT_EQ(model->classCounts(), (std::array<int, 3>{1, 2, 0}));
}

// The estimation equation: the index line, then the expected value of Y.
TEST_F(CensoredSession, RepresentationTexts)
{
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES Y = (@TREND > 5) * (@TREND - 5)"), 0);
    ASSERT_EQ(run("SERIES DZ = Y < 0.5"), 0);
    const std::pair<const char *, const char *> cases[] = {
        {"TOBIT Y C X",
         "i_Y =  C(1) + C(2)*X\r\n\r\nY =0*@CNORM((0 - i_Y)/C(3)) + "
         "(1-@CNORM((0 - i_Y)/C(3))>0)*(i_Y*(1-@CNORM((0 - i_Y)/C(3)))+C(3)*(@DNORM((0 - "
         "i_Y)/C(3))))"},
        {"CENSORED(I,L=DZ) Y C X", "i_Y =  C(1) + C(2)*X\r\n\r\nY =NA"},
    };
    for (const auto &[command, text] : cases) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        const vstring *written = equationNamed("EQ1")->estimationEquation();
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->toStdString(), text);
    }
}

// Failures of the estimation through the engine: one-sided samples (29 with
// what was found; a truncated sample keeps no observation at a point), and
// a right-censored outlier whose least-squares residual lies so many
// deviations above the start's index that its extreme-value tail is 0: with
// 100 observations a scale 1% wider a few dozen times is enough, with 400 it
// is not after 100 tries and the error names the observation.
TEST_F(CensoredSession, FailuresOfTheEstimation)
{
    struct Case {
        const char *size;
        const char *y;
        int method;
        const char *specification;
        std::vector<const char *> options;
        int error;
        const char *detail;
    };
    const char *outlier = "@TREND + 0.01 * @SIN(@TREND) + 100 * (@TREND = 49)";
    const Case cases[] = {
        {"20", "0", methodCensoredNormal, "Y C X", {}, 29, "all 20 observations are left censored"},
        {"20",
         "3",
         methodCensoredNormal,
         "Y C X",
         {"L=-1", "R=3"},
         29,
         "all 20 observations are right censored"},
        {"20", "@TREND", methodCensoredNormal, "Y C X", {"T", "L=0"}, 0, ""},
        {"100", outlier, methodCensoredNormal + 2, "Y C X", {"L=-1E6", "R=HI", "M=3"}, 0, ""},
        {"400", outlier, methodCensoredNormal + 2, "Y C X", {"L=-1E6", "R=HI", "M=3"}, 612, "50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.y);
        clearError();
        ASSERT_EQ(run(("CREATE U " + std::string(c.size)).c_str()), 0);
        ASSERT_EQ(run("SERIES X = @TREND + (@TREND = 3)"), 0);
        ASSERT_EQ(run(("SERIES Y = " + std::string(c.y)).c_str()), 0);
        ASSERT_EQ(run("SERIES HI = @RECODE(@TREND = 49, Y, 1E6)"), 0);
        auto eq = std::make_unique<Equation>();
        eq->setMethod(c.method);
        eq->specification = vstring(c.specification);
        eq->sampleText = vstring("1 " + std::string(c.size));
        int slot = 0;
        for (const char *option : c.options)
            eq->options[static_cast<std::size_t>(slot++)] = vstring(option);
        EquationEngine engine(*eq, true, true, 0);
        bool accepted = false;
        if (!errorPending())
            accepted = eq->acceptEstimation(engine.estimate(nullptr));
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
        EXPECT_EQ(errorDetail(), c.detail);
        EXPECT_EQ(accepted, c.error == 0);
    }
    clearError();
}

// The least-squares start runs over the estimation sample, which has left
// the observations without a limit: under a sample condition with OR, one
// iteration from the start gives what it gives over the same observations
// named outright.
TEST_F(CensoredSession, StartUsesTheEstimationSample)
{
    loadFixture();
    ASSERT_EQ(run("SERIES LO2 = @RECODE(@TREND < 40, NA, LO)"), 0);
    ASSERT_EQ(run("SMPL 1 400 IF X1>0 OR X2>2"), 0);
    ASSERT_EQ(estimate("CENSORED(L=LO2,R=HI,M=1) YC C X1 X2"), 0) << errorMessageText().text();
    const std::vector<double> conditioned = results().values();
    ASSERT_EQ(run("SMPL 41 400 IF X1>0 OR X2>2"), 0);
    ASSERT_EQ(estimate("CENSORED(L=LO2,R=HI,M=1) YC C X1 X2"), 0) << errorMessageText().text();
    const std::vector<double> named = results().values();
    ASSERT_EQ(conditioned.size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i)
        EXPECT_EQ(conditioned[i], named[i]) << i;
}

// The class table of Y C X with X = 0..19 and Y = X - 5 kept between 0 and
// 10: X = 0..5 left censored (6), 6..14 uncensored (9), 15..19 right
// censored (5). Means and deviations by hand: the variance of n consecutive
// integers is n (n + 1) / 12; Y's overall sum is 95 and sum of squares 785.
// Without a right point the right class keeps zeros and the total counts all.
TEST_F(CensoredSession, ClassTableByHand)
{
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES Y = (X > 5) * (X - 5) - (X > 15) * (X - 15)"), 0);
    struct Case {
        std::vector<const char *> options;
        std::vector<std::vector<double>> rows;
    };
    const Case cases[] = {
        {{"L=0", "R=10"},
         {{6, 9, 5, 20, 0, 0, 0, 0},
          {0, 5, 10, 4.75, 0, std::sqrt(7.5), 0, std::sqrt(333.75 / 19.0)},
          {1, 1, 1, 1, 0, 0, 0, 0},
          {2.5, 10, 17, 9.5, std::sqrt(3.5), std::sqrt(7.5), std::sqrt(2.5), std::sqrt(35.0)}}},
        {{"L=0"},
         {{6, 14, 0, 20, 0, 0, 0, 0},
          {0, 95.0 / 14.0, 0, 4.75, 0, std::sqrt((785.0 - 95.0 * 95.0 / 14.0) / 13.0), 0,
           std::sqrt(333.75 / 19.0)},
          {1, 1, 0, 1, 0, 0, 0, 0},
          {2.5, 12.5, 0, 9.5, std::sqrt(3.5), std::sqrt(17.5), 0, std::sqrt(35.0)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options.size());
        auto eq = std::make_unique<Equation>();
        eq->setMethod(methodCensoredNormal);
        eq->specification = vstring("Y C X");
        eq->sampleText = vstring("1 20");
        int slot = 0;
        for (const char *option : c.options)
            eq->options[static_cast<std::size_t>(slot++)] = vstring(option);
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_TRUE(engine.prepareResults()) << errorMessageText().text();
        const std::unique_ptr<Matrix> table = engine.censoringClassStatistics(false);
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->columnCount(), 8);
        ASSERT_EQ(table->rowCount(), 4);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 8; ++col) {
                const double value = *table->elementAddress(col, row);
                const double want =
                    c.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
                if (isNA(want))
                    EXPECT_TRUE(isNA(value)) << row << "," << col;
                else
                    EXPECT_NEAR(value, want, 1e-13) << row << "," << col;
            }
        const std::unique_ptr<Matrix> counts = engine.censoringClassStatistics(true);
        ASSERT_NE(counts, nullptr);
        ASSERT_EQ(counts->rowCount(), 1);
    }
}

// An iteration limit keeps the estimates with its note.
TEST_F(CensoredSession, IterationLimitKeepsTheEstimates)
{
    loadFixture();
    ASSERT_EQ(estimate("TOBIT(M=2) Y C X1 X2"), 0) << errorMessageText().text();
    const std::vector<std::string> lines = notes();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[1], "Convergence not achieved after 2 iterations");
    EXPECT_NEAR(results().values()[1], censoredValues("tobit_coefficients")[1], 0.05);
    // S=0 starts from zeros and the root mean square of y, and reaches the same maximum.
    ASSERT_EQ(estimate("TOBIT(S=0,C=1E-10) Y C X1 X2"), 0) << errorMessageText().text();
    for (int i = 0; i < 4; ++i)
        expectClose(results().values()[static_cast<std::size_t>(i)],
                    censoredValues("tobit_coefficients")[static_cast<std::size_t>(i)],
                    std::to_string(i));
}

} // namespace
} // namespace zolvin::equation_testing
