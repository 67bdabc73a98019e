// quantile_filter_test.cpp: the exact filter against sorted order statistics (Hazen's rank
// n p + 0.5), its queries leaving the channel as it was, and the P-square filter's start-up and
// markers against hand values and a standard-library transcription (testdata/make_p2_fixture.py).
#include "numeric/misc/quantile_filter.h"

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace zolvin {
namespace {

// Hazen's quantile of the sorted values at probability q: rank f = n q + 0.5
// between the floor(f)-th and the next order statistic.
double hazen(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double f = static_cast<double>(values.size()) * q + 0.5;
    const int m = static_cast<int>(std::floor(f));
    const double frac = f - m;
    if (frac == 0.0)
        return values[static_cast<std::size_t>(m - 1)];
    return (1 - frac) * values[static_cast<std::size_t>(m - 1)] +
           frac * values[static_cast<std::size_t>(m)];
}

std::vector<double> shuffled(int n, unsigned seed)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), 1.0);
    std::shuffle(v.begin(), v.end(), std::mt19937(seed));
    return v;
}

TEST(SampleQuantileFilter, BoundsAreTheInterpolatedOrderStatistics)
{
    // n = 1000, p = 0.025: k = 26, f = 25.5, the mean of the 25th and 26th
    // smallest (and largest).
    SampleQuantileFilter filter(2, 0.025, 1000);
    EXPECT_EQ(filter.heapSize(), 26);
    for (const double x : shuffled(1000, 7))
        filter.addValue(1, x);
    double upper = 0, lower = 0;
    filter.getBounds(1, upper, lower);
    EXPECT_EQ(lower, 25.5);
    EXPECT_EQ(upper, 975.5);
    // The other channel saw nothing.
    filter.getBounds(0, upper, lower);
    EXPECT_TRUE(isNA(upper) && isNA(lower));

    // A whole-number rank takes one order statistic: 100 * 0.025 + 0.5 = 3.
    SampleQuantileFilter whole(1, 0.025, 100);
    for (const double x : shuffled(100, 3))
        whole.addValue(0, x);
    whole.getBounds(0, upper, lower);
    EXPECT_EQ(lower, 3.0);
    EXPECT_EQ(upper, 98.0);
}

TEST(SampleQuantileFilter, MatchesHazenQuantilesOfRandomStreams)
{
    struct Case {
        int n; // requested values
        double p;
        int fed; // values given (at most n)
    };
    const Case cases[] = {{1000, 0.025, 1000}, {1000, 0.025, 400}, {1000, 0.025, 40},
                          {1000, 0.05, 999},   {37, 0.1, 37},      {200, 0.3, 150},
                          {5, 0.2, 5}};
    std::mt19937_64 engine(11);
    std::normal_distribution<double> normal(3.0, 2.0);
    for (const Case &c : cases) {
        std::vector<double> stream(static_cast<std::size_t>(c.fed));
        for (double &x : stream)
            x = normal(engine);
        // Ties matter for the heaps' comparisons: repeat some values.
        for (std::size_t i = 5; i < stream.size(); i += 7)
            stream[i] = stream[i - 3];
        SampleQuantileFilter filter(1, c.p, c.n);
        for (const double x : stream)
            filter.addValue(0, x);
        double upper = 0, lower = 0;
        filter.getBounds(0, upper, lower);
        EXPECT_NEAR(lower, hazen(stream, c.p), 1e-13) << c.n << " " << c.fed;
        EXPECT_NEAR(upper, hazen(stream, 1 - c.p), 1e-13) << c.n << " " << c.fed;
    }
    // Too few values: 10 * 0.025 + 0.5 < 1.
    SampleQuantileFilter few(1, 0.025, 1000);
    for (int i = 0; i < 10; ++i)
        few.addValue(0, i);
    double upper = 0, lower = 0;
    few.getBounds(0, upper, lower);
    EXPECT_TRUE(isNA(upper) && isNA(lower));
}

TEST(SampleQuantileFilter, QueriesLeaveTheChannelAsItWas)
{
    const std::vector<double> stream = [] {
        std::vector<double> v(1000);
        std::mt19937_64 engine(5);
        std::uniform_real_distribution<double> u(-1, 1);
        for (double &x : v)
            x = u(engine);
        return v;
    }();
    SampleQuantileFilter queried(1, 0.025, 1000);
    SampleQuantileFilter quiet(1, 0.025, 1000);
    for (std::size_t i = 0; i < stream.size(); ++i) {
        queried.addValue(0, stream[i]);
        quiet.addValue(0, stream[i]);
        if (i % 97 == 96) {
            double u1 = 0, l1 = 0, u2 = 0, l2 = 0;
            queried.getBounds(0, u1, l1);
            queried.getBounds(0, u2, l2);
            EXPECT_EQ(std::make_pair(u1, l1), std::make_pair(u2, l2));
        }
    }
    double u1 = 0, l1 = 0, u2 = 0, l2 = 0;
    queried.getBounds(0, u1, l1);
    quiet.getBounds(0, u2, l2);
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(l1, l2);
    EXPECT_EQ(l2, hazen(stream, 0.025));
}

TEST(UpdateQuantileFilter, StartUpReshapesTheSeventhValue)
{
    UpdateQuantileFilter filter(1, 0.025);
    double upper = 0, lower = 0;
    for (const double x : {4.0, 7.0, 1.0, 6.0, 2.0, 5.0}) {
        filter.addValue(0, x);
        filter.getBounds(0, upper, lower);
        EXPECT_TRUE(isNA(upper) && isNA(lower));
    }
    filter.addValue(0, 3.0);
    const double expected[7] = {1, 1.015, 1.03, 4, 6.97, 6.985, 7};
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(filter.heights(0)[i], expected[i], 1e-14) << i;
        EXPECT_EQ(filter.positions(0)[i], i + 1);
    }
    filter.getBounds(0, upper, lower);
    EXPECT_NEAR(lower, 1.03, 1e-14);
    EXPECT_NEAR(upper, 6.97, 1e-14);

    // A new minimum takes marker 0 at position 1; a value equal to the
    // maximum replaces marker 6 and moves only its position.
    filter.addValue(0, -2.0);
    EXPECT_EQ(filter.heights(0)[0], -2.0);
    EXPECT_EQ(filter.positions(0)[0], 1);
    EXPECT_EQ(filter.positions(0)[6], 8);
    const int before5 = filter.positions(0)[5];
    filter.addValue(0, 7.0);
    EXPECT_EQ(filter.heights(0)[6], 7.0);
    EXPECT_EQ(filter.positions(0)[6], 9);
    EXPECT_LE(filter.positions(0)[5], before5 + 1);

    // p near 0.5: the inner markers start at the median.
    UpdateQuantileFilter centred(1, 0.5);
    for (int i = 1; i <= 7; ++i)
        centred.addValue(0, i);
    centred.getBounds(0, upper, lower);
    EXPECT_EQ(lower, 4.0);
    EXPECT_EQ(upper, 4.0);
}

TEST(UpdateQuantileFilter, MarkersFollowTheStandardLibraryTranscription)
{
    // testdata/make_p2_fixture.py over sin(i^2 0.37) 10 + i/100, i = 1..500.
    struct Case {
        double p;
        double heights[7];
        int positions[7];
    };
    const Case cases[] = {
        {0.025,
         {-9.850395864893278, -8.209515609562574, -5.9017223538043, 1.6328213087243193,
          13.746106869548122, 14.230879600272141, 14.869769045834836},
         {1, 8, 15, 251, 485, 492, 500}},
        {0.2,
         {-9.850395864893278, -6.281262533420856, -5.585580105372446, 1.7526439307507165,
          10.375632884222398, 12.471368646877334, 14.869769045834836},
         {1, 51, 101, 251, 399, 449, 500}},
    };
    for (const Case &c : cases) {
        auto filter = makeQuantileFilter(1, 3, c.p, 500);
        auto *update = dynamic_cast<UpdateQuantileFilter *>(filter.get());
        ASSERT_NE(update, nullptr);
        for (int i = 1; i <= 500; ++i)
            filter->addValue(2, std::sin(static_cast<double>(i * i) * 0.37) * 10 + i / 100.0);
        for (int m = 0; m < 7; ++m) {
            EXPECT_NEAR(update->heights(2)[m], c.heights[m], 1e-12 * std::abs(c.heights[m]))
                << c.p << " " << m;
            EXPECT_EQ(update->positions(2)[m], c.positions[m]) << c.p << " " << m;
        }
        double upper = 0, lower = 0;
        filter->getBounds(2, upper, lower);
        EXPECT_EQ(lower, update->heights(2)[2]);
        EXPECT_EQ(upper, update->heights(2)[4]);
    }
    EXPECT_NE(dynamic_cast<SampleQuantileFilter *>(makeQuantileFilter(0, 1, 0.1, 10).get()),
              nullptr);
}

TEST(QuantileFilters, ValuesAddedInChunksEqualValuesAddedOneByOne)
{
    // Chunks of 1 to 16 values, the first ones crossing the P-square
    // start-up at the seventh value: channel 0 takes them one at a time,
    // channel 1 in chunks; both kinds must end with the same bits.
    std::vector<double> stream;
    for (int i = 1; i <= 300; ++i)
        stream.push_back(std::sin(static_cast<double>(i * i) * 0.37) * 10 + i / 100.0);
    for (const int reduced : {1, 0}) {
        auto filter = makeQuantileFilter(reduced, 2, 0.05, 300);
        for (const double x : stream)
            filter->addValue(0, x);
        std::size_t at = 0;
        for (int chunk = 1; at < stream.size(); chunk = chunk % 16 + 1) {
            const int count = static_cast<int>(std::min<std::size_t>(chunk, stream.size() - at));
            filter->addValues(1, stream.data() + at, count);
            at += static_cast<std::size_t>(count);
        }
        if (auto *update = dynamic_cast<UpdateQuantileFilter *>(filter.get()))
            for (int m = 0; m < 7; ++m) {
                EXPECT_EQ(update->heights(1)[m], update->heights(0)[m]) << m;
                EXPECT_EQ(update->positions(1)[m], update->positions(0)[m]) << m;
            }
        double upper[2], lower[2];
        for (int channel = 0; channel < 2; ++channel)
            filter->getBounds(channel, upper[channel], lower[channel]);
        EXPECT_EQ(upper[1], upper[0]) << reduced;
        EXPECT_EQ(lower[1], lower[0]) << reduced;
        EXPECT_FALSE(std::isnan(upper[0])) << reduced;
    }
}

} // namespace
} // namespace zolvin
