// memory_report.cpp: figures of the address space and the text of the memory report.
#include "core/memory/memory_report.h"

#include "core/memory/allocator.h"
#include "core/memory/vmem_allocator.h"

#include <string_view>

namespace zolvin {

// Adds one range's figures to a group's totals.
static void addRange(MemoryTotals& totals, const RangeFigures& range)
{
    // Runs twice for a range that belongs to a named group, once on the whole and once on the
    // group, so each set of totals can be printed without adding up the others.
    ++totals.ranges;
    totals.addressSpace += range.size;
    totals.committed += range.committed;
    totals.used += range.used;
    totals.free += range.free;
    totals.chunks += range.chunks;
    totals.freeChunks += range.freeChunks;
}

// Counts a range in use in the whole and in its owner's group.
static void countRange(MemoryFigures& figures, const RangeFigures& range)
{
    // A pool's table carries its pool's name, so it is sorted out before the names are looked at;
    // otherwise the table of the "String" pool would count as string memory. It has no chunks of
    // its own to report: its committed bytes stand for its used bytes and it counts as one chunk.
    // The overhead group gets no used bytes or chunks, since its lines in the report leave them
    // out.
    if (range.isBlockArray) {
        ++figures.whole.ranges;
        figures.whole.addressSpace += range.size;
        figures.whole.committed += range.committed;
        figures.whole.used += static_cast<std::int64_t>(range.committed);
        figures.whole.chunks += 1;
        ++figures.overhead.ranges;
        figures.overhead.addressSpace += range.size;
        figures.overhead.committed += range.committed;
        ++figures.blockArrays;
        return;
    }
    // A range whose owner has neither kind of name still counts here, so the groups add up to the
    // whole only when all owners are named "String" or "Object...".
    addRange(figures.whole, range);
    const std::string_view name = range.ownerName;
    // "String" must match exactly, while "Object" is a prefix that takes in both "Object Small"
    // and "Object Tiny". A name shorter than six characters is no problem, as substr cuts the
    // length to what is there.
    if (name == "String")
        addRange(figures.string, range);
    else if (name.substr(0, 6) == "Object")
        addRange(figures.object, range);
}

// The malloc build's figures: one range per account.
static void collectAccounts(const VMemAllocator& space, MemoryFigures& figures)
{
    // The free figures keep their zeros in this build, so the report's address space in use is the
    // charged bytes unchanged.
    figures.addressSpaceInUse = space.chargedBytes();
    figures.rangeCount = static_cast<int>(space.accounts().size());
    for (const MallocAccount* account : space.accounts()) {
        RangeFigures range;
        range.ownerName = account->owner->name();
        range.size = account->bytes;
        range.committed = account->bytes;
        range.used = static_cast<std::int64_t>(account->bytes);
        range.chunks = account->blocks;
        // The free bytes and free chunks stay 0, so used equals allocated in the printed lines.
        // The range is only counted, never added to the per-range list.
        countRange(figures, range);
    }
}

MemoryFigures collectMemoryFigures(const VMemAllocator& space)
{
    MemoryFigures figures;
    // Held until the return, so that the totals and the list describe the same moment. Owner names
    // are copied into strings, which lets the text be made later without the lock.
    std::lock_guard lock(allocatorLock());
    figures.heapSize = space.heapSize();
    if (usesMallocAllocator) {
        collectAccounts(space, figures);
        return figures;
    }
    figures.addressSpaceInUse = space.addressSpaceInUse();
    figures.freeBytes = space.freeBytes();
    figures.freeRangeCount = space.freeRangeCount();
    const BlockArray& table = space.ranges();
    figures.rangeCount = table.count();
    figures.ranges.reserve(static_cast<std::size_t>(table.count()));
    for (int index = 0; index < table.count(); ++index) {
        const MemBlock* block = table.at(index);
        RangeFigures range;
        range.isFree = block->isFree();
        range.isBlockArray = block->isBlockArray();
        // A range without an owner gets an empty name; name() must not be called through a null
        // owner.
        range.ownerName = block->owner ? block->owner->name() : "";
        range.start = reinterpret_cast<std::uintptr_t>(block->start);
        range.size = block->size;
        range.committed = block->committed;
        range.used = block->usedBytes;
        range.free = block->freeBytes;
        range.chunks = block->chunkCount;
        range.freeChunks = block->freeChunkCount;
        // Free ranges appear in the list but in no totals; their bytes and number come from the
        // address space itself.
        if (!range.isFree)
            countRange(figures, range);
        // Must follow countRange, which still reads the name that is moved away here.
        figures.ranges.push_back(std::move(range));
    }
    return figures;
}

// Appends the lines of one group: its title, then its address space and, unless
// it is the overhead group, its memory and objects.
static void appendTotals(std::string& text, const char* label, const MemoryTotals& totals,
                         bool withContents)
{
    using std::to_string;
    text += label + to_string(totals.ranges) + " Blocks\n";
    text += "        Address Space: " + to_string(totals.addressSpace) +
            ",  Committed: " + to_string(totals.committed) + "\n";
    if (!withContents)
        return;
    // The used bytes include those in free chunks, so the bytes really in use are the difference:
    // 5000 with 300 free prints 4700.
    text += "        Memory  -  Allocated : " + to_string(totals.used) +
            ",  Used: " + to_string(totals.used - totals.free) +
            ",  Free: " + to_string(totals.free) + "\n";
    text += "        Objects  -  Allocated: " + to_string(totals.chunks) +
            ",  Used: " + to_string(totals.chunks - totals.freeChunks) +
            ",  Free: " + to_string(totals.freeChunks) + "\n";
}

// Appends the lines of one range of the per-range list.
static void appendRange(std::string& text, int index, const RangeFigures& range)
{
    using std::to_string;
    // The text before this already ends its line, so the leading newline leaves an empty line
    // between entries.
    text += "\nBlock " + to_string(index) + " : ";
    if (range.isFree)
        text += "Free";
    else
        text += range.ownerName + (range.isBlockArray ? " (Block Array)" : "");
    // The last address is inclusive: a range of 16384 bytes at 4096 prints 4096 - 20479.
    text += "\n        Location: " + to_string(range.start) + " - " +
            to_string(range.start + range.size - 1) + "\n";
    text += "        Address Space: " + to_string(range.size) + ", Committed " +
            to_string(range.committed) + "\n";
    if (range.isFree || range.isBlockArray)
        return;
    // Unlike the group totals, these lines give no used figure; the reader subtracts free from
    // allocated.
    text += "        Memory - Allocated: " + to_string(range.used) + ",  Free " +
            to_string(range.free) + "\n";
    text += "        Objects - Allocated: " + to_string(range.chunks) +
            ",  Free: " + to_string(range.freeChunks) + "\n";
}

vstring memoryReportText(const MemoryFigures& figures)
{
    using std::to_string;
    // Parentheses matter: with braces the two values would be taken as a list of characters,
    // giving a string of two.
    const std::string rule(52, '=');
    std::string text;
    text += "Total Address Space: \t" + to_string(figures.heapSize) + "\n";
    // The space up to the last range includes the free ranges between, which are taken off here:
    // 90000 - 8192 = 81808.
    text += "Address Space In Use: \t" + to_string(figures.addressSpaceInUse - figures.freeBytes) +
            "\n";
    text += "Committed Memory:    \t" + to_string(figures.whole.committed) + "\n";
    text += "Committed Mem In Use: \t" + to_string(figures.whole.used - figures.whole.free) + "\n";
    text += rule + "\nBlock Allocation\n";
    // The allocated count includes the free ranges, so 3 allocated with 1 free means 2 in use.
    text += "        Blocks    -  Allocated: " + to_string(figures.rangeCount) +
            ",  Free: " + to_string(figures.freeRangeCount) + "\n";
    text += "        AdSpace - Allocated: " + to_string(figures.addressSpaceInUse) +
            ",  Free: " + to_string(figures.freeBytes) + "\n";
    text += rule + "\n";
    appendTotals(text, "Allocation within ", figures.whole, true);
    appendTotals(text, "   String Allocation within ", figures.string, true);
    appendTotals(text, "   Object Allocation within ", figures.object, true);
    appendTotals(text, "   Allocator Overhead within ", figures.overhead, false);
    text += "        Block Arrays : " + to_string(figures.blockArrays) + "\n";
    text += rule + "\n";
    // The numbers printed are positions in the list, so they follow address order; with an empty
    // list the report ends at the rule above.
    for (std::size_t index = 0; index < figures.ranges.size(); ++index)
        appendRange(text, static_cast<int>(index), figures.ranges[index]);
    return vstring(std::string_view(text));
}

} // namespace zolvin
