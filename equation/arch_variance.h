// arch_variance.h: `ArchVarianceModel`, the conditional-variance recursion and Gaussian log
// likelihood of an ARCH equation over its consecutive included observations (GARCH, threshold,
// EGARCH, component and asymmetric component variances, with the mean in the mean equation),
// the backcast pre-sample values and the dynamic variance forecast.
#pragma once

#include "core/text/na.h"

#include <functional>
#include <span>
#include <vector>

namespace zolvin {

// The shape of an ARCH equation's coefficients: f mean coefficients (the
// in-mean coefficient first when there is one), then the variance
// coefficients of the model in the order the parser labels them.
struct ArchShape {
    int model = 0;                  // 0 GARCH, 16 threshold, 1 EGARCH, 2 component, 18 asymmetric
    int archOrder = 1;              // p
    int garchOrder = 1;             // q
    int permanentCount = 0;         // s, component models
    int varianceRegressorCount = 0; // r: variance (or transitory) regressors
    int meanCount = 0;              // f
    int inMean = 0;                 // 0 none, 1 standard deviation, 2 variance
    bool backcast = true;           // pre-sample values backcast (else sigma2)

    bool isComponent() const { return model == 2 || model == 18; }
    bool hasAsymmetry() const { return model == 16 || model == 18; }
    // The number of variance coefficients and of all coefficients.
    int varianceCount() const;
    int coefficientCount() const { return meanCount + varianceCount(); }
    // The last index before the GARCH block (P) and the index of the last
    // GARCH coefficient (Q); the variance regressors follow Q.
    int lastBeforeGarch() const;
    int lastGarch() const;
};

// The log-likelihood constant (half of ln 2 pi as the program stores it),
// the value of a bad observation, and the bounds of a variance.
inline constexpr double archLogLikelihoodConstant = 0.9189385;
inline constexpr double archBadObservation = -1e100;
inline constexpr double archVarianceFloorFactor = 1e-10;
inline constexpr double archOverflowBound = 1e150;
// E|z| of a standard normal: sqrt(2/pi) from its stored square.
double archExpectedAbsolute();

// One GARCH(1,1) likelihood of a batch (ArchVarianceModel::garchChains):
// its variance coefficients and the n mean residuals it reads; the sum of
// its contributions comes back in total.
struct GarchChain {
    double omega = 0.0;
    double alpha = 0.0;
    double beta = 0.0;
    const double *residuals = nullptr;
    double total = 0.0;
};

// The rows of a batch's strips: the contributions of chain c of a group, rows
// from .. from + length - 1, stand at contributions[c * garchStripLength].
inline constexpr int garchStripLength = 256;
using GarchStripSink = void (*)(void *context, int count, int from, int length,
                                const double *contributions);

// The data of one ARCH estimation over n consecutive observations (row r
// for the r-th included observation) and the work values of the last
// evaluation. Columns are borrowed and must outlive the model.
class ArchVarianceModel {
public:
    ArchVarianceModel(const ArchShape &shape, int n);

    const ArchShape &shape() const { return shape_; }
    int observationCount() const { return n_; }

    // The dependent variable, one column per mean regressor (f of them, or
    // f - 1 after the in-mean coefficient; none with meanResiduals set for an
    // explicit equation, and f less the ARMA coefficients with ARMA terms),
    // s permanent and r variance regressors.
    std::span<const double> dependent;
    std::vector<std::span<const double>> meanRegressors;
    std::vector<std::span<const double>> permanentRegressors;
    std::vector<std::span<const double>> varianceRegressors;
    // When set, the mean-equation residuals at the coefficients (k values)
    // into the n values of its second argument: an explicit mean equation or
    // one with ARMA terms (the innovations). False with the error pending.
    // Without it the residuals are y less the mean regressors' terms. Either
    // way the ARCH-in-mean term is left out: the likelihood subtracts b0
    // m(t) from them, m(t) the conditional standard deviation or variance
    // of the same evaluation. With ARMA terms the in-mean term thus enters
    // the innovation of its own observation alone.
    std::function<bool(std::span<const double>, double *)> meanResiduals;
    // The in-mean regressor's proxy of the starting values; n values, 0
    // until they fill it. The likelihood does not read it, so that the same
    // coefficients give the same likelihood in any run.
    std::vector<double> inMeanSeries;
    // sigma2: NA until set; the first evaluation sets it to SSR / n.
    double presampleVariance = naValue;

    // The log likelihood at the coefficients (k values; the component
    // normalisation may rewrite four of them when normalise is set). The
    // mean residuals (without the in-mean term) are recomputed when
    // recompute is set or before any; else those of the last recomputation
    // are reused, which suits a change of variance coefficients alone. With
    // perObservation (n values) each contribution goes there. bad is set
    // when an observation's variance is NA or below the floor. On a user
    // break, error 830 or error 60 "Overflow" the answer is at most -1e100
    // with the error pending.
    double logLikelihood(std::span<double> coefficients, bool recompute, bool normalise,
                         double *perObservation, bool *bad);
    // The pre-sample value of the residuals with weight lambda: sigma2
    // without backcast; else the backcast over the leading non-NA residuals,
    // rows 0 to min(lastRow, 96).
    double backcastVariance(double lambda, int lastRow) const;
    // Whether garchChains serves the model: GARCH(1,1) without variance
    // regressors, an in-mean term or a mean-residual function of its own.
    bool chainsApply() const;
    // The mean residuals at the coefficients, as an evaluation with recompute
    // set takes them (sigma2 set when NA); residuals() holds them after.
    void takeMeanResiduals(std::span<const double> coefficients);
    // The list mean's residuals at the coefficients into out (n values), in
    // the arithmetic of an evaluation; the model is left as it is.
    void meanResidualsAt(std::span<const double> coefficients, double *out) const;
    // The likelihoods of up to eight chains side by side, each bit for bit the
    // one logLikelihood gives from the same residuals and variance
    // coefficients (the pre-sample value backcast from its own residuals):
    // their recursions run in one pass so that their latencies overlap. After
    // each strip of rows the sink receives the chains' contributions. False,
    // with no error set, when an observation of a chain is bad or a pre-sample
    // value missing: the strips before it have gone to the sink, and the
    // one-at-a-time evaluations tell what the likelihoods are.
    bool garchChains(std::span<GarchChain> chains, GarchStripSink sink, void *context) const;
    // Exchanges the permanent and transitory components when the transitory
    // persistence alpha + beta exceeds rho (both below 1).
    void normalizeComponents(std::span<double> coefficients) const;

    // The residuals, their squares, h(t) and q(t) of the last evaluation.
    const std::vector<double> &residuals() const { return residuals_; }
    const std::vector<double> &variances() const { return variance_; }
    const std::vector<double> &permanent() const { return permanent_; }
    // The sum of squared residuals of the last evaluation.
    double sumOfSquares() const;

    // The variance forecast: evaluates the likelihood at the coefficients,
    // then writes V for rows 0 .. endRow (endRow may pass n - 1): fitted
    // variances before startRow (1 .. n), forecasts from it on; the data
    // terms end where the residuals end. permanentOut (optional) receives
    // Q. False with the error pending.
    bool forecast(std::span<double> coefficients, int startRow, int endRow,
                  std::vector<double> &out, std::vector<double> *permanentOut);

private:
    // The mean-equation residuals without the in-mean term into base_.
    // False with the error pending.
    [[nodiscard]] bool computeMeanResiduals(std::span<const double> coefficients);
    // logLikelihood's recursion and sum for GARCH(1,1) without variance
    // regressors or an in-mean term, the residuals in place.
    double garchLikelihood(double omega, double alpha, double beta, double h0, double floor,
                           double sigma2, double *perObservation, bool *bad);
    double backcastOver(const double *residuals, double lambda, int lastRow) const;
    double regressorSum(const std::vector<std::span<const double>> &columns,
                        const double *coefficients, int row) const;

    ArchShape shape_;
    int n_ = 0;
    std::vector<double> base_;      // mean residuals without the in-mean term
    std::vector<double> residuals_; // e(t)
    std::vector<double> squared_;   // e(t)^2
    std::vector<double> variance_;  // h(t)
    std::vector<double> permanent_; // q(t)
    mutable double ssr_ = 0.0;
    mutable bool ssrPending_ = false; // ssr_ is to be summed from base_
    bool haveResiduals_ = false;
    std::vector<int> badRows_; // garchLikelihood's rows of bad variances
    mutable std::vector<const double *> regressorColumns_; // meanResidualsAt's columns

};

} // namespace zolvin
