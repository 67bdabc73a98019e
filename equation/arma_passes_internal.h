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

// target[i] = a[i] - phi * x[i] for i < n: a copied into target, then
// armaSubtractScaled, in one pass.
void armaDifferenceScaled(const double *a, double phi, const double *x, std::size_t n,
                          double *target);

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

// The innovation chains of up to armaLaneLimit runs with one MA term at lag 1, side by side so
// that their latencies overlap, each lane m kept in a register from step to step. Forward:
// e_m(t) = source[m][t] - theta[m] e_m(t - 1) for t = 0 .. n - 1 from e_m(-1) = start[m]; with
// squares, the squares of lane 0's values are added in order in long double into *squares.
// Backward: e_m(t) = source[m][t] - theta[m] e_m(t + 1) for t = n - 1 .. 0 from e_m(n) =
// start[m]. Each value goes to innovation[m][t].
constexpr int armaLaneLimit = 7;
void armaForwardLagOneLanes(int lanes, const double *const *source, const double *theta,
                            const double *start, double *const *innovation, std::int64_t n,
                            long double *squares);
void armaBackwardLagOneLanes(int lanes, const double *const *source, const double *theta,
                             const double *start, double *const *innovation, std::int64_t n);

// One forward pass of innovation chains with one MA term at lag 1 from e(-1) = 0, side by side,
// for the objective and the derivatives at once. Lane 0 runs at theta[0] on in: its values go
// to e[t] and their squares are added in order in long double into *squares. Then P pairs of
// lanes on in at theta[1 + 2j] and theta[2 + 2j]: the difference of each pair's values, the
// first's less the second's, goes to pairDifference[j][t]. Then F lanes on in[t] + added[j][t]:
// their values less lane 0's go to filtered[j][t]. Each lane's last value goes to last (the
// lanes in that order). 1 + 2P + F is at most armaLaneLimit; false for other counts.
bool armaForwardLagOneFused(int pairs, int columns, const double *in, std::int64_t n,
                            const double *theta, double *e, long double *squares,
                            const double *const *added, double *const *pairDifference,
                            double *const *filtered, double *last);

// The derivative of the innovations by an MA coefficient as armaMaDerivative forms it, from the
// differences plus - minus (difference) and halfPlus - halfMinus (halfDifference, null for the
// central difference alone) already taken.
void armaMaDerivativeOfDifferences(const double *difference, const double *halfDifference,
                                   double h, std::size_t n, double *target);

} // namespace zolvin
