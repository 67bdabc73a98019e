// likelihood_strips.cpp: the strip arithmetic of the logit and Poisson likelihoods. Built
// without contraction into fused multiply-adds (see CMakeLists.txt), so that each processor's
// version forms the same values. The validity of a strip is gathered as an integer flag, without
// an early exit, so that the loops run several rows at a time.
#include "equation/likelihood_strips_internal.h"

#include "core/text/compiler_support.h"
#include "core/text/na.h"

#include <cstdint>

namespace zolvin {

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
void indexStripVersions(const double *const *x, const double *b, int k, int from, int length,
                        double *z)
{
    for (int i = 0; i < length; ++i)
        z[i] = 0.0;
    for (int j = 0; j < k; ++j) {
        const double bj = b[j];
        const double *column = x[j] + from;
        for (int i = 0; i < length; ++i)
            z[i] += bj * column[i];
    }
}

} // namespace

void indexStrip(const double *const *x, const double *b, int k, int from, int length, double *z)
{
    indexStripVersions(x, b, k, from, length, z);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool logitOutcomeStripVersions(const double *z, const double *ez, const double *y, int length,
                               double *probability, double *own)
{
    constexpr double largestExponent = 709.0;
    std::uint64_t unusable = 0;
    for (int i = 0; i < length; ++i) {
        const double index = z[i];
        const double logistic = ez[i] / (1.0 + ez[i]);
        const double p = isNA(index) ? naValue : index > largestExponent ? 1.0 : logistic;
        probability[i] = p;
        const double q = 1.0 - p;
        const double a = y[i] == 1.0 ? p : q;
        own[i] = a;
        unusable |= static_cast<std::uint64_t>(!(a > 0.0) | isNA(a));
    }
    return unusable == 0;
}

} // namespace

bool logitOutcomeStrip(const double *z, const double *ez, const double *y, int length,
                       double *probability, double *own)
{
    return logitOutcomeStripVersions(z, ez, y, length, probability, own);
}

namespace {

// Whether every row's own outcome has a probability above 0 (not NA).
bool ownOutcomesPositive(const double *probability, const double *y, int length)
{
    std::uint64_t unusable = 0;
    for (int i = 0; i < length; ++i) {
        const double p = probability[i];
        const double q = 1.0 - p;
        const double a = y[i] == 1.0 ? p : q;
        unusable |= static_cast<std::uint64_t>(!(a > 0.0) | isNA(a));
    }
    return unusable == 0;
}

} // namespace

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool logitWeightStripVersions(const double *probability, const double *y, int length,
                              bool secondDerivatives, double *h, double *w)
{
    // The weights first, then whether they are usable.
    for (int i = 0; i < length; ++i) {
        const double p = probability[i];
        const double q = 1.0 - p;
        const double a = y[i] == 1.0 ? p : q;
        const double s = y[i] == 1.0 ? 1.0 : -1.0;
        const double score = s * (p * q) / a;
        h[i] = score;
        w[i] = score * score;
    }
    if (secondDerivatives)
        for (int i = 0; i < length; ++i) {
            const double p = probability[i];
            const double q = 1.0 - p;
            const double a = y[i] == 1.0 ? p : q;
            const double s = y[i] == 1.0 ? 1.0 : -1.0;
            w[i] += s * ((p * q) * (2.0 * p - 1.0)) / a;
        }
    return ownOutcomesPositive(probability, y, length);
}

} // namespace

bool logitWeightStrip(const double *probability, const double *y, int length,
                      bool secondDerivatives, double *h, double *w)
{
    return logitWeightStripVersions(probability, y, length, secondDerivatives, h, w);
}

namespace {

ZOLVIN_PROCESSOR_VERSIONS("avx512f", "avx2", "default")
bool poissonTermStripVersions(const double *z, const double *mu, const double *y,
                              const double *logFactorials, int length, double *l, double *score)
{
    std::uint64_t unusable = 0;
    for (int i = 0; i < length; ++i) {
        const double term = y[i] * z[i] - mu[i] - logFactorials[i];
        const double h = y[i] - mu[i];
        l[i] = term;
        score[i] = h;
        // Both tests, without a branch (isNA has no side effects).
        unusable |= static_cast<std::uint64_t>(isNA(term)) | static_cast<std::uint64_t>(isNA(h));
    }
    return unusable == 0;
}

} // namespace

bool poissonTermStrip(const double *z, const double *mu, const double *y,
                      const double *logFactorials, int length, double *l, double *score)
{
    return poissonTermStripVersions(z, mu, y, logFactorials, length, l, score);
}

} // namespace zolvin
