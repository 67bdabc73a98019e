// kalman_kernels_internal.h: the column loops of the Kalman filter's variance step, built once
// per processor kind (kalman_kernels.cpp); every version runs the same operations in the same
// order, so the choice never changes a bit.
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

} // namespace zolvin
