// quantile_test.cpp: selection, medians and quantiles of positioned values: the worked table, the
// edges of the position methods, and a fixture computed independently from the published
// definitions.
#include "stats/index/index.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The selection functions work through an index into the values; this one starts as 0, 1, ..., n -
// 1, so that entry i stands for value i.
std::vector<std::int32_t> identity(int n)
{
    std::vector<std::int32_t> positions(n);
    for (int i = 0; i < n; ++i)
        positions[i] = i;
    return positions;
}

// Each call builds its own index, so whatever order one selection leaves in it cannot reach the
// next.
double quantileOf(const std::vector<double> &values, int method, double p)
{
    std::vector<std::int32_t> positions = identity(static_cast<int>(values.size()));
    return computeQuantile(positions.data(), static_cast<int>(values.size()), values.data(), method,
                           p);
}

double medianOf(const std::vector<double> &values)
{
    std::vector<std::int32_t> positions = identity(static_cast<int>(values.size()));
    return medianByIndex(positions.data(), static_cast<int>(values.size()), values.data());
}

TEST(Quantile, WorkedTableForEveryMethod)
{
    // The error state outlives a single test, so it is emptied first; otherwise the errorPending
    // check at the end could report an earlier failure.
    clearError();
    const std::vector<double> values = {4, naValue, 1, 3, 2};
    const double na = naValue;
    struct Row {
        double p;
        double expected[5];
    };
    // The four values used are 1 to 4, so each expected number equals its own 1-based position.
    // For p = 0.25 the methods give 4p + 0.5 = 1.5, 4p = 1, 5p = 1.25, 4.25p + 0.375 = 1.4375 and
    // (13/3)p + 1/3 = 1 + 5/12. A position below 1 or above 4 gives NA: at p = 0.9 only method 1
    // stays inside, with 3.6.
    const Row rows[] = {
        {0.25, {1.5, 1, 1.25, 1.4375, 1.0 + 5.0 / 12.0}},
        {0.5, {2.5, 2, 2.5, 2.5, 2.5}},
        {0.9, {na, 3.6, na, na, na}},
        {0.0, {na, na, na, na, na}},
        {1.0, {na, 4, na, na, na}},
    };
    for (const Row &row : rows) {
        for (int method = 0; method < 5; ++method) {
            const double got = quantileOf(values, method, row.p);
            SCOPED_TRACE(testing::Message() << "p " << row.p << " method " << method);
            // An NA has no meaningful distance to another number, so it needs its own check.
            if (isNA(row.expected[method]))
                EXPECT_TRUE(isNA(got)) << got;
            else
                EXPECT_NEAR(got, row.expected[method], 1e-14);
        }
    }
    // With four values used the median is the mean of the middle two, 2 and 3; with three it is
    // the middle one.
    EXPECT_EQ(medianOf(values), 2.5);
    EXPECT_EQ(medianOf({5, naValue, 1, 3}), 3);
    EXPECT_FALSE(errorPending());
}

TEST(Quantile, SingleValueAllNAAndUnknownMethod)
{
    clearError();
    const std::vector<double> one = {7};
    for (int method : {0, 2, 3, 4})
        EXPECT_EQ(quantileOf(one, method, 0.5), 7);
    // Method 1 puts p = 0.5 of one value at position 0.5, before the first; only p = 1 reaches it.
    // The other methods land exactly on 1.
    EXPECT_TRUE(isNA(quantileOf(one, 1, 0.5)));
    EXPECT_EQ(quantileOf(one, 1, 1.0), 7);
    EXPECT_EQ(medianOf(one), 7);

    const std::vector<double> allNA = {naValue, naValue, naValue};
    EXPECT_TRUE(isNA(medianOf(allNA)));
    for (int method = 0; method < 5; ++method)
        EXPECT_TRUE(isNA(quantileOf(allNA, method, 0.5)));
    std::vector<std::int32_t> positions = identity(3);
    EXPECT_TRUE(isNA(valueAtRank(positions.data(), 3, allNA.data(), 0)));
    // With no value to select there is no index to return, hence -1.
    EXPECT_EQ(selectByIndex(positions.data(), 3, allNA.data(), 0), -1);
    EXPECT_FALSE(errorPending());

    // Methods run from 0 to 4; 5 gives NA and, unlike an NA from the data, also raises an error.
    EXPECT_TRUE(isNA(quantileOf({1, 2, 3}, 5, 0.5)));
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(Quantile, ValueAtRankStaysInsideTheValues)
{
    clearError();
    const std::vector<double> values = {4, naValue, 1, 3, 2};
    std::vector<std::int32_t> positions = identity(5);
    EXPECT_EQ(valueAtRank(positions.data(), 5, values.data(), 0), 1);
    // Ranks count from 0 and may be fractional: 1.5 lies halfway between 2 and 3.
    EXPECT_EQ(valueAtRank(positions.data(), 5, values.data(), 1.5), 2.5);
    EXPECT_EQ(valueAtRank(positions.data(), 5, values.data(), 3), 4);
    // The upper limit follows the four values used, not the five positions, so 3.25 and 4.0 are
    // already outside.
    for (double r : {-0.5, 3.25, 4.0, 1e9})
        EXPECT_TRUE(isNA(valueAtRank(positions.data(), 5, values.data(), r))) << r;
}

TEST(Quantile, PairSelectionFromBothHalves)
{
    clearError();
    const std::vector<double> values = {9, 2, naValue, 7, 4, 1, 8, naValue, 3, 6, 5};
    // Nine values are not NA, so k stops at 7 to leave a rank k + 1 for the pair.
    for (int k = 0; k + 1 < 9; ++k) {
        std::vector<std::int32_t> positions = identity(11);
        selectPairByIndex(positions.data(), 11, values.data(), k, 2);
        // The 2 passed above matches the two NAs, and the ranks are found from entry 2 on: for k =
        // 0, entries 2 and 3 lead to the values 1 and 2.
        EXPECT_EQ(values[positions[2 + k]], k + 1);
        EXPECT_EQ(values[positions[2 + k + 1]], k + 2);
    }
}

// R's quantile(type = 5, 4, 6, 9, 8) on random data (testdata/make_quantile_fixture.R).
// Rows: case, method, p, expected, values...
TEST(Quantile, IndependentFixture)
{
    clearError();
    const auto path =
        std::filesystem::path(ZOLVIN_SOURCE_DIR) / "stats/index/testdata/quantile_cases.csv";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string field;
        std::vector<std::string> cells;
        while (std::getline(fields, field, ','))
            cells.push_back(field);
        // Cells 1 to 3 are read unchecked below, and a row needs at least one value after them.
        ASSERT_GE(cells.size(), 5u);
        const int method = std::stoi(cells[1]);
        const double p = std::stod(cells[2]);
        const double expected = std::stod(cells[3]);
        std::vector<double> values;
        for (std::size_t i = 4; i < cells.size(); ++i)
            values.push_back(cells[i] == "NA" ? naValue : std::stod(cells[i]));
        const double got = quantileOf(values, method, p);
        // The tolerance grows with the expected size, while the added 1 keeps it above zero for an
        // expected 0.
        EXPECT_NEAR(got, expected, 1e-12 * (1 + std::abs(expected))) << line;
        ++rows;
    }
    // An empty or shortened fixture would otherwise pass, since the loop would compare little or
    // nothing.
    EXPECT_GT(rows, 500);
    EXPECT_FALSE(errorPending());
}

} // namespace
} // namespace zolvin
