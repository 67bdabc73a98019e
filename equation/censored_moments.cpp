// censored_moments.cpp: the partial moments of the censored regression's error distributions.
#include "equation/censored_moments.h"

#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/incomplete_gamma.h"

#include <cmath>
#include <numbers>

namespace zolvin {
namespace {

constexpr double piSquaredOverSix = std::numbers::pi * std::numbers::pi / 6.0;
// Above this e^c overflows: the moments are those without a right point.
constexpr double largestExponent = 700.0;

// Li2(x) = sum of x^k / k^2 for 0 <= x <= 0.5, where the terms fall at least
// by half each.
double dilogarithmSeries(double x)
{
    double sum = 0.0;
    double power = x;
    for (int k = 1; k < 200; ++k) {
        const double term = power / (static_cast<double>(k) * k);
        sum += term;
        if (term <= 1e-18 * sum)
            break;
        power *= x;
    }
    return sum;
}

// The slope and curvature of each log density, without the density itself:
// normal -e and 1; logistic 1 - 2F and 2 F (1 - F); extreme value 1 - e^e and e^e.
double normalLogDensitySlope(double e)
{
    return -e;
}
double normalLogDensityCurvature(double)
{
    return 1.0;
}
double logisticLogDensitySlope(double e)
{
    return 1.0 - 2.0 * logisticCdf(e);
}
double logisticLogDensityCurvature(double e)
{
    return 2.0 * logisticDensity(e);
}
double extremeValueLogDensitySlope(double e)
{
    return 1.0 - std::exp(e);
}
double extremeValueLogDensityCurvature(double e)
{
    return std::exp(e);
}

} // namespace

double dilogarithm(double x)
{
    if (isNA(x) || x > 1.0)
        return naValue;
    if (x == 1.0)
        return piSquaredOverSix;
    // Each transformation lands in the series' interval [0, 0.5]:
    // reflection for (0.5, 1), Landen's identity for [-1, 0), inversion below -1.
    if (x > 0.5)
        return piSquaredOverSix - std::log(x) * std::log1p(-x) - dilogarithmSeries(1.0 - x);
    if (x >= 0.0)
        return dilogarithmSeries(x);
    if (x >= -1.0) {
        const double log1mx = std::log1p(-x);
        return -dilogarithmSeries(x / (x - 1.0)) - 0.5 * log1mx * log1mx;
    }
    const double logMinusX = std::log(-x);
    return -piSquaredOverSix - 0.5 * logMinusX * logMinusX - dilogarithm(1.0 / x);
}

double normalPartialMean(double c)
{
    if (isNA(c))
        return naValue;
    return -normalDensity(c);
}

double normalPartialSecondMoment(double c)
{
    if (isNA(c))
        return naValue;
    const double density = normalDensity(c);
    return normalCdf(c) - (density == 0.0 ? 0.0 : c * density);
}

double logisticPartialMean(double c)
{
    if (isNA(c))
        return naValue;
    // c F - ln(1 + e^c): below 0 ln(1 + e^c) = -ln(1 - F), above it c - ln F.
    if (c <= 0.0)
        return c * logisticCdf(c) - std::log1p(std::exp(c));
    return -std::log1p(std::exp(-c)) - c * logisticUpperTail(c);
}

double logisticPartialSecondMoment(double c)
{
    if (isNA(c))
        return naValue;
    // From c^2 F - 2 c ln(1 + e^c) - 2 Li2(-e^c) with Li2(-x) rewritten by
    // Landen's identity (x <= 1) or by inversion and Landen (x > 1), so that
    // no two large terms cancel: with L = ln(1 + e^-|c|),
    // c <= 0: c^2 F - 2 c L + L^2 + 2 Li2(F);
    // c > 0:  pi^2/3 - c^2 S - 2 c L - L^2 - 2 Li2(S).
    if (c <= 0.0) {
        const double logTerm = std::log1p(std::exp(c));
        return c * c * logisticCdf(c) - 2.0 * c * logTerm + logTerm * logTerm +
               2.0 * dilogarithm(logisticCdf(c));
    }
    const double logTerm = std::log1p(std::exp(-c));
    const double upper = logisticUpperTail(c);
    return 2.0 * piSquaredOverSix - c * c * upper - 2.0 * c * logTerm - logTerm * logTerm -
           2.0 * dilogarithm(upper);
}

double extremeValuePartialMean(double c)
{
    if (isNA(c))
        return naValue;
    if (c > largestExponent)
        return digammaOne;
    const double x = std::exp(c);
    return digammaOne * extremeValueCdf(c) + incompleteGammaDerivative(1.0, x, 2);
}

double extremeValuePartialSecondMoment(double c)
{
    if (isNA(c))
        return naValue;
    if (c > largestExponent)
        return trigammaOne + digammaOne * digammaOne;
    const double x = std::exp(c);
    return (trigammaOne + digammaOne * digammaOne) * extremeValueCdf(c) +
           2.0 * digammaOne * incompleteGammaDerivative(1.0, x, 2) +
           incompleteGammaDerivative(1.0, x, 5);
}

const CensoredDistribution *censoredDistribution(int methodCode)
{
    static const CensoredDistribution normal = {normalCdf,
                                                normalUpperTail,
                                                normalDensity,
                                                normalDensityDerivative,
                                                normalDensitySecondDerivative,
                                                normalLogDensitySlope,
                                                normalLogDensityCurvature,
                                                normalPartialMean,
                                                normalPartialSecondMoment,
                                                0.0,
                                                1.0,
                                                "@CNORM"};
    static const CensoredDistribution logistic = {logisticCdf,
                                                  logisticUpperTail,
                                                  logisticDensity,
                                                  logisticDensityDerivative,
                                                  logisticDensitySecondDerivative,
                                                  logisticLogDensitySlope,
                                                  logisticLogDensityCurvature,
                                                  logisticPartialMean,
                                                  logisticPartialSecondMoment,
                                                  0.0,
                                                  2.0 * piSquaredOverSix,
                                                  "@CLOGISTIC"};
    static const CensoredDistribution extreme = {extremeValueCdf,
                                                 extremeValueUpperTail,
                                                 extremeValueDensity,
                                                 extremeValueDensityDerivative,
                                                 extremeValueDensitySecondDerivative,
                                                 extremeValueLogDensitySlope,
                                                 extremeValueLogDensityCurvature,
                                                 extremeValuePartialMean,
                                                 extremeValuePartialSecondMoment,
                                                 digammaOne,
                                                 trigammaOne + digammaOne * digammaOne,
                                                 "@CEXTREME"};
    switch (methodCode) {
    case 27:
        return &normal;
    case 28:
        return &logistic;
    case 29:
        return &extreme;
    default:
        return nullptr;
    }
}

} // namespace zolvin
