// strip_kernels_internal.h: the element loops of the strip evaluator, built for the baseline
// processor and for AVX2 and AVX-512, the version chosen once at load time.
#pragma once

namespace zolvin::strips {

// Every routine runs the same IEEE operation per element in each version (the
// expression library is compiled without fused multiply-add), so the version
// never changes a bit. Arrays hold length elements (length at most a strip);
// an output may be the very array of an input, never overlap one otherwise.

enum class ArithmeticKind { add, subtract, multiply, divide };

// target[i] = left op right at every position; a null array stands for its
// constant (at most one side). Division here is the plain quotient.
void arithmetic(ArithmeticKind kind, const double *left, double leftConstant, const double *right,
                double rightConstant, int length, double *target);

// target[i] = left op (a[i] * b[i]) for add or subtract: a product and the
// operation that takes it as its right operand in one pass, each element the
// same two IEEE operations in the same order. A null array stands for its
// constant (any of the three). Whether every result is finite (no NaN).
bool combineProduct(ArithmeticKind kind, const double *left, double leftConstant, const double *a,
                    double aConstant, const double *b, double bConstant, int length,
                    double *target);

// target[i] = fabs(x[i]) op right for add, subtract or multiply; a null right
// stands for its constant.
void absoluteThen(ArithmeticKind kind, const double *x, const double *right, double rightConstant,
                  int length, double *target);

// target[i] = -x[i] and fabs(x[i]).
void negate(const double *x, int length, double *target);
void absolute(const double *x, int length, double *target);

// target[i] = x[i] * x[i] (target must not be x); whether every x is finite.
bool squareFinite(const double *x, int length, double *target);

// target[i] = -(x[i] * x[i]) (target must not be x); whether every x is finite.
bool negatedSquareFinite(const double *x, int length, double *target);

// Whether every x lies in low .. high (no NaN).
bool allWithin(const double *x, int length, double low, double high);

// target[i] = left / right[i] where right[i] is finite and not zero, left / 1
// elsewhere (target must not be right); whether every divisor was such.
bool divideByFinite(const double *left, double leftConstant, const double *right, int length,
                    double *target);

// target[i] = left[i] / d where d = c op (a[i] * b[i]) (op add or subtract) is
// finite and not zero, left[i] / 1 elsewhere (target must not be left, a or
// b): the divisor's three operations and the division in one pass; whether
// every divisor was such.
bool divideByProductSum(ArithmeticKind kind, const double *left, double c, const double *a,
                        const double *b, int length, double *target);

// out[i] = x[i]; whether every value is finite (no NaN).
bool copyWithinEndBounds(const double *x, int length, double *out);

} // namespace zolvin::strips
