// incomplete_gamma.cpp: P(a, x) by AS 239, its inverse by GAMINV (ACM Algorithm 654) and its
// derivatives by AS 187.
#include "numeric/dist/incomplete_gamma.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/special_functions.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// exp(arg) underflows to 0 below this.
constexpr double smallestExponent = -708.0;

// Lower tail by the power series of AS 239: P = x^a e^-x / Gamma(a + 1) times
// 1 + x/(a + 1) + x^2/((a + 1)(a + 2)) + ...
double lowerSeries(double a, double x)
{
    double arg = a * std::log(x) - x - logGamma(a + 1.0);
    double term = 1.0;
    double sum = 1.0;
    double n = a;
    while (term >= 1e-14) {
        n += 1.0;
        term = term * x / n;
        sum += term;
    }
    arg += std::log(sum);
    return arg >= smallestExponent ? std::exp(arg) : 0.0;
}

// Upper tail by the continued fraction of AS 239 (Legendre's fraction for
// Gamma(a, x)), rescaled by 1e150 whenever the convergents grow large.
double upperContinuedFraction(double a, double x)
{
    constexpr int maximumSteps = 100000;
    constexpr double tolerance = 1e-14;
    constexpr double scale = 1e150;
    double arg = a * std::log(x) - x - logGamma(a);
    double termA = 1.0 - a;
    double termB = termA + x + 1.0;
    double count = 0.0;
    double pn1 = 1.0, pn2 = x, pn3 = x + 1.0, pn4 = x * termB;
    double g = pn3 / pn4;
    bool converged = false;
    for (int step = 0; step < maximumSteps && !converged; ++step) {
        termA += 1.0;
        termB += 2.0;
        count += 1.0;
        const double an = termA * count;
        const double pn5 = termB * pn3 - an * pn1;
        const double pn6 = termB * pn4 - an * pn2;
        if (pn6 != 0.0) {
            const double rn = pn5 / pn6;
            if (std::fabs(g - rn) <= std::min(tolerance, tolerance * rn))
                converged = true;
            g = rn;
        }
        pn1 = pn3;
        pn2 = pn4;
        pn3 = pn5;
        pn4 = pn6;
        if (std::fabs(pn5) >= scale) {
            pn1 /= scale;
            pn2 /= scale;
            pn3 /= scale;
            pn4 /= scale;
        }
    }
    if (!converged)
        setErrorCode(errLossOfPrecision);
    arg += std::log(g);
    return arg >= smallestExponent ? 1.0 - std::exp(arg) : 1.0;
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
constexpr double inverseTolerance = 1e-12;
constexpr double inverseEps = 1e-16;
constexpr double machineE = 1.7e-154;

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
    if (x == 0.0)
        return failedStart(errIllegalFunctionCall);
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

// GAMINV's Schroeder iteration from start.x on the chosen tail; at most 24 steps.
double schroederSteps(double a, double p, double q, const GammaStart &start)
{
    const bool upper = start.tail == GammaTailKind::upper;
    const double target = upper ? q : p;
    if (target < inverseEps * machineE) {
        setErrorCode(errLossOfPrecision);
        return naValue;
    }
    const double amax = 4e-11 / (machineE * machineE);
    double xn = start.x;
    double d = 1.0;
    for (int step = 0; step < 24 && d > inverseTolerance; ++step) {
        if (a > amax && std::fabs(1.0 - xn / a) <= 2.0 * machineE) {
            setErrorCode(errLossOfPrecision);
            return naValue;
        }
        double pn = incompleteGamma(a, xn);
        if (isNA(pn) || errorPending())
            return naValue;
        const double r = std::exp(a * std::log(xn) - xn - logGamma(a));
        if (pn == 0.0 || pn == 1.0 || r == 0.0) {
            setErrorCode(errLossOfPrecision);
            return naValue;
        }
        if (isNA(r))
            return naValue;
        if (upper)
            pn = 1.0 - pn;
        const double t = upper ? (target - pn) / r : (pn - target) / r;
        const double w = 0.5 * (a - 1.0 - xn);
        double x;
        if (std::fabs(t) <= 0.1 && std::fabs(w * t) <= 0.1) {
            const double h = t * (1.0 + w * t);
            x = xn * (1.0 - h);
            if (x <= 0.0) {
                setErrorCode(errIllegalFunctionCall);
                return naValue;
            }
            if (std::fabs(w) >= 1.0 && std::fabs(w) * t * t <= inverseEps)
                return x;
            d = std::fabs(h);
        } else {
            x = xn * (1.0 - t);
            if (x <= 0.0) {
                setErrorCode(errIllegalFunctionCall);
                return naValue;
            }
            d = std::fabs(t);
        }
        xn = x;
        if (d < inverseTolerance &&
            (d <= inverseEps || std::fabs(target - pn) <= inverseTolerance * target))
            return x;
    }
    return xn;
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

double incompleteGamma(double a, double x)
{
    if (checkPositiveArgument(a) || checkNonNegativeArgument(x, 0))
        return naValue;
    if (x == 0.0)
        return 0.0;
    if (a > 1000.0) {
        // Wilson-Hilferty: (x/a)^(1/3) is nearly normal with mean 1 - 1/(9a)
        // and variance 1/(9a).
        const double z = 3.0 * std::sqrt(a) * (std::cbrt(x / a) + 1.0 / (9.0 * a) - 1.0);
        return normalCdf(z);
    }
    if (x > 1e8 && a < 1000.0)
        return 1.0;
    if (x <= 1.0 || x < a)
        return lowerSeries(a, x);
    return upperContinuedFraction(a, x);
}

double errorFunction(double x)
{
    if (isNA(x))
        return naValue;
    return incompleteGamma(0.5, x * x);
}

double errorFunctionComplement(double x)
{
    if (isNA(x))
        return naValue;
    const double p = incompleteGamma(0.5, x * x);
    return isNA(p) ? naValue : 1.0 - p;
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
    const double q = 1.0 - p;
    const GammaStart start = a < 1.0 ? smallShapeStart(a, p, q) : largeShapeStart(a, p, q);
    if (start.kind == GammaStartKind::failed)
        return naValue;
    if (start.kind == GammaStartKind::finished)
        return start.x;
    return schroederSteps(a, p, q, start);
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
