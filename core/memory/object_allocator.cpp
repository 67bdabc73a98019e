// object_allocator.cpp: size classes of the object allocator and its single-range blocks.
#include "core/memory/object_allocator.h"

#include "core/memory/allocator_internal.h"
#include "core/text/compiler_support.h"
#include "platform/memory/virtual_memory.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

namespace zolvin {

using allocator_internal::blockHeaderBytes;
using allocator_internal::roundUp;
using allocator_internal::storePointer;
using allocator_internal::storeWord;

ZolvinObjectAllocator::ZolvinObjectAllocator(VMemAllocator& space, ObjectPoolLimits limits)
    : space_(space), small_(space, "Object Small", 0x10000, 16, 32, limits.smallBlocks),
      medium_(space, "Object Medium", 0x20000, 16, 32, limits.mediumBlocks),
      large_(space, "Object Large", 0x80000, 16, 32, limits.largeBlocks)
{
    singleAccount_.owner = this;
    if (usesMallocAllocator) {
        std::lock_guard lock(allocatorLock());
        space_.registerAccount(&singleAccount_);
    }
}

ZolvinObjectAllocator::~ZolvinObjectAllocator()
{
    std::lock_guard lock(allocatorLock());
    trimRetained(0);
    if (usesMallocAllocator)
        space_.unregisterAccount(&singleAccount_);
}

ObjectSizeKind ZolvinObjectAllocator::sizeKind(std::size_t n)
{
    if (n == 0)
        return ObjectSizeKind::none;
    if (n <= smallLimit)
        return ObjectSizeKind::small;
    if (n <= mediumLimit)
        return ObjectSizeKind::medium;
    if (n <= largeLimit)
        return ObjectSizeKind::large;
    return ObjectSizeKind::single;
}

void* ZolvinObjectAllocator::allocate(std::size_t n)
{
    switch (sizeKind(n)) {
    case ObjectSizeKind::none:
        return nullptr;
    case ObjectSizeKind::small:
        return small_.allocate(n);
    case ObjectSizeKind::medium:
        return medium_.allocate(n);
    case ObjectSizeKind::large:
        return large_.allocate(n);
    case ObjectSizeKind::single:
        return allocateSingleBlock(n);
    }
    unreachable();
}

void* ZolvinObjectAllocator::reallocate(void* p, std::size_t n)
{
    if (!p)
        return allocate(n);
    if (n == 0) {
        free(p);
        return nullptr;
    }
    void* fresh = allocate(n);
    if (!fresh)
        return nullptr;
    std::memcpy(fresh, p, std::min(n, blockRequestedSize(p)));
    free(p);
    return fresh;
}

void ZolvinObjectAllocator::free(void* p)
{
    if (!p)
        return;
    switch (sizeKind(blockRequestedSize(p))) {
    case ObjectSizeKind::none:
        assert(false && "freeing a block whose size word is 0");
        return;
    case ObjectSizeKind::small:
        small_.free(p);
        return;
    case ObjectSizeKind::medium:
        medium_.free(p);
        return;
    case ObjectSizeKind::large:
        large_.free(p);
        return;
    case ObjectSizeKind::single:
        freeSingleBlock(p);
        return;
    }
    unreachable();
}

std::int64_t ZolvinObjectAllocator::singleBlockCount() const
{
    std::lock_guard lock(allocatorLock());
    return singleBlocks_;
}

void ZolvinObjectAllocator::retainFreedBlocks(std::size_t bytes)
{
    std::lock_guard lock(allocatorLock());
    retainBudget_ = bytes;
    trimRetained(bytes);
}

void ZolvinObjectAllocator::releaseRetainedBlocks()
{
    std::lock_guard lock(allocatorLock());
    trimRetained(0);
}

std::size_t ZolvinObjectAllocator::retainedBytes() const
{
    std::lock_guard lock(allocatorLock());
    return retained_;
}

void* ZolvinObjectAllocator::allocateSingleBlock(std::size_t n)
{
    char* data = nullptr;
    {
        std::lock_guard lock(allocatorLock());
        // No request beyond the heap can be had; the test also keeps the
        // rounding below from overflowing.
        if (n < space_.heapSize()) {
            const std::size_t bytes = n + blockHeaderBytes;
            data = usesMallocAllocator ? mallocSingleBlock(bytes) : takeSingleRange(bytes);
            // Kept ranges give their address space back before the request fails.
            if (!data && retainedCount_ > 0) {
                trimRetained(0);
                data = takeSingleRange(bytes);
            }
        }
        if (data) {
            storeWord(data - allocator_internal::wordBytes, static_cast<std::int64_t>(n));
            ++singleBlocks_;
        }
    }
    if (!data)
        allocator_internal::reportOutOfMemory(n, "no address space is left for a block of its own");
    return data;
}

char* ZolvinObjectAllocator::takeSingleRange(std::size_t bytes)
{
    // A block of series values is written whole right after it is made (a
    // load fills every value), as are the flags of a sample: in large pages
    // that first touch costs one fault per large page instead of one per
    // page. Large pages need ranges on their boundaries, and the advice before
    // the first word is written. The last large page is made whole when that
    // adds at most an eighth of the block: a larger share would cost more
    // memory than it saves time. Blocks of at least one large page sit on a
    // boundary in any case, so that all their whole large pages count.
    //
    // A block whose values fill more than one large page has one small page
    // before its first boundary, holding the header: writing the header then
    // clears that small page only, and the values' large pages are first
    // touched by whoever writes the values (a long series is read by several
    // threads, each clearing its own large pages, instead of the allocating
    // thread clearing the first one alone while the others wait).
    constexpr std::size_t largePage = platform::largePageBytes;
    constexpr std::size_t page = VMemAllocator::pageBytes;
    const std::size_t size = roundUp(bytes, page);
    const std::size_t lead = size - page > largePage ? page : 0;
    const std::size_t wholePages = lead + roundUp(size - lead, largePage);
    const bool fillsLargePages = wholePages - size <= size / 8;
    const std::size_t rangeSize = fillsLargePages ? wholePages : size;
    // A kept range of the size has its pages in memory already.
    ZolvinSingleObjectBlock *block = takeRetainedRange(rangeSize);
    if (block) {
        block->usedBytes = static_cast<std::int64_t>(bytes);
        block->chunkCount = 1;
        return block->start + blockHeaderBytes;
    }
    if (fillsLargePages)
        block = space_.createLeadAlignedRange<ZolvinSingleObjectBlock>(wholePages, largePage,
                                                                       lead, this);
    // Without room for the whole last page the block needs only its own pages.
    if (!block) {
        const std::size_t alignment = size >= largePage ? largePage : page;
        block = space_.createLeadAlignedRange<ZolvinSingleObjectBlock>(size, alignment, lead, this);
    }
    if (!block)
        return nullptr;
    if (!block->setCommitted(block->size, false)) {
        space_.releaseRange(block);
        return nullptr;
    }
    if (block->size >= largePage)
        platform::adviseLargePages(block->start, block->size);
    storePointer(block->start, block);
    block->usedBytes = static_cast<std::int64_t>(bytes);
    block->chunkCount = 1;
    return block->start + blockHeaderBytes;
}

ZolvinSingleObjectBlock *ZolvinObjectAllocator::takeRetainedRange(std::size_t size)
{
    // The newest kept range that fits, and wastes at most an eighth of it.
    for (int index = retainedCount_ - 1; index >= 0; --index) {
        ZolvinSingleObjectBlock *block = retainedRanges_[index];
        if (block->size >= size && block->size - size <= block->size / 8)
            return takeRetainedAt(index);
    }
    return nullptr;
}

bool ZolvinObjectAllocator::retainRange(ZolvinSingleObjectBlock *block)
{
    if (block->size > retainBudget_)
        return false;
    trimRetained(retainBudget_ - block->size);
    if (retainedCount_ == maxRetainedRanges)
        releaseLargeRange(takeRetainedAt(0));
    block->usedBytes = 0;
    block->chunkCount = 0;
    retainedRanges_[retainedCount_++] = block;
    retained_ += block->size;
    return true;
}

ZolvinSingleObjectBlock *ZolvinObjectAllocator::takeRetainedAt(int index)
{
    ZolvinSingleObjectBlock *block = retainedRanges_[index];
    std::copy(retainedRanges_ + index + 1, retainedRanges_ + retainedCount_,
              retainedRanges_ + index);
    --retainedCount_;
    retained_ -= block->size;
    return block;
}

void ZolvinObjectAllocator::trimRetained(std::size_t bytes)
{
    while (retained_ > bytes && retainedCount_ > 0)
        releaseLargeRange(takeRetainedAt(0));
}

void ZolvinObjectAllocator::releaseLargeRange(ZolvinSingleObjectBlock *block)
{
    if (block->size >= platform::largePageBytes)
        platform::withdrawLargePageAdvice(block->start, block->size);
    space_.releaseRange(block);
}

char* ZolvinObjectAllocator::mallocSingleBlock(std::size_t bytes)
{
    if (!space_.chargeBytes(bytes))
        return nullptr;
    auto* raw = static_cast<char*>(std::malloc(bytes));
    if (!raw) {
        space_.refundBytes(bytes);
        return nullptr;
    }
    storePointer(raw, nullptr);
    singleAccount_.bytes += bytes;
    ++singleAccount_.blocks;
    return raw + blockHeaderBytes;
}

void ZolvinObjectAllocator::freeSingleBlock(void* p)
{
    char* raw = static_cast<char*>(p) - blockHeaderBytes;
    std::lock_guard lock(allocatorLock());
    --singleBlocks_;
    if (usesMallocAllocator) {
        const std::size_t bytes = blockRequestedSize(p) + blockHeaderBytes;
        singleAccount_.bytes -= bytes;
        --singleAccount_.blocks;
        space_.refundBytes(bytes);
        std::free(raw);
        return;
    }
    auto* block = reinterpret_cast<ZolvinSingleObjectBlock*>(allocator_internal::loadPointer(raw));
    assert(block && block->start == raw && "large block without its descriptor");
    if (!retainRange(block))
        releaseLargeRange(block);
}

} // namespace zolvin
