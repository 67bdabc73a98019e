// object_allocator_test.cpp: size classes, size words, reallocation, exhaustion and threads.
#include "core/memory/object_allocator.h"

#include "core/memory/allocator_internal.h"
#include "core/text/error_state.h"
#include "core/text/vstring.h"
#include "platform/memory/virtual_memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace zolvin {
namespace {

// An object allocator over its own 64 MB of address space.
class ObjectAllocator : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }

    VMemAllocator space{64 << 20, 1024};
    ZolvinObjectAllocator objects{space};
};

// Fills n bytes with a pattern that depends on the seed.
void fillPattern(void* p, std::size_t n, int seed)
{
    auto* bytes = static_cast<unsigned char*>(p);
    for (std::size_t index = 0; index < n; ++index)
        bytes[index] = static_cast<unsigned char>(index * 7 + seed);
}

// True when the first n bytes hold the pattern of the seed.
bool holdsPattern(const void* p, std::size_t n, int seed)
{
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (std::size_t index = 0; index < n; ++index) {
        if (bytes[index] != static_cast<unsigned char>(index * 7 + seed))
            return false;
    }
    return true;
}

TEST_F(ObjectAllocator, RequestsGoToTheirSizeClass)
{
    struct Case {
        std::size_t n;
        ObjectSizeKind kind;
    };
    const Case cases[] = {{1, ObjectSizeKind::small},      {128, ObjectSizeKind::small},
                          {129, ObjectSizeKind::medium},   {4096, ObjectSizeKind::medium},
                          {4097, ObjectSizeKind::large},   {31744, ObjectSizeKind::large},
                          {31745, ObjectSizeKind::single}, {1 << 20, ObjectSizeKind::single}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const std::int64_t small = objects.smallPool().usage().chunksInUse;
        const std::int64_t medium = objects.mediumPool().usage().chunksInUse;
        const std::int64_t large = objects.largePool().usage().chunksInUse;
        const std::int64_t single = objects.singleBlockCount();
        void* block = objects.allocate(c.n);
        ASSERT_TRUE(block);
        EXPECT_EQ(ZolvinObjectAllocator::sizeKind(c.n), c.kind);
        EXPECT_EQ(objects.smallPool().usage().chunksInUse - small,
                  c.kind == ObjectSizeKind::small ? 1 : 0);
        EXPECT_EQ(objects.mediumPool().usage().chunksInUse - medium,
                  c.kind == ObjectSizeKind::medium ? 1 : 0);
        EXPECT_EQ(objects.largePool().usage().chunksInUse - large,
                  c.kind == ObjectSizeKind::large ? 1 : 0);
        EXPECT_EQ(objects.singleBlockCount() - single, c.kind == ObjectSizeKind::single ? 1 : 0);
        EXPECT_EQ(blockRequestedSize(block), c.n);
        // Data is aligned for any type and writable to its last byte.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u);
        fillPattern(block, c.n, 3);
        EXPECT_TRUE(holdsPattern(block, c.n, 3));
        objects.free(block);
    }
    EXPECT_EQ(objects.allocate(0), nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(objects.singleBlockCount(), 0);
    EXPECT_EQ(objects.smallPool().usage().chunksInUse, 0);
}

TEST_F(ObjectAllocator, SizeWordHoldsTheRequestedSizeWhateverTheChunkSize)
{
    std::vector<void*> blocks;
    for (std::size_t n = 1; n <= 40000; n = n * 3 / 2 + 1)
        blocks.push_back(objects.allocate(n));
    std::size_t n = 1;
    for (void* block : blocks) {
        ASSERT_TRUE(block);
        EXPECT_EQ(blockRequestedSize(block), n);
        n = n * 3 / 2 + 1;
    }
    for (void* block : blocks)
        objects.free(block);
}

TEST_F(ObjectAllocator, ReallocateKeepsTheBytesBothBlocksHold)
{
    struct Case {
        std::size_t from;
        std::size_t to;
    };
    // Within and across size classes, shrinking and growing.
    const Case cases[] = {{200, 50},    {50, 200},    {100, 1000},    {4096, 8},
                          {40000, 100}, {100, 40000}, {31744, 31745}, {16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to);
        void* block = objects.allocate(c.from);
        fillPattern(block, c.from, 11);
        void* moved = objects.reallocate(block, c.to);
        ASSERT_TRUE(moved);
        EXPECT_EQ(blockRequestedSize(moved), c.to);
        // Every old byte that fits is kept, the last one included.
        EXPECT_TRUE(holdsPattern(moved, std::min(c.from, c.to), 11));
        objects.free(moved);
    }
    EXPECT_EQ(objects.reallocate(nullptr, 0), nullptr);
    void* fresh = objects.reallocate(nullptr, 64);
    EXPECT_EQ(blockRequestedSize(fresh), 64u);
    EXPECT_EQ(objects.reallocate(fresh, 0), nullptr);
    EXPECT_EQ(objects.smallPool().usage().chunksInUse, 0);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectAllocator, ExhaustedPoolGivesNoBlockAndError4)
{
    ObjectPoolLimits limits;
    limits.smallBlocks = 2;
    ZolvinObjectAllocator capped(space, limits);
    std::vector<void*> blocks;
    void* block = nullptr;
    // Two blocks of 64 KB hold 818 chunks of 160 bytes; the malloc build's
    // budget of 2 * 64 KB holds 910 blocks of 144 bytes.
    while (blocks.size() < 2000 && (block = capped.allocate(128)) != nullptr) {
        blocks.push_back(block);
        ASSERT_FALSE(errorPending()) << blocks.size();
    }
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(blocks.size(), usesMallocAllocator ? 910u : 818u);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    EXPECT_EQ(errorMessageText().toStdString(),
              "Out of memory for 128 bytes: pool Object Small holds its maximum of 2 blocks");
    // The other classes are not affected, and a freed block can be had again.
    clearError();
    void* medium = capped.allocate(1000);
    EXPECT_TRUE(medium);
    capped.free(blocks.back());
    blocks.back() = capped.allocate(128);
    EXPECT_TRUE(blocks.back());
    EXPECT_FALSE(errorPending());
    capped.free(medium);
    for (void* p : blocks)
        capped.free(p);
}

TEST_F(ObjectAllocator, PoolAtItsMaximumServesWithoutError)
{
    ObjectPoolLimits limits;
    limits.smallBlocks = 1;
    ZolvinObjectAllocator capped(space, limits);
    // The one block the pool may have is already made, and it has room.
    void* block = capped.allocate(8);
    EXPECT_TRUE(block);
    EXPECT_FALSE(errorPending());
    capped.free(block);
}

TEST(ObjectAllocatorSpace, LargeBlockWithoutAddressSpaceGivesNoBlockAndError4)
{
    clearError();
    VMemAllocator space(4 << 20, 64);
    ZolvinObjectAllocator objects(space);
    EXPECT_EQ(objects.allocate(8 << 20), nullptr);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    EXPECT_EQ(objects.singleBlockCount(), 0);
    clearError();
    // The size class may not wrap around the end of the address range.
    EXPECT_EQ(objects.allocate(static_cast<std::size_t>(-8)), nullptr);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();
}

#if !ZOLVIN_MALLOC_ALLOCATOR
TEST_F(ObjectAllocator, LargeBlockHasARangeOfItsOwn)
{
    // Reads the address space's figures under the lock.
    auto inUse = [&] {
        std::lock_guard lock(allocatorLock());
        return space.addressSpaceInUse();
    };
    const std::size_t before = inUse();
    char* block = static_cast<char*>(objects.allocate(31745));
    {
        std::lock_guard lock(allocatorLock());
        const MemBlock* range = space.ranges().at(space.ranges().findIndex(block));
        // round-up-to-page(31745 + 16) = 8 pages, all committed, data 16 bytes in,
        // the first word pointing back to the descriptor.
        EXPECT_EQ(range->start + 16, block);
        EXPECT_EQ(range->size, 8 * VMemAllocator::pageBytes);
        EXPECT_EQ(range->committed, range->size);
        EXPECT_EQ(range->owner, &objects);
        EXPECT_EQ(range->chunkCount, 1);
        EXPECT_EQ(range->usedBytes, 31745 + 16);
        EXPECT_EQ(allocator_internal::loadPointer(range->start),
                  reinterpret_cast<const char*>(range));
    }
    EXPECT_EQ(inUse(), before + 8 * VMemAllocator::pageBytes);
    objects.free(block);
    // It was the last range: the address space shrinks back.
    EXPECT_EQ(inUse(), before);
}

TEST_F(ObjectAllocator, BlocksOfLargePagesSitOnTheirBoundaries)
{
    constexpr std::size_t large = platform::largePageBytes;
    constexpr std::size_t page = VMemAllocator::pageBytes;
    constexpr std::size_t none = 1;
    auto inUse = [&] {
        std::lock_guard lock(allocatorLock());
        return space.addressSpaceInUse();
    };
    const std::size_t before = inUse();
    // The size of a request, then the range it gets: whole large pages when
    // they add at most an eighth, whole small pages otherwise; below one
    // large page, whole small pages anywhere. Where the range's first large
    // page begins: at its start, or one small page (the header's) later when
    // the values fill more than one large page.
    struct Case {
        std::size_t request;
        std::size_t rangeSize;
        std::size_t boundaryAt;
    };
    const Case cases[] = {
        {8000088, page + 4 * large, page},          // a series of 1,000,000 doubles
        {2 * large - 16, page + 2 * large, page},   // header and values fill two large pages
        {large + page + 1, large + 2 * page, page}, // a second large page would add too much
        {large + 1, large + page, 0},               // the values fill one large page
        {2000002, large, 0},                        // the flags of a sample of 1,000,000
        {7 * large / 8 - 16, 7 * large / 8, none},  // below one large page
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.request);
        char* block = static_cast<char*>(objects.allocate(test.request));
        ASSERT_TRUE(block);
        {
            std::lock_guard lock(allocatorLock());
            const MemBlock* range = space.ranges().at(space.ranges().findIndex(block));
            EXPECT_EQ(range->start + 16, block);
            EXPECT_EQ(range->size, test.rangeSize);
            EXPECT_EQ(range->committed, range->size);
            if (test.boundaryAt != none) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(range->start + test.boundaryAt) % large,
                          0u);
            }
        }
        // Every byte of it can be written and read back.
        fillPattern(block, test.request, 3);
        EXPECT_TRUE(holdsPattern(block, test.request, 3));
        objects.free(block);
        EXPECT_EQ(inUse(), before);
    }
}

TEST_F(ObjectAllocator, MakingABlockOfSeveralLargePagesTouchesOnlyItsHeadersPage)
{
    // The values' large pages are first touched by whoever writes the values:
    // the threads that share a long series' read each clear their own.
    constexpr std::size_t large = platform::largePageBytes;
    constexpr std::size_t page = VMemAllocator::pageBytes;
    const std::size_t request = 3 * large;
    char* block = static_cast<char*>(objects.allocate(request));
    ASSERT_TRUE(block);
    char* header = block - 16;
    std::vector<unsigned char> resident((page + request) / page);
    ASSERT_EQ(mincore(header, page + request, resident.data()), 0);
    EXPECT_EQ(resident[0] & 1, 1);
    for (std::size_t index = 1; index < resident.size(); ++index) {
        SCOPED_TRACE(index);
        ASSERT_EQ(resident[index] & 1, 0);
    }
    fillPattern(block, request, 4);
    EXPECT_TRUE(holdsPattern(block, request, 4));
    objects.free(block);
}

TEST_F(ObjectAllocator, FreedLargeBlocksAreKeptWithinTheBudgetAndTakenBackAtTheirSize)
{
    constexpr std::size_t large = platform::largePageBytes;
    auto inUse = [&] {
        std::lock_guard lock(allocatorLock());
        return space.addressSpaceInUse();
    };
    const std::size_t before = inUse();
    // Room for the range of a block of three large pages (and its header's
    // small page before them).
    objects.retainFreedBlocks(3 * large + VMemAllocator::pageBytes);
    // Two blocks of one large page each are kept; a block of four would
    // overrun the budget and goes back at once.
    char *first = static_cast<char *>(objects.allocate(large - 64));
    char *second = static_cast<char *>(objects.allocate(large - 64));
    char *wide = static_cast<char *>(objects.allocate(4 * large - 64));
    ASSERT_TRUE(first && second && wide);
    fillPattern(first, large - 64, 1);
    objects.free(first);
    objects.free(second);
    objects.free(wide);
    EXPECT_EQ(objects.retainedBytes(), 2 * large);
    EXPECT_EQ(objects.singleBlockCount(), 0);
    EXPECT_GE(inUse(), before + 2 * large);

    // Requests of another size leave them be; one of their size takes the
    // newest back, its pages as the last user left them.
    char *small = static_cast<char *>(objects.allocate(100000));
    char *other = static_cast<char *>(objects.allocate(3 * large - 64));
    EXPECT_EQ(objects.retainedBytes(), 2 * large);
    char *again = static_cast<char *>(objects.allocate(large - 1000));
    EXPECT_EQ(again, second);
    EXPECT_EQ(blockRequestedSize(again), large - 1000);
    char *oldest = static_cast<char *>(objects.allocate(large - 64));
    ASSERT_EQ(oldest, first);
    EXPECT_TRUE(holdsPattern(oldest, large - 64, 1));
    EXPECT_EQ(objects.retainedBytes(), 0u);
    for (char *block : {small, other, again, oldest})
        objects.free(block);

    // A smaller budget gives the oldest back first; releasing gives all back.
    EXPECT_EQ(objects.retainedBytes(), 2 * large);
    objects.retainFreedBlocks(large);
    EXPECT_EQ(objects.retainedBytes(), large);
    objects.releaseRetainedBlocks();
    EXPECT_EQ(objects.retainedBytes(), 0u);
    EXPECT_EQ(inUse(), before);
    EXPECT_FALSE(errorPending());
}

TEST_F(ObjectAllocator, FreedSmallSingleBlocksAreKeptByTheHundredAndTakenBack)
{
    // A view that makes and frees some 270 series of 10,000 values asks again
    // for as many of the same size: every one comes back without new pages.
    constexpr std::size_t seriesBytes = 80032;
    constexpr int count = 300;
    objects.retainFreedBlocks(64 << 20);
    std::vector<char *> made;
    for (int i = 0; i < count; ++i) {
        made.push_back(static_cast<char *>(objects.allocate(seriesBytes)));
        ASSERT_TRUE(made.back());
    }
    fillPattern(made.front(), seriesBytes, 5);
    for (char *block : made)
        objects.free(block);
    EXPECT_GE(objects.retainedBytes(), count * seriesBytes);
    const std::set<char *> before(made.begin(), made.end());
    for (int i = 0; i < count; ++i) {
        char *again = static_cast<char *>(objects.allocate(seriesBytes - 100));
        EXPECT_TRUE(before.count(again)) << "block " << i << " came from new pages";
        made[static_cast<std::size_t>(i)] = again;
    }
    EXPECT_EQ(objects.retainedBytes(), 0u);
    EXPECT_TRUE(holdsPattern(made.back(), seriesBytes - 100, 5));
    for (char *block : made)
        objects.free(block);
    objects.releaseRetainedBlocks();
    EXPECT_EQ(objects.singleBlockCount(), 0);
    EXPECT_FALSE(errorPending());
}

TEST(ObjectAllocatorSpace, KeptBlocksMakeRoomBeforeARequestFails)
{
    clearError();
    VMemAllocator space(16 << 20, 64);
    ZolvinObjectAllocator objects(space);
    objects.retainFreedBlocks(16 << 20);
    constexpr std::size_t large = platform::largePageBytes;
    // Two kept blocks of two large pages (and their headers' page) leave no
    // room for one of five.
    char *first = static_cast<char *>(objects.allocate(2 * large - 64));
    char *second = static_cast<char *>(objects.allocate(2 * large - 64));
    ASSERT_TRUE(first && second);
    objects.free(first);
    objects.free(second);
    ASSERT_EQ(objects.retainedBytes(), 2 * (VMemAllocator::pageBytes + 2 * large));
    char *wide = static_cast<char *>(objects.allocate(5 * large));
    ASSERT_TRUE(wide);
    EXPECT_FALSE(errorPending());
    EXPECT_EQ(objects.retainedBytes(), 0u);
    fillPattern(wide, 5 * large, 9);
    EXPECT_TRUE(holdsPattern(wide, 5 * large, 9));
    objects.free(wide);
}

TEST(ObjectAllocatorSpace, LargeBlockWithoutRoomForWholeLargePagesTakesItsOwnPages)
{
    clearError();
    VMemAllocator space(8 << 20, 64);
    ZolvinObjectAllocator objects(space);
    // A block that fills what is left of the heap exactly: neither its last
    // large page made whole nor the room for the alignment is there.
    std::size_t left = 0;
    {
        std::lock_guard lock(allocatorLock());
        left = space.heapSize() - space.addressSpaceInUse();
    }
    ASSERT_GT(left, std::size_t{7} << 20);
    ASSERT_LT(left, std::size_t{8} << 20);
    const std::size_t request = left - 16;
    char* block = static_cast<char*>(objects.allocate(request));
    ASSERT_TRUE(block);
    EXPECT_FALSE(errorPending());
    {
        std::lock_guard lock(allocatorLock());
        const MemBlock* range = space.ranges().at(space.ranges().findIndex(block));
        EXPECT_EQ(range->size, left);
    }
    fillPattern(block, request, 5);
    EXPECT_TRUE(holdsPattern(block, request, 5));
    objects.free(block);
}

TEST_F(ObjectAllocator, FailedCommitGivesNoBlockAndLeavesNoRange)
{
    auto rangesInUse = [&] {
        std::lock_guard lock(allocatorLock());
        return space.ranges().count();
    };
    const int ranges = rangesInUse();
    // 1: the new range's first page cannot be committed; 2: the rest of it.
    for (int countdown : {1, 2}) {
        SCOPED_TRACE(countdown);
        platform::failCommitsFrom(countdown);
        EXPECT_EQ(objects.allocate(40000), nullptr);
        platform::failCommitsFrom(0);
        EXPECT_EQ(errorCode(), errOutOfMemory);
        clearError();
        EXPECT_EQ(rangesInUse(), ranges);
        EXPECT_EQ(objects.singleBlockCount(), 0);
    }
    // A pooled chunk that needs a fresh page, when no page can be had anywhere.
    void* first = objects.allocate(4000);
    platform::failCommitsFrom(1);
    void* second = objects.allocate(4000);
    platform::failCommitsFrom(0);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    clearError();
    EXPECT_EQ(objects.mediumPool().usage().chunksInUse, 1);
    second = objects.allocate(4000);
    EXPECT_TRUE(second);
    objects.free(first);
    objects.free(second);
}
#endif

TEST(ProgramAllocators, TwoThreadsAllocateAndFreeAtOnce)
{
    // Both threads use the program's allocators, as the paint thread does.
    auto work = [](int seed, bool* ok) {
        std::vector<std::pair<void*, std::size_t>> held;
        for (int step = 0; step < 4000; ++step) {
            const std::size_t n = 1 + static_cast<std::size_t>((step * 37 + seed * 101) % 40000);
            void* block = objectAllocator().allocate(n);
            if (!block) {
                *ok = false;
                return;
            }
            fillPattern(block, std::min<std::size_t>(n, 64), seed);
            held.emplace_back(block, n);
            vstring text(std::string(static_cast<std::size_t>(step % 90) + 1, 'a'));
            if (held.size() > 50 || step % 3 == 0) {
                auto [oldest, size] = held.front();
                if (!holdsPattern(oldest, std::min<std::size_t>(size, 64), seed))
                    *ok = false;
                objectAllocator().free(oldest);
                held.erase(held.begin());
            }
        }
        for (auto [block, size] : held)
            objectAllocator().free(block);
    };
    bool firstOk = true;
    bool secondOk = true;
    std::thread first(work, 1, &firstOk);
    std::thread second(work, 2, &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

} // namespace
} // namespace zolvin
