// special_functions.cpp: argument checks, log(1 + x), gamma and beta families, factorials and
// the modified Bessel function K.
#include "numeric/dist/special_functions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// Orders beyond this many would need a work array of hundreds of megabytes; K of
// such an order overflows for every x a workfile can hold.
constexpr double maximumBesselOrders = 1e7;

// Raises 188 with the detail naming the derivative kind as the faulty parameter.
void raiseInvalidDerivativeKind()
{
    setErrorWithCStrings(errInvalidParameter, nullptr, "derivative type");
}

} // namespace

int checkPositiveArgument(double x)
{
    if (isNA(x))
        return 1;
    if (x > 0.0)
        return 0;
    if (!errorPending())
        setErrorCode(errPositiveArgument);
    return 1;
}

int checkNonNegativeArgument(double x, int integerFlag)
{
    if (isNA(x))
        return 1;
    if (x < 0.0) {
        if (!errorPending())
            setErrorCode(errPositiveArgument);
        return 1;
    }
    if (integerFlag != 0 && std::floor(x) != std::ceil(x)) {
        // A fractional count is reported even over an earlier failure.
        forceError(errIntegerArgument, vstring(), vstring());
        return 1;
    }
    return 0;
}

int checkProbabilityArgument(double p)
{
    if (isNA(p))
        return 1;
    if (p >= 0.0 && p <= 1.0)
        return 0;
    if (!errorPending())
        setErrorCode(errProbabilityArgument);
    return 1;
}

double logOnePlus(double x)
{
    if (isNA(x))
        return x;
    if (std::fabs(x) > 0.375)
        return std::log(1.0 + x);
    // ALNREL (DiDonato and Morris, ACM TOMS 18, 1992): a rational function in
    // u = t^2 with t = x / (x + 2), log(1 + x) = 2 atanh(t).
    constexpr double p1 = -1.29418923021993, p2 = 0.405303492862024, p3 = -0.0178874546012214;
    constexpr double q1 = -1.62752256355323, q2 = 0.747811014037616, q3 = -0.0845104217945565;
    const double t = x / (x + 2.0);
    const double u = t * t;
    const double w = (((p3 * u + p2) * u + p1) * u + 1.0) / (((q3 * u + q2) * u + q1) * u + 1.0);
    return 2.0 * t * w;
}

double logGamma(double x)
{
    if (checkPositiveArgument(x))
        return naValue;
    if (x < 2.2250738585072014e-308) // below the smallest normal double Gamma(x) ~ 1/x
        return -std::log(x);
    if (x >= 2.5599833278516383e305)
        return naValue;
    if (x == 1.0 || x == 2.0)
        return 0.0;
    // Lanczos approximation, g = 7, nine coefficients each divided by 1000;
    // coefficient[7] pairs with x, coefficient[0] with x + 7. The offset is added
    // to x in one step: (x + 7) - 7 would lose a small x entirely.
    static constexpr double coefficient[9] = {
        1.6594701874084617e-10, 9.934937113930748e-09, -0.0001385710331296526,
        0.01250734324009056,    -0.1766150291498386,   0.7713234287757674,
        -1.259139216722289,     0.6765203681218835,    0.0009999999999995182,
    };
    double sum = coefficient[8];
    for (int i = 0; i < 8; ++i)
        sum += coefficient[i] / (x + static_cast<double>(7 - i));
    constexpr double logSqrtTwoPi = 0.9189385332046727;
    const double shifted = x + 6.5;
    return std::log(sum) + std::log(1000.0) + logSqrtTwoPi - shifted +
           (x - 0.5) * std::log(shifted);
}

double gammaFunction(double x)
{
    if (errorPending())
        return naValue;
    const double logValue = logGamma(x);
    if (isNA(logValue))
        return naValue;
    const double value = std::exp(logValue);
    return isNA(value) ? naValue : value;
}

double gammaDerivative(double x)
{
    if (errorPending())
        return naValue;
    const double gamma = gammaFunction(x);
    const double psi = digamma(x);
    if (isNA(gamma) || isNA(psi))
        return naValue;
    return gamma * psi;
}

double gammaSecondDerivative(double x)
{
    if (errorPending())
        return naValue;
    const double gamma = gammaFunction(x);
    const double psi = digamma(x);
    const double psiPrime = trigamma(x);
    if (isNA(gamma) || isNA(psi) || isNA(psiPrime))
        return naValue;
    return gamma * (psiPrime + psi * psi);
}

double digamma(double x)
{
    // Recurrence, then the asymptotic series (Abramowitz and Stegun 6.3.5, 6.3.18).
    if (checkPositiveArgument(x))
        return naValue;
    // 1. psi(x) = psi(x + 1) - 1/x up to x >= 10, where the series below
    //    is exact to double precision (the first omitted term, B16/(16 x^16),
    //    is below 5e-17).
    double sum = 0.0;
    while (x < 10.0) {
        sum -= 1.0 / x;
        x += 1.0;
    }
    // 2. ln x - 1/(2x) - sum B_2k / (2k x^2k), k = 1 .. 7.
    const double r2 = 1.0 / (x * x);
    const double series =
        r2 *
        (1.0 / 12 -
         r2 * (1.0 / 120 -
               r2 * (1.0 / 252 - r2 * (1.0 / 240 - r2 * (1.0 / 132 - r2 * (691.0 / 32760 -
                                                                           r2 * (1.0 / 12)))))));
    return sum + (std::log(x) - 0.5 / x - series);
}

double trigamma(double x)
{
    // Recurrence, then the asymptotic series (Abramowitz and Stegun 6.4.6, 6.4.12).
    if (checkPositiveArgument(x))
        return naValue;
    // 1. psi'(x) = psi'(x + 1) + 1/x^2 up to x >= 10 (first omitted term
    //    B16/x^17 below 1e-16 of the result).
    double sum = 0.0;
    while (x < 10.0) {
        sum += 1.0 / (x * x);
        x += 1.0;
    }
    // 2. 1/x + 1/(2x^2) + sum B_2k / x^(2k+1), k = 1 .. 7.
    const double r2 = 1.0 / (x * x);
    const double series =
        r2 *
        (1.0 / 6 -
         r2 * (1.0 / 30 -
               r2 * (1.0 / 42 -
                     r2 * (1.0 / 30 - r2 * (5.0 / 66 - r2 * (691.0 / 2730 - r2 * (7.0 / 6)))))));
    return sum + (1.0 + 0.5 / x + series) / x;
}

double logFactorial(double n)
{
    if (checkNonNegativeArgument(n, 1))
        return naValue;
    if (n == 0.0 || n == 1.0)
        return 0.0;
    return logGamma(n + 1.0);
}

double factorial(double n)
{
    if (checkNonNegativeArgument(n, 1))
        return naValue;
    if (n == 0.0 || n == 1.0)
        return 1.0;
    if (n > 30.0) {
        const double value = std::floor(std::exp(logGamma(n + 1.0)));
        return isNA(value) ? naValue : value;
    }
    double product = 1.0;
    for (double factor = n; factor > 1.0; factor -= 1.0)
        product *= factor;
    return product;
}

double logBinomialCoefficient(double n, double k)
{
    if (checkNonNegativeArgument(n, 1) || checkNonNegativeArgument(k, 1))
        return naValue;
    if (k > n) {
        setErrorCode(errIllegalFunctionCall);
        return naValue;
    }
    if (k == 0.0 || k == n)
        return 0.0;
    if (k == 1.0 || k == n - 1.0)
        return std::log(n);
    return logFactorial(n) - logFactorial(k) - logFactorial(n - k);
}

double binomialCoefficient(double n, double k)
{
    const double logValue = logBinomialCoefficient(n, k);
    if (isNA(logValue))
        return naValue;
    const double value = std::floor(std::exp(logValue) + 0.5);
    return isNA(value) ? naValue : value;
}

double logBeta(double a, double b)
{
    if (errorPending())
        return naValue;
    const double logA = logGamma(a);
    if (isNA(logA))
        return naValue;
    const double logB = logGamma(b);
    if (isNA(logB))
        return naValue;
    const double logSum = logGamma(a + b);
    if (isNA(logSum))
        return naValue;
    return logA + logB - logSum;
}

double betaFunction(double a, double b)
{
    const double logValue = logBeta(a, b);
    if (isNA(logValue) || errorPending())
        return naValue;
    if (logValue < -300.0)
        return 0.0;
    if (logValue > 300.0)
        setErrorCode(errOverflow);
    return std::exp(logValue);
}

double logBetaDerivative(double a, double b, int kind)
{
    if (errorPending())
        return naValue;
    double result = naValue;
    switch (kind) {
    case 1:
        result = digamma(a) - digamma(a + b);
        break;
    case 2:
        result = digamma(b) - digamma(a + b);
        break;
    case 3:
        result = trigamma(a) - trigamma(a + b);
        break;
    case 4:
        result = -trigamma(a + b);
        break;
    case 5:
        result = trigamma(b) - trigamma(a + b);
        break;
    default:
        raiseInvalidDerivativeKind();
        return naValue;
    }
    return isNA(result) ? naValue : result;
}

double betaDerivative(double a, double b, int kind)
{
    if (errorPending())
        return naValue;
    if (kind < 1 || kind > 5) {
        raiseInvalidDerivativeKind();
        return naValue;
    }
    const double beta = betaFunction(a, b);
    if (isNA(beta))
        return naValue;
    double result = naValue;
    switch (kind) {
    case 1:
    case 2:
        result = beta * logBetaDerivative(a, b, kind);
        break;
    case 3: {
        const double g1 = logBetaDerivative(a, b, 1);
        result = beta * (logBetaDerivative(a, b, 3) + g1 * g1);
        break;
    }
    case 4:
        result = beta * (logBetaDerivative(a, b, 4) +
                         logBetaDerivative(a, b, 1) * logBetaDerivative(a, b, 2));
        break;
    case 5: {
        const double g2 = logBetaDerivative(a, b, 2);
        result = beta * (logBetaDerivative(a, b, 5) + g2 * g2);
        break;
    }
    }
    return isNA(result) ? naValue : result;
}

double besselK(double nu, double x, double scaled)
{
    if (errorPending())
        return naValue;
    if (checkNonNegativeArgument(nu, 0) || checkPositiveArgument(x))
        return naValue;
    const double orders = std::floor(nu) + 1.0;
    if (orders > maximumBesselOrders) {
        setErrorCode(errIllegalFunctionCall);
        return naValue;
    }
    const int count = static_cast<int>(orders);
    const double alpha = nu - orders + 1.0;
    std::vector<double> values(static_cast<std::size_t>(count));
    const int computed = besselKSequence(alpha, x, scaled != 0.0 ? 1 : 0, values.data(), count);
    if (errorPending() || computed != count)
        return naValue;
    const double value = values[static_cast<std::size_t>(count - 1)];
    return isNA(value) ? naValue : value;
}

} // namespace zolvin
