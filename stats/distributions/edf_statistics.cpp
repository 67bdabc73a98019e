// edf_statistics.cpp: the EDF statistics of a fitted distribution: the raw Kolmogorov, Kuiper,
// Cramer-von Mises, Watson and Anderson-Darling statistics, their modified forms and probabilities
// for a fully specified distribution, each class's adjustments and probabilities for estimated
// parameters, and the tests on transformed data of the Weibull, chi-square, Pareto, exponential
// and uniform classes.
#include "stats/distributions/fitted_distributions.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "stats/distributions/edf_procedure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zolvin {

namespace {

// Rows of the holder.
enum EdfRow : int {
    // The row numbers are also passed to tableProbability and criticalValueRange as the choice of
    // statistic, so renumbering a row here would make those lookups pick another statistic's
    // figures.
    edfRowDPlus = 0,
    edfRowDMinus = 1,
    edfRowD = 2,
    // Repeats the raw D for the normal and exponential classes with estimated parameters. The
    // normal class puts its Lilliefors probability in this row, while the probability of the D row
    // stays NA.
    edfRowLilliefors = 3,
    edfRowV = 4,
    edfRowW2 = 5,
    edfRowU2 = 6,
    edfRowA2 = 7,
};
// Columns of the holder.
constexpr int edfColValue = 0;
// Stays NA where a class has no adjustment for its combination of estimated parameters.
constexpr int edfColAdjusted = 1;
constexpr int edfColProbability = 2;

// The cell by the holder's layout (8 rows per column), reachable while an
// error is pending, when the matrix's checked accessors answer nothing.
double &edfCell(edfTests &tests, int row, int col)
{
    // Storage runs column by column: the probability of W2 (row 5, column 2) is element 2 * 8 + 5
    // = 21.
    return tests.values.storage()[col * tests.values.rowCount() + row];
}

// Column 1 of W2, U2 and A2 := column 0 times the factors.
void scaleCramerRows(edfTests &tests, double w2Factor, double u2Factor, double a2Factor)
{
    // Reads column 0, so rawStatistics must have run. A factor of 1 still matters: it copies the
    // raw value into column 1, where the probability step looks for it.
    edfCell(tests, edfRowW2, edfColAdjusted) = edfCell(tests, edfRowW2, edfColValue) * w2Factor;
    edfCell(tests, edfRowU2, edfColAdjusted) = edfCell(tests, edfRowU2, edfColValue) * u2Factor;
    edfCell(tests, edfRowA2, edfColAdjusted) = edfCell(tests, edfRowA2, edfColValue) * a2Factor;
}

// Column 2 of W2, U2 and A2 from the class's coefficient formulas on column 1.
void tableProbabilities(const location_scale_dist &dist, edfTests &tests)
{
    // The formulas take the adjusted value, so adjustStatistics has to fill column 1 before this
    // runs.
    for (const int k : {edfRowW2, edfRowU2, edfRowA2})
        edfCell(tests, k, edfColProbability) =
            dist.tableProbability(edfCell(tests, k, edfColAdjusted), k);
}

// The test of transformed values against another distribution, on a fresh
// holder copied into the caller's only when that distribution is ready.
void runTransformedTest(basic_dist &target, edfTests &tests, std::span<const double> values)
{
    // The target goes through the whole testVector sequence, with its own fit, sort and count. If
    // that fails, the caller's holder keeps what it had and the pending error reports the reason.
    edfTests fresh;
    target.testVector(fresh, values);
    if (errorPending() || !target.checkReady())
        return;
    tests.assign(fresh);
}

// The values of the observations, in their order.
std::vector<double> valuesInOrder(const DistData &data, DistObservations observations)
{
    // The callers change the result in place and turn unusable values into NA, so this has to be a
    // copy of the data.
    std::vector<double> values;
    values.reserve(observations.size());
    for (const int obs : observations)
        values.push_back(data.at(obs));
    return values;
}

} // namespace

// --- Entry points ---

void basic_dist::testVector(edfTests &tests, std::span<const double> values)
{
    if (errorPending())
        return;
    std::vector<int> order;
    order.reserve(values.size());
    // NA values are left out here, before the sort, so the comparator below meets none of them.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!isNA(values[i]))
            order.push_back(static_cast<int>(i));
    // This count is the n of the adjustments and probabilities, so it has to be set before any of
    // them runs.
    observationCount = static_cast<int>(order.size());
    // The sample must be larger than the number of estimated parameters: with two estimated, two
    // values are refused and three are accepted.
    if (estimatedCount() >= observationCount) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    // The fit comes before the statistics because rawStatistics evaluates the cdf at the fitted
    // parameters.
    const DistData data{values, nullptr};
    (void)fitIndex(data, order);
    if (errorPending())
        return;
    // Only the indices move, the values stay in place. rawStatistics uses the position in this
    // order as the rank i, so the order must be ascending.
    std::stable_sort(order.begin(), order.end(),
                     [&values](int a, int b) { return values[a] < values[b]; });
    computeTests(tests, data, order);
}

// Splits on whether anything was estimated: the fully specified case has one treatment for all
// classes, the estimated case goes to the class through computeEdfStatistics.
void basic_dist::computeTests(edfTests &tests, const DistData &data, DistObservations observations)
{
    if (errorPending() || !checkReady())
        return;
    // Classes that test transformed data replace this through runTransformedTest, so a value
    // dropped there lowers the reported count.
    tests.usedObservations = observationCount;
    if (anyEstimated() == 1) {
        computeEdfStatistics(tests, data, observations);
        return;
    }
    rawStatistics(tests, data, observations);
    modifySimpleCase(tests);
    simpleCaseProbabilities(tests);
}

// The three steps fill columns 0, 1 and 2 in turn, each reading what the step before wrote. A
// class either overrides the last two steps or replaces the whole sequence with a test on
// transformed data.
void basic_dist::computeEdfStatistics(edfTests &tests, const DistData &data,
                                      DistObservations observations)
{
    rawStatistics(tests, data, observations);
    adjustStatistics(tests);
    estimatedProbabilities(tests);
}

// A class without adjustments leaves column 1 as it was.
void basic_dist::adjustStatistics(edfTests &) {}

// Without an override no probability or range is set for the estimated case.
void basic_dist::estimatedProbabilities(edfTests &) {}

// --- Raw statistics and the simple case ---

void basic_dist::rawStatistics(edfTests &tests, const DistData &data, DistObservations observations)
{
    if (errorPending())
        return;
    // Kept as a double so that i / n below is not an integer division.
    const double n = observationCount;
    double dPlus = 0;
    double dMinus = 0;
    // The constant term of W2. With five values exactly on the centres 0.1, 0.3, 0.5, 0.7 and 0.9
    // nothing is added to it, and W2 is 1/60.
    double w2 = 1 / (12 * n);
    double zSum = 0;
    double logSum = 0;
    bool cdfMissing = false;
    int i = 0;
    for (const int obs : observations) {
        const double x = data.at(obs);
        if (isNA(x))
            continue;
        // An NA observation takes no rank, but a value whose cdf is NA does, since it is part of
        // the sample.
        ++i;
        const double z = cdf(x);
        if (isNA(z)) {
            cdfMissing = true;
            continue;
        }
        // The empirical distribution steps from (i - 1) / n to i / n at this value, so the gap is
        // measured at both ends of the step. For z = 0.3, i = 2 and n = 5 both gaps are 0.1.
        dPlus = std::max(dPlus, i / n - z);
        dMinus = std::max(dMinus, z - (i - 1) / n);
        const double centre = z - (2.0 * i - 1) / (2 * n);
        w2 += centre * centre;
        zSum += z;
        // The weight 2n + 1 - 2i on log(1 - z) replaces pairing each value with its mirror from
        // the top, so one pass is enough. The floor of 1e-300 keeps a cdf of exactly 0 or 1
        // finite: its logarithm becomes about -690.8 instead of minus infinity.
        logSum += (2.0 * i - 1) * std::log(std::max(z, 1e-300)) +
                  (2 * n + 1 - 2.0 * i) * std::log(std::max(1 - z, 1e-300));
    }
    edfCell(tests, edfRowDPlus, edfColValue) = dPlus;
    edfCell(tests, edfRowDMinus, edfColValue) = dMinus;
    edfCell(tests, edfRowD, edfColValue) = std::max(dPlus, dMinus);
    edfCell(tests, edfRowV, edfColValue) = dPlus + dMinus;
    if (cdfMissing)
        return; // W2, U2 and A2 stay NA
    // U2 is W2 less the part caused by the mean of z lying away from 1/2, so it never exceeds W2
    // and equals it when the mean is exactly 1/2.
    const double centreOfMean = zSum / n - 0.5;
    edfCell(tests, edfRowW2, edfColValue) = w2;
    edfCell(tests, edfRowU2, edfColValue) = w2 - n * centreOfMean * centreOfMean;
    edfCell(tests, edfRowA2, edfColValue) = -n - logSum / n;
}

void basic_dist::modifySimpleCase(edfTests &tests)
{
    const double n = observationCount;
    const double r = std::sqrt(n);
    // For n = 100 the factor is 10 + 0.12 + 0.011 = 10.131.
    const double kolmogorovFactor = r + 0.12 + 0.11 / r;
    for (const int k : {edfRowDPlus, edfRowDMinus, edfRowD})
        edfCell(tests, k, edfColAdjusted) = edfCell(tests, k, edfColValue) * kolmogorovFactor;
    edfCell(tests, edfRowV, edfColAdjusted) =
        edfCell(tests, edfRowV, edfColValue) * (r + 0.155 + 0.24 / r);
    // The result can be negative for a very good fit: W2 = 1/60 with n = 5 gives (0.0167 - 0.08 +
    // 0.024) * 1.2, about -0.047. The W2 probability is taken from the raw value, so this does not
    // reach it.
    edfCell(tests, edfRowW2, edfColAdjusted) =
        (edfCell(tests, edfRowW2, edfColValue) - 0.4 / n + 0.6 / (n * n)) * (1 + 1 / n);
    edfCell(tests, edfRowU2, edfColAdjusted) =
        (edfCell(tests, edfRowU2, edfColValue) - 0.1 / n + 0.1 / (n * n)) * (1 + 0.8 / n);
    // A2 is used unmodified; the copy fills the column that the probability step reads.
    edfCell(tests, edfRowA2, edfColAdjusted) = edfCell(tests, edfRowA2, edfColValue);
}

void basic_dist::simpleCaseProbabilities(edfTests &tests)
{
    const int n = observationCount;
    for (const int k : {edfRowDPlus, edfRowDMinus})
        edfCell(tests, k, edfColProbability) =
            oneSidedKolmogorovTail(edfCell(tests, k, edfColAdjusted));
    edfCell(tests, edfRowD, edfColProbability) =
        kolmogorovTail(edfCell(tests, edfRowD, edfColAdjusted));
    edfCell(tests, edfRowV, edfColProbability) =
        kuiperTail(edfCell(tests, edfRowV, edfColAdjusted));
    // The A2 and W2 functions return a cdf, hence the 1 minus, while the others here return the
    // upper tail directly. The NA check passes a missing statistic on as naValue instead of doing
    // arithmetic on it.
    const double a2 = edfCell(tests, edfRowA2, edfColAdjusted);
    const double a2Cdf = andersonDarlingLimitCdf(a2);
    edfCell(tests, edfRowA2, edfColProbability) = isNA(a2Cdf) ? naValue : 1 - a2Cdf;
    // W2 and U2 go in raw together with n, because these functions handle the sample size
    // themselves; the modified value would correct for it twice.
    const double w2Cdf = cramerVonMisesCdf(edfCell(tests, edfRowW2, edfColValue), n);
    edfCell(tests, edfRowW2, edfColProbability) = isNA(w2Cdf) ? naValue : 1 - w2Cdf;
    edfCell(tests, edfRowU2, edfColProbability) =
        watsonTail(edfCell(tests, edfRowU2, edfColValue), n);
}

// --- Normal ---

void normal_dist::adjustStatistics(edfTests &tests)
{
    // Bit 1 stands for the first parameter and bit 2 for the second, so 3 means mean and standard
    // deviation both estimated. With just one estimated, column 1 stays NA.
    if (estimatedMask() != 3)
        return;
    const double n = observationCount;
    const double r = std::sqrt(n);
    const double d = edfCell(tests, edfRowD, edfColValue);
    // setLillieforsProbability works from this row, so the raw D has to be here before
    // estimatedProbabilities runs.
    edfCell(tests, edfRowLilliefors, edfColValue) = d;
    edfCell(tests, edfRowD, edfColAdjusted) = d * (r - 0.01 + 0.85 / r);
    edfCell(tests, edfRowV, edfColAdjusted) =
        edfCell(tests, edfRowV, edfColValue) * (r + 0.05 + 0.82 / r);
    // For n = 100 the factors are 1.005, 1.005 and 1.007725.
    scaleCramerRows(tests, 1 + 0.5 / n, 1 + 0.5 / n, 1 + 0.75 / n + 2.25 / (n * n));
}

void normal_dist::estimatedProbabilities(edfTests &tests)
{
    if (estimatedMask() == 3) {
        tableProbabilities(*this, tests);
        setLillieforsProbability(tests);
        return;
    }
    // With one parameter estimated there is no formula, and the critical values are compared with
    // the raw statistics.
    for (const int k : {edfRowW2, edfRowU2, edfRowA2})
        criticalValueRange(k, tests);
}

// --- Logistic ---

void logistic_dist::adjustStatistics(edfTests &tests)
{
    // W2 and U2 share one form, (value * e - f) / (e - 1), with c and g in place of e and f for
    // U2; the switch supplies the constants.
    const double n = observationCount;
    double e = 0;
    double f = 0;
    double c = 0;
    double g = 0;
    const double a2 = edfCell(tests, edfRowA2, edfColValue);
    double a2Adjusted = naValue;
    switch (estimatedMask()) {
    case 1:
        e = c = 1.9 * n;
        f = g = 0.15;
        a2Adjusted = a2 + 0.15 / n;
        break;
    case 2:
        e = 0.95 * n;
        f = 0.45;
        c = 1.6 * n;
        g = 0.16;
        // For n = 50 and A2 = 1.5 this is (30 * 1.5 - 1.8) / 29, about 1.49.
        a2Adjusted = (0.6 * n * a2 - 1.8) / (0.6 * n - 1);
        break;
    case 3:
        e = c = n;
        f = g = 0.08;
        a2Adjusted = a2 * (1 + 0.25 / n);
        break;
    default:
        return;
    }
    edfCell(tests, edfRowW2, edfColAdjusted) =
        (edfCell(tests, edfRowW2, edfColValue) * e - f) / (e - 1);
    edfCell(tests, edfRowU2, edfColAdjusted) =
        (edfCell(tests, edfRowU2, edfColValue) * c - g) / (c - 1);
    edfCell(tests, edfRowA2, edfColAdjusted) = a2Adjusted;
}

void logistic_dist::estimatedProbabilities(edfTests &tests)
{
    for (const int k : {edfRowW2, edfRowU2, edfRowA2})
        criticalValueRange(k, tests);
}

// --- Exponential ---

void exponential_dist::computeEdfStatistics(edfTests &tests, const DistData &data,
                                            DistObservations observations)
{
    // With a given origin the base sequence runs with this class's own adjustments. That is also
    // where the shifted test below ends up when the scale is estimated, as its location is fixed
    // at 0.
    if (locationEstimated == 0) {
        basic_dist::computeEdfStatistics(tests, data, observations);
        return;
    }
    // The smallest value is the estimated origin; the test runs on the others
    // measured from it.
    std::vector<double> shifted = valuesInOrder(data, observations);
    double origin = naValue;
    for (double &value : shifted) {
        if (isNA(value))
            continue;
        // The values come in ascending order, so the first one present is the smallest. It becomes
        // NA and drops out; further values tied with it stay in as 0.
        if (isNA(origin)) {
            origin = value;
            value = naValue;
            continue;
        }
        value -= origin;
    }
    // The location is fixed at 0 here, which keeps the nested test from taking this branch again.
    // With the scale given too, nothing is estimated and the nested test is the simple case.
    exponential_dist shiftedDist(0, scale, 0);
    if (scaleEstimated == 1)
        shiftedDist.markSecondEstimated();
    runTransformedTest(shiftedDist, tests, shifted);
}

void exponential_dist::adjustStatistics(edfTests &tests)
{
    if (estimatedMask() != 2)
        return;
    const double n = observationCount;
    const double r = std::sqrt(n);
    const double d = edfCell(tests, edfRowD, edfColValue);
    edfCell(tests, edfRowLilliefors, edfColValue) = d;
    // D and V are reduced by 0.2 / n before scaling, unlike the normal class, which scales alone.
    edfCell(tests, edfRowD, edfColAdjusted) = (d - 0.2 / n) * (r + 0.26 + 0.5 / r);
    edfCell(tests, edfRowV, edfColAdjusted) =
        (edfCell(tests, edfRowV, edfColValue) - 0.2 / n) * (r + 0.24 + 0.35 / r);
    scaleCramerRows(tests, 1 + 0.16 / n, 1 + 0.16 / n, 1 + 0.6 / n);
}

void exponential_dist::estimatedProbabilities(edfTests &tests)
{
    if (estimatedMask() == 2)
        tableProbabilities(*this, tests);
}

// --- Extreme value ---

void extreme_dist::adjustStatistics(edfTests &tests)
{
    const double n = observationCount;
    const double r = std::sqrt(n);
    switch (estimatedMask()) {
    case 1:
        scaleCramerRows(tests, 1 + 0.16 / n, 1 + 0.16 / n, 1 + 0.3 / n);
        break;
    case 2:
        // W2 and A2 are copied unchanged so that the range lookup finds them in column 1.
        scaleCramerRows(tests, 1, 1 + 0.15 / r, 1);
        break;
    case 3:
        scaleCramerRows(tests, 1 + 0.2 / r, 1 + 0.2 / r, 1 + 0.2 / r);
        break;
    default:
        break;
    }
}

void extreme_dist::estimatedProbabilities(edfTests &tests)
{
    // Only the location-only case has coefficient formulas; the others get a range between
    // critical values.
    if (estimatedMask() == 1) {
        tableProbabilities(*this, tests);
        return;
    }
    for (const int k : {edfRowW2, edfRowU2, edfRowA2})
        criticalValueRange(k, tests);
}

// --- Gamma ---

void gamma_dist::adjustStatistics(edfTests &tests)
{
    const double n = observationCount;
    const int mask = estimatedMask();
    if (mask == 2 || mask == 3) {
        scaleCramerRows(tests, 1, 1, 1);
        return;
    }
    if (mask != 1)
        return;
    // Shape 1 is the exponential distribution and takes the factors of that class; from shape 2 on
    // the factors equal those of the normal with both parameters estimated.
    if (shape == 1)
        scaleCramerRows(tests, 1 + 0.16 / n, 1 + 0.16 / n, 1 + 0.6 / n);
    else if (shape >= 2)
        scaleCramerRows(tests, 1 + 0.5 / n, 1 + 0.5 / n, 1 + 0.75 / n + 2.25 / (n * n));
    // Other shapes have no adjustment: the adjusted values and probabilities
    // stay NA and the rows are not shown.
}

void gamma_dist::estimatedProbabilities(edfTests &tests)
{
    for (const int k : {edfRowW2, edfRowU2, edfRowA2})
        criticalValueRange(k, tests);
}

// --- Tests on transformed data ---

void weibull_dist::computeEdfStatistics(edfTests &tests, const DistData &data,
                                        DistObservations observations)
{
    std::vector<double> transformed = valuesInOrder(data, observations);
    // The negative logarithm of a Weibull variable follows the extreme value distribution for
    // maxima. It reverses the order, which testVector restores by sorting again; values at or
    // below 0 have no logarithm and drop out as NA.
    for (double &value : transformed)
        value = !isNA(value) && value > 0 ? -std::log(value) : naValue;
    // Both parameters are fitted anew to the transformed values; the Weibull's own are not carried
    // over.
    extreme_max_dist gumbel(naValue, naValue, 1);
    runTransformedTest(gumbel, tests, transformed);
}

void chisq_dist::computeEdfStatistics(edfTests &tests, const DistData &data,
                                      DistObservations observations)
{
    const std::vector<double> values = valuesInOrder(data, observations);
    // A chi-square with nu degrees of freedom is a gamma with shape nu / 2 and scale 2, so the
    // data need no transformation: 7 degrees give shape 3.5.
    gamma_dist gamma(0, 2, degreesOfFreedom / 2, 0);
    if (dofEstimated == 1)
        gamma.markShapeEstimated();
    runTransformedTest(gamma, tests, values);
}

void pareto_dist::computeEdfStatistics(edfTests &tests, const DistData &data,
                                       DistObservations observations)
{
    std::vector<double> transformed = valuesInOrder(data, observations);
    for (double &value : transformed)
        value = !isNA(value) && value > 0 ? std::log(value) : naValue;
    // The logarithm of a Pareto variable is exponential with origin ln(minimum) and scale 1 /
    // shape. An estimated minimum becomes an estimated location, so the exponential class then
    // drops the smallest value and shifts the rest.
    exponential_dist exponential(std::log(minimum), 1 / shape, 0);
    if (minimumEstimated == 1)
        exponential.markFirstEstimated();
    if (shapeEstimated == 1)
        exponential.markSecondEstimated();
    runTransformedTest(exponential, tests, transformed);
}

void uniform_dist::computeEdfStatistics(edfTests &tests, const DistData &data,
                                        DistObservations observations)
{
    // The observations come sorted by value: the estimated ends are the
    // first and last values, removed with their ties.
    std::vector<double> values = valuesInOrder(data, observations);
    double low = lower;
    double high = upper;
    if (lowerEstimated == 1) {
        const auto first =
            std::find_if(values.begin(), values.end(), [](double value) { return !isNA(value); });
        if (first != values.end()) {
            low = *first;
            for (double &value : values)
                if (value == low)
                    value = naValue;
        }
    }
    // Runs on what the lower end left. If all values were equal, none is present here and high
    // keeps the fitted upper end.
    if (upperEstimated == 1) {
        const auto last =
            std::find_if(values.rbegin(), values.rend(), [](double value) { return !isNA(value); });
        if (last != values.rend()) {
            high = *last;
            for (double &value : values)
                if (value == high)
                    value = naValue;
        }
    }
    if (std::none_of(values.begin(), values.end(), [](double value) { return !isNA(value); })) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("after adjusting endpoints for estimated parameters"));
        return;
    }
    // With the upper end alone estimated, values are measured down from it. This mirrors them
    // within 0 to 1, so D+ and D- change places.
    const bool fromTop = upperEstimated == 1 && lowerEstimated == 0;
    for (double &value : values)
        if (!isNA(value))
            value = fromTop ? (high - value) / (high - low) : (value - low) / (high - low);
    // Both ends are now known, so this is a fully specified test, and the result also has D+, D-,
    // D and V with probabilities.
    uniform_dist unit(0, 1, 1);
    runTransformedTest(unit, tests, values);
}

} // namespace zolvin
