// arma_passes.cpp: the column passes of an ARMA estimation. Built without contraction into fused
// multiply-adds and with the compiler free to form both sides of a choice (see CMakeLists.txt),
// so that each processor's version forms the same values several at a time.
#include "equation/arma_passes_internal.h"

#include "core/text/compiler_support.h"
#include "core/text/na.h"

#include <algorithm>

namespace zolvin {
namespace {

// The elements a blocked pass takes at a time: its arrays' blocks stay in the
// first-level cache from one column pass to the next.
constexpr int armaBlock = 512;

} // namespace

namespace {

// Compiled once per listed instruction set; the exported function below only forwards here. With
// other than one regressor, u holds the partial sums while later columns are still to be read, so
// u must not share storage with a column of x.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaStructuralResidualsVersions(const double *const *x, const double *beta, int r,
                                     const std::int16_t *included, int includedEnd, int from,
                                     int to, double *u, double *w)
{
    // Column by column over blocks that stay in the first-level cache: each
    // element takes its terms in the same order as a loop over the terms per
    // element would.
    const double *y = x[0];
    // The first position whose flag must not be read, held within the range. With from 0, to 12
    // and includedEnd 10 it is 10: positions 0 to 9 are tested, 10 and 11 become NA without a read
    // of included. An includedEnd below from gives from, and the whole range becomes NA.
    const int flagged = std::max(from, std::min(to, includedEnd));
    if (r == 1) {
        // One regressor (the constant, say): the element's two terms and its
        // test in one loop.
        const double b = beta[0];
        const double *column = x[1];
        for (int t = from; t < flagged; ++t) {
            double value = y[t];
            value -= b * column[t];
            // The plain & forms both tests for each element, which keeps branches out of the loop.
            value = ((included[t] != 0) & !isNA(value)) ? value : naValue;
            u[t] = value;
            w[t] = value;
        }
        for (int t = flagged; t < to; ++t) {
            u[t] = naValue;
            w[t] = naValue;
        }
        return;
    }
    // Blocks of armaBlock elements, the last one shorter: 0 to 1199 goes as 0 to 511, 512 to 1023
    // and 1024 to 1199. With no regressors the inner column loop does nothing and u is the flagged
    // copy of x[0].
    for (int start = from; start < to; start += armaBlock) {
        const int end = std::min(to, start + armaBlock);
        for (int t = start; t < end; ++t)
            u[t] = y[t];
        for (int j = 0; j < r; ++j) {
            const double b = beta[j];
            // x[0] is the column being explained, so coefficient j belongs to column j + 1.
            const double *column = x[j + 1];
            for (int t = start; t < end; ++t)
                u[t] -= b * column[t];
        }
        // The end of the readable flags, held within this block. With flagged 700, the block 512
        // to 1023 tests 512 to 699 and sets the rest to NA; in a later block the clamp gives
        // start, so all of it becomes NA.
        const int blockFlagged = std::clamp(flagged, start, end);
        // Both tests on every element (no short cut that would make the read
        // of u conditional, a masked load where a plain one does).
        for (int t = start; t < blockFlagged; ++t) {
            const double read = u[t];
            const double value = ((included[t] != 0) & !isNA(read)) ? read : naValue;
            u[t] = value;
            w[t] = value;
        }
        // These elements were computed above like the others; the values are overwritten because
        // positions past the flags count as excluded.
        for (int t = blockFlagged; t < end; ++t) {
            u[t] = naValue;
            w[t] = naValue;
        }
    }
}

} // namespace

void armaStructuralResiduals(const double *const *x, const double *beta, int r,
                             const std::int16_t *included, int includedEnd, int from, int to,
                             double *u, double *w)
{
    armaStructuralResidualsVersions(x, beta, r, included, includedEnd, from, to, u, w);
}

namespace {

// Each element is formed from the unfiltered u at its lags, so w must be a separate array: written
// into u, a later element would read lagged values that were already filtered. The largest of the
// lags must be passed as maxLag, because the block loops rely on it to stay inside u.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaArFilterVersions(const double *u, const double *phi, const int *lag, int terms, int maxLag,
                          const std::int16_t *included, int includedEnd, int first, int last,
                          double *w)
{
    // The bound is tested first, so included is not read at or beyond includedEnd.
    const auto usable = [&](int t) { return t < includedEnd && included[t] != 0; };
    // The positions a lag could reach just before the run are marked NA: first 6 with maxLag 2
    // marks 4 and 5. The lower limit of 0 keeps the loop inside the array when the run starts
    // early.
    for (int t = std::max(first - maxLag, 0); t < first && t <= last; ++t)
        w[t] = naValue;
    // Where a lag reaches before observation 0: one element at a time.
    const int whole = std::max(first, maxLag);
    // With first 0 and lags 1 and 2 this loop takes t = 0 and 1. At t = 1 the first term reads
    // u[0] but the second reaches -1 and reads NA, which makes the whole element NA.
    for (int t = first; t < whole && t <= last; ++t) {
        double value = u[t];
        for (int slot = 0; slot < terms; ++slot) {
            const int lagged = t - lag[slot];
            value -= phi[slot] * (lagged >= 0 ? u[lagged] : naValue);
        }
        w[t] = usable(t) && !isNA(value) ? value : naValue;
    }
    // The rest term by term over blocks of the run that stay in the
    // first-level cache, then the sample's flags; with one term, the
    // element's term and its test in one loop.
    const int flagged = std::max(whole, std::min(last + 1, includedEnd));
    if (terms == 1) {
        const double factor = phi[0];
        // lagged[t] is u[t - lag[0]]. The loop starts at whole, which is at least maxLag, so no
        // read falls before u[0].
        const double *lagged = u - lag[0];
        for (int t = whole; t < flagged; ++t) {
            double value = u[t];
            value -= factor * lagged[t];
            w[t] = ((included[t] != 0) & !isNA(value)) ? value : naValue;
        }
        // Here last belongs to the run, unlike the exclusive end of the structural residual pass.
        for (int t = std::max(whole, flagged); t <= last; ++t)
            w[t] = naValue;
        return;
    }
    // With no terms the subtraction loop is empty and w becomes a copy of u with the excluded
    // positions set to NA.
    for (int start = whole; start <= last; start += armaBlock) {
        const int end = std::min(last + 1, start + armaBlock);
        for (int t = start; t < end; ++t)
            w[t] = u[t];
        // Terms are subtracted in slot order, the same order as in the element loop above, so an
        // element rounds the same way whichever loop forms it.
        for (int slot = 0; slot < terms; ++slot) {
            const double factor = phi[slot];
            const double *lagged = u - lag[slot];
            for (int t = start; t < end; ++t)
                w[t] -= factor * lagged[t];
        }
        // As in the residual pass, the flag limit is held within the block: elements before it are
        // tested, those from it on become NA.
        const int blockFlagged = std::clamp(flagged, start, end);
        for (int t = start; t < blockFlagged; ++t) {
            const double value = w[t];
            w[t] = ((included[t] != 0) & !isNA(value)) ? value : naValue;
        }
        for (int t = blockFlagged; t < end; ++t)
            w[t] = naValue;
    }
}

} // namespace

void armaArFilter(const double *u, const double *phi, const int *lag, int terms, int maxLag,
                  const std::int16_t *included, int includedEnd, int first, int last, double *w)
{
    armaArFilterVersions(u, phi, lag, terms, maxLag, included, includedEnd, first, last, w);
}

namespace {

// Works in place and applies no sample flags, so the caller chooses the range by the pointers and
// n it passes.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaSubtractScaledVersions(double *column, double phi, const double *x, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        column[i] -= phi * x[i];
}

} // namespace

void armaSubtractScaled(double *column, double phi, const double *x, std::size_t n)
{
    armaSubtractScaledVersions(column, phi, x, n);
}

namespace {

// Each element reads a[i] and x[i] before target[i] is written, so target may be a itself; the
// result is then that of the in-place pass above.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaDifferenceScaledVersions(const double *a, double phi, const double *x, std::size_t n,
                                  double *target)
{
    for (std::size_t i = 0; i < n; ++i)
        target[i] = a[i] - phi * x[i];
}

} // namespace

void armaDifferenceScaled(const double *a, double phi, const double *x, std::size_t n,
                          double *target)
{
    armaDifferenceScaledVersions(a, phi, x, n, target);
}

namespace {

// Adds element by element without sample flags; the fused pass forms the same sum inside its own
// loop for its added columns.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaSumVersions(const double *a, const double *b, std::size_t n, double *target)
{
    for (std::size_t i = 0; i < n; ++i)
        target[i] = a[i] + b[i];
}

} // namespace

void armaSum(const double *a, const double *b, std::size_t n, double *target)
{
    armaSumVersions(a, b, n, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaDifferenceVersions(const double *a, const double *b, std::size_t n, double *target)
{
    for (std::size_t i = 0; i < n; ++i)
        target[i] = a[i] - b[i];
}

} // namespace

void armaDifference(const double *a, const double *b, std::size_t n, double *target)
{
    armaDifferenceVersions(a, b, n, target);
}

namespace {

// Without halfPlus the result is the plain central difference with its sign turned. With it, both
// half-step arrays are read, so halfMinus must then be given too. The step h is a divisor and must
// not be zero.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaMaDerivativeVersions(const double *plus, const double *minus, const double *halfPlus,
                              const double *halfMinus, double h, std::size_t n, double *target)
{
    // The full-step runs lie 2h apart, hence this divisor; the half-step runs lie h apart and are
    // divided by h alone.
    const double twice = 2.0 * h;
    if (!halfPlus) {
        for (std::size_t i = 0; i < n; ++i)
            target[i] = -(plus[i] - minus[i]) / twice;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double central = -(plus[i] - minus[i]) / twice;
        const double d = (halfPlus[i] - halfMinus[i]) / h;
        // central already carries the minus sign and d does not, so this is -(4 D - C) / 3, with D
        // the half-step and C the full-step difference; the error terms in h squared cancel. For a
        // value v cubed at v = 1 with h = 1, C = (8 - 0) / 2 = 4 and D = 3.375 - 0.125 = 3.25,
        // which gives -(13 - 4) / 3 = -3, the exact slope with its sign turned.
        target[i] = -(4.0 / 3.0) * d - (1.0 / 3.0) * central;
    }
}

} // namespace

void armaMaDerivative(const double *plus, const double *minus, const double *halfPlus,
                      const double *halfMinus, double h, std::size_t n, double *target)
{
    armaMaDerivativeVersions(plus, minus, halfPlus, halfMinus, h, n, target);
}

namespace {

// The lanes' values, MA values and arrays in locals and the lanes' loop
// unrolled: each chain stays in a register (left as a loop over an array, the
// compiler keeps them in memory, a store and a reload in every step).
template <int M, bool Sum>
[[gnu::always_inline]] inline void forwardLanes(const double *const *lanesSource,
                                                const double *lanesTheta,
                                                const double *lanesStart,
                                                double *const *lanesInnovation, std::int64_t n,
                                                long double *squares)
{
    double previous[M];
    double theta[M];
    const double *source[M];
    double *innovation[M];
    for (int m = 0; m < M; ++m) {
        // previous holds the value one step back; before the first step that is the start value
        // the caller gives for position -1.
        previous[m] = lanesStart[m];
        theta[m] = lanesTheta[m];
        source[m] = lanesSource[m];
        innovation[m] = lanesInnovation[m];
    }
    // The total starts from zero and replaces *squares at the end; it is not added to what was
    // there.
    long double sum = 0.0L;
    for (std::int64_t t = 0; t < n; ++t) {
#pragma GCC unroll 7
        for (int m = 0; m < M; ++m) {
            // Each step needs the lane's own value from the step before, so time cannot be split
            // up and only the lanes run side by side. With theta 0.4, start 0 and source 1, -2 the
            // values are 1 and -2 - 0.4 = -2.4. Lanes write in order at each t, so no lane may
            // write into an array that a later lane reads as its source.
            previous[m] = source[m][t] - theta[m] * previous[m];
            innovation[m][t] = previous[m];
        }
        // Only lane 0 enters the sum. One factor is widened before the multiplication, so the
        // product too is formed in long double.
        if constexpr (Sum)
            sum += static_cast<long double>(previous[0]) * previous[0];
    }
    if constexpr (Sum)
        *squares = sum;
}

// The mirror of forwardLanes: the recursion runs from the end, next starts as the value at
// position n, and no squares are summed.
template <int M>
[[gnu::always_inline]] inline void backwardLanes(const double *const *lanesSource,
                                                 const double *lanesTheta,
                                                 const double *lanesStart,
                                                 double *const *lanesInnovation, std::int64_t n)
{
    double next[M];
    double theta[M];
    const double *source[M];
    double *innovation[M];
    for (int m = 0; m < M; ++m) {
        next[m] = lanesStart[m];
        theta[m] = lanesTheta[m];
        source[m] = lanesSource[m];
        innovation[m] = lanesInnovation[m];
    }
    // The signed counter lets the loop end after t = 0, and n = 0 writes nothing. With source 1,
    // 2, theta 0.5 and start 0 the last value is 2 and the first 1 - 0.5 * 2 = 0.
    for (std::int64_t t = n - 1; t >= 0; --t) {
#pragma GCC unroll 7
        for (int m = 0; m < M; ++m) {
            next[m] = source[m][t] - theta[m] * next[m];
            innovation[m][t] = next[m];
        }
    }
}

template <int P, int F>
[[gnu::always_inline]] inline void fusedLanes(const double *in, std::int64_t n,
                                              const double *lanesTheta, double *e,
                                              long double *squares,
                                              const double *const *lanesAdded,
                                              double *const *lanesPairDifference,
                                              double *const *lanesFiltered, double *last)
{
    // Lane layout: 0 is the objective's run, 1 to 2P the pairs, the rest the F columns. P = 1 and
    // F = 2 give five lanes: 0, then the pair 1 and 2, then 3 and 4. theta and last use the same
    // numbering.
    constexpr int M = 1 + 2 * P + F;
    double value[M];
    double theta[M];
    for (int m = 0; m < M; ++m) {
        value[m] = 0.0;
        theta[m] = lanesTheta[m];
    }
    // An array cannot have length zero, so one unused element stands in when there are no columns;
    // the pair array below does the same.
    const double *added[F > 0 ? F : 1];
    double *filtered[F > 0 ? F : 1];
    for (int j = 0; j < F; ++j) {
        added[j] = lanesAdded[j];
        filtered[j] = lanesFiltered[j];
    }
    double *pairDifference[P > 0 ? P : 1];
    for (int j = 0; j < P; ++j)
        pairDifference[j] = lanesPairDifference[j];
    long double sum = 0.0L;
    for (std::int64_t t = 0; t < n; ++t) {
        const double x = in[t];
        // Lane 0 must step first, because the column lanes subtract its value at the same t.
        value[0] = x - theta[0] * value[0];
        e[t] = value[0];
#pragma GCC unroll 3
        for (int j = 0; j < P; ++j) {
            value[1 + 2 * j] = x - theta[1 + 2 * j] * value[1 + 2 * j];
            value[2 + 2 * j] = x - theta[2 + 2 * j] * value[2 + 2 * j];
            // Only the difference is stored, so the two runs of a pair need no arrays of their
            // own.
            pairDifference[j][t] = value[1 + 2 * j] - value[2 + 2 * j];
        }
#pragma GCC unroll 6
        for (int j = 0; j < F; ++j) {
            // The parentheses matter for rounding: the sum is formed first, as armaSum followed by
            // a separate chain would form it.
            value[1 + 2 * P + j] = (x + added[j][t]) - theta[1 + 2 * P + j] * value[1 + 2 * P + j];
            // The recursion is linear and starts from zero, so this difference is, up to rounding,
            // the chain run on added[j] alone.
            filtered[j][t] = value[1 + 2 * P + j] - value[0];
        }
        sum += static_cast<long double>(value[0]) * value[0];
    }
    *squares = sum;
    for (int m = 0; m < M; ++m)
        last[m] = value[m];
}

} // namespace

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool armaForwardLagOneFusedVersions(int pairs, int columns, const double *in, std::int64_t n,
                                    const double *theta, double *e, long double *squares,
                                    const double *const *added, double *const *pairDifference,
                                    double *const *filtered, double *last)
{
// P * 8 + F gives each pair of counts its own case label as long as F is at most 7: one pair and
// two columns are case 10.
#define ZOLVIN_FUSED_LANES(P, F)                                                                 \
    case P * 8 + F:                                                                            \
        fusedLanes<P, F>(in, n, theta, e, squares, added, pairDifference, filtered, last);     \
        return true;
    // The counts are checked before the key is formed; otherwise no pairs with ten columns would
    // also give 10 and be taken for one pair with two columns. -1 matches no case.
    switch (pairs >= 0 && pairs <= 3 && columns >= 0 && columns <= 7 ? pairs * 8 + columns : -1) {
        // The list holds the combinations with 1 + 2P + F of at most 7. A new one needs its own
        // line here, or it falls to the default.
        ZOLVIN_FUSED_LANES(0, 0)
        ZOLVIN_FUSED_LANES(0, 1)
        ZOLVIN_FUSED_LANES(0, 2)
        ZOLVIN_FUSED_LANES(0, 3)
        ZOLVIN_FUSED_LANES(0, 4)
        ZOLVIN_FUSED_LANES(0, 5)
        ZOLVIN_FUSED_LANES(0, 6)
        ZOLVIN_FUSED_LANES(1, 0)
        ZOLVIN_FUSED_LANES(1, 1)
        ZOLVIN_FUSED_LANES(1, 2)
        ZOLVIN_FUSED_LANES(1, 3)
        ZOLVIN_FUSED_LANES(1, 4)
        ZOLVIN_FUSED_LANES(2, 0)
        ZOLVIN_FUSED_LANES(2, 1)
        ZOLVIN_FUSED_LANES(2, 2)
        ZOLVIN_FUSED_LANES(3, 0)
    default:
        // Nothing has been written at this point, so a caller that gets false must obtain all the
        // outputs another way.
        return false;
    }
#undef ZOLVIN_FUSED_LANES
}

} // namespace

bool armaForwardLagOneFused(int pairs, int columns, const double *in, std::int64_t n,
                            const double *theta, double *e, long double *squares,
                            const double *const *added, double *const *pairDifference,
                            double *const *filtered, double *last)
{
    return armaForwardLagOneFusedVersions(pairs, columns, in, n, theta, e, squares, added,
                                          pairDifference, filtered, last);
}

namespace {

// The same arithmetic as armaMaDerivative with the subtractions already done, as the fused pass
// leaves them in pairDifference. The two formulas must be changed together, or the two routes give
// different derivatives.
ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaMaDerivativeOfDifferencesVersions(const double *difference, const double *halfDifference,
                                           double h, std::size_t n, double *target)
{
    const double twice = 2.0 * h;
    if (!halfDifference) {
        for (std::size_t i = 0; i < n; ++i)
            target[i] = -difference[i] / twice;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double central = -difference[i] / twice;
        const double d = halfDifference[i] / h;
        // For difference 8, halfDifference 3.25 and h = 1, central is -4 and the result is -13/3 +
        // 4/3 = -3.
        target[i] = -(4.0 / 3.0) * d - (1.0 / 3.0) * central;
    }
}

} // namespace

void armaMaDerivativeOfDifferences(const double *difference, const double *halfDifference, double h,
                                   std::size_t n, double *target)
{
    armaMaDerivativeOfDifferencesVersions(difference, halfDifference, h, n, target);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaForwardLagOneLanesVersions(int lanes, const double *const *source, const double *theta,
                                    const double *start, double *const *innovation, std::int64_t n,
                                    long double *squares)
{
// Turns the lane count known at run time into a template argument. A null squares selects the
// version without the sum, so its loop carries no test for it.
#define ZOLVIN_FORWARD_LANES(M)                                                                  \
    case M:                                                                                    \
        if (squares)                                                                           \
            forwardLanes<M, true>(source, theta, start, innovation, n, squares);               \
        else                                                                                   \
            forwardLanes<M, false>(source, theta, start, innovation, n, nullptr);              \
        break;
    switch (lanes) {
        ZOLVIN_FORWARD_LANES(1)
        ZOLVIN_FORWARD_LANES(2)
        ZOLVIN_FORWARD_LANES(3)
        ZOLVIN_FORWARD_LANES(4)
        ZOLVIN_FORWARD_LANES(5)
        ZOLVIN_FORWARD_LANES(6)
        ZOLVIN_FORWARD_LANES(7)
    default:
        // A count outside 1 to 7 writes nothing and is not reported, unlike the fused pass, which
        // returns false; callers must split larger sets themselves.
        break;
    }
#undef ZOLVIN_FORWARD_LANES
}

} // namespace

void armaForwardLagOneLanes(int lanes, const double *const *source, const double *theta,
                            const double *start, double *const *innovation, std::int64_t n,
                            long double *squares)
{
    armaForwardLagOneLanesVersions(lanes, source, theta, start, innovation, n, squares);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaBackwardLagOneLanesVersions(int lanes, const double *const *source, const double *theta,
                                     const double *start, double *const *innovation, std::int64_t n)
{
    // Written out without a macro, since there is no choice about squares here. Counts outside 1
    // to 7 leave the arrays as they are.
    switch (lanes) {
    case 1:
        backwardLanes<1>(source, theta, start, innovation, n);
        break;
    case 2:
        backwardLanes<2>(source, theta, start, innovation, n);
        break;
    case 3:
        backwardLanes<3>(source, theta, start, innovation, n);
        break;
    case 4:
        backwardLanes<4>(source, theta, start, innovation, n);
        break;
    case 5:
        backwardLanes<5>(source, theta, start, innovation, n);
        break;
    case 6:
        backwardLanes<6>(source, theta, start, innovation, n);
        break;
    case 7:
        backwardLanes<7>(source, theta, start, innovation, n);
        break;
    default:
        break;
    }
}

} // namespace

void armaBackwardLagOneLanes(int lanes, const double *const *source, const double *theta,
                             const double *start, double *const *innovation, std::int64_t n)
{
    armaBackwardLagOneLanesVersions(lanes, source, theta, start, innovation, n);
}

} // namespace zolvin
