// johansen_test.cpp: the Johansen reduced-rank regression, rank statistics, normalized relations
// and critical values against hand-computed and published figures.
#include "var/coint/johansen.h"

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
// johansen_reference.py builds them: D(y); y(-1), @TREND in cases D and E, C but in case A;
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

// Figures printed by var/coint/testdata/johansen_reference.py (johansen_reference.txt).
struct JohansenReferenceCase {
    int trendCase;
    int lags;
    int observations;
    std::vector<double> eigenvalues, trace, maxEigen, logLikelihood; // ll by rank 0 .. k
    std::vector<double> beta, alpha, betaSE, alphaSE;                // r = 1
};

const std::vector<JohansenReferenceCase> &referenceCases()
{
    static const std::vector<JohansenReferenceCase> cases = {
        {johansenCaseC,
         1,
         88,
         {0.3146964756, 0.08431868028, 0.02008171704},
         {42.79144426, 9.536821765, 1.785176407},
         {33.2546225, 7.751645359, 1.785176407},
         {-305.9994199, -289.3721086, -285.496286, -284.6036978},
         {1, 0.01729481366, -0.8044816548},
         {-0.983284046, 0.2269469768, -0.2919899201},
         {0, 0.02505313288, 0.02257165264},
         {0.2510925742, 0.2656583658, 0.2610288024}},
        {johansenCaseD,
         2,
         87,
         {0.2730317676, 0.1814331378, 0.06550471951},
         {51.05346166, 23.31155423, 5.894137109},
         {27.74190743, 17.41741712, 5.894137109},
         {-296.194979, -282.3240253, -273.6153168, -270.6682482},
         {1, 0.03480086294, -0.7277902585, -0.007668005353},
         {-1.332713274, 0.5535395271, -0.8367477146},
         {0, 0.02602499434, 0.04988363795, 0.005597777413},
         {0.2911886776, 0.3137381641, 0.3021173868}},
        {johansenCaseE,
         1,
         88,
         {0.3159286234, 0.1337133147, 0.07507194386},
         {52.91191105, 19.49892573, 6.867460305},
         {33.41298532, 12.63146543, 6.867460305},
         {-305.8803964, -289.1739038, -282.8581711, -279.4244409},
         {1, 0.02110568165, -0.7806521734},
         {-1.026325576, 0.249131282, -0.3553076618},
         {0, 0.02587232574, 0.04861781345},
         {0.2492539819, 0.2655446789, 0.2605385137}},
        {johansenCaseA,
         0,
         89,
         {0.193918395, 0.02577457075, 0.001939030273},
         {21.68251487, 2.496758641, 0.1727412237},
         {19.18575623, 2.324017417, 0.1727412237},
         {-314.8718914, -305.2790133, -304.1170045, -304.0306339},
         {1, -0.2001538239, -0.8994460532},
         {-0.2175102867, 0.3413419162, 0.02009132208},
         {0, 0.02489431425, 0.05126938132},
         {0.1312173735, 0.1249214637, 0.1262774091}},
        {johansenCaseB,
         1,
         88,
         {0.3152988898, 0.09670625049, 0.02013236888},
         {44.07199567, 10.73998298, 1.789725232},
         {33.33201268, 8.950257753, 1.789725232},
         {-306.6396956, -289.9736893, -285.4985604, -284.6036978},
         {1, 0.01812787931, -0.8041199346, -2.249690579},
         {-0.9922871626, 0.2115271346, -0.3021497664},
         {0, 0.02490035599, 0.02243400811, 0.2383089007},
         {0.2495850057, 0.2649691064, 0.2596096646}},
    };
    return cases;
}

void expectNearRelative(double actual, double expected, double tolerance, const char *what, int i)
{
    EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected)))
        << what << " " << i;
}

TEST_F(JohansenTest, EveryTrendCaseMatchesTheHandReference)
{
    const FixtureColumns data = loadJohansenFixture();
    ASSERT_EQ(data[0].size(), 90u);
    for (const JohansenReferenceCase &ref : referenceCases()) {
        SCOPED_TRACE("trend case " + std::to_string(ref.trendCase));
        JohansenDesign design;
        buildJohansenDesign(data, ref.trendCase, ref.lags, design);
        Johansen test(ref.trendCase);
        ASSERT_TRUE(
            test.computeEigenvalues(design.dependent, design.levels, design.shortRun, ref.lags));
        const int k = 3;
        EXPECT_EQ(test.observationCount, ref.observations);
        EXPECT_EQ(test.augmentedCount, johansenAugmentedCount(ref.trendCase, k));
        Matrix statistics;
        test.computeRankStatistics(statistics);
        ASSERT_EQ(statistics.rowCount(), k + 1);
        for (int r = 0; r < k; ++r) {
            expectNearRelative(johansenValueAt(test.eigenvalues, r, 0), ref.eigenvalues[r], 1e-8,
                               "eigenvalue", r);
            expectNearRelative(johansenValueAt(statistics, k - 1 - r, 1), ref.trace[r], 1e-8,
                               "trace", r);
            expectNearRelative(johansenValueAt(statistics, k - 1 - r, 0), ref.maxEigen[r], 1e-8,
                               "max-eigen", r);
        }
        for (int rank = 0; rank <= k; ++rank)
            expectNearRelative(johansenValueAt(statistics, k - rank, 2), ref.logLikelihood[rank],
                               1e-9, "log likelihood", rank);
        double logLikelihood = 0.0;
        ASSERT_TRUE(test.estimateNormalizedRelations(1, logLikelihood));
        // The normalized estimate's likelihood is the rank-1 likelihood of the eigen solution.
        expectNearRelative(logLikelihood, ref.logLikelihood[1], 1e-9, "normalized ll", 1);
        for (int row = 0; row < test.augmentedCount; ++row) {
            expectNearRelative(johansenValueAt(test.normalizedBeta, row, 0), ref.beta[row], 1e-7,
                               "beta", row);
            expectNearRelative(johansenValueAt(test.normalizedBetaStdErrors, row, 0),
                               ref.betaSE[row], 1e-7, "beta se", row);
        }
        for (int eq = 0; eq < k; ++eq) {
            expectNearRelative(johansenValueAt(test.normalizedAlpha, eq, 0), ref.alpha[eq], 1e-7,
                               "alpha", eq);
            expectNearRelative(johansenValueAt(test.normalizedAlphaStdErrors, eq, 0),
                               ref.alphaSE[eq], 1e-7, "alpha se", eq);
        }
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
    // The first eigenvector as johansen_reference.py orients it (largest element of V
    // positive): the signs do not depend on the solver.
    const double expected[] = {-2.569406811, -0.04657789656, 2.066111237, 5.780370297};
    for (int row = 0; row < s; ++row)
        expectNearRelative(johansenValueAt(test.beta, row, 0), expected[row], 1e-7, "beta column 1",
                           row);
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
    // -285.496286: the rank-2 likelihood of johansen_reference.txt, case 0.
    EXPECT_NEAR(logLikelihood, -285.496286, 1e-6);
    EXPECT_NEAR(johansenValueAt(statistics, 1, 2), -285.496286, 1e-6);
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

TEST_F(JohansenTest, VecResultsGoIntoTheVar)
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
        VAR var;
        var.cointVectors = std::make_unique<Matrix>(5, 5);
        const int degreesOfFreedom = trendCase == johansenCaseB ? -1 : 0;
        test.storeVECResults(var, 1, 1, 1, degreesOfFreedom, naValue, logLikelihood);
        const int s = test.augmentedCount;
        const int terms = trendCase == johansenCaseE ? 2 : trendCase == johansenCaseC ? 1 : 0;
        ASSERT_NE(var.cointVectors, nullptr);
        ASSERT_EQ(var.cointVectors->columnCount(), 1);
        ASSERT_EQ(var.cointVectors->rowCount(), s + terms);
        for (int row = 0; row < s; ++row) {
            EXPECT_EQ(johansenValueAt(*var.cointVectors, row, 0),
                      johansenValueAt(test.normalizedBeta, row, 0));
            EXPECT_EQ(johansenValueAt(*var.cointVectorSE, row, 0),
                      johansenValueAt(test.normalizedBetaStdErrors, row, 0));
        }
        for (int term = 0; term < terms; ++term) {
            EXPECT_EQ(johansenValueAt(*var.cointVectors, s + term, 0),
                      johansenValueAt(test.relationDeterministics, term, 0));
            EXPECT_EQ(johansenValueAt(*var.cointVectorSE, s + term, 0), 0.0);
        }
        ASSERT_NE(var.adjustmentCoefficients, nullptr);
        EXPECT_EQ(var.adjustmentCoefficients->rowCount(), 3);
        EXPECT_EQ(johansenValueAt(*var.adjustmentStdErrors, 2, 0),
                  johansenValueAt(test.normalizedAlphaStdErrors, 2, 0));
        ASSERT_NE(var.johansenSpec, nullptr);
        EXPECT_EQ(var.johansenSpec->estimationConverged, 1);
        EXPECT_EQ(var.johansenSpec->restrictionsIdentify, 1);
        EXPECT_EQ(var.johansenSpec->iterationCount, 1);
        EXPECT_EQ(var.johansenSpec->restrictionTestDF, degreesOfFreedom);
        EXPECT_TRUE(isNA(var.johansenSpec->restrictionTestLR));
        EXPECT_EQ(var.johansenSpec->restrictedLogLikelihood, logLikelihood);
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
