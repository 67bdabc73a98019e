// special_functions.h: argument checks of the numeric functions, log(1 + x), the gamma and beta
// families, factorials, binomial coefficients and the modified Bessel function K.
#pragma once

namespace zolvin {

// Argument checks shared by every distribution function. Each returns 0 when the
// argument is usable and 1 when the caller must return NA. NA is tested first and
// fails silently, so NA in gives NA out without an error.

// 1 for NA or x <= 0; x <= 0 raises 603 unless an error is pending.
int checkPositiveArgument(double x);
// 1 for NA, x < 0 (603 unless an error is pending) or, with integerFlag set, a
// non-integer x (606, raised over any pending error).
int checkNonNegativeArgument(double x, int integerFlag);
// 1 for NA or p outside [0, 1]; 605 unless an error is pending.
int checkProbabilityArgument(double p);

// log(1 + x); NA stays NA. For |x| <= 0.375 the ALNREL rational approximation of
// DiDonato and Morris keeps full precision near 0.
double logOnePlus(double x);

// log Gamma(x) for x > 0 by the Lanczos approximation (g = 7, nine terms),
// relative accuracy about 1e-15. Exactly 0 at 1 and 2; -log x below the smallest
// normal double; NA without an error from 2.5599833278516383e305 on.
double logGamma(double x);
// Gamma(x) = exp(logGamma(x)); NA when an error is pending on entry or the value
// overflows (x above about 171.6).
double gammaFunction(double x);
// Gamma'(x) = Gamma(x) psi(x); NA when an error is pending on entry.
double gammaDerivative(double x);
// Gamma''(x) = Gamma(x) (psi'(x) + psi(x)^2); NA when an error is pending on entry.
double gammaSecondDerivative(double x);
// psi(x), x > 0: the recurrence up to x >= 10, then the asymptotic series to
// the x^-14 term; about 15 correct digits (absolute error about 1e-15 close to
// the root at 1.4616).
double digamma(double x);
// psi'(x), x > 0: the same scheme; relative accuracy about 1e-15.
double trigamma(double x);

// log n! for a non-negative integer n (603, 606 otherwise).
double logFactorial(double n);
// n!: the exact product in double arithmetic up to 30, floor(exp(logGamma(n + 1)))
// above; NA once it overflows.
double factorial(double n);
// log C(n, k) for non-negative integers; k > n raises 61.
double logBinomialCoefficient(double n, double k);
// C(n, k) rounded to the nearest integer.
double binomialCoefficient(double n, double k);

// log B(a, b) = logGamma(a) + logGamma(b) - logGamma(a + b); NA when an error is
// pending on entry.
double logBeta(double a, double b);
// B(a, b): 0 when log B < -300; log B > 300 raises 60 and still returns the value.
double betaFunction(double a, double b);
// Derivatives of log B(a, b) by kind: 1 d/da, 2 d/db, 3 d2/da2, 4 d2/dadb,
// 5 d2/db2. Another kind raises 188 "derivative type". NA when an error is pending.
double logBetaDerivative(double a, double b, int kind);
// The same derivatives of B(a, b) itself.
double betaDerivative(double a, double b, int kind);

// K_nu(x) for nu >= 0 and x > 0, or exp(x) K_nu(x) when scaled != 0. Computed as
// the last of the orders nu - floor(nu), ..., nu; NA when not every order could
// be computed (overflow) or when an error is pending on entry.
double besselK(double nu, double x, double scaled);
// Fills values[i] = K_{alpha+i}(x), i = 0 .. count - 1 (times exp(x) when scaled
// is 1) by W. J. Cody's RKBESL; alpha in [0, 1), x > 0. Returns the number of
// orders computed; elements not computed stay NA, and with a failed argument
// check (603 for x, 605 for alpha) nothing is computed. Unscaled values for x
// beyond 1/EPS underflow to 0.
int besselKSequence(double alpha, double x, int scaled, double *values, int count);

} // namespace zolvin
