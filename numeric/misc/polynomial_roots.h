// polynomial_roots.h: the roots of a polynomial with complex coefficients by Laguerre's method
// with deflation (used for the AR and MA polynomials of ARMA estimates).
#pragma once

#include "numeric/misc/complex_number.h"

#include <span>

namespace zolvin {

// The largest degree the root finder accepts (it works on a copy of at most
// 100 coefficients).
inline constexpr int largestPolynomialDegree = 99;

// All m roots of a[0] + a[1] z + ... + a[m] z^m, written to places 1..m of
// roots (place 0 is not touched), sorted by real part in ascending order
// (equal real parts keep the order in which they were found). Each root is
// found by laguerreRoot from 0 on the polynomial deflated by the roots found
// before; a root whose imaginary part is at most 4e-6 times its real part in
// magnitude gets an imaginary part of exactly 0. With polish, each root is
// then refined by laguerreRoot on the undeflated coefficients.
// Accuracy: the iteration stops once abs(p(x)) is at most 1e-7 of the bound
// on p's rounding error, sum abs(a[i]) abs(x)^i, so a simple root r is found
// to about 1e-7 sum abs(a[i]) abs(r)^i / abs(p'(r)), and a root of
// multiplicity k to about the k-th root of that.
// False on failure, with the roots not yet found left as they were:
// error 19 when m is outside 0..99 or either array holds fewer than m + 1
// values; 469 for NA coefficients (or NA arising on the way); 60 when a
// product meets a part beyond 1e100; 66 for a zero divisor on the way; 122,
// its detail naming the degree, when a root is not found in 80 iterations (so
// also for a zero leading coefficient, whose deflation ends in a constant). Nothing is done
// while an error is pending.
[[nodiscard]] bool findPolynomialRoots(const complexArray &a, int m, complexArray &roots,
                                       bool polish);

// One root of a[0] + ... + a[m] z^m by Laguerre's method, as in Numerical
// Recipes, section 9.5 (routine laguer), from the start x; x becomes the root
// and iterations the number of iterations run (1..80). Every tenth step is
// shortened by a fixed fraction to break limit cycles. False on failure, with
// x as far as it got: error 19 when m < 1 or a holds fewer than m + 1 values;
// the complex arithmetic's errors (469, 60, 66); 122 after 80 iterations
// without convergence, its detail naming the degree m. Nothing is done while an error is pending.
[[nodiscard]] bool laguerreRoot(std::span<const ComplexNumber> a, int m, ComplexNumber &x,
                                int &iterations);

} // namespace zolvin
