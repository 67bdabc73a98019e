// na_comparisons.h: comparisons and logical tests of doubles that follow the NA rule, and rounding
// to significant digits.
#pragma once

namespace zolvin {

// The NA rule of every comparison in the system: equality treats NA as a value
// equal only to itself; an ordering or logical test with NA on either side is
// false. NA is what `isNA` says (NaN and both infinities). Results are 1 or 0.

// 1 when both are NA, or neither is NA and they are equal.
int equalWithNA(double a, double b);
// The negation of equalWithNA: NA differs from every number, not from NA.
int notEqualWithNA(double a, double b);

// Ordering and logic: 0 when a or b is NA; otherwise the plain test. Each
// operand is tested on its own, so two large finite values compare normally
// (1e308 >= 1e308 is 1) although their sum would overflow.
int greaterOrEqualWithNA(double a, double b);
int lessOrEqualWithNA(double a, double b);
int greaterWithNA(double a, double b);
int lessWithNA(double a, double b);
// a != 0 or b != 0.
int orWithNA(double a, double b);
// a != 0 and b != 0.
int andWithNA(double a, double b);

// x rounded to digits significant digits, halves away from zero. NA gives NA;
// abs(x) <= zeroLimit gives 0; digits < 1 gives x unchanged. The digits before
// the decimal point are counted as the integer part of log10(abs(x)) + 1
// (truncated toward zero, a value within a relative 5.8e-8 below a power of ten
// counting as that power), so below 0.1 the count is not the usual one:
// (0.0123, 2) gives 0.01.
double roundToSignificant(double x, int digits, double zeroLimit);

} // namespace zolvin
