// fitted_distributions.h: `basic_dist` and its class tree, the theoretical distributions whose
// parameters the user gives or leaves free for the EDF test to estimate, and `DistHandler`, the
// maximum-likelihood driver that fits the free parameters through the shared optimiser.
#pragma once

#include "core/text/vstring.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/maximizer.h"

#include <array>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class basedate;
class coef_list;
class edfTests;

// The data a distribution is fitted to or tested on: the values of a series
// by observation or of a vector by element, and for a series its dates, which
// name an observation in the error details (a vector's element is named by
// its number from 1). Not owned.
struct DistData {
    std::span<const double> values;  // by observation (series) or element (vector)
    const basedate *dates = nullptr; // the series' dates; null for a vector

    double at(int obs) const { return values[static_cast<std::size_t>(obs)]; }
    // The date text of the observation, or the element number.
    vstring observationText(int obs) const;
};

// The observations a fit or a test runs over, in order (sorted by value when
// the EDF test of a series builds it).
using DistObservations = std::span<const int>;

// The failure value of a log likelihood: the negative of the largest double.
inline constexpr double failedLikelihood = -1.7976931348623157e308;

// Number of note lines and option words a distribution carries.
inline constexpr int distNoteLineCount = 10;
inline constexpr int distOptionWordCount = 20;

class DistHandler;

// A theoretical distribution with given or free parameters. A parameter given
// as NA at construction is estimated (its flag fixed from then on); the EDF
// test builds one object per run, lets `basic_dist::fitIndex` estimate the
// free parameters (closed form, or through `DistHandler`) and reads the
// estimates, their covariance and the note lines for its table. The object
// owns its note lines, option words, covariance and, during one `estimate`,
// its handler; it never owns the data it is fitted to.
class basic_dist {
public:
    explicit basic_dist(int flag);
    virtual ~basic_dist();
    basic_dist(const basic_dist &) = delete;
    basic_dist &operator=(const basic_dist &) = delete;

    // --- Operations every class answers (in their fixed order) ---
    virtual vstring name() const = 0;
    // The values in parentheses, joined by ", ", each in the best fit of 9
    // characters followed by "*" when estimated.
    virtual vstring parameterText() const = 0;
    // Name of parameter i; "<bad param>" outside the range; with markFixed a
    // fixed parameter's name gets "*" appended.
    virtual vstring parameterName(int i, int markFixed) const = 0;
    // Value of parameter i; NA outside the range.
    virtual double parameterValue(int i) const = 0;
    // "(" name " = " value ")" of the first parameter that makes the set
    // invalid. Raises no error.
    virtual vstring invalidParameterText() const = 0;
    virtual int estimatedMask() const = 0;
    virtual int parameterCount() const = 0;
    // The driver's coefficient count (gamma and Weibull: scale and shape only).
    virtual int estimatedCount() const = 0;
    // 1 when the parameters define a proper distribution. Raises no error.
    virtual int parametersValid() const = 0;
    virtual int anyEstimated() const = 0;
    virtual double mean() const = 0;
    virtual double variance() const = 0;
    virtual double median() const;
    virtual double cdf(double x) const = 0;
    virtual double density(double x) const = 0;
    virtual double quantile(double p) const = 0;
    // One draw from the current random generator.
    virtual double draw() const = 0;
    // Fits the estimated parameters (closed form or maximum likelihood); the
    // note lines, covariance and `estimationStatus` follow. Errors: 612 for
    // data outside the support, 634 when the gamma start cannot be formed,
    // 500 for an estimated gamma or Weibull location, the driver's errors.
    virtual void estimate(const DistData &data, DistObservations observations) = 0;
    // The estimated parameters take the coefficients at their indices.
    virtual void setFromCoefficients(const Vector &coefficients) = 0;
    // Reserved; answers 0.
    virtual int rescaleStart(Vector &coefficients);
    // Derivative of ln density (x) with respect to the parameter of
    // coefficient index i; NA for any other i.
    virtual double score(int i, double x) const = 0;
    // Negative second derivative of ln density (x) for coefficient indices i
    // and j. Default: score (i, x) * score (j, x).
    virtual double hessianTerm(int i, int j, double x) const;
    // The EDF statistics for data already fitted and sorted by value. Default:
    // raw statistics, `adjustStatistics`, `estimatedProbabilities`.
    virtual void computeEdfStatistics(edfTests &tests, const DistData &data,
                                      DistObservations observations);
    // The adjusted statistics (column 1) when parameters are estimated.
    // Default: none.
    virtual void adjustStatistics(edfTests &tests);
    // The probabilities or ranges when parameters are estimated. Default: none.
    virtual void estimatedProbabilities(edfTests &tests);
    // The 15 coefficients of the probability formula of statistic k (5 W2,
    // 6 U2, 7 A2): three break points, then four rows (c0, c1, c2). Null when
    // the class has none (the default).
    virtual const double *probabilityTable(int k) const;

    // --- Probability functions of the EDF statistics ---
    // Each answers NA when an error is pending or the argument is NA; a
    // negative argument or n, or a series that needs 1000 terms, is error 603
    // and NA. The series stop at the first term of magnitude 1e-32 or less.
    static double oneSidedKolmogorovTail(double x);
    static double kolmogorovTail(double x);
    static double kolmogorovCdfSeries(double x);
    static double kolmogorovTailSeries(double x);
    static double kuiperTail(double x);
    // P(W2 <= x) for n observations: the limit with its 1/n correction.
    static double cramerVonMisesCdf(double x, int n);
    static double cramerVonMisesLimitCdf(double x);
    static double cramerVonMisesCorrectionTerm(int j, double x);
    static double besselTermA(double y);
    static double besselTermB(double y);
    static double andersonDarlingLimitCdf(double x);
    static double andersonDarlingIntegral(double x, int j);
    static double andersonDarlingIntegrand(double t, double x, int j);
    static double watsonLimitTail(double x);
    // P(U2 > x) for n observations.
    static double watsonTail(double x, int n);
    // The positive nodes of the 100-point Gauss-Hermite rule (weight
    // exp(-t^2)) in decreasing order, and their weights; computed once.
    static std::span<const double> hermiteNodes();
    static std::span<const double> hermiteWeights();

    // --- Shared members ---
    // 1 when the parameters are ready; otherwise error 188 "Invalid parameter
    // of" with the detail name + " Distribution: " + the invalid text (unless
    // an error is pending), and 0.
    int checkReady();
    // Square root of the covariance's diagonal element; NA while an error is
    // pending, outside the parameters or for an NA element; a negative element
    // is error 603 and NA.
    double standardError(int i);
    // Entry of the EDF test: drops the NA observations of the series from a
    // copy of the sample, checks the count (29) and the variance (74), sorts
    // the observations by value and fits; then `computeTests`.
    void testSeries(edfTests &tests, const DistData &data, const std::vector<int> &sampleObs);
    // The same for the values of a vector (the transformed tests): the
    // non-NA elements are counted (29 when no more than the estimated
    // parameters), fitted, sorted by value and tested. No variance check.
    void testVector(edfTests &tests, std::span<const double> values);
    // `checkReady`, then the holder takes the observation count and the
    // statistics: `computeEdfStatistics` when a parameter is estimated,
    // otherwise the simple case.
    void computeTests(edfTests &tests, const DistData &data, DistObservations observations);
    // Column 0: D+, D-, D, V, W2, U2, A2 over the non-NA data in order.
    void rawStatistics(edfTests &tests, const DistData &data, DistObservations observations);
    // Column 1 of a fully specified distribution.
    void modifySimpleCase(edfTests &tests);
    // Column 2 of a fully specified distribution.
    void simpleCaseProbabilities(edfTests &tests);
    // The checked fit: counts the non-NA observations (29 when no more than
    // the estimated parameters), `estimate`, then readiness. Nonzero when the
    // parameters are ready. Nothing when `fittingDone` is 1.
    int fitIndex(const DistData &data, DistObservations observations);
    void createHandler(const DistData &data, DistObservations observations);
    void releaseHandler();
    // The method line and, with SHOWOPTS, the settings and starting values.
    void addMethodLines(const Vector &start);
    bool usesBHHH() const;
    // Whether the option word (compared exactly) is among the option words.
    bool hasOptionWord(const char *word) const;
    // Sum of ln density over the non-NA observations; NA when the parameters
    // are invalid or a density is not positive (612 with the date text).
    double logLikelihoodAt(const DistData &data, DistObservations observations);
    // Appends a note line (at most 10 are kept).
    void addNote(const vstring &line);

    // --- Fields ---
    int constructionFlag = 0;                             // the last constructor argument
    TriangularMatrix covariance;                          // by parameter number
    std::array<vstring, distNoteLineCount> noteLines;     // shown under the EDF statistics
    std::array<vstring, distOptionWordCount> optionWords; // estimation options for the driver
    int noteCount = 0;                                    // note lines in use
    int estimationStatus =
        0; // 0 closed form or converged; 1 not unique; 2 no improvement; 3 not converged
    std::unique_ptr<DistHandler> handler; // during one estimate only
    int observationCount = 0;             // n of the last fit or test
    int parametersReady = 0;              // 1 when parametersValid
    int fittingDone = 0;                  // 1 switches fitting off

protected:
    // Sizes the covariance to the parameter count (zeros) and sets
    // parametersReady; each concrete constructor calls it last.
    void finishConstruction();
    // The driver run of the maximum-likelihood classes: handler, run (with
    // the start, or none under "S"), covariance read back through copy, release.
    void runDriver(const DistData &data, DistObservations observations, const Vector *start,
                   const std::function<void(const TriangularMatrix &)> &copy);
};

// Two parameters, location and scale.
class location_scale_base_dist : public basic_dist {
public:
    location_scale_base_dist(double location, double scale, int flag);

    vstring parameterText() const override;
    double parameterValue(int i) const override;
    int estimatedMask() const override;
    int parameterCount() const override;
    int estimatedCount() const override;
    int anyEstimated() const override;
    void setFromCoefficients(const Vector &coefficients) override;
    // Coefficient index of the first (second) parameter; -1 when it is fixed.
    virtual int firstIndex() const;
    virtual int secondIndex() const;

    void markFirstEstimated();
    void markSecondEstimated();

    double location = 0; // NA when free before the fit
    double scale = 0;
    int locationEstimated = 0;
    int scaleEstimated = 0;
};

// Location-scale families with a standard density f0: z = (x - location) / scale.
class location_scale_dist : public location_scale_base_dist {
public:
    using location_scale_base_dist::location_scale_base_dist;

    vstring parameterName(int i, int markFixed) const override;
    vstring invalidParameterText() const override;
    int parametersValid() const override;
    double score(int i, double x) const override;
    // Derivative of ln f0 at z.
    virtual double standardScore(double x) const;
    // The probability of the adjusted statistic x of row k from
    // `probabilityTable` (k); NA when the class has no table.
    double tableProbability(double x, int k) const;

protected:
    // The two parameter names of the class.
    virtual const char *firstName() const { return "m"; }
    virtual const char *secondName() const { return "s"; }
    // Nonzero when the scale is NA or not positive.
    bool badScale() const;
    // The driver fit with the covariance copied by parameter number; the
    // start vector is filled from C(1) .. C(k) first when fromCoefficients.
    void fitByLikelihood(const DistData &data, DistObservations observations, bool fromCoefficients,
                         bool writeStart);
};

class normal_dist final : public location_scale_dist {
public:
    normal_dist(double mu, double sigma, int flag);
    vstring name() const override { return vstring("Normal"); }
    vstring invalidParameterText() const override;
    double mean() const override;
    double variance() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    double standardScore(double x) const override;
    void adjustStatistics(edfTests &tests) override;
    void estimatedProbabilities(edfTests &tests) override;
    const double *probabilityTable(int k) const override;
    // The range of the raw statistic of row k from the critical values.
    void criticalValueRange(int k, edfTests &tests) const;
    // The exponential approximation of the Lilliefors probability.
    static double lillieforsProbability(double d, int n);
    // Row 3's probability, a range above 0.1.
    void setLillieforsProbability(edfTests &tests) const;

protected:
    const char *firstName() const override { return "mu"; }
    const char *secondName() const override { return "sigma"; }
};

class logistic_dist final : public location_scale_dist {
public:
    logistic_dist(double mu, double s, int flag);
    vstring name() const override { return vstring("Logistic"); }
    double mean() const override;
    double variance() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    double hessianTerm(int i, int j, double x) const override;
    double standardScore(double x) const override;
    void adjustStatistics(edfTests &tests) override;
    void estimatedProbabilities(edfTests &tests) override;
    // The range of the adjusted statistic of row k from the critical values.
    void criticalValueRange(int k, edfTests &tests) const;

protected:
    const char *firstName() const override { return "mu"; }
};

class exponential_dist final : public location_scale_dist {
public:
    exponential_dist(double a, double mu, int flag);
    vstring name() const override { return vstring("Exponential"); }
    double mean() const override;
    double variance() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    double standardScore(double x) const override;
    // With the location estimated: the test of the values above the smallest.
    void computeEdfStatistics(edfTests &tests, const DistData &data,
                              DistObservations observations) override;
    void adjustStatistics(edfTests &tests) override;
    void estimatedProbabilities(edfTests &tests) override;
    const double *probabilityTable(int k) const override;

protected:
    const char *firstName() const override { return "a"; }
    const char *secondName() const override { return "mu"; }
};

// The extreme-value (Gumbel) pair; maximum with sign -1 in the standard score.
class extreme_dist : public location_scale_dist {
public:
    using location_scale_dist::location_scale_dist;
    void estimate(const DistData &data, DistObservations observations) override;
    double variance() const override;
    // Method-of-moments values: s' = sqrt(6) sd / pi; the scale when free,
    // the location mean -/+ Gamma'(1) s' when free.
    virtual void momentStart(double mean, double standardDeviation) = 0;
    void adjustStatistics(edfTests &tests) override;
    void estimatedProbabilities(edfTests &tests) override;
    // The exponential class's tables.
    const double *probabilityTable(int k) const override;
    // The range of the adjusted statistic of row k from the critical values.
    void criticalValueRange(int k, edfTests &tests) const;
};

class extreme_min_dist final : public extreme_dist {
public:
    extreme_min_dist(double m, double s, int flag);
    vstring name() const override { return vstring("Extreme Value Min"); }
    double mean() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    double hessianTerm(int i, int j, double x) const override;
    double standardScore(double x) const override;
    void momentStart(double mean, double standardDeviation) override;
};

class extreme_max_dist final : public extreme_dist {
public:
    extreme_max_dist(double m, double s, int flag);
    vstring name() const override { return vstring("Extreme Value Max"); }
    double mean() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    double hessianTerm(int i, int j, double x) const override;
    double standardScore(double x) const override;
    void momentStart(double mean, double standardDeviation) override;
};

// Three parameters: location (always 0 in the EDF test, never estimated),
// scale and shape. Coefficients are ordered scale, shape.
class location_shape_base_dist : public location_scale_base_dist {
public:
    location_shape_base_dist(double location, double scale, double shape, int flag);

    vstring parameterText() const override;
    vstring parameterName(int i, int markFixed) const override;
    double parameterValue(int i) const override;
    vstring invalidParameterText() const override;
    int estimatedMask() const override;
    int parameterCount() const override;
    int estimatedCount() const override;
    int parametersValid() const override;
    int anyEstimated() const override;
    void setFromCoefficients(const Vector &coefficients) override;
    int firstIndex() const override;
    int secondIndex() const override;
    virtual int thirdIndex() const;

    void markShapeEstimated();

    double shape = 0;
    int shapeEstimated = 0;

protected:
    // Error 500 for an estimated location; 612 with the detail ": data must be
    // positive for " + family when the smallest observation is not above the
    // location. True when the data may be fitted.
    bool checkSupport(const DistData &data, DistObservations observations, const char *family);
    // The driver fit from the start (none under "S") and the covariance copy.
    void fitShapeScale(const DistData &data, DistObservations observations);
    // Parameter i's name without the fixed mark.
    virtual const char *shapeName() const = 0;
};

class gamma_dist final : public location_shape_base_dist {
public:
    gamma_dist(double m, double s, double r, int flag);
    vstring name() const override { return vstring("Gamma"); }
    double mean() const override;
    double variance() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    double score(int i, double x) const override;
    double hessianTerm(int i, int j, double x) const override;
    void adjustStatistics(edfTests &tests) override;
    void estimatedProbabilities(edfTests &tests) override;
    // The range of the adjusted statistic of row k from the critical values
    // interpolated at the shape.
    void criticalValueRange(int k, edfTests &tests) const;

protected:
    const char *shapeName() const override { return "r"; }
};

class weibull_dist final : public location_shape_base_dist {
public:
    weibull_dist(double m, double s, double a, int flag);
    vstring name() const override { return vstring("Weibull"); }
    double mean() const override;
    double variance() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    double score(int i, double x) const override;
    double hessianTerm(int i, int j, double x) const override;
    // Least squares on the probability plot of the sorted observations:
    // true with the slope as shape and the scale, when the slope is positive.
    static bool plotStart(const DistData &data, DistObservations observations, double &scale,
                          double &shape);
    // The extreme-value maximum test of -ln x.
    void computeEdfStatistics(edfTests &tests, const DistData &data,
                              DistObservations observations) override;

protected:
    const char *shapeName() const override { return "a"; }
};

class chisq_dist final : public basic_dist {
public:
    chisq_dist(double nu, int flag);
    vstring name() const override { return vstring("Chi-square"); }
    vstring parameterText() const override;
    vstring parameterName(int i, int markFixed) const override;
    double parameterValue(int i) const override;
    vstring invalidParameterText() const override;
    int estimatedMask() const override;
    int parameterCount() const override;
    int estimatedCount() const override;
    int parametersValid() const override;
    int anyEstimated() const override;
    double mean() const override;
    double variance() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    void setFromCoefficients(const Vector &coefficients) override;
    double score(int i, double x) const override;
    double hessianTerm(int i, int j, double x) const override;
    // The gamma test at shape nu/2 and scale 2.
    void computeEdfStatistics(edfTests &tests, const DistData &data,
                              DistObservations observations) override;

    double degreesOfFreedom = 0;
    int dofEstimated = 0;
};

class pareto_dist final : public basic_dist {
public:
    pareto_dist(double a, double k, int flag);
    vstring name() const override { return vstring("Pareto"); }
    vstring parameterText() const override;
    vstring parameterName(int i, int markFixed) const override;
    double parameterValue(int i) const override;
    vstring invalidParameterText() const override;
    int estimatedMask() const override;
    int parameterCount() const override;
    int estimatedCount() const override;
    int parametersValid() const override;
    int anyEstimated() const override;
    double mean() const override;
    double variance() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    void setFromCoefficients(const Vector &coefficients) override;
    double score(int i, double x) const override;
    virtual int firstIndex() const;
    virtual int secondIndex() const;
    // The exponential test of ln x.
    void computeEdfStatistics(edfTests &tests, const DistData &data,
                              DistObservations observations) override;

    double minimum = 0;
    double shape = 0;
    int minimumEstimated = 0;
    int shapeEstimated = 0;
};

class uniform_dist final : public basic_dist {
public:
    uniform_dist(double a, double b, int flag);
    vstring name() const override { return vstring("Uniform"); }
    vstring parameterText() const override;
    vstring parameterName(int i, int markFixed) const override;
    double parameterValue(int i) const override;
    vstring invalidParameterText() const override;
    int estimatedMask() const override;
    int parameterCount() const override;
    int estimatedCount() const override;
    int parametersValid() const override;
    int anyEstimated() const override;
    double mean() const override;
    double variance() const override;
    double median() const override;
    double cdf(double x) const override;
    double density(double x) const override;
    double quantile(double p) const override;
    double draw() const override;
    void estimate(const DistData &data, DistObservations observations) override;
    void setFromCoefficients(const Vector &coefficients) override;
    double score(int i, double x) const override;
    int firstIndex() const;
    int secondIndex() const;
    // The uniform(0, 1) test of the values rescaled between the ends, the
    // estimated ends removed.
    void computeEdfStatistics(edfTests &tests, const DistData &data,
                              DistObservations observations) override;

    double lower = 0;
    double upper = 0;
    int lowerEstimated = 0;
    int upperEstimated = 0;
};

// The maximum-likelihood driver of one `estimate`: offers the distribution's
// log likelihood, scores and curvature terms to the optimiser over the
// workfile coefficients C(1) .. C(k), which it borrows for the run and gives
// back on every exit path. Owned by the distribution while it runs.
class DistHandler final : public BaseHandler {
public:
    DistHandler(basic_dist &distribution, const DistData &data, DistObservations observations);
    ~DistHandler() override;

    // Stores the line in the distribution's note lines.
    void addMessage(const vstring &text, int flag) override;

    // Runs the estimation from the start (none: the current C(1) .. C(k)).
    // Answers the status: 0 converged, 1 not unique, 2 failure to improve, 3
    // not converged or nothing run. The covariance of the estimates is left
    // in `covariance` (by coefficient index).
    int runMaximumLikelihood(const Vector *start);
    // The optimiser's objective (also written to *objectiveOut).
    static double logLikelihood(BaseHandler *base, double *objectiveOut);
    // The optimiser's moment matrix: (0,0) the count, (0,i) the scores,
    // (i,j) the curvature terms; the pump is asked per block of observations.
    static void accumulateScores(BaseHandler *base, TriangularMatrix *moments);
    // C(i) := element i; element i := C(i).
    void storeCoefficients(const Vector &values);
    void saveCoefficients(Vector &values) const;

    std::unique_ptr<coef_list> coefficients; // C(1) .. C(k) during the run
    std::unique_ptr<TriangularMatrix> covariance;
    basic_dist &distribution;                  // not owned
    DistObservations observations;             // not owned
    DistData data;                             // not owned
    std::unique_ptr<Vector> savedCoefficients; // C(1) .. C(k) before the run

private:
    // The log likelihood at the coefficients; failedLikelihood on an error.
    double evaluateLikelihood();
    // The estimated parameters from the current C(1) .. C(k).
    void setParametersFromCoefficients();
};

// Observations per busy-time pump call in the score pass.
inline constexpr int distPumpBlock = 256;

} // namespace zolvin
