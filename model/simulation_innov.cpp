// simulation_innov.cpp: the eigen square-root factor of an innovation covariance and the
// per-period innovation draws of a stochastic model solve.
#include "model/simulation_innov.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"

#include <cmath>
#include <vector>

namespace zolvin {

bool eigenSquareRootFactor(const TriangularMatrix &covariance, Matrix &factor)
{
    if (errorPending())
        return false;
    const int n = covariance.rowCount();
    std::unique_ptr<Vector> lambda;
    std::unique_ptr<Matrix> vectors;
    int r = 0;
    if (n > 0) {
        lambda.reset(covariance.eigenvalues());
        if (!lambda || errorPending())
            return false;
        vectors.reset(covariance.eigenvectors());
        if (!vectors || errorPending())
            return false;
        const double *l = lambda->storage();
        const double threshold = l[n - 1] * n * 2.220446049250313e-16;
        while (r < n && l[n - 1 - r] >= threshold)
            ++r;
    }
    if (r == 0) {
        setErrorWithText(errInternal, vstring("Matrix has rank 0\n"), vstring());
        return false;
    }
    factor.resize(r, n, 0.0, false);
    if (errorPending())
        return false;
    const double *l = lambda->storage();
    for (int c = 0; c < r; ++c) {
        const double root = std::sqrt(l[n - 1 - c]);
        for (int i = 0; i < n; ++i)
            *factor.elementAddress(c, i) = root * *vectors->elementAddress(n - 1 - c, i);
    }
    return true;
}

SimulationInnov::SimulationInnov(std::unique_ptr<TriangularMatrix> covariance) : Vector(0)
{
    if (covariance)
        setCovariance(std::move(covariance));
}

SimulationInnov::~SimulationInnov() = default;

void SimulationInnov::setCovariance(std::unique_ptr<TriangularMatrix> covariance)
{
    factor_.reset();
    if (!covariance)
        return;
    const int n = covariance->rowCount();
    resize(1, n, 0.0, false);
    auto made = std::make_unique<Matrix>(1, 1);
    if (!eigenSquareRootFactor(*covariance, *made))
        return;
    made->transposeInPlace();
    if (!errorPending())
        factor_ = std::move(made);
}

int SimulationInnov::rank() const
{
    return factor_ ? factor_->rowCount() : 0;
}

double SimulationInnov::factorAt(int i, int j) const
{
    return *factor_->elementAddress(i, j);
}

int SimulationInnov::draw()
{
    if (errorPending() || !factor_)
        return -1;
    const int r = factor_->rowCount();
    const int n = length();
    std::vector<double> z(static_cast<std::size_t>(r));
    for (double &v : z)
        v = drawStandardNormal();
    double *e = storage();
    for (int i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int j = 0; j < r; ++j)
            sum += *factor_->elementAddress(i, j) * z[static_cast<std::size_t>(j)];
        e[i] = sum;
    }
    return 0;
}

} // namespace zolvin
