// arma_passes_internal.h: the column passes of an ARMA estimation over plain arrays (structural
// residuals, filtered regressors, lagged residuals, MA-side differences), built once per
// processor kind so that they run several elements at a time; every version does the same IEEE
// operations in the same order per element.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolvin {

// u[t] = x[0][t] - beta[0] x[1][t] - ... - beta[r - 1] x[r][t], the terms
// taken in that order, for from <= t < to; NA where included[t] is 0 (t at
// or beyond includedEnd counts as excluded) or the value is not finite. w[t]
// gets the same value.
void armaStructuralResiduals(const double *const *x, const double *beta, int r,
                             const std::int16_t *included, int includedEnd, int from, int to,
                             double *u, double *w);

// The AR filter of the structural residuals u into w, as
// `ARMAstruct::applyArFilter` forms it in place from w = u: for first -
// maxLag <= t <= last (t >= 0), NA where t < first or included[t] is 0 (t at
// or beyond includedEnd counts as excluded), else u[t] - phi[0] u[t - lag[0]]
// - ... over the terms in order (a lag before observation 0 reading NA), NA
// where that is not finite. Other elements of w are left as they are.
void armaArFilter(const double *u, const double *phi, const int *lag, int terms, int maxLag,
                  const std::int16_t *included, int includedEnd, int first, int last, double *w);

// column[i] -= phi * x[i] for i < n.
void armaSubtractScaled(double *column, double phi, const double *x, std::size_t n);

// target[i] = a[i] + b[i] for i < n.
void armaSum(const double *a, const double *b, std::size_t n, double *target);

// target[i] = a[i] - b[i] for i < n.
void armaDifference(const double *a, const double *b, std::size_t n, double *target);

// The derivative of the innovations by an MA coefficient from the runs at v +
// h and v - h, and (halfPlus not null) at v + h/2 and v - h/2: minus the
// central difference -(plus - minus) / (2h), extrapolated as -(4/3) d -
// (1/3) times it with d = (halfPlus - halfMinus) / h. Written into target.
void armaMaDerivative(const double *plus, const double *minus, const double *halfPlus,
                      const double *halfMinus, double h, std::size_t n, double *target);

} // namespace zolvin
