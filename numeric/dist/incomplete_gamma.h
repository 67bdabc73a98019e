// incomplete_gamma.h: the regularized incomplete gamma function, the error function built on it,
// its inverse in x and its derivatives.
#pragma once

namespace zolvin {

// P(a, x) = gamma(a, x) / Gamma(a) for a > 0 and x >= 0 (AS 239). NA for an NA
// argument; 603 for a <= 0 or x < 0. Exactly 0 at x = 0 and 1 for x > 1e8 with
// a < 1000; a > 1000 uses the Wilson-Hilferty normal approximation (about 4
// digits). Elsewhere series or continued fraction to about 1e-14 relative. A
// continued fraction that has not converged after 100,000 steps raises 63.
double incompleteGamma(double a, double x);

// erf(x) = P(1/2, x^2), even in x (erf(-x) = erf(x) = erf(|x|)).
double errorFunction(double x);
// 1 - P(1/2, x^2), even in x likewise.
double errorFunctionComplement(double x);

// The x >= 0 with P(a, x) = p (DiDonato and Morris, ACM Algorithm 654, GAMINV:
// a start value refined by at most 24 Schroeder steps to about 1e-12 relative).
// 0 at p = 0; -log(1 - p) for a = 1; p = 1 raises 60. 603 for a <= 0, 605 for p
// outside [0, 1]; 61 when a start value or a step is not positive, 63 when the
// iteration cannot proceed, 64 from the small-shape start formula. NA with an
// error pending on entry.
double inverseIncompleteGamma(double a, double p);

// P(a, x) and its derivatives by kind (AS 187): 1 dP/dx (the gamma density),
// 2 dP/da, 3 d2P/dx2, 4 d2P/dxda, 5 d2P/da2, 6 P itself. An NA argument or
// another kind gives NA without an error; the arguments are not range-checked.
// A series or continued fraction that needs more than 250 steps raises 63.
double incompleteGammaDerivative(double a, double x, int kind);

} // namespace zolvin
