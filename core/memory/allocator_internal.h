// allocator_internal.h: word access, rounding and failure reporting shared by the allocators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zolvin::allocator_internal {

// Every word the allocators keep inside memory (sizes, ring links, the
// requested size before the data) is 8 bytes.
inline constexpr std::size_t wordBytes = 8;
// A block's header: the chunk's size word, then the requested size, then the data.
inline constexpr std::size_t blockHeaderBytes = 16;

// n rounded up to a multiple of multiple (multiple > 0, no overflow checked).
inline std::size_t roundUp(std::size_t n, std::size_t multiple)
{
    return (n + multiple - 1) / multiple * multiple;
}

inline std::int64_t loadWord(const char* at)
{
    std::int64_t value = 0;
    std::memcpy(&value, at, wordBytes);
    return value;
}

inline void storeWord(char* at, std::int64_t value)
{
    std::memcpy(at, &value, wordBytes);
}

inline char* loadPointer(const char* at)
{
    char* value = nullptr;
    std::memcpy(&value, at, sizeof value);
    return value;
}

inline void storePointer(char* at, const void* value)
{
    std::memcpy(at, &value, sizeof value);
}

// Sets error 4 "Out of memory" for a request of n bytes, with the reason as
// detail. Call it outside the allocator lock: composing the detail takes
// string blocks. A failure while the detail is being composed sets the bare code.
void reportOutOfMemory(std::size_t n, const char* reason);

} // namespace zolvin::allocator_internal
