// distribution_estimation.cpp: how each fitted distribution estimates its free parameters: the
// exact maximum-likelihood solutions, the starting values and data checks of the iterated fits,
// and the scores and curvature terms the driver sums.
#include "stats/distributions/fitted_distributions.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/dist/special_functions.h"
#include "stats/distributions/distributions_internal.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

using namespace dist_detail;

namespace {

// Whether a fit has work to do: no error, parameters not ready, something
// free and fitting not switched off.
bool shouldEstimate(const basic_dist &dist)
{
    // Every estimate method asks this first, so a call with all parameters fixed, or a repeat once
    // parametersReady is set, leaves the values, the covariance and the status as they were.
    return !errorPending() && dist.parametersReady == 0 && dist.anyEstimated() == 1 &&
           dist.fittingDone == 0;
}

// Element (row, col) of a sym, either order.
double &symAt(TriangularMatrix &sym, int row, int col)
{
    // Ordering the pair means elementAddress is handed row <= col each time, so (2, 1) and (1, 2)
    // reach the same stored cell. The result is a reference into the matrix, which lets callers
    // assign through it.
    return *sym.elementAddress(std::min(row, col), std::max(row, col));
}

double symValue(const TriangularMatrix &sym, int row, int col)
{
    return *sym.elementAddress(std::min(row, col), std::max(row, col));
}

// Copies the driver's covariance of two fitted parameters (their places a and
// b among the estimated ones, -1 when that one is fixed) into rows and
// columns row and row + 1 of the stored covariance; a fixed parameter's
// cells stay as they are.
void storeCovariancePair(TriangularMatrix &covariance, const TriangularMatrix &v, int row, int a,
                         int b)
{
    // The two matrices are numbered differently: v has a row only for each estimated parameter,
    // while the stored covariance keeps a row for fixed ones too. With row 1, a = -1 and b = 0
    // (scale fixed, shape free), only cell (2, 2) is written, from v(0, 0).
    if (a >= 0)
        symAt(covariance, row, row) = symValue(v, a, a);
    if (a >= 0 && b >= 0)
        symAt(covariance, row + 1, row) = symValue(v, b, a);
    if (b >= 0)
        symAt(covariance, row + 1, row + 1) = symValue(v, b, b);
}

// The closing of an exact fit: the note line and status 0.
void finishExactFit(basic_dist &dist, const char *note)
{
    dist.addNote(vstring(note));
    // An error already pending, or one raised while the note is added, leaves estimationStatus
    // unchanged, so 0 is set only by a fit that ended without one.
    if (!errorPending())
        dist.estimationStatus = 0;
}

// The observation holding the smallest non-NA value; -1 when none.
int smallestObservation(const DistData &data, DistObservations observations)
{
    int found = -1;
    for (const int obs : observations) {
        const double x = data.at(obs);
        // The strict comparison keeps the first of several equal minima, so the error text built
        // from the result names the earliest one in the order given. The found < 0 test comes
        // first because data.at(found) has no meaning until a value has been seen.
        if (!isNA(x) && (found < 0 || x < data.at(found)))
            found = obs;
    }
    return found;
}

// Error 612 at the observation with the detail's ending.
void raiseDomainError(const DistData &data, int obs, const char *ending)
{
    setErrorWithText(errNonPositiveLikelihood, vstring(), data.observationText(obs) + ending);
}

} // namespace

namespace dist_detail {

// Works in two passes: the first finds count, extremes and a provisional mean, the second sums
// squares around that mean. This avoids subtracting two large, nearly equal sums. For 2, 4, 6 the
// mean is 4, the squares sum to 8, the variance is 8 / 3 and the standard deviation is sqrt(8 / 2)
// = 2.
DataMoments momentsOver(const DistData &data, DistObservations observations)
{
    DataMoments moments;
    double sum = 0.0;
    for (const int obs : observations) {
        const double x = data.at(obs);
        if (isNA(x))
            continue;
        // The count test makes the first value seen both minimum and maximum; without it the
        // initial zeros would win for data that are all positive or all negative.
        if (moments.count == 0 || x < moments.minimum)
            moments.minimum = x;
        if (moments.count == 0 || x > moments.maximum)
            moments.maximum = x;
        sum += x;
        ++moments.count;
    }
    // Without a usable value every moment is NA and the count stays 0; returning here also keeps
    // the divisions by n below from dividing by zero.
    if (moments.count == 0) {
        moments.mean = moments.variance = moments.standardDeviation = naValue;
        moments.minimum = moments.maximum = naValue;
        return moments;
    }
    const double n = moments.count;
    double mean = sum / n;
    // Second pass with the corrective term for the digits of the mean.
    double squares = 0.0;
    // In exact arithmetic this sum is zero. What it collects is n times the rounding error of the
    // provisional mean, which then corrects both the squares and the mean.
    double deviations = 0.0;
    for (const int obs : observations) {
        const double x = data.at(obs);
        if (isNA(x))
            continue;
        squares += (x - mean) * (x - mean);
        deviations += x - mean;
    }
    squares -= deviations * deviations / n;
    mean += deviations / n;
    moments.mean = mean;
    moments.variance = squares / n;
    // A single value has variance 0 with divisor n, but its standard deviation is NA because the
    // divisor n - 1 would be zero.
    moments.standardDeviation = moments.count < 2 ? naValue : std::sqrt(squares / (n - 1.0));
    return moments;
}

} // namespace dist_detail

// --- The checked fit and the test entry ---

int basic_dist::fitIndex(const DistData &data, DistObservations observations)
{
    if (errorPending())
        return 0;
    // With fitting switched off nothing is recounted or estimated, and the caller gets the
    // readiness that was recorded before.
    if (fittingDone == 1)
        return parametersReady;
    int count = 0;
    for (const int obs : observations)
        if (!isNA(data.at(obs)))
            ++count;
    observationCount = count;
    // There must be strictly more non-NA values than free parameters: two free parameters need at
    // least three values. With none free, one value is still required, since 0 >= 0 also fails.
    if (estimatedCount() >= count) {
        setErrorCode(errInsufficientObservations);
        return 0;
    }
    estimate(data, observations);
    if (errorPending())
        return 0;
    // Readiness is judged from the values the fit left behind, so an estimate outside the
    // permitted range ends with parametersReady 0 even though no error was raised on the way.
    parametersReady = parametersValid() == 1 ? 1 : 0;
    return checkReady();
}

// Filters the sample, checks that it can be tested, then sorts, fits and hands the sorted
// observations to computeTests. Each check returns with an error pending, so tests is not passed
// on unless all of them succeed.
void basic_dist::testSeries(edfTests &tests, const DistData &data,
                            const std::vector<int> &sampleObs)
{
    if (errorPending())
        return;
    // 1. The sample's observations without the NA values.
    std::vector<int> observations;
    observations.reserve(sampleObs.size());
    for (const int obs : sampleObs)
        if (!isNA(data.at(obs)))
            observations.push_back(obs);
    // Set here as well as in fitIndex, because fitIndex returns before its own count when fitting
    // is switched off, and the check below needs the number first.
    observationCount = static_cast<int>(observations.size());
    // 2. More observations than estimated parameters.
    if (estimatedCount() >= observationCount) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    // 3. Data that vary.
    const DataMoments moments = momentsOver(data, observations);
    // Constant data leave no spread to fit a scale to, so they are refused before the sort and the
    // fit. The variance with divisor n is used, which is 0 for a single value where the standard
    // deviation would be NA.
    if (isNA(moments.variance) || moments.variance == 0.0) {
        setErrorWithText(errZeroVariance, vstring(),
                         vstring("- unable to compute EDF test statistics."));
        return;
    }
    // 4. Sorted by value, fitted, tested.
    std::stable_sort(observations.begin(), observations.end(),
                     [&data](int a, int b) { return data.at(a) < data.at(b); });
    (void)fitIndex(data, observations);
    // The index returned by fitIndex is dropped, so a pending error is the one thing that stops
    // the tests here.
    if (errorPending())
        return;
    computeTests(tests, data, observations);
}

// Sums the log density at the current parameters without fitting anything. A pending error gives
// failedLikelihood, while invalid parameters give NA without raising an error. With no usable
// observation the sum is 0.
double basic_dist::logLikelihoodAt(const DistData &data, DistObservations observations)
{
    if (errorPending())
        return failedLikelihood;
    if (parametersValid() != 1)
        return naValue;
    double sum = 0.0;
    for (const int obs : observations) {
        const double x = data.at(obs);
        if (isNA(x))
            continue;
        const double f = density(x);
        // The logarithm needs a positive density. A value outside the support, or one so far out
        // that the density underflows to 0, raises the error at that observation and ends the sum.
        if (isNA(f) || f <= 0.0) {
            setErrorWithText(errNonPositiveLikelihood, vstring(), data.observationText(obs));
            return naValue;
        }
        sum += std::log(f);
    }
    return sum;
}

// Common path of the iterated fits: create the handler, run the maximisation, let the caller's
// copy function move the covariance into the distribution's own layout, release the handler. The
// start vector is indexed by the place among the estimated parameters.
void basic_dist::runDriver(const DistData &data, DistObservations observations, const Vector *start,
                           const std::function<void(const TriangularMatrix &)> &copy)
{
    createHandler(data, observations);
    const bool userStart = hasOptionWord("S");
    // Option word S replaces the computed start with a null pointer, so whatever the estimate
    // method put into its vector is not used then.
    estimationStatus = handler->runMaximumLikelihood(userStart ? nullptr : start);
    // The covariance belongs to the handler, so it must be copied before the release. After an
    // error the copy is skipped and the stored covariance keeps its earlier cells, but the handler
    // is still released.
    if (!errorPending())
        copy(*handler->covariance);
    releaseHandler();
}

// --- Location and scale ---

void location_scale_dist::fitByLikelihood(const DistData &data, DistObservations observations,
                                          bool fromCoefficients, bool writeStart)
{
    // The vector has one element per free parameter, so a fixed location or scale has index -1 and
    // is left out of it.
    const int k = estimatedCount();
    Vector start(k);
    if (fromCoefficients)
        readWorkfileCoefficients(start);
    // A failed read of the coefficients stops the fit here, before a handler has been created that
    // would need releasing.
    if (errorPending())
        return;
    if (writeStart) {
        if (firstIndex() >= 0)
            start.storage()[firstIndex()] = location;
        if (secondIndex() >= 0)
            start.storage()[secondIndex()] = scale;
    }
    runDriver(data, observations, &start, [this](const TriangularMatrix &v) {
        storeCovariancePair(covariance, v, 0, firstIndex(), secondIndex());
    });
}

// Closed-form fit. For 1, 2, 3 with both parameters free, location is 2, scale is 1, and their
// variances are 1 / 3 and 1 / 4.
void normal_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const DataMoments moments = momentsOver(data, observations);
    const double n = moments.count;
    const bool both = locationEstimated && scaleEstimated;
    if (locationEstimated)
        location = moments.mean;
    if (scaleEstimated) {
        // With the location fixed, the mean square around it is the variance plus the squared
        // distance of the mean. For 1, 2, 3 around 0 this gives sqrt(4 + 2 / 3), about 2.16. When
        // the location is free it has just been set to the mean, so the n - 1 standard deviation
        // is taken instead.
        const double offset = moments.mean - location;
        scale = locationEstimated ? moments.standardDeviation
                                  : std::sqrt(offset * offset + moments.variance);
    }
    const double sigma2 = scale * scale;
    symAt(covariance, 0, 0) = locationEstimated ? sigma2 / n : naValue;
    // The divisor follows the choice of scale: 2n - 2 goes with the degrees-of-freedom corrected
    // estimate and 2n with the uncorrected one. A fixed parameter's variance is NA.
    symAt(covariance, 1, 1) = scaleEstimated ? sigma2 / (both ? 2.0 * n - 2.0 : 2.0 * n) : naValue;
    symAt(covariance, 1, 0) = 0.0;
    finishExactFit(*this, both ? "Method: Maximum Likelihood - d.f. corrected (Exact Solution)"
                               : "Method: Maximum Likelihood (Exact Solution)");
}

void exponential_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const DataMoments moments = momentsOver(data, observations);
    const double n = moments.count;
    // The location must be settled first, because the scale is the mean distance from it. For 1,
    // 2, 6 the location is 1 and the scale is 3 - 1 = 2.
    if (locationEstimated)
        location = moments.minimum;
    if (scaleEstimated)
        scale = moments.mean - location;
    const double mu2 = scale * scale;
    symAt(covariance, 0, 0) = locationEstimated ? mu2 / (n * n) : naValue;
    if (scaleEstimated)
        symAt(covariance, 1, 1) =
            locationEstimated ? mu2 * (1.0 / n + 1.0 / (n * n) + 1.0 / (n * n * n)) : mu2 / n;
    else
        symAt(covariance, 1, 1) = naValue;
    symAt(covariance, 1, 0) = 0.0;
    finishExactFit(*this, "Method: Maximum Likelihood (Exact Solution)");
}

void logistic_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const DataMoments moments = momentsOver(data, observations);
    if (locationEstimated)
        location = moments.mean;
    // A logistic distribution has standard deviation pi * scale / sqrt(3); solving for the scale
    // gives the starting value. Both starts apply to free parameters only, and fitByLikelihood
    // iterates from them.
    if (scaleEstimated)
        scale = std::sqrt(3.0) * moments.standardDeviation / piValue;
    fitByLikelihood(data, observations, true, true);
}

void extreme_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const DataMoments moments = momentsOver(data, observations);
    momentStart(moments.mean, moments.standardDeviation);
    fitByLikelihood(data, observations, true, !hasOptionWord("S"));
}

// Matches the first two moments: the standard deviation is pi * s / sqrt(6) and the mean lies
// eulerConstant * s below the location. A standard deviation of 1 gives s of about 0.78 and a
// location 0.45 above the mean. The location uses this moment scale even when the scale itself is
// fixed.
void extreme_min_dist::momentStart(double mean, double standardDeviation)
{
    const double momentScale = std::sqrt(6.0) * standardDeviation / piValue;
    if (scaleEstimated)
        scale = momentScale;
    if (locationEstimated)
        location = mean + eulerConstant * momentScale; // mean - Gamma'(1) s'
}

// Mirror image of the minimum case: the long tail is on the right, the mean lies above the
// location, and so the same shift is subtracted.
void extreme_max_dist::momentStart(double mean, double standardDeviation)
{
    const double momentScale = std::sqrt(6.0) * standardDeviation / piValue;
    if (scaleEstimated)
        scale = momentScale;
    if (locationEstimated)
        location = mean - eulerConstant * momentScale; // mean + Gamma'(1) s'
}

// Returns minus the second derivative of the log density for one observation, with i and j as
// places among the estimated parameters. At x = location, f is 0.5, so the location term is 0.5 /
// s^2, the scale term -1 / s^2 and the mixed term 0; a single term may thus be negative.
double logistic_dist::hessianTerm(int i, int j, double x) const
{
    // A fixed parameter has index -1, so without the i >= 0 test an index of -1 would match it.
    // The same guard stands in the other curvature methods that compare with these indices.
    const bool iLocation = i >= 0 && i == firstIndex();
    const bool jLocation = j >= 0 && j == firstIndex();
    const bool iScale = i >= 0 && i == secondIndex();
    const bool jScale = j >= 0 && j == secondIndex();
    const double f = cdf(x);
    if (isNA(f) || !(iLocation || iScale) || !(jLocation || jScale))
        return naValue;
    const double s = scale;
    const double r = f * (1.0 - f);
    const double t = 1.0 - 2.0 * f;
    // This is the derivative of z = (x - location) / s with respect to s; t is the derivative of
    // the log density with respect to z, and -2r that of t.
    const double a = -(x - location) / (s * s);
    if (iLocation && jLocation)
        return 2.0 * r / (s * s);
    if (iScale && jScale)
        return -(1.0 / (s * s) - 2.0 * a * (t / s + a * r));
    return -(t / (s * s) + 2.0 * r * a / s);
}

// Minus the second derivative of z - exp(z) - log(s). Here v and w are the derivatives of z by
// scale and by location, and t = 1 - e is the slope in z. With s = 1 and x one above the location,
// the location, scale and mixed terms are about 2.72, 5.15 and 4.44.
double extreme_min_dist::hessianTerm(int i, int j, double x) const
{
    const bool iLocation = i >= 0 && i == firstIndex();
    const bool jLocation = j >= 0 && j == firstIndex();
    const bool iScale = i >= 0 && i == secondIndex();
    const bool jScale = j >= 0 && j == secondIndex();
    if (isNA(x) || badScale() || !(iLocation || iScale) || !(jLocation || jScale))
        return naValue;
    const double s = scale;
    const double e = std::exp((x - location) / s);
    const double t = 1.0 - e;
    const double v = -(x - location) / (s * s);
    const double w = -1.0 / s;
    if (iLocation && jLocation)
        return w * w * e;
    if (iScale && jScale)
        return -(1.0 / (s * s) - 2.0 * t * v / s - v * v * e);
    return -(t / (s * s) - v * w * e);
}

// The same for -z - exp(-z) - log(s), where the slope in z is -t, which turns the signs of the
// terms with t. With s = 1 and x one below the location, the location and scale terms equal those
// of the minimum case one above it, and the mixed term is -4.44.
double extreme_max_dist::hessianTerm(int i, int j, double x) const
{
    const bool iLocation = i >= 0 && i == firstIndex();
    const bool jLocation = j >= 0 && j == firstIndex();
    const bool iScale = i >= 0 && i == secondIndex();
    const bool jScale = j >= 0 && j == secondIndex();
    if (isNA(x) || badScale() || !(iLocation || iScale) || !(jLocation || jScale))
        return naValue;
    const double s = scale;
    const double e = std::exp(-(x - location) / s);
    const double t = 1.0 - e;
    const double v = -(x - location) / (s * s);
    const double w = -1.0 / s;
    if (iLocation && jLocation)
        return w * w * e;
    if (iScale && jScale)
        return -(1.0 / (s * s) + 2.0 * v * t / s - v * v * e);
    return -(-t / (s * s) - v * w * e);
}

// --- Scale and shape ---

bool location_shape_base_dist::checkSupport(const DistData &data, DistObservations observations,
                                            const char *family)
{
    // The scale and shape fits handle no free location: fitShapeScale has no start or covariance
    // cell for one, so such a request is an internal error.
    if (locationEstimated) {
        setErrorCode(errInternal);
        return false;
    }
    const int smallest = smallestObservation(data, observations);
    // Testing the smallest value is enough for the whole sample. The negated comparison also
    // refuses a value equal to the location, where the logarithms in the scores have no finite
    // value. A sample without usable values passes.
    if (smallest >= 0 && !(data.at(smallest) > location)) {
        const vstring ending = vstring(": data must be positive for ") + family + " distribution";
        setErrorWithText(errNonPositiveLikelihood, vstring(),
                         data.observationText(smallest) + ending);
        return false;
    }
    return true;
}

void location_shape_base_dist::fitShapeScale(const DistData &data, DistObservations observations)
{
    Vector start(estimatedCount());
    if (secondIndex() >= 0)
        start.storage()[secondIndex()] = scale;
    if (thirdIndex() >= 0)
        start.storage()[thirdIndex()] = shape;
    runDriver(data, observations, &start, [this](const TriangularMatrix &v) {
        // Row 1 is the scale and row 2 the shape; row 0 belongs to the location, which is not
        // estimated, so its cells are not touched.
        storeCovariancePair(covariance, v, 1, secondIndex(), thirdIndex());
    });
}

void gamma_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    if (!hasOptionWord("S")) {
        const DataMoments moments = momentsOver(data, observations);
        const double c = moments.mean + location;
        if (!isPositive(c)) {
            setErrorCode(errCannotComputeLikelihood);
            return;
        }
        if (shapeEstimated)
            shape = std::sqrt(moments.variance / c);
        if (scaleEstimated)
            scale = c / shape;
    }
    if (!checkSupport(data, observations, "Gamma"))
        return;
    fitShapeScale(data, observations);
}

// First derivative of the log density by the i-th estimated parameter. With location 0, scale 2,
// shape 3 and x = 8, z is 4 and the scale score is (4 - 3) / 2 = 0.5; it vanishes where z equals
// the shape.
double gamma_dist::score(int i, double x) const
{
    if (isNA(x) || !isPositive(scale) || !isPositive(shape) || i < 0)
        return naValue;
    const double z = (x - location) / scale;
    if (i == secondIndex())
        return (z - shape) / scale;
    if (i == thirdIndex()) {
        if (!(x - location > 0.0))
            return naValue;
        return std::log(x - location) - std::log(scale) - digamma(shape);
    }
    return naValue;
}

double gamma_dist::hessianTerm(int i, int j, double x) const
{
    const int scaleIndex = secondIndex();
    const int shapeIndex = thirdIndex();
    const bool iScale = i >= 0 && i == scaleIndex;
    const bool jScale = j >= 0 && j == scaleIndex;
    const bool iShape = i >= 0 && i == shapeIndex;
    const bool jShape = j >= 0 && j == shapeIndex;
    if (isNA(x) || !isPositive(scale) || !isPositive(shape) || !(iScale || iShape) ||
        !(jScale || jShape))
        return naValue;
    if (iScale && jScale) {
        const double z = (x - location) / scale;
        return (2.0 * z - shape) / (scale * scale);
    }
    // The shape and mixed terms do not depend on x, so they are the same for every observation;
    // only the scale term uses the data.
    if (iShape && jShape)
        return trigamma(shape);
    return 1.0 / scale;
}

// Straight-line fit on a Weibull plot: log(log(1 / (1 - p))) is linear in log(x) with slope shape
// and intercept -shape * log(scale). The parameters scale and shape hide the members of the same
// names, so the caller decides which fields to set.
bool weibull_dist::plotStart(const DistData &data, DistObservations observations, double &scale,
                             double &shape)
{
    std::vector<double> sorted;
    sorted.reserve(observations.size());
    for (const int obs : observations)
        if (!isNA(data.at(obs)))
            sorted.push_back(data.at(obs));
    std::sort(sorted.begin(), sorted.end());
    const std::size_t count = sorted.size();
    if (count == 0)
        return false;
    std::vector<double> xs(count);
    std::vector<double> ys(count);
    double sumX = 0.0;
    double sumY = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Dividing by count + 1 keeps p strictly between 0 and 1, so both logarithms are finite.
        // Three values get 0.25, 0.5 and 0.75.
        const double p = static_cast<double>(i + 1) / static_cast<double>(count + 1);
        ys[i] = std::log(std::log(1.0 / (1.0 - p)));
        xs[i] = sorted[i] > 0.0 ? std::log(sorted[i]) : naValue;
        sumX += xs[i];
        sumY += ys[i];
    }
    const double meanX = sumX / static_cast<double>(count);
    const double meanY = sumY / static_cast<double>(count);
    if (isNA(meanX) || isNA(meanY))
        return false;
    double sxy = 0.0;
    double sxx = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        sxy += (xs[i] - meanX) * (ys[i] - meanY);
        sxx += (xs[i] - meanX) * (xs[i] - meanX);
    }
    const double slope = sxy / sxx;
    // One value, for instance, makes sxy and sxx both 0 and the slope not a number; the negated
    // comparison catches that as well as a flat or falling line. The outputs are written only
    // after this test.
    if (!(slope > 0.0) || isNA(slope))
        return false;
    shape = slope;
    scale = std::exp(meanX - meanY / slope);
    return true;
}

void weibull_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    // Runs before the starting values are worked out, so data at or below the location are
    // reported by observation and never reach the plot.
    if (!checkSupport(data, observations, "Weibull"))
        return;
    if (!hasOptionWord("S")) {
        double plotScale = 0.1;
        double plotShape = 0.1;
        if (!plotStart(data, observations, plotScale, plotShape)) {
            plotScale = 0.1;
            plotShape = 0.1;
        }
        if (scaleEstimated)
            scale = plotScale;
        if (shapeEstimated)
            shape = plotShape;
    }
    fitShapeScale(data, observations);
}

// First derivative of the log density by the i-th estimated parameter. At x - location = scale, z
// and p are 1, so the scale score is 0 and the shape score 1 / shape.
double weibull_dist::score(int i, double x) const
{
    if (isNA(x) || !isPositive(scale) || !isPositive(shape) || i < 0)
        return naValue;
    const double z = (x - location) / scale;
    const double p = std::pow(z, shape);
    if (i == secondIndex())
        return -(shape / scale) * (1.0 - p);
    if (i == thirdIndex()) {
        if (!(z > 0.0))
            return naValue;
        return std::log(z) * (1.0 - p) + 1.0 / shape;
    }
    return naValue;
}

// Minus the second derivative of the log density. At z = 1 the logarithm is 0 and p is 1, which
// leaves shape^2 / scale^2 for the scale, 1 / shape^2 for the shape and 0 for the mixed term.
double weibull_dist::hessianTerm(int i, int j, double x) const
{
    const int scaleIndex = secondIndex();
    const int shapeIndex = thirdIndex();
    const bool iScale = i >= 0 && i == scaleIndex;
    const bool jScale = j >= 0 && j == scaleIndex;
    const bool iShape = i >= 0 && i == shapeIndex;
    const bool jShape = j >= 0 && j == shapeIndex;
    if (isNA(x) || !isPositive(scale) || !isPositive(shape) || !(iScale || iShape) ||
        !(jScale || jShape))
        return naValue;
    // The logarithm needs a positive argument (checked without raising).
    const double z = (x - location) / scale;
    if (!(x > 0.0) || !(z > 0.0))
        return naValue;
    const double s = scale;
    const double a = shape;
    const double p = std::pow(z, a);
    const double l = std::log(z);
    if (iScale && jScale)
        return -(a * (1.0 - p) / (s * s) - a * a * p / (s * s));
    if (iShape && jShape)
        return 1.0 / (a * a) + p * l * l;
    return -(-(1.0 - p) / s + a * l * p / s);
}

// --- Chi-square ---

void chisq_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const int smallest = smallestObservation(data, observations);
    if (smallest >= 0 && !(data.at(smallest) > 0.0)) {
        raiseDomainError(data, smallest, ": data must be positive for Chi-Square distribution");
        return;
    }
    // The mean of a chi-square distribution equals its degrees of freedom, so the sample mean is
    // the natural start. This is the only parameter, hence the vector of length 1 and index 0
    // throughout.
    degreesOfFreedom = momentsOver(data, observations).mean;
    Vector start(1);
    start.storage()[0] = degreesOfFreedom;
    runDriver(data, observations, &start,
              [this](const TriangularMatrix &v) { symAt(covariance, 0, 0) = symValue(v, 0, 0); });
}

double chisq_dist::score(int i, double x) const
{
    if (i != 0 || !isPositive(x) || !isPositive(degreesOfFreedom))
        return naValue;
    return 0.5 * std::log(x) - 0.5 * std::log(2.0) - 0.5 * digamma(degreesOfFreedom / 2.0);
}

double chisq_dist::hessianTerm(int i, int j, double x) const
{
    if (i != 0 || j != 0 || isNA(x) || !isPositive(degreesOfFreedom))
        return naValue;
    // The degrees of freedom enter the log-gamma term as half their value, so differentiating
    // twice brings out 0.5 * 0.5; x drops out altogether.
    return 0.25 * trigamma(degreesOfFreedom / 2.0);
}

// --- Pareto and uniform (exact) ---

void pareto_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const DataMoments moments = momentsOver(data, observations);
    // Must come before the shape, whose logarithms are taken relative to the minimum. For 1, 2, 4
    // the minimum is 1, the sum is log(8) = 2.079 and the shape 3 / 2.079 = 1.44.
    if (minimumEstimated)
        minimum = moments.minimum;
    if (shapeEstimated) {
        double sum = 0.0;
        int terms = 0;
        for (const int obs : observations) {
            const double x = data.at(obs);
            if (isNA(x))
                continue;
            if (!(x > 0.0) || !isPositive(minimum)) {
                raiseDomainError(data, obs,
                                 ": possible domain error for data or parameters from assumed "
                                 "distribution");
                return;
            }
            sum += std::log(x / minimum);
            ++terms;
        }
        shape = terms / sum;
    }
    const double n = moments.count;
    if (minimumEstimated) {
        // The variance of the sample minimum, E2 - E1^2 with E1 = a m / (m - 1)
        // and E2 = a^2 m / (m - 2), m = n k (its exact first two moments; the
        // gamma-function ratios reduce to these by Gamma(x + 1) = x Gamma(x)).
        // Written as one fraction: the difference of the two moments would
        // cancel nearly all digits for large samples.
        const double m = n * shape;
        // The second moment exists only for m > 2, so the variance is NA otherwise. With minimum
        // 1, shape 2 and n = 10, m is 20 and the variance 20 / (361 * 18) = 0.00308.
        symAt(covariance, 0, 0) =
            m > 2.0 ? minimum * minimum * m / ((m - 1.0) * (m - 1.0) * (m - 2.0)) : naValue;
    } else {
        symAt(covariance, 0, 0) = naValue;
    }
    symAt(covariance, 1, 1) =
        shapeEstimated ? shape * shape * n * n / ((n - 2.0) * (n - 2.0) * (n - 3.0)) : naValue;
    symAt(covariance, 1, 0) = 0.0;
    finishExactFit(*this, "Method: Maximum Likelihood (Exact Solution)");
}

void uniform_dist::estimate(const DistData &data, DistObservations observations)
{
    if (!shouldEstimate(*this))
        return;
    const DataMoments moments = momentsOver(data, observations);
    const double n = moments.count;
    const double w = moments.maximum - moments.minimum;
    // The covariance of the smallest and largest of n uniform values over a width w; the variance
    // of either one is n times as large. For n = 4 and w = 10, c is 100 / 150 = 0.667 and each
    // variance 2.667.
    const double c = w * w / ((n + 1.0) * (n + 1.0) * (n + 2.0));
    if (lowerEstimated)
        lower = moments.minimum;
    if (upperEstimated)
        upper = moments.maximum;
    symAt(covariance, 0, 0) = lowerEstimated ? n * c : naValue;
    symAt(covariance, 1, 1) = upperEstimated ? n * c : naValue;
    symAt(covariance, 1, 0) = lowerEstimated && upperEstimated ? c : 0.0;
    finishExactFit(*this, "Method: Maximum Likelihood (Exact Solution)");
}

} // namespace zolvin
