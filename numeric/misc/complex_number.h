// complex_number.h: the small complex arithmetic of the system, with its NA rule, and
// `complexArray`, the array of complex values that the polynomial root finder exchanges.
#pragma once

#include "numeric/matrix/dbl_array.h"

namespace zolvin {

// A complex value, passed and returned by value. It is NA when either part is
// NA (`isNA`).
struct ComplexNumber {
    double re; // real part
    double im; // imaginary part
};

// The NA rule of every operation below except complexMake and complexScale:
// the complex operands are checked with complexCheck (the first, then the
// second); when the check answers 1 the result is (NA, NA) (NA for
// complexModulus). So while any error is pending every result is NA and no
// further error is set; an NA operand sets error 469 only when nothing was
// pending.

// (re, im).
ComplexNumber complexMake(double re, double im);
// 1 when an error is pending, or when z is NA (then error 469 is set); else 0.
int complexCheck(ComplexNumber z);
// The value (NA, NA).
ComplexNumber complexNA();

// a + b and a - b, part by part.
ComplexNumber complexAdd(ComplexNumber a, ComplexNumber b);
ComplexNumber complexSubtract(ComplexNumber a, ComplexNumber b);
// a b. A part of a or b beyond 1e100 in magnitude: error 60 and NA.
ComplexNumber complexMultiply(ComplexNumber a, ComplexNumber b);
// a / b by division scaled on the larger part of b. A zero divisor: error 66
// and NA; a quotient beyond the double range: error 60 and NA.
ComplexNumber complexDivide(ComplexNumber a, ComplexNumber b);
// abs(z), computed without overflow of the squares.
double complexModulus(ComplexNumber z);
// The principal square root (real part >= 0; on the negative real axis the
// imaginary part takes the sign of im, so (-4, 0) gives (0, 2)).
ComplexNumber complexSqrt(ComplexNumber z);
// (x re, x im); no NA check.
ComplexNumber complexScale(double x, ComplexNumber z);
// 1 / z, the scaled division with 1 as dividend. Zero: error 66 and NA.
ComplexNumber complexReciprocal(ComplexNumber z);

// An array of n complex values kept as 2n doubles: value i has its real part
// at double 2i and its imaginary part at double 2i + 1. Polynomial
// coefficients are held as a[0..m] (a[i] multiplies z^i) and roots in places
// 1..m, so callers make arrays of m + 1 values. Adds nothing to `dblArray`
// but the layout.
class complexArray : public dblArray {
public:
    // Room for n complex values, all (0, 0); errors as dblArray's constructor.
    explicit complexArray(int n);
};

} // namespace zolvin
