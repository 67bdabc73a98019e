// likelihood_family.h: `LikelihoodFamily`, what every maximum-likelihood model of a limited
// dependent variable offers the engine, and the steps written once over it: the optimiser run,
// the likelihood statistics and the covariance options H, G and B.
#pragma once

#include "core/text/na.h"
#include "core/text/vstring.h"
#include "equation/estimator_types.h"

#include <functional>
#include <span>
#include <vector>

namespace zolvin {

class Matrix;
class TriangularMatrix;
class series;
class summary_stat;
class vmatrix;

// Whether an option slot holds the value-less word of one letter (either
// case), as the options H, G, B and R of the likelihood estimators are given.
bool hasLetterWord(std::span<const vstring> options, char letter);

// The residuals a family's residual routine writes.
enum class ResidualKind {
    ordinary,     // y - E(y)
    standardized, // (y - E(y)) / its standard deviation
    generalized,  // the derivative of the observation's log likelihood by its index
};

// One model of the binary, ordered, count or censored families over the
// included observations of an estimation, made by the engine for one
// estimation. It reads the current coefficient values through the addresses
// it was given and keeps the work values (index, fitted probabilities) of its
// last log-likelihood evaluation, which the curvature and residual routines
// read. It never owns the coefficients nor writes the estimation results.
class LikelihoodFamily {
public:
    LikelihoodFamily() = default;
    virtual ~LikelihoodFamily() = default;
    LikelihoodFamily(const LikelihoodFamily &) = delete;
    LikelihoodFamily &operator=(const LikelihoodFamily &) = delete;

    virtual EstimatorKind estimatorType() const = 0;
    virtual int coefficientCount() const = 0; // k
    virtual int observationCount() const = 0; // n, the included observations
    // The length a residual target needs: the last included observation + 1.
    virtual int residualTargetLength() const = 0;
    // The log likelihood at the current coefficients, refreshing the work
    // values. NA with the error set (612 and the observation's date when an
    // observation's likelihood is not positive).
    virtual double logLikelihood() = 0;
    // Clears the moments (order k + 1) and accumulates over the observations
    // at the work values: (0, 0) n, (j, 0) the gradient, the block 1..k the
    // negative Hessian with secondDerivatives, else the outer product of the
    // scores. With scores (k + 1 columns, n rows) also column 0 := 1 and the
    // score of coefficient j at the r-th observation in row r, column j.
    // False with the error set (as the log likelihood).
    [[nodiscard]] virtual bool curvature(TriangularMatrix &moments, bool secondDerivatives,
                                         Matrix *scores) = 0;
    // Evaluates the log likelihood, then writes the residuals of the kind at
    // the included observations of target (indexed by observation number;
    // other elements untouched) and answers their sum of squares: NA when one
    // cannot be formed (that element NA) or the log likelihood failed.
    virtual double residuals(std::span<double> target, ResidualKind kind) = 0;
};

// The coefficients of a family's last complete log-likelihood evaluation and
// its value. An evaluation at the same coefficients (equal bit for bit, none
// NA) answers the value without a pass: the work values are still those of
// that point, as the optimiser's rejected trials, the run's closing
// evaluation and the statistics ask for them again.
class LastEvaluation {
public:
    // Whether the current values at the addresses are those recorded.
    bool matches(std::span<double *const> coefficients) const;
    // The value at the current values at the addresses; NA forgets instead.
    void record(std::span<double *const> coefficients, double value);
    double value() const { return value_; }

private:
    std::vector<double> at_; // the coefficients' values then
    double value_ = naValue; // NA: nothing recorded
};

// What the optimiser's run over a family needs besides the family.
struct LikelihoodRunSettings {
    vmatrix *coefficients = nullptr;        // the coefficients the optimiser moves (k of them)
    TriangularMatrix *covariance = nullptr; // order k; the inverse curvature at the end
    bool lineSearch = false;                // options R or B: line search from step 1
    bool outerProduct = false;              // option B: the scores' outer product as curvature
    double lambdaFloor = 0.001;             // Marquardt's smallest damping
    std::function<void(const vstring &)> addNote; // the optimiser's closing notes
};

// The run settings the estimation options ask for: B the scores' outer
// product as curvature, R or B a line search; Marquardt's damping otherwise.
LikelihoodRunSettings likelihoodRunSettingsFor(std::span<const vstring> options,
                                               vmatrix &coefficients, TriangularMatrix *covariance,
                                               std::function<void(const vstring &)> addNote);

// The likelihood models' work arrays of the last estimation on this thread (a
// binary model's fitted probabilities; a count model's indices, scores and
// ln y!): a model swaps a slot's array in when it is made and back when it
// ends, so that the next estimation, of any equation, reuses the memory. An
// array of a million observations is new memory each time otherwise, and its
// first touch costs as much as a pass of the optimiser. Models alive at the
// same time each end with an array of their own. Slots 0 to
// likelihoodWorkSlots - 1.
inline constexpr int likelihoodWorkSlots = 3;
std::vector<double> &likelihoodWorkArray(int slot);

// Where a family writes its residuals by observation: the target series' own
// values when it holds `length` of them (all set to NA first), else `scratch`,
// made `length` long of NA.
std::span<double> residualsByObservation(series *target, int length, std::vector<double> &scratch);

// Maximises the family's log likelihood: `Maximizer::runLineSearch(1.0)` with
// lineSearch, else `runMarquardt(0.001, lambdaFloor)`; the curvature is the negative
// Hessian unless outerProduct. The work values are then those of the final
// estimates, and the covariance the inverse curvature
// at the final estimates (the optimiser's, from its last iteration's start,
// where that cannot be formed). Answers the optimiser's status (0 converged, 2
// failure to improve, 3 not converged); an error that ends the run (the log
// likelihood failing at the start, a user break) stays pending.
int maximizeLikelihood(LikelihoodFamily &family, const LikelihoodRunSettings &settings);

// What the likelihood statistics are formed from.
struct LikelihoodStatisticsInput {
    int coefficientCount = 0;                 // k
    int observationCount = 0;                 // n
    bool hasConstant = false;                 // "C" is among the regressors
    int restrictions = 0;                     // restrictions of the restricted model
    double restrictedLogLikelihood = naValue; // NA: no likelihood-ratio test
    EstimatorKind estimatorType = EstimatorKind::binary;
};

// Completes the statistics from their "Log likelihood" entry: k and n,
// Akaike and Schwarz over n, R-squared and its adjusted form NA without a
// constant, and six labelled extras of which it writes two ("Hannan-Quinn
// criter.", "Avg. log likelihood") or, with a valid likelihood-ratio test
// (d = restrictions less one with a constant, 0 < d < k and LR >= 0), six:
// "Restr. log likelihood" after the first, then "LR statistic (d df)", the
// pseudo R-squared ("McFadden R-squared" for binary models, else "LR index
// (Pseudo-R2)") and "Probability(LR stat)". Answers the rows written.
int addLikelihoodStatistics(summary_stat &statistics, const LikelihoodStatisticsInput &input);

// What the covariance options read.
struct CovarianceOptionSettings {
    std::span<const vstring> options; // the equation's option strings (words H, G, B)
    int methodCode = 0;               // 35 and 36 choose the quasi-likelihood sandwich
    std::function<void(const vstring &)> addNote;
};

// Turns the covariance the optimiser left (the inverse of its curvature)
// into the one the options ask for: H (or methods 35 and 36 without G) the
// Huber/White sandwich with the curvature of the other kind made at the
// estimates, noted "QML (Huber/White) standard errors & covariance" and no
// derivative note; else G scales it by the sum of squared standardized
// residuals over n - k ("GLM Robust Standard Errors & Covariance", "Variance
// factor estimate = " and the factor; count method 34 and residuals that
// cannot be formed leave it unscaled and unnoted), followed by "Covariance
// matrix computed using first derivatives" (B) or "... second derivatives".
// A covariance holding NA stays NA. False with the error pending (from the
// curvature routine, or 15 when a matrix of the sandwich cannot be inverted).
[[nodiscard]] bool applyCovarianceOption(LikelihoodFamily &family, TriangularMatrix &covariance,
                                         const CovarianceOptionSettings &settings);

} // namespace zolvin
