// work_space.h: how the LINPACK and EISPACK routines size the work space they allocate and
// report work space they could not have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace zolvin::platform {

// The status a routine answers (as its result, info or ierr) when the work
// space it allocates could not be had: memory ran out, or the size asked for
// does not fit in a byte count or in the library's 32-bit lengths. The
// outputs are then of no use. No status of the libraries has this value.
inline constexpr std::int32_t noWorkSpace = std::numeric_limits<std::int32_t>::min();

// The element count rows x columns of a work array of elements of the given
// size, computed in 64 bits; false when a factor is negative or the byte
// count exceeds what one array can hold.
inline bool workCount(std::int64_t rows, std::int64_t columns, std::size_t elementSize,
                      std::size_t &count)
{
    const auto largest =
        static_cast<std::int64_t>(std::numeric_limits<std::ptrdiff_t>::max() / elementSize);
    if (rows < 0 || columns < 0 || (columns != 0 && rows > largest / columns))
        return false;
    count = static_cast<std::size_t>(rows * columns);
    return true;
}

// The work length from a LAPACK size query's answer, at least minimum; false
// when the answer is not a number or does not fit in a 32-bit length.
inline bool workLength(double answered, std::int32_t minimum, std::int32_t &length)
{
    if (!(answered <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        return false;
    length = answered > minimum ? static_cast<std::int32_t>(answered) : minimum;
    return true;
}

// Makes work an array of count value-initialised elements; false (work
// empty) when memory runs out. Nothing is thrown.
template <class T> [[nodiscard]] bool obtainWork(std::vector<T> &work, std::size_t count)
{
    work.clear();
    if (count > work.max_size())
        return false;
    try {
        work.assign(count, T());
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace zolvin::platform
