// simulation_innov.cpp: the eigen square-root factor of an innovation covariance and the
// per-period innovation draws of a stochastic model solve.
#include "model/simulation_innov.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/misc/random.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <vector>

namespace zolvin {

// Turns an innovation covariance S into a factor F with F F' = S, up to the eigenvalues dropped as
// negligible, and uses it to draw correlated innovations. A covariance handed to setCovariance is
// decomposed here, and the factor is transposed and kept; each draw then multiplies it by fresh
// standard normals and overwrites the vector's own elements. A memo can carry the factor from one
// solve to the next. Failures travel through the shared pending error, which also stops later
// factoring and drawing, so a factor must be set successfully before draw.
bool eigenSquareRootFactor(const TriangularMatrix &covariance, Matrix &factor)
{
    if (errorPending())
        return false;
    const int n = covariance.rowCount();
    Vector lambda(0);
    Matrix vectors;
    int r = 0;
    if (n > 0) {
        // One reduction gives both; the values are those eigenvalues() gives.
        if (!covariance.eigenSystem(lambda, vectors) || errorPending())
            return false;
        const double *l = lambda.storage();
        // Eigenvalues are read as ascending, the largest last. With n = 3 and values 1e-17, 1, 4
        // the threshold is about 2.7e-15, so 4 and 1 are kept and r = 2.
        const double threshold = l[n - 1] * n * 2.220446049250313e-16;
        while (r < n && l[n - 1 - r] >= threshold)
            ++r;
    }
    if (r == 0) {
        setErrorWithText(errInternal, vstring("Matrix has rank 0\n"), vstring());
        return false;
    }
    // The column count comes first: r columns of n rows.
    factor.resize(r, n, 0.0, false);
    if (errorPending())
        return false;
    const double *l = lambda.storage();
    for (int c = 0; c < r; ++c) {
        const double root = std::sqrt(l[n - 1 - c]);
        const std::span<double> from = vectors.column(n - 1 - c);
        const std::span<double> to = factor.column(c);
        for (int i = 0; i < n; ++i)
            to[i] = root * from[i];
    }
    factor.markModified();
    return true;
}

SimulationInnov::SimulationInnov(std::unique_ptr<TriangularMatrix> covariance) : Vector(0)
{
    // Without a covariance the vector stays empty and draw returns -1.
    if (covariance)
        setCovariance(std::move(covariance));
}

// Defined here because the header only forward-declares Matrix, and destroying factor_ needs the
// complete type.
SimulationInnov::~SimulationInnov() = default;

void SimulationInnov::setCovariance(std::unique_ptr<TriangularMatrix> covariance)
{
    // Dropped first, so that every early return below leaves no factor from an earlier covariance
    // behind.
    factor_.reset();
    if (!covariance)
        return;
    const int n = covariance->rowCount();
    resize(1, n, 0.0, false);
    auto made = std::make_unique<Matrix>(1, 1);
    if (!eigenSquareRootFactor(*covariance, *made))
        return;
    // Transposing makes the r coefficients of one equation contiguous, the layout draw walks
    // through.
    made->transposeInPlace();
    if (!errorPending())
        factor_ = std::move(made);
}

SimulationFactorMemo::SimulationFactorMemo() = default;
SimulationFactorMemo::~SimulationFactorMemo() = default;

// A null covariance clears the factor but leaves the memo as it was.
void SimulationInnov::setCovariance(std::unique_ptr<TriangularMatrix> covariance,
                                    SimulationFactorMemo &memo)
{
    if (!covariance) {
        setCovariance(nullptr);
        return;
    }
    const int n = covariance->rowCount();
    // Elements of the packed triangle, diagonal included: n = 3 gives 6.
    const std::size_t packed = static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2;
    const double *bits = covariance->storage();
    // The sizes are compared first so that memcmp stays within both buffers. The match is bitwise,
    // so 0.0 and -0.0 count as different and lead to a new decomposition.
    if (memo.factor && memo.factor->columnCount() == n && memo.covariance.size() == packed &&
        std::memcmp(memo.covariance.data(), bits, packed * sizeof(double)) == 0) {
        factor_.reset();
        resize(1, n, 0.0, false);
        if (errorPending())
            return;
        factor_ = std::make_unique<Matrix>(*memo.factor);
        return;
    }
    memo.factor.reset();
    // Copied before the call below, which takes the covariance over and destroys it; bits must not
    // be used after that.
    memo.covariance.assign(bits, bits + packed);
    setCovariance(std::move(covariance));
    if (factor_)
        memo.factor = std::make_unique<Matrix>(*factor_);
    else
        memo.covariance.clear();
}

int SimulationInnov::factorRank() const
{
    return factor_ ? factor_->rowCount() : 0;
}

// Requires a factor, since the pointer is not checked; factorRank() returns 0 when there is none.
double SimulationInnov::factorAt(int i, int j) const
{
    return *factor_->elementAddress(i, j);
}

// A successful call takes exactly r normals from the generator, not n, so the retained rank
// decides how far the random stream advances. A refused call takes none and leaves the elements
// unchanged.
int SimulationInnov::draw()
{
    if (errorPending() || !factor_)
        return -1;
    const int r = factor_->rowCount();
    const int n = length();
    draws_.resize(static_cast<std::size_t>(r));
    for (double &v : draws_)
        v = drawStandardNormal();
    // Row i of F lies at i r in the transposed storage. Eight (then four)
    // rows at a time, each summed over j in order from 0.
    const double *f = factor_->storage();
    const double *z = draws_.data();
    double *e = storage();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        // With r = 2, row 5 starts at offset 10. The cast widens the product before it could
        // overflow int.
        const double *f0 = f + static_cast<std::ptrdiff_t>(i) * r;
        const double *f1 = f0 + r;
        const double *f2 = f1 + r;
        const double *f3 = f2 + r;
        const double *f4 = f3 + r;
        const double *f5 = f4 + r;
        const double *f6 = f5 + r;
        const double *f7 = f6 + r;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0, s4 = 0.0, s5 = 0.0, s6 = 0.0, s7 = 0.0;
        for (int j = 0; j < r; ++j) {
            const double zj = z[j];
            s0 += f0[j] * zj;
            s1 += f1[j] * zj;
            s2 += f2[j] * zj;
            s3 += f3[j] * zj;
            s4 += f4[j] * zj;
            s5 += f5[j] * zj;
            s6 += f6[j] * zj;
            s7 += f7[j] * zj;
        }
        e[i] = s0;
        e[i + 1] = s1;
        e[i + 2] = s2;
        e[i + 3] = s3;
        e[i + 4] = s4;
        e[i + 5] = s5;
        e[i + 6] = s6;
        e[i + 7] = s7;
    }
    // Takes up where the blocks of eight stopped: for n = 15 they cover rows 0 to 7, this loop 8
    // to 11 and the last one 12 to 14.
    for (; i + 4 <= n; i += 4) {
        const double *f0 = f + static_cast<std::ptrdiff_t>(i) * r;
        const double *f1 = f0 + r;
        const double *f2 = f1 + r;
        const double *f3 = f2 + r;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int j = 0; j < r; ++j) {
            s0 += f0[j] * z[j];
            s1 += f1[j] * z[j];
            s2 += f2[j] * z[j];
            s3 += f3[j] * z[j];
        }
        e[i] = s0;
        e[i + 1] = s1;
        e[i + 2] = s2;
        e[i + 3] = s3;
    }
    for (; i < n; ++i) {
        const double *fi = f + static_cast<std::ptrdiff_t>(i) * r;
        double sum = 0.0;
        for (int j = 0; j < r; ++j)
            sum += fi[j] * z[j];
        e[i] = sum;
    }
    return 0;
}

} // namespace zolvin
