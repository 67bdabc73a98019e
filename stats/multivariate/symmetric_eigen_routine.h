// symmetric_eigen_routine.h: `rs_`, the real symmetric eigen-routine of the principal
// components, with the calling form and contract of the classic library routine.
#pragma once

namespace zolvin {

// Eigenvalues and, with matz nonzero, eigenvectors of the real symmetric
// n x n matrix whose lower triangle a holds in column order (a[col * nm +
// row], row >= col; the upper triangle is not read). Out: w the n eigenvalues
// in ascending order; z (n x n, column order, leading dimension nm) the
// orthonormal eigenvectors, column k belonging to w[k]. fv1 and fv2 are work
// arrays of n doubles kept for the calling form. ierr is 0 on success and
// nonzero when an eigenvalue did not converge (w and z are then not to be
// used); it never leaves an error pending for a non-converging iteration. An
// error pending on entry, or memory running out (error 4), leaves ierr -1.
void rs_(int nm, int n, const double *a, double *w, int matz, double *z, double *fv1, double *fv2,
         int &ierr);

} // namespace zolvin
