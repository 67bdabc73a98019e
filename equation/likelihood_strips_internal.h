// likelihood_strips_internal.h: the per-row arithmetic of the logit and Poisson likelihoods
// and curvatures over one strip of rows, built once per processor kind so that it runs several
// rows at a time; every version does the same IEEE operations in the same order per row.
#pragma once

namespace zolvin {

// z[i] = 0 + b[0] x[0][from + i] + ... + b[k - 1] x[k - 1][from + i], the terms
// added in the coefficients' order, for i < length.
void indexStrip(const double *const *x, const double *b, int k, int from, int length, double *z);

// The logit's rows from z = x'b and ez = e^z: p = e^z / (1 + e^z) (1 above z =
// 709, NA where z is NA) into probability, and the probability of each row's
// own outcome (p for y = 1, else 1 - p) into own. False when one of those is
// NA or not above 0.
bool logitOutcomeStrip(const double *z, const double *ez, const double *y, int length,
                       double *probability, double *own);

// The logit's curvature weights at the fitted p: h = s f / a and w = h^2, plus
// s f (2p - 1) / a with secondDerivatives, where f = p (1 - p), a the
// probability of the row's own outcome and s = 1 for y = 1, else -1. False
// when an a is NA or not above 0 (the weights are then unusable).
bool logitWeightStrip(const double *probability, const double *y, int length,
                      bool secondDerivatives, double *h, double *w);

// The Poisson rows from z = x'b and mu = e^z: l = y z - mu - ln y! into l and
// h = y - mu into score. False when an l or h is not finite.
bool poissonTermStrip(const double *z, const double *mu, const double *y,
                      const double *logFactorials, int length, double *l, double *score);

} // namespace zolvin
