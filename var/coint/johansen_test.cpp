// johansen_test.cpp: the Johansen reduced-rank regression, rank statistics, normalized relations
// and critical values against gretl, urca's ca.jo and published figures.
#include "var/coint/johansen.h"

#include "var/coint/johansen_peer_testing_internal.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "var/johansen_spec.h"
#include "var/var_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using FixtureColumns = std::vector<std::vector<double>>;

class JohansenTest : public ::testing::Test {
protected:
    void TearDown() override { clearError(); }
};

// Y1, Y2, Y3 of var/coint/testdata/johansen_fixture.csv (90 observations).
FixtureColumns loadJohansenFixture()
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/var/coint/testdata/johansen_fixture.csv");
    FixtureColumns columns(3);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string field;
        for (auto &column : columns) {
            std::getline(fields, field, ',');
            column.push_back(std::stod(field));
        }
    }
    return columns;
}

// A matrix with one column per entry of columns.
void fillColumns(Matrix &target, const FixtureColumns &columns, int rows)
{
    target.resize(static_cast<int>(columns.size()) > 0 ? static_cast<int>(columns.size()) : 1, rows,
                  0.0, false);
    for (std::size_t col = 0; col < columns.size(); ++col)
        for (int row = 0; row < rows; ++row)
            *target.elementAddress(static_cast<int>(col), row) = columns[col][row];
}

// The three term matrices of a test over the observations lags + 1 .. n - 1, laid out as
// the program's term lists name them: D(y); y(-1), @TREND in cases D and E, C but in case A;
// D(y)(-1 .. -lags) series by series, C in cases C, D, E, @TREND in case E. The trend is the
// observation number from 0.

void buildJohansenDesign(const FixtureColumns &data, int trendCase, int lags,
                         JohansenDesign &design)
{
    const int n = static_cast<int>(data[0].size());
    const int first = lags + 1;
    const int rows = n - first;
    FixtureColumns dependent, levels, shortRun;
    std::vector<double> trend, constant(static_cast<std::size_t>(rows), 1.0);
    for (int t = first; t < n; ++t)
        trend.push_back(t);
    for (const auto &y : data) {
        std::vector<double> difference, lagged;
        for (int t = first; t < n; ++t) {
            difference.push_back(y[t] - y[t - 1]);
            lagged.push_back(y[t - 1]);
        }
        dependent.push_back(difference);
        levels.push_back(lagged);
    }
    if (trendCase == johansenCaseD || trendCase == johansenCaseE)
        levels.push_back(trend);
    if (trendCase != johansenCaseA)
        levels.push_back(constant);
    for (const auto &y : data)
        for (int lag = 1; lag <= lags; ++lag) {
            std::vector<double> column;
            for (int t = first; t < n; ++t)
                column.push_back(y[t - lag] - y[t - lag - 1]);
            shortRun.push_back(column);
        }
    if (trendCase == johansenCaseC || trendCase == johansenCaseD || trendCase == johansenCaseE)
        shortRun.push_back(constant);
    if (trendCase == johansenCaseE)
        shortRun.push_back(trend);
    fillColumns(design.dependent, dependent, rows);
    fillColumns(design.levels, levels, rows);
    if (!shortRun.empty())
        fillColumns(design.shortRun, shortRun, rows);
}

double johansenValueAt(const Matrix &m, int row, int col)
{
    return *m.elementAddress(col, row);
}

void expectNearRelative(double actual, double expected, double tolerance, const char *what, int i)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected)))
        << what << " " << i;
}

using johansen_testing::peerFile;
using johansen_testing::peerValues;

// Every trend case with lagged differences 1 to 1 on the fixture, on the design laid out by hand
// above, against gretl's vecm (testdata/johansen_fixture_gretl.txt: eigenvalues, log likelihoods
// by rank, from which the trace and maximum-eigenvalue statistics, and the relation normalized
// on Y1 with its standard errors) and urca's ca.jo for cases B, C and D (its V_1 and W_1,
// testdata/johansen_fixture_cajo.txt); without lagged differences the log likelihoods of gretl's
// VAR order 1. The peers agree with each other to 12 digits; the program reaches 9 and more. In
// cases B and D gretl's standard errors count the restricted term among the regressors (T - p -
// 1), the program's do not (T - p, p the short-run terms and r): they are gretl's times
// sqrt((T - p - 1) / (T - p)).
TEST_F(JohansenTest, EveryTrendCaseAgreesWithGretlAndCaJo)
{
    const FixtureColumns data = loadJohansenFixture();
    ASSERT_EQ(data[0].size(), 90u);
    const auto &gretl = peerFile("johansen_fixture_gretl.txt");
    const auto &cajo = peerFile("johansen_fixture_cajo.txt");
    const int k = 3;
    for (int trendCase = 0; trendCase < 5; ++trendCase)
        for (int lags : {1, 0}) {
            const std::string letter = johansen_testing::caseLetter(trendCase);
            SCOPED_TRACE("case " + letter + " lags " + std::to_string(lags));
            JohansenDesign design;
            buildJohansenDesign(data, trendCase, lags, design);
            Johansen test(trendCase);
            ASSERT_TRUE(
                test.computeEigenvalues(design.dependent, design.levels, design.shortRun, lags));
            EXPECT_EQ(test.observationCount, lags ? 88 : 89);
            EXPECT_EQ(test.augmentedCount, johansenAugmentedCount(trendCase, k));
            Matrix statistics;
            test.computeRankStatistics(statistics);
            ASSERT_EQ(statistics.rowCount(), k + 1);
            const std::vector<double> &ll =
                peerValues(gretl, letter + " gretl " + (lags ? "loglik" : "loglik_order1"));
            ASSERT_EQ(ll.size(), 4u);
            for (int rank = 0; rank <= k; ++rank)
                expectNearRelative(johansenValueAt(statistics, k - rank, 2), ll[rank], 1e-10,
                                   "log likelihood", rank);
            for (int r = 0; r < k; ++r) {
                expectNearRelative(johansenValueAt(statistics, k - 1 - r, 1),
                                   2 * (ll[k] - ll[r]), 1e-8, "trace", r);
                expectNearRelative(johansenValueAt(statistics, k - 1 - r, 0),
                                   2 * (ll[r + 1] - ll[r]), 1e-8, "max-eigen", r);
            }
            if (lags == 0)
                continue;
            const std::vector<double> &lambda = peerValues(gretl, letter + " gretl lambda");
            for (int r = 0; r < k; ++r)
                expectNearRelative(johansenValueAt(test.eigenvalues, r, 0), lambda[r], 1e-9,
                                   "eigenvalue", r);
            double logLikelihood = 0.0;
            ASSERT_TRUE(test.estimateNormalizedRelations(1, logLikelihood));
            // The normalized estimate's likelihood is the rank-1 likelihood of the eigen solution.
            expectNearRelative(logLikelihood, ll[1], 1e-10, "normalized ll", 1);
            const std::vector<double> &beta = peerValues(gretl, letter + " gretl beta1");
            const std::vector<double> &betaSE = peerValues(gretl, letter + " gretl beta1se");
            const std::vector<double> &alpha = peerValues(gretl, letter + " gretl alpha1");
            const std::vector<double> &alphaSE = peerValues(gretl, letter + " gretl alpha1se");
            ASSERT_EQ(static_cast<int>(beta.size()), test.augmentedCount);
            const double p = test.shortRunCount + 1;
            const double restrictedTerm = test.augmentedCount > k ? 1.0 : 0.0;
            const double scale = std::sqrt((88.0 - p - restrictedTerm) / (88.0 - p));
            for (int row = 0; row < test.augmentedCount; ++row) {
                expectNearRelative(johansenValueAt(test.normalizedBeta, row, 0), beta[row], 1e-9,
                                   "beta", row);
                expectNearRelative(johansenValueAt(test.normalizedBetaStdErrors, row, 0),
                                   betaSE[row] * scale, 1e-9, "beta se", row);
            }
            for (int eq = 0; eq < k; ++eq) {
                expectNearRelative(johansenValueAt(test.normalizedAlpha, eq, 0), alpha[eq], 1e-9,
                                   "alpha", eq);
                expectNearRelative(johansenValueAt(test.normalizedAlphaStdErrors, eq, 0),
                                   alphaSE[eq] * scale, 1e-9, "alpha se", eq);
            }
            if (letter == "A" || letter == "E")
                continue; // ca.jo's ecdet has no case without a constant nor one with a free trend
            const std::vector<double> &v1 = peerValues(cajo, letter + " transitory V1");
            const std::vector<double> &w1 = peerValues(cajo, letter + " transitory W1");
            for (int row = 0; row < test.augmentedCount; ++row)
                expectNearRelative(johansenValueAt(test.normalizedBeta, row, 0), v1[row], 1e-9,
                                   "ca.jo V1", row);
            for (int eq = 0; eq < k; ++eq)
                expectNearRelative(johansenValueAt(test.normalizedAlpha, eq, 0), w1[eq], 1e-9,
                                   "ca.jo W1", eq);
        }
}

TEST_F(JohansenTest, EigenvectorsAreOrthonormalInS11AndSignFixed)
{
    JohansenDesign design;
    buildJohansenDesign(loadJohansenFixture(), johansenCaseB, 1, design);
    Johansen test(johansenCaseB);
    ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 1));
    const int s = test.augmentedCount;
    ASSERT_EQ(s, 4); // k + 1: the constant inside the relations
    for (int a = 0; a < s; ++a) {
        for (int b = 0; b < s; ++b) {
            double product = 0.0;
            for (int h = 0; h < s; ++h)
                for (int g = 0; g < s; ++g)
                    product += johansenValueAt(test.beta, h, a) * johansenValueAt(test.s11, h, g) *
                               johansenValueAt(test.beta, g, b);
            EXPECT_NEAR(product, a == b ? 1.0 : 0.0, 1e-10) << a << "," << b;
        }
        if (a + 1 < s) {
            EXPECT_GE(johansenValueAt(test.eigenvalues, a, 0),
                      johansenValueAt(test.eigenvalues, a + 1, 0));
        }
    }
    // The first eigenvector against ca.jo's Vorg_1 (b' S11 b = 1 as here) up to its sign, which
    // eigen() leaves open and the program fixes on the eigenvector of the reduced symmetric
    // problem (largest element positive), before b is formed from it.
    const std::vector<double> &vorg =
        peerValues(peerFile("johansen_fixture_cajo.txt"), "B transitory Vorg1");
    ASSERT_EQ(static_cast<int>(vorg.size()), s);
    const double sign = johansenValueAt(test.beta, 0, 0) * vorg[0] > 0 ? 1.0 : -1.0;
    for (int row = 0; row < s; ++row)
        expectNearRelative(johansenValueAt(test.beta, row, 0), sign * vorg[row], 1e-8,
                           "beta column 1", row);
}

TEST_F(JohansenTest, HigherRanksKeepTheIdentityBlockAndTheirLikelihood)
{
    JohansenDesign design;
    buildJohansenDesign(loadJohansenFixture(), johansenCaseC, 1, design);
    Johansen test(johansenCaseC);
    ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 1));
    Matrix statistics;
    test.computeRankStatistics(statistics);
    double logLikelihood = 0.0;
    ASSERT_TRUE(test.estimateNormalizedRelations(2, logLikelihood));
    // r = s - 1: the free block is 1 x 1; the first r rows are the identity without errors.
    for (int rel = 0; rel < 2; ++rel)
        for (int row = 0; row < 2; ++row) {
            EXPECT_EQ(johansenValueAt(test.normalizedBeta, row, rel), row == rel ? 1.0 : 0.0);
            EXPECT_EQ(johansenValueAt(test.normalizedBetaStdErrors, row, rel), 0.0);
        }
    EXPECT_GT(johansenValueAt(test.normalizedBetaStdErrors, 2, 1), 0.0);
    // The rank-2 likelihood of gretl's vecm, case C (johansen_fixture_gretl.txt), and the
    // normalized relations' standard errors of the free row against gretl's beta2se.
    const double ll2 = peerValues(peerFile("johansen_fixture_gretl.txt"), "C gretl loglik")[2];
    expectNearRelative(logLikelihood, ll2, 1e-10, "rank-2 ll", 2);
    expectNearRelative(johansenValueAt(statistics, 1, 2), ll2, 1e-10, "rank-2 ll", 2);
    const std::vector<double> &se2 =
        peerValues(peerFile("johansen_fixture_gretl.txt"), "C gretl beta2se");
    expectNearRelative(johansenValueAt(test.normalizedBetaStdErrors, 2, 0), se2[2], 1e-9,
                       "beta se", 0);
    expectNearRelative(johansenValueAt(test.normalizedBetaStdErrors, 2, 1), se2[5], 1e-9,
                       "beta se", 1);
}

TEST_F(JohansenTest, RelationDeterministicsCentreTheRelation)
{
    const FixtureColumns data = loadJohansenFixture();
    for (int trendCase : {johansenCaseC, johansenCaseD, johansenCaseE}) {
        SCOPED_TRACE("trend case " + std::to_string(trendCase));
        JohansenDesign design;
        buildJohansenDesign(data, trendCase, 1, design);
        Johansen test(trendCase);
        double logLikelihood = 0.0;
        ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 1));
        ASSERT_TRUE(test.estimateNormalizedRelations(1, logLikelihood));
        ASSERT_TRUE(test.fitRelationDeterministics(design.levels));
        const int terms = design.levels.columnCount() - test.augmentedCount;
        ASSERT_EQ(test.relationDeterministics.rowCount(), trendCase == johansenCaseE ? 2 : 1);
        // The relation with its terms is orthogonal to every term over the sample.
        for (int term = 0; term < terms; ++term) {
            double sum = 0.0, scale = 0.0;
            for (int obs = 0; obs < design.levels.rowCount(); ++obs) {
                double relation = 0.0;
                for (int row = 0; row < test.augmentedCount; ++row)
                    relation += johansenValueAt(design.levels, obs, row) *
                                johansenValueAt(test.normalizedBeta, row, 0);
                for (int d = 0; d < terms; ++d)
                    relation += johansenValueAt(test.relationDeterministics, d, 0) *
                                johansenValueAt(design.levels, obs, test.augmentedCount + d);
                const double x = johansenValueAt(design.levels, obs, test.augmentedCount + term);
                sum += relation * x;
                scale += std::fabs(x);
            }
            EXPECT_NEAR(sum / scale, 0.0, 1e-10) << "term " << term;
        }
    }
    // Cases A and B have no terms outside the relations.
    JohansenDesign design;
    buildJohansenDesign(data, johansenCaseA, 1, design);
    Johansen test(johansenCaseA);
    double logLikelihood = 0.0;
    ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 1));
    ASSERT_TRUE(test.estimateNormalizedRelations(1, logLikelihood));
    ASSERT_TRUE(test.fitRelationDeterministics(design.levels));
    EXPECT_EQ(test.relationDeterministics.rowCount(), 0);
}

TEST_F(JohansenTest, VecResultsGoIntoTheRelationRecord)
{
    const FixtureColumns data = loadJohansenFixture();
    // Case C: s = 3 relation rows and the constant; case E: @TREND and C after them.
    for (int trendCase : {johansenCaseC, johansenCaseE, johansenCaseB}) {
        SCOPED_TRACE("trend case " + std::to_string(trendCase));
        JohansenDesign design;
        buildJohansenDesign(data, trendCase, 1, design);
        Johansen test(trendCase);
        double logLikelihood = 0.0;
        ASSERT_TRUE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 1));
        ASSERT_TRUE(test.estimateNormalizedRelations(1, logLikelihood));
        ASSERT_TRUE(test.fitRelationDeterministics(design.levels));
        VecRelationEstimates relations;
        const int degreesOfFreedom = trendCase == johansenCaseB ? -1 : 0;
        test.storeVECResults(relations, 1, 1, 1, degreesOfFreedom, naValue, logLikelihood);
        const int s = test.augmentedCount;
        const int terms = trendCase == johansenCaseE ? 2 : trendCase == johansenCaseC ? 1 : 0;
        ASSERT_NE(relations.cointVectors, nullptr);
        ASSERT_EQ(relations.cointVectors->columnCount(), 1);
        ASSERT_EQ(relations.cointVectors->rowCount(), s + terms);
        for (int row = 0; row < s; ++row) {
            EXPECT_EQ(johansenValueAt(*relations.cointVectors, row, 0),
                      johansenValueAt(test.normalizedBeta, row, 0));
            EXPECT_EQ(johansenValueAt(*relations.cointVectorSE, row, 0),
                      johansenValueAt(test.normalizedBetaStdErrors, row, 0));
        }
        for (int term = 0; term < terms; ++term) {
            EXPECT_EQ(johansenValueAt(*relations.cointVectors, s + term, 0),
                      johansenValueAt(test.relationDeterministics, term, 0));
            EXPECT_EQ(johansenValueAt(*relations.cointVectorSE, s + term, 0), 0.0);
        }
        ASSERT_NE(relations.adjustmentCoefficients, nullptr);
        EXPECT_EQ(relations.adjustmentCoefficients->rowCount(), 3);
        EXPECT_EQ(johansenValueAt(*relations.adjustmentStdErrors, 2, 0),
                  johansenValueAt(test.normalizedAlphaStdErrors, 2, 0));
        EXPECT_EQ(relations.converged, 1);
        EXPECT_EQ(relations.identified, 1);
        EXPECT_EQ(relations.iterations, 1);
        EXPECT_EQ(relations.degreesOfFreedom, degreesOfFreedom);
        EXPECT_TRUE(isNA(relations.lrStatistic));
        EXPECT_EQ(relations.logLikelihood, logLikelihood);
    }
}

TEST_F(JohansenTest, ObservationCheckUsesTheTestsOwnLags)
{
    // Three series with lags 1 to 4 need T >= 3 (4 + 2) + 3 = 21: with 26 observations the
    // test keeps 21 and runs, with 25 it keeps 20 and fails with error 29.
    const FixtureColumns data = loadJohansenFixture();
    for (const auto &[count, passes] : std::vector<std::pair<int, bool>>{{26, true}, {25, false}}) {
        FixtureColumns head;
        for (const auto &column : data)
            head.emplace_back(column.begin(), column.begin() + count);
        JohansenDesign design;
        buildJohansenDesign(head, johansenCaseC, 4, design);
        Johansen test(johansenCaseC);
        EXPECT_EQ(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 4),
                  passes)
            << count;
        EXPECT_EQ(errorCode(), passes ? errNone : errInsufficientObservations) << count;
        clearError();
    }
}

TEST_F(JohansenTest, NearSingularLevelsFailWithError15)
{
    // Y3 given twice: S11 is singular.
    FixtureColumns data = loadJohansenFixture();
    data[1] = data[2];
    JohansenDesign design;
    buildJohansenDesign(data, johansenCaseC, 1, design);
    Johansen test(johansenCaseC);
    EXPECT_FALSE(test.computeEigenvalues(design.dependent, design.levels, design.shortRun, 1));
    EXPECT_EQ(errorCode(), errNearSingular);
}

TEST(JohansenCriticalValue, TablesAndTheirEdges)
{
    struct Cell {
        int trendCase, index, level, trace;
        float expected;
    };
    // Corners and inner cells of the four Osterwald-Lenum (1992) tables.
    const Cell cells[] = {
        {johansenCaseC, 0, 5, 1, 3.76f},   {johansenCaseC, 10, 5, 1, 277.71f},
        {johansenCaseD, 3, 5, 1, 62.99f},  {johansenCaseE, 1, 5, 1, 18.17f},
        {johansenCaseA, 5, 5, 1, 82.49f},  {johansenCaseB, 0, 5, 1, 9.24f},
        {johansenCaseB, 3, 5, 1, 53.12f},  {johansenCaseB, 10, 5, 1, 291.40f},
        {johansenCaseC, 0, 1, 1, 6.65f},   {johansenCaseD, 10, 1, 1, 327.45f},
        {johansenCaseE, 4, 1, 1, 85.78f},  {johansenCaseA, 2, 1, 1, 29.75f},
        {johansenCaseB, 6, 1, 1, 143.09f}, {johansenCaseC, 1, 5, 0, 14.07f},
        {johansenCaseD, 10, 5, 0, 72.72f}, {johansenCaseE, 6, 5, 0, 48.45f},
        {johansenCaseA, 7, 5, 0, 47.99f},  {johansenCaseB, 9, 5, 0, 63.57f},
        {johansenCaseC, 10, 1, 0, 75.95f}, {johansenCaseD, 7, 1, 0, 62.46f},
        {johansenCaseE, 0, 1, 0, 6.40f},   {johansenCaseA, 3, 1, 0, 28.82f},
        {johansenCaseB, 4, 1, 0, 39.79f},
    };
    for (const Cell &c : cells)
        EXPECT_EQ(johansenCriticalValue(c.trendCase, c.index, c.level, c.trace), c.expected)
            << c.trendCase << " " << c.index << " " << c.level << " " << c.trace;
    // Trace and maximum-eigenvalue tests agree with one common trend; each row rises.
    for (int trendCase = 0; trendCase < 5; ++trendCase)
        for (int level : {5, 1}) {
            EXPECT_EQ(johansenCriticalValue(trendCase, 0, level, 1),
                      johansenCriticalValue(trendCase, 0, level, 0));
            for (int index = 1; index < johansenTableTrends; ++index)
                for (int trace : {0, 1})
                    EXPECT_GT(johansenCriticalValue(trendCase, index, level, trace),
                              johansenCriticalValue(trendCase, index - 1, level, trace));
        }
    // Outside the tables: NA.
    EXPECT_TRUE(isNA(johansenCriticalValue(5, 0, 5, 1)));
    EXPECT_TRUE(isNA(johansenCriticalValue(johansenCaseC, 11, 5, 1)));
    EXPECT_TRUE(isNA(johansenCriticalValue(johansenCaseC, 0, 10, 1)));
    EXPECT_TRUE(isNA(johansenCriticalValue(-1, 0, 5, 1)));
}

TEST(JohansenSelection, CountsRejectionsAgainstTheTables)
{
    struct Row {
        int trendCase;
        std::vector<double> statistics; // trace, hypothesis r = 0, 1, ...
        int at5, at1;
    };
    const Row rows[] = {
        // Case C, k = 2: 18.0 > 15.41 but not > 20.04; 2.1 < 3.76.
        {johansenCaseC, {18.0, 2.1}, 1, 0},
        // Equal to the 5% value counts as a rejection.
        {johansenCaseC, {15.41f, 3.76f}, 2, 0},
        // Everything rejected at both levels.
        {johansenCaseC, {40.0, 7.0}, 2, 2},
        {johansenCaseA, {5.0, 1.0}, 0, 0},
    };
    for (const Row &row : rows) {
        const int k = static_cast<int>(row.statistics.size());
        Johansen test(row.trendCase);
        test.endogenousCount = k;
        Matrix statistics(3, k + 1);
        for (int r = 0; r < k; ++r)
            *statistics.elementAddress(1, k - 1 - r) = row.statistics[r];
        EXPECT_EQ(test.countCointegratingEquations(statistics, 5, 1), row.at5);
        EXPECT_EQ(test.countCointegratingEquations(statistics, 1, 1), row.at1);
    }
    // k = 12: the hypothesis r = 0 has no critical value, so nothing is selected.
    Johansen wide(johansenCaseC);
    wide.endogenousCount = 12;
    Matrix statistics(3, 13, 0, 0, 1000.0);
    EXPECT_EQ(wide.countCointegratingEquations(statistics, 5, 1), 0);
}

} // namespace
} // namespace zolvin
