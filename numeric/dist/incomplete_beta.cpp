// incomplete_beta.cpp: the regularized incomplete beta function (AS 63), its inverse (AS 109) and
// its derivatives.
#include "numeric/dist/incomplete_beta.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/special_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zolvin {

namespace {

// The three argument checks in parameter order; true when the caller must return NA.
bool failsBetaChecks(double x, double a, double b)
{
    return checkPositiveArgument(a) || checkPositiveArgument(b) || checkProbabilityArgument(x);
}

// The steps of Soper's reduction, qq + cx (a + b) truncated toward zero; clamped so
// that a huge shape cannot overflow the counter.
std::int64_t reductionSteps(double value)
{
    constexpr double largest = 9.0e18;
    return static_cast<std::int64_t>(std::min(value, largest));
}

// Central difference step of first derivatives in a shape parameter.
double firstStep(double value)
{
    return std::max(value, 1e-8) * 1e-8;
}

// Step of the second differences in one shape parameter.
double secondStep(double value)
{
    return 2.0 * std::sqrt(std::max(value, 1e-8) * 1e-8);
}

// Step of the mixed second difference.
double mixedStep(double value)
{
    return std::sqrt(std::max(value, 1e-8) * 1e-8);
}

// The beta density x^(a-1) (1-x)^(b-1) / B(a, b) for 0 < x < 1. When B(a, b) or
// the power product leaves the range of doubles (large shapes), the density is
// formed through logarithms instead of dividing by 0 or losing it to underflow.
double betaDensity(double x, double a, double b)
{
    const double beta = betaFunction(a, b);
    if (isNA(beta))
        return naValue;
    const double product = std::pow(x, a - 1.0) * std::pow(1.0 - x, b - 1.0);
    if (beta != 0.0 && product != 0.0 && !isNA(product))
        return product / beta;
    return std::exp((a - 1.0) * std::log(x) + (b - 1.0) * logOnePlus(-x) - logBeta(a, b));
}

// The numerically differentiated kinds 2, 3, 7, 8 and 9.
double numericBetaDerivative(double x, double a, double b, int kind)
{
    switch (kind) {
    case 2: {
        const double h = firstStep(a);
        return (incompleteBeta(x, a + h, b) - incompleteBeta(x, a - h, b)) / (2.0 * h);
    }
    case 3: {
        const double h = firstStep(b);
        return (incompleteBeta(x, a, b + h) - incompleteBeta(x, a, b - h)) / (2.0 * h);
    }
    case 7: {
        const double k = secondStep(a);
        const double centre = incompleteBeta(x, a, b);
        return ((incompleteBeta(x, a + k, b) - centre) / k -
                (centre - incompleteBeta(x, a - k, b)) / k) /
               k;
    }
    case 9: {
        const double k = secondStep(b);
        const double centre = incompleteBeta(x, a, b);
        return ((incompleteBeta(x, a, b + k) - centre) / k -
                (centre - incompleteBeta(x, a, b - k)) / k) /
               k;
    }
    case 8: {
        const double ha = mixedStep(a), hb = mixedStep(b);
        const double upper =
            (incompleteBeta(x, a + ha, b + hb) - incompleteBeta(x, a + ha, b - hb)) / (2.0 * hb);
        const double lower =
            (incompleteBeta(x, a - ha, b + hb) - incompleteBeta(x, a - ha, b - hb)) / (2.0 * hb);
        return (upper - lower) / (2.0 * ha);
    }
    default:
        return naValue;
    }
}

} // namespace

double incompleteBeta(double x, double a, double b)
{
    // AS 63 (K. L. Majumder and G. P. Bhattacharjee, Applied Statistics 22, 1973).
    if (failsBetaChecks(x, a, b))
        return naValue;
    if (x == 0.0 || x == 1.0)
        return x;
    // 1. Work in the tail where the series converges fast.
    double psq = a + b;
    double cx = 1.0 - x;
    double xx = x, pp = a, qq = b;
    const bool swapped = a < psq * x;
    if (swapped) {
        xx = cx;
        cx = x;
        pp = b;
        qq = a;
    }
    // 2. Soper's reduction: terms in xx/cx while ns counts down, then in xx.
    double term = 1.0, ai = 1.0, sum = 1.0;
    std::int64_t ns = reductionSteps(qq + cx * psq);
    double rx = ns == 0 ? xx : xx / cx;
    double temp = qq - ai;
    for (;;) {
        term = term * temp * rx / (pp + ai);
        sum += term;
        if (isNA(sum))
            return naValue;
        const double size = std::fabs(term);
        if (size <= 1e-17 && size <= 1e-17 * sum)
            break;
        ai += 1.0;
        --ns;
        if (ns >= 0) {
            temp = qq - ai;
            if (ns == 0)
                rx = xx;
        } else {
            temp = psq;
            psq += 1.0;
        }
    }
    // 3. Front factor xx^pp cx^(qq-1) / (pp B(a, b)).
    const double beta = logBeta(a, b);
    if (isNA(beta) || errorPending())
        return naValue;
    const double value = sum * std::exp(pp * std::log(xx) + (qq - 1.0) * std::log(cx) - beta) / pp;
    if (isNA(value))
        return naValue;
    return swapped ? 1.0 - value : value;
}

double inverseIncompleteBeta(double p, double a, double b)
{
    // AS 109 (G. W. Cran, K. J. Martin and G. E. Thomas, Applied Statistics 26,
    // 1977) with the accuracy rule of AS R83 (K. J. Berry, P. W. Mielke and
    // G. W. Cran, Applied Statistics 39, 1990).
    if (failsBetaChecks(p, a, b))
        return naValue;
    if (p == 0.0 || p == 1.0)
        return p;
    constexpr double fpu = 1e-308;
    // 1. Work in the lower tail.
    const bool swapped = p > 0.5;
    const double alpha = swapped ? 1.0 - p : p;
    const double pp = swapped ? b : a;
    const double qq = swapped ? a : b;

    // 2. Starting value: a normal deviate (Abramowitz and Stegun 26.2.22) mapped
    // through the approximations of Carter (pp, qq > 1) or of the chi-square.
    double r = std::sqrt(-2.0 * std::log(alpha));
    const double y0 = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
    const double beta = logBeta(a, b);
    if (isNA(beta) || errorPending())
        return naValue;
    double x = 0.0;
    if (pp > 1.0 && qq > 1.0) {
        r = (y0 * y0 - 3.0) / 6.0;
        const double s = 1.0 / (pp + pp - 1.0);
        const double t = 1.0 / (qq + qq - 1.0);
        const double h = 2.0 / (s + t);
        const double w = y0 * std::sqrt(h + r) / h - (t - s) * (r + 5.0 / 6.0 - 2.0 / (3.0 * h));
        x = pp / (pp + qq * std::exp(w + w));
    } else {
        r = qq + qq;
        double t = 1.0 / (9.0 * qq);
        t = r * std::pow(1.0 - t + y0 * std::sqrt(t), 3);
        if (isNA(t))
            return naValue;
        if (t <= 0.0) {
            x = 1.0 - std::exp((std::log((1.0 - alpha) * qq) + beta) / qq);
        } else {
            t = (4.0 * pp + r - 2.0) / t;
            if (isNA(t))
                return naValue;
            x = t > 1.0 ? 1.0 - 2.0 / (t + 1.0) : std::exp((std::log(alpha * pp) + beta) / pp);
        }
    }
    if (isNA(x))
        return naValue;
    x = std::clamp(x, 1e-8, 0.99999999);

    // 3. Accuracy goal of AS R83, finer for small pp and alpha.
    const int iex =
        static_cast<int>(std::max(-5.0 / (pp * pp) - 1.0 / (alpha * alpha) - 13.0, -308.0));
    const double acu = std::pow(10.0, iex);

    // 4. Newton steps on I_x - alpha, shortened by thirds while they overshoot
    // the last step or leave [0, 1].
    double yprev = 0.0, sq = 1.0, prev = 1.0;
    while (!errorPending()) {
        double y = incompleteBeta(x, pp, qq);
        if (isNA(y) || errorPending())
            return naValue;
        y = (y - alpha) * std::exp(beta + (1.0 - pp) * std::log(x) + (1.0 - qq) * logOnePlus(-x));
        if (isNA(y))
            return naValue;
        if (y * yprev <= 0.0)
            prev = std::max(sq, fpu);
        double g = 1.0;
        for (;;) {
            const double adj = g * y;
            sq = adj * adj;
            if (sq < prev) {
                const double tx = x - adj;
                if (tx >= 0.0 && tx <= 1.0) {
                    if (prev <= acu || y * y <= acu)
                        return swapped ? 1.0 - x : x;
                    if (tx != 0.0 && tx != 1.0) {
                        if (tx == x)
                            return swapped ? 1.0 - x : x;
                        x = tx;
                        yprev = y;
                        break;
                    }
                }
            }
            g /= 3.0;
        }
    }
    return naValue;
}

double incompleteBetaDerivative(double x, double a, double b, int kind)
{
    if (failsBetaChecks(x, a, b))
        return naValue;
    if (x == 0.0 || x == 1.0)
        return 0.0;
    double result = naValue;
    switch (kind) {
    case 1:
        result = betaDensity(x, a, b);
        break;
    case 4:
        result = ((a - 1.0) / x - (b - 1.0) / (1.0 - x)) * betaDensity(x, a, b);
        break;
    case 5:
        result = betaDensity(x, a, b) * (std::log(x) - logBetaDerivative(a, b, 1));
        break;
    case 6:
        result = betaDensity(x, a, b) * (logOnePlus(-x) - logBetaDerivative(a, b, 2));
        break;
    case 2:
    case 3:
    case 7:
    case 8:
    case 9:
        result = numericBetaDerivative(x, a, b, kind);
        break;
    default:
        setErrorWithCStrings(errInvalidParameter, nullptr, "derivative type");
        return naValue;
    }
    if (errorPending() || isNA(result))
        return naValue;
    return result;
}

} // namespace zolvin
