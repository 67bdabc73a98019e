// object_allocator.h: the object allocator: three size-class pools and single ranges for large
// blocks.
#pragma once

#include "core/memory/allocator.h"
#include "core/memory/block_list_allocator.h"
#include "core/memory/vmem_allocator.h"

#include <cstddef>
#include <cstdint>

namespace zolvin {

// A range holding one large block: the range's first word points back to this
// descriptor, the second holds the requested size, the data follows; the whole
// range is committed. Made only by VMemAllocator::createRange.
class ZolvinSingleObjectBlock final : public MemBlock {
public:
    ZolvinSingleObjectBlock() = default;
};

// The most blocks each pool of a ZolvinObjectAllocator may hold.
struct ObjectPoolLimits {
    int smallBlocks = 2048;
    int mediumBlocks = 3072;
    int largeBlocks = 3072;
};

// Which pool serves a request of a given size.
enum class ObjectSizeKind { none, small, medium, large, single };

// The object allocator ("Object"). A request of n bytes goes to "Object Small"
// (1-128), "Object Medium" (129-4096), "Object Large" (4097-31744) or, above
// that, to a range of its own; free picks the way back by the size word. In
// the malloc build the single blocks come from malloc too, within the budget
// of the address space's heap size. A single range of 2 MB or more asks the
// system for large pages (series of many observations are written whole
// right after they are made), and withdraws the advice when it is freed.
//
// With a retention budget (`retainFreedBlocks`), freed single ranges (at most
// 1,024 of them) are kept committed, up to the budget, and a later request of
// about their size takes one back: its pages are already in memory, so the request costs
// no faults and no zeroing by the system (a view that makes and frees a few
// hundred series of 10,000 values spent most of its time in those faults).
// A kept block's data is what its
// last user left there. Without a budget (the default) every freed range goes
// back at once.
class ZolvinObjectAllocator final : public Allocator {
public:
    explicit ZolvinObjectAllocator(VMemAllocator& space, ObjectPoolLimits limits = {});
    ZolvinObjectAllocator(const ZolvinObjectAllocator&) = delete;
    ZolvinObjectAllocator& operator=(const ZolvinObjectAllocator&) = delete;
    ~ZolvinObjectAllocator() override;

    // Null for n = 0 (no error); null with error 4 when the size class has no room.
    void* allocate(std::size_t n) override;
    void* reallocate(void* p, std::size_t n) override;
    void free(void* p) override;
    const char* name() const override { return "Object"; }

    static ObjectSizeKind sizeKind(std::size_t n);
    MultiBlockListAllocator& smallPool() { return small_; }
    MultiBlockListAllocator& mediumPool() { return medium_; }
    MultiBlockListAllocator& largePool() { return large_; }
    // Large blocks handed out and not freed. Takes the allocator lock.
    std::int64_t singleBlockCount() const;
    // Keeps freed single ranges for reuse up to bytes in all (0: none;
    // kept ones beyond a smaller budget go back). Takes the allocator lock.
    void retainFreedBlocks(std::size_t bytes);
    // Gives every kept range back to the address space. Takes the allocator lock.
    void releaseRetainedBlocks();
    // Bytes in kept ranges. Takes the allocator lock.
    std::size_t retainedBytes() const;

    static constexpr std::size_t smallLimit = 128;
    static constexpr std::size_t mediumLimit = 4096;
    static constexpr std::size_t largeLimit = 31744;

private:
    void* allocateSingleBlock(std::size_t n);
    void freeSingleBlock(void* p);
    // A committed range for a block of bytes (header included), made under the
    // allocator lock; the data pointer or null.
    char* takeSingleRange(std::size_t bytes);
    // The malloc build's stand-in for takeSingleRange.
    char* mallocSingleBlock(std::size_t bytes);
    // A kept range of size bytes or a little more, taken out of the kept
    // ones; null when none fits. Under the allocator lock.
    ZolvinSingleObjectBlock *takeRetainedRange(std::size_t size);
    // Keeps the freed range when the budget has room for it; false when it
    // must go back. Under the allocator lock.
    bool retainRange(ZolvinSingleObjectBlock *block);
    // Takes the kept range at index (0 the oldest) out of the kept ones.
    ZolvinSingleObjectBlock *takeRetainedAt(int index);
    // Gives kept ranges back, oldest first, until at most bytes are kept.
    // Under the allocator lock.
    void trimRetained(std::size_t bytes);
    // Gives one kept or freed single range back to the address space.
    void releaseLargeRange(ZolvinSingleObjectBlock *block);

    static constexpr int maxRetainedRanges = 1024;

    VMemAllocator& space_;           // where single blocks' ranges come from
    MultiBlockListAllocator small_;  // "Object Small"
    MultiBlockListAllocator medium_; // "Object Medium"
    MultiBlockListAllocator large_;  // "Object Large"
    std::int64_t singleBlocks_ = 0;  // large blocks in use
    MallocAccount singleAccount_;    // malloc build: the large blocks
    std::size_t retainBudget_ = 0;   // bytes of freed ranges that may be kept
    std::size_t retained_ = 0;       // bytes of the ranges kept now
    int retainedCount_ = 0;          // ranges kept, oldest first in retainedRanges_
    ZolvinSingleObjectBlock *retainedRanges_[maxRetainedRanges] = {};
};

// Gives the ranges the program's object allocator keeps for reuse back to
// the address space (`ZolvinObjectAllocator::releaseRetainedBlocks`).
void releaseRetainedObjectBlocks();

} // namespace zolvin
