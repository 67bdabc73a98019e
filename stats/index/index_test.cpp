// index_test.cpp: the observation index: identity, sorting with NA and ties, group walking and the
// Siegel-Tukey order.
#include "stats/index/index.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

std::vector<int> positionsOf(const Index &index)
{
    std::vector<int> out;
    for (int place = 0; place < index.count(); ++place)
        out.push_back(index.position(place));
    return out;
}

std::vector<int> groupEndsOf(const Index &index)
{
    std::vector<int> ends;
    for (int end = index.firstGroupEnd(); end >= 0; end = index.nextGroupEnd(end))
        ends.push_back(end);
    return ends;
}

TEST(Index, IdentityIsOneGroupAndEmptyForNonPositiveSize)
{
    clearError();
    Index index(3);
    EXPECT_EQ(positionsOf(index), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(index.groupCount(), 1);
    EXPECT_EQ(groupEndsOf(index), (std::vector<int>{2}));
    EXPECT_EQ(index.firstGroupStart(), 0);
    EXPECT_EQ(index.nextGroupStart(0), -1);

    for (int n : {0, -4}) {
        Index empty(n);
        EXPECT_EQ(empty.count(), 0);
        EXPECT_EQ(empty.groupCount(), 0);
        EXPECT_EQ(empty.firstGroupStart(), -1);
        EXPECT_EQ(empty.firstGroupEnd(), -1);
    }
    setErrorCode(errSyntax);
    Index whileError(3);
    EXPECT_EQ(whileError.count(), 0);
    clearError();
}

TEST(Index, SortPutsNAFirstKeepsTieOrderAndSplitsGroups)
{
    clearError();
    // Keys at positions 0..5.
    const double keys[] = {3, naValue, 1, 3, naValue, 2};
    Index up(6);
    up.sortByKey(keys, false, 0);
    ASSERT_FALSE(errorPending());
    // NA (1, 4) in position order, then 1 (2), 2 (5), 3 (0, 3) stably.
    EXPECT_EQ(positionsOf(up), (std::vector<int>{1, 4, 2, 5, 0, 3}));
    EXPECT_EQ(up.groupCount(), 4); // NA, 1, 2, 3
    EXPECT_EQ(groupEndsOf(up), (std::vector<int>{1, 2, 3, 5}));
    EXPECT_EQ(up.nextGroupStart(0), 2);
    EXPECT_EQ(up.nextGroupStart(4), -1);

    // Descending reverses the whole group: NA last, ties reversed.
    Index down(6);
    down.sortByKey(keys, true, 0);
    EXPECT_EQ(positionsOf(down), (std::vector<int>{3, 0, 5, 2, 4, 1}));
    EXPECT_EQ(down.groupCount(), 4);

    // Mode 1 restores position order inside each tie group.
    Index downOrdered(6);
    downOrdered.sortByKey(keys, true, 1);
    EXPECT_EQ(positionsOf(downOrdered), (std::vector<int>{0, 3, 5, 2, 1, 4}));
}

TEST(Index, SecondSortRefinesExistingGroups)
{
    clearError();
    const double major[] = {2, 1, 2, 1};
    const double minor[] = {9, 8, 7, 6};
    Index index(4);
    index.sortByKey(major, false, 0);
    index.sortByKey(minor, false, 0);
    // Within the 1-group (1, 3): minor 8, 6 -> 3, 1; within 2 (0, 2): 9, 7 -> 2, 0.
    EXPECT_EQ(positionsOf(index), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(index.groupCount(), 4);
}

TEST(Index, SortErrors)
{
    clearError();
    Index index(2);
    index.sortByKey(nullptr, false, 0);
    EXPECT_EQ(errorCode(), 500);
    clearError();
    const double keys[] = {1, 1};
    index.sortByKey(keys, false, 2); // shuffle without a source
    EXPECT_EQ(errorCode(), 500);
    clearError();
    index.sortByKey(keys, false, 3);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(Index, ShuffleTiesStaysInsideGroups)
{
    clearError();
    const double keys[] = {1, 1, 1, 2, 2};
    Index index(5);
    // A source that always draws 0: each step swaps the last place with the
    // group's first, so (0 1 2) -> (1 2 0) and (3 4) -> (4 3).
    index.sortByKey(keys, false, 2, [] { return 0.0; });
    EXPECT_EQ(positionsOf(index), (std::vector<int>{1, 2, 0, 4, 3}));
    EXPECT_EQ(index.groupCount(), 2);
}

TEST(Index, CopyIsIndependent)
{
    clearError();
    const double keys[] = {2, 1};
    Index index(2);
    Index copy(index);
    index.sortByKey(keys, false, 0);
    EXPECT_EQ(positionsOf(copy), (std::vector<int>{0, 1}));
    EXPECT_EQ(positionsOf(index), (std::vector<int>{1, 0}));
}

TEST(Index, SiegelTukeyOrderAlternatesPairsFromBothEnds)
{
    clearError();
    // Sorted positions 0..6: order 0, 6, 5, 1, 2, 4, 3.
    Index sorted(7);
    Index target(7);
    sorted.siegelTukeyOrder(target);
    EXPECT_EQ(positionsOf(target), (std::vector<int>{0, 6, 5, 1, 2, 4, 3}));
    EXPECT_EQ(target.groupCount(), 7);
    Index wrongSize(3);
    sorted.siegelTukeyOrder(wrongSize);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

} // namespace
} // namespace zolvin
