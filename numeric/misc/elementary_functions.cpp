// elementary_functions.cpp: the edges of exp and log and their strip loops.
#include "numeric/misc/elementary_functions.h"

#include <limits>

namespace zolvin {

// The strip loops are built for the baseline processor and, where the compiler
// can, for AVX2 and AVX-512 as well, chosen once at load time. Every version
// runs the same IEEE operations per element (no fused multiply-add: the library
// is compiled with -ffp-contract=off), so the choice never changes a bit. This
// file is compiled with -fno-trapping-math, which lets the compiler turn the
// domain tests into vector selects; traps stay off in the system, and the
// option changes no value.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) &&                             \
    !defined(__SANITIZE_ADDRESS__)
#define ZOLVIN_STRIP_VERSIONS __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define ZOLVIN_STRIP_VERSIONS
#endif

namespace elementary {

// Above it exp overflows; below the underflow threshold it rounds to 0.
static constexpr double overflowThreshold = 7.09782712893383973096e+02;
static constexpr double underflowThreshold = -7.45133219101941108420e+02;

double expOutsideCore(double x)
{
    if (x != x)
        return x;
    if (x > overflowThreshold)
        return std::numeric_limits<double>::infinity();
    if (x < underflowThreshold)
        return 0.0;
    double kBits = 0.0;
    const double y = expReduced(x, kBits);
    const auto k = static_cast<std::int64_t>(kBits - roundingShifter);
    const auto yBits = std::bit_cast<std::uint64_t>(y);
    // 2^k times y in two steps where 2^k alone is not a normal number; the
    // first step is exact, the second rounds once.
    if (k > 1000)
        return std::bit_cast<double>(yBits + (static_cast<std::uint64_t>(k - 1) << 52)) * 2.0;
    if (k < -1000)
        return std::bit_cast<double>(yBits + (static_cast<std::uint64_t>(k + 1000) << 52)) *
               0x1p-1000;
    return std::bit_cast<double>(yBits + (static_cast<std::uint64_t>(k) << 52));
}

double logOutsideCore(double x)
{
    if (x != x)
        return x;
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return x; // +inf
}

} // namespace elementary

ZOLVIN_STRIP_VERSIONS
bool elementaryExpStrip(const double *__restrict x, int length, double *__restrict result)
{
    // The core over every element (a value outside its range stands in as 0),
    // and a flag for whether any was outside, without a branch in the loop.
    double outside = 0.0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        const bool inside = (value >= elementary::expCoreLow) & (value <= elementary::expCoreHigh);
        result[i] = elementary::expCore(inside ? value : 0.0);
        outside = inside ? outside : 1.0;
    }
    if (outside == 0.0)
        return true;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        if (!(value >= elementary::expCoreLow && value <= elementary::expCoreHigh))
            result[i] = elementary::expOutsideCore(value);
    }
    return false;
}

ZOLVIN_STRIP_VERSIONS
bool elementaryLogStrip(const double *__restrict x, int length, double *__restrict result)
{
    // The core over every element, whatever it holds (its bit operations give
    // some value for any argument), then the test of the domain in a loop of
    // its own: together they vectorise where a select in one loop does not.
    for (int i = 0; i < length; ++i)
        result[i] = elementary::logCore(x[i]);
    double outside = 0.0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        const bool inside = (value > 0.0) & (value <= 0x1.fffffffffffffp1023);
        outside = inside ? outside : 1.0;
    }
    if (outside == 0.0)
        return true;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        if (!(value > 0.0 && value <= 0x1.fffffffffffffp1023))
            result[i] = elementary::logOutsideCore(value);
    }
    return false;
}

} // namespace zolvin
