// incomplete_gamma.cpp: P(a, x) by AS 239, its inverse by GAMINV (ACM Algorithm 654) and its
// derivatives by AS 187.
#include "numeric/dist/incomplete_gamma.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/large_shape_internal.h"
#include "numeric/dist/special_functions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace zolvin {

namespace {

// log(tail/target): the logarithm of the quotient near the root, where the
// difference of the two logarithms would keep only their absolute rounding
// (an ulp of log 1e-12 is 3.5e-15, which a small shape magnifies in the
// quantile), the difference where the quotient leaves the doubles.
double logRatio(double tail, double target, double logTarget)
{
    const double ratio = tail / target;
    return ratio > 1e-300 && ratio < 1e300 ? std::log(ratio) : std::log(tail) - logTarget;
}

// Steps allowed to the series and the continued fraction: near x = a they need
// about 9 sqrt(a) terms, far fewer elsewhere.
double gammaStepLimit(double a)
{
    return std::min(1000.0 + 40.0 * std::sqrt(a), 5e6);
}

// Shapes above this take Temme's uniform expansion, past the reach of the
// step limit.
constexpr double largestSeriesShape = 1e10;

// Past this x, for shapes below largestTailArgumentShape, the upper tail
// underflows: log Q < 999 log x - x < -9.9e7.
constexpr double largestTailArgument = 1e8;
constexpr double largestTailArgumentShape = 1000.0;

// Coefficients of c_k(eta) = sum_n d[k][n] eta^n in Temme's expansion
// (DiDonato and Morris 1986, D0 to D3), checked against the exact rational
// values from c_0 = 1/(lambda - 1) - 1/eta and c_k = c_{k-1}'/eta + (-1)^k
// g_k/(lambda - 1), g_k the coefficients of Stirling's series.
constexpr double temmeD0[] = {-1.0 / 3.0,
                              1.0 / 12.0,
                              -2.0 / 135.0,
                              1.0 / 864.0,
                              1.0 / 2835.0,
                              -139.0 / 777600.0,
                              1.0 / 25515.0,
                              -571.0 / 261273600.0,
                              -281.0 / 151559100.0,
                              163879.0 / 197522841600.0,
                              -5221.0 / 29554024500.0,
                              5246819.0 / 782190452736000.0};
constexpr double temmeD1[] = {-1.0 / 540.0,          -1.0 / 288.0,           1.0 / 378.0,
                              -77.0 / 77760.0,       1.0 / 4860.0,           -1.0 / 2488320.0,
                              -2743.0 / 151559100.0, 41969.0 / 5486745600.0, -11.0 / 6823440.0};
constexpr double temmeD2[] = {25.0 / 6048.0,       -139.0 / 51840.0,     1.0 / 1296.0,
                              1.0 / 497664.0,      -6199.0 / 57736800.0, 5531.0 / 104509440.0,
                              -1219.0 / 95528160.0};
constexpr double temmeD3[] = {101.0 / 155520.0, 571.0 / 2488320.0, -54179.0 / 115473600.0,
                              41969.0 / 156764160.0, -20639.0 / 272937600.0};

// sum_n d[n] eta^n by Horner's rule.
template <std::size_t count> double temmeCoefficient(const double (&d)[count], double eta)
{
    double sum = 0.0;
    for (std::size_t n = count; n-- > 0;)
        sum = sum * eta + d[n];
    return sum;
}

// Both tails of P(a, x) for a large shape by Temme's uniform asymptotic
// expansion (Temme 1979; DiDonato and Morris 1986): with lambda = x/a and
// eta^2/2 = lambda - 1 - log lambda (eta of the sign of lambda - 1),
//   Q(a, x) = erfc(eta sqrt(a/2))/2 + R,  P(a, x) = erfc(-eta sqrt(a/2))/2 - R,
//   R = e^(-a eta^2/2) / sqrt(2 pi a) (c_0(eta) + c_1(eta)/a + c_2(eta)/a^2 +
//   c_3(eta)/a^3).
// R is smaller than the erfc term of the far tail by about |eta|/3, and the
// near tail is 1/2 plus the erfc term of the other side, so neither tail is
// a difference of near numbers. z = a eta^2/2 comes from a (e - log(1 + e)),
// e = (x - a)/a, without cancellation, and erfc(|eta| sqrt(a/2)) = Q(1/2, z). Past z = 1000 the far
// tail is below the smallest double; short of it |eta| < sqrt(2000/a), inside the reach of the
// coefficients' series for the shapes that come here.
void temmeGammaTails(double a, double x, double &lower, double &upper)
{
    const double e = (x - a) / a;
    const double z = a * logOnePlusRemainder(e);
    if (!(z <= 1000.0)) {
        lower = e > 0.0 ? 1.0 : 0.0;
        upper = e > 0.0 ? 0.0 : 1.0;
        return;
    }
    const double eta = std::copysign(std::sqrt(2.0 * z / a), e);
    const double inverse = 1.0 / a;
    const double series =
        temmeCoefficient(temmeD0, eta) +
        inverse *
            (temmeCoefficient(temmeD1, eta) +
             inverse * (temmeCoefficient(temmeD2, eta) + inverse * temmeCoefficient(temmeD3, eta)));
    constexpr double twoPi = 6.283185307179586;
    const double r = std::exp(-z) / std::sqrt(twoPi * a) * series;
    double halfLower, halfUpper;
    incompleteGammaTails(0.5, z, halfLower, halfUpper);
    if (e > 0.0) {
        upper = 0.5 * halfUpper + r;
        lower = 0.5 + 0.5 * halfLower - r;
    } else {
        lower = 0.5 * halfUpper - r;
        upper = 0.5 + 0.5 * halfLower + r;
    }
}

// sum_{n >= 0} x^n / ((a + 1) ... (a + n)), the series of the lower tail:
// P(a, x) = x^a e^-x / Gamma(a + 1) times the sum (Abramowitz and Stegun 6.5.29).
// NA when it has not settled in gammaStepLimit terms.
double lowerGammaSeries(double a, double x)
{
    const double limit = gammaStepLimit(a);
    double term = 1.0;
    double sum = 1.0;
    for (double n = 1.0; n <= limit; n += 1.0) {
        term *= x / (a + n);
        sum += term;
        if (term <= 1e-17 * sum)
            return sum;
    }
    return naValue;
}

// Legendre's continued fraction of the upper tail by the modified Lentz method
// (Numerical Recipes, section 6.2, gcf): Q(a, x) = x^a e^-x / Gamma(a) times the
// result. It has settled when a step changes it by at most one unit in the last
// place: the spacing of the doubles is 1.1e-16 just below 1 and 2.2e-16 just
// above, so a bound finer than 2.2e-16 is missed by a change that rounds to a
// neighbour of 1 (at large x every step's does). NA when it has not settled in
// gammaStepLimit steps.
double upperGammaFraction(double a, double x)
{
    constexpr double tiny = 1e-300;
    const double limit = gammaStepLimit(a);
    double b = x + 1.0 - a;
    double c = 1.0 / tiny;
    double d = 1.0 / b;
    double h = d;
    for (double i = 1.0; i <= limit; i += 1.0) {
        const double an = -i * (i - a);
        b += 2.0;
        d = an * d + b;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1.0 / d;
        const double change = d * c;
        h *= change;
        if (std::fabs(change - 1.0) <= std::numeric_limits<double>::epsilon())
            return h;
    }
    return naValue;
}

// Which tail the Schroeder steps of the inverse solve for.
enum class GammaTailKind { lower, upper };

// The start value of the inverse and what to do with it.
enum class GammaStartKind { iterate, finished, failed };

struct GammaStart {
    double x;            // start value (or the result when finished)
    GammaTailKind tail;  // P = p or Q = q
    GammaStartKind kind; // failed means NA with an error set
};

constexpr double euler = 0.5772156649015329;
constexpr double ln10 = 2.302585092994046;

GammaStart failedStart(int code)
{
    setErrorCode(code);
    return {0.0, GammaTailKind::lower, GammaStartKind::failed};
}

// The asymptotic series of GAMINV for the upper tail, with y = -log(q Gamma(a))
// or -log b, s = 1 - a and z = log y.
double asymptoticStart(double a, double s, double y, double z)
{
    const double c1 = -s * z;
    const double c2 = -s * (1.0 + c1);
    const double c3 = s * ((0.5 * c1 + (2.0 - a)) * c1 + (2.5 - 1.5 * a));
    const double c4 = -s * (((c1 / 3.0 + (2.5 - 1.5 * a)) * c1 + ((a - 6.0) * a + 7.0)) * c1 +
                            ((11.0 * a - 46.0) * a + 47.0) / 6.0);
    const double c5 =
        -s * ((((-c1 / 4.0 + (11.0 * a - 17.0) / 6.0) * c1 + ((-3.0 * a + 13.0) * a - 13.0)) * c1 +
               0.5 * (((2.0 * a - 25.0) * a + 72.0) * a - 61.0)) *
                  c1 +
              (((25.0 * a - 195.0) * a + 477.0) * a - 379.0) / 12.0);
    return ((((c5 / y + c4) / y + c3) / y + c2) / y + c1) + y;
}

// GAMINV's start value for a < 1.
GammaStart smallShapeStart(double a, double p, double q)
{
    const double g = gammaFunction(a + 1.0);
    if (isNA(g) || errorPending())
        return {0.0, GammaTailKind::lower, GammaStartKind::failed};
    const double qg = q * g;
    if (qg == 0.0)
        return failedStart(errLossOfPrecision);
    const double b = qg / a;
    const GammaTailKind nearTail = p <= 0.5 ? GammaTailKind::lower : GammaTailKind::upper;
    if (qg <= 0.6 * a && a < 0.3 && b >= 0.35) {
        const double t = std::exp(-(b + euler));
        const double u = t * std::exp(t);
        return {t * std::exp(u), nearTail, GammaStartKind::iterate};
    }
    if (qg <= 0.6 * a && b < 0.45) {
        if (b <= 0.0)
            return failedStart(errIllegalFunctionCall);
        const double y = -std::log(b);
        const double s = 1.0 - a;
        const double z = std::log(y);
        const double t = y - s * z;
        if (b >= 0.15) {
            const double u =
                ((t + 2.0 * (3.0 - a)) * t + (2.0 - a) * (3.0 - a)) / ((t + (5.0 - a)) * t + 2.0);
            if (t <= 0.0 || u <= 0.0)
                return failedStart(errLogNonPositive);
            return {y - s * std::log(t) - std::log(u), GammaTailKind::upper,
                    GammaStartKind::iterate};
        }
        if (b > 0.01)
            return {y - s * std::log(t) - logOnePlus(s / (t + 1.0)), GammaTailKind::upper,
                    GammaStartKind::iterate};
        const double x = asymptoticStart(a, s, y, z);
        constexpr double bmin = 1e-28;
        return {x, GammaTailKind::upper,
                b <= bmin ? GammaStartKind::finished : GammaStartKind::iterate};
    }
    double x;
    if (b * q < 1e-8)
        x = std::exp(-(q / a + euler));
    else if (p > 0.9)
        // x^a / Gamma(a + 1) ~ p for small x, as in the branch below.
        x = std::exp((logOnePlus(-q) + logGamma(a + 1.0)) / a);
    else
        x = std::exp(std::log(p * g) / a);
    // P(a, x) = x^a / Gamma(a + 1) (1 + O(x)) for small x: a start that
    // underflows to 0 is a quantile below the smallest double, whose value is 0.
    if (x == 0.0)
        return {0.0, nearTail, GammaStartKind::finished};
    return {x / (1.0 - x / (a + 1.0)), nearTail, GammaStartKind::iterate};
}

// GAMINV's refinement of a lower-tail start xn for a > 1 and p <= 0.5; w = log p.
GammaStart largeShapeLowerStart(double a, double w, double xn)
{
    const double ap1 = a + 1.0;
    if (xn >= 0.7 * ap1)
        return {xn, GammaTailKind::lower, GammaStartKind::iterate};
    w += logGamma(ap1);
    if (xn <= 0.15 * ap1) {
        constexpr double amin = 500.0;
        double x = std::exp((w + (a >= amin ? xn : 0.0)) / a);
        for (int i = 0; i < 2; ++i)
            x = std::exp((w + x - std::log(1.0 + (x / ap1) * (1.0 + x / (a + 2.0)))) / a);
        x = std::exp(
            (w + x - std::log(1.0 + (x / ap1) * (1.0 + (x / (a + 2.0)) * (1.0 + x / (a + 3.0))))) /
            a);
        xn = x;
        if (xn <= 0.002 * ap1)
            return {xn, GammaTailKind::lower, GammaStartKind::finished};
    }
    double term = xn / ap1;
    double sum = 1.0 + term;
    double n = ap1;
    while (term > 1e-4) {
        n += 1.0;
        term = term * xn / n;
        sum += term;
    }
    const double t = w - std::log(sum);
    xn = std::exp((xn + t) / a);
    xn = xn * (1.0 - (a * std::log(xn) - xn - t) / (a - xn));
    return {xn, GammaTailKind::lower, GammaStartKind::iterate};
}

// GAMINV's start value for a > 1: the Wilson-Hilferty-type expansion around a
// normal quantile, refined by tail.
GammaStart largeShapeStart(double a, double p, double q)
{
    constexpr double a0 = 3.31125922108741, a1 = 11.6616720288968, a2 = 4.28342155967104,
                     a3 = 0.213623493715853;
    constexpr double b1 = 6.61053765625462, b2 = 6.40691597760039, b3 = 1.27364489782223,
                     b4 = 0.036117081018842;
    double w = p >= 0.5 ? std::log(q) : std::log(p);
    const double t = std::sqrt(-2.0 * w);
    double s =
        t - (((a3 * t + a2) * t + a1) * t + a0) / ((((b4 * t + b3) * t + b2) * t + b1) * t + 1.0);
    if (q > 0.5)
        s = -s;
    const double r = std::sqrt(a);
    const double s2 = s * s;
    double xn = a + s * r + (s2 - 1.0) / 3.0 + s * (s2 - 7.0) / (36.0 * r) -
                ((3.0 * s2 + 7.0) * s2 - 16.0) / (810.0 * a) +
                s * ((9.0 * s2 + 256.0) * s2 - 433.0) / (38880.0 * a * r);
    xn = std::max(0.0, xn);
    if (a >= 500.0 && std::fabs(1.0 - xn / a) < 1e-6)
        return {xn, GammaTailKind::lower, GammaStartKind::finished};
    if (p <= 0.5)
        return largeShapeLowerStart(a, w, xn);
    if (xn <= 3.0 * a)
        return {xn, GammaTailKind::upper, GammaStartKind::iterate};
    const double y = -(w + logGamma(a));
    if (y < ln10 * std::max(2.0, a * (a - 1.0))) {
        const double shape = a - 1.0;
        xn = y + shape * std::log(xn) - logOnePlus(-shape / (xn + 1.0));
        return {xn, GammaTailKind::upper, GammaStartKind::iterate};
    }
    return {asymptoticStart(a, 1.0 - a, y, std::log(y)), GammaTailKind::upper,
            GammaStartKind::iterate};
}

// The x > 0 whose tail of P(a, x) equals target > 0, from the start x (any
// value; replaced when unusable): Newton's method on log tail - log target,
// which stays well scaled down to the smallest doubles, kept inside a bracket
// that is widened or halved (in log x while its ends are far apart) whenever a
// step would leave it. False with 63 when it has not settled in 400 steps.
bool searchGammaTail(double a, double target, GammaTailKind kind, double x, double &result)
{
    const bool lowerKind = kind == GammaTailKind::lower;
    const double logTarget = std::log(target);
    double lo = 0.0, hi = HUGE_VAL;
    if (!(x > 0.0 && x < HUGE_VAL))
        x = a;
    for (int step = 0; step < 400; ++step) {
        double lower, upper;
        if (!incompleteGammaTails(a, x, lower, upper))
            return false;
        const double tail = lowerKind ? lower : upper;
        // The lower tail rises with x, the upper one falls.
        if ((tail < target) == lowerKind)
            lo = x;
        else
            hi = x;
        double next = naValue;
        if (tail > 0.0) {
            const double logDensity = logGammaFrontFactor(a, x) - std::log(x);
            const double slope = std::exp(logDensity - std::log(tail)) * (lowerKind ? 1.0 : -1.0);
            // The step is taken in log x, exact for a power-law tail.
            next = x * std::exp(-logRatio(tail, target, logTarget) / (slope * x));
        }
        // A step too small to move x ends the search, also when x has just
        // become an end of the bracket and the step rounds back onto it (a
        // step beyond an end is replaced below).
        if (next >= lo && next <= hi && std::fabs(next - x) <= 2e-16 * x) {
            result = next;
            return true;
        }
        if (!(next > lo && next < hi)) {
            if (hi == HUGE_VAL)
                next = 4.0 * x + 1.0;
            else if (lo == 0.0)
                next = 1e-3 * hi;
            else
                next = hi > 4.0 * lo ? std::sqrt(lo) * std::sqrt(hi) : 0.5 * (lo + hi);
        }
        const bool bracketClosed = hi < HUGE_VAL && hi - lo <= 2e-16 * hi;
        if (std::fabs(next - x) <= 2e-16 * x || bracketClosed || next == 0.0) {
            result = next;
            return true;
        }
        x = next;
    }
    setErrorCode(errLossOfPrecision);
    return false;
}

// AS 187 by series (x < 1 or x < a): kinds 2, 5 and 6.
double derivativeBySeries(double a, double x, double logX, double logGammaA, int kind)
{
    constexpr double tolerance = 1e-12;
    constexpr double maximumTerms = 250.0;
    const double f = std::exp(a * logX - logGammaA - std::log(a) - x);
    const double psi = digamma(a + 1.0);
    const double df = f * (logX - psi);
    const double d2f = df * (logX - psi) - trigamma(a + 1.0) * f;
    double c = 1.0, dc = 0.0, d2c = 0.0;
    double s = 1.0, ds = 0.0, d2s = 0.0;
    double m = a;
    while (c > tolerance * s) {
        m += 1.0;
        const double r1 = dc / c - 1.0 / m;
        const double r2 = d2c / c - (dc / c) * (dc / c) + 1.0 / (m * m);
        c = c * x / m;
        dc = c * r1;
        d2c = c * r2 + dc * dc / c;
        s += c;
        ds += dc;
        d2s += d2c;
        if (!(m <= a + maximumTerms)) {
            setErrorCode(errLossOfPrecision);
            return naValue;
        }
    }
    if (kind == 2)
        return s * df + ds * f;
    if (kind == 5)
        return s * d2f + 2.0 * ds * df + d2s * f;
    return s * f;
}

// AS 187 by continued fraction (x >= 1 and x >= a): kinds 2, 5 and 6. The
// convergents p[0..5] and their first and second derivatives in a.
double derivativeByFraction(double a, double x, double logX, double logGammaA, int kind)
{
    constexpr double tolerance = 1e-12;
    constexpr int maximumSteps = 250;
    constexpr double scale = 1e30;
    const double f = std::exp(a * logX - logGammaA - x);
    if (!(f > 0.0))
        return kind == 6 ? 1.0 : 0.0;
    const double psi = digamma(a);
    const double df = f * (logX - psi);
    const double d2f = df * (logX - psi) - trigamma(a) * f;
    double p[6] = {1.0, x, x + 1.0, x * (x + 2.0 - a), 0.0, 0.0};
    double dp[6] = {0.0, 0.0, 0.0, -x, 0.0, 0.0};
    double d2p[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double s = p[2] / p[3];
    double termA = a - 1.0;
    double termB = x + 2.0 - a;
    double previousDs = naValue;
    double previousD2s = naValue;
    for (int n = 1;; ++n) {
        if (n > maximumSteps) {
            setErrorCode(errLossOfPrecision);
            return naValue;
        }
        termA -= 1.0;
        termB += 2.0;
        const double an = n * termA;
        p[4] = termB * p[2] + an * p[0];
        p[5] = termB * p[3] + an * p[1];
        dp[4] = termB * dp[2] - p[2] + an * dp[0] + n * p[0];
        dp[5] = termB * dp[3] - p[3] + an * dp[1] + n * p[1];
        d2p[4] = termB * d2p[2] + an * d2p[0] + 2.0 * (n * dp[0] - dp[2]);
        d2p[5] = termB * d2p[3] + an * d2p[1] + 2.0 * (n * dp[1] - dp[3]);
        if (std::fabs(p[5]) >= 1e-30) {
            const double rn = p[4] / p[5];
            const double d = std::fabs(rn - s);
            const double ds = (dp[4] - rn * dp[5]) / p[5];
            const double d2s = (d2p[4] - rn * d2p[5] - 2.0 * ds * dp[5]) / p[5];
            // For an integer shape the fraction itself terminates (a term
            // n (a - 1 - n) is 0) while its derivatives in a do not: the
            // derivatives must have settled as well.
            const double scaleOfSums = tolerance * (std::fabs(rn) + std::fabs(ds) + std::fabs(d2s));
            const bool derivativesSettled =
                std::fabs(ds - previousDs) <= scaleOfSums &&
                (kind != 5 || std::fabs(d2s - previousD2s) <= scaleOfSums);
            previousDs = ds;
            previousD2s = d2s;
            if (a * d < tolerance && d <= tolerance * rn && derivativesSettled) {
                if (kind == 2)
                    return -ds * f - rn * df;
                if (kind == 5)
                    return -f * d2s - 2.0 * ds * df - rn * d2f;
                return 1.0 - rn * f;
            }
            s = rn;
        }
        for (int i = 0; i < 4; ++i) {
            p[i] = p[i + 2];
            dp[i] = dp[i + 2];
            d2p[i] = d2p[i + 2];
        }
        if (std::fabs(p[4]) >= scale) {
            for (int i = 0; i < 4; ++i) {
                p[i] /= scale;
                dp[i] /= scale;
                d2p[i] /= scale;
            }
        }
    }
}

} // namespace

double upperGammaOverFront(double a, double x)
{
    if (x >= a + 1.0) {
        const double fraction = upperGammaFraction(a, x);
        if (isNA(fraction))
            setErrorCode(errLossOfPrecision);
        return fraction;
    }
    double lower, upper;
    if (!incompleteGammaTails(a, x, lower, upper))
        return naValue;
    return upper / std::exp(logGammaFrontFactor(a, x));
}

bool incompleteGammaTails(double a, double x, double &lower, double &upper)
{
    lower = upper = naValue;
    if (isNA(a) || isNA(x))
        return true;
    if (x <= 0.0) {
        lower = 0.0;
        upper = 1.0;
        return true;
    }
    if (a > largestSeriesShape) {
        temmeGammaTails(a, x, lower, upper);
        return true;
    }
    // Far beyond the shape the upper tail, x^(a-1) e^-x / Gamma(a) at most,
    // is below the smallest double: P is 1 and Q is 0.
    if (x > largestTailArgument && a < largestTailArgumentShape) {
        lower = 1.0;
        upper = 0.0;
        return true;
    }
    const double logFront = logGammaFrontFactor(a, x);
    // The series gives the lower tail below a + 1, the fraction the upper one
    // above; the other tail is the complement.
    const bool inLowerTail = x < a + 1.0;
    const double factor = inLowerTail ? lowerGammaSeries(a, x) / a : upperGammaFraction(a, x);
    if (isNA(factor) || isNA(logFront)) {
        setErrorCode(errLossOfPrecision);
        return false;
    }
    double tail = std::exp(logFront + std::log(factor));
    // For a small shape and a tiny x, a log x carries the rounding of log x
    // (up to 1e-13 absolute far below 1), which the quantile multiplies by
    // 1/a: the power itself is taken where it is a normal double.
    const double power = a < 1.0 && inLowerTail ? std::pow(x, a) : 0.0;
    if (power > 1e-290 && power < 1e290)
        tail = power * std::exp(-x) / std::tgamma(a) * factor;
    lower = inLowerTail ? tail : 1.0 - tail;
    upper = inLowerTail ? 1.0 - tail : tail;
    return true;
}

double incompleteGamma(double a, double x)
{
    if (checkPositiveArgument(a) || checkNonNegativeArgument(x, 0))
        return naValue;
    double lower, upper;
    if (!incompleteGammaTails(a, x, lower, upper))
        return naValue;
    return lower;
}

double incompleteGammaComplement(double a, double x)
{
    if (checkPositiveArgument(a) || checkNonNegativeArgument(x, 0))
        return naValue;
    double lower, upper;
    if (!incompleteGammaTails(a, x, lower, upper))
        return naValue;
    return upper;
}

double errorFunction(double x)
{
    if (isNA(x))
        return naValue;
    const double p = incompleteGamma(0.5, x * x);
    return x < 0.0 ? -p : p;
}

double errorFunctionComplement(double x)
{
    if (isNA(x))
        return naValue;
    double lower, upper;
    if (!incompleteGammaTails(0.5, x * x, lower, upper))
        return naValue;
    // erfc(-x) = 2 - erfc(x) = 1 + erf(x).
    return x < 0.0 ? 1.0 + lower : upper;
}

double inverseIncompleteGammaTails(double a, double p, double q)
{
    if (q <= 0.0) {
        setErrorCode(errOverflow);
        return naValue;
    }
    if (p <= 0.0)
        return 0.0;
    const GammaStart start = a < 1.0 ? smallShapeStart(a, p, q) : largeShapeStart(a, p, q);
    if (start.kind == GammaStartKind::failed)
        return naValue;
    if (start.kind == GammaStartKind::finished && start.x == 0.0)
        return 0.0;
    // GAMINV's start is refined on the smaller tail, whichever it chose.
    const bool onLower = p <= q;
    double x;
    if (!searchGammaTail(a, onLower ? p : q, onLower ? GammaTailKind::lower : GammaTailKind::upper,
                         start.x, x))
        return naValue;
    return x;
}

double inverseIncompleteGamma(double a, double p)
{
    if (checkPositiveArgument(a) || checkProbabilityArgument(p) || errorPending())
        return naValue;
    if (p == 1.0) {
        setErrorCode(errOverflow);
        return naValue;
    }
    if (p == 0.0)
        return 0.0;
    if (a == 1.0)
        return -logOnePlus(-p);
    return inverseIncompleteGammaTails(a, p, 1.0 - p);
}

double incompleteGammaDerivative(double a, double x, int kind)
{
    if (isNA(a) || isNA(x) || kind < 1 || kind > 6)
        return naValue;
    const double logX = std::log(x);
    const double logGammaA = logGamma(a);
    if (kind == 1 || kind == 3 || kind == 4) {
        const double density = std::exp((a - 1.0) * logX - logGammaA - x);
        if (kind == 1)
            return density;
        if (kind == 3)
            return density * ((a - 1.0) / x - 1.0);
        return density * (logX - digamma(a));
    }
    if (x < 1.0 || x < a)
        return derivativeBySeries(a, x, logX, logGammaA, kind);
    return derivativeByFraction(a, x, logX, logGammaA, kind);
}

} // namespace zolvin
