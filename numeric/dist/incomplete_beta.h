// incomplete_beta.h: the regularized incomplete beta function, its inverse and its derivatives.
#pragma once

namespace zolvin {

// I_x(a, b) for a, b > 0 and x in [0, 1]: with both shapes of 100 or more
// and x near the mean (within 3% of the smaller shape in a - (a + b) x),
// Temme's uniform expansion for two large shapes; near an end the positive
// series of that end's variable; elsewhere the continued fraction of the tail
// below the mean (modified Lentz), times x^a (1-x)^b / B(a, b) formed from
// Stirling's series for large shapes; to about 1e-13 relative. NA for
// an NA argument; 603 for a or b <= 0, 605 for x outside [0, 1]. Exactly x at
// 0 and 1. Raises 63 when the fraction has not settled in 1000 + 40
// sqrt(max(a, b)) steps (at most 5,000,000); with both shapes above 1e10 the
// fraction is not used (away from the mean the tail there is below the
// smallest double, and the expansion gives it as 0).
double incompleteBeta(double x, double a, double b);

// Both tails I_x(a, b) and 1 - I_x(a, b), each computed directly where it is
// the small one, for x given with its complement y = 1 - x (so a caller that
// knows y exactly, such as the t and F distributions, keeps its digits).
// Arguments are not checked (a, b > 0; x, y in [0, 1]). False with 63 set when
// the fraction does not settle; an NA argument gives NA tails and true.
bool incompleteBetaTails(double x, double y, double a, double b, double &lower, double &upper);

// The x in [0, 1] with I_x(a, b) = p: p itself at 0 and 1; the same argument
// errors as incompleteBeta, with p checked as a probability.
double inverseIncompleteBeta(double p, double a, double b);

// The x, with its complement y = 1 - x, at which the lower tail of I_x(a, b)
// is p and the upper tail q = 1 - p; both are given so that either may be
// tiny (down to the smallest double). Solved by Newton's method on the log of
// the smaller tail in the smaller of x and y, inside a bracket, from AS 109's
// start: at most 400 steps, each one incompleteBetaTails. Arguments are not
// checked. False with 63 set when it does not settle.
bool inverseIncompleteBetaTails(double p, double q, double a, double b, double &x, double &y);

// Derivatives of I_x(a, b) by kind: 1 d/dx (the beta density), 2 d/da, 3 d/db,
// 4 d2/dx2, 5 d2/dxda, 6 d2/dxdb, 7 d2/da2, 8 d2/dadb, 9 d2/db2. Kinds 2, 3, 7, 8
// and 9 are central differences in the shapes (steps of about 1e-8 relative for
// first and 1e-4 for second derivatives), good to roughly 7 and 5 digits. 0 for every kind
// at x = 0 and x = 1; another kind raises 188 "derivative type".
double incompleteBetaDerivative(double x, double a, double b, int kind);

} // namespace zolvin
