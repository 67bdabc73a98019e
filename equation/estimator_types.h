// estimator_types.h: `EstimatorKind`, the estimator type of an equation, which chooses the
// estimator and which options and terms an equation takes.
#pragma once

namespace zolvin {

// The estimator family of an equation (its method code chooses one). The
// numbers are those the workfile's method codes map to and the optimiser's
// handler field carries; a method code without one is refused where it is
// read (`methodToEstimatorType`).
enum class EstimatorKind : int {
    leastSquares = 1,
    twoStage = 2,
    arch = 5,
    gmm = 6,
    leastSquaresDropping = 11, // auxiliary test regressions; never an equation's method
    censored = 12,
    ordered = 13,
    count = 14,
    binary = 15,
};

// The number of the estimator type (the optimiser's handler field).
constexpr int estimatorNumber(EstimatorKind kind)
{
    return static_cast<int>(kind);
}

} // namespace zolvin
