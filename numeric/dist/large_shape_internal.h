// large_shape_internal.h: terms of Stirling's series that keep the digits of the incomplete gamma
// and beta functions when their shapes are large, and the pieces the two share.
#pragma once

namespace zolvin {

// log Gamma(z) - ((z - 1/2) log z - z + log sqrt(2 pi)), Stirling's remainder,
// for z >= 8 (its asymptotic series, good to about 1e-16 there).
double stirlingRemainder(double z);

// log Gamma(b) - log Gamma(a + b) for a > 0 and b >= 8, by Stirling's series
// in both (no difference of two large log Gamma values).
double logGammaRatio(double a, double b);

// e - log(1 + e) for e > -1, without the cancellation of the plain difference
// near e = 0.
double logOnePlusRemainder(double e);

// log B(a, b) for a, b > 0, keeping its digits when one or both shapes are
// large (no difference of two large log Gamma values).
double logBetaOfShapes(double a, double b);

// log(x^a e^-x / Gamma(a)) for a > 0 and x > 0, without cancellation for large a.
double logGammaFrontFactor(double a, double x);

// lambda = a - (a + b) x, the offset of x from the mean a / (a + b) in units
// of 1 / (a + b), for x given with its complement y = 1 - x; keeps its digits
// when a + b is large (the rounding of (a + b) x would otherwise dominate it).
double betaMeanOffset(double x, double y, double a, double b);

// log(x^a y^b / B(a, b)) for x in (0, 1) given with its complement y = 1 - x,
// without cancellation for large shapes.
double logBetaFrontFactor(double x, double y, double a, double b);

// Q(a, x) divided by its front factor x^a e^-x / Gamma(a), for a > 0 and x >
// 0: Legendre's continued fraction from x = a + 1 up, the complement of the
// series below. NA with 63 set when it does not settle. (Defined with the
// incomplete gamma function; the large-shape expansion of the incomplete beta
// function is built on it.)
double upperGammaOverFront(double a, double x);

} // namespace zolvin
