// kalman_kernels_internal.h: the column loops of the Kalman filter's and smoother's variance
// steps, built once per processor kind (kalman_kernels.cpp); every version runs the same operations
// in the same order, so the choice never changes a bit.
#pragma once

#include <algorithm>
#include <cstddef>

namespace zolvin {

// The lower triangle of a square column-major matrix of the order mirrored into its upper one,
// in blocks that stay in the first-level cache (the filter's dense products and the smoother
// read both triangles).
inline void kalmanMirrorLower(int order, double *full)
{
    constexpr int block = 32;
    const auto cell = [order](int row, int col) {
        return static_cast<std::size_t>(col) * static_cast<std::size_t>(order) +
               static_cast<std::size_t>(row);
    };
    for (int colBlock = 0; colBlock < order; colBlock += block)
        for (int rowBlock = colBlock; rowBlock < order; rowBlock += block)
            for (int col = colBlock; col < std::min(order, colBlock + block); ++col)
                for (int row = std::max(rowBlock, col + 1); row < std::min(order, rowBlock + block);
                     ++row)
                    full[cell(col, row)] = full[cell(row, col)];
}

// x = P t for the symmetric P of order m held in its lower triangle (column-major, leading
// dimension m) and a dense t: column c adds P(c, c) t_c and its dot with t below the diagonal
// (four partial sums) to x(c), and t_c times itself to x below c. x is overwritten.
void kalmanSymmetricProduct(int m, const double *p, const double *t, double *x);

// target(i) = scale(i) (factor source(i)) for i < count.
void kalmanScaledCopy(int count, const double *scale, double factor, const double *source,
                      double *target);

// y(i) -= a x(i) for i < count.
void kalmanSubtractMultiple(int count, double a, const double *x, double *y);

// y = P x for k vectors x (m elements each, one after the other), P symmetric with its lower
// triangle packed by columns: each column of the triangle read once for all k.
void kalmanPackedSymmetricProduct(int m, const double *packed, int k, const double *x, double *y);

// The same for S held in the lower triangle of a square column-major array of order m.
void kalmanLowerSymmetricProduct(int m, const double *lower, int k, const double *x, double *y);

// out(i) = scale(i) source(i) factor + g(i) d + values(i) h for i < count.
void kalmanShiftedColumn(int count, const double *scale, const double *source, double factor,
                         const double *g, double d, const double *values, double h, double *out);

} // namespace zolvin
