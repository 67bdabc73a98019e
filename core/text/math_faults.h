// math_faults.h: math functions that turn floating-point faults into the pending error.
#pragma once

namespace zolvin {

// Each answers the function's value, or NA with the matching error set when
// the argument is out of range: log of x <= 0 gives 64, sqrt of x < 0 gives 67,
// pow of a negative base with a non-integer power gives 471, another domain
// fault gives 68 with the function's command-language name as subject (ARCSIN,
// ARCCOS, ^, ...), an overflow gives 60. An NA argument gives NA and no error;
// an underflow gives 0. An error already pending is kept.
double checkedLog(double x);
double checkedLog10(double x);
double checkedSqrt(double x);
double checkedPow(double x, double y);
double checkedAsin(double x);
double checkedAcos(double x);
double checkedExp(double x);

// Tests the sticky floating-point flags raised since they were last cleared:
// division by zero sets 66, an invalid operation 466, an overflow 60 (unless an
// error is pending); underflow and inexact are ignored. The flags are cleared.
// Answers the pending error code.
int checkFloatingPointFlags();

} // namespace zolvin
