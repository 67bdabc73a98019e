// allocator.cpp: the program's address space, its "String" pool and object allocator.
#include "core/memory/allocator.h"

#include "core/memory/allocator_internal.h"
#include "core/memory/block_list_allocator.h"
#include "core/memory/memory_report.h"
#include "core/memory/object_allocator.h"
#include "core/memory/vmem_allocator.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/vstring.h"
#include "platform/memory/virtual_memory.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace zolvin {

// The program's reservation: far more than it will touch, since reserving
// costs nothing but address space; the descriptor store holds 16384 ranges.
static constexpr std::size_t programReserveBytes = std::size_t{64} << 30;
static constexpr int programMaxRanges = 16384;

std::size_t blockRequestedSize(const void* p)
{
    return static_cast<std::size_t>(
        allocator_internal::loadWord(static_cast<const char*>(p) - allocator_internal::wordBytes));
}

bool fitsMachineMemory(double bytes, int code, const vstring& what)
{
    const auto machine = platform::physicalMemoryBytes();
    if (bytes >= 0 && bytes <= static_cast<double>(machine))
        return true;
    constexpr double megabyte = 1024.0 * 1024.0;
    const double needed = std::ceil(bytes / megabyte);
    const vstring amount = !(bytes >= 0) || std::isinf(bytes) ? vstring("an unbounded amount")
                           : needed < 1e15 ? formatLong(static_cast<std::int64_t>(needed)) + " MB"
                                           : formatNumber(needed) + " MB";
    setErrorWithText(code, vstring(),
                     what + " (needs " + amount + ", more than the machine's " +
                         formatLong(static_cast<std::int64_t>(machine >> 20)) + " MB)");
    return false;
}

// The program-wide instances are made on first use and never destroyed: static
// strings may still give their blocks back while the program exits.

VMemAllocator& programAddressSpace()
{
    static auto* space = new VMemAllocator(programReserveBytes, programMaxRanges);
    return *space;
}

static MultiBlockListAllocator& programStringPool()
{
    // Texts are made and dropped by the thousand on every command: each thread keeps a few
    // freed blocks of each small size and takes them again without the lock.
    static auto* pool = [] {
        auto* made =
            new MultiBlockListAllocator(programAddressSpace(), "String", 0x10000, 8, 32, 3072);
        made->keepFreedChunksPerThread();
        return made;
    }();
    return *pool;
}

Allocator& stringAllocator()
{
    return programStringPool();
}

void* allocateStringBlock(std::size_t n)
{
    return programStringPool().allocate(n);
}

void freeStringBlock(void* p)
{
    programStringPool().free(p);
}

// Freed single ranges the program's object allocator keeps for reuse:
// a workfile loaded again after another was closed, or a series remade at its
// size, then finds its memory in place.
static constexpr std::size_t programRetainedBytes = std::size_t{256} << 20;

static ZolvinObjectAllocator &programObjectAllocator()
{
    static auto *allocator = [] {
        auto *made = new ZolvinObjectAllocator(programAddressSpace());
        made->retainFreedBlocks(programRetainedBytes);
        return made;
    }();
    return *allocator;
}

Allocator &objectAllocator()
{
    return programObjectAllocator();
}

void releaseRetainedObjectBlocks()
{
    programObjectAllocator().releaseRetainedBlocks();
}

vstring memoryReportText()
{
    // Made in start-up order, so that the report shows every pool.
    stringAllocator();
    objectAllocator();
    return memoryReportText(collectMemoryFigures(programAddressSpace()));
}

void allocator_internal::reportOutOfMemory(std::size_t n, const char* reason)
{
    // Composing the detail takes string blocks; when that fails too, the inner
    // report finds this one running and sets the bare code.
    static thread_local bool reporting = false;
    if (reporting || errorPending()) {
        setErrorCode(errOutOfMemory);
        return;
    }
    reporting = true;
    const std::string detail = "for " + std::to_string(n) + " bytes: " + reason;
    setErrorWithCStrings(errOutOfMemory, nullptr, detail.c_str());
    reporting = false;
}

} // namespace zolvin
