// censored_moments.h: the error distributions of the censored regression (normal, logistic,
// extreme value) and their partial moments, the means of e and e^2 below a point.
#pragma once

namespace zolvin {

// Partial moments of a standardized error distribution with density f:
// M1(c) = integral of e f(e) over e < c and M2(c) = integral of e^2 f(e) over
// e < c. An NA argument gives NA; the limits at c = +infinity are the
// distribution's mean and second moment about 0 (the `noRight` values below).

// Normal: M1 = -phi(c), M2 = Phi(c) - c phi(c).
double normalPartialMean(double c);
double normalPartialSecondMoment(double c);

// Logistic: M1 = c F - ln(1 + e^c) (written through F and 1 - F, whichever
// keeps its digits); M2 = c^2 F - 2 c ln(1 + e^c) - 2 Li2(-e^c), which equals
// the incomplete-beta form of its second derivatives in the shapes and tends
// to 2 trigamma(1) = pi^2 / 3.
double logisticPartialMean(double c);
double logisticPartialSecondMoment(double c);

// Extreme value (minimum), F = 1 - exp(-e^c): with P the regularized lower
// incomplete gamma function at (1, e^c), M1 = digamma(1) P + dP/da and M2 =
// (trigamma(1) + digamma(1)^2) P + 2 digamma(1) dP/da + d2P/da2.
double extremeValuePartialMean(double c);
double extremeValuePartialSecondMoment(double c);

// The dilogarithm Li2(x) = -integral of ln(1 - t) / t over 0..x for real x <= 1.
double dilogarithm(double x);

// Euler's constant with its sign: digamma(1), and trigamma(1) = pi^2 / 6.
inline constexpr double digammaOne = -0.57721566490153286061;
inline constexpr double trigammaOne = 1.64493406684822643647;

// The functions of one error distribution of the censored regression, chosen
// by its method code.
struct CensoredDistribution {
    double (*cdf)(double);
    double (*upperTail)(double);
    double (*density)(double);
    double (*densityDerivative)(double);
    double (*densitySecondDerivative)(double);
    double (*logDensitySlope)(double);     // d ln f / de = f'/f
    double (*logDensityCurvature)(double); // -d2 ln f / de2 = (f'/f)^2 - f''/f
    double (*partialMean)(double);
    double (*partialSecondMoment)(double);
    double meanWithoutRight;         // M1 at +infinity
    double secondMomentWithoutRight; // M2 at +infinity
    const char *cdfName;             // the formula function of F: "@CNORM", ...
};

// 27 normal, 28 logistic, 29 extreme value; null for any other code.
const CensoredDistribution *censoredDistribution(int methodCode);

} // namespace zolvin
