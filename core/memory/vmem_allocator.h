// vmem_allocator.h: the address-space manager: one reservation cut into page-aligned ranges.
#pragma once

#include "core/memory/allocator.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace zolvin {

class VMemAllocator;

// The one lock over every pool operation, the large-block path and the
// address-space manager. Every operation documented as "caller holds the
// allocator lock" needs it; the Allocator entry points take it themselves.
std::mutex& allocatorLock();

// The descriptor of one range of address space. Descriptors live in the
// fixed-size slots of their VMemAllocator's descriptor store, never on the
// general heap: make them with VMemAllocator::createRange only. A range with
// no owner is free and sits in the manager's ring of free ranges.
class MemBlock {
public:
    MemBlock() = default;
    MemBlock(const MemBlock&) = delete;
    MemBlock& operator=(const MemBlock&) = delete;
    // Decommits the whole range; the address range itself stays reserved.
    virtual ~MemBlock();

    // Commits [start, start + round-up-to-page(n)) when that is more than is
    // committed; with mayShrink, a smaller n decommits the pages beyond it.
    // False when the system refuses to commit (nothing changes then).
    [[nodiscard]] bool setCommitted(std::size_t n, bool mayShrink);
    bool isFree() const { return owner == nullptr; }
    bool isBlockArray() const { return usedBytes == blockArrayMark; }

    static constexpr std::int64_t blockArrayMark = -1;

    char* start = nullptr;           // first byte of the range; page-aligned
    std::size_t size = 0;            // bytes in the range, a multiple of the page
    std::size_t committed = 0;       // bytes committed from start, a multiple of the page
    std::int64_t usedBytes = 0;      // for derived classes; blockArrayMark marks a block array
    std::int64_t freeBytes = 0;      // for derived classes: bytes in free chunks
    std::int64_t chunkCount = 0;     // for derived classes: chunks carved, free ones included
    std::int64_t freeChunkCount = 0; // for derived classes: chunks in the free ring
    Allocator* owner = nullptr;      // the allocator holding the range; null while free
    MemBlock* nextFree = nullptr;    // ring of free ranges (free ranges only)
    MemBlock* previousFree = nullptr;
};

// A table of range descriptors sorted by start address. Its elements live in a
// range taken from a VMemAllocator (a block array), except for the manager's
// own table, which lives in storage the manager hands it.
class BlockArray {
public:
    BlockArray() = default;
    BlockArray(const BlockArray&) = delete;
    BlockArray& operator=(const BlockArray&) = delete;
    // Gives the elements' range back (as release does); the caller holds the
    // allocator lock when the table made a range.
    ~BlockArray() { release(); }

    // Takes a committed range of round-up-to-page(8 * capacity) bytes from the
    // manager, marked as a block array and owned by owner; the capacity is what
    // fits in it. Caller holds the allocator lock. False when no range can be had.
    [[nodiscard]] bool create(VMemAllocator& space, int capacity, Allocator* owner);
    // Uses committed storage for capacity elements (the manager's own table).
    void attach(MemBlock** storage, int capacity);
    // Gives the elements' range back to its manager; the table is empty and
    // unusable afterwards. Caller holds the allocator lock.
    void release();

    // Inserts at the block's address position; false when the table is full.
    [[nodiscard]] bool insert(MemBlock* block);
    // Inserts at index (the caller keeps the order); false when full.
    [[nodiscard]] bool insertAt(int index, MemBlock* block);
    // The index of the range that holds address, or -1 when none does.
    int findIndex(const void* address) const;
    // The index of the range starting at start, or -1.
    int indexOfStart(const char* start) const;
    void removeAt(int index);
    void replaceAt(int index, MemBlock* block) { elements_[index] = block; }

    MemBlock* at(int index) const { return elements_[index]; }
    MemBlock* last() const { return count_ > 0 ? elements_[count_ - 1] : nullptr; }
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    bool isFull() const { return count_ >= capacity_; }
    // The range that holds the elements; null for the manager's own table.
    const MemBlock* holder() const { return holder_; }

private:
    // The first index whose range starts at or after address.
    int lowerBound(const char* address) const;

    MemBlock** elements_ = nullptr;  // sorted by start address
    MemBlock* holder_ = nullptr;     // range of the elements; null when attached
    VMemAllocator* space_ = nullptr; // manager of holder_
    int capacity_ = 0;               // elements that fit
    int count_ = 0;                  // elements in use, 0 <= count_ <= capacity_
};

// In the malloc build every pool and the large-block path keep one account of
// the blocks they hold; the memory report reads them.
struct MallocAccount {
    const Allocator* owner = nullptr; // whose blocks these are
    std::size_t bytes = 0;            // malloc'd bytes, headers included
    std::int64_t blocks = 0;          // blocks held
};

// One reservation of address space, cut into page-aligned ranges that it hands
// out and takes back. Free ranges merge with free neighbours, and free address
// space at the heap's end is given back to the unused tail at once. Memory is
// decommitted when a range comes back but the address space stays reserved until
// the manager is destroyed. Every operation needs the allocator lock.
class VMemAllocator {
public:
    // Reserves round-up-to-page(reserveBytes), retrying smaller (in steps of
    // 0x0FFFFFFF while above 0x1FFFFFFF) when the system refuses; keeps a table
    // and descriptor store for at most maxRanges ranges. A failed reservation
    // is not reported: every later request fails instead.
    VMemAllocator(std::size_t reserveBytes, int maxRanges);
    VMemAllocator(const VMemAllocator&) = delete;
    VMemAllocator& operator=(const VMemAllocator&) = delete;
    // Releases the whole reservation; every range and descriptor goes with it.
    ~VMemAllocator();

    // A new descriptor of type Block (constructed from args) for a range of
    // round-up-to-page(n) bytes with its first page committed, owned by owner.
    // Null when no range of that size, no descriptor slot or no table entry is
    // left. Caller holds the allocator lock.
    template <class Block, class... Args>
    Block* createRange(std::size_t n, Allocator* owner, Args&&... args);
    // As createRange, with the range starting at an address that is a
    // multiple of alignment (a power of two) when room for that is left;
    // otherwise where createRange would put it. The pages skipped before and
    // after stay free ranges.
    template <class Block, class... Args>
    Block* createAlignedRange(std::size_t n, std::size_t alignment, Allocator* owner,
                              Args&&... args);
    // As createAlignedRange, with the multiple of alignment lead bytes into
    // the range instead of at its start (lead a multiple of the page size,
    // below alignment): the range's first pages then lie before the aligned
    // part.
    template <class Block, class... Args>
    Block* createLeadAlignedRange(std::size_t n, std::size_t alignment, std::size_t lead,
                                  Allocator* owner, Args&&... args);
    // Gives a range back: decommits it, merges it with free neighbours and
    // trims free ranges at the heap's end. The descriptor is gone afterwards.
    // Caller holds the allocator lock.
    void releaseRange(MemBlock* block);

    const BlockArray& ranges() const { return ranges_; }
    const MemBlock* freeRing() const { return freeRing_; }
    bool isReserved() const { return base_ != nullptr; }
    std::size_t reservedSize() const { return reservedSize_; }
    char* heapStart() const { return heapStart_; }
    std::size_t heapSize() const { return heapSize_; }
    // Bytes from the heap start to the end of the last range.
    std::size_t addressSpaceInUse() const { return addressSpaceInUse_; }
    std::size_t freeBytes() const { return freeBytes_; }
    int freeRangeCount() const { return freeRangeCount_; }
    int descriptorCapacity() const { return slotCapacity_; }
    int descriptorsInUse() const { return slotsHandedOut_ - freeSlotCount_; }

    // Malloc build: takes bytes from the budget of heapSize() bytes; false
    // when the budget would be passed. Caller holds the allocator lock.
    [[nodiscard]] bool chargeBytes(std::size_t n);
    void refundBytes(std::size_t n) { chargedBytes_ -= n; }
    std::size_t chargedBytes() const { return chargedBytes_; }
    void registerAccount(const MallocAccount* account);
    void unregisterAccount(const MallocAccount* account);
    const std::vector<const MallocAccount*>& accounts() const { return accounts_; }

    static constexpr std::size_t pageBytes = 4096;
    static constexpr std::size_t descriptorSlotBytes = 128;
    // A free range is split only when more than this would remain.
    static constexpr std::size_t minimumSplitBytes = 8192;

private:
    // A descriptor slot, or null when the store is full or cannot be committed.
    void* takeDescriptorSlot();
    // Destroys the descriptor and puts its slot on the free-slot list.
    void destroyDescriptor(MemBlock* block);
    // Finds address space for a new descriptor: from the free ring or the
    // heap's end; aligned as createLeadAlignedRange says.
    [[nodiscard]] bool placeRange(MemBlock* block, std::size_t n, std::size_t alignment,
                                  std::size_t lead);
    // Gives the first bytes of a range in use back as a free range before it;
    // false (nothing changes) when no descriptor or table entry is left.
    bool splitOffFront(MemBlock* block, std::size_t bytes);
    // Gives the range's pages from n on back as a free range after it; false
    // (nothing changes) when no descriptor or table entry is left.
    bool splitOffBack(MemBlock* block, std::size_t n);
    [[nodiscard]] bool placeInFreeRange(MemBlock* block, std::size_t n);
    [[nodiscard]] bool placeAtEnd(MemBlock* block, std::size_t n);
    void linkFree(MemBlock* block);
    void unlinkFree(MemBlock* block);
    // Merges the free range at index + 1 into the free range at index.
    void mergeWithNext(int index);
    // Removes free ranges from the end of the table.
    void trimFreeTail();

    BlockArray ranges_;                 // every range, in use or free, by address
    MemBlock* freeRing_ = nullptr;      // head of the ring of free ranges
    std::size_t reservedSize_ = 0;      // bytes reserved; 0 when the reservation failed
    char* base_ = nullptr;              // first byte of the reservation
    char* heapStart_ = nullptr;         // base_ + descriptor area
    std::size_t heapSize_ = 0;          // bytes of heap after the descriptor area
    std::size_t addressSpaceInUse_ = 0; // heap start to the end of the last range
    std::size_t freeBytes_ = 0;         // total size of the free ranges
    int freeRangeCount_ = 0;            // ranges in the free ring
    char* slotsBase_ = nullptr;         // the descriptor store, at base_
    std::size_t slotsCommitted_ = 0;    // committed bytes of the store
    int slotsHandedOut_ = 0;            // slots ever handed out (the next new one)
    int freeSlotCount_ = 0;             // slots on the free-slot list
    int slotCapacity_ = 0;              // slots the store can hold (also the table capacity)
    void* freeSlotHead_ = nullptr;      // free-slot list, last freed first
    std::size_t chargedBytes_ = 0;      // malloc build: bytes charged to the budget
    std::vector<const MallocAccount*> accounts_; // malloc build: accounts to report
};

// The program's address space, shared by the "String" pool and the object
// allocator; made on first use and never destroyed.
VMemAllocator& programAddressSpace();

template <class Block, class... Args>
Block* VMemAllocator::createRange(std::size_t n, Allocator* owner, Args&&... args)
{
    return createAlignedRange<Block>(n, pageBytes, owner, std::forward<Args>(args)...);
}

template <class Block, class... Args>
Block* VMemAllocator::createAlignedRange(std::size_t n, std::size_t alignment, Allocator* owner,
                                         Args&&... args)
{
    return createLeadAlignedRange<Block>(n, alignment, 0, owner, std::forward<Args>(args)...);
}

template <class Block, class... Args>
Block* VMemAllocator::createLeadAlignedRange(std::size_t n, std::size_t alignment,
                                             std::size_t lead, Allocator* owner, Args&&... args)
{
    static_assert(sizeof(Block) <= descriptorSlotBytes, "descriptor larger than its slot");
    static_assert(alignof(Block) <= 16, "descriptor alignment above the slot's");
    void* slot = takeDescriptorSlot();
    if (!slot)
        return nullptr;
    Block* block = new (slot) Block(std::forward<Args>(args)...);
    if (!placeRange(block, n, alignment, lead)) {
        destroyDescriptor(block);
        return nullptr;
    }
    if (!block->setCommitted(pageBytes, false)) {
        releaseRange(block);
        return nullptr;
    }
    block->owner = owner;
    return block;
}

} // namespace zolvin
