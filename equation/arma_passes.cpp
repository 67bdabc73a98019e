// arma_passes.cpp: the column passes of an ARMA estimation. Built without contraction into fused
// multiply-adds and with the compiler free to form both sides of a choice (see CMakeLists.txt),
// so that each processor's version forms the same values several at a time.
#include "equation/arma_passes_internal.h"

#include "core/text/compiler_support.h"
#include "core/text/na.h"

#include <algorithm>

namespace zolvin {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaStructuralResiduals(const double *const *x, const double *beta, int r,
                             const std::int16_t *included, int includedEnd, int from, int to,
                             double *u, double *w)
{
    // Column by column: each element takes its terms in the same order as a
    // loop over the terms per element would.
    const double *y = x[0];
    for (int t = from; t < to; ++t)
        u[t] = y[t];
    for (int j = 0; j < r; ++j) {
        const double b = beta[j];
        const double *column = x[j + 1];
        for (int t = from; t < to; ++t)
            u[t] -= b * column[t];
    }
    const int flagged = std::max(from, std::min(to, includedEnd));
    for (int t = from; t < flagged; ++t) {
        const double value = included[t] != 0 && !isNA(u[t]) ? u[t] : naValue;
        u[t] = value;
        w[t] = value;
    }
    for (int t = flagged; t < to; ++t) {
        u[t] = naValue;
        w[t] = naValue;
    }
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaArFilter(const double *u, const double *phi, const int *lag, int terms, int maxLag,
                  const std::int16_t *included, int includedEnd, int first, int last, double *w)
{
    const auto usable = [&](int t) { return t < includedEnd && included[t] != 0; };
    for (int t = std::max(first - maxLag, 0); t < first && t <= last; ++t)
        w[t] = naValue;
    // Where a lag reaches before observation 0: one element at a time.
    const int whole = std::max(first, maxLag);
    for (int t = first; t < whole && t <= last; ++t) {
        double value = u[t];
        for (int slot = 0; slot < terms; ++slot) {
            const int lagged = t - lag[slot];
            value -= phi[slot] * (lagged >= 0 ? u[lagged] : naValue);
        }
        w[t] = usable(t) && !isNA(value) ? value : naValue;
    }
    // The rest term by term over the run, then the sample's flags.
    for (int t = whole; t <= last; ++t)
        w[t] = u[t];
    for (int slot = 0; slot < terms; ++slot) {
        const double factor = phi[slot];
        const double *lagged = u - lag[slot];
        for (int t = whole; t <= last; ++t)
            w[t] -= factor * lagged[t];
    }
    const int flagged = std::max(whole, std::min(last + 1, includedEnd));
    for (int t = whole; t < flagged; ++t)
        w[t] = included[t] != 0 && !isNA(w[t]) ? w[t] : naValue;
    for (int t = flagged; t <= last; ++t)
        w[t] = naValue;
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaSubtractScaled(double *column, double phi, const double *x, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        column[i] -= phi * x[i];
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaSum(const double *a, const double *b, std::size_t n, double *target)
{
    for (std::size_t i = 0; i < n; ++i)
        target[i] = a[i] + b[i];
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaDifference(const double *a, const double *b, std::size_t n, double *target)
{
    for (std::size_t i = 0; i < n; ++i)
        target[i] = a[i] - b[i];
}

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void armaMaDerivative(const double *plus, const double *minus, const double *halfPlus,
                      const double *halfMinus, double h, std::size_t n, double *target)
{
    const double twice = 2.0 * h;
    if (!halfPlus) {
        for (std::size_t i = 0; i < n; ++i)
            target[i] = -(plus[i] - minus[i]) / twice;
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double central = -(plus[i] - minus[i]) / twice;
        const double d = (halfPlus[i] - halfMinus[i]) / h;
        target[i] = -(4.0 / 3.0) * d - (1.0 / 3.0) * central;
    }
}

} // namespace zolvin
