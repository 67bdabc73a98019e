// simulation_coef.h: `SimulationCoef`, the coefficient vector of an estimated equation from which
// stochastic simulation draws coefficients.
#pragma once

#include "numeric/matrix/vector.h"

#include <memory>

namespace zolvin {

class TriangularMatrix;

// The coefficients an equation evaluates with, and for coefficient draws the
// estimates (the mean) and the Cholesky factor L of their covariance, packed
// row by row from the last row: L[n-1][0..n-1], L[n-2][0..n-2], ..., L[0][0].
// Made by the equation's, the system's and the VAR's `makeSimulationCoef`.
class SimulationCoef : public coefficient {
public:
    // n zeros; no mean and no factor.
    explicit SimulationCoef(int n);
    ~SimulationCoef() override;

    // Takes the covariance (the caller has put the estimates into the
    // coefficients). Factored in place (Cholesky from the first column,
    // tolerance 1e-11) and repacked; the mean becomes a copy of the
    // coefficients. A covariance that is not positive definite (error 15) is
    // dropped with its error cleared: no mean, no factor, the coefficients
    // never move. Any other error stays pending.
    void setCovariance(std::unique_ptr<TriangularMatrix> covariance);
    // The coefficients become mean + L z, z standard normal draws
    // (`drawStandardNormal`, one per coefficient in order). 0, or -1 without
    // change while an error is pending or without a factor.
    int draw() override;
    // The estimates back, when there is a mean.
    void restoreMean() override;
    // Element (row, column <= row) of L; NA without a factor.
    double lowerFactor(int row, int column) const;
    bool hasFactor() const { return factor_ != nullptr; }
    // The repacked factor; null when none.
    const TriangularMatrix *factor() const { return factor_.get(); }

private:
    std::unique_ptr<Vector> mean_;             // the estimates; null when none
    std::unique_ptr<TriangularMatrix> factor_; // repacked factor; null when none
};

} // namespace zolvin
