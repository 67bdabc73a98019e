// fitted_distributions.cpp: the parameters, texts and distribution functions of the fitted
// distributions, and the shared members of `basic_dist` (readiness, standard errors, notes).
#include "stats/distributions/fitted_distributions.h"

#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/dist/special_functions.h"
#include "numeric/misc/random.h"
#include "stats/distributions/distributions_internal.h"

#include <cmath>

namespace zolvin {

vstring DistData::observationText(int obs) const
{
    // Without dates the label is the one-based position, so obs 0 reads as "1"; with dates obs is
    // passed on as it is, zero-based.
    if (!dates)
        return formatInt(obs + 1);
    const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
    return dates->obsToText(obs, 0, 0, dayFirst);
}

namespace dist_detail {

// Appends "*" when the value is an estimate. markedName puts the same sign on fixed parameters, so
// the star means opposite things in value texts and in names.
vstring estimatedValueText(double value, int estimated)
{
    vstring text = formatNumberInField(value, -9);
    if (estimated)
        text += "*";
    return text;
}

vstring invalidText(const char *name, double value)
{
    return vstring("(") + name + " = " + formatNumber(value) + ")";
}

// The star appears when markFixed is exactly 1 and the parameter was supplied rather than
// estimated; with another markFixed value the name comes back bare.
vstring markedName(const char *name, int estimated, int markFixed)
{
    vstring text(name);
    if (markFixed == 1 && !estimated)
        text += "*";
    return text;
}

bool isPositive(double x)
{
    // NA is ruled out first so that the result does not depend on how the NA code compares with
    // zero. A missing parameter therefore counts as not positive, and the validity checks reject
    // it.
    return !isNA(x) && x > 0.0;
}

} // namespace dist_detail

using namespace dist_detail;

// --- basic_dist ---

basic_dist::basic_dist(int flag) : constructionFlag(flag), covariance(1) {}

basic_dist::~basic_dist()
{
    releaseHandler();
}

double basic_dist::median() const
{
    // Generic route through the distribution's own quantile; several distributions below replace
    // it with a closed form.
    return quantile(0.5);
}

int basic_dist::rescaleStart(Vector &)
{
    return 0;
}

// Approximates a second-derivative term for one observation by the product of two scores, the
// outer-product form used in BHHH estimation. i and j are passed straight to score(), so they
// follow its index convention. An NA score makes the product NA.
double basic_dist::hessianTerm(int i, int j, double x) const
{
    const double a = score(i, x);
    const double b = score(j, x);
    if (isNA(a) || isNA(b))
        return naValue;
    return a * b;
}

// Called from the constructor bodies of the concrete distributions, not from basic_dist's own
// constructor: parameterCount() and parametersValid() must resolve to the derived versions, which
// happens once the object has reached that type. A distribution with a parameter still NA leaves
// here with parametersReady at 0.
void basic_dist::finishConstruction()
{
    const int n = parameterCount();
    // Sized by the full parameter count, fixed parameters included, because standardError() looks
    // up the diagonal by parameter position.
    covariance.resizeOrder(n, 0.0, false);
    parametersReady = parametersValid() == 1 ? 1 : 0;
}

int basic_dist::checkReady()
{
    if (parametersReady == 1)
        return 1;
    // An error that is already pending is kept, so the first cause is what gets reported; the
    // return value is 0 either way.
    if (!errorPending())
        setErrorWithText(errInvalidParameter, vstring(),
                         name() + " Distribution: " + invalidParameterText());
    return 0;
}

double basic_dist::standardError(int i)
{
    // i is bounded by parameterCount(), the order finishConstruction() gave the covariance matrix,
    // so the diagonal lookup below stays inside it.
    if (errorPending() || i < 0 || i >= parameterCount())
        return naValue;
    const double element = *covariance.elementAddress(i, i);
    if (isNA(element))
        return naValue;
    // A negative variance has no real square root. The element is handed to
    // checkPositiveArgument(), whose result is not needed since NA is returned regardless.
    if (element < 0.0) {
        (void)checkPositiveArgument(element);
        return naValue;
    }
    return std::sqrt(element);
}

void basic_dist::addNote(const vstring &line)
{
    // Lines beyond distNoteLineCount are dropped silently, which keeps the index below within the
    // array.
    if (noteCount >= distNoteLineCount)
        return;
    noteLines[static_cast<std::size_t>(noteCount++)] = line;
}

bool basic_dist::hasOptionWord(const char *word) const
{
    for (const vstring &option : optionWords)
        if (option.view() == word)
            return true;
    return false;
}

bool basic_dist::usesBHHH() const
{
    // The option must be a separate word equal to "B"; a longer word containing that letter does
    // not match.
    return hasOptionWord("B");
}

// --- location_scale_base_dist ---

location_scale_base_dist::location_scale_base_dist(double locationValue, double scaleValue,
                                                   int flag)
    : basic_dist(flag), location(locationValue), scale(scaleValue),
      locationEstimated(isNA(locationValue) ? 1 : 0), scaleEstimated(isNA(scaleValue) ? 1 : 0)
{
}

// Gives for example "(value*, value)" when the location was estimated and the scale was supplied.
vstring location_scale_base_dist::parameterText() const
{
    return "(" + estimatedValueText(location, locationEstimated) + ", " +
           estimatedValueText(scale, scaleEstimated) + ")";
}

double location_scale_base_dist::parameterValue(int i) const
{
    if (i == 0)
        return location;
    if (i == 1)
        return scale;
    return naValue;
}

// Bit 1 stands for the location and bit 2 for the scale: 0 means both are fixed, 2 means just the
// scale is free, and 3 means both are free.
int location_scale_base_dist::estimatedMask() const
{
    return locationEstimated + 2 * scaleEstimated;
}

int location_scale_base_dist::parameterCount() const
{
    return 2;
}

int location_scale_base_dist::estimatedCount() const
{
    return locationEstimated + scaleEstimated;
}

int location_scale_base_dist::anyEstimated() const
{
    return locationEstimated || scaleEstimated ? 1 : 0;
}

// Position of the location in the vector of estimated coefficients, or -1 when it is fixed. This
// is not the parameter number used by parameterValue() and parameterName().
int location_scale_base_dist::firstIndex() const
{
    return locationEstimated ? 0 : -1;
}

int location_scale_base_dist::secondIndex() const
{
    if (!scaleEstimated)
        return -1;
    // Fixed parameters take no slot, so the scale moves up: with both free it is coefficient 1,
    // with a fixed location it is coefficient 0.
    return locationEstimated ? 1 : 0;
}

void location_scale_base_dist::setFromCoefficients(const Vector &coefficients)
{
    // A pending error leaves the old parameters untouched, so coefficients from a failed
    // estimation are not copied in.
    if (errorPending())
        return;
    // The estimated flags decide which slots are read, so they must agree with the layout of the
    // vector. parametersReady is not refreshed here; the mark functions recompute it.
    if (firstIndex() >= 0)
        location = coefficients.storage()[firstIndex()];
    if (secondIndex() >= 0)
        scale = coefficients.storage()[secondIndex()];
}

// Records that the location came from a fit and recomputes readiness from the current values, so
// the fitted value has to be stored beforehand. Setting the flag also shifts secondIndex() from 0
// to 1 if the scale is estimated.
void location_scale_base_dist::markFirstEstimated()
{
    locationEstimated = 1;
    fittingDone = 1;
    parametersReady = parametersValid() == 1 ? 1 : 0;
}

// Counterpart for the scale. It too tests the values held at the time of the call, so an NA or
// non-positive scale leaves parametersReady at 0.
void location_scale_base_dist::markSecondEstimated()
{
    scaleEstimated = 1;
    fittingDone = 1;
    parametersReady = parametersValid() == 1 ? 1 : 0;
}

// --- location_scale_dist ---

vstring location_scale_dist::parameterName(int i, int markFixed) const
{
    if (i == 0)
        return markedName(firstName(), locationEstimated, markFixed);
    if (i == 1)
        return markedName(secondName(), scaleEstimated, markFixed);
    return vstring("<bad param>");
}

vstring location_scale_dist::invalidParameterText() const
{
    // The location is tested first, so when both parameters are bad the message names the
    // location. The "()" at the end is reached when nothing is wrong.
    if (isNA(location))
        return invalidText("alpha", naValue);
    if (badScale())
        return invalidText("beta", scale);
    return vstring("()");
}

int location_scale_dist::parametersValid() const
{
    return !isNA(location) && !badScale() ? 1 : 0;
}

bool location_scale_dist::badScale() const
{
    return !isPositive(scale);
}

// Default for distributions without an analytic derivative: NA here makes score() return NA, and
// hessianTerm() in turn.
double location_scale_dist::standardScore(double) const
{
    return naValue;
}

// Derivative of the log density with respect to coefficient i, built from standardScore(), the
// derivative h of the standardized log density at z = (x - location) / scale. For a normal with
// location 0, scale 2 and x = 4, z is 2 and h is -2, giving 1 for the location and 1.5 for the
// scale.
double location_scale_dist::score(int i, double x) const
{
    // The test for i < 0 is needed because a fixed parameter has index -1, which a negative i
    // would otherwise match.
    if (isNA(x) || badScale() || (i != firstIndex() && i != secondIndex()) || i < 0)
        return naValue;
    const double h = standardScore(x);
    if (isNA(h))
        return naValue;
    const double e = -1.0 / scale;
    // Moving the location by one unit moves z by -1 / scale, so the chain rule gives e * h.
    if (i == firstIndex())
        return e * h;
    // The first part is the chain rule through z, which changes by -(x - location) / scale² per
    // unit of scale. The added e comes from the -log(scale) term of the log density. In the
    // example above this is 2 - 0.5 = 1.5.
    return -((x - location) / (scale * scale)) * h + e;
}

// --- normal_dist ---

normal_dist::normal_dist(double mu, double sigma, int flag) : location_scale_dist(mu, sigma, flag)
{
    finishConstruction();
}

vstring normal_dist::invalidParameterText() const
{
    if (isNA(location))
        return invalidText("mu", naValue);
    if (badScale())
        return invalidText("sigma", scale);
    return vstring("()");
}

double normal_dist::mean() const
{
    return location;
}

double normal_dist::variance() const
{
    return scale * scale;
}

double normal_dist::median() const
{
    return location;
}

double normal_dist::cdf(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return normalCdf((x - location) / scale);
}

double normal_dist::density(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    // The division by scale outside the call is the change of variable from z back to x; without
    // it the density would not integrate to one.
    return normalDensity((x - location) / scale) / scale;
}

double normal_dist::quantile(double p) const
{
    return location + scale * normalQuantile(p);
}

double normal_dist::draw() const
{
    return location + scale * drawStandardNormal();
}

double normal_dist::standardScore(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    // The standard normal log density is -z²/2 plus a constant, so its derivative is -z.
    return -(x - location) / scale;
}

// --- logistic_dist ---

logistic_dist::logistic_dist(double mu, double s, int flag) : location_scale_dist(mu, s, flag)
{
    finishConstruction();
}

double logistic_dist::mean() const
{
    return location;
}

double logistic_dist::variance() const
{
    // The parameter is the logistic scale, not the standard deviation: with scale 1 the variance
    // is π²/3, about 3.29.
    return piValue * piValue * scale * scale / 3.0;
}

double logistic_dist::median() const
{
    return location;
}

double logistic_dist::cdf(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return logisticCdf((x - location) / scale);
}

double logistic_dist::density(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return logisticDensity((x - location) / scale) / scale;
}

double logistic_dist::quantile(double p) const
{
    return location + scale * logisticQuantile(p);
}

double logistic_dist::draw() const
{
    return location + scale * drawLogistic();
}

// The derivative of the standard logistic log density equals 1 - 2F(z), so the cdf is reused. It
// is 0 at the location, positive below it and negative above. NA from cdf(), for a missing x or a
// bad scale, is passed on.
double logistic_dist::standardScore(double x) const
{
    const double f = cdf(x);
    return isNA(f) ? naValue : 1.0 - 2.0 * f;
}

// --- exponential_dist ---

exponential_dist::exponential_dist(double a, double mu, int flag) : location_scale_dist(a, mu, flag)
{
    finishConstruction();
}

double exponential_dist::mean() const
{
    // The location is the lower end of the support and the scale is the mean distance above it, so
    // location 1 and scale 2 give a mean of 3.
    return location + scale;
}

double exponential_dist::variance() const
{
    return scale * scale;
}

double exponential_dist::median() const
{
    return location + scale * std::log(2.0);
}

double exponential_dist::cdf(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return exponentialCdf(x - location, scale);
}

double exponential_dist::density(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return exponentialDensity(x - location, scale);
}

double exponential_dist::quantile(double p) const
{
    return location + exponentialQuantile(p, scale);
}

double exponential_dist::draw() const
{
    return location + drawExponential(scale);
}

double exponential_dist::standardScore(double x) const
{
    // Below the location the density is zero and its logarithm has no derivative, so the score is
    // NA there. Inside the support the log density is -z plus a constant, hence -1 whatever x is.
    if (isNA(x) || badScale() || x < location)
        return naValue;
    return -1.0;
}

// --- extreme value ---

double extreme_dist::variance() const
{
    return piValue * piValue * scale * scale / 6.0;
}

extreme_min_dist::extreme_min_dist(double m, double s, int flag) : extreme_dist(m, s, flag)
{
    finishConstruction();
}

double extreme_min_dist::mean() const
{
    return location - scale * eulerConstant;
}

double extreme_min_dist::median() const
{
    // log(log 2) is about -0.367, so the median lies below the location; quantile(0.5) leads to
    // the same expression.
    return location + scale * std::log(std::log(2.0));
}

double extreme_min_dist::cdf(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    // This is 1 - exp(-exp(z)). expm1 keeps the digits in the far left tail, where exp(-exp(z)) is
    // so near 1 that the subtraction would lose them.
    return -std::expm1(-std::exp((x - location) / scale));
}

double extreme_min_dist::density(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    const double z = (x - location) / scale;
    // Both exponents are combined before exp is taken, which avoids multiplying a huge exp(z) by a
    // vanishing exp(-exp(z)) in the right tail.
    return std::exp(z - std::exp(z)) / scale;
}

double extreme_min_dist::quantile(double p) const
{
    if (checkProbabilityArgument(p))
        return naValue;
    // Inverts the cdf: z = log(-log(1 - p)). log1p keeps precision for small p, matching the expm1
    // in cdf().
    return location + scale * std::log(-std::log1p(-p));
}

double extreme_min_dist::draw() const
{
    return location + scale * drawExtremeValue();
}

double extreme_min_dist::standardScore(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return 1.0 - std::exp((x - location) / scale);
}

extreme_max_dist::extreme_max_dist(double m, double s, int flag) : extreme_dist(m, s, flag)
{
    finishConstruction();
}

double extreme_max_dist::mean() const
{
    return location + scale * eulerConstant;
}

double extreme_max_dist::median() const
{
    // The logarithm is negative, so subtracting it puts the median above the location, mirroring
    // the minimum case.
    return location - scale * std::log(std::log(2.0));
}

double extreme_max_dist::cdf(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    return std::exp(-std::exp(-(x - location) / scale));
}

double extreme_max_dist::density(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    const double z = (x - location) / scale;
    return std::exp(-z - std::exp(-z)) / scale;
}

double extreme_max_dist::quantile(double p) const
{
    if (checkProbabilityArgument(p))
        return naValue;
    return location - scale * std::log(-std::log(p));
}

double extreme_max_dist::draw() const
{
    // Uses the same generator as extreme_min_dist with the sign turned, since the negative of a
    // minimum extreme value variate follows the maximum form.
    return location - scale * drawExtremeValue();
}

double extreme_max_dist::standardScore(double x) const
{
    if (isNA(x) || badScale())
        return naValue;
    // With z = (x - location) / scale the standardized log density is -z - exp(-z), whose
    // derivative is exp(-z) - 1; it is 0 at the location, the mode.
    return std::exp(-(x - location) / scale) - 1.0;
}

// --- location_shape_base_dist ---

location_shape_base_dist::location_shape_base_dist(double locationValue, double scaleValue,
                                                   double shapeValue, int flag)
    : location_scale_base_dist(locationValue, scaleValue, flag), shape(shapeValue),
      shapeEstimated(isNA(shapeValue) ? 1 : 0)
{
}

vstring location_shape_base_dist::parameterText() const
{
    return "(" + estimatedValueText(location, locationEstimated) + ", " +
           estimatedValueText(scale, scaleEstimated) + ", " +
           estimatedValueText(shape, shapeEstimated) + ")";
}

vstring location_shape_base_dist::parameterName(int i, int markFixed) const
{
    if (i == 0)
        return markedName("m", locationEstimated, markFixed);
    if (i == 1)
        return markedName("s", scaleEstimated, markFixed);
    if (i == 2)
        return markedName(shapeName(), shapeEstimated, markFixed);
    return vstring("<bad param>");
}

double location_shape_base_dist::parameterValue(int i) const
{
    // Adds parameter 2, the shape; other positions, including bad ones that yield NA, are left to
    // the base class.
    return i == 2 ? shape : location_scale_base_dist::parameterValue(i);
}

vstring location_shape_base_dist::invalidParameterText() const
{
    if (isNA(location))
        return invalidText("alpha", naValue);
    if (!isPositive(scale))
        return invalidText("beta", scale);
    if (!isPositive(shape))
        return invalidText("shape", shape);
    return vstring("()");
}

// The bit order differs from location_scale_base_dist: scale is 1, shape is 2 and location is 4. A
// mask of 3 therefore means scale and shape here, but location and scale there.
int location_shape_base_dist::estimatedMask() const
{
    return scaleEstimated + 2 * shapeEstimated + 4 * locationEstimated;
}

int location_shape_base_dist::parameterCount() const
{
    return 3;
}

int location_shape_base_dist::estimatedCount() const
{
    return scaleEstimated + shapeEstimated;
}

int location_shape_base_dist::parametersValid() const
{
    return !isNA(location) && isPositive(scale) && isPositive(shape) ? 1 : 0;
}

int location_shape_base_dist::anyEstimated() const
{
    return locationEstimated || scaleEstimated || shapeEstimated ? 1 : 0;
}

int location_shape_base_dist::firstIndex() const
{
    return locationEstimated ? 0 : -1;
}

int location_shape_base_dist::secondIndex() const
{
    return scaleEstimated ? 0 : -1;
}

// With a fixed location, a free scale takes slot 0 and the shape slot 1; if the shape alone is
// free it takes slot 0.
int location_shape_base_dist::thirdIndex() const
{
    if (!shapeEstimated)
        return -1;
    return scaleEstimated || locationEstimated ? 1 : 0;
}

void location_shape_base_dist::setFromCoefficients(const Vector &coefficients)
{
    if (errorPending())
        return;
    const double *c = coefficients.storage();
    if (firstIndex() >= 0)
        location = c[firstIndex()];
    if (secondIndex() >= 0)
        scale = c[secondIndex()];
    if (thirdIndex() >= 0)
        shape = c[thirdIndex()];
}

// Readiness is recomputed from the stored values, so the fitted shape must be in place before this
// call.
void location_shape_base_dist::markShapeEstimated()
{
    shapeEstimated = 1;
    fittingDone = 1;
    parametersReady = parametersValid() == 1 ? 1 : 0;
}

// --- gamma_dist ---

gamma_dist::gamma_dist(double m, double s, double r, int flag)
    : location_shape_base_dist(m, s, r, flag)
{
    finishConstruction();
}

double gamma_dist::mean() const
{
    // A gamma with location 1, scale 2 and shape 3 has mean 1 + 6 = 7 and variance 3 * 4 = 12; the
    // location shifts the mean but not the variance.
    return location + scale * shape;
}

double gamma_dist::variance() const
{
    return shape * scale * scale;
}

double gamma_dist::cdf(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    // The library function knows no location, so x is shifted first; quantile() and draw() add the
    // location back afterwards.
    return gammaCdf(x - location, scale, shape);
}

double gamma_dist::density(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    return gammaDensity(x - location, scale, shape);
}

double gamma_dist::quantile(double p) const
{
    return location + gammaQuantile(p, scale, shape);
}

double gamma_dist::draw() const
{
    return location + drawGamma(scale, shape);
}

// --- weibull_dist ---

weibull_dist::weibull_dist(double m, double s, double a, int flag)
    : location_shape_base_dist(m, s, a, flag)
{
    finishConstruction();
}

double weibull_dist::mean() const
{
    return location + scale * gammaFunction(1.0 + 1.0 / shape);
}

double weibull_dist::variance() const
{
    const double g1 = gammaFunction(1.0 + 1.0 / shape);
    const double g2 = gammaFunction(1.0 + 2.0 / shape);
    // Second moment minus squared mean, both for unit scale. With shape 1 the gamma values are 1
    // and 2, so the variance is scale², as for an exponential.
    return scale * scale * (g2 - g1 * g1);
}

double weibull_dist::cdf(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    // Also protects the pow below: a negative base with a fractional exponent would give NaN.
    if (x <= location)
        return 0.0;
    return -std::expm1(-std::pow((x - location) / scale, shape));
}

double weibull_dist::density(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    return weibullDensity(x - location, scale, shape);
}

double weibull_dist::quantile(double p) const
{
    return location + weibullQuantile(p, scale, shape);
}

double weibull_dist::draw() const
{
    return location + drawWeibull(scale, shape);
}

// --- chisq_dist ---

chisq_dist::chisq_dist(double nu, int flag)
    : basic_dist(flag), degreesOfFreedom(nu), dofEstimated(isNA(nu) ? 1 : 0)
{
    finishConstruction();
}

vstring chisq_dist::parameterText() const
{
    return "(" + estimatedValueText(degreesOfFreedom, dofEstimated) + ")";
}

vstring chisq_dist::parameterName(int i, int markFixed) const
{
    if (i == 0)
        return markedName("nu", dofEstimated, markFixed);
    return vstring("<bad param>");
}

double chisq_dist::parameterValue(int i) const
{
    return i == 0 ? degreesOfFreedom : naValue;
}

vstring chisq_dist::invalidParameterText() const
{
    // No case returns "()" here, so the text makes sense when parametersValid() has already
    // failed, as in checkReady().
    return invalidText("nu", degreesOfFreedom);
}

int chisq_dist::estimatedMask() const
{
    return dofEstimated;
}

int chisq_dist::parameterCount() const
{
    return 1;
}

int chisq_dist::estimatedCount() const
{
    return dofEstimated;
}

int chisq_dist::parametersValid() const
{
    return isPositive(degreesOfFreedom) ? 1 : 0;
}

int chisq_dist::anyEstimated() const
{
    return dofEstimated;
}

double chisq_dist::mean() const
{
    return degreesOfFreedom;
}

double chisq_dist::variance() const
{
    return 2.0 * degreesOfFreedom;
}

double chisq_dist::cdf(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    // A chi-square variable has no mass at or below zero, so the answer is known without calling
    // the library function.
    if (x <= 0.0)
        return 0.0;
    return chiSquareCdf(x, degreesOfFreedom);
}

double chisq_dist::density(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    return chiSquareDensity(x, degreesOfFreedom);
}

double chisq_dist::quantile(double p) const
{
    return chiSquareQuantile(p, degreesOfFreedom);
}

double chisq_dist::draw() const
{
    return drawChiSquare(degreesOfFreedom);
}

void chisq_dist::setFromCoefficients(const Vector &coefficients)
{
    if (errorPending() || !dofEstimated)
        return;
    // With a single parameter the estimate can only be in slot 0, so no index method is needed.
    degreesOfFreedom = coefficients.storage()[0];
}

// --- pareto_dist ---

pareto_dist::pareto_dist(double a, double k, int flag)
    : basic_dist(flag), minimum(a), shape(k), minimumEstimated(isNA(a) ? 1 : 0),
      shapeEstimated(isNA(k) ? 1 : 0)
{
    finishConstruction();
}

vstring pareto_dist::parameterText() const
{
    // A fixed parameter in full, as the user gave it.
    const auto text = [](double value, int estimated) {
        return estimated ? estimatedValueText(value, 1) : formatNumber(value);
    };
    return "(" + text(minimum, minimumEstimated) + ", " + text(shape, shapeEstimated) + ")";
}

vstring pareto_dist::parameterName(int i, int markFixed) const
{
    if (i == 0)
        return markedName("a", minimumEstimated, markFixed);
    if (i == 1)
        return markedName("k", shapeEstimated, markFixed);
    return vstring("<bad param>");
}

double pareto_dist::parameterValue(int i) const
{
    if (i == 0)
        return minimum;
    if (i == 1)
        return shape;
    return naValue;
}

vstring pareto_dist::invalidParameterText() const
{
    // The minimum is reported first if both are bad; if it is positive, the shape is named without
    // a further test.
    if (!isPositive(minimum))
        return invalidText("a", minimum);
    return invalidText("k", shape);
}

int pareto_dist::estimatedMask() const
{
    return minimumEstimated + 2 * shapeEstimated;
}

int pareto_dist::parameterCount() const
{
    return 2;
}

int pareto_dist::estimatedCount() const
{
    return minimumEstimated + shapeEstimated;
}

int pareto_dist::parametersValid() const
{
    return isPositive(minimum) && isPositive(shape) ? 1 : 0;
}

int pareto_dist::anyEstimated() const
{
    return minimumEstimated || shapeEstimated ? 1 : 0;
}

double pareto_dist::mean() const
{
    // Finite for k > 1 only.
    if (parametersValid() != 1 || shape <= 1.0)
        return naValue;
    return shape * minimum / (shape - 1.0);
}

double pareto_dist::variance() const
{
    // The second moment exists for k above 2, so a shape between 1 and 2 has a mean but returns NA
    // here. With minimum 2 and shape 3 the variance is 4 * 3 / (4 * 1) = 3.
    if (parametersValid() != 1 || shape <= 2.0)
        return naValue;
    return minimum * minimum * shape / ((shape - 1.0) * (shape - 1.0) * (shape - 2.0));
}

double pareto_dist::median() const
{
    return minimum * std::pow(2.0, 1.0 / shape);
}

double pareto_dist::cdf(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    if (x < minimum)
        return 0.0;
    // Equals 1 - (minimum / x)^k. For minimum 2, shape 3 and x = 4 this is 1 - 1/8 = 0.875; expm1
    // keeps precision when x is just above the minimum.
    return -std::expm1(shape * std::log(minimum / x));
}

double pareto_dist::density(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    if (x < minimum)
        return 0.0;
    // The usual form k * a^k / x^(k+1), rearranged so that just the ratio a / x is raised to a
    // power. This avoids overflow in a^k and x^(k+1) for a large shape.
    return shape / x * std::exp(shape * std::log(minimum / x));
}

double pareto_dist::quantile(double p) const
{
    if (checkProbabilityArgument(p))
        return naValue;
    // Inverse of cdf(): with minimum 2 and shape 3, p = 0.875 gives 2 * 0.125^(-1/3) = 4.
    return minimum * std::pow(1.0 - p, -1.0 / shape);
}

double pareto_dist::draw() const
{
    return drawPareto(minimum, shape);
}

int pareto_dist::firstIndex() const
{
    return minimumEstimated ? 0 : -1;
}

// Slot in the coefficient vector rather than parameter number: the shape is coefficient 0 when the
// minimum is fixed and 1 when both are estimated.
int pareto_dist::secondIndex() const
{
    if (!shapeEstimated)
        return -1;
    return minimumEstimated ? 1 : 0;
}

void pareto_dist::setFromCoefficients(const Vector &coefficients)
{
    if (errorPending())
        return;
    if (firstIndex() >= 0)
        minimum = coefficients.storage()[firstIndex()];
    if (secondIndex() >= 0)
        shape = coefficients.storage()[secondIndex()];
}

// No analytic score is provided, so hessianTerm() also yields NA for this distribution.
double pareto_dist::score(int, double) const
{
    return naValue;
}

// --- uniform_dist ---

uniform_dist::uniform_dist(double a, double b, int flag)
    : basic_dist(flag), lower(a), upper(b), lowerEstimated(isNA(a) ? 1 : 0),
      upperEstimated(isNA(b) ? 1 : 0)
{
    finishConstruction();
}

vstring uniform_dist::parameterText() const
{
    return "(" + estimatedValueText(lower, lowerEstimated) + ", " +
           estimatedValueText(upper, upperEstimated) + ")";
}

vstring uniform_dist::parameterName(int i, int markFixed) const
{
    if (i == 0)
        return markedName("a", lowerEstimated, markFixed);
    if (i == 1)
        return markedName("b", upperEstimated, markFixed);
    return vstring("<bad param>");
}

double uniform_dist::parameterValue(int i) const
{
    if (i == 0)
        return lower;
    if (i == 1)
        return upper;
    return naValue;
}

vstring uniform_dist::invalidParameterText() const
{
    // Bounds in the wrong order are blamed on the lower one, but only once the upper is known;
    // with a valid lower and an NA upper the message names b.
    if (isNA(lower) || (!isNA(upper) && lower >= upper))
        return invalidText("a", lower);
    return invalidText("b", upper);
}

int uniform_dist::estimatedMask() const
{
    return lowerEstimated + 2 * upperEstimated;
}

int uniform_dist::parameterCount() const
{
    return 2;
}

int uniform_dist::estimatedCount() const
{
    return lowerEstimated + upperEstimated;
}

int uniform_dist::parametersValid() const
{
    // The comparison is strict: equal bounds would give zero width, for which no density exists.
    return !isNA(lower) && !isNA(upper) && lower < upper ? 1 : 0;
}

int uniform_dist::anyEstimated() const
{
    return lowerEstimated || upperEstimated ? 1 : 0;
}

double uniform_dist::mean() const
{
    return (lower + upper) / 2.0;
}

double uniform_dist::variance() const
{
    // Squared width over 12: bounds 0 and 6 give 36 / 12 = 3.
    return (upper - lower) * (upper - lower) / 12.0;
}

double uniform_dist::median() const
{
    return (lower + upper) / 2.0;
}

double uniform_dist::cdf(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    return uniformCdf(x, lower, upper);
}

double uniform_dist::density(double x) const
{
    if (isNA(x) || parametersValid() != 1)
        return naValue;
    return uniformDensity(x, lower, upper);
}

double uniform_dist::quantile(double p) const
{
    if (checkProbabilityArgument(p))
        return naValue;
    // Linear interpolation between the bounds, so p = 0 gives the lower bound and p = 0.25 on the
    // interval 0 to 8 gives 2.
    return lower + (upper - lower) * p;
}

double uniform_dist::draw() const
{
    return drawUniform(lower, upper);
}

int uniform_dist::firstIndex() const
{
    return lowerEstimated ? 0 : -1;
}

int uniform_dist::secondIndex() const
{
    if (!upperEstimated)
        return -1;
    return lowerEstimated ? 1 : 0;
}

void uniform_dist::setFromCoefficients(const Vector &coefficients)
{
    // As in the other distributions, a pending error keeps the previous bounds. New bounds are
    // stored without checking their order or updating parametersReady.
    if (errorPending())
        return;
    if (firstIndex() >= 0)
        lower = coefficients.storage()[firstIndex()];
    if (secondIndex() >= 0)
        upper = coefficients.storage()[secondIndex()];
}

// NA for every index and x, so score-based terms such as hessianTerm() are NA for the uniform as
// well.
double uniform_dist::score(int, double) const
{
    return naValue;
}

} // namespace zolvin
