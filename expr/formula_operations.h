// formula_operations.h: the operations of a formula whose domain has limits, on plain numbers,
// so that a statement computes them with the rules series generation follows.
#pragma once

namespace zolvin {

// Each gives the value series generation stores for the operation; NA gives NA
// without an error. Outside the operation's domain it sets the error series
// generation reports and gives NA:
// - formulaPower(base, exponent): base^exponent, 1 for an exponent 0; a negative
//   base with an exponent that is no integer is 471, 0 to a negative power 68
//   with subject "^"; an infinite result comes back as it is.
// - formulaArcFunction(x, cosine): the arc sine, or the arc cosine, of x in
//   -1 .. 1; elsewhere 68 with subject "ARCSIN" or "ARCCOS".
// - formulaModulus(x, y): the remainder of x / y with the sign of x (@MOD,
//   @MODULUS); y = 0 is 68 with subject "FMOD".
double formulaPower(double base, double exponent);
double formulaArcFunction(double x, bool cosine);
double formulaModulus(double x, double y);

} // namespace zolvin
