// incomplete_beta.cpp: the regularized incomplete beta function (AS 63), its inverse (AS 109) and
// its derivatives.
#include "numeric/dist/incomplete_beta.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/large_shape_internal.h"
#include "numeric/dist/special_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zolvin {

namespace {

// log(tail/target): the logarithm of the quotient near the root, where the
// difference of the two logarithms would keep only their absolute rounding
// (an ulp of log 1e-12 is 3.5e-15, which a small shape magnifies in the
// quantile), the difference where the quotient leaves the doubles.
double betaLogRatio(double tail, double target, double logTarget)
{
    const double ratio = tail / target;
    return ratio > 1e-300 && ratio < 1e300 ? std::log(ratio) : std::log(tail) - logTarget;
}

// The three argument checks in parameter order; true when the caller must return NA.
bool failsBetaChecks(double x, double a, double b)
{
    return checkPositiveArgument(a) || checkPositiveArgument(b) || checkProbabilityArgument(x);
}

// The series near an end is used while (a + b) min(x, y) stays below this: its
// terms rise for about that many steps before they fall.
constexpr double seriesReach = 1e5;

// log sum_{n >= 0} (a + b)_n / (a + 1)_n x^n, the hypergeometric series of
// I_x(a, b) (Abramowitz and Stegun 26.5.23: I_x(a, b) = x^a y^b / (a B(a, b))
// times the sum), all of whose terms are positive; the sum is rescaled as it
// grows (it is about e^((a + b) x)). NA when it has not settled in 2
// seriesReach + 10,000 terms.
double logBetaSeries(double x, double a, double b)
{
    constexpr double rescale = 1e200;
    const double limit = 2.0 * seriesReach + 10000.0;
    double term = 1.0;
    double sum = 1.0;
    double logScale = 0.0;
    for (double n = 0.0; n < limit; n += 1.0) {
        term *= x * (a + b + n) / (a + 1.0 + n);
        sum += term;
        if (term <= 1e-17 * sum)
            return logScale + std::log(sum);
        if (sum > rescale) {
            sum /= rescale;
            term /= rescale;
            logScale += std::log(rescale);
        }
    }
    return naValue;
}

// The largest smaller shape the continued fraction is trusted with.
constexpr double largestFractionShape = 1e10;

// Steps allowed to the continued fraction: it needs about the square root of the
// larger shape near the mean, far fewer in the tails.
double fractionStepLimit(double a, double b)
{
    return std::min(1000.0 + 40.0 * std::sqrt(std::max(a, b)), 5e6);
}

// The continued fraction of I_x(a, b) (Abramowitz and Stegun 26.5.8) by the
// modified Lentz method (Numerical Recipes, section 6.4, betacf): I_x(a, b) =
// x^a y^b / (a B(a, b)) times the result. Converges fast for x < (a + 1)/(a +
// b + 2). NA when it has not settled in fractionStepLimit steps.
double betaContinuedFraction(double x, double y, double a, double b)
{
    constexpr double tiny = 1e-300;
    constexpr double tolerance = 1e-16;
    const double limit = fractionStepLimit(a, b);
    // 1 - (a + b) x/(a + 1), written in y = 1 - x when x is near 1, where the
    // difference would cancel.
    double d = x <= 0.5 ? 1.0 - (a + b) * x / (a + 1.0) : (1.0 - b + (a + b) * y) / (a + 1.0);
    if (std::fabs(d) < tiny)
        d = tiny;
    d = 1.0 / d;
    double c = 1.0;
    double h = d;
    for (double m = 1.0; m <= limit; m += 1.0) {
        const double m2 = m + m;
        // Even step: m (b - m) x / ((a + 2m - 1)(a + 2m)).
        double aa = m * (b - m) * x / ((a - 1.0 + m2) * (a + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        h *= d * c;
        // Odd step: -(a + m)(a + b + m) x / ((a + 2m)(a + 2m + 1)).
        aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + 1.0 + m2));
        d = 1.0 + aa * d;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = 1.0 + aa / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        const double change = d * c;
        h *= change;
        if (std::fabs(change - 1.0) <= tolerance)
            return h;
    }
    return naValue;
}

// I_x(a, b) for a >= 15 and b <= 1, x near 1: the asymptotic expansion of
// DiDonato and Morris (ACM Algorithm 708, BGRAT) in the incomplete gamma
// function Q(b, z), z = -(a + (b - 1)/2) log x, whose terms fall like powers
// of 1/a. Where the continued fraction in x would cancel in its odd steps (x
// near 1 with a large), this keeps the tail's digits. NA when it does not
// settle in 30 terms.
double largeShapeExpansion(double x, double y, double a, double b)
{
    constexpr int terms = 30;
    const double bm1 = b - 1.0;
    const double nu = a + 0.5 * bm1;
    const double logX = y > 0.375 ? std::log(x) : std::log1p(-y);
    const double z = -nu * logX;
    if (!(b * z > 0.0))
        return naValue;
    // u = z^b e^-z / Gamma(b) times Gamma(a + b) / (Gamma(a) nu^b), factored
    // out of the sum.
    const double logU = logGammaFrontFactor(b, z) - (logGammaRatio(b, a) + b * std::log(nu));
    const double qOverR = upperGammaOverFront(b, z);
    if (isNA(qOverR) || isNA(logU))
        return naValue;
    const double v = 0.25 / (nu * nu);
    const double t2 = 0.25 * logX * logX;
    double c[terms], d[terms];
    double j = qOverR;
    double sum = j;
    double t = 1.0, cn = 1.0, n2 = 0.0;
    for (int n = 1; n <= terms; ++n) {
        const double bp2n = b + n2;
        j = (bp2n * (bp2n + 1.0) * j + (z + bp2n + 1.0) * t) * v;
        n2 += 2.0;
        t *= t2;
        cn /= n2 * (n2 + 1.0);
        c[n - 1] = cn;
        double s = 0.0;
        double coefficient = b - n;
        for (int i = 1; i < n; ++i) {
            s += coefficient * c[i - 1] * d[n - 1 - i];
            coefficient += b;
        }
        d[n - 1] = bm1 * cn + s / n;
        const double dj = d[n - 1] * j;
        sum += dj;
        if (!(sum > 0.0))
            return naValue;
        if (std::fabs(dj) <= 1e-16 * sum)
            return std::exp(logU + std::log(sum));
    }
    return naValue;
}

// The shape b up to which the tail near x = 1 of a large shape a is taken
// from the expansion, after stepping b down to (0, 1].
constexpr double largestExpansionStep = 15.0;

// I_x(a, b) for a >= 100, b <= largestExpansionStep and x > 1/2: b is
// stepped down to b0 in (0, 1] by I_x(a, c + 1) = I_x(a, c) + x^a y^c / (c
// B(a, c)) (positive terms, TOMS 708's BUP), and I_x(a, b0) comes from the
// expansion. NA when the expansion does not settle.
double largeShapeTail(double x, double y, double a, double b)
{
    double steps = std::floor(b);
    double b0 = b - steps;
    if (b0 == 0.0) {
        steps -= 1.0;
        b0 = 1.0;
    }
    const double base = largeShapeExpansion(x, y, a, b0);
    if (isNA(base))
        return naValue;
    double sum = 0.0;
    if (steps > 0.0) {
        double term = std::exp(logBetaFrontFactor(x, y, a, b0)) / b0;
        for (double k = 0.0; k < steps; k += 1.0) {
            sum += term;
            term *= y * (a + b0 + k) / (b0 + k + 1.0);
        }
    }
    return base + sum;
}

// The smaller shape from which the tail near the mean is taken from the
// expansion for two large shapes rather than the continued fraction.
constexpr double smallestExpansionShape = 100.0;

// The offset from the mean, as a share of the smaller shape, up to which the
// expansion for two large shapes is used; beyond it the continued fraction
// settles in few steps.
constexpr double expansionReach = 0.03;

// I_x(a, b) for a, b >= smallestExpansionShape and x at or below the mean,
// lambda = a - (a + b) x >= 0: Temme's uniform asymptotic expansion for two
// large shapes in the form of DiDonato and Morris (ACM Algorithm 708, BASYM).
// With f = a r(-lambda/a) + b r(lambda/b), r(e) = e - log(1 + e), the leading
// term is erfc(sqrt f)/2 and the others fall like powers of 1/sqrt(min(a,
// b)) times powers of sqrt f; the sum is taken with the common factor e^-f
// and Stirling's remainders outside it. Stops after 20 terms; NA when the
// result is not a positive number.
double twoLargeShapesExpansion(double a, double b, double lambda)
{
    constexpr int terms = 20;
    constexpr double twoOverSqrtPi = 1.1283791670955126; // e0
    constexpr double e1 = 0.35355339059327376;           // 2^(-3/2)
    const double f = a * logOnePlusRemainder(-lambda / a) + b * logOnePlusRemainder(lambda / b);
    if (!(f >= 0.0))
        return naValue;
    // Past this the tail is below the smallest double.
    if (f > 800.0)
        return 0.0;
    const double z0 = std::sqrt(f);
    const double z = 0.5 * (z0 / e1);
    const double z2 = f + f;
    double h, r0, r1, w0;
    if (a < b) {
        h = a / b;
        r0 = 1.0 / (1.0 + h);
        r1 = (b - a) / b;
        w0 = 1.0 / std::sqrt(a * (1.0 + h));
    } else {
        h = b / a;
        r0 = 1.0 / (1.0 + h);
        r1 = (b - a) / a;
        w0 = 1.0 / std::sqrt(b * (1.0 + h));
    }
    double a0[terms + 1], b0[terms + 1], c[terms + 1], d[terms + 1];
    a0[0] = (2.0 / 3.0) * r1;
    c[0] = -0.5 * a0[0];
    d[0] = -c[0];
    // j0 = e^f erfc(sqrt f) / (2 e0), without forming e^-f.
    double j0 = f > 0.0 ? 0.5 / twoOverSqrtPi * upperGammaOverFront(0.5, f) * z0 /
                              std::sqrt(3.14159265358979323846)
                        : 0.5 / twoOverSqrtPi;
    if (isNA(j0))
        return naValue;
    double j1 = e1;
    double sum = j0 + d[0] * w0 * j1;
    double s = 1.0;
    const double h2 = h * h;
    double hn = 1.0;
    double w = w0;
    double znm1 = z;
    double zn = z2;
    for (int n = 2; n <= terms; n += 2) {
        hn *= h2;
        a0[n - 1] = 2.0 * r0 * (1.0 + h * hn) / (n + 2.0);
        s += hn;
        a0[n] = 2.0 * r1 * s / (n + 3.0);
        for (int i = n; i <= n + 1; ++i) {
            const double r = -0.5 * (i + 1.0);
            b0[0] = r * a0[0];
            for (int m = 2; m <= i; ++m) {
                double bsum = 0.0;
                for (int j = 1; j < m; ++j)
                    bsum += (j * r - (m - j)) * a0[j - 1] * b0[m - j - 1];
                b0[m - 1] = r * a0[m - 1] + bsum / m;
            }
            c[i - 1] = b0[i - 1] / (i + 1.0);
            double dsum = 0.0;
            for (int j = 1; j < i; ++j)
                dsum += d[i - j - 1] * c[j - 1];
            d[i - 1] = -(dsum + c[i - 1]);
        }
        j0 = e1 * znm1 + (n - 1.0) * j0;
        j1 = e1 * zn + n * j1;
        znm1 *= z2;
        zn *= z2;
        w *= w0;
        const double t0 = d[n - 1] * w * j0;
        w *= w0;
        const double t1 = d[n] * w * j1;
        sum += t0 + t1;
        if (std::fabs(t0) + std::fabs(t1) <= 1e-17 * sum)
            break;
    }
    if (!(sum > 0.0))
        return naValue;
    const double correction =
        stirlingRemainder(a) + stirlingRemainder(b) - stirlingRemainder(a + b);
    return std::exp(-f - correction + std::log(twoOverSqrtPi * sum));
}

// AS 109's start for I_x(pp, qq) = alpha, alpha <= 1/2 (G. W. Cran, K. J. Martin
// and G. E. Thomas, Applied Statistics 26, 1977): a normal deviate
// (Abramowitz and Stegun 26.2.22) mapped through Carter's approximation (pp,
// qq > 1) or that of the chi-square. logB = log B(pp, qq). May be NA.
double inverseBetaStart(double alpha, double pp, double qq, double logB)
{
    double r = std::sqrt(-2.0 * std::log(alpha));
    const double y0 = r - (2.30753 + 0.27061 * r) / (1.0 + (0.99229 + 0.04481 * r) * r);
    if (pp > 1.0 && qq > 1.0) {
        r = (y0 * y0 - 3.0) / 6.0;
        const double s = 1.0 / (pp + pp - 1.0);
        const double t = 1.0 / (qq + qq - 1.0);
        const double h = 2.0 / (s + t);
        const double w = y0 * std::sqrt(h + r) / h - (t - s) * (r + 5.0 / 6.0 - 2.0 / (3.0 * h));
        return pp / (pp + qq * std::exp(w + w));
    }
    r = qq + qq;
    double t = 1.0 / (9.0 * qq);
    t = r * std::pow(1.0 - t + y0 * std::sqrt(t), 3);
    if (t <= 0.0)
        return 1.0 - std::exp((std::log((1.0 - alpha) * qq) + logB) / qq);
    t = (4.0 * pp + r - 2.0) / t;
    return t > 1.0 ? 1.0 - 2.0 / (t + 1.0) : std::exp((std::log(alpha * pp) + logB) / pp);
}

// The tail of I_z(a, b) that a search solves for.
enum class BetaTailKind { lower, upper };

// The z in [0, 1/2] whose tail of I_z(a, b) equals target > 0, from the start
// z (any value; replaced when outside the bracket): Newton's method on log
// tail - log target, which stays well scaled down to the smallest doubles,
// kept inside a bracket that halves (in z, or in log z far from 0.5) whenever
// a step would leave it. False with 63 when it has not settled in 400 steps.
bool searchBetaTail(double target, double a, double b, BetaTailKind kind, double z, double &result)
{
    const bool lowerKind = kind == BetaTailKind::lower;
    const double logTarget = std::log(target);
    double lo = 0.0, hi = 0.5;
    if (!(z > lo && z < hi))
        z = 0.25;
    for (int step = 0; step < 400; ++step) {
        double lower, upper;
        if (!incompleteBetaTails(z, 1.0 - z, a, b, lower, upper))
            return false;
        const double tail = lowerKind ? lower : upper;
        // The lower tail rises with z, the upper one falls.
        if ((tail < target) == lowerKind)
            lo = z;
        else
            hi = z;
        double next = naValue;
        if (tail > 0.0) {
            const double logDensity =
                logBetaFrontFactor(z, 1.0 - z, a, b) - std::log(z) - std::log1p(-z);
            const double slope = std::exp(logDensity - std::log(tail)) * (lowerKind ? 1.0 : -1.0);
            // The step is taken in log z, exact for a power-law tail.
            next = z * std::exp(-betaLogRatio(tail, target, logTarget) / (slope * z));
        }
        // A step too small to move z ends the search, also when z has just
        // become an end of the bracket and the step rounds back onto it (a
        // step beyond an end is replaced below).
        if (next >= lo && next <= hi && std::fabs(next - z) <= 2e-16 * z) {
            result = next;
            return true;
        }
        // Halved in log z while the ends are far apart (the square root of
        // each end, as their product may underflow).
        if (!(next > lo && next < hi))
            next = lo > 0.0 && hi > 4.0 * lo ? std::sqrt(lo) * std::sqrt(hi)
                   : lo == 0.0               ? hi * 1e-3
                                             : 0.5 * (lo + hi);
        if (std::fabs(next - z) <= 2e-16 * z || hi - lo <= 2e-16 * hi || next == 0.0) {
            result = next;
            return true;
        }
        z = next;
    }
    setErrorCode(errLossOfPrecision);
    return false;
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
double shapeBetaDensity(double x, double a, double b)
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

bool incompleteBetaTails(double x, double y, double a, double b, double &lower, double &upper)
{
    lower = upper = naValue;
    if (isNA(x) || isNA(y) || isNA(a) || isNA(b))
        return true;
    // The end is decided by the variable that is 0; the other may round to 1
    // while this one still carries the tail.
    if (x <= 0.0) {
        lower = 0.0;
        upper = 1.0;
        return true;
    }
    if (y <= 0.0) {
        lower = 1.0;
        upper = 0.0;
        return true;
    }
    // The fraction in x converges fast below (a + 1)/(a + b + 2), the one in y
    // above; each gives its own tail, and the other is its complement.
    const bool inLowerTail =
        x <= 0.5 ? x < (a + 1.0) / (a + b + 2.0) : y > (b + 1.0) / (a + b + 2.0);
    // Both shapes large near the mean, where the series and the fraction need
    // many steps and gather their rounding: the expansion for two large
    // shapes, on the side of the mean below which x (or y) lies. Past shapes
    // of 1e10 it also serves away from the mean, where it gives 0 (the tail
    // is below the smallest double there).
    const double smaller = std::min(a, b);
    if (smaller >= smallestExpansionShape) {
        const double lambda = betaMeanOffset(x, y, a, b);
        if (std::fabs(lambda) <= expansionReach * smaller || smaller > largestFractionShape) {
            const double tail = lambda >= 0.0 ? twoLargeShapesExpansion(a, b, lambda)
                                              : twoLargeShapesExpansion(b, a, -lambda);
            if (isNA(tail)) {
                setErrorCode(errLossOfPrecision);
                return false;
            }
            lower = lambda >= 0.0 ? tail : 1.0 - tail;
            upper = lambda >= 0.0 ? 1.0 - tail : tail;
            return true;
        }
    }
    const double logFront = logBetaFrontFactor(x, y, a, b);
    // With (a + b) min(x, y) small the series at the near end gives its tail
    // with positive terms only, where the fraction of a variable close to 1
    // would cancel; its complement keeps its digits while it is below 0.99.
    if ((a + b) * std::min(x, y) <= seriesReach) {
        const bool nearIsLower = x <= y;
        const double nearTail =
            std::exp(logFront + (nearIsLower ? logBetaSeries(x, a, b) : logBetaSeries(y, b, a)) -
                     std::log(nearIsLower ? a : b));
        if (isNA(nearTail)) {
            setErrorCode(errLossOfPrecision);
            return false;
        }
        if (nearIsLower == inLowerTail || nearTail <= 0.99) {
            lower = nearIsLower ? nearTail : 1.0 - nearTail;
            upper = nearIsLower ? 1.0 - nearTail : nearTail;
            return true;
        }
    }
    // Near x = 1 (or y = 1) with the shape of that end large and the other
    // small, the fraction cancels: the expansion in the incomplete gamma
    // function gives the tail instead.
    const bool nearOne = inLowerTail ? x > 0.5 && a >= 100.0 && b <= largestExpansionStep
                                     : y > 0.5 && b >= 100.0 && a <= largestExpansionStep;
    if (nearOne) {
        const double tail = inLowerTail ? largeShapeTail(x, y, a, b) : largeShapeTail(y, x, b, a);
        if (!isNA(tail)) {
            lower = inLowerTail ? tail : 1.0 - tail;
            upper = inLowerTail ? 1.0 - tail : tail;
            return true;
        }
    }
    // Past both shapes of 1e10 the fraction drifts in its last digits before
    // it settles: refused rather than answered wrongly.
    const double fraction = std::min(a, b) > largestFractionShape ? naValue
                            : inLowerTail ? betaContinuedFraction(x, y, a, b)
                                          : betaContinuedFraction(y, x, b, a);
    if (isNA(fraction) || isNA(logFront)) {
        setErrorCode(errLossOfPrecision);
        return false;
    }
    const double logTail = logFront + std::log(fraction / (inLowerTail ? a : b));
    const double tail = std::exp(logTail);
    lower = inLowerTail ? tail : 1.0 - tail;
    upper = inLowerTail ? 1.0 - tail : tail;
    return true;
}

double incompleteBeta(double x, double a, double b)
{
    if (failsBetaChecks(x, a, b))
        return naValue;
    if (x == 0.0 || x == 1.0)
        return x;
    double lower, upper;
    if (!incompleteBetaTails(x, 1.0 - x, a, b, lower, upper))
        return naValue;
    return lower;
}

bool inverseIncompleteBetaTails(double p, double q, double a, double b, double &x, double &y)
{
    x = y = naValue;
    if (p <= 0.0) {
        x = 0.0;
        y = 1.0;
        return true;
    }
    if (q <= 0.0) {
        x = 1.0;
        y = 0.0;
        return true;
    }
    // Solve in whichever of x and y = 1 - x lies below 1/2, on the smaller of
    // the two tails: the lower tail of I_x(a, b) is the upper tail of I_y(b, a).
    double lowerAtHalf, upperAtHalf;
    if (!incompleteBetaTails(0.5, 0.5, a, b, lowerAtHalf, upperAtHalf))
        return false;
    const bool inX = p <= lowerAtHalf;
    const double c = inX ? a : b;
    const double d = inX ? b : a;
    const bool onLower = p <= q;
    const double target = onLower ? p : q;
    // In x the lower tail of (a, b) is the lower tail; in y it is the upper one.
    const BetaTailKind kind = onLower == inX ? BetaTailKind::lower : BetaTailKind::upper;
    const bool startSwapped = p > 0.5;
    // AS 109's start is in x, or in y when it swapped the tails itself.
    const double start = inverseBetaStart(startSwapped ? q : p, startSwapped ? b : a,
                                          startSwapped ? a : b, logBetaOfShapes(a, b));
    double z;
    if (!searchBetaTail(target, c, d, kind, startSwapped == inX ? 1.0 - start : start, z))
        return false;
    x = inX ? z : 1.0 - z;
    y = inX ? 1.0 - z : z;
    return true;
}

double inverseIncompleteBeta(double p, double a, double b)
{
    if (failsBetaChecks(p, a, b))
        return naValue;
    if (p == 0.0 || p == 1.0)
        return p;
    double x, y;
    if (!inverseIncompleteBetaTails(p, 1.0 - p, a, b, x, y))
        return naValue;
    return x;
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
        result = shapeBetaDensity(x, a, b);
        break;
    case 4:
        result = ((a - 1.0) / x - (b - 1.0) / (1.0 - x)) * shapeBetaDensity(x, a, b);
        break;
    case 5:
        result = shapeBetaDensity(x, a, b) * (std::log(x) - logBetaDerivative(a, b, 1));
        break;
    case 6:
        result = shapeBetaDensity(x, a, b) * (logOnePlus(-x) - logBetaDerivative(a, b, 2));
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
