// vector_sorting_test.cpp: ranks with every tie rule, NA placement, quantile groups, plotting
// positions, quantiles, reordering, interpolation and transformations of vectors, by hand.
#include "numeric/misc/vector_sorting.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/misc/random.h"
#include "stats/index/index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace zolvin {
namespace {

Vector makeVector(std::initializer_list<double> values)
{
    Vector v(static_cast<int>(values.size()));
    int i = 0;
    for (double value : values)
        v.storage()[i++] = value;
    return v;
}

std::vector<double> valuesOf(const Vector &v)
{
    return std::vector<double>(v.storage(), v.storage() + v.length());
}

// Element-wise equality within 1e-12, NA equal to NA.
void expectValues(const Vector &v, const std::vector<double> &expected, const char *what)
{
    ASSERT_EQ(v.length(), static_cast<int>(expected.size())) << what;
    for (int i = 0; i < v.length(); ++i) {
        const double got = v.storage()[i];
        if (isNA(expected[i]))
            EXPECT_TRUE(isNA(got)) << what << " element " << i << " is " << got;
        else
            EXPECT_NEAR(got, expected[i], 1e-12) << what << " element " << i;
    }
}

// The positions of an index in sorted order.
std::vector<int> positionsOf(const Index &index)
{
    std::vector<int> positions;
    for (int place = 0; place < index.count(); ++place)
        positions.push_back(index.position(place));
    return positions;
}

// An index over x's elements sorted ascending by x.
Index sortedIndex(const Vector &x)
{
    Index index(x.length());
    index.sortByKey(x.storage(), false, 0);
    return index;
}

TEST(VectorSorting, RanksOfEveryTieRule)
{
    clearError();
    const Vector x = makeVector({3, 1, 3});
    // 1 takes place 0; the tie 3, 3 places 1..2 (positions 0, 2 kept in order).
    const struct {
        int rule;
        bool descending;
        std::vector<double> ranks;
    } cases[] = {
        {0, false, {2, 1, 3}},     // ordinal, ties in position order
        {1, false, {2, 1, 2}},     // lowest of the group: i + 1 = 2
        {2, false, {3, 1, 3}},     // highest: j + 1 = 3
        {3, false, {2.5, 1, 2.5}}, // 1 + (2 - 1)/2 + 1
        {3, true, {1.5, 3, 1.5}},  // descending: 3, 3 at places 0..1
        {1, true, {1, 3, 1}},
    };
    for (const auto &c : cases) {
        Vector target(1);
        EXPECT_EQ(x.rankValues(&target, nullptr, c.rule, c.descending), 2);
        expectValues(target, c.ranks, "ranks");
        EXPECT_FALSE(errorPending());
    }
}

TEST(VectorSorting, RandomTieRuleFollowsTheProgramsSeed)
{
    clearError();
    selectRandomGenerator(laggedFibonacciType);
    // Ten tied values between 0 and 20: ranks 2..11 in some order.
    const Vector x = makeVector({5, 5, 5, 0, 5, 5, 5, 5, 20, 5, 5, 5});
    const auto ranksAfterSeed = [&](int seed) {
        seedRandomGenerator(seed);
        Vector target(1);
        EXPECT_EQ(x.rankValues(&target, nullptr, 4, false), 3);
        return valuesOf(target);
    };
    const std::vector<double> first = ranksAfterSeed(5);
    EXPECT_EQ(ranksAfterSeed(5), first);
    // The tie group's ranks are a permutation of 2..11; the others are fixed.
    std::vector<double> tied;
    for (int i = 0; i < x.length(); ++i)
        if (x.storage()[i] == 5)
            tied.push_back(first[i]);
    std::sort(tied.begin(), tied.end());
    EXPECT_EQ(tied, (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(first[3], 1);
    EXPECT_EQ(first[8], 12);
    // Other seeds give other orders (ten ties: 10! orders).
    EXPECT_NE(ranksAfterSeed(6), first);
    EXPECT_NE(ranksAfterSeed(7), ranksAfterSeed(6));
    EXPECT_FALSE(errorPending());
}

TEST(VectorSorting, NAValuesFormOneTieGroupAtTheLowEnd)
{
    clearError();
    const Vector x = makeVector({naValue, 2, naValue, 1});
    Vector target(4);
    // Ascending: NA NA 1 2; the two NA share mean(1, 2) = 1.5.
    EXPECT_EQ(x.rankValues(&target, nullptr, 3, false), 3);
    expectValues(target, {1.5, 4, 1.5, 3}, "ascending");
    // Descending: 2 1 NA NA; the NA share mean(3, 4).
    EXPECT_EQ(x.rankValues(&target, nullptr, 3, true), 3);
    expectValues(target, {3.5, 1, 3.5, 2}, "descending");

    Vector distinct(1);
    makeVector({2, naValue, 1, 2}).distinctSortedValues(&distinct, nullptr, false);
    expectValues(distinct, {naValue, 1, 2}, "distinct ascending");
    makeVector({2, naValue, 1, 2}).distinctSortedValues(&distinct, nullptr, true);
    expectValues(distinct, {2, 1, naValue}, "distinct descending");
}

TEST(VectorSorting, GroupNumbersAndQuantileGroups)
{
    clearError();
    Vector target(1);
    EXPECT_EQ(makeVector({5, 3, 5, 9}).rankDistinct(&target, nullptr, false), 3);
    expectValues(target, {2, 1, 2, 3}, "group numbers");

    // 8 distinct values: ranks r = the values, groups ceil(4 r / 8).
    const Vector eight = makeVector({8, 3, 5, 1, 7, 2, 6, 4});
    EXPECT_EQ(eight.quantileGroups(&target, 4, nullptr, 0, false), 4);
    expectValues(target, {4, 2, 3, 1, 4, 1, 3, 2}, "quartiles");
    // Terciles of 1..4: ceil(3 r / 4) = 1, 2, 3, 3.
    EXPECT_EQ(makeVector({1, 2, 3, 4}).quantileGroups(&target, 3, nullptr, 0, false), 3);
    expectValues(target, {1, 2, 3, 3}, "terciles");
    // k above the data: ranks (rule 1) 1, 1, 3 -> ceil(10 r / 3) = 4, 4, 10.
    EXPECT_EQ(makeVector({1, 1, 2}).quantileGroups(&target, 10, nullptr, 1, false), 10);
    expectValues(target, {4, 4, 10}, "k = 10");
    // k <= 0: nothing written, 0.
    Vector untouched = makeVector({7, 7});
    EXPECT_EQ(makeVector({1, 2}).quantileGroups(&untouched, 0, nullptr, 0, false), 0);
    expectValues(untouched, {7, 7}, "k = 0");
    EXPECT_FALSE(errorPending());
}

TEST(VectorSorting, PlottingPositionsOfEveryRule)
{
    clearError();
    Vector target(1);
    makeVector({5, 7}).plottingPositionsOfValues(&target, nullptr, 0, false);
    expectValues(target, {0.25, 0.75}, "(r - 0.5)/n of (5, 7)");

    // (5, 5, 7): n = 3; the tie takes its highest rank 2, then 7 rank 3.
    const Vector x = makeVector({5, 5, 7});
    const struct {
        int rule;
        std::vector<double> positions;
    } cases[] = {
        {0, {1.5 / 3, 2.5 / 3}},                   // (r - 0.5)/n
        {1, {2.0 / 3, 1.0}},                       // r/n
        {2, {0.5, 0.75}},                          // r/(n + 1), van der Waerden
        {3, {1.625 / 3.25, 2.625 / 3.25}},         // Blom (r - 3/8)/(n + 1/4)
        {4, {(5.0 / 3) / (10.0 / 3), 0.8}},        // Tukey (r - 1/3)/(n + 1/3)
    };
    for (const auto &c : cases) {
        x.plottingPositionsOfValues(&target, nullptr, c.rule, false);
        expectValues(target, c.positions, "plotting positions");
    }
    x.plottingPositionsOfValues(&target, nullptr, 5, false);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(VectorSorting, TheoreticalQuantilesOfEveryDistribution)
{
    clearError();
    // Positions (r - 0.5)/n of two values: 0.25 and 0.75.
    const Vector x = makeVector({7, 5});
    const struct {
        int distribution;
        std::vector<double> quantiles;
    } cases[] = {
        {0, {-0.6744897501960817, 0.6744897501960817}},              // standard normal quartiles
        {1, {0.25, 0.75}},                                           // uniform: the positions
        {2, {-std::log(0.75), -std::log(0.25)}},                     // exponential, mean 1
        {3, {std::log(-std::log(0.75)), std::log(-std::log(0.25))}}, // 1 - exp(-e^x) = p
        {4, {-std::log(3.0), std::log(3.0)}},                        // log(p/(1 - p))
    };
    for (const auto &c : cases) {
        Vector target(1);
        x.theoreticalQuantiles(&target, nullptr, 0, c.distribution, false);
        expectValues(target, c.quantiles, "theoretical quantiles");
        EXPECT_FALSE(errorPending()) << c.distribution;
    }
    // Descending: the larger value first, at position 0.25.
    Vector target(1);
    x.theoreticalQuantiles(&target, nullptr, 0, 4, true);
    expectValues(target, {-std::log(3.0), std::log(3.0)}, "descending");

    // Rule 1 puts the last value at p = 1: NA for the normal, the
    // distribution's error for the others.
    x.theoreticalQuantiles(&target, nullptr, 1, 0, false);
    expectValues(target, {0, naValue}, "normal at 0.5 and 1");
    EXPECT_FALSE(errorPending());
    x.theoreticalQuantiles(&target, nullptr, 1, 2, false);
    EXPECT_EQ(errorCode(), 60);
    clearError();
    x.theoreticalQuantiles(&target, nullptr, 0, 5, false);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(VectorSorting, IndexSortsKeyedByAVector)
{
    clearError();
    const Vector keys = makeVector({3, naValue, 1, naValue, 1});
    Index index(5);
    sortByValues(index, keys, false, 0);
    // NA first in entry order, then 1, 1 by position, then 3.
    EXPECT_EQ(positionsOf(index), (std::vector<int>{1, 3, 2, 4, 0}));
    EXPECT_EQ(index.groupCount(), 3);

    Index descending(5);
    sortByVector(descending, keys, true, 1);
    EXPECT_EQ(positionsOf(descending), (std::vector<int>{0, 2, 4, 1, 3}));

    // Within groups only: the marks of two groups {0, 1, 2} {3, 4} stay.
    const int cells[] = {0, 0, 0, 1, 1};
    Index grouped(cells, 5, 2, true);
    sortWithinGroups(grouped, makeVector({9, 8, 7, 2, 1}), false);
    EXPECT_EQ(positionsOf(grouped), (std::vector<int>{2, 1, 0, 4, 3}));
    EXPECT_EQ(grouped.groupCount(), 2);

    // Tie mode 2 shuffles with the program's generator: a seed repeats it.
    const Vector equal = makeVector({1, 1, 1, 1, 1, 1, 1, 1});
    const auto shuffled = [&](int seed) {
        seedRandomGenerator(seed);
        Index ties(8);
        sortByValues(ties, equal, false, 2);
        return positionsOf(ties);
    };
    EXPECT_EQ(shuffled(5), shuffled(5));

    // A key vector without an element for every position: 19, nothing sorted.
    Index tooLong(6);
    sortByValues(tooLong, keys, false, 0);
    EXPECT_EQ(errorCode(), 19);
    clearError();
    sortWithinGroups(tooLong, keys, false);
    EXPECT_EQ(errorCode(), 19);
    clearError();
    EXPECT_EQ(positionsOf(tooLong), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // The raw-array name of the key sort.
    std::vector<std::int32_t> positions = {0, 1, 2, 3, 4};
    sortIndexByValue(positions.data(), 5, keys.storage());
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 3, 2, 4, 0}));
}

TEST(VectorSorting, EmpiricalQuantilesInterpolateBetweenSortedValues)
{
    clearError();
    Vector target(1);
    // m = n with r/n: g = i, the sorted values.
    makeVector({4, 1, 3, 2}).empiricalQuantiles(&target, 4, nullptr, 1, false);
    expectValues(target, {1, 2, 3, 4}, "m = n");

    const Vector x = makeVector({40, 10, 30, 20});
    // Rule 0, m = 3, n = 4: f = 4/3, g = 0.5 + (i - 0.5) f = 7/6, 5/2, 23/6:
    // 10 + (1/6)10, 20 + (1/2)10, 30 + (5/6)10 (symmetric about the median).
    x.empiricalQuantiles(&target, 3, nullptr, 0, false);
    expectValues(target, {10 + 10.0 / 6, 25, 30 + 50.0 / 6}, "rule 0, m = 3");
    // Rule 2, m = 1: f = 5/2, g = 2.5: the median 25.
    x.empiricalQuantiles(&target, 1, nullptr, 2, false);
    expectValues(target, {25}, "rule 2 median");
    // Rule 1, m = 8: g = i/2; below 1 the smallest, from 4 on the largest.
    x.empiricalQuantiles(&target, 8, nullptr, 1, false);
    expectValues(target, {10, 10, 15, 20, 25, 30, 35, 40}, "rule 1, m = 8");
    x.empiricalQuantiles(&target, 3, nullptr, 9, false);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(VectorSorting, SlotOperationsCheckTargetAndArguments)
{
    clearError();
    const Vector x = makeVector({1, 2});
    coefficient coef(2);
    EXPECT_EQ(x.rankValues(&coef, nullptr, 0, false), 0);
    EXPECT_EQ(errorCode(), 227);
    clearError();
    Vector target(2);
    EXPECT_EQ(x.rankValues(&target, nullptr, 5, false), 0);
    EXPECT_EQ(errorCode(), 500);
    clearError();

    Vector y = makeVector({1, 2, 3});
    y.reorderByKey(x, nullptr, false);
    EXPECT_EQ(errorCode(), 19);
    clearError();

    // While an error is pending nothing is written.
    Vector kept = makeVector({9, 9});
    setErrorCode(errSyntax);
    EXPECT_EQ(x.rankValues(&kept, nullptr, 0, false), 0);
    expectValues(kept, {9, 9}, "pending error");
    clearError();
}

TEST(VectorSorting, ReorderAndSortInPlace)
{
    clearError();
    Vector x = makeVector({10, 20, 30});
    // Key (3, 1, 2) sorts to positions 1, 2, 0.
    x.reorderByKey(makeVector({3, 1, 2}), nullptr, false);
    expectValues(x, {20, 30, 10}, "by key");
    Vector down = makeVector({10, 20, 30});
    down.reorderByKey(makeVector({3, 1, 2}), nullptr, true);
    expectValues(down, {10, 30, 20}, "by key descending");

    Vector values = makeVector({3, naValue, 1});
    values.sortValues(nullptr, false);
    expectValues(values, {naValue, 1, 3}, "sorted ascending");
    values.sortValues(nullptr, true);
    expectValues(values, {3, 1, naValue}, "sorted descending");
}

TEST(VectorSorting, IndexReorderingOperations)
{
    clearError();
    const Index byKey = sortedIndex(makeVector({3, 1, 2})); // positions 1, 2, 0
    Vector x = makeVector({10, 20, 30});
    Vector::reorderByIndexes(x, byKey, Index(3));
    expectValues(x, {20, 30, 10}, "x[q[i]] = x[p[i]]");
    Vector back = makeVector({10, 20, 30});
    Vector::reorderByIndexes(back, Index(3), byKey); // the inverse move
    expectValues(back, {30, 10, 20}, "x[p[i]] = x[i]");

    Vector gathered(3);
    Vector::gatherFromIndex(gathered, makeVector({10, 20, 30}), byKey);
    expectValues(gathered, {20, 30, 10}, "gather");

    Vector shortVector(2);
    Vector::permuteByIndex(shortVector, byKey);
    EXPECT_EQ(errorCode(), 19);
    clearError();
    Vector::gatherFromIndex(shortVector, x, byKey);
    EXPECT_EQ(errorCode(), 19);
    clearError();
    Vector::reorderByIndexes(x, byKey, Index(2));
    EXPECT_EQ(errorCode(), 500);
    clearError();
    Vector ranks(2);
    Index three(3);
    Vector::rankWithTies(ranks, three, 0);
    EXPECT_EQ(errorCode(), 16);
    clearError();
}

TEST(VectorSorting, SiegelTukeyRanksAverageTies)
{
    clearError();
    // Sorted 1..5: order smallest, two largest, next two smallest.
    const Vector x = makeVector({1, 2, 3, 4, 5});
    Vector ranks(5);
    Vector::siegelTukeyRanks(ranks, sortedIndex(x));
    expectValues(ranks, {1, 4, 5, 3, 2}, "no ties");
    // (1, 2, 2, 3): order positions 0, 3, 2, 1 -> ranks 1, 4, 3, 2; the tie
    // (positions 1, 2) shares (4 + 3)/2.
    const Vector tied = makeVector({1, 2, 2, 3});
    Vector tiedRanks(4);
    Vector::siegelTukeyRanks(tiedRanks, sortedIndex(tied));
    expectValues(tiedRanks, {1, 3.5, 3.5, 2}, "ties");
}

TEST(VectorSorting, InterpolationBetweenMarkedPlaces)
{
    clearError();
    const Vector x = makeVector({1, 2, 3, 4, 5, 6});
    Vector v = makeVector({99, 10, 99, 99, 40, 99});
    const Vector marks = makeVector({0, 1, 0, 0, 1, 0});
    const Index index = sortedIndex(x);
    Vector::interpolateBetweenMarked(v, x, marks, index, 0, 6);
    // 10 + (x - 2)(40 - 10)/(5 - 2): 20 at x = 3, 30 at x = 4; NA outside.
    expectValues(v, {naValue, 10, 20, 30, 40, naValue}, "in x");

    // Equal x at both ends: v_i + (j - i)(v_k - v_i)/(k - i + 1) = 30/4 j.
    const Vector flat = makeVector({1, 1, 1, 1});
    Vector w = makeVector({0, 99, 99, 30});
    Vector::interpolateBetweenMarked(w, flat, makeVector({1, 0, 0, 1}), Index(4), 0, 4);
    expectValues(w, {0, 7.5, 15, 30}, "equal x");

    // Only part of the places: first 1, count 3 leaves place 0 and 4.. alone.
    Vector part = makeVector({99, 10, 99, 40, 99, 99});
    Vector::interpolateBetweenMarked(part, x, makeVector({0, 1, 0, 1, 0, 0}), index, 1, 3);
    expectValues(part, {99, 10, 25, 40, 99, 99}, "part");

    const struct {
        int first, count, code;
    } bad[] = {{-1, 2, 33}, {0, 0, 33}, {4, 3, 33}};
    for (const auto &c : bad) {
        Vector::interpolateBetweenMarked(v, x, marks, index, c.first, c.count);
        EXPECT_EQ(errorCode(), c.code) << c.first << " " << c.count;
        clearError();
    }
    Vector::interpolateBetweenMarked(v, x, makeVector({1, 1}), index, 0, 6);
    EXPECT_EQ(errorCode(), 16);
    clearError();
}

TEST(VectorSorting, InterpolationFromATable)
{
    clearError();
    // Table (tx, y) given unsorted: (20, 50), (0, 0), (10, 100).
    const Vector tx = makeVector({20, 0, 10});
    const Vector y = makeVector({50, 0, 100});
    const Vector x = makeVector({15, naValue, 0, 25, 5, -1, 20, 10});
    Vector v(8);
    Vector::interpolateFromTable(y, v, x, sortedIndex(x), tx, sortedIndex(tx), 0, 8);
    // 15: 100 + 5 (100 - 50)/(10 - 20) = 75; 5: 0 + 5 (0 - 100)/(0 - 10) = 50;
    // 20 is the largest tx: 50; outside the table and NA: NA.
    expectValues(v, {75, naValue, 0, naValue, 50, naValue, 50, 100}, "table");

    Vector::interpolateFromTable(makeVector({1, 2}), v, x, sortedIndex(x), tx, sortedIndex(tx), 0,
                                 8);
    EXPECT_EQ(errorCode(), 16);
    clearError();
    Vector::interpolateFromTable(y, v, x, sortedIndex(x), tx, sortedIndex(tx), 2, 7);
    EXPECT_EQ(errorCode(), 33);
    clearError();
}

TEST(VectorSorting, TransformationsAndTheirInverses)
{
    clearError();
    const struct {
        int type;
        double lambda;
        std::vector<double> forward;
    } cases[] = {
        {1, 0, {0, 1, naValue, std::log(4.0)}},
        {2, 0, {1, 1 / std::exp(1.0), naValue, 0.25}},
        {3, 2, {1, std::exp(2.0), naValue, 16}},
        {4, 0.5, {0, 2 * (std::exp(0.5) - 1), naValue, 2}}, // (sqrt 4 - 1)/0.5 = 2
        {4, 0, {0, 1, naValue, std::log(4.0)}},
    };
    for (const auto &c : cases) {
        Vector v = makeVector({1, std::exp(1.0), naValue, 4});
        Vector::transformValues(v, c.type, c.lambda, nullptr);
        expectValues(v, c.forward, "forward");
        Vector::inverseTransformValues(v, c.type, c.lambda, nullptr);
        expectValues(v, {1, std::exp(1.0), naValue, 4}, "round trip");
    }
    Vector v = makeVector({2});
    Vector::transformValues(v, 7, 1, nullptr);
    Vector::inverseTransformValues(v, 5, 1, nullptr);
    expectValues(v, {2}, "unknown types change nothing");
    EXPECT_FALSE(errorPending());
    Vector::inverseTransformValues(v, 6, 1, nullptr);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

} // namespace
} // namespace zolvin
