// complex_number.cpp: complex arithmetic with the NA rule.
#include "numeric/misc/complex_number.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <cmath>
#include <limits>

namespace zolvin {

namespace {

// A part beyond this magnitude makes a product overflow.
constexpr double largestFactorPart = 1e100;

// True when either operand fails the NA check (the first is checked first).
bool eitherFailsCheck(ComplexNumber a, ComplexNumber b)
{
    return complexCheck(a) != 0 || complexCheck(b) != 0;
}

// Floating-point traps are off, so a quotient that left the double range is
// caught here and reported as the overflow the trap would have raised.
ComplexNumber finiteOrOverflow(ComplexNumber z)
{
    if (std::isfinite(z.re) && std::isfinite(z.im))
        return z;
    setErrorCode(errOverflow);
    return complexNA();
}

} // namespace

ComplexNumber complexMake(double re, double im)
{
    return {re, im};
}

int complexCheck(ComplexNumber z)
{
    if (errorPending())
        return 1;
    if (!isNA(z.re) && !isNA(z.im))
        return 0;
    setErrorCode(errComplexNA);
    return 1;
}

ComplexNumber complexNA()
{
    return {naValue, naValue};
}

ComplexNumber complexAdd(ComplexNumber a, ComplexNumber b)
{
    if (eitherFailsCheck(a, b))
        return complexNA();
    return {a.re + b.re, a.im + b.im};
}

ComplexNumber complexSubtract(ComplexNumber a, ComplexNumber b)
{
    if (eitherFailsCheck(a, b))
        return complexNA();
    return {a.re - b.re, a.im - b.im};
}

ComplexNumber complexMultiply(ComplexNumber a, ComplexNumber b)
{
    if (eitherFailsCheck(a, b))
        return complexNA();
    if (std::fabs(a.re) > largestFactorPart || std::fabs(a.im) > largestFactorPart ||
        std::fabs(b.re) > largestFactorPart || std::fabs(b.im) > largestFactorPart) {
        setErrorCode(errOverflow);
        return complexNA();
    }
    return {a.re * b.re - a.im * b.im, a.im * b.re + a.re * b.im};
}

ComplexNumber complexDivide(ComplexNumber a, ComplexNumber b)
{
    if (eitherFailsCheck(a, b))
        return complexNA();
    if (b.re == 0.0 && b.im == 0.0) {
        setErrorCode(errDivisionByZero);
        return complexNA();
    }
    // Scaling on the larger part of b keeps r within [-1, 1], so d neither
    // overflows nor loses the smaller part.
    if (std::fabs(b.im) > std::fabs(b.re)) {
        const double r = b.re / b.im;
        const double d = b.im + b.re * r;
        return finiteOrOverflow({(a.re * r + a.im) / d, (a.im * r - a.re) / d});
    }
    const double r = b.im / b.re;
    const double d = b.re + b.im * r;
    return finiteOrOverflow({(a.re + a.im * r) / d, (a.im - a.re * r) / d});
}

double complexModulus(ComplexNumber z)
{
    if (complexCheck(z) != 0)
        return naValue;
    const double x = std::fabs(z.re);
    const double y = std::fabs(z.im);
    if (x == 0.0)
        return y;
    if (y == 0.0)
        return x;
    const double larger = x > y ? x : y;
    const double ratio = (x > y ? y : x) / larger;
    return larger * std::sqrt(1.0 + ratio * ratio);
}

ComplexNumber complexSqrt(ComplexNumber z)
{
    if (complexCheck(z) != 0)
        return complexNA();
    if (z.re == 0.0 && z.im == 0.0)
        return {0.0, 0.0};
    // w = sqrt((abs(re) + abs(z)) / 2), formed from the ratio of the smaller
    // part to the larger so nothing is squared outright.
    const double x = std::fabs(z.re);
    const double y = std::fabs(z.im);
    double w;
    if (x >= y) {
        const double ratio = y / x;
        w = std::sqrt(x) * std::sqrt(0.5 * (1.0 + std::sqrt(1.0 + ratio * ratio)));
    } else {
        const double ratio = x / y;
        w = std::sqrt(y) * std::sqrt(0.5 * (ratio + std::sqrt(1.0 + ratio * ratio)));
    }
    if (z.re >= 0.0)
        return {w, z.im / (2.0 * w)};
    const double im = z.im >= 0.0 ? w : -w;
    return {z.im / (2.0 * im), im};
}

ComplexNumber complexScale(double x, ComplexNumber z)
{
    return {x * z.re, x * z.im};
}

ComplexNumber complexReciprocal(ComplexNumber z)
{
    if (complexCheck(z) != 0)
        return complexNA();
    if (z.re == 0.0 && z.im == 0.0) {
        setErrorCode(errDivisionByZero);
        return complexNA();
    }
    if (std::fabs(z.im) > std::fabs(z.re)) {
        const double r = z.re / z.im;
        const double d = z.im + z.re * r;
        return finiteOrOverflow({r / d, -1.0 / d});
    }
    const double r = z.im / z.re;
    const double d = z.re + z.im * r;
    return finiteOrOverflow({1.0 / d, -r / d});
}

// A negative count goes to the base as it is (error 19); one too large for 2n
// doubles goes as the largest int, which the base refuses with error 4.
complexArray::complexArray(int n)
    : dblArray(n < 0                                     ? n
               : n > std::numeric_limits<int>::max() / 2 ? std::numeric_limits<int>::max()
                                                         : 2 * n)
{
}

} // namespace zolvin
