// na_comparisons.cpp: NA-aware comparisons and rounding to significant digits.
#include "numeric/misc/na_comparisons.h"

#include "core/text/na.h"

#include <cmath>

namespace zolvin {

namespace {

// Whether either operand is NA: ordering and logic are false then.
bool eitherIsNA(double a, double b)
{
    return isNA(a) || isNA(b);
}

// Powers of ten beyond this overflow a double; scaling goes in two steps past it.
constexpr int largestSafePower = 300;

} // namespace

int equalWithNA(double a, double b)
{
    if (isNA(a))
        return isNA(b) ? 1 : 0;
    if (isNA(b))
        return 0;
    return a == b ? 1 : 0;
}

int notEqualWithNA(double a, double b)
{
    return equalWithNA(a, b) ? 0 : 1;
}

int greaterOrEqualWithNA(double a, double b)
{
    return !eitherIsNA(a, b) && a >= b ? 1 : 0;
}

int lessOrEqualWithNA(double a, double b)
{
    return !eitherIsNA(a, b) && a <= b ? 1 : 0;
}

int greaterWithNA(double a, double b)
{
    return !eitherIsNA(a, b) && a > b ? 1 : 0;
}

int lessWithNA(double a, double b)
{
    return !eitherIsNA(a, b) && a < b ? 1 : 0;
}

int orWithNA(double a, double b)
{
    return !eitherIsNA(a, b) && (a != 0.0 || b != 0.0) ? 1 : 0;
}

int andWithNA(double a, double b)
{
    return !eitherIsNA(a, b) && a != 0.0 && b != 0.0 ? 1 : 0;
}

double roundToSignificant(double x, int digits, double zeroLimit)
{
    if (isNA(x))
        return x;
    const double d = std::fabs(x);
    if (!(d > zeroLimit))
        return 0.0;
    if (digits < 1)
        return x;
    const int before = static_cast<int>(std::trunc(std::log10(d) + 1.000000025));
    const int e = digits - before;
    double m = 0.0;
    if (e > largestSafePower) {
        // 10^e itself would overflow (a value near the smallest doubles): scale
        // in two steps so that the digits are kept instead of becoming NA.
        const double first = std::pow(10.0, largestSafePower);
        const double rest = std::pow(10.0, e - largestSafePower);
        m = std::floor(d * first * rest + 0.5) / rest / first;
    } else if (e >= 0) {
        const double r = std::pow(10.0, e);
        m = std::floor(d * r + 0.5) / r;
    } else {
        const double r = std::pow(10.0, -e);
        m = std::floor(d / r + 0.5) * r;
    }
    return x > 0 ? m : -m;
}

} // namespace zolvin
