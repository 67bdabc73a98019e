// statistics_record_test.cpp: the statistics record's moments, extremes and NA handling, Nile and
// LakeHuron against R, and the NIST univariate reference sets through the moment kernel.
#include "stats/index/statistics_record.h"

#include "core/text/na.h"
#include "stats/index/index.h"
#include "stats/index/testing/certified_values.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace zolvin {
namespace {

ValueRun runOf(const std::vector<double> &values, int stride = 1)
{
    return ValueRun{values.data(), static_cast<int>(values.size()) / stride, stride};
}

// n values of a fixed pseudo-random walk around offset (a linear congruential
// generator, so that every platform sees the same values), NA at each listed
// index.
std::vector<double> walk(int n, double offset, std::vector<int> naAt = {})
{
    std::vector<double> values(static_cast<std::size_t>(n));
    std::uint64_t state = 88172645463325252ULL;
    for (double &value : values) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        value = offset + static_cast<double>(state >> 11) * 0x1p-53 - 0.5;
    }
    for (const int at : naAt)
        values[static_cast<std::size_t>(at)] = naValue;
    return values;
}

// The bits of every field, so that records compare bit for bit (NA included).
std::vector<std::uint64_t> bitsOf(const StatisticsRecord &record)
{
    std::vector<std::uint64_t> bits = {static_cast<std::uint64_t>(record.count)};
    for (const double field :
         {record.sum, record.mean, record.variance, record.sumOfSquares, record.squaredDeviations,
          record.standardDeviation, record.skewness, record.kurtosis, record.jarqueBera,
          record.minimum, record.maximum, record.median})
        bits.push_back(std::bit_cast<std::uint64_t>(field));
    return bits;
}

// The values cut into stretches at the given lengths (the last takes the rest),
// the first at position `first`.
std::vector<ValueStretch> cut(const std::vector<double> &values, long long first,
                              const std::vector<int> &lengths)
{
    std::vector<ValueStretch> stretches;
    int at = 0;
    for (std::size_t k = 0; at < static_cast<int>(values.size()); ++k) {
        const int rest = static_cast<int>(values.size()) - at;
        const int length = k < lengths.size() ? std::min(lengths[k], rest) : rest;
        stretches.push_back(ValueStretch{values.data() + at, first + at, length});
        at += length;
    }
    return stretches;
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

// Nile and LakeHuron against R: mean, sd, median, the moments of divisor n and
// tseries::jarque.bera.test (testdata/moments_reference.R writes both files).
TEST(StatisticsRecord, RealSeriesAgainstR)
{
    const std::string folder = std::string(ZOLVIN_SOURCE_DIR) + "/stats/index/testdata/";
    std::map<std::string, std::vector<double>> data;
    std::ifstream values(folder + "moments_data.csv");
    std::string line;
    std::getline(values, line);
    while (std::getline(values, line)) {
        const std::size_t comma = line.find(',');
        data[line.substr(0, comma)].push_back(std::stod(line.substr(comma + 1)));
    }
    std::map<std::string, double> reference;
    std::ifstream figures(folder + "moments_reference.csv");
    std::getline(figures, line);
    while (std::getline(figures, line)) {
        const std::size_t last = line.rfind(',');
        reference[line.substr(0, last)] = std::stod(line.substr(last + 1));
    }
    ASSERT_EQ(data.size(), 2u);
    for (const auto &entry : data) {
        const std::string &name = entry.first;
        const std::vector<double> &x = entry.second;
        SCOPED_TRACE(name);
        const auto r = [&reference, &name](const char *figure) {
            const auto found = reference.find(name + "," + figure);
            EXPECT_NE(found, reference.end()) << figure;
            return found == reference.end() ? naValue : found->second;
        };
        StatisticsRecord record;
        descriptiveOf(record, runOf(x), false);
        EXPECT_EQ(record.count, r("n"));
        EXPECT_NEAR(record.mean, r("mean"), 1e-14 * std::fabs(r("mean")));
        EXPECT_NEAR(record.standardDeviation, r("sd"), 1e-12 * r("sd"));
        EXPECT_NEAR(record.skewness, r("skewness"), 1e-10 * std::fabs(r("skewness")));
        EXPECT_NEAR(record.kurtosis, r("kurtosis"), 1e-12 * r("kurtosis"));
        EXPECT_NEAR(record.jarqueBera, r("jarque_bera"), 1e-10 * r("jarque_bera"));
        std::vector<std::int32_t> positions(x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            positions[i] = static_cast<std::int32_t>(i);
        EXPECT_EQ(medianByIndex(positions.data(), static_cast<int>(x.size()), x.data()),
                  r("median"));
    }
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

namespace zolvin {
namespace {

TEST(StatisticsRecord, DigitsDependOnValuesAndPositionsNotOnTheCut)
{
    // 3,000 values from position 5 with NA inside a block of eight, at a
    // block's edge and at the end, cut several ways: every record the same to
    // the last bit.
    const std::vector<double> values = walk(3000, 1000.0, {17, 1031, 1032, 2999});
    const std::vector<ValueStretch> wholeList = cut(values, 5, {});
    const StretchList whole(wholeList);
    const std::vector<std::vector<int>> cuts = {
        {1, 2, 3, 4, 5, 6, 7, 8, 9}, {7, 8, 9, 1023, 1024, 1025}, {2048}, {3}, {1500, 1, 1}};
    for (const bool keepNA : {false, true}) {
        StatisticsRecord reference;
        descriptiveOf(reference, whole, keepNA);
        StatisticsRecord sums;
        sumsOf(sums, whole, keepNA);
        EXPECT_EQ(sums.count, reference.count);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sums.sum),
                  std::bit_cast<std::uint64_t>(reference.sum));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(sums.sumOfSquares),
                  std::bit_cast<std::uint64_t>(reference.sumOfSquares));
        for (const std::vector<int> &lengths : cuts) {
            StatisticsRecord record;
            descriptiveOf(record, StretchList(cut(values, 5, lengths)), keepNA);
            EXPECT_EQ(bitsOf(record), bitsOf(reference)) << lengths.size() << " " << keepNA;
        }
        std::vector<ValueStretch> single;
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            single.push_back(ValueStretch{values.data() + i, 5 + i, 1});
        StatisticsRecord record;
        descriptiveOf(record, StretchList(single), keepNA);
        EXPECT_EQ(bitsOf(record), bitsOf(reference)) << "single values " << keepNA;
    }
    // A run is one stretch from position 0; a strided run reads the same digits
    // as its values side by side.
    StatisticsRecord fromRun;
    descriptiveOf(fromRun, runOf(values), false);
    StatisticsRecord fromStretch;
    descriptiveOf(fromStretch, StretchList(cut(values, 0, {})), false);
    EXPECT_EQ(bitsOf(fromRun), bitsOf(fromStretch));
    std::vector<double> interleaved;
    for (const double value : values) {
        interleaved.push_back(value);
        interleaved.push_back(-1.0);
    }
    StatisticsRecord strided;
    descriptiveOf(strided, runOf(interleaved, 2), false);
    EXPECT_EQ(bitsOf(strided), bitsOf(fromRun));
}

TEST(StatisticsRecord, IncludeFlagsReadAsTheRunsTheyMark)
{
    // 3,000 values from position 5 with include flags in short and long runs;
    // the values left out are NA, huge, 0 and -0 by turns. Read through the
    // flags (whole, or cut), the records equal those of the included runs
    // read as stretches, bit for bit.
    std::vector<double> values = walk(3000, -50.0, {40, 2100});
    std::vector<std::int16_t> flags(values.size());
    const double junk[] = {naValue, 1e300, -1e300, 0.0, -0.0};
    std::uint64_t state = 7;
    for (std::size_t i = 0; i < values.size(); ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const bool inLongRun = i >= 1000 && i < 2200;
        flags[i] = inLongRun || (state >> 62) != 0 ? 1 : 0;
        if (flags[i] == 0)
            values[i] = junk[i % 5];
    }
    std::vector<ValueStretch> runs;
    for (int i = 0; i < static_cast<int>(values.size());) {
        if (flags[i] == 0) {
            ++i;
            continue;
        }
        int end = i;
        while (end < static_cast<int>(values.size()) && flags[end] != 0)
            ++end;
        runs.push_back(ValueStretch{values.data() + i, 5 + i, end - i});
        i = end;
    }
    const ValueStretch flagged[] = {{values.data(), 5, 3000, flags.data()}};
    const ValueStretch flaggedCut[] = {{values.data(), 5, 13, flags.data()},
                                       {values.data() + 13, 18, 2000, flags.data() + 13},
                                       {values.data() + 2013, 2018, 987, flags.data() + 2013}};
    for (const bool keepNA : {false, true}) {
        StatisticsRecord reference;
        descriptiveOf(reference, StretchList(runs), keepNA);
        for (const std::span<const ValueStretch> read :
             {std::span<const ValueStretch>(flagged), std::span<const ValueStretch>(flaggedCut)}) {
            StatisticsRecord record;
            descriptiveOf(record, StretchList(read), keepNA);
            EXPECT_EQ(bitsOf(record), bitsOf(reference)) << read.size() << " " << keepNA;
            StatisticsRecord sums;
            sumsOf(sums, StretchList(read), keepNA);
            EXPECT_EQ(sums.count, reference.count);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(sums.sum),
                      std::bit_cast<std::uint64_t>(reference.sum));
            double low = 0;
            double high = 0;
            double referenceLow = 0;
            double referenceHigh = 0;
            extremesOf(low, high, StretchList(read), keepNA);
            extremesOf(referenceLow, referenceHigh, StretchList(runs), keepNA);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(low),
                      std::bit_cast<std::uint64_t>(referenceLow));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(high),
                      std::bit_cast<std::uint64_t>(referenceHigh));
        }
    }
}

TEST(StatisticsRecord, SkippedValuesAddNothing)
{
    // An NA skipped anywhere (alone, inside a block of eight, among blocks
    // added at full speed) leaves the sums of the values with 0 in its place,
    // bit for bit, and one fewer value counted.
    for (const int at : {0, 3, 8, 700, 1023, 1024, 1999}) {
        std::vector<double> withNA = walk(2000, -3.0e4, {at});
        std::vector<double> withZero = withNA;
        withZero[static_cast<std::size_t>(at)] = 0.0;
        StatisticsRecord skipped;
        sumsOf(skipped, StretchList(cut(withNA, 0, {})), false);
        StatisticsRecord zero;
        sumsOf(zero, StretchList(cut(withZero, 0, {})), false);
        EXPECT_EQ(skipped.count, 1999) << at;
        EXPECT_EQ(zero.count, 2000) << at;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(skipped.sum), std::bit_cast<std::uint64_t>(zero.sum))
            << at;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(skipped.sumOfSquares),
                  std::bit_cast<std::uint64_t>(zero.sumOfSquares))
            << at;
        // Let in, the NA makes the sums NA and counts.
        StatisticsRecord kept;
        momentsOf(kept, StretchList(cut(withNA, 0, {})), true);
        EXPECT_EQ(kept.count, 2000) << at;
        EXPECT_TRUE(isNA(kept.sum) && isNA(kept.sumOfSquares) && isNA(kept.mean)) << at;
    }
}

TEST(StatisticsRecord, PartialSumsStayWithinTheirErrorBound)
{
    // Against sums in extended precision with compensation (exact here to far
    // below a double's last bit): the error of eight partial sums stays within
    // (n/8 + 3) u sum|x|, below the (n - 1) u sum|x| of one running sum.
    const double u = std::numeric_limits<double>::epsilon() / 2;
    const struct {
        const char *name;
        std::vector<double> values;
    } sets[] = {
        {"around 0", walk(5000, 0.0)},
        {"around 1e7", walk(5000, 1.0e7)},
        {"around -123.456 with NA", walk(4096, -123.456, {0, 9, 4095})},
        {"short", walk(11, 2.5)},
    };
    for (const auto &set : sets) {
        long double sum = 0;
        long double sumCompensation = 0;
        long double squares = 0;
        long double absolute = 0;
        long double absoluteSquares = 0;
        int n = 0;
        for (const double x : set.values) {
            if (isNA(x))
                continue;
            ++n;
            const long double y = static_cast<long double>(x) - sumCompensation;
            const long double t = sum + y;
            sumCompensation = (t - sum) - y;
            sum = t;
            squares += static_cast<long double>(x) * x;
            absolute += std::fabs(x);
            absoluteSquares += static_cast<long double>(x) * x;
        }
        StatisticsRecord record;
        momentsOf(record, StretchList(cut(set.values, 0, {})), false);
        ASSERT_EQ(record.count, n) << set.name;
        const double bound = (n / 8.0 + 3) * u;
        EXPECT_LE(std::fabs(record.sum - static_cast<double>(sum)),
                  bound * static_cast<double>(absolute))
            << set.name;
        EXPECT_LE(std::fabs(record.sumOfSquares - static_cast<double>(squares)),
                  (bound + u) * static_cast<double>(absoluteSquares))
            << set.name;
        // The mean after its correction: within a few units of the last place
        // of the values' mean magnitude.
        const double mean = static_cast<double>(sum / n);
        EXPECT_LE(std::fabs(record.mean - mean), 4 * u * static_cast<double>(absolute / n))
            << set.name;
    }
}

TEST(StatisticsRecord, ExtremesAndSumsAtTheEdges)
{
    // Of 0 and -0 the extreme is the one met first, as one pass in order keeps
    // it, also when the later one falls into a partial sum joined earlier.
    std::vector<double> values(40, 1.0);
    double low = 1;
    double high = 1;
    for (const bool negativeFirst : {true, false}) {
        values[5] = negativeFirst ? -0.0 : 0.0;
        values[10] = negativeFirst ? 0.0 : -0.0;
        extremesOf(low, high, runOf(values), false);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(std::signbit(low), negativeFirst);
        StatisticsRecord record;
        descriptiveOf(record, runOf(values), false);
        EXPECT_EQ(std::signbit(record.minimum), negativeFirst);
        EXPECT_EQ(record.maximum, 1);
    }
    std::vector<double> negative(20, -2.0);
    negative[17] = -0.0;
    negative[5] = 0.0;
    extremesOf(low, high, runOf(negative), false);
    EXPECT_EQ(low, -2);
    EXPECT_FALSE(std::signbit(high));

    // A sum that leaves the range of doubles is NA, and so is everything
    // built on it; squares alone leaving it leave the mean and variance.
    StatisticsRecord overflow;
    descriptiveOf(overflow, runOf({1e308, 1e308, 1e308}), false);
    EXPECT_EQ(overflow.count, 3);
    EXPECT_TRUE(isNA(overflow.sum) && isNA(overflow.mean) && isNA(overflow.squaredDeviations));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(overflow.sum), naBits);
    StatisticsRecord squares;
    momentsOf(squares, runOf({1e200, 1e200}), false);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(squares.sumOfSquares), naBits);
    EXPECT_EQ(squares.mean, 1e200);
    EXPECT_EQ(squares.variance, 0);

    // Only NA: nothing used, extremes NA.
    extremesOf(low, high, runOf(std::vector<double>(20, naValue)), false);
    EXPECT_TRUE(isNA(low) && isNA(high));
}

} // namespace
} // namespace zolvin
