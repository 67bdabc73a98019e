// discrete_distributions.cpp: the binomial, Poisson and negative binomial families and the
// discrete quantile search.
#include "numeric/dist/discrete_distributions.h"

#include "core/text/error_state.h"
#include "core/text/math_faults.h"
#include "core/text/na.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/dist/incomplete_gamma.h"
#include "numeric/dist/large_shape_internal.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/random.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// Widening and halving steps of the quantile search.
constexpr int searchStepLimit = 100;
constexpr double pi = 3.14159265358979323846;

// NA with the error set (kept when one is pending).
double failWith(int code)
{
    setErrorCode(code);
    return naValue;
}

bool isInteger(double x)
{
    return std::floor(x) == x;
}

// The binomial parameter checks: n a non-negative integer, p a probability.
bool binomialParametersFail(double n, double p)
{
    return checkNonNegativeArgument(n, 1) || checkProbabilityArgument(p);
}

// The negative binomial parameter checks: n > 0, p a probability other than 0.
bool negativeBinomialParametersFail(double n, double p)
{
    if (checkPositiveArgument(n) || checkProbabilityArgument(p))
        return true;
    if (p == 0.0) {
        setErrorCode(errProbabilityArgument);
        return true;
    }
    return false;
}

// The two tails at k = floor(x), 0 <= k < n, 0 < p < 1: P(X <= k) =
// I_{1-p}(n - k, k + 1), with 1 - p and p both passed exactly.
bool binomialTails(double k, double n, double p, double &lower, double &upper)
{
    return incompleteBetaTails(1.0 - p, p, n - k, k + 1.0, lower, upper);
}

// The Poisson cdf in the search's three-argument form.
double poissonCdfOfTwo(double x, double mean, double)
{
    return poissonCdf(x, mean);
}

// Whether the cdf at k reaches p up to the rounding of its computation: a
// probability that is exactly a cdf value (P(X <= 1) = 0.75 for two fair
// trials) may come out an ulp or two below it. Compared on the smaller side,
// the lower tail against p below 1/2, the upper tail against 1 - p above.
bool reachesWithinRounding(double lower, double upper, double p)
{
    constexpr double fuzz = 64.0 * 2.220446049250313e-16;
    return p <= 0.5 ? lower >= p * (1.0 - fuzz) : upper <= (1.0 - p) * (1.0 + fuzz);
}

// The searched quantile k, or k - 1 when the cdf there reaches p within
// rounding (an exact tie the search missed by an ulp).
double settleTie(double k, double p, double (*lowerTail)(double, double, double),
                 double (*upperTail)(double, double, double), double parameter1, double parameter2)
{
    if (isNA(k) || k <= 0.0)
        return k;
    const double lower = lowerTail(k - 1.0, parameter1, parameter2);
    const double upper = upperTail(k - 1.0, parameter1, parameter2);
    if (errorPending())
        return naValue;
    return reachesWithinRounding(lower, upper, p) ? k - 1.0 : k;
}

double poissonUpperTailOfTwo(double x, double mean, double)
{
    return poissonUpperTail(x, mean);
}

} // namespace

double invertDiscreteCdf(DiscreteCdf cdf, double p, double upper, double lower, double parameter1,
                         double parameter2)
{
    if (isNA(p) || isNA(upper) || isNA(lower) || isNA(parameter1) || isNA(parameter2) ||
        errorPending())
        return naValue;
    // The cdf is a step function on the integers, so rounding the brackets
    // outwards keeps what they bracket and lets the bisection end on neighbours.
    double hi = std::ceil(upper);
    double lo = std::floor(lower);
    double cdfHi = cdf(hi, parameter1, parameter2);
    double cdfLo = cdf(lo, parameter1, parameter2);
    if (isNA(cdfHi + cdfLo))
        return naValue;
    if (cdfHi == p)
        return hi;
    if (cdfLo == p)
        return lo;

    // Widen upwards by doubling (at least one step, so a bracket at 0 moves).
    for (int step = 0; cdfHi < p && step < searchStepLimit && !errorPending(); ++step) {
        lo = hi;
        cdfLo = cdfHi;
        hi = std::max(std::floor(std::fabs(hi) + hi), hi + 1.0);
        cdfHi = cdf(hi, parameter1, parameter2);
    }
    if (cdfHi == p)
        return hi;
    if (cdfHi < p)
        return failWith(errLossOfPrecision);

    // Widen downwards; the cdf is 0 below the support, so this ends.
    if (p < cdfLo) {
        if (lo == 0.0)
            return 0.0;
        for (int step = 0; p < cdfLo && step < searchStepLimit && !errorPending(); ++step) {
            hi = lo;
            lo = std::floor(lo - std::max(std::fabs(lo), 1.0));
            cdfLo = cdf(lo, parameter1, parameter2);
        }
        if (cdfLo == p)
            return lo;
        if (p < cdfLo)
            return failWith(errLossOfPrecision);
    }

    // Bisection with cdf(lo) < p <= cdf(hi).
    double half = (hi - lo) / 2.0;
    for (int step = 0; std::floor(half) > 0.0 && step < searchStepLimit && !errorPending();
         ++step) {
        const double mid = lo + std::floor(half);
        const double cdfMid = cdf(mid, parameter1, parameter2);
        if (cdfMid == p)
            return mid;
        if (p >= cdfMid) {
            lo = mid;
            cdfLo = cdfMid;
        } else {
            hi = mid;
            cdfHi = cdfMid;
        }
        half = (hi - lo) / 2.0;
    }
    if (errorPending())
        return naValue;
    if (hi - lo == 1.0 && cdfLo < p && p < cdfHi)
        return hi;
    return failWith(errLossOfPrecision);
}

// ---- binomial ----

double binomialDensity(double x, double n, double p)
{
    if (isNA(x) || binomialParametersFail(n, p))
        return naValue;
    if (!isInteger(x) || x < 0.0 || x > n)
        return 0.0;
    // With p = 0 or 1 the outcome is certain: no successes, or n.
    if (p == 0.0)
        return x == 0.0 ? 1.0 : 0.0;
    if (p == 1.0)
        return x == n ? 1.0 : 0.0;
    // The end masses as powers, exact where the probability and its powers are
    // (two fair trials: 0.25 each), which the quantile's ties rely on.
    if (x == 0.0 || x == n)
        return x == 0.0 ? std::pow(1.0 - p, n) : std::pow(p, n);
    // C(n, x) p^x (1 - p)^(n - x) = p^x (1 - p)^(n - x) n / (x (n - x) B(x, n - x)),
    // the front factor keeping its digits where the logarithms of the
    // coefficient and of the powers would cancel (large n).
    return std::exp(logBetaFrontFactor(p, 1.0 - p, x, n - x)) * (n / (x * (n - x)));
}

double binomialCdf(double x, double n, double p)
{
    if (isNA(x) || binomialParametersFail(n, p))
        return naValue;
    if (x < 0.0)
        return 0.0;
    if (x >= n || p == 0.0)
        return 1.0;
    if (p == 1.0)
        return 0.0;
    double lower, upper;
    if (!binomialTails(std::floor(x), n, p, lower, upper))
        return naValue;
    return lower;
}

double binomialUpperTail(double x, double n, double p)
{
    if (isNA(x) || binomialParametersFail(n, p))
        return naValue;
    if (x < 0.0)
        return 1.0;
    if (x >= n || p == 0.0)
        return 0.0;
    if (p == 1.0)
        return 1.0;
    double lower, upper;
    if (!binomialTails(std::floor(x), n, p, lower, upper))
        return naValue;
    return upper;
}

double binomialQuantile(double q, double n, double p)
{
    if (checkProbabilityArgument(q) || binomialParametersFail(n, p))
        return naValue;
    if (p == 0.0 || q == 0.0)
        return 0.0;
    if (p == 1.0 || q == 1.0)
        return n;
    // P(X <= 0) is the density at 0, so q up to it (ties included) answers 0.
    if (q <= binomialDensity(0.0, n, p))
        return 0.0;
    if (1.0 - q < binomialDensity(n, n, p))
        return n;
    const double mean = n * p;
    const double guess = std::floor(mean + normalQuantile(q) * std::sqrt(mean * (1.0 - p)) + 0.5);
    if (isNA(guess))
        return naValue;
    const double lower = std::max(guess - 1.0, 0.0);
    const double upper = std::min(n, lower + 1.0);
    return settleTie(invertDiscreteCdf(binomialCdf, q, upper, lower, n, p), q, binomialCdf,
                     binomialUpperTail, n, p);
}

double drawBinomial(double n, double p)
{
    if (binomialParametersFail(n, p))
        return naValue;
    // Draw with the smaller of p and 1 - p and reflect at the end.
    const double pp = p < 0.5 ? p : 1.0 - p;
    double count = 0.0;
    if (n < 25.0) {
        for (int trial = 0; trial < static_cast<int>(n); ++trial)
            if (uniformDraw() < pp)
                count += 1.0;
    } else if (n * pp < 1.0) {
        // Poisson-like: the number of uniform factors whose product stays at
        // or above e^(-n pp).
        const double g = std::exp(-n * pp);
        double t = 1.0;
        double j = 0.0;
        while (true) {
            t *= uniformDraw();
            if (t < g)
                break;
            j += 1.0;
        }
        count = std::min(j, n);
    } else {
        // Rejection from a Lorentzian comparison function (Numerical Recipes 7.3).
        const double m = n * pp;
        const double c = logGamma(n + 1.0);
        const double sq = std::sqrt(2.0 * m * (1.0 - pp));
        const double logPp = std::log(pp);
        const double logQq = std::log(1.0 - pp);
        while (true) {
            double y;
            double e;
            do {
                y = std::tan(pi * uniformDraw());
                e = sq * y + m;
            } while (e < 0.0 || e >= n + 1.0);
            e = std::floor(e);
            const double t = 1.2 * sq * (1.0 + y * y) *
                             std::exp(c - logGamma(e + 1.0) - logGamma(n - e + 1.0) + e * logPp +
                                      (n - e) * logQq);
            if (uniformDraw() <= t) {
                count = e;
                break;
            }
        }
    }
    return pp != p ? n - count : count;
}

// ---- Poisson ----

double poissonDensity(double x, double mean)
{
    if (isNA(x) || checkPositiveArgument(mean))
        return naValue;
    if (x < 0.0 || !isInteger(x))
        return 0.0;
    if (x == 0.0)
        return std::exp(-mean);
    if (x == 1.0)
        return std::exp(std::log(mean) - mean);
    // mean^x e^-mean / x! = mean^(x + 1) e^-mean / Gamma(x + 1) / mean, the
    // front factor keeping its digits where x log(mean) - mean - log x!
    // would cancel (large means).
    return std::exp(logGammaFrontFactor(x + 1.0, mean) - std::log(mean));
}

double poissonCdf(double x, double mean)
{
    if (isNA(x) || checkPositiveArgument(mean))
        return naValue;
    // P(X <= k) = Q(k + 1, mean), computed directly so a tiny cdf keeps its digits.
    if (x > 0.0)
        return incompleteGammaComplement(std::floor(x) + 1.0, mean);
    return poissonDensity(x, mean);
}

double poissonUpperTail(double x, double mean)
{
    if (isNA(x) || checkPositiveArgument(mean))
        return naValue;
    if (x < 0.0)
        return 1.0;
    return incompleteGamma(std::floor(x) + 1.0, mean);
}

double poissonQuantile(double p, double mean)
{
    if (checkProbabilityArgument(p) || checkPositiveArgument(mean))
        return naValue;
    if (p == 0.0 || p == 1.0)
        return failWith(errOverflow);
    const double guess = std::floor(std::sqrt(mean) * normalQuantile(p) + mean);
    if (isNA(guess))
        return naValue;
    const double lower = std::max(guess - 1.0, 0.0);
    return settleTie(invertDiscreteCdf(poissonCdfOfTwo, p, lower + 1.0, lower, mean, 0.0), p,
                     poissonCdfOfTwo, poissonUpperTailOfTwo, mean, 0.0);
}

double drawPoisson(double mean)
{
    if (checkPositiveArgument(mean))
        return naValue;
    if (mean < 12.0) {
        // Multiply uniforms until the product falls to e^(-mean).
        const double g = std::exp(-mean);
        double t = uniformDraw();
        double k = 0.0;
        while (t > g) {
            t *= uniformDraw();
            k += 1.0;
        }
        return k;
    }
    // Rejection from a Lorentzian comparison function (Numerical Recipes 7.3).
    const double sq = std::sqrt(2.0 * mean);
    const double logMean = std::log(mean);
    const double g = mean * logMean - logGamma(mean + 1.0);
    while (true) {
        double y;
        double e;
        do {
            y = std::tan(pi * uniformDraw());
            e = sq * y + mean;
        } while (e < 0.0);
        e = std::floor(e);
        const double t = 0.9 * (1.0 + y * y) * std::exp(e * logMean - logGamma(e + 1.0) - g);
        if (uniformDraw() <= t)
            return e;
    }
}

// ---- negative binomial ----

double negativeBinomialDensity(double x, double n, double p)
{
    if (isNA(x) || negativeBinomialParametersFail(n, p))
        return naValue;
    if (x < 0.0 || !isInteger(x))
        return 0.0;
    // With p = 1 every trial succeeds: no failures, certainly.
    if (p == 1.0)
        return x == 0.0 ? 1.0 : 0.0;
    if (x == 0.0)
        return std::pow(p, n);
    // Gamma(x + n) / (Gamma(n) Gamma(x + 1)) p^n (1 - p)^x = p^n (1 - p)^x /
    // (x B(n, x)), through the front factor that keeps large shapes' digits.
    return std::exp(logBetaFrontFactor(p, 1.0 - p, n, x)) / x;
}

double negativeBinomialCdf(double x, double n, double p)
{
    if (isNA(x) || negativeBinomialParametersFail(n, p))
        return naValue;
    if (x < 0.0)
        return 0.0;
    double lower, upper;
    if (!incompleteBetaTails(p, 1.0 - p, n, std::floor(x) + 1.0, lower, upper))
        return naValue;
    return lower;
}

double negativeBinomialUpperTail(double x, double n, double p)
{
    if (isNA(x) || negativeBinomialParametersFail(n, p))
        return naValue;
    if (x < 0.0)
        return 1.0;
    double lower, upper;
    if (!incompleteBetaTails(p, 1.0 - p, n, std::floor(x) + 1.0, lower, upper))
        return naValue;
    return upper;
}

double negativeBinomialQuantile(double q, double n, double p)
{
    if (checkProbabilityArgument(q) || checkPositiveArgument(n) || checkProbabilityArgument(p))
        return naValue;
    if (q == 0.0 || q == 1.0 || p == 0.0)
        return failWith(errOverflow);
    if (p == 1.0)
        return 0.0;
    const double mean = (1.0 - p) * n / p;
    const double guess = std::floor(mean + std::sqrt(mean / p) * normalQuantile(q));
    if (isNA(guess))
        return naValue;
    const double lower = std::max(guess - 1.0, 0.0);
    return settleTie(
        invertDiscreteCdf(negativeBinomialCdf, q, std::max(lower, lower + mean), lower, n, p), q,
        negativeBinomialCdf, negativeBinomialUpperTail, n, p);
}

double drawNegativeBinomial(double n, double p)
{
    if (negativeBinomialParametersFail(n, p))
        return naValue;
    double successes = 0.0;
    double failures = 0.0;
    while (successes < n) {
        if (uniformDraw() > p)
            failures += 1.0;
        else
            successes += 1.0;
    }
    return failures;
}

} // namespace zolvin
