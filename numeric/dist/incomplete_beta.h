// incomplete_beta.h: the regularized incomplete beta function, its inverse and its derivatives.
#pragma once

namespace zolvin {

// I_x(a, b) for a, b > 0 and x in [0, 1] (AS 63 with Soper's reduction). NA for an
// NA argument; 603 for a or b <= 0, 605 for x outside [0, 1]. Exactly x at 0 and 1.
double incompleteBeta(double x, double a, double b);

// The x in [0, 1] with I_x(a, b) = p (AS 109 with the accuracy rule of AS R83):
// p itself at 0 and 1; the same argument errors as incompleteBeta, with p
// checked as a probability.
double inverseIncompleteBeta(double p, double a, double b);

// Derivatives of I_x(a, b) by kind: 1 d/dx (the beta density), 2 d/da, 3 d/db,
// 4 d2/dx2, 5 d2/dxda, 6 d2/dxdb, 7 d2/da2, 8 d2/dadb, 9 d2/db2. Kinds 2, 3, 7, 8
// and 9 are central differences in the shapes (steps of about 1e-8 relative for
// first and 1e-4 for second derivatives), good to roughly 7 and 5 digits. 0 for every kind
// at x = 0 and x = 1; another kind raises 188 "derivative type".
double incompleteBetaDerivative(double x, double a, double b, int kind);

} // namespace zolvin
