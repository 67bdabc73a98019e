// memory_report.h: the figures of an address space and the memory report (FREMEM) made from them.
#pragma once

#include "core/text/vstring.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

class VMemAllocator;

// Totals over a group of ranges in use.
struct MemoryTotals {
    int ranges = 0;               // ranges counted
    std::size_t addressSpace = 0; // their sizes
    std::size_t committed = 0;    // their committed bytes
    std::int64_t used = 0;        // used bytes (a block array counts its committed bytes)
    std::int64_t free = 0;        // bytes in free chunks
    std::int64_t chunks = 0;      // chunks carved (a block array counts as one)
    std::int64_t freeChunks = 0;  // chunks in free rings
};

// A copy of one range's descriptor, taken under the allocator lock.
struct RangeFigures {
    std::string ownerName; // empty for a free range
    bool isFree = false;
    bool isBlockArray = false;
    std::uintptr_t start = 0;
    std::size_t size = 0;
    std::size_t committed = 0;
    std::int64_t used = 0;
    std::int64_t free = 0;
    std::int64_t chunks = 0;
    std::int64_t freeChunks = 0;
};

// What the memory report shows. In the malloc build each pool and the object
// allocator's large blocks count as one range holding their malloc'd bytes,
// and the per-range list is empty.
struct MemoryFigures {
    std::size_t heapSize = 0;          // "Total Address Space"
    std::size_t addressSpaceInUse = 0; // heap start to the end of the last range
    std::size_t freeBytes = 0;         // in free ranges
    int rangeCount = 0;                // ranges in the table, free ones included
    int freeRangeCount = 0;
    MemoryTotals whole;    // every range in use
    MemoryTotals string;   // ranges of the "String" pool
    MemoryTotals object;   // ranges of allocators named "Object..."
    MemoryTotals overhead; // block arrays
    int blockArrays = 0;
    std::vector<RangeFigures> ranges; // every range by address
};

// Takes a consistent copy of the figures; takes the allocator lock (so the
// caller must not hold it). Nothing here allocates from the pools.
MemoryFigures collectMemoryFigures(const VMemAllocator& space);

// The report's text, one line after another, each ending in a newline.
vstring memoryReportText(const MemoryFigures& figures);

} // namespace zolvin
