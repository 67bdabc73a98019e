// incomplete_gamma.h: the regularized incomplete gamma function, the error function built on it,
// its inverse in x and its derivatives.
#pragma once

namespace zolvin {

// P(a, x) = gamma(a, x) / Gamma(a) for a > 0 and x >= 0: the series below x =
// a + 1, Legendre's continued fraction above, times x^a e^-x / Gamma(a) formed
// from Stirling's series for large a, to about 1e-14 relative in the tail each
// computes. NA for an NA argument; 603 for a <= 0 or x < 0. Exactly 0 at x = 0.
// Above a = 1e10 Temme's uniform asymptotic expansion, both tails to about
// 1e-13 relative in a fixed number of operations. A series or fraction that
// has not settled in 1000 + 40 sqrt(a) steps (at most 5,000,000) raises 63.
double incompleteGamma(double a, double x);
// Q(a, x) = 1 - P(a, x), computed directly where it is small; the same checks.
double incompleteGammaComplement(double a, double x);
// Both tails P(a, x) and Q(a, x) without argument checks; false with 63 set
// when the series or fraction does not settle; NA arguments give NA tails.
bool incompleteGammaTails(double a, double x, double &lower, double &upper);

// erf(x) = sign(x) P(1/2, x^2), odd in x.
double errorFunction(double x);
// erfc(x) = Q(1/2, x^2) for x >= 0 and 2 - erfc(-x) below 0.
double errorFunctionComplement(double x);

// The x >= 0 with P(a, x) = p: the start of DiDonato and Morris (ACM Algorithm
// 654, GAMINV) refined by Newton's method on the log of the smaller tail inside
// a bracket (at most 400 steps) to nearly full precision. 0 at p = 0; -log(1 -
// p) for a = 1; p = 1 raises 60. 603 for a <= 0, 605 for p outside [0, 1]; 61
// when the start value is not positive (the quantile underflows), 63 when the
// iteration cannot proceed, 64 from the small-shape start formula. NA with an
// error pending on entry.
double inverseIncompleteGamma(double a, double p);
// The same for the lower tail p given with its complement q = 1 - p, either
// of which may be tiny; arguments not checked beyond p = 0 (0) and q = 0 (60).
double inverseIncompleteGammaTails(double a, double p, double q);

// P(a, x) and its derivatives by kind (AS 187): 1 dP/dx (the gamma density),
// 2 dP/da, 3 d2P/dx2, 4 d2P/dxda, 5 d2P/da2, 6 P itself. An NA argument or
// another kind gives NA without an error; the arguments are not range-checked.
// A series or continued fraction that needs more than 250 steps raises 63.
double incompleteGammaDerivative(double a, double x, int kind);

} // namespace zolvin
