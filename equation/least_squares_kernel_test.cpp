// least_squares_kernel_test.cpp: linear least squares and two-stage least squares against R's
// figures (testdata/least_squares_reference.txt, written by least_squares_reference.R), and the
// edge cases of the estimators: collinear regressors, insufficient instruments, unit weights, bad
// input, the panel moment kernel.
#include "equation/least_squares_kernel.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/estimator_types.h"
#include "equation/reference_values_test_support_internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The reference file: a name and its numbers per line.
const std::map<std::string, std::vector<double>> &kernelReference()
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/least_squares_reference.txt");
    return values;
}

const std::vector<double> &column(const std::string &name)
{
    return kernelReference().at("data_" + name);
}

// A linear estimation over owned columns.
struct Estimation {
    std::vector<std::vector<double>> regressorData;
    std::vector<std::vector<double>> instrumentData;
    std::vector<std::span<const double>> regressors;
    std::vector<std::span<const double>> instruments;
    std::vector<std::int64_t> positions;
    LinearEstimationInput input;
    LinearEstimationResults results;

    // Y regressed on the columns; "c" is the constant.
    Estimation(const std::vector<double> &y, const std::vector<std::vector<double>> &columns)
        : regressorData(columns)
    {
        for (const std::vector<double> &x : regressorData)
            regressors.emplace_back(x);
        input.dependent = y;
        input.regressors = regressors;
        input.hasConstant = true;
    }
    void setInstruments(const std::vector<std::vector<double>> &columns)
    {
        instrumentData = columns;
        for (const std::vector<double> &z : instrumentData)
            instruments.emplace_back(z);
        input.instruments = instruments;
        input.appendConstantInstrument = true;
        input.estimatorType = EstimatorKind::twoStage;
    }
    bool run() { return estimateLinear(input, results); }
};

std::vector<double> constant(std::size_t n)
{
    return std::vector<double>(n, 1.0);
}

// The reference statistics' names against their positions.
const std::map<std::string, int> statisticNames{{"ssr", statSSR},
                                                {"se_regression", statRegressionSE},
                                                {"mean", statDependentMean},
                                                {"sd", statDependentSD},
                                                {"r2", statRSquared},
                                                {"adjusted_r2", statAdjustedRSquared},
                                                {"dw", statDurbinWatson},
                                                {"f", statF},
                                                {"f_probability", statFProbability},
                                                {"logl", statLogLikelihood},
                                                {"aic", statAkaike},
                                                {"sc", statSchwarz}};

// Every value the reference gives for the case, to 1e-10 relative; statistics
// it does not give must be NA.
void expectReference(const std::string &name, const LinearEstimationResults &results, bool weighted)
{
    const std::vector<double> &b = kernelReference().at(name + ".coefficients");
    const std::vector<double> &se = kernelReference().at(name + ".se");
    const int k = static_cast<int>(b.size());
    ASSERT_EQ(results.coefficients.size(), b.size());
    for (int j = 0; j < k; ++j) {
        EXPECT_NEAR(results.coefficients[j], b[j], 1e-10 * std::fabs(b[j])) << "b" << j;
        const double variance = results.covariance[packedIndex(j, j, k)];
        EXPECT_NEAR(std::sqrt(variance), se[j], 1e-10 * se[j]) << "se" << j;
    }
    for (const char *part : {"stats", "unweighted"}) {
        const bool primary = std::string(part) == "stats";
        if (!primary && !weighted)
            continue;
        const SummaryStatistics &stats =
            primary ? results.statistics : results.unweightedStatistics;
        for (const auto &[statistic, index] : statisticNames) {
            SCOPED_TRACE(std::string(part) + "." + statistic);
            const auto found = kernelReference().find(name + "." + part + "." + statistic);
            if (found == kernelReference().end()) {
                EXPECT_TRUE(isNA(stats[index]));
                continue;
            }
            const double expected = found->second.at(0);
            EXPECT_NEAR(stats[index], expected, 1e-10 * std::fabs(expected));
        }
    }
}

TEST(LeastSquaresKernel, EstimationsMatchTheReferenceValues)
{
    const std::vector<double> &y = column("y");
    const std::vector<double> c = constant(y.size());
    std::vector<std::int64_t> gap(y.size());
    for (std::size_t obs = 0; obs < gap.size(); ++obs)
        gap[obs] = static_cast<std::int64_t>(obs < 8 ? obs : obs + 1);
    struct Case {
        std::string name;
        bool withC;
        bool weighted;
        bool twoStage;
        CovarianceKind covariance;
        bool withGap;
    };
    const Case cases[] = {
        {"ls", true, false, false, CovarianceKind::ordinary, false},
        {"ls_white", true, false, false, CovarianceKind::white, false},
        {"ls_neweywest", true, false, false, CovarianceKind::neweyWest, false},
        {"ls_gap_neweywest", true, false, false, CovarianceKind::neweyWest, true},
        {"ls_noc", false, false, false, CovarianceKind::ordinary, false},
        {"wls", true, true, false, CovarianceKind::ordinary, false},
        {"wls_white", true, true, false, CovarianceKind::white, false},
        {"tsls", true, false, true, CovarianceKind::ordinary, false},
        {"tsls_white", true, false, true, CovarianceKind::white, false},
        {"wtsls", true, true, true, CovarianceKind::ordinary, false},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearError();
        std::vector<std::vector<double>> columns{column("x1"), column("x2")};
        if (test.withC)
            columns.insert(columns.begin(), c);
        Estimation estimation(y, columns);
        estimation.input.hasConstant = test.withC;
        estimation.input.covariance = test.covariance;
        if (test.weighted)
            estimation.input.weights = column("w");
        if (test.twoStage)
            estimation.setInstruments({column("z1"), column("z2"), column("x2")});
        if (test.withGap)
            estimation.input.positions = gap;
        ASSERT_TRUE(estimation.run()) << "error " << errorCode();
        expectReference(test.name, estimation.results, test.weighted);
        // RESID holds the unweighted residuals y - Xb over the original regressors.
        const LinearEstimationResults &results = estimation.results;
        for (std::size_t obs = 0; obs < y.size(); ++obs) {
            double fit = 0.0;
            for (std::size_t j = 0; j < columns.size(); ++j)
                fit += results.coefficients[j] * columns[j][obs];
            EXPECT_NEAR(results.residuals[obs], y[obs] - fit, 1e-12 * std::fabs(y[obs]));
        }
    }
}

// Two copies of one regressor: LS refuses with error 15; the estimator that
// drops collinear regressors leaves the second copy out and estimates what the
// list without it gives.
TEST(LeastSquaresKernel, IdenticalRegressorsAreNearSingularOrDropped)
{
    const std::vector<double> &y = column("y");
    const std::vector<double> c = constant(y.size());
    clearError();
    Estimation twice(y, {c, column("x1"), column("x1"), column("x2")});
    EXPECT_FALSE(twice.run());
    EXPECT_EQ(errorCode(), errNearSingular);
    clearError();

    twice.input.estimatorType = EstimatorKind::leastSquaresDropping;
    ASSERT_TRUE(twice.run());
    EXPECT_EQ(twice.results.droppedRegressors, std::vector<int>{2});
    EXPECT_EQ(twice.results.keptRegressors, (std::vector<int>{0, 1, 3}));
    Estimation once(y, {c, column("x1"), column("x2")});
    ASSERT_TRUE(once.run());
    ASSERT_EQ(twice.results.coefficients.size(), 3U);
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(twice.results.coefficients[j], once.results.coefficients[j], 1e-12);
    EXPECT_EQ(twice.results.statistics[statCoefficientCount], 3.0);
    for (std::size_t element = 0; element < once.results.covariance.size(); ++element)
        EXPECT_NEAR(twice.results.covariance[element], once.results.covariance[element], 1e-12);
}

// The coefficients alone are those of the whole estimation bit for bit, for
// least squares, two-stage and the variant dropping a collinear regressor
// (its kept and dropped lists too), with no residuals or covariance formed.
TEST(LeastSquaresKernel, CoefficientsAloneAreThoseOfTheWholeEstimation)
{
    const std::vector<double> &y = column("y");
    const std::vector<double> c = constant(y.size());
    clearError();
    for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        const std::vector<std::vector<double>> columns =
            variant == 2
                ? std::vector<std::vector<double>>{c, column("x1"), column("x1"), column("x2")}
                : std::vector<std::vector<double>>{c, column("x1"), column("x2")};
        Estimation whole(y, columns);
        Estimation alone(y, columns);
        for (Estimation *estimation : {&whole, &alone}) {
            if (variant == 1)
                estimation->setInstruments({column("z1"), column("x2")});
            if (variant == 2)
                estimation->input.estimatorType = EstimatorKind::leastSquaresDropping;
        }
        alone.input.coefficientsOnly = true;
        ASSERT_TRUE(whole.run()) << errorMessageText().text();
        ASSERT_TRUE(alone.run()) << errorMessageText().text();
        EXPECT_EQ(alone.results.coefficients, whole.results.coefficients);
        EXPECT_EQ(alone.results.keptRegressors, whole.results.keptRegressors);
        EXPECT_EQ(alone.results.droppedRegressors, whole.results.droppedRegressors);
        EXPECT_TRUE(alone.results.residuals.empty());
        EXPECT_TRUE(alone.results.covariance.empty());
    }
}

// TSLS of Y C X with X as its only instrument (C appended) is LS; with one
// instrument for three regressors it fails the order condition.
TEST(LeastSquaresKernel, TwoStageWithTheRegressorsAsInstrumentsIsLeastSquares)
{
    const std::vector<double> &y = column("y");
    const std::vector<double> c = constant(y.size());
    clearError();
    Estimation ls(y, {c, column("x1")});
    ASSERT_TRUE(ls.run());
    Estimation tsls(y, {c, column("x1")});
    tsls.setInstruments({column("x1")});
    ASSERT_TRUE(tsls.run());
    for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(tsls.results.coefficients[j], ls.results.coefficients[j],
                    1e-12 * std::fabs(ls.results.coefficients[j]));
    for (std::size_t element = 0; element < ls.results.covariance.size(); ++element)
        EXPECT_NEAR(tsls.results.covariance[element], ls.results.covariance[element],
                    1e-12 * std::fabs(ls.results.covariance[element]));
    for (const int index :
         std::initializer_list<int>{statSSR, statRSquared, statF, statDurbinWatson})
        EXPECT_NEAR(tsls.results.statistics[index], ls.results.statistics[index],
                    1e-12 * std::fabs(ls.results.statistics[index]));
    // TSLS reports no likelihood.
    EXPECT_TRUE(isNA(tsls.results.statistics[statLogLikelihood]));
    EXPECT_TRUE(isNA(tsls.results.statistics[statAkaike]));

    Estimation short_(y, {c, column("x1"), column("x2")});
    short_.setInstruments({column("z1")});
    EXPECT_FALSE(short_.run());
    EXPECT_EQ(errorCode(), errInsufficientInstruments);
    clearError();
}

// Weights all 1 give the unweighted estimation, and the unweighted pass
// repeats the primary statistics up to F and the likelihood.
TEST(LeastSquaresKernel, UnitWeightsGiveTheUnweightedFit)
{
    const std::vector<double> &y = column("y");
    const std::vector<double> c = constant(y.size());
    const std::vector<double> ones = constant(y.size());
    clearError();
    Estimation plain(y, {c, column("x1"), column("x2")});
    ASSERT_TRUE(plain.run());
    Estimation weighted(y, {c, column("x1"), column("x2")});
    weighted.input.weights = ones;
    ASSERT_TRUE(weighted.run());
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_NEAR(weighted.results.coefficients[j], plain.results.coefficients[j], 1e-13);
    for (int index = 0; index < summaryStatisticCount; ++index) {
        const double expected = plain.results.statistics[index];
        if (isNA(expected)) {
            EXPECT_TRUE(isNA(weighted.results.statistics[index])) << index;
            continue;
        }
        EXPECT_NEAR(weighted.results.statistics[index], expected, 1e-12 * std::fabs(expected))
            << index;
    }
    for (const int index :
         std::initializer_list<int>{statSSR, statRSquared, statDurbinWatson, statRegressionSE})
        EXPECT_NEAR(weighted.results.unweightedStatistics[index], plain.results.statistics[index],
                    1e-12 * std::fabs(plain.results.statistics[index]));
    EXPECT_TRUE(isNA(weighted.results.unweightedStatistics[statF]));
    EXPECT_TRUE(isNA(weighted.results.unweightedStatistics[statLogLikelihood]));
}

// With as many observations as coefficients the fit is exact: no S.E. of
// regression, and the sandwich covariances stay finite (not scaled by n/0).
// With n = k the fit is exact and no degree of freedom is left: the ordinary
// covariance is s^2 (X'X)^-1 with s NA, while White and Newey-West, whose
// middle matrix would weigh residuals that are all zero, are refused by the
// counts before any work (error 29), the residual storage untouched. Fewer
// observations than coefficients are refused whatever the covariance.
TEST(LeastSquaresKernel, AsManyObservationsAsCoefficients)
{
    const std::vector<double> y{1.0, 3.0};
    const std::vector<double> x{0.0, 1.0};
    clearError();
    Estimation exact(y, {constant(2), x});
    ASSERT_TRUE(exact.run());
    EXPECT_NEAR(exact.results.coefficients[0], 1.0, 1e-15);
    EXPECT_NEAR(exact.results.coefficients[1], 2.0, 1e-15);
    EXPECT_TRUE(isNA(exact.results.statistics[statRegressionSE]));
    for (const double element : exact.results.covariance)
        EXPECT_TRUE(isNA(element));

    struct Case {
        const char *what;
        std::vector<std::vector<double>> columns;
        CovarianceKind covariance;
        EstimatorKind estimatorType;
    };
    const Case cases[] = {
        {"White, n = k", {constant(2), x}, CovarianceKind::white, EstimatorKind::leastSquares},
        {"Newey-West, n = k",
         {constant(2), x},
         CovarianceKind::neweyWest,
         EstimatorKind::leastSquares},
        {"White, dropping, n = k kept",
         {constant(2), x},
         CovarianceKind::white,
         EstimatorKind::leastSquaresDropping},
        {"ordinary, n < k",
         {constant(2), x, {2.0, 5.0}},
         CovarianceKind::ordinary,
         EstimatorKind::leastSquares},
        {"White, n < k",
         {constant(2), x, {2.0, 5.0}},
         CovarianceKind::white,
         EstimatorKind::leastSquares},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        clearError();
        std::vector<double> storage(2, -1.0);
        Estimation refused(y, test.columns);
        refused.input.covariance = test.covariance;
        refused.input.estimatorType = test.estimatorType;
        refused.input.residualStorage = storage;
        EXPECT_FALSE(refused.run());
        EXPECT_EQ(errorCode(), errInsufficientObservations);
        EXPECT_EQ(storage, std::vector<double>(2, -1.0));
    }
    clearError();
    // One observation more and White is formed: exact fit, zero covariance.
    const std::vector<double> y3{1.0, 3.0, 5.0};
    Estimation three(y3, {constant(3), {0.0, 1.0, 2.0}});
    three.input.covariance = CovarianceKind::white;
    ASSERT_TRUE(three.run());
    for (const double element : three.results.covariance)
        EXPECT_NEAR(element, 0.0, 1e-28);
}

// Input the data preparation should have refused: each fails with its error.
TEST(LeastSquaresKernel, UnusableInputFails)
{
    const std::vector<double> y{1.0, 2.0, 4.0, 3.0};
    const std::vector<double> x{1.0, 2.0, 3.0, 5.0};
    const std::vector<double> withNA{1.0, naValue, 3.0, 5.0};
    const std::vector<double> shortColumn{1.0, 2.0};
    const std::vector<double> weights{1.0, 1.0, 2.0, 1.0};
    struct Case {
        const char *what;
        std::vector<std::vector<double>> columns;
        bool weighted;
        CovarianceKind covariance;
        int error;
    };
    const Case cases[] = {
        {"NA in a regressor",
         {constant(4), withNA},
         false,
         CovarianceKind::ordinary,
         errNaInMatrix},
        {"short column",
         {constant(4), shortColumn},
         false,
         CovarianceKind::ordinary,
         errSizeMismatch},
        {"no regressors", {}, false, CovarianceKind::ordinary, errInternal},
        {"Newey-West with weights", {constant(4), x}, true, CovarianceKind::neweyWest, errInternal},
        {"zero regressor",
         {constant(4), std::vector<double>(4, 0.0)},
         false,
         CovarianceKind::ordinary,
         errNearSingular},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        clearError();
        Estimation estimation(y, test.columns);
        estimation.input.covariance = test.covariance;
        if (test.weighted)
            estimation.input.weights = weights;
        EXPECT_FALSE(estimation.run());
        EXPECT_EQ(errorCode(), test.error);
    }
    clearError();
    // Residual storage of the wrong length.
    std::vector<double> storage(3);
    Estimation estimation(y, {constant(4), x});
    estimation.input.residualStorage = storage;
    EXPECT_FALSE(estimation.run());
    EXPECT_EQ(errorCode(), errSizeMismatch);
    clearError();
}

// Storage the caller gives for the residuals changes no result, bit for bit,
// over plain, weighted, two-stage and gapped estimations with each
// covariance. It takes the residuals only where nothing can fail after them
// (unweighted, ordinary covariance); otherwise it is left as it was.
TEST(LeastSquaresKernel, ResidualsIntoGivenStorageChangeNoResult)
{
    const std::vector<double> &y = column("y");
    std::vector<std::int64_t> gap(y.size());
    for (std::size_t obs = 0; obs < gap.size(); ++obs)
        gap[obs] = static_cast<std::int64_t>(obs < 8 ? obs : obs + 1);
    for (const CovarianceKind covariance :
         {CovarianceKind::ordinary, CovarianceKind::white, CovarianceKind::neweyWest}) {
        for (int variant = 0; variant < 3; ++variant) {
            SCOPED_TRACE(variant);
            const bool weighted = variant == 1 && covariance != CovarianceKind::neweyWest;
            Estimation own(y, {constant(y.size()), column("x1"), column("x2")});
            own.input.covariance = covariance;
            if (weighted)
                own.input.weights = column("w");
            if (variant == 2) {
                own.setInstruments({column("z1"), column("z2"), column("x2")});
                own.input.positions = gap;
            }
            Estimation given = own;
            given.regressors.assign(given.regressorData.begin(), given.regressorData.end());
            given.input.regressors = given.regressors;
            given.instruments.assign(given.instrumentData.begin(), given.instrumentData.end());
            given.input.instruments = given.instruments;
            std::vector<double> storage(y.size(), -1.0);
            given.input.residualStorage = storage;
            ASSERT_TRUE(own.run());
            ASSERT_TRUE(given.run());
            const bool stored = !weighted && covariance == CovarianceKind::ordinary;
            EXPECT_EQ(given.results.residuals.empty(), stored);
            if (stored)
                EXPECT_EQ(storage, own.results.residuals);
            else
                EXPECT_EQ(storage, std::vector<double>(y.size(), -1.0));
            if (!stored)
                EXPECT_EQ(given.results.residuals, own.results.residuals);
            EXPECT_EQ(given.results.coefficients, own.results.coefficients);
            EXPECT_EQ(given.results.covariance, own.results.covariance);
            for (int index = 0; index < summaryStatisticCount; ++index) {
                const double a = given.results.statistics[index];
                const double b = own.results.statistics[index];
                EXPECT_TRUE(a == b || (isNA(a) && isNA(b))) << index;
                const double ua = given.results.unweightedStatistics[index];
                const double ub = own.results.unweightedStatistics[index];
                EXPECT_TRUE(ua == ub || (isNA(ua) && isNA(ub))) << index;
            }
        }
    }
}

// A panel kernel preferred while it lives, the processor's again after.
struct PreferredKernel {
    explicit PreferredKernel(PanelKernel kernel) { preferPanelKernel(kernel); }
    ~PreferredKernel() { preferPanelKernel(PanelKernel::automatic); }
    PreferredKernel(const PreferredKernel &) = delete;
    PreferredKernel &operator=(const PreferredKernel &) = delete;
};

// The panel kernel's test data: m columns of n draws, then a row scale of n
// draws divided by scaleDivisor.
struct PanelData {
    std::vector<std::vector<double>> data;
    std::vector<const double *> columns;
    std::vector<double> scale;
};

PanelData drawPanel(std::mt19937_64 &generator, std::normal_distribution<double> &normal, int n,
                    int m, double scaleDivisor)
{
    PanelData panel{std::vector<std::vector<double>>(m, std::vector<double>(n)), {},
                    std::vector<double>(n)};
    for (std::vector<double> &values : panel.data) {
        for (double &value : values)
            value = normal(generator);
        panel.columns.push_back(values.data());
    }
    for (double &value : panel.scale)
        value = normal(generator) / scaleDivisor;
    return panel;
}

// The panel kernel against a plain long double sum, over lengths that leave
// remainders of lanes and panels and orders that leave remainders of the
// four-column groups and blocks (3 and 11: a short block alone and beside
// whole ones; 12: three whole blocks; 2, 4, 5 and 6: the last three or two
// right columns of a left one taken together), with and without a row scale.
TEST(LeastSquaresKernel, PanelMomentsMatchAPlainSum)
{
    std::mt19937_64 generator(7);
    std::normal_distribution<double> normal(3.0, 2.0);
    for (const int n : {1, 7, 513, 1037}) {
        for (const int m : {1, 2, 3, 4, 5, 6, 8, 11, 12}) {
            const PanelData panel = drawPanel(generator, normal, n, m, 1.0);
            const std::vector<std::vector<double>> &data = panel.data;
            const std::vector<const double *> &columns = panel.columns;
            const std::vector<double> &scale = panel.scale;
            for (const bool scaled : {false, true}) {
                SCOPED_TRACE(std::to_string(n) + " rows, " + std::to_string(m) + " columns" +
                             (scaled ? ", scaled" : ""));
                std::vector<double> packed;
                ASSERT_TRUE(accumulateMomentMatrix(
                    columns, n, scaled ? std::span<const double>(scale) : std::span<const double>(),
                    packed));
                for (int col = 0; col < m; ++col)
                    for (int row = col; row < m; ++row) {
                        long double sum = 0.0L, magnitude = 0.0L;
                        for (int obs = 0; obs < n; ++obs) {
                            const long double s = scaled ? scale[obs] * scale[obs] : 1.0L;
                            sum += s * data[row][obs] * data[col][obs];
                            magnitude += std::fabs(s * data[row][obs] * data[col][obs]);
                        }
                        EXPECT_NEAR(packed[packedIndex(row, col, m)], static_cast<double>(sum),
                                    1e-14 * static_cast<double>(magnitude));
                    }
            }
        }
    }
}

// Whether two arrays hold the same bits (NA and -0 included).
bool sameBits(std::span<const double> a, std::span<const double> b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Each panel kernel's sums are, to the bit, those of its stated order on every
// processor: per panel of 512 rows, each product summed in eight lanes (row r
// in lane r mod 8, the rows past the last whole eight in lane 0), the lanes
// added in order and the panel's sum added to the total. Orders from 1 to 13
// leave every remainder of the column groups, tiles and blocks; large means
// make any other order of the additions show in the last bits.
TEST(LeastSquaresKernel, PanelMomentsAreTheLaneSumsOfEachPanel)
{
    std::mt19937_64 generator(11);
    std::normal_distribution<double> normal(50.0, 3.0);
    for (const int n : {7, 1037}) {
        for (const int m : {1, 2, 3, 5, 8, 11, 12, 13}) {
            const PanelData panel = drawPanel(generator, normal, n, m, 50.0);
            const std::vector<std::vector<double>> &data = panel.data;
            const std::vector<const double *> &columns = panel.columns;
            const std::vector<double> &scale = panel.scale;
            for (const bool scaled : {false, true}) {
                SCOPED_TRACE(std::to_string(n) + " rows, " + std::to_string(m) + " columns" +
                             (scaled ? ", scaled" : ""));
                std::vector<double> expected(static_cast<std::size_t>(m) * (m + 1) / 2, 0.0);
                for (int start = 0; start < n; start += 512) {
                    const int length = std::min(512, n - start);
                    const int whole = length - length % 8;
                    const auto value = [&](int col, int row) {
                        const double x = data[col][start + row];
                        return scaled ? x * scale[start + row] : x;
                    };
                    for (int col = 0; col < m; ++col)
                        for (int row = col; row < m; ++row) {
                            double lanes[8] = {};
                            for (int obs = 0; obs < length; ++obs) {
                                const double product = value(row, obs) * value(col, obs);
                                lanes[obs < whole ? obs % 8 : 0] += product;
                            }
                            double sum = 0.0;
                            for (const double lane : lanes)
                                sum += lane;
                            expected[packedIndex(row, col, m)] += sum;
                        }
                }
                // Every kernel, whichever the processor would take.
                for (const PanelKernel kernel :
                     {PanelKernel::blocks, PanelKernel::tiles, PanelKernel::products}) {
                    SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)));
                    const PreferredKernel preferred(kernel);
                    std::vector<double> packed;
                    ASSERT_TRUE(accumulateMomentMatrix(
                        columns, n,
                        scaled ? std::span<const double>(scale) : std::span<const double>(),
                        packed));
                    EXPECT_TRUE(sameBits(packed, expected));
                }
            }
        }
    }
}

// Long estimations share their passes over the rows with the worker pool's
// threads; every thread count gives the bits of one thread, over plain,
// weighted, two-stage with a gap and collinear-dropping estimations with
// each covariance, on rows that leave remainders of parts and panels. Large
// means make the refinement step and the long double sums count. The rows are
// few above the 65,536 that a shared pass needs: 17 whole parts of 4,096 rows,
// then a whole panel of 512 and 227 rows.
TEST(LeastSquaresKernel, SharedPassesGiveTheBitsOfOneThread)
{
    constexpr int n = 17 * 4096 + 512 + 227;
    std::mt19937_64 generator(11);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::vector<double>> x(4, std::vector<double>(n, 1.0));
    std::vector<double> y(n), w(n), z1(n), z2(n);
    std::vector<std::int64_t> gap(n);
    for (int obs = 0; obs < n; ++obs) {
        x[1][obs] = 1000.0 + normal(generator);
        x[2][obs] = normal(generator) * 1e3;
        x[3][obs] = 2.0 * x[1][obs] - x[2][obs] * 1e-3; // collinear with X1 and X2
        z1[obs] = x[1][obs] + normal(generator);
        z2[obs] = x[2][obs] + normal(generator);
        w[obs] = 0.5 + std::fabs(normal(generator));
        y[obs] = 3.0 + 0.25 * x[1][obs] - 1e-3 * x[2][obs] + normal(generator);
        gap[obs] = obs < 35000 ? obs : obs + 5;
    }
    for (const CovarianceKind covariance :
         {CovarianceKind::ordinary, CovarianceKind::white, CovarianceKind::neweyWest}) {
        for (int variant = 0; variant < 4; ++variant) {
            SCOPED_TRACE("covariance " + std::to_string(static_cast<int>(covariance)) +
                         ", variant " + std::to_string(variant));
            const bool weighted = variant == 1 && covariance != CovarianceKind::neweyWest;
            std::vector<std::vector<double>> columns(x.begin(), x.begin() + 3);
            if (variant == 3)
                columns.push_back(x[3]);
            Estimation one(y, columns);
            one.input.covariance = covariance;
            if (weighted)
                one.input.weights = w;
            if (variant == 2) {
                one.setInstruments({z1, z2, x[2]});
                one.input.positions = gap;
            }
            if (variant == 3)
                one.input.estimatorType = EstimatorKind::leastSquaresDropping;
            one.input.threadLimit = 1;
            ASSERT_TRUE(one.run());
            for (const int limit : {0, 3}) {
                SCOPED_TRACE("thread limit " + std::to_string(limit));
                Estimation shared = one;
                shared.regressors.assign(shared.regressorData.begin(), shared.regressorData.end());
                shared.input.regressors = shared.regressors;
                shared.instruments.assign(shared.instrumentData.begin(),
                                          shared.instrumentData.end());
                shared.input.instruments = shared.instruments;
                shared.input.threadLimit = limit;
                ASSERT_TRUE(shared.run());
                EXPECT_TRUE(sameBits(shared.results.coefficients, one.results.coefficients));
                EXPECT_TRUE(sameBits(shared.results.covariance, one.results.covariance));
                EXPECT_TRUE(sameBits(shared.results.residuals, one.results.residuals));
                EXPECT_TRUE(sameBits(shared.results.statistics, one.results.statistics));
                EXPECT_TRUE(sameBits(shared.results.unweightedStatistics,
                                     one.results.unweightedStatistics));
                EXPECT_EQ(shared.results.droppedRegressors, one.results.droppedRegressors);
            }
            if (variant == 3) {
                EXPECT_EQ(one.results.droppedRegressors, std::vector<int>{3});
            }
        }
    }
    // The moment matrix alone, with a row scale.
    std::vector<const double *> columns{x[0].data(), x[1].data(), x[2].data(), y.data()};
    std::vector<double> alone, shared;
    ASSERT_TRUE(accumulateMomentMatrix(columns, n, w, alone, 1));
    ASSERT_TRUE(accumulateMomentMatrix(columns, n, w, shared));
    EXPECT_TRUE(sameBits(shared, alone));
}

// Without weights the residual pass also sums y, y^2 and the squared steps
// of adjacent residuals for the statistics; they must be the bits the
// statistics' own loops give over the residuals and y (whole rows or with
// gaps, one thread or shared, LS and two-stage), with a mean far from zero so
// that the long double sums count.
TEST(LeastSquaresKernel, ResidualPassStatisticsAreThoseOfTheirOwnLoops)
{
    constexpr int n = 70001;
    std::mt19937_64 generator(5);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> c(n, 1.0), x1(n), x2(n), z(n), y(n);
    std::vector<std::int64_t> gaps(n);
    for (int obs = 0; obs < n; ++obs) {
        x1[obs] = 1e4 + normal(generator);
        x2[obs] = normal(generator);
        z[obs] = x1[obs] + normal(generator);
        y[obs] = 5e6 + 2.0 * x1[obs] - x2[obs] + normal(generator);
        gaps[obs] = obs + obs / 1000 + (obs > 40000 ? 3 : 0); // a gap every 1000 rows
    }
    struct Case {
        const char *name;
        bool withGaps;
        bool twoStage;
        int threadLimit;
    };
    const Case cases[] = {{"ls", false, false, 1},      {"ls shared", false, false, 0},
                          {"ls gaps", true, false, 1},  {"ls gaps shared", true, false, 0},
                          {"tsls gaps", true, true, 1}, {"tsls gaps shared", true, true, 0}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        clearError();
        Estimation estimation(y, {c, x1, x2});
        if (test.twoStage)
            estimation.setInstruments({z, x2});
        if (test.withGaps)
            estimation.input.positions = gaps;
        estimation.input.threadLimit = test.threadLimit;
        ASSERT_TRUE(estimation.run()) << "error " << errorCode();
        const LinearEstimationResults &results = estimation.results;
        RegressionStatisticsInput own;
        own.residuals = results.residuals;
        own.dependent = y;
        own.positions = estimation.input.positions;
        own.ssr = results.statistics[statSSR];
        own.fSumOfSquares = results.statistics[statFSumOfSquares];
        own.coefficientCount = 3;
        own.formsF = true;
        own.formsLogLikelihood = !test.twoStage;
        const SummaryStatistics expected = computeRegressionStatistics(own);
        for (const int index : {statDependentMean, statDependentSD, statRSquared,
                                statAdjustedRSquared, statF, statDurbinWatson}) {
            SCOPED_TRACE(index);
            EXPECT_TRUE(
                sameBits(std::span(&results.statistics[index], 1), std::span(&expected[index], 1)));
            EXPECT_FALSE(isNA(expected[index]));
        }
        EXPECT_TRUE(sameBits(results.statistics, expected));
    }
}

} // namespace
} // namespace zolvin
