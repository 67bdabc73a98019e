// large_shape.cpp: Stirling's remainder and the front factors of the incomplete gamma and beta
// functions, formed so that large shapes keep their digits (after DiDonato and Morris, ACM
// Algorithm 708, functions BCORR, RLOG1, BETALN and BRCOMP).
#include "numeric/dist/large_shape_internal.h"

#include "numeric/dist/special_functions.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

constexpr double logSqrtTwoPi = 0.91893853320467274178;

} // namespace

double logGammaRatio(double a, double b)
{
    const double w = std::log1p(a / b);
    return -a * std::log(b) - ((a + b - 0.5) * w - a) + stirlingRemainder(b) -
           stirlingRemainder(a + b);
}

double stirlingRemainder(double z)
{
    // Abramowitz and Stegun 6.1.41: 1/(12z) - 1/(360z^3) + ... - 3617/(122400z^15).
    const double r = 1.0 / (z * z);
    return (1.0 / 12.0 -
            r * (1.0 / 360.0 - r * (1.0 / 1260.0 -
                                    r * (1.0 / 1680.0 -
                                         r * (1.0 / 1188.0 -
                                              r * (691.0 / 360360.0 -
                                                   r * (1.0 / 156.0 - r * 3617.0 / 122400.0))))))) /
           z;
}

double logOnePlusRemainder(double e)
{
    if (std::fabs(e) > 0.5)
        return e - std::log1p(e);
    // log(1 + e) = 2 atanh(t) with t = e / (2 + e), so e - log(1 + e) =
    // e^2 / (2 + e) - 2 (t^3/3 + t^5/5 + ...), every term of one sign.
    const double t = e / (2.0 + e);
    const double t2 = t * t;
    double power = t * t2;
    double sum = 0.0;
    for (int k = 3; k < 121; k += 2) {
        const double term = power / k;
        sum += term;
        if (std::fabs(term) <= 1e-17 * std::fabs(sum))
            break;
        power *= t2;
    }
    return e * e / (2.0 + e) - 2.0 * sum;
}

double logBetaOfShapes(double a, double b)
{
    const double small = std::min(a, b);
    const double large = std::max(a, b);
    if (large < 8.0)
        return logGamma(small) + logGamma(large) - logGamma(small + large);
    if (small < 8.0)
        return logGamma(small) + logGammaRatio(small, large);
    // Both large: Stirling's formula in each, written in h = small / large.
    const double h = small / large;
    const double c = h / (1.0 + h);
    const double correction =
        stirlingRemainder(small) + stirlingRemainder(large) - stirlingRemainder(small + large);
    return -0.5 * std::log(large) + logSqrtTwoPi + correction +
           ((small - 0.5) * std::log(c) - large * std::log1p(h));
}

double logGammaFrontFactor(double a, double x)
{
    if (a < 8.0)
        return a * std::log(x) - x - logGamma(a);
    // a log x - x - log Gamma(a) = -a (e - log(1 + e)) + log sqrt(a / (2 pi))
    // - stirlingRemainder(a), e = (x - a)/a.
    const double e = (x - a) / a;
    const double remainder = std::fabs(e) > 0.5 ? e - std::log(x / a) : logOnePlusRemainder(e);
    return -a * remainder + 0.5 * std::log(a) - logSqrtTwoPi - stirlingRemainder(a);
}

double betaMeanOffset(double x, double y, double a, double b)
{
    // Formed from the smaller of x and y with the sum a + b and its product
    // carried exactly: a rounded product would put an error of the order of
    // (a + b) 1e-16 into lambda.
    const double sum = a + b;
    const double bPart = sum - a;
    const double sumError = (a - (sum - bPart)) + (b - bPart);
    return x <= y ? std::fma(-sum, x, a) - sumError * x : std::fma(sum, y, -b) + sumError * y;
}

double logBetaFrontFactor(double x, double y, double a, double b)
{
    if (std::min(a, b) < 8.0) {
        const double logX = x <= 0.5 ? std::log(x) : std::log1p(-y);
        const double logY = y <= 0.5 ? std::log(y) : std::log1p(-x);
        return a * logX + b * logY - logBetaOfShapes(a, b);
    }
    // x^a y^b around the mode-like point x0 = a/(a + b): with lambda = a - (a +
    // b) x, x/x0 = 1 - lambda/a and y/y0 = 1 + lambda/b, and a log(x/x0) + b
    // log(y/y0) = -(a r(-lambda/a) + b r(lambda/b)) with r(e) = e - log(1 + e).
    const double lambda = betaMeanOffset(x, y, a, b);
    double x0, y0;
    if (a <= b) {
        const double h = a / b;
        x0 = h / (1.0 + h);
        y0 = 1.0 / (1.0 + h);
    } else {
        const double h = b / a;
        x0 = 1.0 / (1.0 + h);
        y0 = h / (1.0 + h);
    }
    double e = -lambda / a;
    const double u = std::fabs(e) > 0.6 ? e - std::log(x / x0) : logOnePlusRemainder(e);
    e = lambda / b;
    const double v = std::fabs(e) > 0.6 ? e - std::log(y / y0) : logOnePlusRemainder(e);
    const double correction =
        stirlingRemainder(a) + stirlingRemainder(b) - stirlingRemainder(a + b);
    return -(a * u + b * v) - logSqrtTwoPi + 0.5 * std::log(b * x0) - correction;
}

} // namespace zolvin
