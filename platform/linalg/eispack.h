// eispack.h: the three EISPACK routines of the general eigenvalue computation (balancing,
// reduction to upper Hessenberg form, QR eigenvalues of a Hessenberg matrix) with their
// published contracts.
#pragma once

#include "platform/linalg/work_space.h"

#include <cstdint>

namespace zolvin::platform::eispack {

// The routines keep EISPACK's meaning and argument order: a is column-major
// with leading dimension nm >= n, and low and igh are 1-based row and column
// numbers as balanc hands them on. They never stop the program: NA (NaN or an
// infinity) in the matrix is answered as described at each routine.

// Balances the n x n matrix a in place (Parr and Reinsch): isolates
// eigenvalues by row and column permutations and scales the rest by powers of
// two so that row and column norms are comparable. low and igh receive the
// 1-based bounds of the part still to be reduced (rows and columns outside
// it are already upper triangular); scale receives n doubles: the
// permutation index (1-based) for the positions outside low..igh, the scaling
// factor inside. A matrix holding NA is left unbalanced: a untouched,
// low = 1, igh = n, every scale 1.
void balanc(std::int32_t nm, std::int32_t n, double *a, std::int32_t &low, std::int32_t &igh,
            double *scale);

// Reduces rows and columns low..igh of the balanced matrix a to upper
// Hessenberg form by stabilised elementary similarity transformations. The
// multipliers are left below the subdiagonal; interchanges receives in
// positions low+1..igh (1-based) the row and column exchanged with each,
// the other positions are untouched.
void elmhes(std::int32_t nm, std::int32_t n, std::int32_t low, std::int32_t igh, double *a,
            std::int32_t *interchanges);

// The eigenvalues of the upper Hessenberg matrix h (entries below the
// subdiagonal are ignored; h is destroyed) by the QR method. wr and wi
// receive the real and imaginary parts of all n eigenvalues in the order of
// the diagonal of the real Schur form; a complex conjugate pair sits in two
// neighbouring places, the one with the positive imaginary part first; the
// eigenvalues isolated by balanc (outside low..igh) are the diagonal
// elements there. ierr is 0, or j > 0 when the iteration limit was reached
// with the j-th eigenvalue undetermined: places 1..low-1 and j+1..n hold
// eigenvalues, the others are NA. A matrix holding NA gives ierr = n and NA
// everywhere; work space that cannot be had gives ierr = noWorkSpace
// (platform/linalg/work_space.h) and NA everywhere.
void hqr(std::int32_t nm, std::int32_t n, std::int32_t low, std::int32_t igh, double *h, double *wr,
         double *wi, std::int32_t &ierr);

} // namespace zolvin::platform::eispack
