// distributions.cpp: the continuous distribution families, test probabilities and link functions.
#include "numeric/dist/distributions.h"

#include "core/text/error_state.h"
#include "core/text/math_faults.h"
#include "core/text/na.h"
#include "numeric/dist/incomplete_beta.h"
#include "numeric/dist/incomplete_gamma.h"
#include "numeric/dist/large_shape_internal.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/random.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace zolvin {

namespace {

// The whole part of the largest x with e^x finite.
constexpr double largestExponent = 709.0;
constexpr double inverseSqrtTwoPi = 0.3989422804014327;
constexpr double sqrtTwoPi = 2.5066282746310002;
constexpr double continuousPi = 3.14159265358979323846;

// NA with the error set (kept when one is pending).
double failDistribution(int code)
{
    setErrorCode(code);
    return naValue;
}

// Hart's algorithm 5666: numerator then denominator coefficients of the normal tail.
constexpr double hartCoefficients[16] = {
    220.2068679123761, 221.2135961699311,  112.0792914978709,   33.912866078383,
    6.37396220353165,  0.7003830644436881, 0.03526249659989109, 0.0,
    440.4137358247522, 793.8265125199484,  637.3336333788311,   296.5642487796737,
    86.78073220294608, 16.06417757920695,  1.755667163182642,   0.08838834764831845,
};

// AS 241 (PPND16): central region |q| <= 0.425 in r = 0.180625 - q^2.
constexpr double ppndCentral[16] = {
    3.3871328727963666080e0,  1.3314166789178437745e+2, 1.9715909503065514427e+3,
    1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
    3.3430575583588128105e+4, 2.5090809287301226727e+3, 1.0,
    4.2313330701600911252e+1, 6.8718700749205790830e+2, 5.3941960214247511077e+3,
    2.1213794301586595867e+4, 3.9307895800092710610e+4, 2.8729085735721942674e+4,
    5.2264952788528545610e+3,
};
// AS 241: intermediate tail, r = sqrt(-log(min(p, 1 - p))) - 1.6 for r <= 5.
constexpr double ppndIntermediate[16] = {
    1.42343711074968357734e0,  4.63033784615654529590e0,  5.76949722146069140550e0,
    3.64784832476320460504e0,  1.27045825245236838258e0,  2.41780725177450611770e-1,
    2.27238449892691845833e-2, 7.74545014278341407640e-4, 1.0,
    2.05319162663775882187e0,  1.67638483018380384940e0,  6.89767334985100004550e-1,
    1.48103976427480074590e-1, 1.51986665636164571966e-2, 5.47593808499534494600e-4,
    1.05075007164441684324e-9,
};
// AS 241: far tail, r - 5 for r > 5.
constexpr double ppndFar[16] = {
    6.65790464350110377720e0,   5.46378491116411436990e0,  1.78482653991729133580e0,
    2.96560571828504891230e-1,  2.65321895265761230930e-2, 1.24266094738807843860e-3,
    2.71155556874348757815e-5,  2.01033439929228813265e-7, 1.0,
    5.99832206555887937690e-1,  1.36929880922735805310e-1, 1.48753612908506148525e-2,
    7.86869131145613259100e-4,  1.84631831751005468180e-5, 1.42151175831644588870e-7,
    2.04426310338993978564e-15,
};

// e^u for a density formed as the logarithm u: 0 below -1e300, 60 above 1e300.
double densityFromLog(double u)
{
    if (isNA(u) || errorPending())
        return naValue;
    if (u < -1e300)
        return 0.0;
    if (u > 1e300)
        return failDistribution(errOverflow);
    return std::exp(u);
}

// The density at the edge x = 0 of a family that behaves there like
// x^(shape - 1) times the given constant: 0 above shape 1, the constant at 1,
// and infinite below (60).
double edgeDensity(double shape, double constant)
{
    if (shape > 1.0)
        return 0.0;
    if (shape == 1.0)
        return constant;
    setErrorWithCStrings(errOverflow, nullptr, "density is infinite at the edge of its support");
    return naValue;
}

// The pieces of the GED: d = log Gamma(3/r), e = log Gamma(1/r) and the
// exponent u of |x| (valid for x != 0).
struct GedTerms {
    double d;
    double e;
    double u;
};

GedTerms gedTerms(double x, double r)
{
    // The density's tail is e^(-T) with T = e^u, so an absolute error in (d -
    // e)/2 comes back multiplied by r T: where the system's log Gamma answers,
    // the library's, good to an ulp or two, is used.
    double d = logGamma(3.0 / r);
    double e = logGamma(1.0 / r);
    if (!isNA(d) && !isNA(e)) {
        d = std::lgamma(3.0 / r);
        e = std::lgamma(1.0 / r);
    }
    const double u = x != 0.0 ? r * (0.5 * (d - e) + std::log(std::fabs(x))) : 0.0;
    return {d, e, u};
}

// The power term T of the GED density.
double gedPowerTerm(double x, const GedTerms &terms)
{
    if (x == 0.0)
        return 0.0;
    const double logMax = std::log(DBL_MAX);
    return terms.u <= logMax ? std::exp(terms.u) : logMax;
}

} // namespace

double evaluateRationalFunction(const double *coefficients, double a, double x)
{
    double numerator = coefficients[7];
    double denominator = coefficients[15];
    for (int i = 6; i >= 0; --i) {
        numerator = numerator * x + coefficients[i];
        denominator = denominator * x + coefficients[8 + i];
    }
    return a * numerator / denominator;
}

// ---- standard normal

double normalDensity(double x)
{
    if (isNA(x))
        return naValue;
    const double e = -0.5 * x * x;
    return e > -80.0 ? std::exp(e) * inverseSqrtTwoPi : 0.0;
}

double normalCdf(double x)
{
    if (isNA(x))
        return naValue;
    if (x < -37.0)
        return 0.0;
    if (x > 37.0)
        return 1.0;
    const double z = std::fabs(x);
    const double e = std::exp(-0.5 * z * z);
    double tail;
    // Hart's approximation keeps about 15 digits up to |x| = 3 but only 9
    // relative ones near 7, and its continued fraction about 11 near 20:
    // beyond 3 the tail is erfc(|x|/sqrt 2)/2 from the C library, good to an
    // ulp or two apart from the rounding of |x|/sqrt 2 (a relative x^2 1e-16).
    if (z > 3.0)
        tail = 0.5 * std::erfc(z * 0.70710678118654752440);
    else if (z < 7.0710678118654755)
        tail = evaluateRationalFunction(hartCoefficients, e, z);
    else
        tail = (e / sqrtTwoPi) / (z + 1.0 / (z + 2.0 / (z + 3.0 / (z + 4.0 / (z + 0.65)))));
    return x > 0.0 ? 1.0 - tail : tail;
}

double normalUpperTail(double x)
{
    return isNA(x) ? naValue : normalCdf(-x);
}

double normalQuantile(double p)
{
    if (checkProbabilityArgument(p) || p == 0.0 || p == 1.0)
        return naValue;
    const double q = p - 0.5;
    if (std::fabs(q) <= 0.425)
        return evaluateRationalFunction(ppndCentral, q, 0.180625 - q * q);
    double r = std::sqrt(-std::log(q < 0.0 ? p : 1.0 - p));
    const double value = r <= 5.0 ? evaluateRationalFunction(ppndIntermediate, 1.0, r - 1.6)
                                  : evaluateRationalFunction(ppndFar, 1.0, r - 5.0);
    return q < 0.0 ? -value : value;
}

double normalDensityDerivative(double x)
{
    return isNA(x) ? naValue : -x * normalDensity(x);
}

double normalDensitySecondDerivative(double x)
{
    if (isNA(x))
        return naValue;
    return -(normalDensity(x) + x * normalDensityDerivative(x));
}

// ---- extreme value (minimum)

double extremeValueUpperTail(double x)
{
    if (isNA(x))
        return naValue;
    return x > largestExponent ? 0.0 : std::exp(-std::exp(x));
}

double extremeValueCdf(double x)
{
    if (isNA(x))
        return naValue;
    // 1 - exp(-e^x) without cancellation for very negative x.
    return x > largestExponent ? 1.0 : -std::expm1(-std::exp(x));
}

double extremeValueDensity(double x)
{
    if (isNA(x))
        return naValue;
    return std::fabs(x) > largestExponent ? 0.0 : std::exp(x - std::exp(x));
}

double extremeValueQuantile(double p)
{
    if (checkProbabilityArgument(p))
        return naValue;
    if (p == 0.0 || p == 1.0)
        return failDistribution(errOverflow);
    return std::log(-logOnePlus(-p));
}

double extremeValueDensityDerivative(double x)
{
    if (isNA(x))
        return naValue;
    if (std::fabs(x) > largestExponent)
        return 0.0;
    return (1.0 - std::exp(x)) * extremeValueDensity(x);
}

double extremeValueDensitySecondDerivative(double x)
{
    if (isNA(x))
        return naValue;
    if (std::fabs(x) > largestExponent)
        return 0.0;
    const double ex = std::exp(x);
    return -ex * extremeValueDensity(x) + (1.0 - ex) * extremeValueDensityDerivative(x);
}

// ---- logistic

double logisticCdf(double x)
{
    if (isNA(x))
        return naValue;
    if (x > largestExponent)
        return 1.0;
    const double ex = std::exp(x);
    return ex / (1.0 + ex);
}

double logisticUpperTail(double x)
{
    return isNA(x) ? naValue : logisticCdf(-x);
}

double logisticDensity(double x)
{
    if (isNA(x))
        return naValue;
    // F(x)(1 - F(x)) = F(x) F(-x): the product keeps the upper tail's precision
    // where F(x) - F(x)^2 would cancel to 0.
    return logisticCdf(x) * logisticCdf(-x);
}

double logisticQuantile(double p)
{
    if (checkProbabilityArgument(p))
        return naValue;
    // log(p / (1 - p)); the logarithm fails (64) at p = 0 and p = 1.
    const double logP = checkedLog(p);
    const double logQ = checkedLog(1.0 - p);
    if (isNA(logP) || isNA(logQ))
        return naValue;
    return logP - logQ;
}

double logisticDensityDerivative(double x)
{
    if (isNA(x))
        return naValue;
    return logisticDensity(x) * (logisticUpperTail(x) - logisticCdf(x));
}

double logisticDensitySecondDerivative(double x)
{
    if (isNA(x))
        return naValue;
    // f'' = f'^2 / f - 2 f^2 = f ((1 - 2F)^2 - 2f), written without dividing by f.
    const double f = logisticDensity(x);
    const double oneMinusTwoF = logisticUpperTail(x) - logisticCdf(x);
    return f * (oneMinusTwoF * oneMinusTwoF - 2.0 * f);
}

// ---- Laplace

double laplaceDensity(double x)
{
    return isNA(x) ? naValue : 0.5 * std::exp(-std::fabs(x));
}

double laplaceCdf(double x)
{
    if (isNA(x))
        return naValue;
    return x > 0.0 ? 1.0 - 0.5 * std::exp(-x) : 0.5 * std::exp(x);
}

double laplaceQuantile(double p)
{
    if (checkProbabilityArgument(p))
        return naValue;
    if (p >= 0.5) {
        const double value = checkedLog(2.0 * (1.0 - p));
        return isNA(value) ? naValue : -value;
    }
    return checkedLog(2.0 * p);
}

// ---- exponential

double exponentialDensity(double x, double mean)
{
    if (isNA(x) || checkPositiveArgument(mean))
        return naValue;
    return x >= 0.0 ? std::exp(-std::log(mean) - x / mean) : 0.0;
}

double exponentialUpperTail(double x, double mean)
{
    if (isNA(x) || checkPositiveArgument(mean))
        return naValue;
    if (x <= 0.0)
        return 1.0;
    if (x / mean > largestExponent)
        return 0.0;
    return std::exp(-x / mean);
}

double exponentialCdf(double x, double mean)
{
    if (isNA(x) || checkPositiveArgument(mean))
        return naValue;
    if (x <= 0.0)
        return 0.0;
    // 1 - e^(-x/m) through expm1, which keeps the digits of a small x.
    return -std::expm1(-x / mean);
}

double exponentialQuantile(double p, double mean)
{
    if (checkProbabilityArgument(p) || checkPositiveArgument(mean))
        return naValue;
    if (p == 1.0)
        return failDistribution(errOverflow);
    if (p == 0.0)
        return 0.0;
    return -logOnePlus(-p) * mean;
}

// ---- chi-square

double chiSquareDensity(double x, double df)
{
    if (isNA(x) || checkPositiveArgument(df))
        return naValue;
    if (x < 0.0)
        return 0.0;
    return gammaDensity(x, 2.0, 0.5 * df);
}

double chiSquareCdf(double x, double df)
{
    if (checkPositiveArgument(df) || checkNonNegativeArgument(x, 0))
        return naValue;
    return incompleteGamma(0.5 * df, 0.5 * x);
}

double chiSquareProbability(double x, double df)
{
    if (checkPositiveArgument(df) || checkNonNegativeArgument(x, 0))
        return naValue;
    return incompleteGammaComplement(0.5 * df, 0.5 * x);
}

double chiSquareQuantile(double p, double df)
{
    if (checkProbabilityArgument(p) || checkPositiveArgument(df))
        return naValue;
    if (p == 1.0)
        return failDistribution(errOverflow);
    if (p == 0.0)
        return 0.0;
    const double x = inverseIncompleteGammaTails(0.5 * df, p, 1.0 - p);
    return isNA(x) ? naValue : 2.0 * x;
}

// ---- Student t

// log of the two-sided probability I_x(df/2, 1/2) far out, where x = df/(df +
// t^2) is below 1e-20: there I_x(a, 1/2) = x^a / (a B(a, 1/2)) to within a
// relative x, with log x = log df - 2 log |t| - log(1 + df/t^2) formed without
// t^2 (which may overflow) or x (which may underflow).
double tFarTwoSidedLog(double size, double df)
{
    const double a = 0.5 * df;
    const double logX = std::log(df) - 2.0 * std::log(size) - std::log1p(df / size / size);
    return a * logX - logBetaOfShapes(a, 0.5) - std::log(a);
}

// |t| beyond which tFarTwoSidedLog holds: df/t^2 below 1e-20.
double tFarSize(double df)
{
    return 1e10 * std::sqrt(df);
}

// The tails of I_x(df/2, 1/2) at x = df/(df + t^2), with 1 - x = t^2/(df + t^2)
// formed directly so that large df keep their digits.
bool tTails(double t, double df, double &lower, double &upper)
{
    const double size = std::fabs(t);
    if (size > tFarSize(df)) {
        lower = std::exp(tFarTwoSidedLog(size, df));
        upper = 1.0 - lower;
        return true;
    }
    const double t2 = t * t;
    return incompleteBetaTails(df / (df + t2), t2 / (df + t2), 0.5 * df, 0.5, lower, upper);
}

double tTwoSidedProbability(double t, double df)
{
    if (isNA(t) || isNA(df))
        return naValue;
    if (df <= 0.0)
        return failDistribution(errInsufficientObservations);
    double lower, upper;
    if (!tTails(t, df, lower, upper))
        return naValue;
    return lower;
}

double tCdf(double t, double df)
{
    if (isNA(t) || isNA(df))
        return naValue;
    if (df <= 0.0)
        return failDistribution(errInsufficientObservations);
    double lower, upper;
    if (!tTails(t, df, lower, upper))
        return naValue;
    // Half the two-sided probability is the tail beyond |t|; the other side is
    // 1/2 plus half its complement, so neither side is formed as 1 - tail.
    return t >= 0.0 ? 0.5 + 0.5 * upper : 0.5 * lower;
}

double tDensity(double x, double df)
{
    if (isNA(x) || isNA(df))
        return naValue;
    if (df <= 0.0)
        return failDistribution(errInsufficientObservations);
    // (1 + x^2/df)^(-(df + 1)/2) / (sqrt(df) B(df/2, 1/2)); far out log(1 +
    // x^2/df) is taken as 2 log |x| - log df + log(1 + df/x^2), as x^2 may
    // overflow.
    const double size = std::fabs(x);
    const double logRatio = size > 1e150
                                ? 2.0 * std::log(size) - std::log(df) + std::log1p(df / size / size)
                                : std::log1p(x * x / df);
    const double u =
        -0.5 * (df + 1.0) * logRatio - logBetaOfShapes(0.5 * df, 0.5) - 0.5 * std::log(df);
    return densityFromLog(u);
}

double tQuantile(double p, double df)
{
    if (checkProbabilityArgument(p) || isNA(df))
        return naValue;
    if (df <= 0.0)
        return failDistribution(errInsufficientObservations);
    if (p == 0.5)
        return 0.0;
    if (p == 0.0 || p == 1.0)
        return failDistribution(errOverflow);
    // The two-sided probability 2 min(p, 1 - p) is I_h(df/2, 1/2) with h =
    // df/(df + t^2); t = sqrt(df (1 - h)/h) from h and its own complement.
    const double f = std::min(p, 1.0 - p);
    // Far out the two-sided probability is x^a / (a B(a, 1/2)) (see
    // tFarTwoSidedLog), inverted in closed form: log x = (log 2f + log(a B(a,
    // 1/2)))/a and |t| = sqrt(df/x) to within a relative x.
    const double a = 0.5 * df;
    const double logX = (std::log(2.0 * f) + logBetaOfShapes(a, 0.5) + std::log(a)) / a;
    if (logX < std::log(df) - 2.0 * std::log(tFarSize(df))) {
        const double logT = 0.5 * (std::log(df) - logX);
        if (logT >= std::log(DBL_MAX)) {
            setErrorWithCStrings(errOverflow, nullptr, "t quantile beyond the largest double");
            return naValue;
        }
        const double t = std::exp(logT);
        return p < 0.5 ? -t : t;
    }
    double h, complement;
    if (!inverseIncompleteBetaTails(2.0 * f, 1.0 - 2.0 * f, 0.5 * df, 0.5, h, complement))
        return naValue;
    const double t = std::sqrt(df * complement) / std::sqrt(h);
    if (!(t < HUGE_VAL)) {
        setErrorWithCStrings(errOverflow, nullptr, "t quantile beyond the largest double");
        return naValue;
    }
    return p < 0.5 ? -t : t;
}

// ---- F

// The two tails of F(df1, df2) at x > 0 through I_u(df1/2, df2/2) with u =
// df1 x/(df1 x + df2) and 1 - u = df2/(df1 x + df2) formed directly.
bool fTails(double x, double df1, double df2, double &lower, double &upper)
{
    const double denominator = df1 * x + df2;
    return incompleteBetaTails(df1 * x / denominator, df2 / denominator, 0.5 * df1, 0.5 * df2,
                               lower, upper);
}

double fProbability(double x, double df1, double df2)
{
    if (isNA(x) || checkPositiveArgument(df1) || checkPositiveArgument(df2))
        return naValue;
    if (x <= 0.0)
        return 1.0;
    double lower, upper;
    if (!fTails(x, df1, df2, lower, upper))
        return naValue;
    return upper;
}

double fCdf(double x, double df1, double df2)
{
    if (isNA(x) || checkPositiveArgument(df1) || checkPositiveArgument(df2))
        return naValue;
    if (x <= 0.0)
        return 0.0;
    double lower, upper;
    if (!fTails(x, df1, df2, lower, upper))
        return naValue;
    return lower;
}

double fDensity(double x, double df1, double df2)
{
    if (isNA(x) || checkPositiveArgument(df1) || checkPositiveArgument(df2))
        return naValue;
    if (x < 0.0)
        return 0.0;
    const double m = 0.5 * df1;
    const double r = 0.5 * df2;
    if (x == 0.0)
        return edgeDensity(m, 1.0);
    // u^m (1 - u)^r / (B(m, r) x) with u = df1 x/(df1 x + df2).
    const double denominator = df1 * x + df2;
    const double u =
        logBetaFrontFactor(df1 * x / denominator, df2 / denominator, m, r) - std::log(x);
    return densityFromLog(u);
}

double fQuantile(double p, double df1, double df2)
{
    if (checkProbabilityArgument(p) || checkPositiveArgument(df1) || checkPositiveArgument(df2))
        return naValue;
    if (p == 1.0)
        return failDistribution(errOverflow);
    if (p == 0.0)
        return 0.0;
    // The cdf is I_u(df1/2, df2/2); x = df2 u/(df1 (1 - u)).
    double u, complement;
    if (!inverseIncompleteBetaTails(p, 1.0 - p, 0.5 * df1, 0.5 * df2, u, complement))
        return naValue;
    const double x = df2 * u / (df1 * complement);
    if (!(x < HUGE_VAL)) {
        setErrorWithCStrings(errOverflow, nullptr, "F quantile beyond the largest double");
        return naValue;
    }
    return x;
}

// ---- gamma

double gammaDensity(double x, double scale, double shape)
{
    if (isNA(x) || checkPositiveArgument(scale) || checkPositiveArgument(shape))
        return naValue;
    if (x < 0.0)
        return 0.0;
    if (x == 0.0) {
        const double atEdge = edgeDensity(shape, 1.0);
        return isNA(atEdge) ? naValue : atEdge / scale;
    }
    // (x/b)^r e^(-x/b) / (Gamma(r) x), the front factor keeping large shapes.
    const double value = std::exp(logGammaFrontFactor(shape, x / scale) - std::log(x));
    return isNA(value) ? naValue : value;
}

double gammaCdf(double x, double scale, double shape)
{
    if (isNA(x))
        return naValue;
    if (x <= 0.0)
        return 0.0;
    return incompleteGamma(shape, x / scale);
}

double gammaUpperTail(double x, double scale, double shape)
{
    if (isNA(x) || checkPositiveArgument(scale) || checkPositiveArgument(shape))
        return naValue;
    if (x <= 0.0)
        return 1.0;
    return incompleteGammaComplement(shape, x / scale);
}

double gammaQuantile(double p, double scale, double shape)
{
    if (checkPositiveArgument(scale) || checkPositiveArgument(shape))
        return naValue;
    const double x = inverseIncompleteGamma(shape, p);
    return isNA(x) ? naValue : x * scale;
}

// ---- lognormal

double lognormalDensity(double x, double mu, double sigma)
{
    if (isNA(x) || checkPositiveArgument(sigma))
        return naValue;
    if (x <= 0.0)
        return 0.0;
    const double e = (std::log(x) - mu) / sigma;
    return std::exp(-0.5 * e * e) * inverseSqrtTwoPi / (x * sigma);
}

double lognormalCdf(double x, double mu, double sigma)
{
    if (isNA(x) || checkPositiveArgument(sigma))
        return naValue;
    if (x <= 0.0)
        return 0.0;
    return normalCdf((std::log(x) - mu) / sigma);
}

double lognormalUpperTail(double x, double mu, double sigma)
{
    if (isNA(x) || checkPositiveArgument(sigma))
        return naValue;
    if (x <= 0.0)
        return 1.0;
    return normalCdf((mu - std::log(x)) / sigma);
}

double lognormalQuantile(double p, double mu, double sigma)
{
    if (checkPositiveArgument(sigma))
        return naValue;
    const double z = normalQuantile(p);
    return isNA(z) ? naValue : std::exp(z * sigma + mu);
}

// ---- beta

double betaDensity(double x, double a, double b)
{
    if (isNA(x))
        return naValue;
    if (x < 0.0 || x > 1.0)
        return 0.0;
    if (checkPositiveArgument(a) || checkPositiveArgument(b))
        return naValue;
    if (x == 0.0)
        return edgeDensity(a, b);
    if (x == 1.0)
        return edgeDensity(b, a);
    // x^a (1 - x)^b / (B(a, b) x (1 - x)), the front factor keeping large shapes.
    const double y = 1.0 - x;
    const double value = std::exp(logBetaFrontFactor(x, y, a, b) - std::log(x) - std::log(y));
    return isNA(value) ? naValue : value;
}

double betaCdf(double x, double a, double b)
{
    return incompleteBeta(x, a, b);
}

double betaUpperTail(double x, double a, double b)
{
    if (checkPositiveArgument(a) || checkPositiveArgument(b) || checkProbabilityArgument(x))
        return naValue;
    double lower, upper;
    if (!incompleteBetaTails(x, 1.0 - x, a, b, lower, upper))
        return naValue;
    return upper;
}

double betaQuantile(double p, double a, double b)
{
    return inverseIncompleteBeta(p, a, b);
}

// ---- Weibull

double weibullDensity(double x, double scale, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape) || checkPositiveArgument(scale))
        return naValue;
    if (x < 0.0)
        return 0.0;
    if (x == 0.0) {
        const double atEdge = edgeDensity(shape, shape);
        return isNA(atEdge) ? naValue : atEdge / scale;
    }
    return std::exp((shape - 1.0) * std::log(x) + std::log(shape) - shape * std::log(scale) -
                    std::pow(x / scale, shape));
}

double weibullCdf(double x, double scale, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape) || checkPositiveArgument(scale))
        return naValue;
    if (x <= 0.0)
        return 0.0;
    return -std::expm1(-std::pow(x / scale, shape));
}

double weibullUpperTail(double x, double scale, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape) || checkPositiveArgument(scale))
        return naValue;
    if (x <= 0.0)
        return 1.0;
    return std::exp(-std::pow(x / scale, shape));
}

double weibullQuantile(double p, double scale, double shape)
{
    if (checkPositiveArgument(shape) || checkPositiveArgument(scale) || checkProbabilityArgument(p))
        return naValue;
    if (p == 1.0)
        return failDistribution(errOverflow);
    if (p == 0.0)
        return 0.0;
    return std::exp((shape * std::log(scale) + std::log(-logOnePlus(-p))) / shape);
}

// ---- Pareto

double paretoDensity(double x, double minimum, double shape)
{
    if (checkPositiveArgument(minimum) || checkPositiveArgument(shape))
        return naValue;
    if (isNA(x) || x < minimum)
        return 0.0;
    return shape * std::pow(minimum, shape) / std::pow(x, shape + 1.0);
}

double paretoCdf(double x, double minimum, double shape)
{
    if (checkPositiveArgument(minimum) || checkPositiveArgument(shape))
        return naValue;
    if (isNA(x) || x < minimum)
        return 0.0;
    return -std::expm1(shape * std::log(minimum / x));
}

double paretoUpperTail(double x, double minimum, double shape)
{
    if (checkPositiveArgument(minimum) || checkPositiveArgument(shape))
        return naValue;
    if (isNA(x))
        return naValue;
    return x < minimum ? 1.0 : std::pow(minimum / x, shape);
}

double paretoQuantile(double p, double minimum, double shape)
{
    if (checkPositiveArgument(minimum) || checkPositiveArgument(shape) ||
        checkProbabilityArgument(p))
        return naValue;
    if (p == 1.0)
        return failDistribution(errOverflow);
    return minimum * std::exp(-std::log1p(-p) / shape);
}

// ---- uniform

double uniformDensity(double x, double lower, double upper)
{
    if (isNA(x) || isNA(lower) || isNA(upper))
        return naValue;
    if (upper <= lower)
        return failDistribution(errUniformLimits);
    return x >= lower && x <= upper ? 1.0 / (upper - lower) : 0.0;
}

double uniformCdf(double x, double lower, double upper)
{
    if (isNA(x) || isNA(lower) || isNA(upper))
        return naValue;
    if (upper <= lower)
        return failDistribution(errUniformLimits);
    if (x <= lower)
        return 0.0;
    if (x >= upper)
        return 1.0;
    return (x - lower) / (upper - lower);
}

double uniformQuantile(double p, double lower, double upper)
{
    if (checkProbabilityArgument(p) || isNA(lower) || isNA(upper))
        return naValue;
    if (upper <= lower)
        return failDistribution(errUniformLimits);
    return lower + (upper - lower) * p;
}

// ---- Cauchy

double cauchyQuantile(double p, double location, double scale)
{
    if (checkProbabilityArgument(p) || checkPositiveArgument(scale) || isNA(location))
        return naValue;
    if (p == 0.0 || p == 1.0)
        return failDistribution(errOverflow);
    // tan(pi (p - 1/2)) = -1/tan(pi p): near 0 and 1 the tail probability
    // itself goes into the tangent, so its digits are kept.
    double standard;
    if (p < 0.25)
        standard = -1.0 / std::tan(continuousPi * p);
    else if (p > 0.75)
        standard = 1.0 / std::tan(continuousPi * (1.0 - p));
    else
        standard = std::tan(continuousPi * (p - 0.5));
    return standard * scale + location;
}

// ---- generalized error distribution

double gedDensity(double x, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape))
        return naValue;
    const GedTerms terms = gedTerms(x, shape);
    if (isNA(terms.d) || isNA(terms.e))
        return naValue;
    return 0.5 * std::exp(std::log(shape) + 0.5 * terms.d - 1.5 * terms.e - gedPowerTerm(x, terms));
}

double gedLogDensity(double x, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape))
        return naValue;
    const GedTerms terms = gedTerms(x, shape);
    if (isNA(terms.d) || isNA(terms.e))
        return naValue;
    return std::log(shape) + std::log(0.5) + 0.5 * terms.d - 1.5 * terms.e - gedPowerTerm(x, terms);
}

double gedUpperTail(double x, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape))
        return naValue;
    const GedTerms terms = gedTerms(x, shape);
    if (isNA(terms.d) || isNA(terms.e))
        return naValue;
    const double f = x != 0.0 ? std::exp(std::min(terms.u, 0.5 * std::log(DBL_MAX))) : 0.0;
    if (f != 0.0) {
        const double upper = incompleteGammaComplement(1.0 / shape, f);
        return isNA(upper) ? naValue : 0.5 * upper;
    }
    return 0.5 - x * gedDensity(x, shape);
}

double gedCdf(double x, double shape)
{
    if (isNA(x) || checkPositiveArgument(shape))
        return naValue;
    if (x >= 0.0) {
        const double tail = gedUpperTail(x, shape);
        return isNA(tail) ? naValue : 1.0 - tail;
    }
    return gedUpperTail(-x, shape);
}

double gedQuantile(double p, double shape)
{
    if (checkProbabilityArgument(p) || checkPositiveArgument(shape))
        return naValue;
    if (p == 0.5)
        return 0.0;
    if (p == 0.0 || p == 1.0)
        return failDistribution(errOverflow);
    // The tail beyond |x| is Q(1/r, f)/2 with f = (|x| e^((d - e)/2))^r, so
    // |x| comes from the inverse incomplete gamma function at twice the
    // smaller tail (Newton's method on the cdf from 0 would stop where the
    // absolute difference of cdf and p falls below 2^-52, far short of a
    // small tail's digits).
    const double tail = std::min(p, 1.0 - p);
    const double f = inverseIncompleteGammaTails(1.0 / shape, 1.0 - 2.0 * tail, 2.0 * tail);
    const GedTerms terms = gedTerms(1.0, shape);
    if (isNA(f) || isNA(terms.d) || isNA(terms.e))
        return naValue;
    if (f == 0.0)
        return 0.0;
    const double size = std::exp(std::log(f) / shape - 0.5 * (terms.d - terms.e));
    return p < 0.5 ? -size : size;
}

// ---- draws by inversion

double drawExtremeValue()
{
    return extremeValueQuantile(uniformDraw());
}
double drawLogistic()
{
    return logisticQuantile(uniformDraw());
}
double drawLaplace()
{
    return laplaceQuantile(uniformDraw());
}
double drawExponential(double mean)
{
    return exponentialQuantile(uniformDraw(), mean);
}
double drawChiSquare(double df)
{
    return chiSquareQuantile(uniformDraw(), df);
}
double drawT(double df)
{
    return tQuantile(uniformDraw(), df);
}
double drawF(double df1, double df2)
{
    return fQuantile(uniformDraw(), df1, df2);
}
double drawGamma(double scale, double shape)
{
    return gammaQuantile(uniformDraw(), scale, shape);
}
double drawLognormal(double mu, double sigma)
{
    return std::exp(drawStandardNormal() * sigma + mu);
}
double drawBeta(double a, double b)
{
    return betaQuantile(uniformDraw(), a, b);
}
double drawWeibull(double scale, double shape)
{
    return weibullQuantile(uniformDraw(), scale, shape);
}
double drawPareto(double minimum, double shape)
{
    return paretoQuantile(uniformDraw(), minimum, shape);
}
double drawUniform(double lower, double upper)
{
    return uniformQuantile(uniformDraw(), lower, upper);
}
double drawCauchy(double location, double scale)
{
    return cauchyQuantile(uniformDraw(), location, scale);
}
double drawGed(double shape)
{
    return gedQuantile(uniformDraw(), shape);
}

// ---- test probabilities

double normalTestProbability(double estimate, double se, double *statistic, int tail)
{
    *statistic = naValue;
    if (isNA(estimate) || checkNonNegativeArgument(se, 0))
        return naValue;
    if (se == 0.0)
        return estimate != 0.0 ? 0.0 : 1.0;
    const double z = estimate / se;
    *statistic = z;
    switch (tail) {
    case 0:
        return 2.0 * normalCdf(-std::fabs(z));
    case 1:
        return normalUpperTail(z);
    case 2:
        return normalCdf(z);
    default:
        return failDistribution(errInternal);
    }
}

double tTestProbability(double estimate, double se, double df, double *statistic, int tail)
{
    if (df > 50000.0)
        return normalTestProbability(estimate, se, statistic, tail);
    *statistic = naValue;
    if (isNA(estimate) || checkNonNegativeArgument(se, 0))
        return naValue;
    if (se == 0.0)
        return estimate != 0.0 ? 0.0 : 1.0;
    const double t = estimate / se;
    *statistic = t;
    switch (tail) {
    case 0:
        return tTwoSidedProbability(t, df);
    case 1:
        return tCdf(-t, df);
    case 2:
        return tCdf(t, df);
    default:
        return naValue;
    }
}

// ---- link functions of the binary-choice models

const LinkFunctions normalLink = {normalCdf, normalUpperTail, normalDensity,
                                  normalDensityDerivative, normalDensitySecondDerivative};
const LinkFunctions logisticLink = {logisticCdf, logisticUpperTail, logisticDensity,
                                    logisticDensityDerivative, logisticDensitySecondDerivative};
const LinkFunctions extremeValueLink = {extremeValueCdf, extremeValueUpperTail, extremeValueDensity,
                                        extremeValueDensityDerivative,
                                        extremeValueDensitySecondDerivative};

} // namespace zolvin
