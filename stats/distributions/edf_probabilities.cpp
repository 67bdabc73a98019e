// edf_probabilities.cpp: the distribution functions of the EDF statistics: the Kolmogorov, Kuiper,
// Cramer-von Mises, Watson and Anderson-Darling limits with the finite-sample corrections of W2
// and U2, the coefficient formulas, the critical-value tables with their range rule, and the
// Lilliefors approximation.
#include "stats/distributions/fitted_distributions.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/special_functions.h"
#include "stats/distributions/distributions_internal.h"
#include "stats/distributions/edf_procedure.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zolvin {

using dist_detail::piValue;

namespace {

// Series stop at a term of this magnitude or less; 1000 terms is a failure.
constexpr double seriesTolerance = 1e-32;
constexpr int seriesTermLimit = 1000;

// Hermite nodes lie symmetrically about zero, so 50 positive nodes describe the whole rule of 100
// points.
constexpr int hermitePositiveCount = 50;

// Node k belongs to weight k. The weights are those of the full rule and are not doubled, so a sum
// over this half gives the integral from 0 to infinity, not the one over the whole line.
struct HermiteRule {
    std::array<double, hermitePositiveCount> nodes{};
    std::array<double, hermitePositiveCount> weights{};
};

// The 100-point Gauss-Hermite rule by Newton's method on the orthonormal
// Hermite recurrence in long double, from the usual asymptotic first guesses;
// the positive half, largest node first.
HermiteRule buildHermiteRule()
{
    HermiteRule rule;
    constexpr int n = 2 * hermitePositiveCount;
    const long double piQuarter = 0.75112554446494248285870300477622L; // pi^(-1/4)
    long double z = 0;
    std::array<long double, hermitePositiveCount> found{};
    for (int i = 0; i < hermitePositiveCount; ++i) {
        // Each guess builds on roots already found, with z still holding the previous one, so the
        // roots must be found in this order. From the fifth on it is a straight-line
        // extrapolation: for i = 4 the guess is 2 * found[3] - found[2].
        if (i == 0)
            z = std::sqrt(static_cast<long double>(2 * n + 1)) -
                1.85575L * std::pow(static_cast<long double>(2 * n + 1), -0.16667L);
        else if (i == 1)
            z -= 1.14L * std::pow(static_cast<long double>(n), 0.426L) / z;
        else if (i == 2)
            z = 1.86L * z - 0.86L * found[0];
        else if (i == 3)
            z = 1.91L * z - 0.91L * found[1];
        else
            z = 2.0L * z - found[static_cast<std::size_t>(i - 2)];
        long double derivative = 1;
        for (int iteration = 0; iteration < 100; ++iteration) {
            // The recurrence starts from the constant polynomial of degree 0. After n steps p1
            // holds the value of degree n at z and p2 that of degree n - 1, which is all the
            // derivative needs.
            long double p1 = piQuarter;
            long double p2 = 0;
            for (int j = 0; j < n; ++j) {
                const long double p3 = p2;
                p2 = p1;
                p1 = z * std::sqrt(2.0L / (j + 1)) * p2 -
                     std::sqrt(static_cast<long double>(j) / (j + 1)) * p3;
            }
            derivative = std::sqrt(static_cast<long double>(2 * n)) * p2;
            const long double step = p1 / derivative;
            z -= step;
            // The tolerance is relative for |z| above 1 and absolute below it, so that roots near
            // zero can meet it too. The cap of 100 iterations ends the loop where rounding keeps
            // the step larger.
            if (std::fabs(step) <= 1e-19L * std::max(1.0L, std::fabs(z)))
                break;
        }
        // The root is kept in long double for the later guesses; only the copy in the rule is
        // rounded to double.
        found[static_cast<std::size_t>(i)] = z;
        rule.nodes[static_cast<std::size_t>(i)] = static_cast<double>(z);
        rule.weights[static_cast<std::size_t>(i)] =
            static_cast<double>(2.0L / (derivative * derivative));
    }
    return rule;
}

const HermiteRule &hermiteRule()
{
    // The rule is built on first use and lives until the program ends, so the spans handed out by
    // hermiteNodes and hermiteWeights stay valid.
    static const HermiteRule rule = buildHermiteRule();
    return rule;
}

// NA when an error is pending or x is NA; a negative x is error 603.
bool edfArgumentBad(double x)
{
    // A pending error is tested first, so a later call in a chain returns NA without replacing the
    // code that was set before it.
    if (errorPending() || isNA(x))
        return true;
    // Zero passes this test. The callers whose formulas divide by x or take its logarithm must
    // deal with zero themselves before they go on.
    if (x < 0) {
        setErrorCode(errPositiveArgument);
        return true;
    }
    return false;
}

double clampProbability(double p)
{
    // NA is returned as it is, so that a failed series still shows as NA to the caller; the clamp
    // is for rounding and truncated series that end slightly outside 0 to 1.
    if (isNA(p))
        return p;
    return std::clamp(p, 0.0, 1.0);
}

// The sum of term (i) for i = first, first + 1, ... until a term is NA or
// at most the tolerance in magnitude; NA and error 603 after 1000 terms.
template <typename Term> double edfSeriesSum(int first, const Term &term)
{
    double sum = 0;
    for (int count = 0; count < seriesTermLimit; ++count) {
        const double value = term(first + count);
        // The term that meets the tolerance is not added. If the first term is already that small
        // the sum is 0: in kolmogorovCdfSeries x = 0.05 gives a first term of about exp(-493), and
        // so a probability of 0.
        if (isNA(value) || std::fabs(value) <= seriesTolerance)
            return sum;
        sum += value;
    }
    setErrorCode(errPositiveArgument);
    return naValue;
}

// exp(u) K_nu(u); the callers take exp(-u) K_nu(u) as exp(-2u) times it, which
// does not underflow before its factor does.
double besselKDamped(double nu, double u)
{
    return besselK(nu, u, 1.0);
}

} // namespace

std::span<const double> basic_dist::hermiteNodes()
{
    return hermiteRule().nodes;
}

std::span<const double> basic_dist::hermiteWeights()
{
    return hermiteRule().weights;
}

double basic_dist::oneSidedKolmogorovTail(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    // The one-sided limit has a closed form, so no series can fail here; x = 1 gives exp(-2),
    // about 0.135.
    return clampProbability(std::exp(-2 * x * x));
}

double basic_dist::kolmogorovTail(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    // The two series describe the same distribution but converge at opposite ends, the tail series
    // for large x and the other for small x. At 1.15 both need only a few terms and agree on about
    // 0.142, so the switch leaves no step.
    const double p = x >= 1.15 ? kolmogorovTailSeries(x) : 1 - kolmogorovCdfSeries(x);
    return clampProbability(p);
}

double basic_dist::kolmogorovCdfSeries(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    if (x == 0)
        return 0;
    // This divides by x * x, which is why zero has returned above. For x = 1 the factor is 1.2337,
    // the first two terms are 0.2912 and 0.000015, and the scaled sum is 0.7300.
    const double factor = piValue * piValue / (8 * x * x);
    const double sum = edfSeriesSum(1, [factor](int i) {
        const double odd = 2.0 * i - 1;
        return std::exp(-odd * odd * factor);
    });
    return clampProbability(std::sqrt(2 * piValue) / x * sum);
}

double basic_dist::kolmogorovTailSeries(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    if (x == 0)
        return 1;
    // The terms fall as exp(-2 * i * i * x * x), so the number needed grows as about 6 / x. Below
    // x of about 0.006 the limit of 1000 terms is reached and the result is NA with an error;
    // kolmogorovTail uses the other series there.
    const double sum = edfSeriesSum(1, [x](int i) {
        const double sign = i % 2 == 1 ? 1.0 : -1.0;
        return sign * std::exp(-2.0 * i * i * x * x);
    });
    return clampProbability(2 * sum);
}

double basic_dist::kuiperTail(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    if (x == 0 || x < 0.4)
        return 1;
    // At x = 5 the first term is 99 * exp(-50), about 2e-20, so the tail beyond is taken as 0.
    if (x > 5)
        return 0;
    const double sum = edfSeriesSum(1, [x](int i) {
        const double a = 2.0 * i * i * x * x;
        return (2 * a - 1) * std::exp(-a);
    });
    return clampProbability(2 * sum);
}

double basic_dist::cramerVonMisesLimitCdf(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    if (x == 0)
        return 0;
    const double sum = edfSeriesSum(0, [x](int j) {
        const double odd = 4.0 * j + 1;
        const double u = odd * odd / (16 * x);
        // Gamma and factorial are combined as logarithms, because each overflows for large j while
        // their ratio stays moderate. The 2 * u removes the exp(u) scaling of besselKDamped and
        // adds the exp(-u) of the formula.
        return std::exp(0.5 * std::log(odd) + logGamma(j + 0.5) - logFactorial(j) - 2 * u) *
               besselKDamped(0.25, u);
    });
    // The sqrt(piValue) is Gamma(1/2); it turns Gamma(j + 0.5) / j! from the terms into the
    // binomial weights of the series.
    return clampProbability(sum / (piValue * std::sqrt(x) * std::sqrt(piValue)));
}

// The finite-sample probability is the limit plus a correction of order 1 / n, so it approaches
// cramerVonMisesLimitCdf as n grows.
double basic_dist::cramerVonMisesCdf(double x, int n)
{
    if (edfArgumentBad(x))
        return naValue;
    if (n <= 0) {
        setErrorCode(errPositiveArgument);
        return naValue;
    }
    if (x == 0)
        return 0;
    const double correction =
        edfSeriesSum(0, [x](int j) { return -cramerVonMisesCorrectionTerm(j, x) / factorial(j); });
    const double limit = cramerVonMisesLimitCdf(x);
    // Both parts are tested before they are mixed. If the correction series ran out of terms its
    // error is pending, and the limit function then returns NA at once as well.
    if (isNA(correction) || isNA(limit))
        return naValue;
    return clampProbability(limit + (limit / 12 + correction / piValue) / n);
}

double basic_dist::cramerVonMisesCorrectionTerm(int j, double x)
{
    if (errorPending() || isNA(x))
        return naValue;
    if (j < 0) {
        setErrorCode(errPositiveArgument);
        return naValue;
    }
    // Written as a negation so that a NaN is caught along with zero and negative x; this path
    // returns NA without setting an error code.
    if (!(x > 0))
        return naValue;
    const double l = std::log(x);
    // The three arguments are (4j + 1), (4j + 3) and (4j + 5) over 2 * sqrt(x). For j = 0 and x =
    // 0.25 the divisor is 1 and they are 1, 3 and 5.
    const double s = 2 * std::sqrt(x);
    const double y1 = (4.0 * j + 1) / s;
    const double y3 = (4.0 * j + 3) / s;
    const double y5 = (4.0 * j + 5) / s;
    const double g1 = logGamma(j + 0.5);
    const double g3 = logGamma(j + 1.5);
    const double a1 = std::log(2.0 * j + 1);
    // The added log 2 makes exp(a3) equal to 2 * (2j + 3). Factors and powers of x are summed as
    // logarithms and exponentiated once for each product.
    const double a3 = std::log(2.0 * j + 3) + std::log(2.0);
    const double q = std::exp(a1 + g1 - 0.75 * l);
    return q * besselTermA(y3) / 9 + std::exp(g1 - 1.25 * l) * besselTermB(y1) / 72 +
           std::exp(a3 + g3 - 1.25 * l) * besselTermB(y5) / 12 +
           7 * q / 144 * (besselTermA(y1) + besselTermA(y5));
}

double basic_dist::besselTermA(double y)
{
    if (errorPending() || isNA(y) || !(y > 0))
        return naValue;
    // With u = y * y / 4 the expression is (y / 2)^1.5 * exp(-u) / sqrt(pi) times the sum of K of
    // orders 1/4 and 3/4; the 2 * u again includes the scaling of besselKDamped.
    const double u = y * y / 4;
    return std::exp(1.5 * std::log(y / 2) - 2 * u - 0.5 * std::log(piValue)) *
           (besselKDamped(0.25, u) + besselKDamped(0.75, u));
}

double basic_dist::besselTermB(double y)
{
    if (errorPending() || isNA(y) || !(y > 0))
        return naValue;
    const double u = y * y / 4;
    // Same scheme as besselTermA with the power 2.5 and a third order, 5/4, that enters with a
    // minus sign.
    return std::exp(2.5 * std::log(y / 2) - 2 * u - 0.5 * std::log(piValue)) *
           (2 * besselKDamped(0.25, u) + 3 * besselKDamped(0.75, u) - besselKDamped(1.25, u));
}

double basic_dist::andersonDarlingLimitCdf(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    if (x == 0)
        return 0;
    // Values above 8 are taken as certain without summing, which also bounds the integrand of
    // andersonDarlingIntegrand by exp(1).
    if (x > 8)
        return 1;
    const double sum = edfSeriesSum(0, [x](int j) {
        const double odd = 4.0 * j + 1;
        const double o = odd * odd * piValue * piValue / 8;
        const double sign = j % 2 == 0 ? 1.0 : -1.0;
        // The o in the logarithm and in exp(-o / x) must be the same quantity as e in
        // andersonDarlingIntegrand, since the integral was rescaled by it to fit the Hermite
        // weight.
        return sign * std::exp(logGamma(j + 0.5) - logFactorial(j)) * odd *
               std::exp(-0.5 * std::log(o) - o / x) * andersonDarlingIntegral(x, j);
    });
    if (isNA(sum))
        return naValue;
    return std::sqrt(2 / x) * sum;
}

// The Hermite weights already contain exp(-t * t), so the integrand leaves that factor out. The
// series needs the integral from 0 to infinity, which the positive half of the rule gives
// directly; doubling it would double the probability.
double basic_dist::andersonDarlingIntegral(double x, int j)
{
    const std::span<const double> nodes = hermiteNodes();
    const std::span<const double> weights = hermiteWeights();
    double sum = 0;
    for (std::size_t k = 0; k < nodes.size(); ++k)
        sum += weights[k] * andersonDarlingIntegrand(nodes[k], x, j);
    return sum;
}

double basic_dist::andersonDarlingIntegrand(double t, double x, int j)
{
    const double odd = 4.0 * j + 1;
    const double e = odd * odd * piValue * piValue / 8;
    // The value falls from exp(x / 8) at t = 0 towards 1 for large t. The divisor cannot be zero,
    // as e is positive for every j from 0 up.
    return std::exp(x * e / (8 * (e + x * t * t)));
}

double basic_dist::watsonLimitTail(double x)
{
    if (edfArgumentBad(x))
        return naValue;
    if (x == 0)
        return 1;
    // The Watson limit is the Kolmogorov tail at pi * sqrt(x): x = 0.187 gives an argument of
    // about 1.3585 and a probability of about 0.0499, in line with the 5 percent critical value
    // 0.187 of this statistic.
    return kolmogorovTail(piValue * std::sqrt(x));
}

double basic_dist::watsonTail(double x, int n)
{
    if (edfArgumentBad(x))
        return naValue;
    if (n <= 0) {
        setErrorCode(errPositiveArgument);
        return naValue;
    }
    if (x == 0)
        return 1;
    const double limit = watsonLimitTail(x);
    // For very small x the limit is returned without the correction. From 0.001 up the exponential
    // ends the loop below in fewer than a hundred terms.
    if (x < 0.001 || isNA(limit))
        return limit;
    // At most 999 terms; running out is no failure here.
    double sum = 0;
    const double pi2 = piValue * piValue;
    for (int i = 1; i < seriesTermLimit; ++i) {
        const double ii = static_cast<double>(i) * i;
        const double sign = i % 2 == 0 ? 1.0 : -1.0;
        const double term =
            sign * ii * (5 * x - 4 * ii * pi2 * x * x - 1.0 / 12) * std::exp(-2 * ii * pi2 * x);
        if (isNA(term) || std::fabs(term) <= seriesTolerance)
            break;
        sum += term;
    }
    return clampProbability(limit - sum * pi2 / (3.0 * n));
}

// --- Coefficient formulas ---

namespace {

// Break points, then (c0, c1, c2) below b0, in [b0, b1), [b1, b2), from b2.
constexpr std::array<double, 15> normalW2Table{0.0275,    0.051,  0.092,   -13.953,  775.5,
                                               -12542.61, -5.903, 179.546, -1515.29, 0.886,
                                               -31.62,    10.897, 1.111,   -34.242,  12.832};
constexpr std::array<double, 15> normalU2Table{0.0262,    0.048,   0.094,  -13.642,  766.31,
                                               -12432.74, -6.3328, 214.57, -2022.28, 0.851,
                                               -32.006,   -3.45,   1.325,  -38.918,  16.45};
constexpr std::array<double, 15> normalA2Table{0.2,     0.34,   0.6,    -13.436, 101.14,
                                               -223.73, -8.318, 42.796, -59.938, 0.9177,
                                               -4.279,  -1.38,  1.2937, -5.709,  0.0186};
constexpr std::array<double, 15> exponentialW2Table{0.035,   0.074,  0.16,   -11.334, 459.098,
                                                    -5652.1, -5.779, 132.89, -866.58, 0.586,
                                                    -17.87,  7.417,  0.447,  -16.592, 4.849};
constexpr std::array<double, 15> exponentialU2Table{0.029,    0.062,   0.12,   -11.703,  542.5,
                                                    -7574.59, -6.3288, 178.1,  -1399.49, 0.8071,
                                                    -25.166,  8.44,    0.7663, -24.359,  4.539};
constexpr std::array<double, 15> exponentialA2Table{0.26,   0.51,    0.95,   -12.2204, 67.459,
                                                    -110.3, -6.1327, 20.218, -18.663,  0.9209,
                                                    -3.353, 0.3,     0.731,  -3.009,   0.15};

// These are row numbers in the result holder. They must stay consecutive, because statisticIndex
// subtracts the first to index the critical-value tables.
constexpr int rowW2 = 5;
constexpr int rowU2 = 6;
constexpr int rowA2 = 7;

// The coefficients of one of the three statistics, null for another row.
const double *tableOfRow(int k, const std::array<double, 15> &w2, const std::array<double, 15> &u2,
                         const std::array<double, 15> &a2)
{
    switch (k) {
    case rowW2:
        return w2.data();
    case rowU2:
        return u2.data();
    case rowA2:
        return a2.data();
    default:
        return nullptr;
    }
}

// The cell by the holder's layout (8 rows per column), reachable while an
// error is pending.
double &holderCell(edfTests &tests, int row, int col)
{
    // Storage runs down the columns: with 8 rows, row 5 and column 3 is element 3 * 8 + 5 = 29.
    // The code below reads the statistic from column 0 or 1, writes a single probability to column
    // 2 and the range to columns 3 and 4.
    return tests.values.storage()[col * tests.values.rowCount() + row];
}

// The range rule: the levels a_0 > a_1 > ... and their critical values
// c_0 < c_1 < ...; upper is the level of the largest critical value not
// above x, lower that of the smallest not below x. An NA statistic gets no
// range: its probability stays NA and its row is not shown.
void applyRangeRule(edfTests &tests, int k, double x, const double *levels, const double *critical,
                    int count)
{
    if (isNA(x))
        return;
    // These starting values are the answer outside the table: below the first critical value the
    // upper bound stays 1, above the last one the lower bound stays 0.
    double upper = 1;
    double lower = 0;
    // One scan goes up the critical values and the other down, so the last hit of each is the
    // nearest. For W2 in the normal table with mask 1, x = 0.15 lies between 0.134 and 0.165 and
    // gives the range 0.05 to 0.1; x = 0.165 gives 0.05 for both.
    for (int j = 0; j < count; ++j) {
        if (x >= critical[j])
            upper = levels[j];
        if (x <= critical[count - 1 - j])
            lower = levels[count - 1 - j];
    }
    tests.rangeFlags[static_cast<std::size_t>(k)] = 1;
    holderCell(tests, k, 3) = upper;
    holderCell(tests, k, 4) = lower;
}

// Index 0 W2, 1 U2, 2 A2 of rows 5, 6, 7; -1 for another row.
int statisticIndex(int k)
{
    return k >= rowW2 && k <= rowA2 ? k - rowW2 : -1;
}

// Normal: levels and, by statistic and mask 1 or 2, critical values.
constexpr std::array<double, 8> normalLevels{0.25, 0.15, 0.1, 0.05, 0.025, 0.01, 0.005, 0.0025};
constexpr double normalCritical[3][2][8] = {
    {{0.094, 0.117, 0.134, 0.165, 0.197, 0.238, 0.27, 0.302},
     {0.19, 0.263, 0.327, 0.442, 0.562, 0.725, 0.851, 0.978}},
    {{0.088, 0.11, 0.127, 0.157, 0.187, 0.228, 0.259, 0.291},
     {0.085, 0.105, 0.122, 0.151, 0.18, 0.221, 0.252, 0.284}},
    {{0.644, 0.782, 0.894, 1.087, 1.285, 1.551, 1.756, 1.964},
     {1.072, 1.43, 1.743, 2.308, 2.898, 3.702, 4.324, 4.954}},
};

// Logistic: by statistic and mask 1, 2, 3.
constexpr std::array<double, 6> logisticLevels{0.25, 0.1, 0.05, 0.025, 0.01, 0.005};
constexpr double logisticCritical[3][3][6] = {
    {{0.083, 0.119, 0.148, 0.177, 0.218, 0.249},
     {0.184, 0.323, 0.438, 0.558, 0.721, 0.847},
     {0.06, 0.081, 0.098, 0.114, 0.136, 0.152}},
    {{0.083, 0.119, 0.148, 0.177, 0.218, 0.249},
     {0.08, 0.116, 0.145, 0.174, 0.214, 0.246},
     {0.06, 0.081, 0.098, 0.114, 0.136, 0.152}},
    {{0.615, 0.857, 1.046, 1.241, 1.505, 1.71},
     {1.043, 1.725, 2.29, 2.88, 3.685, 4.308},
     {0.426, 0.563, 0.66, 0.769, 0.906, 1.01}},
};

// Extreme value: by statistic and mask 2, 3.
constexpr std::array<double, 5> extremeLevels{0.25, 0.1, 0.05, 0.025, 0.01};
// There are no values for mask 1, so the second index is the mask minus 2, unlike the normal and
// logistic tables.
constexpr double extremeCritical[3][2][5] = {
    {{0.186, 0.32, 0.431, 0.547, 0.705}, {0.073, 0.102, 0.124, 0.146, 0.175}},
    {{0.086, 0.123, 0.152, 0.181, 0.22}, {0.07, 0.097, 0.117, 0.138, 0.165}},
    {{1.06, 1.725, 2.277, 2.854, 3.64}, {0.474, 0.637, 0.757, 0.877, 1.038}},
};

// Gamma: the shape grid; mask 1 at four levels, masks 2 and 3 at six.
constexpr std::array<double, 11> gammaGrid{1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20};
constexpr std::array<double, 4> gammaScaleLevels{0.1, 0.05, 0.025, 0.01};
constexpr std::array<double, 6> gammaShapeLevels{0.25, 0.1, 0.05, 0.025, 0.01, 0.005};
constexpr double gammaScaleCritical[3][11][4] = {
    {{0.175, 0.222, 0.271, 0.338},
     {0.156, 0.195, 0.234, 0.288},
     {0.149, 0.185, 0.222, 0.271},
     {0.146, 0.18, 0.215, 0.262},
     {0.144, 0.177, 0.211, 0.257},
     {0.142, 0.175, 0.209, 0.254},
     {0.14, 0.173, 0.205, 0.25},
     {0.139, 0.171, 0.204, 0.247},
     {0.139, 0.17, 0.202, 0.245},
     {0.138, 0.169, 0.201, 0.244},
     {0.137, 0.169, 0.2, 0.243}},
    {{0.129, 0.159, 0.189, 0.23},
     {0.129, 0.158, 0.188, 0.228},
     {0.128, 0.158, 0.187, 0.227},
     {0.128, 0.158, 0.187, 0.227},
     {0.128, 0.158, 0.187, 0.227},
     {0.128, 0.157, 0.187, 0.227},
     {0.128, 0.157, 0.187, 0.227},
     {0.128, 0.157, 0.187, 0.227},
     {0.128, 0.157, 0.187, 0.227},
     {0.128, 0.157, 0.187, 0.227},
     {0.128, 0.157, 0.187, 0.227}},
    {{1.062, 1.321, 1.591, 1.959},
     {0.989, 1.213, 1.441, 1.751},
     {0.959, 1.172, 1.389, 1.683},
     {0.944, 1.151, 1.362, 1.648},
     {0.935, 1.139, 1.346, 1.627},
     {0.928, 1.13, 1.335, 1.612},
     {0.919, 1.12, 1.322, 1.595},
     {0.915, 1.113, 1.314, 1.583},
     {0.911, 1.11, 1.31, 1.578},
     {0.908, 1.106, 1.304, 1.57},
     {0.905, 1.101, 1.298, 1.562}},
};
// [statistic][mask 2 or 3][grid row][level]
constexpr double gammaShapeCritical[3][2][11][6] = {
    {{{0.103, 0.15, 0.186, 0.223, 0.273, 0.311},
      {0.099, 0.143, 0.176, 0.21, 0.256, 0.291},
      {0.097, 0.14, 0.172, 0.205, 0.25, 0.283},
      {0.096, 0.138, 0.171, 0.203, 0.247, 0.28},
      {0.096, 0.138, 0.169, 0.202, 0.245, 0.278},
      {0.095, 0.137, 0.169, 0.201, 0.244, 0.276},
      {0.095, 0.136, 0.168, 0.2, 0.242, 0.275},
      {0.095, 0.136, 0.167, 0.199, 0.241, 0.274},
      {0.095, 0.136, 0.167, 0.199, 0.241, 0.273},
      {0.094, 0.135, 0.167, 0.198, 0.24, 0.272},
      {0.094, 0.135, 0.166, 0.198, 0.24, 0.272}},
     {{0.079, 0.111, 0.136, 0.162, 0.196, 0.222},
      {0.076, 0.107, 0.131, 0.155, 0.187, 0.211},
      {0.075, 0.106, 0.129, 0.153, 0.184, 0.208},
      {0.075, 0.105, 0.128, 0.152, 0.183, 0.207},
      {0.075, 0.105, 0.128, 0.151, 0.182, 0.206},
      {0.075, 0.105, 0.128, 0.151, 0.181, 0.205},
      {0.074, 0.104, 0.127, 0.15, 0.181, 0.204},
      {0.074, 0.104, 0.127, 0.15, 0.18, 0.204},
      {0.074, 0.104, 0.127, 0.15, 0.18, 0.203},
      {0.074, 0.104, 0.127, 0.149, 0.18, 0.203},
      {0.074, 0.104, 0.126, 0.149, 0.18, 0.203}}},
    {{{0.09, 0.129, 0.159, 0.189, 0.23, 0.262},
      {0.089, 0.128, 0.158, 0.189, 0.229, 0.261},
      {0.089, 0.128, 0.158, 0.188, 0.229, 0.26},
      {0.089, 0.128, 0.158, 0.188, 0.229, 0.26},
      {0.089, 0.128, 0.158, 0.188, 0.229, 0.26},
      {0.089, 0.128, 0.158, 0.188, 0.228, 0.26},
      {0.089, 0.128, 0.157, 0.188, 0.228, 0.26},
      {0.089, 0.128, 0.157, 0.188, 0.228, 0.26},
      {0.089, 0.128, 0.157, 0.188, 0.228, 0.26},
      {0.089, 0.128, 0.157, 0.188, 0.228, 0.26},
      {0.089, 0.127, 0.157, 0.187, 0.228, 0.26}},
     {{0.071, 0.098, 0.119, 0.141, 0.169, 0.19},
      {0.07, 0.097, 0.118, 0.139, 0.166, 0.187},
      {0.07, 0.097, 0.118, 0.138, 0.165, 0.186},
      {0.07, 0.097, 0.117, 0.138, 0.165, 0.186},
      {0.069, 0.097, 0.117, 0.138, 0.165, 0.185},
      {0.069, 0.097, 0.117, 0.138, 0.165, 0.185},
      {0.069, 0.096, 0.117, 0.137, 0.164, 0.185},
      {0.069, 0.096, 0.117, 0.137, 0.164, 0.185},
      {0.069, 0.096, 0.117, 0.137, 0.164, 0.185},
      {0.069, 0.096, 0.117, 0.137, 0.164, 0.185},
      {0.069, 0.096, 0.117, 0.137, 0.164, 0.185}}},
    {{{0.68, 0.956, 1.17, 1.39, 1.687, 1.916},
      {0.661, 0.926, 1.13, 1.338, 1.619, 1.836},
      {0.655, 0.915, 1.115, 1.32, 1.596, 1.809},
      {0.651, 0.909, 1.108, 1.31, 1.584, 1.795},
      {0.649, 0.906, 1.103, 1.305, 1.577, 1.787},
      {0.648, 0.904, 1.101, 1.301, 1.572, 1.781},
      {0.646, 0.901, 1.097, 1.297, 1.567, 1.775},
      {0.645, 0.899, 1.095, 1.294, 1.563, 1.771},
      {0.644, 0.898, 1.094, 1.293, 1.561, 1.768},
      {0.644, 0.897, 1.092, 1.291, 1.559, 1.766},
      {0.643, 0.896, 1.091, 1.289, 1.557, 1.763}},
     {{0.486, 0.657, 0.786, 0.917, 1.092, 1.227},
      {0.477, 0.643, 0.768, 0.894, 1.062, 1.19},
      {0.475, 0.639, 0.762, 0.886, 1.052, 1.178},
      {0.473, 0.637, 0.759, 0.883, 1.048, 1.173},
      {0.472, 0.635, 0.758, 0.881, 1.045, 1.17},
      {0.472, 0.635, 0.757, 0.88, 1.043, 1.168},
      {0.471, 0.634, 0.755, 0.878, 1.041, 1.165},
      {0.471, 0.633, 0.754, 0.877, 1.04, 1.164},
      {0.471, 0.633, 0.754, 0.876, 1.039, 1.163},
      {0.47, 0.632, 0.754, 0.876, 1.038, 1.162},
      {0.47, 0.632, 0.753, 0.875, 1.037, 1.161}}},
};

} // namespace

// Without a table of its own a distribution gets NA from tableProbability, apart from the extreme
// values of x that are settled before the lookup.
const double *basic_dist::probabilityTable(int) const
{
    return nullptr;
}

const double *normal_dist::probabilityTable(int k) const
{
    return tableOfRow(k, normalW2Table, normalU2Table, normalA2Table);
}

const double *exponential_dist::probabilityTable(int k) const
{
    return tableOfRow(k, exponentialW2Table, exponentialU2Table, exponentialA2Table);
}

// The extreme-value distribution shares the exponential coefficients, so a change to those tables
// affects both.
const double *extreme_dist::probabilityTable(int k) const
{
    return tableOfRow(k, exponentialW2Table, exponentialU2Table, exponentialA2Table);
}

double location_scale_dist::tableProbability(double x, int k) const
{
    if (isNA(x))
        return naValue;
    if (x < 1e-5)
        return 1;
    // In the last segment the coefficient of x * x is positive, so the formula would start to rise
    // again for large x, for the exponential A2 table just past 10. These limits cut it off before
    // that.
    if ((k == rowW2 || k == rowU2) && x > 1)
        return 0;
    if (k == rowA2 && x > 10)
        return 0;
    const double *table = probabilityTable(k);
    if (!table)
        return naValue;
    // m counts the break points not above x and picks the triple at 3 + 3 * m. For the normal W2
    // table x = 0.1 passes all three, so the last triple gives exp(1.111 - 3.4242 + 0.1283), about
    // 0.1125.
    int m = 0;
    while (m < 3 && table[m] <= x)
        ++m;
    const double *c = table + 3 + 3 * m;
    const double p = std::exp(c[0] + c[1] * x + c[2] * x * x);
    // The two lower segments describe the cumulative probability and the two upper ones the tail,
    // so only the lower ones are subtracted from 1.
    return m < 2 ? 1 - p : p;
}

void normal_dist::criticalValueRange(int k, edfTests &tests) const
{
    const int s = statisticIndex(k);
    const int mask = estimatedMask();
    // With another mask the row is left untouched and its range flag is not set here.
    if (s < 0 || (mask != 1 && mask != 2))
        return;
    // The range here is read with the statistic in column 0; the logistic, extreme and gamma
    // versions use column 1.
    applyRangeRule(tests, k, holderCell(tests, k, 0), normalLevels.data(),
                   normalCritical[s][mask - 1], static_cast<int>(normalLevels.size()));
}

void logistic_dist::criticalValueRange(int k, edfTests &tests) const
{
    const int s = statisticIndex(k);
    const int mask = estimatedMask();
    if (s < 0 || mask < 1 || mask > 3)
        return;
    applyRangeRule(tests, k, holderCell(tests, k, 1), logisticLevels.data(),
                   logisticCritical[s][mask - 1], static_cast<int>(logisticLevels.size()));
}

void extreme_dist::criticalValueRange(int k, edfTests &tests) const
{
    const int s = statisticIndex(k);
    const int mask = estimatedMask();
    if (s < 0 || (mask != 2 && mask != 3))
        return;
    applyRangeRule(tests, k, holderCell(tests, k, 1), extremeLevels.data(),
                   extremeCritical[s][mask - 2], static_cast<int>(extremeLevels.size()));
}

void gamma_dist::criticalValueRange(int k, edfTests &tests) const
{
    const int s = statisticIndex(k);
    const int mask = estimatedMask();
    if (s < 0 || mask < 1 || mask > 3)
        return;
    const double x = holderCell(tests, k, 1);
    if (isNA(x) || isNA(shape))
        return;
    // The grid starts at shape 1, so below it no critical value applies and the range covers
    // everything from 0 to 1.
    if (shape < 1) {
        tests.rangeFlags[static_cast<std::size_t>(k)] = 1;
        holderCell(tests, k, 3) = 1;
        holderCell(tests, k, 4) = 0;
        return;
    }
    // This finds the last grid point not above the shape and stops at the final row, which then
    // serves all shapes from 20 up.
    int i = 0;
    while (i + 1 < static_cast<int>(gammaGrid.size()) &&
           gammaGrid[static_cast<std::size_t>(i + 1)] <= shape)
        ++i;
    const double *levels = mask == 1 ? gammaScaleLevels.data() : gammaShapeLevels.data();
    const int count = mask == 1 ? 4 : 6;
    const auto row = [&](int g) -> const double * {
        return mask == 1 ? gammaScaleCritical[s][g] : gammaShapeCritical[s][mask - 2][g];
    };
    // Room for the longer list of levels; with mask 1 only the first four are filled, and count
    // keeps the range rule from reading the rest.
    std::array<double, 6> critical{};
    const double *low = row(i);
    if (i < 10) {
        const double g0 = gammaGrid[static_cast<std::size_t>(i)];
        const double g1 = gammaGrid[static_cast<std::size_t>(i + 1)];
        // Critical values are interpolated linearly in the shape. Shape 7 lies halfway between the
        // grid points 6 and 8, so the W2 value at level 0.1 for mask 1 is midway between 0.142 and
        // 0.14, which is 0.141.
        const double weight = (shape - g0) / (g1 - g0);
        const double *high = row(i + 1);
        for (int j = 0; j < count; ++j)
            critical[static_cast<std::size_t>(j)] = low[j] + weight * (high[j] - low[j]);
    } else {
        for (int j = 0; j < count; ++j)
            critical[static_cast<std::size_t>(j)] = low[j];
    }
    applyRangeRule(tests, k, x, levels, critical.data(), count);
}

double normal_dist::lillieforsProbability(double d, int n)
{
    if (isNA(d) || n <= 0)
        return naValue;
    double count = n;
    // Above 100 observations the distance is rescaled and the formula used as if n were 100. For n
    // = 400 the factor is 4^0.49, about 1.97, so d = 0.05 enters as about 0.0986 and gives a
    // probability of about 0.018.
    if (n > 100) {
        d *= std::pow(count / 100, 0.49);
        count = 100;
    }
    const double m = count + 2.78019;
    // The result is not limited to 1. setLillieforsProbability uses the figure itself only up to
    // 0.1 and otherwise reports a range.
    return std::exp(-7.01256 * d * d * m + 2.99587 * d * std::sqrt(m) - 0.122119 +
                    0.974598 / std::sqrt(count) + 1.67997 / count);
}

void normal_dist::setLillieforsProbability(edfTests &tests) const
{
    const double p = lillieforsProbability(holderCell(tests, 3, 0), observationCount);
    if (isNA(p))
        return;
    // A larger value is shown as the range 0.1 to 1 with the flag of row 3 set; a smaller one goes
    // to column 2 as a single probability and the flag is left alone.
    if (p > 0.1) {
        tests.rangeFlags[3] = 1;
        holderCell(tests, 3, 3) = 1;
        holderCell(tests, 3, 4) = 0.1;
    } else {
        holderCell(tests, 3, 2) = p;
    }
}

} // namespace zolvin
