// one_equation_builder.h: the one-equation system through which an equation is estimated by
// TSLS or GMM, built from the equation's description and estimated as a system.
#pragma once

#include "equation/one_equation_system.h"

namespace zolvin {

// The system layer's answer to the equation's one-equation system: a system
// owned by the equation (local to the call) gets the description's lines,
// method, GMM settings and sample, is estimated with the equation's option
// strings through the installed system estimator, hands its coefficient
// covariance and J-statistic to the estimate and is destroyed. The estimates
// stay in the workfile coefficients, which the estimator updates in place.
// Note lines the estimator flags for the equation go to the description's
// note lines (else the equation's results). Not installed here: the
// estimators install it when they come.
class OneEquationSystemBuilder final : public OneEquationSystemHook {
public:
    // Errors: 76 "Order condition violated - Insufficient instruments" when
    // the instruments plus one are fewer than the coefficients; the set-up's
    // and the estimator's (85 for MA terms, which the equation reports as 87).
    bool estimate(Equation &owner, const OneEquationSystem &description,
                  SystemEstimate &estimate) override;
};

} // namespace zolvin
