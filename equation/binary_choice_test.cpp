// Tests of the binary choice estimator: logit, probit and extreme value on the 400-observation
// fixture against R (testdata/binary_reference.R: glm, ordinal::clm, sandwich; the covariance
// choices H, G, B and the statistics), the
// starting values, the separation and likelihood failures, the category table and the
// likelihood rows.
#include "equation/binary_choice.h"

#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/category_statistics.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/likelihood_family.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// binary_reference.txt: R's numbers of each model.
const std::map<std::string, std::vector<double>> &binaryReference()
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/binary_reference.txt");
    return values;
}

// binary_fixture.csv: the data, y x1 x2.
const std::vector<double> &binaryData(const std::string &name)
{
    static const std::map<std::string, std::vector<double>> columns =
        readFixtureColumns("equation/testdata/binary_fixture.csv");
    static const std::vector<double> none;
    const auto found = columns.find(name);
    EXPECT_NE(found, columns.end()) << name;
    return found == columns.end() ? none : found->second;
}

const std::vector<double> &binaryValues(const std::string &name)
{
    static const std::vector<double> none;
    const auto found = binaryReference().find(name);
    EXPECT_NE(found, binaryReference().end()) << name;
    return found == binaryReference().end() ? none : found->second;
}

// Agreement to 1e-6 relative (absolute below 1e-12, for elements near 0).
void expectBinaryClose(double value, double expected, const std::string &what)
{
    EXPECT_NEAR(value, expected, 1e-6 * std::fabs(expected) + 1e-12) << what;
}

class BinarySession : public EquationSession {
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
    // A series of the given values from the first observation on.
    static void fillSeries(const char *name, const std::vector<double> &values)
    {
        ASSERT_EQ(run(("SERIES " + std::string(name)).c_str()), 0) << name;
        series *s = seriesNamed(name);
        ASSERT_NE(s, nullptr);
        for (std::size_t obs = 0; obs < values.size(); ++obs)
            *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
    }
    // Y X1 X2 of the fixture in a new workfile of 400 observations.
    static void loadFixture()
    {
        ASSERT_EQ(run("CREATE U 400"), 0);
        fillSeries("Y", binaryData("y"));
        fillSeries("X1", binaryData("x1"));
        fillSeries("X2", binaryData("x2"));
    }
    // Runs "EQUATION EQ1." + the command; the equation's error code.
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
    // The labelled extras with a label, in order.
    static std::vector<std::pair<std::string, double>> extras()
    {
        std::vector<std::pair<std::string, double>> rows;
        const summary_stat &s = *results().statistics;
        for (int i = 0; i < s.extraCount(); ++i)
            if (!s.label(i).isEmpty())
                rows.emplace_back(s.label(i).toStdString(), s.value(summaryFixedCount + i));
        return rows;
    }
    // An equation of the method over the first 20 observations, the options given.
    static std::unique_ptr<Equation> make(int method, const char *specification,
                                          std::initializer_list<const char *> options = {})
    {
        auto eq = std::make_unique<Equation>();
        eq->setMethod(method);
        eq->specification = vstring(specification);
        eq->sampleText = vstring("1 20");
        int slot = 0;
        for (const char *option : options)
            eq->options[static_cast<std::size_t>(slot++)] = vstring(option);
        return eq;
    }
};

// Every covariance choice against the reference script's formula at the
// estimates; the estimates themselves against glm.
TEST_F(BinarySession, CovarianceChoicesAgreeWithTheReference)
{
    loadFixture();
    struct Case {
        const char *command;
        const char *model;
        const char *covariance;
        std::vector<std::string> notes; // after the convergence line
    };
    const std::string second = "Covariance matrix computed using second derivatives";
    const std::string qml = "QML (Huber/White) standard errors & covariance";
    const Case cases[] = {
        {"LOGIT(C=1E-10)", "logit", "cov_hessian", {second}},
        {"PROBIT(C=1E-10)", "probit", "cov_hessian", {second}},
        {"BINARY(D=X,C=1E-10)", "extreme", "cov_hessian", {second}},
        {"PROBIT(C=1E-10,R)", "probit", "cov_hessian", {second}},
        {"LOGIT(C=1E-10,H)", "logit", "cov_sandwich", {qml}},
        {"PROBIT(C=1E-10,H)", "probit", "cov_sandwich", {qml}},
        {"LOGIT(C=1E-10,G)",
         "logit",
         "cov_glm",
         {"GLM Robust Standard Errors & Covariance",
          "Variance factor estimate = " +
              formatNumber(binaryValues("logit_glm_factor")[0]).toStdString(),
          second}},
        {"LOGIT(C=1E-10,B)",
         "logit",
         "cov_outer",
         {"Covariance matrix computed using first derivatives"}},
        // With B the sandwich is formed from the Hessian after the estimation.
        {"LOGIT(C=1E-10,B,H)", "logit", "cov_sandwich", {qml}},
        // H wins over G, and no derivative note follows it.
        {"LOGIT(C=1E-10,H,G)", "logit", "cov_sandwich", {qml}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(estimate(std::string(c.command) + " Y C X1 X2"), 0) << errorMessageText().text();
        const EqEstimates &r = results();
        const std::vector<double> &b = binaryValues(std::string(c.model) + "_coefficients");
        const std::vector<double> &v = binaryValues(std::string(c.model) + "_" + c.covariance);
        ASSERT_EQ(b.size(), 3U);
        ASSERT_EQ(v.size(), 9U);
        for (int i = 0; i < 3; ++i) {
            expectBinaryClose(r.values()[static_cast<std::size_t>(i)],
                              b[static_cast<std::size_t>(i)],
                              "coefficient " + std::to_string(i + 1));
            for (int j = 0; j <= i; ++j)
                expectBinaryClose(
                    *r.covariance->elementAddress(j, i), v[static_cast<std::size_t>(i * 3 + j)],
                    "covariance " + std::to_string(i + 1) + "," + std::to_string(j + 1));
        }
        std::vector<std::string> lines = notes();
        ASSERT_FALSE(lines.empty());
        // The outer-product steps cannot improve the likelihood by more than
        // its rounding before C=1E-10 is met: the run stops there, noted so.
        const bool outerProduct = std::string(c.command).find(",B") != std::string::npos;
        EXPECT_TRUE(lines.front().rfind("Convergence achieved after ", 0) == 0 ||
                    (outerProduct && lines.front().rfind("Failure to improve Likelihood", 0) == 0))
            << lines.front();
        lines.erase(lines.begin());
        EXPECT_EQ(lines, c.notes);
    }
}

// The statistics rows of each model against the reference: the six
// labelled likelihood rows (written at extras 0 to 5), the criteria over n,
// the least-squares rows of y - p and the dependent-frequency counts.
TEST_F(BinarySession, StatisticsAgreeWithTheReference)
{
    loadFixture();
    const std::pair<const char *, const char *> models[] = {{"LOGIT(C=1E-10)", "logit"},
                                                            {"PROBIT(C=1E-10)", "probit"},
                                                            {"EXTREME(C=1E-10)", "extreme"}};
    for (const auto &entry : models) {
        const char *command = entry.first;
        const char *model = entry.second;
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(std::string(command) + " Y C X1 X2"), 0) << errorMessageText().text();
        const auto ref = [&](const char *name) {
            return binaryValues(std::string(model) + "_" + name).at(0);
        };
        const summary_stat &s = *results().statistics;
        const std::pair<int, const char *> fixed[] = {
            {statLogLikelihood, "logl"},
            {statAkaike, "aic"},
            {statSchwarz, "sc"},
            {statMeanDependent, "mean_dependent"},
            {statSdDependent, "sd_dependent"},
            {statRegressionSe, "se_regression"},
            {statSumSquaredResid, "ssr"},
        };
        for (const auto &[index, name] : fixed)
            expectBinaryClose(s.value(index), ref(name), name);
        for (const int index : {statR2, statAdjustedR2, statF, statProbF, statDurbinWatson})
            EXPECT_TRUE(isNA(s.value(index))) << index;
        EXPECT_EQ(s.value(statCoefficients), 3);
        EXPECT_EQ(s.value(statObservations), 400);
        const std::vector<std::pair<std::string, double>> rows = extras();
        const std::vector<std::pair<std::string, const char *>> expected = {
            {"Hannan-Quinn criter.", "hq"},      {"Restr. log likelihood", "restricted_logl"},
            {"Avg. log likelihood", "avg_logl"}, {"LR statistic (2 df)", "lr"},
            {"McFadden R-squared", "mcfadden"},  {"Probability(LR stat)", "lr_probability"}};
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].first, expected[i].first);
            expectBinaryClose(rows[i].second, ref(expected[i].second), expected[i].first);
        }
        const Matrix *counts = results().extraMatrix.get();
        ASSERT_NE(counts, nullptr);
        ASSERT_EQ(counts->columnCount(), 3);
        ASSERT_EQ(counts->rowCount(), 1);
        const std::vector<double> &n = binaryValues(std::string(model) + "_counts");
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(*counts->elementAddress(col, 0), n[static_cast<std::size_t>(col)]);
        // RESID holds y - p: its squares add up to the sum of squared residuals.
        const series *resid = seriesNamed("RESID");
        ASSERT_NE(resid, nullptr);
        double squares = 0.0;
        for (int t = 0; t < 400; ++t)
            squares += *resid->elementAddress(0, t) * *resid->elementAddress(0, t);
        expectBinaryClose(squares, ref("ssr"), "RESID");
    }
}

// Without C there is no restricted model to test against, and C alone is
// that model: only "Hannan-Quinn criter." and "Avg. log likelihood" follow.
// The constant-only logit has the closed form C = ln(n1 / n0) = ln(156 / 244)
// and the restricted log likelihood as its own.
TEST_F(BinarySession, NoTestRowsWithoutConstantOrWithItAlone)
{
    loadFixture();
    const std::vector<std::string> two = {"Hannan-Quinn criter.", "Avg. log likelihood"};
    for (const char *command : {"LOGIT(C=1E-10) Y X1 X2", "LOGIT(C=1E-10) Y C"}) {
        SCOPED_TRACE(command);
        ASSERT_EQ(estimate(command), 0) << errorMessageText().text();
        std::vector<std::string> labels;
        for (const auto &row : extras())
            labels.push_back(row.first);
        EXPECT_EQ(labels, two);
        EXPECT_TRUE(isNA(results().statistics->value(statR2)));
    }
    expectBinaryClose(results().values()[0], std::log(156.0 / 244.0), "constant");
    expectBinaryClose(results().statistics->value(statLogLikelihood),
                      binaryValues("logit_restricted_logl")[0], "log likelihood");
}

// The likelihood rows by the test's validity: without C the R-squared
// entries go NA and d = k is no restriction below k; C alone has d = 0; a
// restricted likelihood above the fitted one (LR < 0) drops the test.
TEST(LikelihoodStatistics, RowsFollowTheTestsValidity)
{
    struct Case {
        bool hasConstant;
        int k;
        double restricted;
        std::vector<std::string> labels;
    };
    const std::vector<std::string> two = {"Hannan-Quinn criter.", "Avg. log likelihood"};
    const Case cases[] = {
        {true,
         3,
         -120.0,
         {"Hannan-Quinn criter.", "Restr. log likelihood", "Avg. log likelihood",
          "LR statistic (2 df)", "McFadden R-squared", "Probability(LR stat)"}},
        {false, 3, -120.0, two},
        {true, 1, -120.0, two},
        {true, 3, -90.0, two},
        {true, 3, naValue, two},
    };
    for (const Case &c : cases) {
        summary_stat s;
        s.setValue(statLogLikelihood, -100.0);
        s.setValue(statR2, 0.5);
        s.setValue(statAdjustedR2, 0.4);
        LikelihoodStatisticsInput input;
        input.coefficientCount = c.k;
        input.observationCount = 200;
        input.hasConstant = c.hasConstant;
        input.restrictions = c.k;
        input.restrictedLogLikelihood = c.restricted;
        EXPECT_EQ(addLikelihoodStatistics(s, input), static_cast<int>(c.labels.size()));
        EXPECT_FALSE(errorPending());
        std::vector<std::string> labels;
        for (int i = 0; i < s.extraCount(); ++i)
            if (!s.label(i).isEmpty())
                labels.push_back(s.label(i).toStdString());
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(isNA(s.value(statR2)), !c.hasConstant);
        // (2k - 2 logL) / n and (k ln n - 2 logL) / n.
        EXPECT_DOUBLE_EQ(s.value(statAkaike), (2.0 * c.k + 200.0) / 200.0);
        EXPECT_DOUBLE_EQ(s.value(statSchwarz), (c.k * std::log(200.0) + 200.0) / 200.0);
    }
    // Other families label the pseudo R-squared otherwise.
    summary_stat s;
    s.setValue(statLogLikelihood, -100.0);
    LikelihoodStatisticsInput input{3, 200, true, 3, -120.0, EstimatorKind::count};
    (void)addLikelihoodStatistics(s, input);
    EXPECT_EQ(s.label(4), "LR index (Pseudo-R2)");
    EXPECT_DOUBLE_EQ(s.value(summaryFixedCount + 4), 1.0 - 100.0 / 120.0);
}

// The probit start, 1.6 times it for logit and extreme value, and the S
// options: S=0 zeros, S alone the current values, S=0.5 half, S=2 as none.
TEST_F(BinarySession, StartingValuesFollowTheSOptions)
{
    loadFixture();
    const auto start = [&](int method, std::initializer_list<const char *> options) {
        auto eq = make(method, "Y C X1 X2", options);
        eq->sampleText = vstring("1 400");
        EquationEngine engine(*eq, true, true, 0);
        EXPECT_FALSE(errorPending()) << errorMessageText().text();
        coef_list coefficients(vstring("C(1) C(2) C(3)"));
        std::unique_ptr<BinaryChoiceModel> model = engine.makeBinaryModel(coefficients);
        EXPECT_NE(model, nullptr);
        std::vector<double> values;
        if (!model || !engine.binaryStartingValues(*model))
            return values;
        for (int j = 0; j < 3; ++j)
            values.push_back(model->coefficient(j));
        return values;
    };
    const std::vector<double> probit = start(methodProbit, {});
    ASSERT_EQ(probit.size(), 3U);
    // The start points the way of the estimates (0.095, 0.470, -0.295).
    EXPECT_GT(probit[1], 0.0);
    EXPECT_LT(probit[2], 0.0);
    for (const int method : {methodLogit, methodExtreme}) {
        const std::vector<double> scaled = start(method, {});
        ASSERT_EQ(scaled.size(), 3U);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(scaled[static_cast<std::size_t>(j)],
                      1.6 * probit[static_cast<std::size_t>(j)]);
    }
    EXPECT_EQ(start(methodProbit, {"S=0"}), (std::vector<double>{0.0, 0.0, 0.0}));
    EXPECT_EQ(start(methodProbit, {"S=2"}), probit);
    const std::vector<double> half = start(methodProbit, {"S=0.5"});
    ASSERT_EQ(half.size(), 3U);
    EXPECT_EQ(half[1], 0.5 * probit[1]);
    for (int i = 1; i <= 3; ++i)
        setC(i, 0.25 * i);
    EXPECT_EQ(start(methodProbit, {"S"}), (std::vector<double>{0.25, 0.5, 0.75}));
    // A start that cannot be formed (two copies of a regressor): zeros.
    ASSERT_EQ(run("SERIES X3 = 2 * X1"), 0);
    auto eq = make(methodProbit, "Y C X1 X3");
    eq->sampleText = vstring("1 400");
    EquationEngine engine(*eq, true, true, 0);
    coef_list coefficients(vstring("C(1) C(2) C(3)"));
    std::unique_ptr<BinaryChoiceModel> model = engine.makeBinaryModel(coefficients);
    ASSERT_NE(model, nullptr);
    setC(2, 7.0);
    ASSERT_TRUE(engine.binaryStartingValues(*model)) << errorMessageText().text();
    EXPECT_EQ(coefficientC(2), 0.0);
}

// The score lines' centre z(1 - b0): 0 at one half, the lower-tail
// quantile -1.2816 at b0 = 0.9 (26.2.22 is good to 3e-3); by the
// symmetry phi(h) / Phi(h) = -L0(-h), at b0 = 0.5 the two lines mirror.
TEST(BinaryScoreLines, CentreAndSymmetry)
{
    EXPECT_EQ(fitLinearizedBinaryScores(0.5).centre, 0.0);
    EXPECT_NEAR(fitLinearizedBinaryScores(0.9).centre, -1.2815516, 3e-3);
    EXPECT_NEAR(fitLinearizedBinaryScores(0.1).centre, 1.2815516, 3e-3);
    const BinaryScoreLines half = fitLinearizedBinaryScores(0.5);
    EXPECT_NEAR(half.a1, -half.a0, 1e-12);
    EXPECT_NEAR(half.c1, half.c0, 1e-12);
    // Both scores fall as the index rises; at h = 0 that of y = 1 is positive.
    EXPECT_LT(half.c0, 0.0);
    EXPECT_GT(half.a1, 0.0);
}

// The curvature's outer product is the cross product of the score matrix,
// whose column sums are the gradient; for logit the generalized residuals
// f(-x'b)(y - p) / (p - p^2) are y - p itself.
TEST_F(BinarySession, ScoresAndResidualKindsAtTheEstimates)
{
    loadFixture();
    ASSERT_EQ(estimate("LOGIT(C=1E-10) Y C X1 X2"), 0) << errorMessageText().text();
    auto eq = make(methodLogit, "Y C X1 X2");
    eq->sampleText = vstring("1 400");
    EquationEngine engine(*eq, true, true, 0);
    coef_list coefficients(vstring("C(1) C(2) C(3)"));
    std::unique_ptr<BinaryChoiceModel> model = engine.makeBinaryModel(coefficients);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(isNA(model->logLikelihood()));
    TriangularMatrix moments(4);
    Matrix scores(4, 400);
    ASSERT_TRUE(model->curvature(moments, false, &scores));
    EXPECT_EQ(*moments.elementAddress(0, 0), 400.0);
    for (int j = 0; j <= 3; ++j)
        for (int q = j; q <= 3; ++q) {
            double sum = 0.0;
            for (int row = 0; row < 400; ++row)
                sum += *scores.elementAddress(j, row) * *scores.elementAddress(q, row);
            EXPECT_NEAR(*moments.elementAddress(j, q), sum, 1e-9 * (1.0 + std::fabs(sum)))
                << j << "," << q;
        }
    std::vector<double> ordinary(400, naValue);
    std::vector<double> generalized(400, naValue);
    const double ssr = model->residuals(ordinary, ResidualKind::ordinary);
    const double squares = model->residuals(generalized, ResidualKind::generalized);
    expectBinaryClose(ssr, binaryValues("logit_ssr")[0], "ordinary");
    expectBinaryClose(squares, ssr, "generalized");
    for (int t = 0; t < 400; ++t)
        EXPECT_NEAR(generalized[static_cast<std::size_t>(t)], ordinary[static_cast<std::size_t>(t)],
                    1e-14);
}

// The failures of the estimation: separation by one regressor (619 naming
// it, its threshold and the outcome), by a combination only (619 naming the
// list), a start where an outcome has likelihood 0 (612 with the
// observation), too few observations once values other than 0 and 1 are
// left out (29); none leaves an estimate.
TEST_F(BinarySession, FailuresLeaveNoEstimate)
{
    // B is 0 at observations 1-10, 1 at 11-20 and 2 at 20; X = @TREND.
    ASSERT_EQ(run("SERIES X = @TREND"), 0);
    ASSERT_EQ(run("SERIES NX = -@TREND"), 0);
    ASSERT_EQ(run("SERIES B = (@TREND > 9) + (@TREND = 19)"), 0);
    // Neither Z1 nor Z2 alone separates; Z1 + Z2 is 1 where B = 1 and -1 where B = 0.
    ASSERT_EQ(run("SERIES Z1 = @TREND - 5 * @FLOOR(@TREND / 5) - 2"), 0);
    ASSERT_EQ(run("SERIES Z2 = (2 * (B > 0) - 1) - Z1"), 0);
    struct Case {
        int method;
        const char *specification;
        std::initializer_list<const char *> options;
        const char *sampleText;
        int error;
        const char *subject;
        const char *detail;
    };
    const char *excluded = "after excluding missing and non-(0-1) observations";
    const Case cases[] = {
        {methodLogit, "B C X", {}, "1 20", 619, "X>10", "success"},
        {methodProbit, "B C NX", {}, "1 20", 619, "NX>-10", "failure"},
        {methodLogit, "B C Z1 Z2", {}, "1 20", 619, "C Z1 Z2", ""},
        {methodProbit, "B C Z1 Z2", {"B"}, "1 20", 619, "C Z1 Z2", ""},
        {methodExtreme, "B C Z1 Z2", {"R"}, "1 20", 619, "C Z1 Z2", ""},
        {methodLogit, "B C Z1", {"S"}, "1 20", 612, "", "1"},
        {methodLogit, "B C X Z1", {}, "10 11", 29, "", excluded},
        {methodLogit, "B C X Z1", {}, "18 20", 29, "", excluded},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        clearError();
        setC(1, 1000.0);
        setC(2, 0.0);
        setC(3, 0.0);
        auto eq = make(c.method, c.specification, c.options);
        eq->sampleText = vstring(c.sampleText);
        EquationEngine engine(*eq, true, true, 0);
        if (!errorPending()) {
            EXPECT_FALSE(eq->acceptEstimation(engine.estimate(nullptr)));
        }
        EXPECT_EQ(errorCode(), c.error) << errorMessageText().text();
        EXPECT_EQ(errorSubject(), c.subject);
        EXPECT_EQ(errorDetail(), c.detail);
        EXPECT_EQ(eq->results(), nullptr);
    }
    clearError();
}

// The category table of K X1 X2 with K = 0 (10 observations), 1 (9) and 2
// (1): counts, means and standard deviations by hand from X1 = 0..19
// (variance of 0..9 is 55/6, of 10..18 7.5, of 0..19 35), the lone
// observation's mean its value and its deviation NA, a last row of zeros.
TEST_F(BinarySession, CategoryTableOfThreeValues)
{
    ASSERT_EQ(run("SERIES K = (@TREND > 9) + (@TREND = 19)"), 0);
    ASSERT_EQ(run("SERIES X1 = @TREND"), 0);
    ASSERT_EQ(run("SERIES X2 = 2 * @TREND"), 0);
    auto eq = make(methodOrderedProbit, "K X1 X2");
    EquationEngine engine(*eq, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const std::unique_ptr<Matrix> table = engine.categoryStatistics(false, false);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->columnCount(), 8);
    ASSERT_EQ(table->rowCount(), 4);
    const double na = naValue;
    const std::vector<std::vector<double>> expected = {
        {10, 9, 1, 20, 0, 0, 0, 0},
        {4.5, 14, 19, 9.5, std::sqrt(55.0 / 6.0), std::sqrt(7.5), na, std::sqrt(35.0)},
        {9, 28, 38, 19, 2 * std::sqrt(55.0 / 6.0), 2 * std::sqrt(7.5), na, 2 * std::sqrt(35.0)},
        {0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 8; ++col) {
            const double value = *table->elementAddress(col, row);
            const double want =
                expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
            if (isNA(want))
                EXPECT_TRUE(isNA(value)) << row << "," << col;
            else
                EXPECT_NEAR(value, want, 1e-13) << row << "," << col;
        }
    // Means only of the dependent alone: the counts row.
    const std::unique_ptr<Matrix> counts = engine.categoryStatistics(true, true);
    ASSERT_NE(counts, nullptr);
    ASSERT_EQ(counts->columnCount(), 4);
    ASSERT_EQ(counts->rowCount(), 1);
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(*counts->elementAddress(col, 0), expected[0][static_cast<std::size_t>(col)]);
}

// The logit likelihood over 600 rows (three strips of 256 rows and a part)
// against sum ln p(own outcome) formed row by row with the C library's exp
// and log, and the row named by error 612 where one outcome has probability 0
// (z = 800 gives p = 1, z = -800 gives p = 0): in the first, a middle and the
// last strip, and with a regressor NA. A later evaluation at the same
// coefficients answers without a pass; another coefficient refreshes p.
TEST(BinaryChoiceModel, LogitStripsAgreeWithTheRowByRowLikelihood)
{
    constexpr int n = 600;
    std::vector<double> x(n);
    std::vector<double> y(n);
    for (int row = 0; row < n; ++row) {
        x[static_cast<std::size_t>(row)] = std::sin(0.37 * row) * 6.0;
        y[static_cast<std::size_t>(row)] = (row * 7) % 3 == 0 ? 1.0 : 0.0;
    }
    const auto rowByRow = [&](double b0, double b1) {
        double sum = 0.0;
        for (int row = 0; row < n; ++row) {
            const double ez = std::exp(b0 + b1 * x[static_cast<std::size_t>(row)]);
            const double p = ez / (1.0 + ez);
            sum += std::log(y[static_cast<std::size_t>(row)] == 1.0 ? p : 1.0 - p);
        }
        return sum;
    };
    const std::vector<double> ones(n, 1.0);
    const auto modelOf = [&](const std::vector<double> &regressor, double *b) {
        BinaryChoiceData data;
        data.methodCode = methodLogit;
        data.dependent = y;
        data.regressors = {ones, regressor};
        data.coefficients = {&b[0], &b[1]};
        return std::make_unique<BinaryChoiceModel>(std::move(data));
    };
    double b[2] = {0.3, -0.8};
    {
        const std::unique_ptr<BinaryChoiceModel> model = modelOf(x, b);
        const double first = model->logLikelihood();
        EXPECT_NEAR(first, rowByRow(0.3, -0.8), 1e-12 * std::fabs(first));
        EXPECT_EQ(model->logLikelihood(), first);
        b[1] = -0.5;
        EXPECT_NEAR(model->logLikelihood(), rowByRow(0.3, -0.5), 1e-12 * std::fabs(first));
        const double ez = std::exp(0.3 - 0.5 * x[599]);
        EXPECT_NEAR(model->fittedProbability(599), ez / (1.0 + ez), 1e-15);
        b[1] = -0.8;
        EXPECT_EQ(model->logLikelihood(), first);
    }
    const struct {
        int row;
        bool missing; // the regressor NA, else z = -800 for y = 1, 800 for y = 0
        const char *detail;
    } failures[] = {
        {0, false, "1"},     {255, false, "256"}, {256, false, "257"},
        {599, false, "600"}, {300, true, "301"},
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.row);
        std::vector<double> regressor = x;
        // The row's outcome gets probability 0: z = -x far on the other side.
        const double y0 = y[static_cast<std::size_t>(failure.row)];
        regressor[static_cast<std::size_t>(failure.row)] =
            failure.missing ? naValue : (y0 == 1.0 ? 800.0 : -800.0);
        b[0] = 0.0;
        b[1] = -1.0;
        const std::unique_ptr<BinaryChoiceModel> model = modelOf(regressor, b);
        EXPECT_TRUE(isNA(model->logLikelihood()));
        EXPECT_EQ(errorCode(), errNonPositiveLikelihood);
        EXPECT_EQ(errorDetail().toStdString(), failure.detail);
        clearError();
    }
}

// The means-only table, formed from the screening's category numbers, is the
// full table's means bit for bit (those come from the index's walk over each
// category and then over all of them): a sample with a gap, a lagged member, a
// member with an NA, values of very different sizes (so the order of the sums
// shows), with 2, 3 and 9 categories (the last through the index as well).
TEST_F(BinarySession, MeansOnlyCategoryTableIsTheIndexWalkBitForBit)
{
    ASSERT_EQ(run("CREATE U 80"), 0);
    for (const char *line : {"SERIES X1 = 1E8 * SIN(@TREND) + @TREND / 7",
                             "SERIES X2 = @TREND ^ 2 / 3", "SERIES K2 = @MOD(@TREND * 7, 2)",
                             "SERIES K3 = @MOD(@TREND * 5, 3)", "SERIES K9 = @MOD(@TREND * 4, 9)"})
        ASSERT_EQ(run(line), 0) << line;
    *seriesNamed("X2")->elementAddress(0, 30) = naValue;
    for (const char *specification : {"K2 X1 X1(-1) X2", "K3 X1 X1(-1) X2", "K9 X1 X1(-1) X2"}) {
        SCOPED_TRACE(specification);
        auto eq = make(methodOrderedProbit, specification);
        eq->sampleText = vstring("2 15 18 70");
        EquationEngine engine(*eq, true, true, 0);
        ASSERT_FALSE(errorPending()) << errorMessageText().text();
        const std::unique_ptr<Matrix> means = engine.categoryStatistics(true, false);
        const std::unique_ptr<Matrix> full = engine.categoryStatistics(false, false);
        ASSERT_NE(means, nullptr);
        ASSERT_NE(full, nullptr);
        ASSERT_EQ(means->rowCount(), full->rowCount());
        ASSERT_EQ(2 * means->columnCount(), full->columnCount());
        for (int row = 0; row < means->rowCount(); ++row)
            for (int col = 0; col < means->columnCount(); ++col) {
                const double value = *means->elementAddress(col, row);
                const double want = *full->elementAddress(col, row);
                if (isNA(want))
                    EXPECT_TRUE(isNA(value)) << row << "," << col;
                else
                    EXPECT_EQ(value, want) << row << "," << col;
            }
    }
}

// More distinct dependent values than the screening's short list holds (40,
// in descending order, the later ones counted in its map): each value's count
// and each observation's category number.
TEST_F(BinarySession, ScreeningCountsAndNumbersManyValues)
{
    ASSERT_EQ(run("CREATE U 100"), 0);
    ASSERT_EQ(run("SERIES K = 39 - @MOD(@TREND, 40)"), 0);
    ASSERT_EQ(run("SERIES X1 = @TREND"), 0);
    auto eq = make(methodOrderedProbit, "K X1");
    eq->sampleText = vstring("1 100");
    EquationEngine engine(*eq, true, true, 0);
    ASSERT_FALSE(errorPending()) << errorMessageText().text();
    const DependentCategories &categories = engine.modelSetup().categories;
    ASSERT_EQ(categories.values.size(), 40u);
    for (int value = 0; value < 40; ++value) {
        EXPECT_EQ(categories.values[static_cast<std::size_t>(value)], value);
        // Observation t (0-based) holds 39 - t mod 40: values 20..39 come
        // three times (t < 20 once more, at t + 80), 0..19 twice.
        EXPECT_EQ(categories.counts[static_cast<std::size_t>(value)], value >= 20 ? 3 : 2) << value;
    }
    for (int t = 0; t < 100; ++t)
        EXPECT_EQ(categories.categoryOf[static_cast<std::size_t>(t)], 39 - t % 40 + 1) << t;
}

// An iteration limit keeps the estimates with its note.
TEST_F(BinarySession, IterationLimitKeepsTheEstimates)
{
    loadFixture();
    ASSERT_EQ(estimate("LOGIT(M=2) Y C X1 X2"), 0) << errorMessageText().text();
    const std::vector<std::string> lines = notes();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Convergence not achieved after 2 iterations");
    EXPECT_NEAR(results().values()[1], binaryValues("logit_coefficients")[1], 0.05);
}

} // namespace
} // namespace zolvin::equation_testing
