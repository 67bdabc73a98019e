// allocator.h: the program-wide memory allocators for object data and string text.
#pragma once

#include <cstddef>
#include <cstdint>

// The sanitizer build sends every request to malloc so that AddressSanitizer
// sees each block on its own; the pools then only keep the accounts.
#ifndef ZOLVIN_MALLOC_ALLOCATOR
#define ZOLVIN_MALLOC_ALLOCATOR 0
#endif

namespace zolvin {

class vstring;

// True in the build whose allocators hand every request to malloc.
inline constexpr bool usesMallocAllocator = ZOLVIN_MALLOC_ALLOCATOR != 0;

// The abstract interface of every allocator: raw blocks with the size asked for
// stored in the 64-bit word right before the data. Never throws; a failed
// request answers null and leaves error 4 "Out of memory" pending.
class Allocator {
public:
    virtual ~Allocator() = default;
    // At least n usable bytes, or null (error 4 set). n = 0 answers null, no error.
    virtual void* allocate(std::size_t n) = 0;
    // A new block of n bytes holding the first min(n, old size) bytes of p; p is
    // freed. A null p behaves as allocate; n = 0 frees p and answers null. When
    // no new block can be had the answer is null (error 4) and p stays valid.
    virtual void* reallocate(void* p, std::size_t n) = 0;
    // Gives the block back; null is ignored.
    virtual void free(void* p) = 0;
    // The allocator's name as the memory report shows it.
    virtual const char* name() const = 0;
};

// The size that was asked for when the block was made (the size word before p).
std::size_t blockRequestedSize(const void* p);

// The "String" pool that string texts come from.
Allocator& stringAllocator();
// A block of n bytes from the "String" pool and its return, as stringAllocator().allocate and
// .free but without the virtual call: the road of every text the program makes.
void* allocateStringBlock(std::size_t n);
void freeStringBlock(void* p);

// The object allocator ("Object"): object data blocks sorted into the pools
// "Object Small" (1-128 bytes), "Object Medium" (129-4096), "Object Large"
// (4097-31744) and single ranges above 31744 bytes.
Allocator& objectAllocator();

// Whether a computation that holds the given bytes at once can have them: at
// most the machine's physical memory. Otherwise false with the code set (the
// caller's own, so that a refusal made before anything is allocated is no
// out-of-memory failure) and the detail "<what> (needs N MB, more than the
// machine's M MB)". The bytes are a double so that products of large counts
// cannot overflow; NA or a negative figure is refused as well.
[[nodiscard]] bool fitsMachineMemory(double bytes, int code, const vstring& what);

// The text of the memory report (the FREMEM command) over the program's whole
// address space: totals, then the figures of every range.
vstring memoryReportText();

} // namespace zolvin
