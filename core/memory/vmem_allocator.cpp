// vmem_allocator.cpp: ranges of one address-space reservation, their descriptors and table.
#include "core/memory/vmem_allocator.h"

#include "core/memory/allocator_internal.h"
#include "platform/memory/virtual_memory.h"

#include <cassert>
#include <cstring>

namespace zolvin {

using allocator_internal::roundUp;

// Hands out page-aligned ranges of one big address-space reservation and takes them back. The
// descriptors and the sorted range table sit at the front of the reservation, the heap behind
// them. A new range takes a descriptor slot, then address space from the free ring or else from
// the unused tail, and last its first committed page. A released range is decommitted, joins the
// ring, merges with free neighbours and is dropped if it ends the heap. Table, ring and byte
// counters describe the same ranges, so they change together, with the allocator lock held by the
// caller.
std::mutex& allocatorLock()
{
    // Never destroyed: blocks may still be freed while static objects go away.
    static auto* lock = new std::mutex;
    return *lock;
}

// ---- MemBlock -------------------------------------------------------------------

MemBlock::~MemBlock()
{
    // Free ranges have nothing committed, so destroying their descriptors during merges and trims
    // makes no system call.
    if (committed > 0)
        platform::decommitMemory(start, committed);
    committed = 0;
}

// Committed pages form one prefix of the range, so growing and shrinking both work at its end.
// With 4096 bytes committed, n = 5000 rounds to 8192 and commits just the second page. A size
// beyond the range also answers false, with nothing changed.
bool MemBlock::setCommitted(std::size_t n, bool mayShrink)
{
    n = roundUp(n, VMemAllocator::pageBytes);
    if (n > size)
        return false;
    if (n > committed) {
        if (!platform::commitMemory(start + committed, n - committed))
            return false;
        committed = n;
        return true;
    }
    if (mayShrink && n < committed) {
        platform::decommitMemory(start + n, committed - n);
        committed = n;
    }
    return true;
}

// ---- BlockArray -----------------------------------------------------------------

void BlockArray::release()
{
    // An attached or never created table has no holder, so releasing it, or releasing twice, gives
    // nothing back.
    if (holder_)
        space_->releaseRange(holder_);
    holder_ = nullptr;
    elements_ = nullptr;
    capacity_ = 0;
    count_ = 0;
}

// The capacity may come out larger than asked: 100 pointers of 8 bytes need 800 bytes, which round
// to one 4096-byte page and give 512 entries.
bool BlockArray::create(VMemAllocator& space, int capacity, Allocator* owner)
{
    assert(!elements_ && "block array made twice");
    const std::size_t bytes =
        roundUp(static_cast<std::size_t>(capacity) * sizeof(MemBlock*), VMemAllocator::pageBytes);
    MemBlock* range = space.createRange<MemBlock>(bytes, owner);
    if (!range)
        return false;
    // A new range has just its first page committed; the table needs all of its pages, since
    // entries are written without further checks.
    if (!range->setCommitted(range->size, false)) {
        space.releaseRange(range);
        return false;
    }
    range->usedBytes = MemBlock::blockArrayMark;
    elements_ = reinterpret_cast<MemBlock**>(range->start);
    holder_ = range;
    space_ = &space;
    capacity_ = static_cast<int>(range->size / sizeof(MemBlock*));
    count_ = 0;
    return true;
}

void BlockArray::attach(MemBlock** storage, int capacity)
{
    elements_ = storage;
    capacity_ = capacity;
    count_ = 0;
}

// Binary search that keeps entries below low starting before the address and entries from high on
// starting at or after it. The answer is count_ when every range starts earlier.
int BlockArray::lowerBound(const char* address) const
{
    int low = 0;
    int high = count_;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (elements_[middle]->start < address)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

bool BlockArray::insert(MemBlock* block)
{
    return insertAt(lowerBound(block->start), block);
}

bool BlockArray::insertAt(int index, MemBlock* block)
{
    if (isFull())
        return false;
    // Source and target overlap, so this must be memmove. At index == count_ it moves nothing and
    // the block is appended.
    std::memmove(elements_ + index + 1, elements_ + index,
                 static_cast<std::size_t>(count_ - index) * sizeof(MemBlock*));
    elements_[index] = block;
    ++count_;
    return true;
}

int BlockArray::findIndex(const void* address) const
{
    const char* where = static_cast<const char*>(address);
    // The candidate is the last range starting at or before the address.
    const int index = lowerBound(where + 1) - 1;
    if (index < 0)
        return -1;
    const MemBlock* range = elements_[index];
    // An address past the candidate's end is in no range. For a range at 0x3000 of 0x1000 bytes,
    // 0x3FFF is found and 0x4000 is not.
    return where < range->start + range->size ? index : -1;
}

int BlockArray::indexOfStart(const char* start) const
{
    const int index = lowerBound(start);
    return index < count_ && elements_[index]->start == start ? index : -1;
}

// Drops the table entry alone; the descriptor and its place in the free ring are the caller's
// business.
void BlockArray::removeAt(int index)
{
    std::memmove(elements_ + index, elements_ + index + 1,
                 static_cast<std::size_t>(count_ - index - 1) * sizeof(MemBlock*));
    --count_;
}

// ---- VMemAllocator --------------------------------------------------------------

VMemAllocator::VMemAllocator(std::size_t reserveBytes, int maxRanges)
{
    // Each range needs a descriptor slot and one entry in the range table.
    const std::size_t perRange = descriptorSlotBytes + sizeof(MemBlock*);
    const std::size_t ranges = maxRanges > 0 ? static_cast<std::size_t>(maxRanges) : 1;
    const std::size_t descriptorArea = roundUp(perRange * ranges, pageBytes);
    // Rounding up to pages makes room for extra ranges. With 8-byte pointers perRange is 136; 100
    // ranges need 13600 bytes, rounded to 16384, which holds 120. The table then starts at 120 *
    // 128 = 15360 and ends at 16320, inside the area.
    const int capacity = static_cast<int>(descriptorArea / perRange);

    std::size_t size = roundUp(reserveBytes, pageBytes);
    void* base = platform::reserveAddressSpace(size);
    // Each retry drops 0x0FFFF000 bytes after rounding: 0x40000000, 0x30001000, 0x20002000, then
    // 0x10003000 as the last try.
    while (!base && size > 0x1FFFFFFF) {
        size = roundUp(size - 0x0FFFFFFF, pageBytes);
        base = platform::reserveAddressSpace(size);
    }
    if (!base)
        return;
    auto* table =
        reinterpret_cast<MemBlock**>(static_cast<char*>(base) + capacity * descriptorSlotBytes);
    // A reservation with no room behind the descriptor area is given up as well. The members are
    // set after this point, so on failure they keep their zero values and slotCapacity_ of 0 makes
    // each request for a slot fail.
    if (size <= descriptorArea || !platform::commitMemory(base, pageBytes) ||
        !platform::commitMemory(table, capacity * sizeof(MemBlock*))) {
        platform::releaseAddressSpace(base, size);
        return;
    }
    base_ = static_cast<char*>(base);
    reservedSize_ = size;
    heapStart_ = base_ + descriptorArea;
    heapSize_ = size - descriptorArea;
    slotsBase_ = base_;
    slotsCommitted_ = pageBytes;
    slotCapacity_ = capacity;
    ranges_.attach(table, capacity);
}

VMemAllocator::~VMemAllocator()
{
    // Descriptors still in their slots go without their destructors running. ranges_ is destroyed
    // after this body, but being attached it has no holder and does not touch the released memory.
    platform::releaseAddressSpace(base_, reservedSize_);
}

void* VMemAllocator::takeDescriptorSlot()
{
    // Freed slots are reused first; their memory is already committed, so this path cannot fail.
    if (freeSlotHead_) {
        void* slot = freeSlotHead_;
        freeSlotHead_ = allocator_internal::loadPointer(static_cast<char*>(slot));
        --freeSlotCount_;
        return slot;
    }
    if (slotsHandedOut_ >= slotCapacity_)
        return nullptr;
    // The store is committed a page, or 32 slots, at a time. The 33rd slot needs 4224 bytes and so
    // commits the second page.
    const std::size_t needed = (slotsHandedOut_ + 1) * descriptorSlotBytes;
    if (needed > slotsCommitted_) {
        const std::size_t wanted = roundUp(needed, pageBytes);
        if (!platform::commitMemory(slotsBase_ + slotsCommitted_, wanted - slotsCommitted_))
            return nullptr;
        slotsCommitted_ = wanted;
    }
    return slotsBase_ + descriptorSlotBytes * slotsHandedOut_++;
}

void VMemAllocator::destroyDescriptor(MemBlock* block)
{
    // The cast finds the start of the complete object, which is the slot, whatever the derived
    // type. It needs a live object and so comes before the destructor; afterwards the slot's own
    // bytes hold the free-list link.
    void* slot = dynamic_cast<void*>(block);
    block->~MemBlock();
    allocator_internal::storePointer(static_cast<char*>(slot), freeSlotHead_);
    freeSlotHead_ = slot;
    ++freeSlotCount_;
}

bool VMemAllocator::placeRange(MemBlock* block, std::size_t n, std::size_t alignment,
                               std::size_t lead)
{
    assert(lead % pageBytes == 0 && (lead == 0 || lead < alignment) && "lead not in whole pages");
    // Zero is refused because an empty range would share its start with its neighbour, and the
    // table finds ranges by start. heapSize_ is whole pages, so a size that passes here still fits
    // after rounding.
    if (n == 0 || n > heapSize_)
        return false;
    n = roundUp(n, pageBytes);
    if (alignment > pageBytes && n <= heapSize_ - (alignment - pageBytes)) {
        // Room for n bytes placed as asked wherever the range starts; the
        // pages before the placed start and after its end are then given back.
        const std::size_t wide = n + alignment - pageBytes;
        // For n = 8192 and alignment 65536, wide is 69632. A start of 0x13000 with no lead has
        // offset 0x3000, so 0xD000 bytes go back in front and the range begins at 0x20000 with
        // 16384 bytes. The 8192 left over are not above minimumSplitBytes, so they stay in the
        // range.
        if (placeInFreeRange(block, wide) || placeAtEnd(block, wide)) {
            const std::size_t offset =
                (reinterpret_cast<std::uintptr_t>(block->start) + lead) % alignment;
            // Alignment is best effort: if the front cannot be split off, the range stays wide and
            // unaligned and still counts as placed.
            if (offset == 0 || splitOffFront(block, alignment - offset)) {
                if (block->size - n > minimumSplitBytes)
                    splitOffBack(block, n);
            }
            return true;
        }
    }
    return placeInFreeRange(block, n) || placeAtEnd(block, n);
}

bool VMemAllocator::splitOffFront(MemBlock* block, std::size_t bytes)
{
    if (ranges_.isFull())
        return false;
    void* slot = takeDescriptorSlot();
    if (!slot)
        return false;
    // Look the range up before its start moves, since the table is searched by start. Inserting
    // the front part at this index pushes the range one place up and keeps the order.
    const int index = ranges_.indexOfStart(block->start);
    assert(index >= 0 && "range missing from the range table");
    auto* front = new (slot) MemBlock();
    front->start = block->start;
    front->size = bytes;
    block->start += bytes;
    block->size -= bytes;
    [[maybe_unused]] const bool inserted = ranges_.insertAt(index, front);
    assert(inserted && "range table full after its room was checked");
    freeBytes_ += bytes;
    linkFree(front);
    if (index > 0 && ranges_.at(index - 1)->isFree())
        mergeWithNext(index - 1);
    return true;
}

bool VMemAllocator::splitOffBack(MemBlock* block, std::size_t n)
{
    const int index = ranges_.indexOfStart(block->start);
    assert(index >= 0 && "range missing from the range table");
    // No descriptor or table entry is needed here, so this case works even with a full table.
    if (index == ranges_.count() - 1) {
        // At the heap's end the pages go straight back to the unused tail.
        addressSpaceInUse_ -= block->size - n;
        block->size = n;
        return true;
    }
    if (ranges_.isFull())
        return false;
    void* slot = takeDescriptorSlot();
    if (!slot)
        return false;
    auto* back = new (slot) MemBlock();
    back->start = block->start + n;
    back->size = block->size - n;
    block->size = n;
    [[maybe_unused]] const bool inserted = ranges_.insertAt(index + 1, back);
    assert(inserted && "range table full after its room was checked");
    // Placing the range took its full size off freeBytes_, or extended the heap's end; the part
    // split off now counts as free.
    freeBytes_ += back->size;
    linkFree(back);
    // A free range is never last, so the one after is followed by another.
    if (ranges_.at(index + 2)->isFree())
        mergeWithNext(index + 1);
    return true;
}

// First fit, starting with the range freed last. freeRangeCount_ bounds the walk because the ring
// has no end.
bool VMemAllocator::placeInFreeRange(MemBlock* block, std::size_t n)
{
    MemBlock* candidate = freeRing_;
    for (int visited = 0; visited < freeRangeCount_; ++visited, candidate = candidate->nextFree) {
        if (candidate->size < n)
            continue;
        const int index = ranges_.indexOfStart(candidate->start);
        assert(index >= 0 && "free range missing from the range table");
        block->start = candidate->start;
        // With 20480 bytes free, a request for 4096 leaves 16384 and splits. A request for 12288
        // would leave 8192, which is not above the limit, so it gets all 20480 and block->size
        // exceeds n.
        if (candidate->size - n > minimumSplitBytes) {
            // The new range takes the lower part; the free range keeps the rest.
            if (!ranges_.insertAt(index, block))
                return false;
            block->size = n;
            // Until this line both ranges share one start. Moving the free range up restores the
            // strict order; its ring links stay valid because the descriptor is the same.
            candidate->start += n;
            candidate->size -= n;
        } else {
            // The new descriptor takes over the table entry, so this path needs no free entry. The
            // old one leaves the ring before its slot is reused.
            block->size = candidate->size;
            unlinkFree(candidate);
            ranges_.replaceAt(index, block);
            destroyDescriptor(candidate);
        }
        freeBytes_ -= block->size;
        return true;
    }
    return false;
}

bool VMemAllocator::placeAtEnd(MemBlock* block, std::size_t n)
{
    const MemBlock* last = ranges_.last();
    // Ranges cover the heap without gaps up to the end of the last one, so the unused tail begins
    // there.
    char* start = last ? last->start + last->size : heapStart_;
    const std::size_t available = static_cast<std::size_t>(heapStart_ + heapSize_ - start);
    if (n > available)
        return false;
    block->start = start;
    block->size = n;
    if (!ranges_.insert(block))
        return false;
    addressSpaceInUse_ = static_cast<std::size_t>(start + n - heapStart_);
    return true;
}

void VMemAllocator::releaseRange(MemBlock* block)
{
    int index = ranges_.indexOfStart(block->start);
    assert(index >= 0 && ranges_.at(index) == block && "range not in the range table");
    // Copied out first, as the descriptor is destroyed and rebuilt below.
    char* start = block->start;
    const std::size_t size = block->size;
    // The descriptor becomes a plain free range in the same slot; destroying the
    // old one decommits the whole range.
    void* slot = dynamic_cast<void*>(block);
    block->~MemBlock();
    auto* range = new (slot) MemBlock();
    range->start = start;
    range->size = size;
    ranges_.replaceAt(index, range);
    freeBytes_ += size;
    linkFree(range);

    if (index > 0 && ranges_.at(index - 1)->isFree()) {
        // The lower range survives a merge, so index steps back to name it before the upper
        // neighbour is tried.
        mergeWithNext(index - 1);
        --index;
    }
    if (index + 1 < ranges_.count() - 1 && ranges_.at(index + 1)->isFree())
        mergeWithNext(index);
    trimFreeTail();
}

void VMemAllocator::mergeWithNext(int index)
{
    MemBlock* kept = ranges_.at(index);
    MemBlock* absorbed = ranges_.at(index + 1);
    // Unlink first: destroying the descriptor overwrites its slot with the free-list link.
    // freeBytes_ stays as it is, since both sizes are already counted.
    unlinkFree(absorbed);
    ranges_.removeAt(index + 1);
    kept->size += absorbed->size;
    destroyDescriptor(absorbed);
}

void VMemAllocator::trimFreeTail()
{
    // Keeps the rule that the last range is in use, which splitOffBack relies on when it looks at
    // the entry after next.
    while (ranges_.count() > 0 && ranges_.last()->isFree()) {
        MemBlock* range = ranges_.last();
        unlinkFree(range);
        ranges_.removeAt(ranges_.count() - 1);
        addressSpaceInUse_ -= range->size;
        freeBytes_ -= range->size;
        destroyDescriptor(range);
    }
}

// Goes in between the tail and the old head and becomes the new head, so the next search tries it
// first.
void VMemAllocator::linkFree(MemBlock* block)
{
    if (!freeRing_) {
        block->nextFree = block;
        block->previousFree = block;
    } else {
        block->nextFree = freeRing_;
        block->previousFree = freeRing_->previousFree;
        freeRing_->previousFree->nextFree = block;
        freeRing_->previousFree = block;
    }
    freeRing_ = block;
    ++freeRangeCount_;
}

void VMemAllocator::unlinkFree(MemBlock* block)
{
    if (block->nextFree == block) {
        freeRing_ = nullptr;
    } else {
        block->previousFree->nextFree = block->nextFree;
        block->nextFree->previousFree = block->previousFree;
        // Keeps the head on a range that is still in the ring.
        if (freeRing_ == block)
            freeRing_ = block->nextFree;
    }
    block->nextFree = nullptr;
    block->previousFree = nullptr;
    --freeRangeCount_;
}

bool VMemAllocator::chargeBytes(std::size_t n)
{
    // Comparing with what is left, rather than adding n to the total, avoids wrapping for a huge
    // n.
    if (n > heapSize_ - chargedBytes_)
        return false;
    chargedBytes_ += n;
    return true;
}

// Keeps the pointer, not a copy, so the account must outlive its registration.
void VMemAllocator::registerAccount(const MallocAccount* account)
{
    accounts_.push_back(account);
}

// Removes the first match and keeps the others in order; an account that is not registered is
// ignored.
void VMemAllocator::unregisterAccount(const MallocAccount* account)
{
    for (std::size_t index = 0; index < accounts_.size(); ++index) {
        if (accounts_[index] == account) {
            accounts_.erase(accounts_.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
    }
}

} // namespace zolvin
