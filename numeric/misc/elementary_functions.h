// elementary_functions.h: the numerical library's own exponential and natural logarithm, one
// value at a time and over a strip of values, with the same bits on both roads.
#pragma once

#include <bit>
#include <cstdint>

namespace zolvin {

// elementaryExp and elementaryLog are what LOG and EXP evaluate to everywhere
// in the system: the formula engine's per-observation and strip roads, the
// statement language's @-functions and every numeric routine that calls them.
// Each result is within 1 ulp of the true value (the floors of
// elementary_functions_test.cpp record the worst error measured).
//
// Every machine gives the same bits: the routines use only IEEE additions,
// multiplications, divisions and exact bit operations, never a fused
// multiply-add (the library is compiled with -ffp-contract=off), and no table.
// The strip routines run the same inline code per element, in loops that the
// compiler vectorises (SSE2, and AVX2 or AVX-512 chosen at run time where the
// processor has them): lane arithmetic is the scalar arithmetic, so a strip
// element equals the one-value result bit for bit.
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
inline constexpr double inverseLn2 = 1.44269504088896338700e+00;
inline constexpr double roundingShifter = 0x1.8p52; // adding it rounds to an integer

// The arguments for which expCore gives the result: a normal, finite value.
inline constexpr double expCoreLow = -708.0;
inline constexpr double expCoreHigh = 709.0;

// exp(r) = 1 + r + r*c/(2 - c) with c = r - r^2*P(r^2), the rational form of
// exp on |r| <= ln2/2 (Remez coefficients of the even function
// r*(exp(r)+1)/(exp(r)-1), error below 2^-59).
inline constexpr double expP1 = 1.66666666666666019037e-01;
inline constexpr double expP2 = -2.77777777770155933842e-03;
inline constexpr double expP3 = 6.61375632143793436117e-05;
inline constexpr double expP4 = -1.65339022054652515390e-06;
inline constexpr double expP5 = 4.13813679705723846039e-08;

// log(1+f) = 2s + s*R(s^2) with s = f/(2+f), |f| <= sqrt(2)-1, R's Remez
// coefficients (error below 2^-58.45).
inline constexpr double logLg1 = 6.666666666666735130e-01;
inline constexpr double logLg2 = 3.999999999940941908e-01;
inline constexpr double logLg3 = 2.857142874366239149e-01;
inline constexpr double logLg4 = 2.222219843214978396e-01;
inline constexpr double logLg5 = 1.818357216161805012e-01;
inline constexpr double logLg6 = 1.531383769920937332e-01;
inline constexpr double logLg7 = 1.479819860511658591e-01;

// exp(r) and k with x = k*ln2 + r, |r| <= ln2/2 (about); kBits holds k in its
// low bits, as 0x1.8p52 + k.
inline double expReduced(double x, double &kBits)
{
    const double shifted = x * inverseLn2 + roundingShifter;
    const double k = shifted - roundingShifter;
    // k*ln2Hi is exact (ln2Hi has 32 significant bits) and so is the
    // subtraction; lo carries the rest of k*ln2.
    const double hi = x - k * ln2Hi;
    const double lo = k * ln2Lo;
    const double r = hi - lo;
    const double t = r * r;
    const double c = r - t * (expP1 + t * (expP2 + t * (expP3 + t * (expP4 + t * expP5))));
    kBits = shifted;
    return 1.0 - ((lo - (r * c) / (2.0 - c)) - hi);
}

// exp(x) for expCoreLow <= x <= expCoreHigh, where 2^k times exp(r) is a
// normal number: k is added to the exponent field. Branch-free.
inline double expCore(double x)
{
    double kBits = 0.0;
    const double y = expReduced(x, kBits);
    // The low bits of kBits are 2^51 + k; shifted up 52 places they leave k
    // in the exponent field, modulo 2^64.
    const std::uint64_t scale = std::bit_cast<std::uint64_t>(kBits) << 52;
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(y) + scale);
}

// exp(x) outside the core range: overflow, denormal results, underflow, NaN.
double expOutsideCore(double x);

// log(x) for every positive finite x (denormals included). Branch-free.
inline double logCore(double x)
{
    // A denormal is scaled into the normal range and its exponent corrected.
    const bool denormal = x < 0x1p-1022;
    const double scaled = denormal ? x * 0x1p54 : x;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(scaled);
    const std::uint64_t mantissa = bits & 0x000fffffffffffffULL;
    // x = 2^k * m with m in [sqrt(2)/2, sqrt(2)): a mantissa at or above
    // sqrt(2)-1 (0x6a09e6...) is halved, raising k by one.
    const std::uint64_t halved = (mantissa + 0x00095f6400000000ULL) & 0x0010000000000000ULL;
    const double m = std::bit_cast<double>(mantissa | (halved ^ 0x3ff0000000000000ULL));
    // k exactly as a double: the biased exponent placed in the low bits of
    // 2^52, then 2^52 and the bias taken away.
    const std::uint64_t biased = (bits >> 52) + (halved >> 52);
    const double k = std::bit_cast<double>(0x4330000000000000ULL | biased) - (0x1p52 + 1023.0) -
                     (denormal ? 54.0 : 0.0);
    const double f = m - 1.0;
    const double s = f / (2.0 + f);
    const double z = s * s;
    const double w = z * z;
    const double t1 = w * (logLg2 + w * (logLg4 + w * logLg6));
    const double t2 = z * (logLg1 + w * (logLg3 + w * (logLg5 + w * logLg7)));
    const double R = t2 + t1;
    // Where f is largest (an unhalved mantissa in [1.38, 1.42)) f^2/2 is
    // taken apart from the rest for accuracy.
    const double unhalved = std::bit_cast<double>(mantissa | 0x3ff0000000000000ULL);
    const bool wide = unhalved >= 1.0 + 0x6147a * 0x1p-20 && unhalved < 1.0 + 0x6b852 * 0x1p-20;
    const double hfsq = 0.5 * f * f;
    const double wideValue = k * ln2Hi - ((hfsq - (s * (hfsq + R) + k * ln2Lo)) - f);
    const double narrowValue = k * ln2Hi - ((s * (f - R) - k * ln2Lo) - f);
    return wide ? wideValue : narrowValue;
}

// log(x) for x not a positive finite number.
double logOutsideCore(double x);

} // namespace elementary

// e^x, within 1 ulp; special values as above.
inline double elementaryExp(double x)
{
    if (x >= elementary::expCoreLow && x <= elementary::expCoreHigh)
        return elementary::expCore(x);
    return elementary::expOutsideCore(x);
}

// The natural logarithm of x, within 1 ulp; special values as above.
inline double elementaryLog(double x)
{
    if (x > 0.0 && x <= 0x1.fffffffffffffp1023)
        return elementary::logCore(x);
    return elementary::logOutsideCore(x);
}

// result[i] = elementaryExp(x[i]) for i < length, bit for bit; x and result
// must not overlap. True when every x lay in -708 .. 709 (no special value, no
// overflow, no denormal result).
bool elementaryExpStrip(const double *x, int length, double *result);
// result[i] = elementaryLog(x[i]), likewise. True when every x was positive
// and finite.
bool elementaryLogStrip(const double *x, int length, double *result);

} // namespace zolvin
