// block_list_allocator.h: chunks with boundary tags inside one range, and named pools of such
// ranges.
#pragma once

#include "core/memory/allocator.h"
#include "core/memory/vmem_allocator.h"

#include <cstddef>
#include <cstdint>

namespace zolvin {

// One range cut into variable-size chunks. A chunk starts with its signed size
// word (positive in use, negative free), then the requested size, then the
// data, and ends with a trailer word holding the same signed size; all words
// are 8 bytes. A zero word stands before the first chunk and right after the
// last one (the end mark). Free chunks keep their next and previous ring
// links in the two words after the size word; neighbouring free chunks always
// merge, and a free chunk at the end is given back to the uncarved tail.
// Made only by VMemAllocator::createRange; inside a pool the pool is the owner.
class SingleBlockListAllocator final : public MemBlock, public Allocator {
public:
    // granularity: a multiple of 8; minimumSplit: the least remainder worth
    // splitting off a free chunk (at least the smallest chunk, 32 bytes).
    SingleBlockListAllocator(int granularity, int minimumSplit);

    // Writes the zero word before the first chunk and the end mark into a
    // freshly placed range; false when its first page is not committed.
    [[nodiscard]] bool formatRange();
    // The chunk size for a request of n bytes: round-up(n + 24) to the granularity.
    std::size_t chunkSizeFor(std::size_t n) const;
    // Takes a chunk of chunkSize bytes (from chunkSizeFor): first from the free ring,
    // looking at no more than probeLimit free chunks from the rover, else
    // carved from the uncarved tail. The chunk's start, or null when neither
    // has room or pages cannot be committed.
    char* allocateChunk(std::size_t chunkSize, int probeLimit);
    // Gives a chunk back, merging it with free neighbours.
    void freeChunk(char* chunk);

    // The Allocator slots on this one range alone; they take the allocator lock.
    void* allocate(std::size_t n) override;
    void* reallocate(void* p, std::size_t n) override;
    void free(void* p) override;
    const char* name() const override { return ""; }

    int granularity() const { return granularity_; }
    // The free chunk where the next search begins; null while no chunk is free.
    const char* rover() const { return rover_; }

    // Chunk bytes besides the caller's data: size word, requested size, trailer.
    static constexpr std::size_t overheadBytes = 24;
    // The smallest chunk: size word, two ring links and the trailer.
    static constexpr std::size_t smallestChunkBytes = 32;
    // Committed bytes past the end mark a block keeps when its last chunk is
    // freed; beyond them it gives pages back, keeping half of them. Enough for
    // the objects an estimation makes and frees at every turn (a sample's
    // flags take 20 KB at 10,000 observations), whose pages would otherwise
    // be given back and faulted in again each time.
    static constexpr std::size_t spareBytesKept = 32 * 4096;

private:
    char* takeFreeChunk(char* chunk, std::int64_t chunkSize);
    char* carveChunk(std::int64_t chunkSize);
    // The chunk after freeing becomes the uncarved tail again.
    void dropLastChunk(char* chunk, std::int64_t size);

    int granularity_;       // chunk sizes and the first chunk's offset are multiples of it
    int minimumSplit_;      // a free chunk is split only when this much or more remains
    char* rover_ = nullptr; // a chunk of the free ring; null when the ring is empty
};

// Use of a pool, for tests and benchmarks.
struct PoolUsage {
    int blocks = 0;               // ranges the pool holds (0 in the malloc build)
    std::int64_t chunksInUse = 0; // blocks handed out and not freed
    std::int64_t bytesInUse = 0;  // bytes of those blocks, headers included
};

// A named pool of SingleBlockListAllocator ranges of one block size, at most
// maxBlocks of them, behind the allocator lock. Searches are bounded: 32 free
// chunks in the current block, 24 in each of at most 48 others, 1000 only as a
// last resort. A pool always keeps its first block. In the malloc build each
// request goes to malloc instead, within a budget of maxBlocks * blockSize bytes.
class MultiBlockListAllocator final : public Allocator {
public:
    // Makes the pool's table and its first block in space; a pool whose table
    // or first block cannot be had fails every request.
    MultiBlockListAllocator(VMemAllocator& space, const char* name, std::size_t blockSize,
                            int granularity, int minimumSplit, int maxBlocks);
    MultiBlockListAllocator(const MultiBlockListAllocator&) = delete;
    MultiBlockListAllocator& operator=(const MultiBlockListAllocator&) = delete;
    // Gives every block and the table back to the address space.
    ~MultiBlockListAllocator() override;

    // Null with error 4 when the pool holds its maximum of blocks and none has
    // room, when no address space is left, or for requests of 4 GB or more.
    void* allocate(std::size_t n) override;
    void* reallocate(void* p, std::size_t n) override;
    void free(void* p) override;
    const char* name() const override { return name_; }

    // From now on each thread keeps up to cachedChunksPerSize freed chunks of each size up to
    // cachedChunkBytes and hands them out again without the allocator lock or a search; a
    // thread's kept chunks go back to the pool when the thread ends (or, for the thread that
    // destroys it, with the pool). One such pool per program: the program's "String" pool.
    // Kept chunks count as in use in the usage and the memory report. For a pool of granularity 8
    // only; no effect in the malloc build, where every block goes to malloc.
    void keepFreedChunksPerThread();
    // Gives the calling thread's kept chunks back to the pool; takes the allocator lock.
    void returnKeptChunks();
    // Chunks kept per thread, for tests: all sizes together.
    static int keptChunkCount();

    static constexpr std::size_t cachedChunkBytes = 256;
    static constexpr int cachedChunksPerSize = 32;

    // The pool's blocks by address; caller holds the allocator lock.
    const BlockArray& blocks() const { return blocks_; }
    int currentBlockIndex() const { return current_; }
    std::size_t blockSize() const { return blockSize_; }
    int maxBlocks() const { return maxBlocks_; }
    // Takes the allocator lock.
    PoolUsage usage() const;

    // Requests this large or larger are refused.
    static constexpr std::size_t requestLimit = std::size_t{1} << 32;

private:
    // A kept chunk of the calling thread for n bytes, made a block; null when none is kept.
    void* takeKeptChunk(std::size_t n);
    // allocate and free on the pool's blocks (or malloc), under the allocator lock.
    void* allocateShared(std::size_t n);
    void freeShared(void* p);
    // Keeps the chunk for the calling thread; false when it is to go back to the pool.
    bool keepChunk(char* chunk);
    void* allocateFromBlocks(std::size_t n);
    void freeToBlocks(void* p);
    void* allocateFromMalloc(std::size_t n);
    void freeToMalloc(void* p);
    // A chunk from the block at index, or null.
    char* tryBlock(int index, std::size_t size, int probeLimit);
    char* tryOtherBlocks(std::size_t size);
    char* tryEveryBlock(std::size_t size, int probeLimit);
    // A new block of at least rangeBytes, made current; null when none can be had.
    SingleBlockListAllocator* addBlock(std::size_t rangeBytes);

    VMemAllocator& space_;  // where the blocks' ranges come from
    BlockArray blocks_;     // SingleBlockListAllocator blocks by address
    std::size_t blockSize_; // bytes of a normal block
    int granularity_;       // chunk granularity, a multiple of 8
    int minimumSplit_;      // passed to every block
    int current_ = 0;       // block tried first
    int maxBlocks_;         // most blocks the pool may hold
    int roundRobin_ = 0;    // last block visited after the current one failed
    char name_[32] = {};    // shown by the memory report
    bool perThreadCache_ = false; // freed small chunks are kept per thread
    MallocAccount account_; // malloc build: the blocks handed out
};

} // namespace zolvin
