// vmem_allocator_test.cpp: ranges of the address-space manager: cutting, reuse, splitting, merging,
// trimming.
#include "core/memory/vmem_allocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace zolvin {
namespace {

constexpr std::size_t vmemPage = VMemAllocator::pageBytes;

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
    EXPECT_EQ(second->start, first->start + vmemPage);
    EXPECT_EQ(second->size, 3 * vmemPage);
    EXPECT_EQ(third->start, second->start + 3 * vmemPage);
    EXPECT_EQ(space.addressSpaceInUse(), 5 * vmemPage);
    EXPECT_EQ(space.ranges().count(), 3);
    // A new range has its first page committed and writable.
    EXPECT_EQ(second->committed, vmemPage);
    second->start[vmemPage - 1] = 'x';
    EXPECT_EQ(second->owner, &owner);
}

TEST_F(AddressSpace, ReleaseMergesFreeNeighboursAndDecommits)
{
    std::vector<MemBlock*> ranges;
    for (int index = 0; index < 5; ++index)
        ranges.push_back(take(2 * vmemPage));
    char* secondStart = ranges[1]->start;
    const int descriptors = space.descriptorsInUse();

    give(ranges[1]);
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.freeBytes(), 2 * vmemPage);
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
    EXPECT_EQ(merged->size, 6 * vmemPage);
    EXPECT_EQ(merged->committed, 0u);
    EXPECT_EQ(space.freeRing(), merged);
    EXPECT_EQ(space.freeBytes(), 6 * vmemPage);
    EXPECT_EQ(space.addressSpaceInUse(), 10 * vmemPage);
}

TEST_F(AddressSpace, FreeRangeIsSplitOnlyWhenMoreThan8192BytesRemain)
{
    struct Case {
        std::size_t freeSize;
        std::size_t request;
        bool splits;
    };
    // Remainders come in whole pages: 8192 is kept with the range, 12288 is split off.
    const Case cases[] = {{5 * vmemPage, 3 * vmemPage, false},
                          {5 * vmemPage, 2 * vmemPage, true},
                          {3 * vmemPage, 1 * vmemPage, false},
                          {4 * vmemPage, 4 * vmemPage, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        MemBlock* before = take(vmemPage);
        MemBlock* hole = take(c.freeSize);
        MemBlock* after = take(vmemPage);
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
    MemBlock* first = take(vmemPage);
    MemBlock* second = take(2 * vmemPage);
    MemBlock* third = take(3 * vmemPage);
    MemBlock* fourth = take(vmemPage);
    give(second);
    give(third);
    EXPECT_EQ(space.addressSpaceInUse(), 7 * vmemPage);
    EXPECT_EQ(space.freeBytes(), 5 * vmemPage);
    give(fourth);
    EXPECT_EQ(space.ranges().count(), 1);
    EXPECT_EQ(space.addressSpaceInUse(), vmemPage);
    EXPECT_EQ(space.freeBytes(), 0u);
    EXPECT_EQ(space.freeRangeCount(), 0);
    EXPECT_EQ(space.freeRing(), nullptr);
    // The next range is cut right after the one left.
    MemBlock* next = take(vmemPage);
    EXPECT_EQ(next->start, first->start + vmemPage);
}

TEST_F(AddressSpace, FreeRangeIsReusedBeforeTheHeapGrows)
{
    take(vmemPage);
    MemBlock* middle = take(4 * vmemPage);
    take(vmemPage);
    char* hole = middle->start;
    give(middle);
    MemBlock* small = take(vmemPage); // the remainder of 3 pages is more than 8192: split
    EXPECT_EQ(small->start, hole);
    MemBlock* rest = take(3 * vmemPage);
    EXPECT_EQ(rest->start, hole + vmemPage);
    EXPECT_EQ(space.addressSpaceInUse(), 6 * vmemPage);
    EXPECT_EQ(space.freeRangeCount(), 0);
}

TEST_F(AddressSpace, RequestsBeyondTheHeapOrTheDescriptorStoreFail)
{
    EXPECT_EQ(take(space.heapSize() + vmemPage), nullptr);
    EXPECT_EQ(take(0), nullptr);
    MemBlock* all = take(space.heapSize());
    ASSERT_TRUE(all);
    EXPECT_EQ(take(vmemPage), nullptr);
    give(all);
    // 64 ranges need 64 * 136 bytes of descriptors and table: 3 pages hold 90.
    EXPECT_EQ(space.descriptorCapacity(), 90);
    for (int index = 0; index < 90; ++index)
        ASSERT_TRUE(take(vmemPage)) << index;
    EXPECT_EQ(take(vmemPage), nullptr);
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
    constexpr std::size_t alignment = 16 * vmemPage;
    MemBlock* first = take(vmemPage);
    if (misalignment(first->start + vmemPage, alignment) == 0)
        first = take(vmemPage); // the next range must not be aligned already
    char* end = first->start + vmemPage;
    MemBlock* aligned = space.createAlignedRange<MemBlock>(3 * vmemPage, alignment, &owner);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(misalignment(aligned->start, alignment), 0u);
    EXPECT_EQ(aligned->size, 3 * vmemPage);
    EXPECT_EQ(aligned->owner, &owner);
    aligned->start[0] = 'x'; // its first page is committed
    // The pages before it are one free range; none are left after it.
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.freeRing()->start, end);
    EXPECT_EQ(space.freeBytes(), static_cast<std::size_t>(aligned->start - end));
    EXPECT_EQ(space.heapStart() + space.addressSpaceInUse(), aligned->start + 3 * vmemPage);
    EXPECT_TRUE(rangesTileTheHeap(space));
    // Giving it back trims the skipped pages with it.
    give(aligned);
    EXPECT_EQ(space.freeRangeCount(), 0);
    EXPECT_EQ(space.heapStart() + space.addressSpaceInUse(), end);
}

TEST_F(AddressSpace, AlignedRangeInAFreeRangeGivesBackThePagesAroundIt)
{
    constexpr std::size_t alignment = 16 * vmemPage;
    take(vmemPage);
    MemBlock* hole = take(40 * vmemPage);
    take(vmemPage);
    char* holeStart = hole->start;
    give(hole);
    const int descriptors = space.descriptorsInUse();
    MemBlock* aligned = space.createAlignedRange<MemBlock>(3 * vmemPage, alignment, &owner);
    ASSERT_TRUE(aligned);
    EXPECT_EQ(misalignment(aligned->start, alignment), 0u);
    EXPECT_GE(aligned->start, holeStart);
    EXPECT_LE(aligned->start + aligned->size, holeStart + 40 * vmemPage);
    // Pages after it stay with it only when too few to split off.
    EXPECT_GE(aligned->size, 3 * vmemPage);
    EXPECT_LE(aligned->size, 3 * vmemPage + VMemAllocator::minimumSplitBytes);
    EXPECT_EQ(space.freeBytes(), 40 * vmemPage - aligned->size);
    EXPECT_TRUE(rangesTileTheHeap(space));
    // Free neighbours are merged: one range before it at most, one after.
    const int freeBefore = aligned->start > holeStart ? 1 : 0;
    EXPECT_EQ(space.freeRangeCount(), freeBefore + 1);
    give(aligned);
    EXPECT_EQ(space.freeRangeCount(), 1);
    EXPECT_EQ(space.freeBytes(), 40 * vmemPage);
    EXPECT_EQ(space.descriptorsInUse(), descriptors);
}

TEST_F(AddressSpace, LeadAlignedRangeHasTheAlignedAddressLeadBytesIn)
{
    constexpr std::size_t alignment = 16 * vmemPage;
    // At the heap's end and in a free range, from each start the pages
    // before it leave: the range's own start is off the boundary by its lead.
    take(vmemPage);
    MemBlock* hole = take(40 * vmemPage);
    take(vmemPage);
    give(hole);
    for (const std::size_t lead : {vmemPage, 3 * vmemPage, alignment - vmemPage}) {
        for (int atEnd = 0; atEnd < 2; ++atEnd) {
            SCOPED_TRACE(testing::Message() << lead << (atEnd ? " at the end" : " in the hole"));
            MemBlock* filler = atEnd ? take(40 * vmemPage) : nullptr; // fills the hole first
            MemBlock* range =
                space.createLeadAlignedRange<MemBlock>(5 * vmemPage, alignment, lead, &owner);
            ASSERT_TRUE(range);
            EXPECT_EQ(misalignment(range->start + lead, alignment), 0u);
            EXPECT_EQ(misalignment(range->start, alignment), alignment - lead);
            EXPECT_GE(range->size, 5 * vmemPage);
            EXPECT_TRUE(rangesTileTheHeap(space));
            give(range);
            if (filler)
                give(filler);
        }
    }
}

TEST_F(AddressSpace, AlignedRangeWithoutRoomForTheAlignmentIsPlacedAsAnyOther)
{
    MemBlock* most = take(space.heapSize() - 2 * vmemPage);
    ASSERT_TRUE(most);
    MemBlock* last = space.createAlignedRange<MemBlock>(vmemPage, 64 * vmemPage, &owner);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->start, most->start + most->size);
    EXPECT_EQ(last->size, vmemPage);
    EXPECT_TRUE(rangesTileTheHeap(space));
}

TEST(AddressSpaceTable, FindsTheRangeHoldingAnAddress)
{
    std::lock_guard lock(allocatorLock());
    VMemAllocator space(1 << 20, 16);
    TestOwner owner;
    MemBlock* first = space.createRange<MemBlock>(vmemPage, &owner);
    MemBlock* second = space.createRange<MemBlock>(2 * vmemPage, &owner);
    const BlockArray& table = space.ranges();
    EXPECT_EQ(table.findIndex(first->start), 0);
    EXPECT_EQ(table.findIndex(first->start + vmemPage - 1), 0);
    EXPECT_EQ(table.findIndex(second->start), 1);
    EXPECT_EQ(table.findIndex(second->start + 2 * vmemPage - 1), 1);
    EXPECT_EQ(table.findIndex(second->start + 2 * vmemPage), -1);
    EXPECT_EQ(table.findIndex(first->start - 1), -1);
}

} // namespace
} // namespace zolvin
