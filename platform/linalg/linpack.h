// linpack.h: the four LINPACK routines of the numerical library (LU with condition estimate,
// solve, determinant and inverse, singular value decomposition) with their published contracts.
#pragma once

#include "platform/linalg/work_space.h"

#include <cstdint>

namespace zolvin::platform::linpack {

// The routines keep LINPACK's meaning and argument order: matrices are
// column-major with leading dimension lda >= n, pivot indices are 1-based as
// LINPACK returns them, and the factors are left as the solve, determinant and
// inverse expect them. They never stop the program: a matrix with NA (NaN or
// an infinity) or an argument the library would refuse is answered as a
// failure through the result described at each routine; so is work space
// that cannot be had (platform/linalg/work_space.h).

// The caller's question between the columns of a long factorisation or
// inversion (a user break, say): true stops the routine at once, its outputs
// then of no use. dgeco and dgedi ask it once per column of the work that
// follows each block of columns (a column costs about 2 n x 64
// multiplications, or n^2 in the triangular inverse), and not at all for a
// matrix of at most 64 columns. Null: never asked.
using StopRequest = bool (*)();

// The status of dgedi stopped by its StopRequest.
inline constexpr std::int32_t stoppedOnRequest = noWorkSpace + 1;

// LU factorisation with partial pivoting of the n x n matrix a, in place, and
// the reciprocal condition estimate in the 1-norm. ipvt receives n pivot
// indices, z is n doubles of work. rcond is 0 for an exactly singular matrix
// and for one holding NA. False, with a untouched and rcond 0, when the work
// space could not be had. Stopped by stop: true with rcond 0 (the caller
// knows why).
[[nodiscard]] bool dgeco(double *a, std::int32_t lda, std::int32_t n, std::int32_t *ipvt,
                         double &rcond, double *z, StopRequest stop = nullptr);

// Solves A x = b (job 0) or A' x = b (job non-zero) with the factors of dgeco;
// b (n doubles) is overwritten by x.
void dgesl(const double *a, std::int32_t lda, std::int32_t n, const std::int32_t *ipvt, double *b,
           std::int32_t job);

// From the factors of dgeco: with the tens digit of job the determinant as
// det[0] x 10^det[1], 1 <= |det[0]| < 10 or det[0] = 0; with the units digit
// the inverse, written over a. work is n doubles. Answers 0, or non-zero when
// the inverse was asked of exactly singular factors (a is then of no use);
// stoppedOnRequest when stop ended the inverse.
int dgedi(double *a, std::int32_t lda, std::int32_t n, const std::int32_t *ipvt, double det[2],
          double *work, std::int32_t job, StopRequest stop = nullptr);

// Singular value decomposition of the n x p matrix x (destroyed). s receives
// min(n, p) singular values in decreasing order (non-negative); e is p doubles
// (zeroed). job's tens digit: 0 no left vectors, 1 all n, 2 the first
// min(n, p) into u (leading dimension ldu); units digit: 0 no right vectors,
// 1 the p x p matrix V (not V') into v (leading dimension ldv). work is n
// doubles. info is 0, noWorkSpace when the work space could not be had, or
// another non-zero value when the iteration did not converge or x holds NA.
void dsvdc(double *x, std::int32_t ldx, std::int32_t n, std::int32_t p, double *s, double *e,
           double *u, std::int32_t ldu, double *v, std::int32_t ldv, double *work, std::int32_t job,
           std::int32_t &info);

} // namespace zolvin::platform::linpack
