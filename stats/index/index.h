// index.h: `Index`, the observation index: element positions sorted by a key and split into groups
// of equal keys, and the array kernels it sorts, selects and gathers with.
#pragma once

#include <cstdint>

namespace zolvin {

class sample;

// A list of n element positions with group-end marks. Positions are element
// numbers of the data the caller sorts; a mark of 1 at a place says the group
// ends there. The arrays come from the object allocator; the index owns them.
// It never reads the data itself except through the key array a sort is given.
//
// Sorts order equal non-NA keys by position and keep NA keys in entry order,
// so tie mode 0 gives the same order as tie mode 1 and every sort is
// reproducible.
class Index {
public:
    // A source of uniform draws in [0, 1), used to shuffle ties.
    using UniformSource = double (*)();

    // The identity index: positions 0 .. n - 1 in one group (the last place
    // marked), group count 1. n <= 0, a pending error or no memory (error 4)
    // gives an empty index.
    explicit Index(int n);
    // The observations of the sample whose include flag is set, from its first
    // to its last included observation in ascending order, one group. No
    // included observation, a pending error or no memory (error 4) gives an
    // empty index.
    explicit Index(const sample &smpl);
    // The elements whose cell number is >= 0. Not grouped: their element
    // numbers ascending, one group. Grouped: ordered by cell, within a cell by
    // element number, one group per non-empty cell. A cell number at or above
    // cellCount is error 500 and an empty index.
    Index(const int *cells, int elementCount, int cellCount, bool grouped);
    // The places first .. first + length - 1 of another index with their
    // marks; the last place is always marked. A stretch outside the other
    // index is error 500 and an empty index.
    Index(const Index &other, int first, int length);
    // A copy of the other's positions, marks and counts (empty on error 4).
    Index(const Index &other);
    // Takes the other's positions, marks and counts, reallocating when the
    // sizes differ. Empty while an error is pending or when memory runs out
    // (error 4).
    Index &operator=(const Index &other);
    ~Index();

    // The number of positions.
    int count() const { return count_; }
    // The number of groups (0 for an empty index).
    int groupCount() const { return groupCount_; }
    // The element number at a sorted place, 0 <= place < count.
    int position(int place) const { return positions_[place]; }
    // The positions array (count() entries), for the array kernels.
    std::int32_t *positions() { return positions_; }
    const std::int32_t *positions() const { return positions_; }
    // Whether the group ends at the place.
    bool endsGroup(int place) const { return marks_[place] != 0; }
    // The largest position held, -1 for an empty index.
    int largestPosition() const;

    // Within every existing group sorts the positions ascending by
    // keys[position]: NA keys first in their order, equal keys by position.
    // descending then reverses every group (NA keys last). A group end is
    // marked between neighbours whose keys differ (NA equals NA) and the group
    // count grows by the new marks. Mode 1 puts each tie group into position
    // order, mode 2 shuffles each tie group (with the uniform source, else the
    // installed integer draw), other modes leave them. Error 500 without keys
    // or for mode 2 with no source at all. Nothing for an empty index or while
    // an error is pending.
    void sortByKey(const double *keys, bool descending, int mode, UniformSource uniform = nullptr);
    // sortByKey with the elements of a vector of the given length as keys.
    // Error 500 and nothing sorted when a position lies at or beyond length.
    void sortByVector(const double *elements, int length, bool descending, int mode);
    // Sorts every group by key without touching marks or group count.
    void sortWithinGroups(const double *keys, bool descending);
    // Puts the positions of every group in ascending order.
    void sortTiesByPosition();
    // Reverses the places of every group.
    void reverseWithinGroups();
    // Puts the positions inside each group into random order (Fisher-Yates
    // with the source's draws, else the installed integer draw). Error 500
    // with neither.
    void shuffleTies(UniformSource uniform = nullptr);

    // The first place of group k; count() when k equals the group count, -1
    // beyond, and -1 on an empty index.
    int groupStart(int k) const;
    // The last place of group k; -1 when there are k or fewer groups.
    int groupEnd(int k) const;
    // 0 for a non-empty index, -1 for an empty one.
    int firstGroupStart() const;
    // The first place of the group after the one holding the place, skipping
    // skip further groups; -1 when there is none.
    int nextGroupStart(int place, int skip = 0) const;
    // The first place of the group before the one starting at place, skipping
    // skip further groups; -1 when there is none.
    int previousGroupStart(int place, int skip = 0) const;
    // The first place of the k-th group counted back from the last.
    int lastGroupStart(int k) const;
    // The last place of the first group; -1 for an empty index.
    int firstGroupEnd() const;
    // The first marked place after endPlace, skipping skip further marks; -1
    // when there is none.
    int nextGroupEnd(int endPlace, int skip = 0) const;
    // out[g] = the number of places of group g; out holds groupCount() ints.
    void groupSizes(int *out) const;
    // The sum over the groups of t^3 - t, t the group's size.
    double tieCorrection() const;

    // Fills target (which must hold as many positions as this sorted index)
    // with this index's positions in Siegel-Tukey order: the first sorted
    // place, then the two last, the next two first, the next two last, and so
    // on; every position becomes its own group. Error 500 and the target
    // unchanged for a target of another size.
    void siegelTukeyOrder(Index &target) const;

private:
    // Allocates both arrays for n places; false (arrays freed) on error 4.
    bool allocate(int n);
    void release();

    int count_ = 0;                     // positions held, >= 0
    int groupCount_ = 0;                // groups, 0 only when count_ is 0
    std::int32_t *positions_ = nullptr; // count_ element numbers, sorted order
    std::int16_t *marks_ = nullptr;     // count_ marks, 1 at the last place of a group
};

// A draw uniform over 0 .. a, installed by the random-number code at start-up
// so that tie shuffles follow the program's current generator.
using UniformIntegerDraw = int (*)(int a);
void setUniformIntegerDraw(UniformIntegerDraw draw);
UniformIntegerDraw uniformIntegerDraw();

// Array kernels. Positions are int32, marks int16, keys double indexed by
// position; keys must cover every position. NA keys are core's NA values.

// Ascending sort of the positions by key: NA keys first in their order, then
// the rest by key, equal keys by position. Allocates nothing, no recursion.
void sortIndexByKey(std::int32_t *positions, int n, const double *keys);
// Ascending sort of int32 values.
void sortIntegers(std::int32_t *values, int n);
// Ascending sort of doubles in place, NA first.
void sortValues(double *values, int n);
void reverseIntegers(std::int32_t *values, int n);
// A random permutation of the run with the uniform source when given, else
// the installed integer draw. Error 500 and the run unchanged with neither.
void shuffleIntegers(std::int32_t *values, int n, Index::UniformSource uniform = nullptr);
// Marks every neighbour pair whose keys differ (NA equals only NA) and that is
// not yet marked; returns the number of marks set.
int markTies(const std::int32_t *positions, std::int16_t *marks, int n, const double *keys);

// Group kernels: a group is a run of places ending at a mark of 1; places
// after the last mark count as one more group, so a missing final mark never
// lets a walk run past n. Groups of one place are left alone.

// sortIndexByKey on every group, each reversed afterwards when descending.
void sortGroupsByKey(std::int32_t *positions, const std::int16_t *marks, int n, const double *keys,
                     bool descending);
// sortGroupsByKey, then markTies; returns the number of new marks.
int sortGroupsAndMarkTies(std::int32_t *positions, std::int16_t *marks, int n, const double *keys,
                          bool descending);
// sortIntegers, reverseIntegers and shuffleIntegers on every group; a
// shuffle without a source of draws is error 500 with nothing moved.
void sortGroupsByPosition(std::int32_t *positions, const std::int16_t *marks, int n);
void reverseGroups(std::int32_t *positions, const std::int16_t *marks, int n);
void shuffleGroups(std::int32_t *positions, const std::int16_t *marks, int n,
                   Index::UniformSource uniform = nullptr);
// n places of one group. Without flags the positions are 0 .. n - 1; with
// flags each position is the next element from first on, before limit, whose
// flag is set (nonzero, as a sample's include flags). The marks are 0 but the last. Returns n - 1
// (-1 for n <= 0). Fewer than n flagged elements in first .. limit - 1 are error 500 and -1, the
// arrays then holding no index.
int initIndexArrays(std::int32_t *positions, std::int16_t *marks, int n, const std::int16_t *flags,
                    int limit, int first);
// initIndexArrays, then sortGroupsAndMarkTies ascending by each key array
// given (null ones skipped), in order; returns the last count of new marks
// (0 when no key is given), -1 when the arrays could not be set up.
int initAndSortByKeys(std::int32_t *positions, std::int16_t *marks, int n,
                      const std::int16_t *flags, int limit, int first, const double *firstKey,
                      const double *secondKey = nullptr, const double *thirdKey = nullptr);
// Sets marks from .. to - 1 to the value (nothing when to <= from).
void fillMarks(std::int16_t *marks, int from, int to, std::int16_t value);
// The first place at or after from whose mark is 1; -1 when there is none.
int nextMark(const std::int16_t *marks, int n, int from);
// target[i] = source[positions[i]] and target[positions[i]] = source[i].
void gatherByIndex(double *target, const double *source, const std::int32_t *positions, int n);
void scatterByIndex(double *target, const double *source, const std::int32_t *positions, int n);
// compressByMarks copies the elements of source (n of them) whose flag is set
// (nonzero) to consecutive places of target and returns their number; expandByMarks
// puts them back, the i-th flagged element of target (n of them) taking
// source[i], the others left as they are.
int compressByMarks(double *target, const double *source, const std::int16_t *flags, int n);
void expandByMarks(double *target, const double *source, const std::int16_t *flags, int n);
// target[positions[i]] = i.
void invertPermutation(std::int32_t *target, const std::int32_t *positions, int n);

// Selection, medians and quantiles. Each reorders the positions it is given
// (NA entries first, then a partial order) and never the values.

// Puts the k-th smallest non-NA value (0-based, counted after the NA entries)
// at offset k after the NA entries, smaller ones before it and larger ones
// after; returns its position (-1 when k is outside the non-NA values).
int selectByIndex(std::int32_t *positions, int n, const double *values, int k);
// Puts the k-th and (k+1)-th smallest non-NA values at offsets k and k + 1
// after the NA entries; naCount is the number of NA values among the n.
void selectPairByIndex(std::int32_t *positions, int n, const double *values, int k, int naCount);
// The median of the non-NA values, NA when there are none.
double medianByIndex(std::int32_t *positions, int n, const double *values);
inline double computeMedian(std::int32_t *positions, int n, const double *values)
{
    return medianByIndex(positions, n, values);
}
// The 1-based fractional position of quantile p among m sorted values by the
// method: 0 p m + 1/2, 1 p m, 2 p (m + 1), 3 p (m + 1/4) + 3/8, 4 p (m + 1/3)
// + 1/3. Error 500 and NA for another method.
double quantilePosition(int method, int m, double p);
// The quantile p of the non-NA values, linearly interpolated between order
// statistics; NA when there are none or the position falls outside them.
double computeQuantile(std::int32_t *positions, int n, const double *values, int method, double p);
// The value at 0-based fractional rank r among the non-NA values, NA for r
// outside 0 .. m - 1 or when there are none.
double valueAtRank(std::int32_t *positions, int n, const double *values, double r);
// Partially sorts doubles in place so that entry k (counting the NA entries,
// which come first) holds its final value; returns it, NA when k falls among
// the NA entries or outside the array.
double selectValue(double *values, int n, int k);

} // namespace zolvin
