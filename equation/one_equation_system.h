// one_equation_system.h: the one-equation system through which an equation is estimated by GMM,
// or by LS and TSLS when it is an explicit equation with bracketed ARMA terms, and the hook
// through which the system layer builds and estimates it.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zolvin {

class EqEstimates;
class Equation;
class TriangularMatrix;

// The weighting options of GMM, read from the equation's option strings.
struct GmmOptions {
    int timeSeriesWeighting = 0; // W: HAC weighting matrix instead of White's; 0 or 1
    int quadraticKernel = 0;     // Q: quadratic-spectral kernel instead of Bartlett; 0 or 1
    int prewhitening = 0;        // N: 0 or 1
    int bandwidthMode = 0;       // 0 fixed, 1 Andrews (B=A), 2 variable Newey-West (B=V)
    int bandwidth = -1;          // fixed bandwidth, 0 or more; -1 when none is given

    bool operator==(const GmmOptions &) const = default;
};

// The GMM options of the option strings, each read by its first letter, a
// later one overriding an earlier one: B=A mode 1, B=V mode 2 (the value
// compared exactly; the bandwidth stays), any other B mode 0 with the
// bandwidth its integer value (negative ones 0) or -1 when the value is no
// integer or missing; N
// prewhitening, Q the quadratic kernel, W time-series weighting, each with
// or without a value. Empty strings count for nothing.
GmmOptions parseGmmOptions(std::span<const vstring> options);

// The methods a one-equation system is given.
inline constexpr int systemMethodTwoStage = 3;
inline constexpr int systemMethodGmm = 6;

// What an equation hands to its one-equation system.
struct OneEquationSystem {
    std::vector<vstring> lines;  // "INST " + instruments (TSLS, GMM), then the estimation equation
    vstring sampleText;          // the equation's sample text
    std::optional<int> method;   // 3 TSLS, 6 GMM; none for LS (the system's own default)
    int weightingIterations = 0; // GMM: 1
    GmmOptions gmm;              // GMM only; the defaults otherwise
    std::span<const vstring> options; // the equation's 20 option strings, as estimation options
    EqEstimates *noteLines = nullptr; // where note lines meant for the equation go; null: its results
};

// What the system hands back besides the estimates, which it leaves in the
// coefficients the equation names.
struct SystemEstimate {
    std::unique_ptr<TriangularMatrix> covariance; // of the equation's coefficients, in their order
    double jStatistic = 0.0;                      // GMM: the criterion at the estimates
};

// The system layer's estimation of one equation as a system of one
// equation, installed at start-up; the default answers that systems are not
// there yet. One instance is installed at a time.
class OneEquationSystemHook {
public:
    virtual ~OneEquationSystemHook() = default;
    // Builds the system (belonging to the equation) from the description,
    // runs its estimator, leaves the estimates in the coefficients the
    // equation names and fills the estimate: the covariance of order k (the
    // equation's coefficient count) and, for GMM, the J-statistic. The
    // system is destroyed before the answer. False with the error pending:
    // 85 "MA, SMA and SAR terms are not allowed in Systems" for such terms,
    // or the estimator's error. Default: error 950 naming GMM estimation, or
    // the estimation of explicit equations with ARMA terms.
    virtual bool estimate(Equation &owner, const OneEquationSystem &system,
                          SystemEstimate &estimate);
};

// The installed hook; the default one when none is installed.
OneEquationSystemHook &oneEquationSystemHook();
// Installs a hook (not owned; kept alive while installed); null restores the default.
void installOneEquationSystemHook(OneEquationSystemHook *hook);

} // namespace zolvin
