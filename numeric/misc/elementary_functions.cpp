// elementary_functions.cpp: the edges of exp and log and their strip loops.
#include "numeric/misc/elementary_functions.h"

#include "core/text/compiler_support.h"

#include <limits>

namespace zolvin {

// The strip loops are built for the baseline processor and, where the compiler
// can, for AVX2 and AVX-512 as well, chosen once at load time. Every version
// runs the same IEEE operations per element (no fused multiply-add: the library
// is compiled with -ffp-contract=off), so the choice never changes a bit. This
// file is compiled with -fno-trapping-math, which lets the compiler turn the
// domain tests into vector selects; traps stay off in the system, and the
// option changes no value.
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
    std::uint64_t scaleBits = 0;
    double tail = 0.0;
    const double r = expReduced(x, scaleBits, tail);
    const double y = expPolynomial(r, tail);
    if (x > 0.0) {
        // 2^k may pass the largest exponent: scaled down by 2^1009 first, the
        // product rounds once and the scaling back is exact.
        const double scale = std::bit_cast<double>(scaleBits - (std::uint64_t{1009} << 52));
        return 0x1p1009 * (scale + scale * y);
    }
    // A denormal result: computed 2^1022 times as large, then rounded once to
    // the precision the denormal keeps (adding 1 where the value is below 1
    // leaves exactly the bits the final scaling keeps) before the exact
    // scaling down.
    const double scale = std::bit_cast<double>(scaleBits + (std::uint64_t{1022} << 52));
    double value = scale + scale * y;
    if (value < 1.0) {
        double low = scale - value + scale * y;
        const double high = 1.0 + value;
        low = 1.0 - high + value + low;
        value = (high + low) - 1.0;
    }
    return value * 0x1p-1022;
}

double logOutsideCore(double x)
{
    if (x != x)
        return x;
    // A denormal is scaled into the normal range and its exponent corrected.
    if (x > 0.0 && x < 0x1p-1022)
        return logScaled(x * 0x1p54, 54.0);
    if (x == 0.0)
        return -std::numeric_limits<double>::infinity();
    if (x < 0.0)
        return std::numeric_limits<double>::quiet_NaN();
    return x; // +inf
}

} // namespace elementary

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool elementaryExpStripVersions(const double *__restrict x, int length, double *__restrict result)
{
    // The core over every element, whatever it holds (its table indices are
    // masked, so any argument gives some value), and a flag for whether any
    // lay outside the core range, as an integer: no branch and no select of
    // doubles in the loop, so it vectorises.
    std::uint64_t outside = 0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        result[i] = elementary::expCore(value);
        const bool inside = (value >= elementary::expCoreLow) & (value <= elementary::expCoreHigh);
        outside |= static_cast<std::uint64_t>(!inside);
    }
    if (outside == 0)
        return true;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        if (!(value >= elementary::expCoreLow && value <= elementary::expCoreHigh))
            result[i] = elementary::expOutsideCore(value);
    }
    return false;
}

} // namespace

bool elementaryExpStrip(const double *__restrict x, int length, double *__restrict result)
{
    return elementaryExpStripVersions(x, length, result);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool elementaryLogStripVersions(const double *__restrict x, int length, double *__restrict result)
{
    // The core over every element, whatever it holds (its bit operations give
    // some value for any argument, its table indices are masked), and a flag
    // for whether any was not a normal positive finite number: its bits less
    // those of the smallest normal, unsigned, at or above the width of the
    // normal range (0, denormals, negatives, infinity and NaN all are).
    std::uint64_t outside = 0;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        result[i] = elementary::logCore(value);
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        outside |=
            static_cast<std::uint64_t>(bits - 0x0010000000000000ULL >= 0x7fe0000000000000ULL);
    }
    if (outside == 0)
        return true;
    for (int i = 0; i < length; ++i) {
        const double value = x[i];
        if (!(value >= 0x1p-1022 && value <= 0x1.fffffffffffffp1023))
            result[i] = elementary::logOutsideCore(value);
    }
    return false;
}

} // namespace

bool elementaryLogStrip(const double *__restrict x, int length, double *__restrict result)
{
    return elementaryLogStripVersions(x, length, result);
}

} // namespace zolvin
