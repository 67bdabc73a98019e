// simulation_coef.cpp: the coefficient vector of stochastic simulation, the repacked factor of
// its covariance and the coefficient draws.
#include "equation/simulation_coef.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/linalg/linalg.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"

#include <vector>

namespace zolvin {

SimulationCoef::SimulationCoef(int n) : coefficient(n) {}

SimulationCoef::~SimulationCoef() = default;

void SimulationCoef::setCovariance(std::unique_ptr<TriangularMatrix> covariance)
{
    // The old factor and mean go first, so that every early return leaves neither and `draw`
    // answers -1 instead of using outdated values.
    factor_.reset();
    mean_.reset();
    if (!covariance)
        return;
    (void)covariance->factorCholesky(0, choleskyTolerance);
    if (errorPending()) {
        if (errorCode() == errNearSingular)
            (void)dropRecoverableError();
        return;
    }
    const int n = covariance->rowCount();
    double *packed = covariance->storage();
    // The storage is both source and target, so the elements are collected in a separate buffer;
    // writing them directly could overwrite some not yet read. For n = 2 the new order is L[1][0],
    // L[1][1], L[0][0].
    std::vector<double> rowwise;
    rowwise.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2);
    for (int i = n - 1; i >= 0; --i)
        for (int j = 0; j <= i; ++j)
            rowwise.push_back(*covariance->elementAddress(j, i));
    for (std::size_t k = 0; k < rowwise.size(); ++k)
        packed[k] = rowwise[k];
    factor_ = std::move(covariance);
    mean_ = std::make_unique<Vector>(length());
    for (int i = 0; i < length(); ++i)
        *mean_->elementAddress(0, i) = *elementAddress(0, i);
}

int SimulationCoef::draw()
{
    if (errorPending() || !factor_ || !mean_)
        return -1;
    const int n = length();
    double *c = storage();
    for (int i = 0; i < n; ++i)
        c[i] = drawStandardNormal();
    const double *L = factor_->storage();
    const double *mean = mean_->storage();
    std::size_t k = 0;
    // Row i needs z[0..i] only, so going from the last row up lets c be overwritten in place while
    // the z values still needed stay intact. It also matches the packing, so k simply runs on.
    for (int i = n - 1; i >= 0; --i) {
        double sum = 0.0;
        for (int j = 0; j <= i; ++j)
            sum += L[k++] * c[j];
        c[i] = mean[i] + sum;
    }
    return 0;
}

void SimulationCoef::restoreMean()
{
    if (!mean_)
        return;
    double *c = storage();
    const double *mean = mean_->storage();
    for (int i = 0; i < length(); ++i)
        c[i] = mean[i];
}

double SimulationCoef::lowerFactor(int row, int column) const
{
    const int n = length();
    if (!factor_ || row < 0 || row >= n || column < 0 || column > row)
        return naValue;
    // Rows n-1 .. row+1 come first: sum of (r + 1) for r > row.
    const int before = (n * (n + 1) - (row + 1) * (row + 2)) / 2;
    // For n = 3 and row 1, `before` is (12 - 6) / 2 = 3, the three elements of row 2, so L[1][0]
    // is at index 3.
    return factor_->storage()[before + column];
}

} // namespace zolvin
