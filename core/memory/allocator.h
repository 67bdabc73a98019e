// allocator.h: the program-wide memory allocators for object data and string text.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolvin {

// The abstract interface of every allocator: raw blocks with the size asked for
// stored in the word right before the data. Never throws; a failed request
// answers null and leaves error 4 "Out of memory" pending.
class Allocator {
public:
    virtual ~Allocator() = default;
    // At least n usable bytes, or null (error 4 set). n = 0 answers null, no error.
    virtual void* allocate(std::size_t n) = 0;
    // A new block of n bytes holding the first min(n, old size) bytes of p; p is
    // freed. A null p behaves as allocate; n = 0 frees p and answers null.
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

// The object allocator ("Object"): object data blocks sorted into the pools
// "Object Small" (1-128 bytes), "Object Medium" (129-4096), "Object Large"
// (4097-31744) and single ranges above 31744 bytes.
Allocator& objectAllocator();

} // namespace zolvin
