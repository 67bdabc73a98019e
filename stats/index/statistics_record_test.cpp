// statistics_record_test.cpp: the statistics record's moments, extremes and NA handling, and the
// NIST univariate reference sets through the moment kernel.
#include "stats/index/statistics_record.h"

#include "core/text/na.h"
#include "stats/index/index.h"
#include "stats/index/testing/certified_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

ValueRun runOf(const std::vector<double> &values, int stride = 1)
{
    return ValueRun{values.data(), static_cast<int>(values.size()) / stride, stride};
}

TEST(StatisticsRecord, FourValues)
{
    const std::vector<double> values = {1, 2, 3, 4};
    StatisticsRecord record;
    descriptiveOf(record, runOf(values), false);
    EXPECT_EQ(record.count, 4);
    EXPECT_DOUBLE_EQ(record.sum, 10);
    EXPECT_DOUBLE_EQ(record.mean, 2.5);
    EXPECT_DOUBLE_EQ(record.sumOfSquares, 30);
    EXPECT_DOUBLE_EQ(record.squaredDeviations, 5);
    EXPECT_DOUBLE_EQ(record.variance, 1.25);
    EXPECT_DOUBLE_EQ(record.standardDeviation, std::sqrt(5.0 / 3.0));
    EXPECT_NEAR(record.skewness, 0, 1e-15);
    EXPECT_DOUBLE_EQ(record.kurtosis, 1.64);
    EXPECT_NEAR(record.jarqueBera, 0.30826666666666667, 1e-14);
    EXPECT_EQ(record.minimum, 1);
    EXPECT_EQ(record.maximum, 4);
    EXPECT_TRUE(isNA(record.median));
    std::vector<std::int32_t> positions = {0, 1, 2, 3};
    EXPECT_EQ(medianByIndex(positions.data(), 4, values.data()), 2.5);

    // Every second value of a strided run: 1, 3.
    StatisticsRecord strided;
    momentsOf(strided, runOf(values, 2), false);
    EXPECT_EQ(strided.count, 2);
    EXPECT_DOUBLE_EQ(strided.mean, 2);
}

TEST(StatisticsRecord, OneValueNAAndNothing)
{
    StatisticsRecord one;
    descriptiveOf(one, runOf({7}), false);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.variance, 0);
    EXPECT_TRUE(isNA(one.standardDeviation));
    EXPECT_TRUE(isNA(one.skewness));
    EXPECT_TRUE(isNA(one.kurtosis));
    EXPECT_TRUE(isNA(one.jarqueBera));
    EXPECT_EQ(one.minimum, 7);

    const std::vector<double> withNA = {1, naValue, 3};
    StatisticsRecord skipped;
    descriptiveOf(skipped, runOf(withNA), false);
    EXPECT_EQ(skipped.count, 2);
    EXPECT_DOUBLE_EQ(skipped.mean, 2);
    StatisticsRecord kept;
    descriptiveOf(kept, runOf(withNA), true);
    EXPECT_EQ(kept.count, 3);
    EXPECT_TRUE(isNA(kept.sum));
    EXPECT_TRUE(isNA(kept.mean));
    EXPECT_TRUE(isNA(kept.variance));
    double low = 0;
    double high = 0;
    extremesOf(low, high, runOf(withNA), false);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    extremesOf(low, high, runOf(withNA), true);
    EXPECT_TRUE(isNA(low) && isNA(high));

    StatisticsRecord empty;
    descriptiveOf(empty, runOf({naValue}), false);
    EXPECT_EQ(empty.count, 0);
    EXPECT_TRUE(isNA(empty.mean));
    empty.fill(0);
    EXPECT_EQ(empty.median, 0);
}

TEST(StatisticsRecord, ReferenceUnivariateSets)
{
    struct Floor {
        const char *name;
        double mean;
        double deviation;
    };
    const Floor floors[] = {{"PiDigits", 14, 13}, {"Lottery", 14, 13},  {"Lew", 14, 13},
                            {"Mavro", 14, 13},    {"Michelso", 14, 13}, {"NumAcc1", 14, 13},
                            {"NumAcc2", 14, 13},  {"NumAcc3", 14, 9},   {"NumAcc4", 14, 8}};
    for (const Floor &floor : floors) {
        const nist_testing::UnivariateReference set =
            nist_testing::readUnivariateReference(floor.name);
        ASSERT_FALSE(set.values.empty()) << floor.name;
        StatisticsRecord record;
        momentsOf(record, runOf(set.values), false);
        EXPECT_GE(nist_testing::correctDigits(record.mean, set.mean), floor.mean) << floor.name;
        EXPECT_GE(nist_testing::correctDigits(record.standardDeviation, set.standardDeviation),
                  floor.deviation)
            << floor.name;
    }
}

} // namespace
} // namespace zolvin
