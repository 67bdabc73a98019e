// elementary_functions.h: the numerical library's own exponential and natural logarithm, one
// value at a time and over a strip of values, with the same bits on both roads.
#pragma once

#include "numeric/misc/elementary_tables.h"

#include <bit>
#include <cstdint>

namespace zolvin {

// elementaryExp and elementaryLog are what LOG and EXP evaluate to everywhere
// in the system: the formula engine's per-observation and strip roads, the
// statement language's @-functions and every numeric routine that calls them.
// Each result is within 0.52 ulp of the true value, nearly always the
// correctly rounded one (the floors of elementary_functions_test.cpp record the
// worst error measured).
//
// Every machine gives the same bits: the routines use only IEEE additions and
// multiplications, exact bit operations and lookups in the tables of
// elementary_tables.h, never a division or a fused multiply-add (the library is
// compiled with -ffp-contract=off). The strip routines run the same inline code
// per element, in loops that the compiler vectorises (SSE2, and AVX2 or AVX-512
// chosen at run time where the processor has them, the lookups as gathers): lane
// arithmetic is the scalar arithmetic, so a strip element equals the one-value
// result bit for bit.
//
// Special values: exp(NaN) and log(NaN) are NaN; exp(+inf) is +inf and
// exp(-inf) 0; exp overflows to +inf above 709.782712893384 and underflows
// through the denormals to 0 below -745.1332191019412; log(+inf) is +inf,
// log(0) -inf, log of a negative number NaN; denormal arguments of log are
// exact. Callers that need NA and error codes (60, 64) test the argument
// first, as the formula engine and the statement language do.

namespace elementary {

inline constexpr double ln2Hi = 6.93147180369123816490e-01; // 0x3fe62e42fee00000
inline constexpr double ln2Lo = 1.90821492927058770002e-10; // 0x3dea39ef35793c76
inline constexpr double roundingShifter = 0x1.8p52;         // adding it rounds to an integer

// The arguments for which expCore gives the result: a normal, finite value,
// with 2^k at least 2^-1011 so that scale * (exp(r)/2^(j/128) - 1) never loses
// a significant bit to the denormal range.
inline constexpr double expCoreLow = -700.0;
inline constexpr double expCoreHigh = 709.0;

// exp(r) - 1 on |r| <= ln2/256 (plus the rounding of the reduction): the
// Taylor terms to r^5, whose remainder is below 2^-60.4 relative.
inline constexpr double expC2 = 0.5;
inline constexpr double expC3 = 1.0 / 6.0;
inline constexpr double expC4 = 1.0 / 24.0;
inline constexpr double expC5 = 1.0 / 120.0;

// log(1+r) - r on |r| <= 1.05 * 2^-8: the Taylor terms to r^8, whose
// remainder is below 2^-74.
inline constexpr double logA2 = -0.5;
inline constexpr double logA3 = 1.0 / 3.0;
inline constexpr double logA4 = -0.25;
inline constexpr double logA5 = 0.2;
inline constexpr double logA6 = -1.0 / 6.0;
inline constexpr double logA7 = 1.0 / 7.0;
inline constexpr double logA8 = -0.125;

// The reduction of exp: x = (128k + j) ln2/128 + r with |r| <= ln2/256 (about).
// Gives r, the table's tail for j, and the bits of 2^k times 2^(j/128) as an
// integer sum modulo 2^64 (the exponent field may wrap: callers outside the
// core range adjust it before use).
inline double expReduced(double x, std::uint64_t &scaleBits, double &tail)
{
    const double shifted = x * expScaleOverLn2 + roundingShifter;
    // The low bits of shifted are 128k + j (two's complement).
    const std::uint64_t n = std::bit_cast<std::uint64_t>(shifted);
    const double multiple = shifted - roundingShifter;
    // multiple * the 35-bit head is exact (|multiple| < 2^18), and so is its
    // difference from x; the tail's product rounds far below r's last place.
    const double r = (x - multiple * expLn2OverScaleHigh) - multiple * expLn2OverScaleLow;
    const std::uint64_t j = n & 127;
    // n << 45 puts k in the exponent field and j beside it, which the table's
    // entry (the bits of 2^(j/128) less j << 45) takes away again.
    scaleBits = expScaleBits[j] + (n << 45);
    tail = expScaleTail[j];
    return r;
}

// exp(r) / 2^(j/128) - 1 to far below the last place: tail + r + Taylor terms.
inline double expPolynomial(double r, double tail)
{
    const double r2 = r * r;
    return tail + r + r2 * (expC2 + r * expC3) + r2 * r2 * (expC4 + r * expC5);
}

// exp(x) for expCoreLow <= x <= expCoreHigh, where 2^k times 2^(j/128) is a
// normal number: scale + scale * (exp(r)/2^(j/128) - 1), one rounding at the
// end. Branch-free.
inline double expCore(double x)
{
    std::uint64_t scaleBits = 0;
    double tail = 0.0;
    const double r = expReduced(x, scaleBits, tail);
    const double scale = std::bit_cast<double>(scaleBits);
    return scale + scale * expPolynomial(r, tail);
}

// exp(x) outside the core range: overflow, denormal results, underflow, NaN.
double expOutsideCore(double x);

// log(x 2^-exponentShift) for every normal positive x: the core of log.
//
// x = 2^k z with z near the centre c of one of 128 intervals; with v the
// table's inverse of c (20 significant bits, chosen so that -log v is a double
// to 1/200 of its last place), log x = k ln2 - log v + log(1 + r) for
// r = z v - 1. r is exact as a sum of two doubles: z splits
// into a 33-bit head and a 20-bit tail whose products with v are exact, and the
// head's product lies within 2^-8 of 1, so taking 1 away is exact too. Interval
// 75 is centred on 1 with v = 1: near 1 the result is r itself plus small terms,
// without cancellation.
inline double logScaled(double x, double exponentShift)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    // The bits moved so that the interval index (7 bits) and k + 1023 (the
    // exponent field) round to the nearest centre; all unsigned, no overflow
    // for a positive finite argument.
    const std::uint64_t moved = bits + (std::uint64_t{1} << 44) + 0x0009600000000000ULL;
    const std::uint64_t i = (moved >> 45) & 127;
    const std::uint64_t biased = moved >> 52;
    const std::uint64_t zBits = bits - (moved & 0xfff0000000000000ULL) + 0x3ff0000000000000ULL;
    const double z = std::bit_cast<double>(zBits);
    // k exactly as a double: the biased exponent placed in the low bits of
    // 2^52, then 2^52 and the bias taken away.
    const double k =
        std::bit_cast<double>(0x4330000000000000ULL | biased) - (0x1p52 + 1023.0) - exponentShift;
    const double zHead = std::bit_cast<double>(zBits & 0xfffffffffff00000ULL);
    const double zTail = z - zHead;
    const double inverse = logInverseCentre[i];
    const double rHead = zHead * inverse - 1.0;
    const double rTail = zTail * inverse;
    // Fast two-sum: exact where |rHead| >= |rTail|, and where it is smaller the
    // sum itself is exact (both are multiples of 2^-73 below 2^-30).
    const double r = rHead + rTail;
    const double rError = rTail - (r - rHead);
    // k ln2 - log v + r as a head and tail, by fast two-sums: k * ln2Hi is
    // exact and at least 0.69 where it is not 0, above |log v| <= 0.35; the
    // sum of the two is 0 (interval 75, k = 0) or above |r| (|log v| is at
    // least 2^-8 elsewhere and |r| at most 0.54 times |log v|).
    const double kHead = k * ln2Hi;
    const double logInverse = logOfInverse[i];
    const double sum1 = kHead + logInverse;
    const double error1 = logInverse - (sum1 - kHead);
    const double sum2 = sum1 + r;
    const double error2 = r - (sum2 - sum1);
    const double r2 = r * r;
    const double p = r2 * (logA2 + r * logA3 + r2 * (logA4 + r * logA5) +
                           r2 * r2 * (logA6 + r * logA7 + r2 * logA8));
    const double low = (error1 + error2) + (k * ln2Lo + rError) + p;
    return sum2 + low;
}

// log(x) for every normal positive finite x. Branch-free.
inline double logCore(double x)
{
    return logScaled(x, 0.0);
}

// log(x) for x not a normal positive finite number (denormals too).
double logOutsideCore(double x);

} // namespace elementary

// e^x, within 0.52 ulp; special values as above.
inline double elementaryExp(double x)
{
    if (x >= elementary::expCoreLow && x <= elementary::expCoreHigh)
        return elementary::expCore(x);
    return elementary::expOutsideCore(x);
}

// The natural logarithm of x, within 0.51 ulp; special values as above.
inline double elementaryLog(double x)
{
    if (x >= 0x1p-1022 && x <= 0x1.fffffffffffffp1023)
        return elementary::logCore(x);
    return elementary::logOutsideCore(x);
}

// result[i] = elementaryExp(x[i]) for i < length, bit for bit; x and result
// must not overlap. True when every x lay in -700 .. 709 (no special value, no
// overflow, no denormal result).
bool elementaryExpStrip(const double *x, int length, double *result);
// result[i] = elementaryLog(x[i]), likewise. True when every x was positive,
// finite and normal.
bool elementaryLogStrip(const double *x, int length, double *result);

} // namespace zolvin
