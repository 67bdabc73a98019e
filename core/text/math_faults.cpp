// math_faults.cpp: checked math functions and the floating-point flag test.
#include "core/text/math_faults.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace zolvin {

namespace {

// Runs the standard math functions behind range tests, so that a bad argument ends as NA and a
// pending error. Each checked function first answers NA for NA, then tests its range, and hands a
// fault to reportMathFault, which picks the error from the function's name and arguments. Overflow
// in pow and exp is judged from the result. checkFloatingPointFlags reaches the same error state
// from the sticky flags instead of an argument.
enum class MathFaultKind { domain, overflow };

// The command language's name for a math function.
const char* languageName(const char* name)
{
    if (std::strcmp(name, "pow") == 0)
        return "^";
    if (std::strcmp(name, "sqrt") == 0)
        return "SQR";
    if (std::strcmp(name, "asin") == 0)
        return "ARCSIN";
    if (std::strcmp(name, "acos") == 0)
        return "ARCCOS";
    if (std::strcmp(name, "atan") == 0)
        return "ARCTAN";
    return nullptr;
}

// Sets the error for a fault of the named function with first argument x and
// second argument y; answers NA.
double reportMathFault(MathFaultKind kind, const char* name, double x, double y)
{
    if (errorPending())
        return naValue;
    if (kind == MathFaultKind::overflow) {
        setErrorCode(errOverflow);
        return naValue;
    }
    // The whole name must match: log10 of 0 passes by here and ends at the general range error
    // with subject LOG10.
    if (x <= 0 && std::strcmp(name, "log") == 0) {
        setErrorCode(errLogNonPositive);
        return naValue;
    }
    if (x <= 0 && std::strcmp(name, "sqrt") == 0) {
        setErrorCode(errSqrtNegative);
        return naValue;
    }
    // Two faults of pow arrive here: (-8)^0.5 stops at this test, while 0^-1 has a whole power and
    // goes on to the range error with subject ^.
    if (x <= 0 && std::strcmp(name, "pow") == 0 && std::floor(y) != y) {
        setErrorCode(errNegativePower);
        return naValue;
    }
    vstring subject;
    if (const char* shown = languageName(name))
        subject = shown;
    else
        subject.assignUpperCase(name);
    setErrorWithText(errFunctionRange, subject, vstring());
    return naValue;
}

} // namespace

double checkedLog(double x)
{
    // This test must come first: a NaN fails every comparison and would slip past the range test
    // below.
    if (isNA(x))
        return naValue;
    if (x <= 0)
        return reportMathFault(MathFaultKind::domain, "log", x, 0);
    return std::log(x);
}

double checkedLog10(double x)
{
    if (isNA(x))
        return naValue;
    if (x <= 0)
        return reportMathFault(MathFaultKind::domain, "log10", x, 0);
    return std::log10(x);
}

double checkedSqrt(double x)
{
    if (isNA(x))
        return naValue;
    if (x < 0)
        return reportMathFault(MathFaultKind::domain, "sqrt", x, 0);
    return std::sqrt(x);
}

double checkedPow(double x, double y)
{
    if (isNA(x) || isNA(y))
        return naValue;
    if (x < 0 && std::floor(y) != y)
        return reportMathFault(MathFaultKind::domain, "pow", x, y);
    if (x == 0 && y < 0)
        return reportMathFault(MathFaultKind::domain, "pow", x, y);
    // What is left is a positive base, a negative base with a whole power, or 0 with a power >= 0,
    // so a non-finite result means overflow, as for 2^1024.
    const double result = std::pow(x, y);
    if (!std::isfinite(result))
        return reportMathFault(MathFaultKind::overflow, "pow", x, y);
    return result;
}

double checkedAsin(double x)
{
    if (isNA(x))
        return naValue;
    if (x < -1 || x > 1)
        return reportMathFault(MathFaultKind::domain, "asin", x, 0);
    return std::asin(x);
}

double checkedAcos(double x)
{
    if (isNA(x))
        return naValue;
    if (x < -1 || x > 1)
        return reportMathFault(MathFaultKind::domain, "acos", x, 0);
    return std::acos(x);
}

double checkedExp(double x)
{
    if (isNA(x))
        return naValue;
    const double result = std::exp(x);
    if (!std::isfinite(result))
        return reportMathFault(MathFaultKind::overflow, "exp", x, 0);
    return result;  // an underflow gives 0 already
}

int checkFloatingPointFlags()
{
    // Read before the clear below, which also drops underflow and inexact.
    const int raised = std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    // One error is chosen when several flags are up: division by zero, then invalid, then
    // overflow.
    if (raised & FE_DIVBYZERO)
        setErrorCode(errDivisionByZero);
    else if (raised & FE_INVALID)
        setErrorCode(errInvalidOperation);
    else if (raised & FE_OVERFLOW)
        setErrorCode(errOverflow);
    // With no flag raised this still answers an error set earlier.
    return errorCode();
}

} // namespace zolvin
