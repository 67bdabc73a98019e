// bds_statistic_test.cpp: the BDS core: both counting methods against the pair loop of the
// definitions, the choice between them, copyBits, the choices of epsilon, and the counts and
// statistics of the DAX returns against the reference script (testdata/bds_reference.py).
#include "stats/independence/bds_statistic.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "output/dense_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::vector<std::int32_t> bdsOrderOf(const std::vector<double> &x)
{
    std::vector<std::int32_t> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&x](std::int32_t a, std::int32_t b) { return x[a] < x[b]; });
    return order;
}

std::filesystem::path bdsTestdata()
{
    return std::filesystem::path(ZOLVIN_SOURCE_DIR) / "stats/independence/testdata";
}

std::vector<double> bdsDaxReturns()
{
    std::ifstream file(bdsTestdata() / "dax.csv");
    std::string line;
    std::getline(file, line);
    std::vector<double> x;
    while (std::getline(file, line))
        if (!line.empty())
            x.push_back(std::stod(line));
    return x;
}

std::map<std::string, double> bdsDaxReference()
{
    std::ifstream file(bdsTestdata() / "bds_reference.csv");
    std::string line;
    std::getline(file, line);
    std::map<std::string, double> values;
    while (std::getline(file, line)) {
        const std::size_t comma = line.rfind(','); // names hold commas
        if (comma != std::string::npos)
            values[line.substr(0, comma)] = std::stod(line.substr(comma + 1));
    }
    return values;
}

// The counts by the definitions: every pair of histories compared element by element.
BdsCounts bdsPairLoopCounts(const std::vector<double> &x, int D, double eps)
{
    const int n = static_cast<int>(x.size());
    const auto close = [&](int s, int t) { return x[t] >= x[s] - eps && x[t] <= x[s] + eps; };
    BdsCounts result;
    result.counts.assign(static_cast<std::size_t>(2 * D), 0.0);
    for (int i = 0; i < n; ++i) {
        double within = 0;
        for (int j = 0; j < n; ++j)
            within += close(i, j) ? 1 : 0;
        result.pairSum += within;
        result.tripleSum += within * within;
    }
    for (int l = 0; l < D; ++l) {
        double count = 0;
        for (int s = 0; s < n - l; ++s)
            for (int t = s + 1; t < n - l; ++t)
                count += close(s, t) ? 1 : 0;
        result.counts[static_cast<std::size_t>(D + l)] = count;
    }
    result.counts[0] = result.counts[static_cast<std::size_t>(D)];
    for (int m = 2; m <= D; ++m) {
        double count = 0;
        for (int s = 0; s + m - 1 < n; ++s)
            for (int t = s + 1; t + m - 1 < n; ++t) {
                bool all = true;
                for (int j = 0; j < m && all; ++j)
                    all = close(s + j, t + j);
                count += all ? 1 : 0;
            }
        result.counts[static_cast<std::size_t>(m - 1)] = count;
    }
    return result;
}

void expectSameBdsCounts(const BdsCounts &got, const BdsCounts &want, const std::string &what)
{
    EXPECT_EQ(got.pairSum, want.pairSum) << what;
    EXPECT_EQ(got.tripleSum, want.tripleSum) << what;
    EXPECT_EQ(got.counts, want.counts) << what;
}

TEST(BdsCounting, BothMethodsMatchThePairLoopOnRandomSeriesWithTies)
{
    // 30 series: lengths across word boundaries (63 .. 130 and short ones), values rounded to
    // a few levels so that many pairs tie exactly at epsilon and inside it.
    std::mt19937 generator(158);
    for (int series = 0; series < 30; ++series) {
        const int n = series < 5 ? 3 + series : 60 + 3 * series;
        const int D = 2 + series % 5;
        if (D >= n)
            continue;
        const int levels = 2 + series % 7;
        std::uniform_int_distribution<int> level(0, levels);
        std::vector<double> x(static_cast<std::size_t>(n));
        for (double &v : x)
            v = 0.25 * level(generator);
        const double eps = 0.25 * (series % 3);
        const std::vector<std::int32_t> order = bdsOrderOf(x);
        const BdsCounts want = bdsPairLoopCounts(x, D, eps);
        BdsCounts matrix;
        BdsCounts ring;
        ASSERT_TRUE(countByBitMatrix(x, order, D, eps, matrix));
        ASSERT_TRUE(countByRowRing(x, order, D, eps, ring));
        const std::string what = "series " + std::to_string(series) + " n " + std::to_string(n);
        expectSameBdsCounts(matrix, want, "matrix " + what);
        expectSameBdsCounts(ring, want, "ring " + what);
    }
    EXPECT_FALSE(errorPending());
}

TEST(BdsCounting, TheMemoryLimitChoosesTheMethod)
{
    std::mt19937 generator(7);
    std::normal_distribution<double> normal;
    const struct {
        int n;
        int D;
        std::size_t limit;
        BdsCountingKind kind;
    } cases[] = {
        {11581, 4, bdsMemoryLimit, BdsCountingKind::bitMatrix}, // n + D = 11585
        {11582, 4, bdsMemoryLimit, BdsCountingKind::rowRing},   // n + D = 11586
        {200, 3, 1, BdsCountingKind::rowRing},
        {200, 3, bdsMemoryLimit, BdsCountingKind::bitMatrix},
    };
    BdsCounts previous;
    for (const auto &test : cases) {
        std::vector<double> x(static_cast<std::size_t>(test.n));
        for (double &v : x)
            v = normal(generator);
        const std::vector<std::int32_t> order = bdsOrderOf(x);
        BdsCounts counts;
        BdsCountingKind used = BdsCountingKind::bitMatrix;
        ASSERT_TRUE(countCorrelationIntegrals(x, order, test.D, 0.5, test.limit, counts, &used));
        EXPECT_EQ(used, test.kind) << test.n << " " << test.limit;
        BdsCounts other;
        if (test.kind == BdsCountingKind::rowRing)
            ASSERT_TRUE(countByBitMatrix(x, order, test.D, 0.5, other));
        else
            ASSERT_TRUE(countByRowRing(x, order, test.D, 0.5, other));
        expectSameBdsCounts(counts, other, std::to_string(test.n));
    }
}

TEST(BdsCounting, CopyBitsShiftsAndClearsAboveTheCount)
{
    // Source bits: 0xF0F0... in word 0, all ones in word 1, 0x1 in word 2.
    const std::uint64_t source[3] = {0xF0F0F0F0F0F0F0F0ULL, ~0ULL, 0x1ULL};
    const struct {
        std::size_t first;
        std::size_t count;
        std::size_t words;
        std::uint64_t word0;
        std::uint64_t word1;
    } cases[] = {
        {0, 64, 2, 0xF0F0F0F0F0F0F0F0ULL, 0},
        {4, 8, 1, 0x0FULL, 0},
        {60, 8, 1, 0xFFULL, 0},                   // across the word boundary
        {60, 70, 2, ~0ULL, 0x1ULL << 4 | 0xFULL}, // bits 60..129: 4 ones, 64 ones, then bit 128
        {3, 0, 1, 0, 0},
    };
    for (const auto &test : cases) {
        std::uint64_t destination[3] = {~0ULL, ~0ULL, ~0ULL};
        EXPECT_EQ(copyBits(destination, source, test.first, test.count), test.words)
            << test.first << " " << test.count;
        EXPECT_EQ(destination[0], test.word0) << test.first << " " << test.count;
        if (test.words > 1)
            EXPECT_EQ(destination[1], test.word1) << test.first << " " << test.count;
    }
}

TEST(BdsEpsilon, MethodsAndTheEndsOfTheFractionOfPairs)
{
    const std::vector<double> x{3, -1, 4, 1, 5, 9, 2, 6};
    const std::vector<std::int32_t> order = bdsOrderOf(x);
    // Mean 3.625, squares 67.875 over n = 8.
    EXPECT_DOUBLE_EQ(bdsEpsilon(x, order, bdsStandardDeviations, 2), 2 * std::sqrt(67.875 / 8));
    EXPECT_DOUBLE_EQ(bdsEpsilon(x, order, bdsFractionOfRange, 0.5), 5.0);
    EXPECT_DOUBLE_EQ(bdsEpsilon(x, order, bdsFixedValue, 1.25), 1.25);
    EXPECT_DOUBLE_EQ(bdsEpsilon(x, order, 0, 1.25), 0.0);
    // P = 28: floor(28 * 0.03) = 0 gives 0, 1 the range.
    double achieved = -1;
    EXPECT_EQ(epsilonForPairFraction(x, order, 0.03, 0.005, &achieved), 0.0);
    EXPECT_EQ(achieved, 0.0);
    EXPECT_EQ(epsilonForPairFraction(x, order, 1.0, 0.005, &achieved), 10.0);
    EXPECT_EQ(achieved, 1.0);
}

TEST(BdsEpsilon, TiesEndTheSearchAtTheNearerFraction)
{
    double achieved = 0;
    // Two tied groups of five: 20 of the 45 pairs at distance 0, the rest at 1. The band
    // [31, 31] lies between; the high end is still the initial range (45 pairs), so the
    // current epsilon, the first guess 0.5, stays.
    const std::vector<double> two{0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
    EXPECT_EQ(epsilonForPairFraction(two, bdsOrderOf(two), 0.7, 0.005, &achieved), 0.5);
    EXPECT_DOUBLE_EQ(achieved, 20.0 / 45);
    // Three groups of four (0, 1, 2): 18 pairs at 0, 50 within 1, 66 in all; band [45, 46].
    // The first guess 1 gives 50 (too many) and becomes the high end; the next guess 0.92
    // gives 18; the interpolation then reaches the high end, which is nearer to 0.7 and kept.
    const std::vector<double> three{0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    EXPECT_EQ(epsilonForPairFraction(three, bdsOrderOf(three), 0.7, 0.005, &achieved), 1.0);
    EXPECT_DOUBLE_EQ(achieved, 50.0 / 66);
}

// The DAX returns at one standard deviation, D = 4: the figures of the reference script.
class DaxBds : public ::testing::Test {
protected:
    void SetUp() override
    {
        x = bdsDaxReturns();
        ASSERT_EQ(x.size(), 1859u);
        order = bdsOrderOf(x);
        reference = bdsDaxReference();
        ASSERT_EQ(reference["n"], 1859);
    }
    double ref(const std::string &name)
    {
        EXPECT_TRUE(reference.count(name)) << name;
        return reference[name];
    }

    std::vector<double> x;
    std::vector<std::int32_t> order;
    std::map<std::string, double> reference;
};

TEST_F(DaxBds, CountsAndStatisticsAgreeWithTheDefinitions)
{
    const double eps = bdsEpsilon(x, order, bdsStandardDeviations, 1);
    EXPECT_NEAR(eps, ref("epsilon"), 1e-15);
    EXPECT_NEAR(eps, 0.01029806569, 5e-12);
    BdsCounts matrix;
    BdsCounts ring;
    ASSERT_TRUE(countByBitMatrix(x, order, 4, eps, matrix));
    ASSERT_TRUE(countByRowRing(x, order, 4, eps, ring));
    expectSameBdsCounts(ring, matrix, "ring");
    EXPECT_EQ(matrix.pairSum, 2004399);
    EXPECT_EQ(matrix.tripleSum, 2436412421);
    EXPECT_EQ(matrix.pairSum, ref("pairSum"));
    EXPECT_EQ(matrix.tripleSum, ref("tripleSum"));
    EXPECT_EQ(matrix.counts[1], 594278);  // C(2,n)
    EXPECT_EQ(matrix.counts[5], 1001073); // C(1,n-1)
    for (int l = 0; l < 4; ++l)
        EXPECT_EQ(matrix.counts[4 + l], ref("C(1,n-" + std::to_string(l) + ")")) << l;
    for (int m = 2; m <= 4; ++m)
        EXPECT_EQ(matrix.counts[m - 1], ref("C(" + std::to_string(m) + ",n)")) << m;
    std::vector<double> stats;
    bdsStatistics(nullptr, 1859, 4, eps, matrix, nullptr, stats);
    ASSERT_EQ(stats.size(), 9u);
    const double z[] = {3.900056, 6.351081, 7.953825};
    for (int m = 2; m <= 4; ++m) {
        const std::string dim = std::to_string(m);
        const std::size_t at = static_cast<std::size_t>(m - 2);
        EXPECT_NEAR(stats[at], ref("w(" + dim + ")"), 1e-10 * std::fabs(ref("w(" + dim + ")")));
        EXPECT_NEAR(stats[3 + at], ref("se(" + dim + ")"), 1e-10 * ref("se(" + dim + ")"));
        EXPECT_NEAR(stats[6 + at], ref("z(" + dim + ")"), 1e-10 * ref("z(" + dim + ")"));
        EXPECT_NEAR(stats[6 + at], z[at], 5e-7) << m;
    }
}

TEST_F(DaxBds, SevenTenthsOfThePairsLieWithinTheBand)
{
    const double P = 1859.0 * 1858 / 2;
    double achieved = 0;
    const double eps = epsilonForPairFraction(x, order, 0.7, 0.005, &achieved);
    BdsCounts counts;
    ASSERT_TRUE(countByBitMatrix(x, order, 2, eps, counts));
    EXPECT_GE(counts.counts[0], std::floor(0.695 * P));
    EXPECT_LE(counts.counts[0], std::floor(0.705 * P));
    // The search may stop exactly at a difference, where the two-sided test of the counting
    // and the one-sided one of the search can part over a pair or two by rounding.
    EXPECT_NEAR(achieved, counts.counts[0] / P, 2 / P);
    EXPECT_EQ(bdsEpsilon(x, order, bdsFractionOfPairs, 0.7), eps);
}

TEST_F(DaxBds, TheResultRowsInTheirLayout)
{
    // testdata/bds_table_layout.txt, laid out by hand from the reference figures: the rows of
    // D = 4 without and with bootstrap probabilities (0.5, 0.25, 0 given here) under the title,
    // the header rows left empty.
    const double eps = bdsEpsilon(x, order, bdsStandardDeviations, 1);
    BdsCounts counts;
    ASSERT_TRUE(countCorrelationIntegrals(x, order, 4, eps, bdsMemoryLimit, counts));
    const double bootstrap[3] = {0.5, 0.25, 0.0};
    std::string shown;
    for (const double *probabilities : {static_cast<const double *>(nullptr), bootstrap}) {
        DenseTable table(6, 22, 110, false);
        table.setColumnWidth(0, 90);
        table.setColumnWidth(1, 120);
        table.setTextWithFlags(0, 0, vstring("BDS Test for DAX"), 0);
        std::vector<double> stats;
        bdsStatistics(&table, 1859, 4, eps, counts, probabilities, stats);
        table.addDoubleRule(21);
        shown += table.toDisplayText().toStdString();
    }
    std::ifstream file(bdsTestdata() / "bds_table_layout.txt");
    std::stringstream golden;
    golden << file.rdbuf();
    EXPECT_EQ(shown, golden.str());
}

TEST(BdsStatistics, AConstantSeriesHasNoZStatistics)
{
    const std::vector<double> x(40, 2.5);
    const std::vector<std::int32_t> order = bdsOrderOf(x);
    for (int method : {bdsFractionOfPairs, bdsStandardDeviations, bdsFractionOfRange})
        EXPECT_EQ(bdsEpsilon(x, order, method, 0.7), 0.0) << method;
    BdsCounts counts;
    ASSERT_TRUE(countByBitMatrix(x, order, 3, 0.0, counts));
    EXPECT_EQ(counts.pairSum, 40.0 * 40);
    EXPECT_EQ(counts.tripleSum, 40.0 * 40 * 40);
    std::vector<double> stats;
    bdsStatistics(nullptr, 40, 3, 0.0, counts, nullptr, stats);
    const std::vector<bool> na{false, false, false, false, true, true};
    for (std::size_t i = 0; i < stats.size(); ++i) {
        EXPECT_EQ(isNA(stats[i]), na[i]) << i;
        if (!na[i])
            EXPECT_EQ(stats[i], 0.0) << i;
    }
}

} // namespace
} // namespace zolvin
