// kalman_kernels.cpp: the column loops of the Kalman filter's variance step. Built without
// contraction into fused multiply-adds (see CMakeLists.txt), so that each processor's version
// forms the same values several at a time.
#include "statespace/kalman_kernels_internal.h"

#include "core/text/compiler_support.h"

#include <cstddef>

namespace zolvin {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanSymmetricProduct(int m, const double *p, const double *t, double *x)
{
    for (int r = 0; r < m; ++r)
        x[r] = 0;
    for (int c = 0; c < m; ++c) {
        const double *__restrict column = p + static_cast<std::size_t>(c) * m;
        const double tc = t[c];
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        int r = c + 1;
        if (tc != 0) {
            for (; r + 4 <= m; r += 4) {
                s0 += column[r] * t[r];
                s1 += column[r + 1] * t[r + 1];
                s2 += column[r + 2] * t[r + 2];
                s3 += column[r + 3] * t[r + 3];
                x[r] += column[r] * tc;
                x[r + 1] += column[r + 1] * tc;
                x[r + 2] += column[r + 2] * tc;
                x[r + 3] += column[r + 3] * tc;
            }
            for (; r < m; ++r) {
                s0 += column[r] * t[r];
                x[r] += column[r] * tc;
            }
        } else {
            for (; r + 4 <= m; r += 4) {
                s0 += column[r] * t[r];
                s1 += column[r + 1] * t[r + 1];
                s2 += column[r + 2] * t[r + 2];
                s3 += column[r + 3] * t[r + 3];
            }
            for (; r < m; ++r)
                s0 += column[r] * t[r];
        }
        x[c] += column[c] * tc + ((s0 + s1) + (s2 + s3));
    }
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanScaledCopy(int count, const double *scale, double factor, const double *source,
                      double *target)
{
    for (int i = 0; i < count; ++i)
        target[i] = scale[i] * (factor * source[i]);
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanSubtractMultiple(int count, double a, const double *x, double *y)
{
    for (int i = 0; i < count; ++i)
        y[i] -= a * x[i];
}

} // namespace zolvin
