// index.h: `Index`, the observation index: element positions sorted by a key and split into groups
// of equal keys.
#pragma once

#include <cstdint>

namespace zolvin {

// A list of n element positions with group-end marks. Positions are element
// numbers of the data the caller sorts; a mark of 1 at a place says the group
// ends there. The arrays come from the object allocator; the index owns them.
// It never reads the data itself except through the key array a sort is given.
class Index {
public:
    // A source of uniform draws in [0, 1), used to shuffle ties.
    using UniformSource = double (*)();

    // The identity index: positions 0 .. n - 1 in one group (the last place
    // marked), group count 1. n <= 0, a pending error or no memory (error 4)
    // gives an empty index.
    explicit Index(int n);
    // A copy of the other's positions, marks and counts (empty on error 4).
    Index(const Index &other);
    Index &operator=(const Index &) = delete;
    ~Index();

    // The number of positions.
    int count() const { return count_; }
    // The number of groups (0 for an empty index).
    int groupCount() const { return groupCount_; }
    // The element number at a sorted place, 0 <= place < count.
    int position(int place) const { return positions_[place]; }
    // Whether the group ends at the place.
    bool endsGroup(int place) const { return marks_[place] != 0; }
    // The largest position held, -1 for an empty index.
    int largestPosition() const;

    // Within every existing group sorts the positions ascending by
    // keys[position]: positions with an NA key first (in their order), the
    // rest by a stable sort, so equal keys keep their order. descending then
    // reverses every group (NA keys last). A group end is marked between
    // neighbours whose keys differ (NA equals NA) and the group count grows by
    // the new marks. Mode 1 then puts each tie group back into position order,
    // mode 2 shuffles each tie group with the uniform source, mode 0 leaves
    // them. Error 500 without keys, for another mode, or for mode 2 without a
    // source. Nothing for an empty index or while an error is pending.
    void sortByKey(const double *keys, bool descending, int mode, UniformSource uniform = nullptr);
    // Puts the positions inside each group into random order (Fisher-Yates
    // with the source's draws). Error 500 without a source.
    void shuffleTies(UniformSource uniform);

    // 0 for a non-empty index, -1 for an empty one.
    int firstGroupStart() const;
    // The first place of the group after the one holding the place; -1 after
    // the last group.
    int nextGroupStart(int place) const;
    // The last place of the first group; -1 for an empty index.
    int firstGroupEnd() const;
    // The last place of the group after the one ending at endPlace; -1 when
    // there is none.
    int nextGroupEnd(int endPlace) const;

    // Fills target (which must hold as many positions as this sorted index)
    // with this index's positions in Siegel-Tukey order: the first sorted
    // place, then the two last, the next two first, the next two last, and so
    // on; every position becomes its own group. Error 500 for a target of
    // another size.
    void siegelTukeyOrder(Index &target) const;

private:
    // Sorts the places [begin, end) by key, NA keys first.
    void sortGroup(int begin, int end, const double *keys);
    // Marks group ends between neighbouring places whose keys differ.
    void markKeyChanges(const double *keys);

    int count_ = 0;                   // positions held, >= 0
    int groupCount_ = 0;              // groups, 0 only when count_ is 0
    std::int32_t *positions_ = nullptr; // count_ element numbers, sorted order
    std::int16_t *marks_ = nullptr;     // count_ marks, 1 at the last place of a group
};

} // namespace zolvin
