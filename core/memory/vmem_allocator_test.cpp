// vmem_allocator_test.cpp: ranges of the address-space manager: cutting, reuse, splitting, merging,
// trimming.
#include "core/memory/vmem_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

constexpr std::size_t page = VMemAllocator::pageBytes;

// An owner for ranges made directly in tests.
class TestOwner final : public Allocator {
public:
    void* allocate(std::size_t) override { return nullptr; }
    void* reallocate(void*, std::size_t) override { return nullptr; }
    void free(void*) override {}
    const char* name() const override { return "Test"; }
};

// A private address space of 16 MB with room for 64 ranges.
class AddressSpace : public ::testing::Test {
protected:
    MemBlock* take(std::size_t n) { return space.createRange<MemBlock>(n, &owner); }
    void give(MemBlock* range) { space.releaseRange(range); }
    const MemBlock* rangeAt(int index) const { return space.ranges().at(index); }

    std::lock_guard<std::mutex> lock{allocatorLock()};
    VMemAllocator space{16 << 20, 64};
    TestOwner owner;
};

TEST_F(AddressSpace, CutsPageRoundedRangesFromTheHeapEnd)
{
    ASSERT_TRUE(space.isReserved());
    MemBlock* first = take(4096);
    MemBlock* second = take(10000); // 3 pages
    MemBlock* third = take(1);      // 1 page
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->start, space.heapStart());
    EXPECT_EQ(second->start, first->start + page);
    EXPECT_EQ(second->size, 3 * page);
    EXPECT_EQ(third->start, second->start + 3 * page);
    EXPECT_EQ(space.addressSpaceInUse(), 5 * page);
    EXPECT_EQ(space.ranges().count(), 3);
    // A new range has its first page committed and writable.
    EXPECT_EQ(second->committed, page);
    second->start[page - 1] = 'x';
    EXPECT_EQ(second->owner, &owner);
}

TEST_F(AddressSpace, ReleaseMergesFreeNeighboursAndDecommits)
{
    std::vector<MemBlock*> ranges;
    for (int index = 0; index < 5; ++index)
        ranges.push_back(take(2 * page));
    char* secondStart = ranges[1]->start;
    const int descriptors = space.descriptorsInUse();

    give(ranges[1]);
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.freeBytes(), 2 * page);
    give(ranges[3]);
    EXPECT_EQ(space.freeRangeCount(), 2);
    // Range 2 lies between the two free ranges: all three become one.
    give(ranges[2]);
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.ranges().count(), 3);
    EXPECT_EQ(space.descriptorsInUse(), descriptors - 2);
    const MemBlock* merged = rangeAt(1);
    EXPECT_TRUE(merged->isFree());
    EXPECT_EQ(merged->start, secondStart);
    EXPECT_EQ(merged->size, 6 * page);
    EXPECT_EQ(merged->committed, 0u);
    EXPECT_EQ(space.freeRing(), merged);
    EXPECT_EQ(space.freeBytes(), 6 * page);
    EXPECT_EQ(space.addressSpaceInUse(), 10 * page);
}

TEST_F(AddressSpace, FreeRangeIsSplitOnlyWhenMoreThan8192BytesRemain)
{
    struct Case {
        std::size_t freeSize;
        std::size_t request;
        bool splits;
    };
    // Remainders come in whole pages: 8192 is kept with the range, 12288 is split off.
    const Case cases[] = {{5 * page, 3 * page, false},
                          {5 * page, 2 * page, true},
                          {3 * page, 1 * page, false},
                          {4 * page, 4 * page, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        MemBlock* before = take(page);
        MemBlock* hole = take(c.freeSize);
        MemBlock* after = take(page);
        char* holeStart = hole->start;
        give(hole);
        MemBlock* fresh = take(c.request);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(fresh->start, holeStart);
        if (c.splits) {
            EXPECT_EQ(fresh->size, c.request);
            EXPECT_EQ(space.freeRangeCount(), 1);
            EXPECT_EQ(space.freeRing()->start, holeStart + c.request);
            EXPECT_EQ(space.freeBytes(), c.freeSize - c.request);
        } else {
            EXPECT_EQ(fresh->size, c.freeSize);
            EXPECT_EQ(space.freeRangeCount(), 0);
            EXPECT_EQ(space.freeBytes(), 0u);
        }
        const int index = space.ranges().indexOfStart(holeStart);
        EXPECT_EQ(rangeAt(index), fresh);
        give(after);
        give(fresh);
        give(before);
        EXPECT_EQ(space.ranges().count(), 0);
        EXPECT_EQ(space.addressSpaceInUse(), 0u);
    }
}

TEST_F(AddressSpace, GivingBackTheLastRangeTrimsFreeRangesBeforeIt)
{
    MemBlock* first = take(page);
    MemBlock* second = take(2 * page);
    MemBlock* third = take(3 * page);
    MemBlock* fourth = take(page);
    give(second);
    give(third);
    EXPECT_EQ(space.addressSpaceInUse(), 7 * page);
    EXPECT_EQ(space.freeBytes(), 5 * page);
    give(fourth);
    EXPECT_EQ(space.ranges().count(), 1);
    EXPECT_EQ(space.addressSpaceInUse(), page);
    EXPECT_EQ(space.freeBytes(), 0u);
    EXPECT_EQ(space.freeRangeCount(), 0);
    EXPECT_EQ(space.freeRing(), nullptr);
    // The next range is cut right after the one left.
    MemBlock* next = take(page);
    EXPECT_EQ(next->start, first->start + page);
}

TEST_F(AddressSpace, FreeRangeIsReusedBeforeTheHeapGrows)
{
    take(page);
    MemBlock* middle = take(4 * page);
    take(page);
    char* hole = middle->start;
    give(middle);
    MemBlock* small = take(page); // the remainder of 3 pages is more than 8192: split
    EXPECT_EQ(small->start, hole);
    MemBlock* rest = take(3 * page);
    EXPECT_EQ(rest->start, hole + page);
    EXPECT_EQ(space.addressSpaceInUse(), 6 * page);
    EXPECT_EQ(space.freeRangeCount(), 0);
}

TEST_F(AddressSpace, RequestsBeyondTheHeapOrTheDescriptorStoreFail)
{
    EXPECT_EQ(take(space.heapSize() + page), nullptr);
    EXPECT_EQ(take(0), nullptr);
    MemBlock* all = take(space.heapSize());
    ASSERT_TRUE(all);
    EXPECT_EQ(take(page), nullptr);
    give(all);
    // 64 ranges need 64 * 136 bytes of descriptors and table: 3 pages hold 90.
    EXPECT_EQ(space.descriptorCapacity(), 90);
    for (int index = 0; index < 90; ++index)
        ASSERT_TRUE(take(page)) << index;
    EXPECT_EQ(take(page), nullptr);
}

// True when the ranges follow one another without gaps from the heap start.
bool rangesTileTheHeap(const VMemAllocator& space)
{
    const char* next = space.heapStart();
    for (int index = 0; index < space.ranges().count(); ++index) {
        const MemBlock* range = space.ranges().at(index);
        if (range->start != next)
            return false;
        next = range->start + range->size;
    }
    return next == space.heapStart() + space.addressSpaceInUse();
}

// The start's distance from the alignment's boundary below it.
std::size_t misalignment(const char* start, std::size_t alignment)
{
    return reinterpret_cast<std::uintptr_t>(start) % alignment;
}

TEST_F(AddressSpace, AlignedRangeAtTheHeapEndLeavesTheSkippedPagesFree)
{
    constexpr std::size_t alignment = 16 * page;
    MemBlock* first = take(page);
    if (misalignment(first->start + page, alignment) == 0)
        first = take(page); // the next range must not be aligned already
    char* end = first->start + page;
    MemBlock* aligned = space.createAlignedRange<MemBlock>(3 * page, alignment, &owner);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(misalignment(aligned->start, alignment), 0u);
    EXPECT_EQ(aligned->size, 3 * page);
    EXPECT_EQ(aligned->owner, &owner);
    aligned->start[0] = 'x'; // its first page is committed
    // The pages before it are one free range; none are left after it.
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.freeRing()->start, end);
    EXPECT_EQ(space.freeBytes(), static_cast<std::size_t>(aligned->start - end));
    EXPECT_EQ(space.heapStart() + space.addressSpaceInUse(), aligned->start + 3 * page);
    EXPECT_TRUE(rangesTileTheHeap(space));
    // Giving it back trims the skipped pages with it.
    give(aligned);
    EXPECT_EQ(space.freeRangeCount(), 0);
    EXPECT_EQ(space.heapStart() + space.addressSpaceInUse(), end);
}

TEST_F(AddressSpace, AlignedRangeInAFreeRangeGivesBackThePagesAroundIt)
{
    constexpr std::size_t alignment = 16 * page;
    take(page);
    MemBlock* hole = take(40 * page);
    take(page);
    char* holeStart = hole->start;
    give(hole);
    const int descriptors = space.descriptorsInUse();
    MemBlock* aligned = space.createAlignedRange<MemBlock>(3 * page, alignment, &owner);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(misalignment(aligned->start, alignment), 0u);
    EXPECT_GE(aligned->start, holeStart);
    EXPECT_LE(aligned->start + aligned->size, holeStart + 40 * page);
    // Pages after it stay with it only when too few to split off.
    EXPECT_GE(aligned->size, 3 * page);
    EXPECT_LE(aligned->size, 3 * page + VMemAllocator::minimumSplitBytes);
    EXPECT_EQ(space.freeBytes(), 40 * page - aligned->size);
    EXPECT_TRUE(rangesTileTheHeap(space));
    // Free neighbours are merged: one range before it at most, one after.
    const int freeBefore = aligned->start > holeStart ? 1 : 0;
    EXPECT_EQ(space.freeRangeCount(), freeBefore + 1);
    give(aligned);
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.freeBytes(), 40 * page);
    EXPECT_EQ(space.descriptorsInUse(), descriptors);
}

TEST_F(AddressSpace, AlignedRangeWithoutRoomForTheAlignmentIsPlacedAsAnyOther)
{
    MemBlock* most = take(space.heapSize() - 2 * page);
    ASSERT_TRUE(most);
    MemBlock* last = space.createAlignedRange<MemBlock>(page, 64 * page, &owner);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->start, most->start + most->size);
    EXPECT_EQ(last->size, page);
    EXPECT_TRUE(rangesTileTheHeap(space));
}

TEST(AddressSpaceTable, FindsTheRangeHoldingAnAddress)
{
    std::lock_guard lock(allocatorLock());
    VMemAllocator space(1 << 20, 16);
    TestOwner owner;
    MemBlock* first = space.createRange<MemBlock>(page, &owner);
    MemBlock* second = space.createRange<MemBlock>(2 * page, &owner);
    const BlockArray& table = space.ranges();
    EXPECT_EQ(table.findIndex(first->start), 0);
    EXPECT_EQ(table.findIndex(first->start + page - 1), 0);
    EXPECT_EQ(table.findIndex(second->start), 1);
    EXPECT_EQ(table.findIndex(second->start + 2 * page - 1), 1);
    EXPECT_EQ(table.findIndex(second->start + 2 * page), -1);
    EXPECT_EQ(table.findIndex(first->start - 1), -1);
}

} // namespace
} // namespace zolvin
