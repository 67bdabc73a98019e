// na_testing.cpp: doubles compared in test expectations.
#include "core/testing/na_testing.h"

#include "core/text/na.h"

#include <bit>
#include <cstdint>

namespace zolvin::na_testing {

bool sameValue(double a, double b)
{
    // When just one side is NA, the answer is left to ==.
    return (isNA(a) && isNA(b)) || a == b;
}

bool sameStoredValue(double a, double b)
{
    // Settled before the bits are compared, so two NAs with different bits match.
    if (isNA(a) || isNA(b))
        return isNA(a) && isNA(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace zolvin::na_testing
