// simulation_coef.cpp: the coefficient vector of stochastic simulation and the factor of its
// covariance.
#include "equation/simulation_coef.h"

#include "core/text/error_state.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"

namespace zolvin {

SimulationCoef::SimulationCoef(int n) : coefficient(n), work_(std::make_unique<Vector>(n)) {}

SimulationCoef::~SimulationCoef() = default;

bool SimulationCoef::setCovariance(std::unique_ptr<TriangularMatrix> covariance)
{
    factor_.reset();
    if (!covariance || errorPending())
        return false;
    (void)covariance->factorCholesky(0, choleskyTolerance);
    if (errorCode() == errNearSingular) {
        (void)dropRecoverableError(); // no factor: the draws use the estimates alone
        return false;
    }
    if (errorPending())
        return false;
    factor_ = std::move(covariance);
    return true;
}

} // namespace zolvin
