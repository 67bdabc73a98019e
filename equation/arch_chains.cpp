// arch_chains.cpp: the batched GARCH(1,1) likelihoods and the score differences. Built without
// contraction into fused multiply-adds (see CMakeLists.txt), so that each processor's version
// forms the same values as the one-at-a-time evaluation.
#include "equation/arch_chains_internal.h"

#include "core/text/compiler_support.h"
#include "numeric/misc/elementary_functions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zolvin {
namespace {

// The contributions -(ln h + e^2 / h) / 2 - the constant of a strip of one
// chain into own, the logarithms by the library's core, for variances at or
// above a normal floor; nonzero when a variance is no number, beyond the
// overflow bound or under the floor (the contributions are then of no use).
[[gnu::always_inline]] inline std::uint64_t chainContributions(const double *__restrict variance,
                                                               const double *__restrict x,
                                                               int length, double floor,
                                                               double *__restrict own)
{
    std::uint64_t bad = 0;
    for (int i = 0; i < length; ++i) {
        const double v = variance[i];
        bad |= static_cast<std::uint64_t>(!(v >= floor) | (v > archOverflowBound));
        own[i] = -0.5 * (elementary::logCore(v) + (x[i] * x[i]) / v) - archLogLikelihoodConstant;
    }
    return bad;
}

// Count chains: the recursions of a strip side by side, each in the order of
// the one-at-a-time evaluation, v = (omega + alpha E(t-1)) + beta h(t-1), so
// that the chains fill each other's waits; then each chain's contributions
// -(ln h + e^2 / h) / 2 - the constant row by row, with their logarithms in
// the same loop above a normal floor (else from the library's strip), and the
// sums, each in the rows' order, side by side.
template <int Count>
[[gnu::always_inline]] inline bool chainGroup(GarchChain *chains, const double *h0, int n,
                                              double floor, GarchStripSink sink, void *context)
{
    double omega[Count];
    double alpha[Count];
    double beta[Count];
    double lastSquare[Count];
    double lastVariance[Count];
    double total[Count];
    const double *e[Count];
    for (int c = 0; c < Count; ++c) {
        omega[c] = chains[c].omega;
        alpha[c] = chains[c].alpha;
        beta[c] = chains[c].beta;
        lastSquare[c] = h0[c];
        lastVariance[c] = h0[c];
        total[c] = 0.0;
        e[c] = chains[c].residuals;
    }
    const bool normalFloor = floor >= 0x1p-1022;
    alignas(64) double h[Count][garchStripLength];
    alignas(64) double l[Count][garchStripLength];
    for (int from = 0; from < n; from += garchStripLength) {
        const int length = std::min(garchStripLength, n - from);
        // At most four chains a loop: their coefficients and last values stay
        // in registers, side by side in one vector where the processor has
        // four lanes.
        for (int first = 0; first < Count; first += 4) {
            const int last = std::min(Count, first + 4);
            for (int i = 0; i < length; ++i) {
#pragma GCC unroll 4
                for (int c = first; c < last; ++c) {
                    double v = omega[c];
                    v += alpha[c] * lastSquare[c];
                    v += beta[c] * lastVariance[c];
                    const double x = e[c][from + i];
                    h[c][i] = v;
                    lastSquare[c] = x * x;
                    lastVariance[c] = v;
                }
            }
        }
        // A bad variance: no number, beyond the overflow bound or under the
        // floor, gathered without an exit, several rows at a time. Above a
        // normal floor every good variance is a normal positive number, whose
        // logarithm the library's core gives: the contributions then take it
        // in the same loop.
        std::uint64_t bad = 0;
        if (normalFloor) {
            for (int c = 0; c < Count; ++c)
                bad |= chainContributions(h[c], e[c] + from, length, floor, l[c]);
            if (bad != 0)
                return false;
        } else {
            for (int c = 0; c < Count; ++c) {
                const double *variance = h[c];
                for (int i = 0; i < length; ++i)
                    bad |= static_cast<std::uint64_t>(!(variance[i] >= floor) |
                                                      (variance[i] > archOverflowBound));
            }
            if (bad != 0)
                return false;
            for (int c = 0; c < Count; ++c) {
                double *own = l[c];
                const double *variance = h[c];
                (void)elementaryLogStrip(variance, length, own);
                const double *x = e[c] + from;
                for (int i = 0; i < length; ++i)
                    own[i] =
                        -0.5 * (own[i] + (x[i] * x[i]) / variance[i]) - archLogLikelihoodConstant;
            }
        }
        for (int i = 0; i < length; ++i) {
#pragma GCC unroll 8
            for (int c = 0; c < Count; ++c)
                total[c] += l[c][i];
        }
        sink(context, Count, from, length, &l[0][0]);
    }
    for (int c = 0; c < Count; ++c)
        chains[c].total = total[c];
    return true;
}

} // namespace

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool garchChainStripsVersions(GarchChain *chains, int count, const double *h0, int n, double floor,
                              GarchStripSink sink, void *context)
{
    switch (count) {
    case 1:
        return chainGroup<1>(chains, h0, n, floor, sink, context);
    case 2:
        return chainGroup<2>(chains, h0, n, floor, sink, context);
    case 3:
        return chainGroup<3>(chains, h0, n, floor, sink, context);
    case 4:
        return chainGroup<4>(chains, h0, n, floor, sink, context);
    case 5:
        return chainGroup<5>(chains, h0, n, floor, sink, context);
    case 6:
        return chainGroup<6>(chains, h0, n, floor, sink, context);
    case 7:
        return chainGroup<7>(chains, h0, n, floor, sink, context);
    default:
        return chainGroup<8>(chains, h0, n, floor, sink, context);
    }
}

} // namespace

bool garchChainStrips(GarchChain *chains, int count, const double *h0, int n, double floor,
                      GarchStripSink sink, void *context)
{
    return garchChainStripsVersions(chains, count, h0, n, floor, sink, context);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void garchContributionStripVersions(const double *__restrict h, const double *__restrict squares,
                                    int length, double *__restrict out)
{
    for (int i = 0; i < length; ++i)
        out[i] = -0.5 * (elementary::logCore(h[i]) + squares[i] / h[i]) -
                 archLogLikelihoodConstant;
}

} // namespace

void garchContributionStrip(const double *h, const double *squares, int length, double *out)
{
    garchContributionStripVersions(h, squares, length, out);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void archStepDifferencesVersions(const double *upper, const double *lower, double divisor,
                                 int length, double *column)
{
    for (int t = 0; t < length; ++t)
        column[t] = (upper[t] - lower[t]) / divisor;
}

} // namespace

void archStepDifferences(const double *upper, const double *lower, double divisor, int length,
                         double *column)
{
    archStepDifferencesVersions(upper, lower, divisor, length, column);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void archExtrapolatedDifferencesVersions(const double *upper, const double *lower, double h,
                                         int length, double *column)
{
    for (int t = 0; t < length; ++t)
        column[t] = (4.0 * (upper[t] - lower[t]) / h - column[t]) / 3.0;
}

} // namespace

void archExtrapolatedDifferences(const double *upper, const double *lower, double h, int length,
                                 double *column)
{
    archExtrapolatedDifferencesVersions(upper, lower, h, length, column);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void archListResidualsVersions(const double *y, const double *const *x, const double *b, int count,
                               int n, double *out)
{
    if (count == 0) {
        for (int t = 0; t < n; ++t)
            out[t] = y[t];
        return;
    }
    // The first term taken off in the copy.
    const double first = b[0];
    const double *firstColumn = x[0];
    for (int t = 0; t < n; ++t)
        out[t] = y[t] - first * firstColumn[t];
    for (int j = 1; j < count; ++j) {
        const double coefficient = b[j];
        const double *column = x[j];
        for (int t = 0; t < n; ++t)
            out[t] -= coefficient * column[t];
    }
}

} // namespace

void archListResiduals(const double *y, const double *const *x, const double *b, int count, int n,
                       double *out)
{
    archListResidualsVersions(y, x, b, count, n, out);
}

} // namespace zolvin
