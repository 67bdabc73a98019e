// kalman_kernels.cpp: the column loops of the Kalman filter's and smoother's variance steps. Built
// without contraction into fused multiply-adds (see CMakeLists.txt), so that each processor's
// version forms the same values several at a time.
#include "statespace/kalman_kernels_internal.h"

#include "core/text/compiler_support.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace zolvin {

namespace {

// Eight doubles in one register (or several on narrower processors), with element-wise IEEE
// operations: the same values on every processor kind.
typedef double KalmanLanes __attribute__((vector_size(64)));

// y_v = S x_v for k vectors from the columns of S's lower triangle, packed by columns or held in
// a square column-major array. Below each diagonal the dot product runs in eight partial sums
// (one vector register's lanes, added in a fixed order) beside the update of y below it.
template <bool Packed>
[[gnu::always_inline]] inline void kalmanLowerColumnsProduct(int m, const double *s, int k,
                                                             const double *x, double *y)
{
    // Widened before any multiplication, so offsets such as size * v are not formed in int.
    const std::size_t size = static_cast<std::size_t>(m);
    // Both halves of each column step add to y, so it starts at zero. y must not overlap x or s,
    // because x is still read after parts of y are written.
    std::fill(y, y + size * static_cast<std::size_t>(k), 0.0);
    const double *diagonal = s;
    for (int j = 0; j < m; ++j) {
        const int below = m - j - 1;
        const double *__restrict lower = diagonal + 1;
        for (int v = 0; v < k; ++v) {
            // xv and yv start one row below the diagonal, so index -1 is row j itself. In the last
            // column they point one past the vector's end and only [-1] is touched.
            const double *__restrict xv = x + size * v + j + 1;
            double *__restrict yv = y + size * v + j + 1;
            const double xj = xv[-1];
            KalmanLanes lanes = {0, 0, 0, 0, 0, 0, 0, 0};
            int i = 0;
            // With below = 11, one block takes rows 0 to 7 and the scalar loop takes the last 3.
            for (; i + 8 <= below; i += 8) {
                KalmanLanes column, xs, ys;
                // Copied through memcpy because the columns need not start on the 64-byte boundary
                // that a KalmanLanes object has.
                std::memcpy(&column, lower + i, sizeof column);
                std::memcpy(&xs, xv + i, sizeof xs);
                std::memcpy(&ys, yv + i, sizeof ys);
                lanes += column * xs;
                ys += column * xj;
                std::memcpy(yv + i, &ys, sizeof ys);
            }
            double tail = 0;
            for (; i < below; ++i) {
                tail += lower[i] * xv[i];
                yv[i] += lower[i] * xj;
            }
            // Regrouping this sum would change its rounding, and with it the last bits of the
            // result.
            const double dot = (((lanes[0] + lanes[4]) + (lanes[1] + lanes[5])) +
                                ((lanes[2] + lanes[6]) + (lanes[3] + lanes[7]))) +
                               tail;
            // Added, not assigned: earlier columns have already put their share into row j. For S
            // = [2 1; 1 3] and x = (1, 2), column 0 gives y = (4, 1), then column 1 adds 3 * 2 for
            // y = (4, 7).
            yv[-1] += diagonal[0] * xj + dot;
        }
        // Packed column j holds m - j elements, so for m = 3 the diagonals lie at 0, 3 and 5; in
        // the square array they lie at 0, 4 and 8.
        diagonal += Packed ? m - j : m + 1;
    }
}

} // namespace

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanSymmetricProductVersions(int m, const double *p, const double *t, double *x)
{
    // x must not share storage with t, whose later elements are read after x has been partly
    // written.
    for (int r = 0; r < m; ++r)
        x[r] = 0;
    for (int c = 0; c < m; ++c) {
        const double *__restrict column = p + static_cast<std::size_t>(c) * m;
        const double tc = t[c];
        double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        int r = c + 1;
        // A zero t(c) removes only the update of x below c. The dot with t below the diagonal is
        // still needed, since those elements may be non-zero.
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
            // Grouped as in the branch above, so the dot rounds alike whether or not t(c) is zero.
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

} // namespace

void kalmanSymmetricProduct(int m, const double *p, const double *t, double *x)
{
    kalmanSymmetricProductVersions(m, p, t, x);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanScaledCopyVersions(int count, const double *scale, double factor, const double *source,
                              double *target)
{
    // The parentheses fix the rounding: factor times source comes first, then scale.
    for (int i = 0; i < count; ++i)
        target[i] = scale[i] * (factor * source[i]);
}

} // namespace

void kalmanScaledCopy(int count, const double *scale, double factor, const double *source,
                      double *target)
{
    kalmanScaledCopyVersions(count, scale, factor, source, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanSubtractMultipleVersions(int count, double a, const double *x, double *y)
{
    // There is no shortcut for a = 0, so a NaN in x still reaches y.
    for (int i = 0; i < count; ++i)
        y[i] -= a * x[i];
}

} // namespace

void kalmanSubtractMultiple(int count, double a, const double *x, double *y)
{
    kalmanSubtractMultipleVersions(count, a, x, y);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanPackedSymmetricProductVersions(int m, const double *packed, int k, const double *x,
                                          double *y)
{
    // The shared loop is inlined here, so it is built anew for each processor version.
    kalmanLowerColumnsProduct<true>(m, packed, k, x, y);
}

} // namespace

void kalmanPackedSymmetricProduct(int m, const double *packed, int k, const double *x, double *y)
{
    kalmanPackedSymmetricProductVersions(m, packed, k, x, y);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanLowerSymmetricProductVersions(int m, const double *lower, int k, const double *x,
                                         double *y)
{
    // Nothing above the diagonal is read, so the smoother can pass an N whose upper triangle is
    // out of date.
    kalmanLowerColumnsProduct<false>(m, lower, k, x, y);
}

} // namespace

void kalmanLowerSymmetricProduct(int m, const double *lower, int k, const double *x, double *y)
{
    kalmanLowerSymmetricProductVersions(m, lower, k, x, y);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void kalmanShiftedColumnVersions(int count, const double *scale, const double *source,
                                 double factor, const double *g, double d, const double *values,
                                 double h, double *out)
{
    // Evaluated left to right, in the same order as the smoother's scalar loop for the rows before
    // these, so both parts of a column round alike. With no single dense row the smoother passes
    // zero columns for g and values, and d = h = 0.
    for (int i = 0; i < count; ++i)
        out[i] = scale[i] * source[i] * factor + g[i] * d + values[i] * h;
}

} // namespace

void kalmanShiftedColumn(int count, const double *scale, const double *source, double factor,
                         const double *g, double d, const double *values, double h, double *out)
{
    kalmanShiftedColumnVersions(count, scale, source, factor, g, d, values, h, out);
}

} // namespace zolvin
