// block_list_allocator_test.cpp: chunks in one range (carving, reuse, merging) and pools of ranges.
#include "core/memory/block_list_allocator.h"

#include "core/memory/allocator_internal.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

using allocator_internal::loadWord;

constexpr std::size_t page = VMemAllocator::pageBytes;

// One 256 KB range of granularity 16 in a private address space.
class ChunkBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        block = space.createRange<SingleBlockListAllocator>(0x40000, nullptr, 16, 32);
        ASSERT_TRUE(block);
        ASSERT_TRUE(block->formatRange());
    }
    char* carve(std::size_t size) { return block->allocateChunk(size, 32); }
    static std::int64_t sizeWord(const char* chunk) { return loadWord(chunk); }
    static std::int64_t trailer(const char* chunk)
    {
        const std::int64_t size = loadWord(chunk);
        return loadWord(chunk + (size < 0 ? -size : size) - 8);
    }

    std::lock_guard<std::mutex> lock{allocatorLock()};
    VMemAllocator space{8 << 20, 32};
    SingleBlockListAllocator* block = nullptr;
};

TEST_F(ChunkBlock, ChunkSizeIsRequestPlusOverheadRoundedToTheGranularity)
{
    // round-up(n + 24) to the granularity, never below the 32-byte smallest chunk.
    const std::size_t cases[][3] = {// n, granularity 16, granularity 8
                                    {1, 32, 32},     {8, 32, 32},     {9, 48, 40},
                                    {104, 128, 128}, {128, 160, 152}, {129, 160, 160}};
    auto* narrow = space.createRange<SingleBlockListAllocator>(page, nullptr, 8, 32);
    for (const auto& c : cases) {
        EXPECT_EQ(block->chunkSizeFor(c[0]), c[1]) << c[0];
        EXPECT_EQ(narrow->chunkSizeFor(c[0]), c[2]) << c[0];
    }
}

TEST_F(ChunkBlock, CarvesChunksWithSizeWordsAndEndMark)
{
    char* first = carve(32);
    char* second = carve(160);
    ASSERT_TRUE(first && second);
    // The first chunk sits at the granularity, after the zero word before it.
    EXPECT_EQ(first, block->start + 16);
    EXPECT_EQ(loadWord(first - 8), 0);
    EXPECT_EQ(second, first + 32);
    EXPECT_EQ(sizeWord(second), 160);
    EXPECT_EQ(trailer(second), 160);
    EXPECT_EQ(loadWord(second + 160), 0);
    EXPECT_EQ(block->usedBytes, 16 + 32 + 160);
    EXPECT_EQ(block->chunkCount, 2);
    EXPECT_EQ(carve(0x40000), nullptr);
}

TEST_F(ChunkBlock, FreeingInAnyOrderMergesNeighbours)
{
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}, {0, 2, 1, 3}};
    const std::size_t sizes[] = {32, 48, 64, 96};
    for (const auto& order : orders) {
        SCOPED_TRACE(::testing::PrintToString(order));
        std::vector<char*> chunks;
        for (std::size_t size : sizes)
            chunks.push_back(carve(size));
        char* guard = carve(32); // keeps the freed chunks from being the last ones
        for (int index : order)
            block->freeChunk(chunks[index]);
        // One free chunk of 240 bytes before the guard.
        EXPECT_EQ(block->chunkCount, 2);
        EXPECT_EQ(block->freeChunkCount, 1);
        EXPECT_EQ(block->freeBytes, 240);
        EXPECT_EQ(sizeWord(chunks[0]), -240);
        EXPECT_EQ(trailer(chunks[0]), -240);
        EXPECT_EQ(block->rover(), chunks[0]);
        // Freeing the guard leaves no chunk at all.
        block->freeChunk(guard);
        EXPECT_EQ(block->chunkCount, 0);
        EXPECT_EQ(block->freeChunkCount, 0);
        EXPECT_EQ(block->freeBytes, 0);
        EXPECT_EQ(block->usedBytes, 16);
        EXPECT_EQ(block->rover(), nullptr);
        EXPECT_EQ(loadWord(block->start + 16), 0);
    }
}

TEST_F(ChunkBlock, FreeingTheLastChunkLowersUsedBytesAndDecommitsSparePages)
{
    char* small = carve(32);
    char* big = carve(200000);
    // Committed up to the end mark: 16 + 32 + 200000 + 8 bytes, rounded to 49 pages.
    EXPECT_EQ(block->committed, 49 * page);
    block->freeChunk(big);
    EXPECT_EQ(block->usedBytes, 16 + 32);
    EXPECT_EQ(block->chunkCount, 1);
    // More than 32 pages spare: back to the end mark and 16 spare pages,
    // 16 + 32 + 8 + 65536 bytes rounded to 17 pages.
    EXPECT_EQ(block->committed, 17 * page);
    EXPECT_EQ(loadWord(small + 32), 0);
}

// A last chunk made and freed at every turn of a loop keeps the pages it
// took: freeing it gives nothing back while at most 32 pages are spare.
TEST_F(ChunkBlock, ALastChunkMadeAndFreedInALoopKeepsItsPages)
{
    (void)carve(32);
    // End marks at 16 + 32 + size + 8 bytes: 2, 5, 2, 8, 1 and 30 pages.
    const std::pair<std::size_t, std::size_t> turns[] = {
        {5000, 2}, {20000, 5}, {5000, 5}, {30000, 8}, {100, 8}, {120000, 30}, {100, 30}};
    for (const auto &[size, pages] : turns) {
        SCOPED_TRACE(size);
        block->freeChunk(carve(size));
        EXPECT_EQ(block->usedBytes, 16 + 32);
        EXPECT_EQ(block->committed, pages * page);
    }
}

TEST_F(ChunkBlock, FreedLastChunkTakesAFreeChunkBeforeItAlong)
{
    char* first = carve(32);
    char* second = carve(64);
    char* third = carve(48);
    block->freeChunk(second);
    EXPECT_EQ(block->freeChunkCount, 1);
    block->freeChunk(third);
    EXPECT_EQ(block->usedBytes, 16 + 32);
    EXPECT_EQ(block->chunkCount, 1);
    EXPECT_EQ(block->freeChunkCount, 0);
    EXPECT_EQ(block->freeBytes, 0);
    EXPECT_EQ(loadWord(first + 32), 0);
}

TEST_F(ChunkBlock, FreeChunkIsSplitOnlyWhenTheMinimumRemains)
{
    char* hole = carve(96);
    carve(32);
    block->freeChunk(hole);
    // 96 < 80 + 32: the whole chunk is used.
    EXPECT_EQ(carve(80), hole);
    EXPECT_EQ(sizeWord(hole), 96);
    EXPECT_EQ(block->freeChunkCount, 0);
    block->freeChunk(hole);
    // 96 >= 64 + 32: the front 64 bytes are used, 32 stay free and become the rover.
    EXPECT_EQ(carve(64), hole);
    EXPECT_EQ(sizeWord(hole), 64);
    EXPECT_EQ(sizeWord(hole + 64), -32);
    EXPECT_EQ(block->rover(), hole + 64);
    EXPECT_EQ(block->chunkCount, 3);
    EXPECT_EQ(block->freeBytes, 32);
}

TEST_F(ChunkBlock, SearchLooksAtNoMoreThanTheProbeLimit)
{
    // Three free chunks of 32, 32 and 128 bytes, each kept apart by a used one.
    std::vector<char*> holes;
    for (std::size_t size : {128, 32, 32}) {
        holes.push_back(carve(size));
        carve(32);
    }
    for (char* hole : holes)
        block->freeChunk(hole);
    // The last one freed (32 bytes) is the rover; the 128-byte chunk lies two
    // steps on. With one probe the search fails and a new chunk is carved.
    const std::int64_t used = block->usedBytes;
    char* carved = block->allocateChunk(128, 1);
    EXPECT_EQ(carved, block->start + used);
    char* found = block->allocateChunk(128, 3);
    EXPECT_EQ(found, holes[0]);
}

#if !ZOLVIN_MALLOC_ALLOCATOR
// A pool of 64 KB blocks with granularity 16 and at most 8 blocks.
class Pool : public ::testing::Test {
protected:
    void TearDown() override { clearError(); }
    std::vector<void*> fill(std::size_t n, int count)
    {
        std::vector<void*> blocks;
        for (int index = 0; index < count; ++index)
            blocks.push_back(pool.allocate(n));
        return blocks;
    }

    VMemAllocator space{32 << 20, 256};
    MultiBlockListAllocator pool{space, "Object Small", 0x10000, 16, 32, 8};
};

TEST_F(Pool, EmptiedBlocksGoBackButTheLastOneStays)
{
    // 1000 chunks of 160 bytes need 3 blocks of 64 KB.
    std::vector<void*> blocks = fill(128, 1000);
    EXPECT_EQ(pool.usage().blocks, 3);
    EXPECT_EQ(pool.usage().chunksInUse, 1000);
    std::reverse(blocks.begin(), blocks.begin() + 500);
    for (void* block : blocks)
        pool.free(block);
    const PoolUsage usage = pool.usage();
    EXPECT_EQ(usage.blocks, 1);
    EXPECT_EQ(usage.chunksInUse, 0);
    std::lock_guard lock(allocatorLock());
    // Left: the pool's table and its one block.
    EXPECT_EQ(space.ranges().count() - space.freeRangeCount(), 2);
    EXPECT_EQ(pool.blocks().at(0)->chunkCount, 0);
}

TEST_F(Pool, RequestLargerThanTheBlockSizeGetsABlockOfItsOwnSize)
{
    // A string above 64 KB in a pool made as the "String" pool is.
    MultiBlockListAllocator strings(space, "String", 0x10000, 8, 32, 8);
    void* big = strings.allocate(100000);
    ASSERT_TRUE(big);
    EXPECT_EQ(blockRequestedSize(big), 100000u);
    {
        std::lock_guard lock(allocatorLock());
        ASSERT_EQ(strings.blocks().count(), 2);
        const int index = strings.blocks().findIndex(big);
        // Chunk round-up(100000 + 24, 8) = 100024, plus the first chunk's offset
        // 8 and the end mark 8: 100040 bytes, 25 pages.
        EXPECT_EQ(strings.blocks().at(index)->size, 25 * page);
        EXPECT_EQ(strings.currentBlockIndex(), index);
    }
    strings.free(big);
    EXPECT_EQ(strings.usage().blocks, 1);
}

TEST_F(Pool, FullPoolStillServesFromItsBlocksAndThenFailsWithError4)
{
    MultiBlockListAllocator tiny(space, "Object Tiny", 0x10000, 16, 32, 1);
    // One block of 64 KB holds (65536 - 16 - 8) / 160 = 409 chunks of 160 bytes.
    std::vector<void*> blocks;
    for (int index = 0; index < 409; ++index) {
        blocks.push_back(tiny.allocate(128));
        ASSERT_TRUE(blocks.back());
        ASSERT_FALSE(errorPending()) << index;
    }
    EXPECT_EQ(tiny.allocate(128), nullptr);
    EXPECT_EQ(errorCode(), errOutOfMemory);
    EXPECT_EQ(errorMessageText().toStdString(),
              "Out of memory for 128 bytes: pool Object Tiny holds its maximum of 1 blocks");
    clearError();
    // A smaller request still fits: the tail has 65536 - 16 - 409 * 160 - 8 = 72
    // bytes left, room for the 64-byte chunk of 40 bytes.
    void* last = tiny.allocate(40);
    EXPECT_TRUE(last);
    EXPECT_FALSE(errorPending());
    tiny.free(last);
    for (void* block : blocks)
        tiny.free(block);
}

// Runs work on a thread of its own: a thread keeps the freed chunks of one pool only, and the
// test's main thread may keep those of the program's string pool already.
template <class Work> void onFreshThread(Work work)
{
    std::thread thread(work);
    thread.join();
}

TEST_F(Pool, KeptChunksAreGivenAgainBySizeAndGoBackWhenTheThreadEnds)
{
    MultiBlockListAllocator strings(space, "String", 0x10000, 8, 32, 8);
    strings.keepFreedChunksPerThread();
    onFreshThread([&] {
        // 5 bytes: chunk 32; 20 and 40 bytes: chunk 48 and 64 (round-up(n + 24, 8)).
        void* small = strings.allocate(5);
        void* middle = strings.allocate(20);
        void* large = strings.allocate(40);
        void* beyond = strings.allocate(300); // chunk 328: above the kept sizes
        strings.free(small);
        strings.free(middle);
        strings.free(large);
        strings.free(beyond);
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 3);
        EXPECT_EQ(strings.usage().chunksInUse, 3);
        // Each request takes the chunk of its own size with its own requested size written;
        // 33 bytes need a chunk of 64 and find the one of 40 bytes.
        const std::pair<std::size_t, void*> cases[] = {
            {24, middle}, {8, small}, {33, large}};
        for (const auto& [n, expected] : cases) {
            void* again = strings.allocate(n);
            EXPECT_EQ(again, expected) << n;
            EXPECT_EQ(blockRequestedSize(again), n);
        }
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 0);
        for (const auto& c : cases)
            strings.free(c.second);
        // Beyond cachedChunksPerSize chunks of one size, the rest go back to the pool.
        std::vector<void*> many;
        for (int index = 0; index < 40; ++index)
            many.push_back(strings.allocate(100));
        for (void* block : many)
            strings.free(block);
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(),
                  3 + MultiBlockListAllocator::cachedChunksPerSize);
        EXPECT_EQ(strings.usage().chunksInUse, 3 + MultiBlockListAllocator::cachedChunksPerSize);
    });
    // The ended thread gave every kept chunk back.
    EXPECT_EQ(strings.usage().chunksInUse, 0);
    EXPECT_EQ(strings.usage().blocks, 1);
}

TEST_F(Pool, ChunksFreedOnAnotherThreadAreKeptThereAndAPoolDestroyedGivesItsOwnBack)
{
    MultiBlockListAllocator strings(space, "String", 0x10000, 8, 32, 8);
    strings.keepFreedChunksPerThread();
    std::vector<void*> made(10);
    onFreshThread([&] {
        for (void*& block : made)
            block = strings.allocate(16);
    });
    onFreshThread([&] {
        for (void* block : made)
            strings.free(block);
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 10);
        // A second pool on the same thread keeps nothing: its frees go straight back.
        MultiBlockListAllocator other(space, "String", 0x10000, 8, 32, 8);
        other.keepFreedChunksPerThread();
        other.free(other.allocate(16));
        EXPECT_EQ(other.usage().chunksInUse, 0);
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 10);
    });
    EXPECT_EQ(strings.usage().chunksInUse, 0);
    onFreshThread([&] {
        auto* own = new MultiBlockListAllocator(space, "String", 0x10000, 8, 32, 8);
        own->keepFreedChunksPerThread();
        own->free(own->allocate(16));
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 1);
        delete own;
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 0);
        // The thread may keep another pool's chunks afterwards.
        strings.free(strings.allocate(16));
        EXPECT_EQ(MultiBlockListAllocator::keptChunkCount(), 1);
    });
    EXPECT_EQ(strings.usage().chunksInUse, 0);
}
#endif

} // namespace
} // namespace zolvin
