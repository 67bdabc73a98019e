// scratch_space.h: scratch space from the standard library (containers, new) in routines that
// report failures through the error state: memory that cannot be had becomes error 4.
#pragma once

#include "core/text/error_state.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>

namespace zolvin {

// A routine that takes scratch from the standard library catches at its
// boundary what the library throws when memory runs out, and answers
// failure with error 4 "Out of memory" pending:
//
//     double Matrix::determinant() const
//     try {
//         ...
//     } catch (const std::bad_alloc &) {
//         return scratchUnavailable(naValue);
//     }
//
// Sizes that multiply user-given counts go through scratchCount, so that a
// byte count too large for memory is the same failure and never a
// std::length_error or a wrapped product.

// The element count a x b of a scratch array of T, computed in 64 bits;
// throws std::bad_array_new_length (a std::bad_alloc) when a factor is
// negative or the byte count exceeds what one array can hold.
template <class T> std::size_t scratchCount(std::int64_t a, std::int64_t b = 1)
{
    constexpr auto largest =
        static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max() / sizeof(T));
    if (a < 0 || b < 0 || (b != 0 && a > largest / b))
        throw std::bad_array_new_length();
    return static_cast<std::size_t>(a * b);
}

// Sets error 4 for scratch that could not be had (an error already pending
// is kept) and answers the routine's failure result.
template <class Result> Result scratchUnavailable(Result failure)
{
    setErrorCode(errOutOfMemory);
    return failure;
}

// The same for a routine without a result.
inline void scratchUnavailable()
{
    setErrorCode(errOutOfMemory);
}

} // namespace zolvin
