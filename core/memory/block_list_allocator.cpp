// block_list_allocator.cpp: boundary-tag chunks in one range, and pools of such ranges.
#include "core/memory/block_list_allocator.h"

#include "core/memory/allocator_internal.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zolvin {

using allocator_internal::blockHeaderBytes;
using allocator_internal::loadPointer;
using allocator_internal::loadWord;
using allocator_internal::roundUp;
using allocator_internal::storePointer;
using allocator_internal::storeWord;
using allocator_internal::wordBytes;

// Ring links of a free chunk, in the two words after its size word.
static char* nextChunk(const char* chunk)
{
    return loadPointer(chunk + wordBytes);
}
static char* previousChunk(const char* chunk)
{
    return loadPointer(chunk + 2 * wordBytes);
}
static void setNextChunk(char* chunk, const char* next)
{
    storePointer(chunk + wordBytes, next);
}
static void setPreviousChunk(char* chunk, const char* previous)
{
    storePointer(chunk + 2 * wordBytes, previous);
}

// Writes the signed size into the chunk's size word and trailer.
static void writeSizeWords(char* chunk, std::int64_t size, std::int64_t signedSize)
{
    storeWord(chunk, signedSize);
    storeWord(chunk + size - wordBytes, signedSize);
}

// Puts chunk into the ring just before anchor.
static void linkChunkBefore(char* anchor, char* chunk)
{
    char* previous = previousChunk(anchor);
    setNextChunk(previous, chunk);
    setPreviousChunk(chunk, previous);
    setNextChunk(chunk, anchor);
    setPreviousChunk(anchor, chunk);
}

// Takes chunk out of its ring (a ring of one is left as it is).
static void unlinkChunk(char* chunk)
{
    char* next = nextChunk(chunk);
    char* previous = previousChunk(chunk);
    setNextChunk(previous, next);
    setPreviousChunk(next, previous);
}

// Records the requested size before the data and answers the data pointer.
static void* finishBlock(char* chunk, std::size_t n)
{
    storeWord(chunk + wordBytes, static_cast<std::int64_t>(n));
    return chunk + blockHeaderBytes;
}

// A new block of n bytes with the first min(n, old size) bytes of p; p is
// freed only when the new block was had.
static void* moveBlock(Allocator& allocator, void* p, std::size_t n)
{
    if (!p)
        return allocator.allocate(n);
    if (n == 0) {
        allocator.free(p);
        return nullptr;
    }
    void* fresh = allocator.allocate(n);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, std::min(n, blockRequestedSize(p)));
    allocator.free(p);
    return fresh;
}

// ---- SingleBlockListAllocator ---------------------------------------------------

SingleBlockListAllocator::SingleBlockListAllocator(int granularity, int minimumSplit)
    : granularity_(granularity),
      minimumSplit_(std::max(minimumSplit, static_cast<int>(smallestChunkBytes)))
{
    assert(granularity >= 8 && granularity % 8 == 0 && "granularity must be a multiple of 8");
}

bool SingleBlockListAllocator::formatRange()
{
    if (committed < static_cast<std::size_t>(granularity_) + wordBytes)
        return false;
    // The zero word before the first chunk stops a merge with a chunk before it;
    // the zero end mark stands where the next chunk would be carved.
    storeWord(start + granularity_ - wordBytes, 0);
    storeWord(start + granularity_, 0);
    usedBytes = granularity_;
    freeBytes = 0;
    chunkCount = 0;
    freeChunkCount = 0;
    rover_ = nullptr;
    return true;
}

std::size_t SingleBlockListAllocator::chunkSizeFor(std::size_t n) const
{
    return std::max(roundUp(n + overheadBytes, granularity_), smallestChunkBytes);
}

char* SingleBlockListAllocator::allocateChunk(std::size_t chunkSize, int probeLimit)
{
    const auto wanted = static_cast<std::int64_t>(chunkSize);
    if (rover_) {
        const std::int64_t probes = std::min<std::int64_t>(freeChunkCount, probeLimit);
        char* candidate = rover_;
        for (std::int64_t probe = 0; probe < probes; ++probe) {
            if (-loadWord(candidate) >= wanted)
                return takeFreeChunk(candidate, wanted);
            candidate = nextChunk(candidate);
        }
        rover_ = candidate;
    }
    return carveChunk(wanted);
}

char* SingleBlockListAllocator::takeFreeChunk(char* chunk, std::int64_t chunkSize)
{
    const std::int64_t freeSize = -loadWord(chunk);
    char* next = nextChunk(chunk);
    char* previous = previousChunk(chunk);
    if (freeSize < chunkSize + minimumSplit_) {
        writeSizeWords(chunk, freeSize, freeSize);
        unlinkChunk(chunk);
        rover_ = next == chunk ? nullptr : next;
        freeBytes -= freeSize;
        --freeChunkCount;
        return chunk;
    }
    // The front part is used; the rest stays free in the chunk's place in the ring.
    char* rest = chunk + chunkSize;
    writeSizeWords(chunk, chunkSize, chunkSize);
    writeSizeWords(rest, freeSize - chunkSize, -(freeSize - chunkSize));
    if (next == chunk) {
        setNextChunk(rest, rest);
        setPreviousChunk(rest, rest);
    } else {
        setNextChunk(previous, rest);
        setPreviousChunk(next, rest);
        setNextChunk(rest, next);
        setPreviousChunk(rest, previous);
    }
    rover_ = rest;
    ++chunkCount;
    freeBytes -= chunkSize;
    return chunk;
}

char* SingleBlockListAllocator::carveChunk(std::int64_t chunkSize)
{
    const auto end = static_cast<std::size_t>(usedBytes + chunkSize) + wordBytes;
    if (end > this->size || !setCommitted(end, false))
        return nullptr;
    char* chunk = start + usedBytes;
    writeSizeWords(chunk, chunkSize, chunkSize);
    storeWord(chunk + chunkSize, 0);
    usedBytes += chunkSize;
    ++chunkCount;
    return chunk;
}

void SingleBlockListAllocator::freeChunk(char* chunk)
{
    const std::int64_t size = loadWord(chunk);
    assert(size > 0 && "freeing a chunk that is not in use");
    freeBytes += size;
    char* merged = chunk;
    std::int64_t mergedSize = size;
    if (rover_) {
        const std::int64_t before = loadWord(chunk - wordBytes);
        if (before < 0) {
            // The free chunk before absorbs this one and keeps its ring place.
            merged = chunk + before;
            mergedSize -= before;
            --chunkCount;
            --freeChunkCount;
        } else {
            linkChunkBefore(rover_, chunk);
        }
        char* after = merged + mergedSize;
        const std::int64_t afterSize = loadWord(after);
        if (afterSize < 0) {
            if (rover_ == after)
                rover_ = merged;
            unlinkChunk(after);
            mergedSize -= afterSize;
            --chunkCount;
            --freeChunkCount;
        }
    } else {
        setNextChunk(chunk, chunk);
        setPreviousChunk(chunk, chunk);
    }
    if (loadWord(merged + mergedSize) == 0) {
        dropLastChunk(merged, mergedSize);
        return;
    }
    writeSizeWords(merged, mergedSize, -mergedSize);
    ++freeChunkCount;
    rover_ = merged;
}

void SingleBlockListAllocator::dropLastChunk(char* chunk, std::int64_t size)
{
    char* previous = previousChunk(chunk);
    unlinkChunk(chunk);
    rover_ = previous == chunk ? nullptr : previous;
    usedBytes -= size;
    freeBytes -= size;
    --chunkCount;
    storeWord(chunk, 0);
    // Spare pages beyond the end mark go back once more than spareBytesKept
    // are spare, down to half of them: a block whose end moves to and fro
    // (a text made and freed at every turn of a loop) neither gives back nor
    // takes again its pages at every turn.
    if (static_cast<std::size_t>(usedBytes) + spareBytesKept < committed) {
        const bool kept = setCommitted(
            static_cast<std::size_t>(usedBytes) + wordBytes + spareBytesKept / 2, true);
        assert(kept && "shrinking the committed pages cannot fail");
        (void)kept;
    }
}

void* SingleBlockListAllocator::allocate(std::size_t n)
{
    if (n == 0)
        return nullptr;
    char* chunk = nullptr;
    if (n < MultiBlockListAllocator::requestLimit) {
        std::lock_guard lock(allocatorLock());
        chunk = allocateChunk(chunkSizeFor(n), static_cast<int>(freeChunkCount));
    }
    if (!chunk) {
        allocator_internal::reportOutOfMemory(n, "the block has no room left");
        return nullptr;
    }
    return finishBlock(chunk, n);
}

void* SingleBlockListAllocator::reallocate(void* p, std::size_t n)
{
    return moveBlock(*this, p, n);
}

void SingleBlockListAllocator::free(void* p)
{
    if (!p)
        return;
    std::lock_guard lock(allocatorLock());
    freeChunk(static_cast<char*>(p) - blockHeaderBytes);
}

// ---- MultiBlockListAllocator ----------------------------------------------------

// The freed chunks a thread keeps, by chunk size (32, 40, ... cachedChunkBytes), each list
// linked through the chunk's first data word. Trivially destructible, so that frees while the
// thread's other objects go away still find it; an ending thread gives its chunks back through
// ThreadChunkReturn and closes it.
namespace {
constexpr int keptSizeCount =
    static_cast<int>(MultiBlockListAllocator::cachedChunkBytes / wordBytes) - 3;
struct ThreadChunkCache {
    char* heads[keptSizeCount];                 // the kept chunks of each size; null when none
    int counts[keptSizeCount];                  // chunks in each list
    MultiBlockListAllocator* owner;             // the pool whose chunks are kept; null at first
                                                // and once the thread is ending
    bool closed;                                // the thread is ending: frees go to the pool
};
thread_local ThreadChunkCache threadChunks;

// Made in a thread when it first keeps a chunk; gives the kept chunks back as the thread ends.
struct ThreadChunkReturn {
    bool armed = false;
    ~ThreadChunkReturn()
    {
        if (threadChunks.owner)
            threadChunks.owner->returnKeptChunks();
        threadChunks.owner = nullptr;
        threadChunks.closed = true;
    }
};
thread_local ThreadChunkReturn threadChunkReturn;

int keptSizeIndex(std::int64_t chunkSize)
{
    return static_cast<int>(chunkSize / static_cast<std::int64_t>(wordBytes)) - 4;
}
} // namespace

void MultiBlockListAllocator::keepFreedChunksPerThread()
{
    assert(granularity_ == static_cast<int>(wordBytes) && "kept chunks are sized by 8 bytes");
    perThreadCache_ = !usesMallocAllocator && granularity_ == static_cast<int>(wordBytes);
}

void MultiBlockListAllocator::returnKeptChunks()
{
    if (threadChunks.owner != this)
        return;
    std::lock_guard lock(allocatorLock());
    for (int index = 0; index < keptSizeCount; ++index) {
        char* chunk = threadChunks.heads[index];
        while (chunk) {
            char* next = loadPointer(chunk + blockHeaderBytes);
            freeToBlocks(chunk + blockHeaderBytes);
            chunk = next;
        }
        threadChunks.heads[index] = nullptr;
        threadChunks.counts[index] = 0;
    }
}

int MultiBlockListAllocator::keptChunkCount()
{
    int count = 0;
    for (int index = 0; index < keptSizeCount; ++index)
        count += threadChunks.counts[index];
    return count;
}

void* MultiBlockListAllocator::takeKeptChunk(std::size_t n)
{
    // Granularity 8 (checked when the keeping began): the chunk size is round-up(n + 24, 8), at
    // least 32, found without a division.
    constexpr std::size_t overhead = SingleBlockListAllocator::overheadBytes;
    if (n > cachedChunkBytes - overhead || threadChunks.owner != this)
        return nullptr;
    const std::size_t size =
        std::max((n + overhead + wordBytes - 1) & ~(wordBytes - 1),
                 SingleBlockListAllocator::smallestChunkBytes);
    const int index = keptSizeIndex(static_cast<std::int64_t>(size));
    char* chunk = threadChunks.heads[index];
    if (!chunk)
        return nullptr;
    threadChunks.heads[index] = loadPointer(chunk + blockHeaderBytes);
    --threadChunks.counts[index];
    return finishBlock(chunk, n);
}

// The first chunk a thread keeps: the thread's chunks become this pool's, and are given back
// when the thread ends. False for a thread that keeps another pool's chunks or is ending.
__attribute__((noinline)) static bool adoptThreadChunks(MultiBlockListAllocator* pool)
{
    if (threadChunks.closed || threadChunks.owner)
        return false;
    threadChunks.owner = pool;
    threadChunkReturn.armed = true;
    return true;
}

bool MultiBlockListAllocator::keepChunk(char* chunk)
{
    if (threadChunks.owner != this && !adoptThreadChunks(this))
        return false;
    // A chunk taken whole from a larger free one may be larger than its request asked for; it
    // is kept by its own size and given again only to requests of that size.
    const std::int64_t size = loadWord(chunk);
    if (size > static_cast<std::int64_t>(cachedChunkBytes))
        return false;
    const int index = keptSizeIndex(size);
    if (threadChunks.counts[index] >= cachedChunksPerSize)
        return false;
    storePointer(chunk + blockHeaderBytes, threadChunks.heads[index]);
    threadChunks.heads[index] = chunk;
    ++threadChunks.counts[index];
    return true;
}

MultiBlockListAllocator::MultiBlockListAllocator(VMemAllocator& space, const char* name,
                                                 std::size_t blockSize, int granularity,
                                                 int minimumSplit, int maxBlocks)
    : space_(space), blockSize_(blockSize), granularity_(granularity), minimumSplit_(minimumSplit),
      maxBlocks_(maxBlocks)
{
    std::strncpy(name_, name, sizeof name_ - 1);
    account_.owner = this;
    std::lock_guard lock(allocatorLock());
    if (usesMallocAllocator) {
        space_.registerAccount(&account_);
        return;
    }
    if (maxBlocks_ > 0 && blocks_.create(space_, maxBlocks_, this))
        addBlock(blockSize_);
}

MultiBlockListAllocator::~MultiBlockListAllocator()
{
    if (perThreadCache_) {
        returnKeptChunks();
        if (threadChunks.owner == this)
            threadChunks.owner = nullptr;
    }
    std::lock_guard lock(allocatorLock());
    if (usesMallocAllocator) {
        space_.unregisterAccount(&account_);
        return;
    }
    while (blocks_.count() > 0) {
        MemBlock* block = blocks_.last();
        blocks_.removeAt(blocks_.count() - 1);
        space_.releaseRange(block);
    }
    blocks_.release();
}

void* MultiBlockListAllocator::allocate(std::size_t n)
{
    if (perThreadCache_ && n != 0) {
        if (void* kept = takeKeptChunk(n))
            return kept;
    }
    return allocateShared(n);
}

// Kept out of line: the kept chunks' road above stays a few instructions without the frame
// that the failure's text needs here.
__attribute__((noinline)) void* MultiBlockListAllocator::allocateShared(std::size_t n)
{
    if (n == 0)
        return nullptr;
    void* block = nullptr;
    bool full = false;
    int blockCount = 0;
    {
        std::lock_guard lock(allocatorLock());
        if (n < requestLimit)
            block = usesMallocAllocator ? allocateFromMalloc(n) : allocateFromBlocks(n);
        blockCount = blocks_.count();
        full = usesMallocAllocator ? account_.bytes + n + blockHeaderBytes >
                                         static_cast<std::size_t>(maxBlocks_) * blockSize_
                                   : blockCount >= maxBlocks_;
    }
    if (block)
        return block;
    std::string reason = "pool " + std::string(name_);
    if (n >= requestLimit)
        reason += " takes no request of 4 GB or more";
    else if (full)
        reason += " holds its maximum of " + std::to_string(maxBlocks_) + " blocks";
    else
        reason += " finds no address space left";
    allocator_internal::reportOutOfMemory(n, reason.c_str());
    return nullptr;
}

void* MultiBlockListAllocator::reallocate(void* p, std::size_t n)
{
    return moveBlock(*this, p, n);
}

void MultiBlockListAllocator::free(void* p)
{
    if (!p)
        return;
    if (perThreadCache_ && keepChunk(static_cast<char*>(p) - blockHeaderBytes))
        return;
    freeShared(p);
}

__attribute__((noinline)) void MultiBlockListAllocator::freeShared(void* p)
{
    std::lock_guard lock(allocatorLock());
    if (usesMallocAllocator)
        freeToMalloc(p);
    else
        freeToBlocks(p);
}

PoolUsage MultiBlockListAllocator::usage() const
{
    std::lock_guard lock(allocatorLock());
    PoolUsage usage;
    if (usesMallocAllocator) {
        usage.chunksInUse = account_.blocks;
        usage.bytesInUse = static_cast<std::int64_t>(account_.bytes);
        return usage;
    }
    usage.blocks = blocks_.count();
    for (int index = 0; index < blocks_.count(); ++index) {
        const MemBlock* block = blocks_.at(index);
        usage.chunksInUse += block->chunkCount - block->freeChunkCount;
        usage.bytesInUse += block->usedBytes - granularity_ - block->freeBytes;
    }
    return usage;
}

void* MultiBlockListAllocator::allocateFromBlocks(std::size_t n)
{
    if (blocks_.count() == 0)
        return nullptr;
    const std::size_t size =
        std::max(roundUp(n + SingleBlockListAllocator::overheadBytes, granularity_),
                 SingleBlockListAllocator::smallestChunkBytes);
    // A block made for this request alone holds the first chunk's offset, the
    // chunk and the end mark.
    const std::size_t ownBlockBytes = size + granularity_ + wordBytes;
    char* chunk = tryBlock(current_, size, 32);
    if (!chunk)
        chunk = tryOtherBlocks(size);
    if (!chunk && blocks_.count() < maxBlocks_) {
        if (SingleBlockListAllocator* block = addBlock(std::max(blockSize_, ownBlockBytes)))
            chunk = block->allocateChunk(size, 32);
    }
    if (!chunk)
        chunk = tryEveryBlock(size, 1000);
    if (!chunk && blocks_.count() < maxBlocks_ && ownBlockBytes < blockSize_) {
        if (SingleBlockListAllocator* block = addBlock(ownBlockBytes))
            chunk = block->allocateChunk(size, 32);
    }
    return chunk ? finishBlock(chunk, n) : nullptr;
}

char* MultiBlockListAllocator::tryBlock(int index, std::size_t size, int probeLimit)
{
    if (index < 0 || index >= blocks_.count())
        return nullptr;
    return static_cast<SingleBlockListAllocator*>(blocks_.at(index))
        ->allocateChunk(size, probeLimit);
}

char* MultiBlockListAllocator::tryOtherBlocks(std::size_t size)
{
    const int count = blocks_.count();
    const int visits = std::min(count, 48);
    for (int visit = 0; visit < visits; ++visit) {
        roundRobin_ = (roundRobin_ + 1) % count;
        if (roundRobin_ == current_)
            continue;
        if (char* chunk = tryBlock(roundRobin_, size, 24)) {
            current_ = roundRobin_;
            return chunk;
        }
    }
    return nullptr;
}

char* MultiBlockListAllocator::tryEveryBlock(std::size_t size, int probeLimit)
{
    const int count = blocks_.count();
    for (int visit = 0; visit < count; ++visit) {
        roundRobin_ = (roundRobin_ + 1) % count;
        if (char* chunk = tryBlock(roundRobin_, size, probeLimit)) {
            current_ = roundRobin_;
            return chunk;
        }
    }
    return nullptr;
}

SingleBlockListAllocator* MultiBlockListAllocator::addBlock(std::size_t rangeBytes)
{
    if (blocks_.isFull())
        return nullptr;
    auto* block =
        space_.createRange<SingleBlockListAllocator>(rangeBytes, this, granularity_, minimumSplit_);
    if (!block)
        return nullptr;
    if (!block->formatRange() || !blocks_.insert(block)) {
        space_.releaseRange(block);
        return nullptr;
    }
    current_ = blocks_.indexOfStart(block->start);
    return block;
}

void MultiBlockListAllocator::freeToBlocks(void* p)
{
    const int index = blocks_.findIndex(p);
    assert(index >= 0 && "freeing a block that is not from this pool");
    if (index < 0)
        return;
    auto* block = static_cast<SingleBlockListAllocator*>(blocks_.at(index));
    block->freeChunk(static_cast<char*>(p) - blockHeaderBytes);
    if (block->chunkCount > 0 || blocks_.count() <= 1)
        return;
    blocks_.removeAt(index);
    space_.releaseRange(block);
    if (current_ >= blocks_.count())
        current_ = 0;
}

void* MultiBlockListAllocator::allocateFromMalloc(std::size_t n)
{
    const std::size_t bytes = n + blockHeaderBytes;
    if (account_.bytes + bytes > static_cast<std::size_t>(maxBlocks_) * blockSize_)
        return nullptr;
    if (!space_.chargeBytes(bytes))
        return nullptr;
    auto* raw = static_cast<char*>(std::malloc(bytes));
    if (!raw) {
        space_.refundBytes(bytes);
        return nullptr;
    }
    storeWord(raw, 0);
    account_.bytes += bytes;
    ++account_.blocks;
    return finishBlock(raw, n);
}

void MultiBlockListAllocator::freeToMalloc(void* p)
{
    const std::size_t bytes = blockRequestedSize(p) + blockHeaderBytes;
    account_.bytes -= bytes;
    --account_.blocks;
    space_.refundBytes(bytes);
    std::free(static_cast<char*>(p) - blockHeaderBytes);
}

} // namespace zolvin
