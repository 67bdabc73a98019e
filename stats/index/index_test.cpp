// index_test.cpp: the observation index: identity, sorting with NA and ties, group walking and the
// Siegel-Tukey order.
#include "stats/index/index.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace zolvin {
namespace {

// Copies the positions out in sorted order through position(), as plain ints that compare directly
// with a literal vector. An empty index gives an empty vector without a single read of its array.
std::vector<int> positionsOf(const Index &index)
{
    std::vector<int> out;
    for (int place = 0; place < index.count(); ++place)
        out.push_back(index.position(place));
    return out;
}

// Follows the marks from firstGroupEnd() through nextGroupEnd() until -1. The walk finishes
// because nextGroupEnd() looks strictly after the place it is given. An empty index returns -1 at
// once, so the list stays empty.
std::vector<int> groupEndsOf(const Index &index)
{
    std::vector<int> ends;
    for (int end = index.firstGroupEnd(); end >= 0; end = index.nextGroupEnd(end))
        ends.push_back(end);
    return ends;
}

TEST(Index, IdentityIsOneGroupAndEmptyForNonPositiveSize)
{
    // The error state is global and outlives a test, and a pending error makes the constructors
    // give an empty index. That is why the tests here start by clearing it.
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
    // Size 3 is valid, so only the pending error can make this index empty.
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
    // The place need not be a group's first one. Place 0 lies in the NA group (places 0 and 1), so
    // the next group starts at 2; place 4 lies in the last group (4 and 5), so nothing follows.
    EXPECT_EQ(up.nextGroupStart(0), 2);
    EXPECT_EQ(up.nextGroupStart(4), -1);

    // Descending reverses the whole group: NA last, ties reversed.
    Index down(6);
    down.sortByKey(keys, true, 0);
    EXPECT_EQ(positionsOf(down), (std::vector<int>{3, 0, 5, 2, 4, 1}));
    EXPECT_EQ(down.groupCount(), 4);

    // Mode 1 restores position order inside each tie group.
    Index downOrdered(6);
    // Only the order inside tie groups changes: 3 0 | 5 | 2 | 4 1 becomes 0 3 | 5 | 2 | 1 4, and
    // the groups themselves stay in descending order with NA last.
    downOrdered.sortByKey(keys, true, 1);
    EXPECT_EQ(positionsOf(downOrdered), (std::vector<int>{0, 3, 5, 2, 1, 4}));
}

TEST(Index, SecondSortRefinesExistingGroups)
{
    clearError();
    const double major[] = {2, 1, 2, 1};
    const double minor[] = {9, 8, 7, 6};
    Index index(4);
    // This leaves 1 3 | 0 2 in two groups. The second sort may only move positions inside those
    // groups, so the major order survives, and each pair splits because its minor keys differ.
    index.sortByKey(major, false, 0);
    index.sortByKey(minor, false, 0);
    // Within the 1-group (1, 3): minor 8, 6 -> 3, 1; within 2 (0, 2): 9, 7 -> 2, 0.
    EXPECT_EQ(positionsOf(index), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(index.groupCount(), 4);
}

// Each error is cleared before the next call, because a sort does nothing while one is pending and
// the following check would then prove nothing.
TEST(Index, SortErrors)
{
    clearError();
    Index index(2);
    index.sortByKey(nullptr, false, 0);
    EXPECT_EQ(errorCode(), 500);
    clearError();
    const double keys[] = {1, 1};
    // This expects that no integer draw is installed. A test that installs one must remove it
    // again, or mode 2 would find a source here and report no error.
    index.sortByKey(keys, false, 2); // shuffle without a source
    EXPECT_EQ(errorCode(), 500);
    clearError();
    index.sortByKey(keys, false, 3); // other modes leave the ties
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(positionsOf(index), (std::vector<int>{0, 1}));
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
    // Only the original is sorted after the copy was made. If the two shared their arrays, the
    // copy would show 1, 0 as well.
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
    // The source is a single group of 7, but the target does not take over its marks: each
    // position becomes its own group.
    EXPECT_EQ(target.groupCount(), 7);
    Index wrongSize(3);
    sorted.siegelTukeyOrder(wrongSize);
    EXPECT_EQ(errorCode(), 500);
    clearError();
}

TEST(Index, AcceptanceCases)
{
    clearError();
    Index empty(0);
    // On a non-empty index, groupStart(k) with k equal to the group count gives count(). Here k
    // and the group count are both 0, and the empty index still answers -1.
    EXPECT_EQ(empty.groupStart(0), -1);
    EXPECT_EQ(empty.groupEnd(0), -1);
    // One element keeps the array legal and the key pointer non-null, so the null-key error cannot
    // play a part in the empty case.
    const double none[] = {0};
    empty.sortByKey(none, false, 1);
    empty.reverseWithinGroups();
    EXPECT_EQ(empty.count(), 0);
    EXPECT_FALSE(errorPending());

    const double keys[] = {3, naValue, 1, naValue};
    Index up(4);
    up.sortByKey(keys, false, 0);
    EXPECT_EQ(positionsOf(up), (std::vector<int>{1, 3, 2, 0}));
    EXPECT_EQ(groupEndsOf(up), (std::vector<int>{1, 2, 3}));
    Index down(4);
    down.sortByKey(keys, true, 0);
    // The ascending order 1 3 2 0 is reversed as a whole, so the two NA positions also swap, to 3
    // 1.
    EXPECT_EQ(positionsOf(down), (std::vector<int>{0, 2, 3, 1}));

    // Ten equal keys: one group in position order for modes 0 and 1.
    std::vector<double> equal(10, 4.0);
    for (int mode : {0, 1}) {
        Index ties(10);
        ties.sortByKey(equal.data(), false, mode);
        EXPECT_EQ(positionsOf(ties), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(ties.groupCount(), 1);
    }
    // Mode 2 with the installed draw: a permutation a fixed seed reproduces.
    static std::mt19937 generator;
    setUniformIntegerDraw(
        [](int a) { return std::uniform_int_distribution<int>(0, a)(generator); });
    // Seeding again before each sort gives both shuffles the same draws. The test compares the two
    // results with each other and not with a fixed order, since the numbers a standard
    // distribution yields depend on the library.
    generator.seed(7);
    Index first(10);
    first.sortByKey(equal.data(), false, 2);
    generator.seed(7);
    Index second(10);
    second.sortByKey(equal.data(), false, 2);
    // The installed draw is shared by the whole program. Leaving it set would break the tests that
    // expect a shuffle without a source to fail, and it would keep pointing at this test's
    // generator.
    setUniformIntegerDraw(nullptr);
    std::vector<int> shuffled = positionsOf(first);
    EXPECT_EQ(shuffled, positionsOf(second));
    // Equal results alone could both be wrong. Sorting them back to 0 .. 9 shows that no position
    // was lost or doubled.
    std::sort(shuffled.begin(), shuffled.end());
    EXPECT_EQ(shuffled, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // Sorting by A then B groups equal (A, B) pairs.
    const double a[] = {1, 2, 1, 2, 1, 1};
    const double b[] = {5, 5, 4, 5, 5, 4};
    Index pairs(6);
    // Sorting by A gives 0 2 4 5 | 1 3. Sorting by B then splits the first group into 2 5 (B = 4)
    // and 0 4 (B = 5), while 1 3 share B = 5 and stay together, so the ends are 1, 3 and 5.
    pairs.sortByKey(a, false, 0);
    pairs.sortByKey(b, false, 0);
    EXPECT_EQ(positionsOf(pairs), (std::vector<int>{2, 5, 0, 4, 1, 3}));
    EXPECT_EQ(groupEndsOf(pairs), (std::vector<int>{1, 3, 5}));

    // Tie groups of 1, 2 and 3 entries.
    const double tied[] = {1, 2, 2, 3, 3, 3};
    Index correction(6);
    correction.sortByKey(tied, false, 0);
    // The sum of t^3 - t is (1 - 1) + (8 - 2) + (27 - 3) = 0 + 6 + 24 = 30; a group of one adds
    // nothing.
    EXPECT_DOUBLE_EQ(correction.tieCorrection(), 30.0);
    int sizes[3] = {};
    correction.groupSizes(sizes);
    EXPECT_EQ(std::vector<int>(sizes, sizes + 3), (std::vector<int>{1, 2, 3}));
}

// The keys are already sorted, so place and position agree and the groups are places 0 | 1 2 | 3 4
// 5. The expected values below are read off that layout.
TEST(Index, GroupNavigation)
{
    clearError();
    const double keys[] = {1, 2, 2, 3, 3, 3};
    Index index(6);
    index.sortByKey(keys, false, 0);
    EXPECT_EQ(index.groupStart(0), 0);
    EXPECT_EQ(index.groupStart(2), 3);
    // One past the last group gives count(), so a group's size is the difference of neighbouring
    // starts even for the last one: 6 - 3 = 3. groupEnd has no such extra value and gives -1 for
    // the same k.
    EXPECT_EQ(index.groupStart(3), 6);
    EXPECT_EQ(index.groupStart(4), -1);
    EXPECT_EQ(index.groupEnd(1), 2);
    EXPECT_EQ(index.groupEnd(3), -1);
    EXPECT_EQ(index.nextGroupStart(1, 0), 3);
    EXPECT_EQ(index.nextGroupStart(0, 1), 3);
    EXPECT_EQ(index.nextGroupStart(0, 2), -1);
    // The marks lie at 0, 2 and 5. The search begins after place 0, passes over the mark at 2
    // because skip is 1, and stops at 5.
    EXPECT_EQ(index.nextGroupEnd(0, 1), 5);
    EXPECT_EQ(index.lastGroupStart(0), 3);
    EXPECT_EQ(index.lastGroupStart(2), 0);
    EXPECT_EQ(index.previousGroupStart(3, 0), 1);
    EXPECT_EQ(index.previousGroupStart(3, 1), 0);
    EXPECT_EQ(index.previousGroupStart(3, 2), -1);
    index.reverseWithinGroups();
    EXPECT_EQ(positionsOf(index), (std::vector<int>{0, 2, 1, 5, 4, 3}));
    // This brings back the identity only because each group holds a run of consecutive positions;
    // the groups themselves never change places.
    index.sortTiesByPosition();
    EXPECT_EQ(positionsOf(index), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(Index, CellsAndSubRanges)
{
    clearError();
    const int negative[] = {-1, -3, -1};
    Index none(negative, 3, 2, true);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.groupCount(), 0);

    // Element 3 has a negative cell and is dropped. Cell 1 has no elements and forms no group, so
    // three cells give two groups: 1 4 for cell 0 and 0 2 for cell 2.
    const int cells[] = {2, 0, 2, -1, 0};
    Index grouped(cells, 5, 3, true);
    EXPECT_EQ(positionsOf(grouped), (std::vector<int>{1, 4, 0, 2}));
    EXPECT_EQ(groupEndsOf(grouped), (std::vector<int>{1, 3}));
    Index plain(cells, 5, 3, false);
    EXPECT_EQ(positionsOf(plain), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(plain.groupCount(), 1);

    // A cell number at or above the cell count would write outside the counts.
    Index beyond(cells, 5, 2, true);
    EXPECT_EQ(errorCode(), 500);
    EXPECT_EQ(beyond.count(), 0);
    clearError();

    Index part(grouped, 2, 2);
    EXPECT_EQ(positionsOf(part), (std::vector<int>{0, 2}));
    EXPECT_EQ(part.groupCount(), 1);
    // The three stretches run one place past the end (3 .. 4 of 4 places), start before the first
    // place, and ask for more places than there are.
    for (auto [first, length] : {std::pair{3, 2}, std::pair{-1, 2}, std::pair{0, 5}}) {
        Index outside(grouped, first, length);
        EXPECT_EQ(errorCode(), 500);
        EXPECT_EQ(outside.count(), 0);
        // Without this the next index would be empty because of the old error, whatever its range.
        clearError();
    }
}

TEST(Index, SampleAssignmentAndVectorKeys)
{
    clearError();
    // Observations 2..6 less 4 of a range of 8.
    sample smpl(8, nullptr);
    smpl.setRange(2, 6);
    smpl.setFlag(4, false);
    smpl.countObs();
    Index observations(smpl);
    EXPECT_EQ(positionsOf(observations), (std::vector<int>{2, 3, 5, 6}));
    EXPECT_EQ(groupEndsOf(observations), (std::vector<int>{3}));
    // The sample now has no included observation, so a new index on it is empty. The index built
    // earlier holds its own element numbers and is still used below.
    smpl.setEmptyAt(3);
    Index nothing(smpl);
    EXPECT_EQ(nothing.count(), 0);
    EXPECT_EQ(nothing.groupCount(), 0);

    // Assignment takes size, order and groups; the source stays as it was.
    const double keys[] = {9, 9, 9, 1, 9, 9, 5};
    // Keys 9, 1, 9, 5 at 2, 3, 5, 6: descending 9 (5, 2 reversed), 5, 1.
    observations.sortByVector(keys, 7, true, 0);
    EXPECT_EQ(positionsOf(observations), (std::vector<int>{5, 2, 6, 3}));
    // Starting with 2 places makes the assignment from 4 places reallocate.
    Index copy(2);
    copy = observations;
    EXPECT_EQ(positionsOf(copy), (std::vector<int>{5, 2, 6, 3}));
    EXPECT_EQ(copy.groupCount(), 3);
    copy.reverseWithinGroups();
    EXPECT_EQ(positionsOf(copy), (std::vector<int>{2, 5, 6, 3}));
    EXPECT_EQ(positionsOf(observations), (std::vector<int>{5, 2, 6, 3}));
    // The reference names the same object, so the next line is a self-assignment. Releasing the
    // arrays before copying would lose the very data to be copied.
    const Index &same = copy;
    copy = same;
    EXPECT_EQ(positionsOf(copy), (std::vector<int>{2, 5, 6, 3}));
    copy = nothing;
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.groupCount(), 0);
    setErrorCode(errSyntax);
    Index whileError(3);
    whileError = observations;
    EXPECT_EQ(whileError.count(), 0);
    clearError();

    // A vector shorter than the largest position is refused before any read.
    Index beyond(smpl.nobs());
    beyond.sortByVector(keys, 7, false, 0);
    EXPECT_EQ(errorCode(), 500);
    EXPECT_EQ(positionsOf(beyond), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    clearError();
}

TEST(IndexKernels, GroupKernelsStayInsideTheirGroups)
{
    clearError();
    // Groups of places 0..2, 3 and 4..6; keys by position.
    const double keys[] = {3, naValue, 1, 7, 2, 2, 0};
    const std::int16_t groupMarks[] = {0, 0, 1, 1, 0, 0, 1};
    std::vector<std::int32_t> positions = {0, 1, 2, 3, 4, 5, 6};
    std::vector<std::int16_t> marks(groupMarks, groupMarks + 7);

    // Ascending, the groups are 1 2 0 | 3 | 6 4 5; each is then reversed in place. The marks are
    // const here, so the next call starts from the same three groups.
    sortGroupsByKey(positions.data(), marks.data(), 7, keys, true);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 2, 1, 3, 5, 4, 6}));
    // Ascending: NA, 1, 3 | 7 | 0, 2, 2; new marks between differing keys.
    EXPECT_EQ(sortGroupsAndMarkTies(positions.data(), marks.data(), 7, keys, false), 3);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 0, 3, 6, 4, 5}));
    EXPECT_EQ(marks, (std::vector<std::int16_t>{1, 1, 1, 1, 1, 0, 1}));
    reverseGroups(positions.data(), marks.data(), 7);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 0, 3, 6, 5, 4}));
    sortGroupsByPosition(positions.data(), marks.data(), 7);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 0, 3, 6, 4, 5}));
    // A draw of 0 rotates each group of two or more: (4 5) -> (5 4).
    shuffleGroups(positions.data(), marks.data(), 7, [] { return 0.0; });
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 0, 3, 6, 5, 4}));

    // Without any source of draws a shuffle is refused, not a call through
    // a missing draw.
    ASSERT_EQ(uniformIntegerDraw(), nullptr);
    shuffleGroups(positions.data(), marks.data(), 7);
    EXPECT_EQ(errorCode(), 500);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{1, 2, 0, 3, 6, 5, 4}));
    clearError();

    // Without a final mark the places after the last mark are one group and
    // no walk runs past n.
    std::vector<std::int32_t> open = {2, 1, 0};
    const std::int16_t noMarks[] = {0, 0, 0};
    sortGroupsByKey(open.data(), noMarks, 3, keys, false);
    EXPECT_EQ(open, (std::vector<std::int32_t>{1, 2, 0}));
    reverseGroups(open.data(), noMarks, 3);
    EXPECT_EQ(open, (std::vector<std::int32_t>{0, 2, 1}));
    EXPECT_FALSE(errorPending());
}

TEST(IndexKernels, InitialArraysMarksAndCompression)
{
    clearError();
    // The fill values -9 and 7 appear in no valid result here, so the comparisons below show that
    // every position and mark is written, zeros included.
    std::vector<std::int32_t> positions(4, -9);
    std::vector<std::int16_t> marks(4, 7);
    EXPECT_EQ(initIndexArrays(positions.data(), marks.data(), 4, nullptr, 0, 0), 3);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(marks, (std::vector<std::int16_t>{0, 0, 0, 1}));
    EXPECT_EQ(initIndexArrays(positions.data(), marks.data(), 0, nullptr, 0, 0), -1);

    // Flagged elements from 1 on, before 7: 2, 3, 5 (element 0 lies before first).
    const std::int16_t flags[] = {1, 0, 1, 1, 0, 1, 1, 1};
    EXPECT_EQ(initIndexArrays(positions.data(), marks.data(), 3, flags, 7, 1), 2);
    // Only three places were asked for, so the fourth still holds an entry from the earlier call.
    EXPECT_EQ(std::vector<std::int32_t>(positions.begin(), positions.begin() + 3),
              (std::vector<std::int32_t>{2, 3, 5}));
    // Four flagged elements are not there before 6: refused, nothing read past it.
    EXPECT_EQ(initIndexArrays(positions.data(), marks.data(), 4, flags, 6, 1), -1);
    EXPECT_EQ(errorCode(), 500);
    clearError();

    // Sorted by A, then B inside equal A: pairs (1,4) (1,4) (1,5) (2,5).
    const double a[] = {1, 2, 1, 2, 1, 1, 1, 1};
    const double b[] = {5, 5, 4, 5, 5, 4, 5, 0};
    // From element 2 on the flagged ones are 2, 3, 5 and 6. Sorting by A gives 2 5 6 | 3 with one
    // new mark, the null key is skipped, and B splits off 6 with one more. The result is 1, the
    // count for the last key, not the total of 2.
    EXPECT_EQ(initAndSortByKeys(positions.data(), marks.data(), 4, flags, 8, 2, a, nullptr, b), 1);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{2, 5, 6, 3}));
    EXPECT_EQ(marks, (std::vector<std::int16_t>{0, 1, 1, 1}));
    EXPECT_EQ(nextMark(marks.data(), 4, 0), 1);
    // The search includes its starting place, so a caller that walks the marks must go on from the
    // found place + 1.
    EXPECT_EQ(nextMark(marks.data(), 4, 3), 3);
    fillMarks(marks.data(), 1, 4, 0);
    EXPECT_EQ(marks, (std::vector<std::int16_t>{0, 0, 0, 0}));
    EXPECT_EQ(nextMark(marks.data(), 4, 0), -1);

    // Compression keeps the flagged elements in order; expansion puts them back.
    const double source[] = {10, 11, 12, 13, 14, 15, 16, 17};
    double packed[8] = {};
    EXPECT_EQ(compressByMarks(packed, source, flags, 8), 6);
    EXPECT_EQ(std::vector<double>(packed, packed + 6),
              (std::vector<double>{10, 12, 13, 15, 16, 17}));
    // The -1 entries show which elements expansion leaves alone: 1 and 4, whose flags are 0.
    std::vector<double> restored(8, -1);
    expandByMarks(restored.data(), packed, flags, 8);
    EXPECT_EQ(restored, (std::vector<double>{10, -1, 12, 13, -1, 15, 16, 17}));
}

// Random keys with ties and NAs; a few long arrays.
std::vector<double> randomKeys(std::mt19937 &generator, int n)
{
    // About n / 3 possible values for n keys make ties frequent. The lower limit of 1 keeps two
    // different values possible even for the shortest arrays.
    std::uniform_int_distribution<int> value(0, std::max(1, n / 3));
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<double> keys(n);
    // Roughly one key in ten is NA. The others are multiples of 0.5 from -3 upwards, which a
    // double holds exactly, so equal draws are exactly equal keys.
    for (double &key : keys)
        key = percent(generator) < 10 ? naValue : value(generator) * 0.5 - 3;
    return keys;
}

TEST(Index, KeySortMatchesStableSortAndSelectionMatchesNthElement)
{
    clearError();
    // The fixed seed makes a failing array come back on the next run with the same library.
    std::mt19937 generator(2024);
    std::vector<int> lengths;
    for (int n = 0; n <= 40; ++n)
        for (int repeat = 0; repeat < 5; ++repeat)
            lengths.push_back(n);
    lengths.insert(lengths.end(), {100000, 100000, 100000});
    for (int n : lengths) {
        const std::vector<double> keys = randomKeys(generator, n);
        std::vector<std::int32_t> sorted(n);
        for (int i = 0; i < n; ++i)
            sorted[i] = i;
        std::vector<std::int32_t> expected = sorted;
        // NA sorts before every number and two NAs count as equal, which keeps this a valid strict
        // ordering. As the input is 0 .. n - 1, stability leaves ties in position order, the rule
        // sortIndexByKey has to match.
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            if (isNA(keys[a]) || isNA(keys[b]))
                return isNA(keys[a]) && !isNA(keys[b]);
            return keys[a] < keys[b];
        });
        sortIndexByKey(sorted.data(), n, keys.data());
        ASSERT_EQ(sorted, expected) << "n = " << n;

        std::vector<double> numbers;
        for (double key : keys)
            if (!isNA(key))
                numbers.push_back(key);
        const int naCount = n - static_cast<int>(numbers.size());
        std::vector<double> ordered = numbers;
        std::sort(ordered.begin(), ordered.end());
        // The smallest, middle and largest ranks are tried. With no numbers at all these are 0, 0
        // and -1, and the range check below skips them.
        for (int k :
             {0, static_cast<int>(numbers.size()) / 2, static_cast<int>(numbers.size()) - 1}) {
            if (k < 0 || k >= static_cast<int>(numbers.size()))
                continue;
            std::vector<double> reference = numbers;
            std::nth_element(reference.begin(), reference.begin() + k, reference.end());
            // A fresh identity for each k, since selection reorders the positions and would
            // otherwise start from the partial order of the round before.
            std::vector<std::int32_t> positions(n);
            for (int i = 0; i < n; ++i)
                positions[i] = i;
            const int at = selectByIndex(positions.data(), n, keys.data(), k);
            // Values are compared, not positions, because with ties several positions are correct
            // answers.
            ASSERT_EQ(keys[at], reference[k]);
            for (int j = 0; j < naCount; ++j)
                ASSERT_TRUE(isNA(keys[positions[j]]));
            for (int j = 0; j < static_cast<int>(numbers.size()); ++j) {
                const double v = keys[positions[naCount + j]];
                // Both sides allow equality, as values tied with the k-th may land before or after
                // it.
                ASSERT_TRUE(j <= k ? v <= reference[k] : v >= reference[k]);
            }
            std::vector<double> values = keys;
            // selectValue counts the NA entries too, so rank k among the numbers is entry naCount
            // + k. It moves the values themselves, hence the copy of keys.
            EXPECT_EQ(selectValue(values.data(), n, naCount + k), reference[k]);
        }
        if (naCount > 0) {
            // Entry naCount - 1 is the last NA, right before the smallest number, so an offset
            // wrong by one would return a number here.
            std::vector<double> values = keys;
            EXPECT_TRUE(isNA(selectValue(values.data(), n, naCount - 1)));
        }
        std::vector<double> values = keys;
        sortValues(values.data(), n);
        for (int j = 0; j < static_cast<int>(ordered.size()); ++j)
            ASSERT_EQ(values[naCount + j], ordered[j]);
    }
    // A negative value and a repeated 3 are included; the expected order comes from std::sort, as
    // equal integers cannot be told apart.
    std::vector<std::int32_t> integers = {5, -1, 3, 3, 9, 0, 2, 8, 7, 1, 4, 6};
    std::vector<std::int32_t> expected = integers;
    std::sort(expected.begin(), expected.end());
    sortIntegers(integers.data(), static_cast<int>(integers.size()));
    EXPECT_EQ(integers, expected);
}

} // namespace
} // namespace zolvin
