// system_estimation.h: the estimators of a system by LS, WLS, SUR, TSLS, WTSLS and 3SLS (the
// weighting-matrix and coefficient iteration, its statistics and coefficient covariance), and the
// installation of the system layer's hooks.
#pragma once

#include "system/system_object.h"

namespace zolvin {

// The estimator behind LS, WLS, SUR, TSLS, WTSLS, 3SLS and GMM: the options (C=,
// M=, L=, DERIV=, SHOWOPTS and the mode words O, I, S, C, E), the PARAM
// starting values, the header lines, an outer loop over weighting matrices
// (identity, then diag(1/sigma_ii) or the inverse residual covariance) with
// Gauss-Newton coefficient steps inside it, the equation statistics and the
// coefficient covariance. FIML runs the likelihood optimiser instead
// (system_fiml.h), with the option B by the line search.
class SystemIterationEstimator final : public SystemEstimatorHook {
public:
    // Errors: 730 for the mode E with another method than GMM; 88 for a bad
    // PARAM line; 15 "Near singular matrix" when a moment matrix (or the
    // residual covariance a weighting inverts) is not positive definite; 1
    // for a user break; those of the residuals, derivatives and first
    // stages. A failed estimation leaves the coefficients at the last step.
    bool estimate(System &system, SysHandler &handler, std::span<const vstring> options,
                  SystemEstimates &results) override;
};

// Installs the system estimator and the equation's one-equation-system
// builder (both live as long as the program).
void installSystemEstimators();

} // namespace zolvin
