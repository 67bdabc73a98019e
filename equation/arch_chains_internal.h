// arch_chains_internal.h: the row arithmetic of the batched GARCH(1,1) likelihoods and of the
// numeric scores formed from them, built once per processor kind so that it runs several rows
// or chains at a time; every version does the same IEEE operations in the same order per value.
#pragma once

#include "equation/arch_variance.h"

namespace zolvin {

// The likelihoods of count (1 to 8) GARCH(1,1) chains over n rows, chain c
// starting its recursion from h0[c]; a variance under floor, beyond the
// overflow bound or no number stops them with false. See
// ArchVarianceModel::garchChains.
bool garchChainStrips(GarchChain *chains, int count, const double *h0, int n, double floor,
                      GarchStripSink sink, void *context);

// out[i] = -(ln h[i] + squares[i] / h[i]) / 2 - the constant, i < length, the
// contributions of the one-at-a-time evaluation bit for bit, for variances
// that are normal positive numbers (the logarithms are the library's core).
void garchContributionStrip(const double *h, const double *squares, int length, double *out);

// column[t] = (upper[t] - lower[t]) / divisor, t < length.
void archStepDifferences(const double *upper, const double *lower, double divisor, int length,
                         double *column);

// column[t] = (4 (upper[t] - lower[t]) / h - column[t]) / 3, t < length: the
// differences at h / 2 and those at h in column extrapolated to step zero.
void archExtrapolatedDifferences(const double *upper, const double *lower, double h, int length,
                                 double *column);

// out[t] = y[t] - b[0] x[0][t] - ... - b[count - 1] x[count - 1][t], the
// terms taken off in the regressors' order, t < n.
void archListResiduals(const double *y, const double *const *x, const double *b, int count, int n,
                       double *out);

} // namespace zolvin
