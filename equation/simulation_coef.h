// simulation_coef.h: `SimulationCoef`, the coefficient vector of an estimated equation from which
// stochastic simulation draws coefficients.
#pragma once

#include "numeric/matrix/vector.h"

#include <memory>

namespace zolvin {

class TriangularMatrix;

// The estimates of an equation with the lower Cholesky factor of their
// covariance, for coefficient draws in stochastic simulation. Owns its work
// vector and the factor; made by `Equation::makeSimulationCoef`.
class SimulationCoef : public coefficient {
public:
    // n zeros, no factor, a work vector of n values.
    explicit SimulationCoef(int n);
    ~SimulationCoef() override;

    // Factors the covariance in place (Cholesky, pivot ratio 1e-11) and keeps
    // it as the factor. A near-singular covariance (error 15) is dropped with
    // its error cleared and leaves no factor; any other error stays pending.
    // Answers whether a factor is kept.
    bool setCovariance(std::unique_ptr<TriangularMatrix> covariance);
    // The lower factor L of the covariance (L L'); null without one.
    const TriangularMatrix *factor() const { return factor_.get(); }

private:
    std::unique_ptr<Vector> work_;             // scratch for the draws; n values
    std::unique_ptr<TriangularMatrix> factor_; // lower Cholesky factor; null when none
};

} // namespace zolvin
