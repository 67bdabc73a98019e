// unit_root_regressions.h: the shared numerical steps of the unit-root tests: differencing, OLS
// and GLS detrending, the Dickey-Fuller regressor lists, least squares from a moment matrix and
// with residuals, and the information criteria of the lag-length choice.
#pragma once

#include "core/text/vstring.h"

#include "numeric/linalg/linalg.h"

#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zolvin {

class TriangularMatrix;
class sample;
class series;
class series_list;
class var_list;

// Pivot-ratio tolerances of the Cholesky factorisations: the lag-selection
// and autoregressive regressions from moments, and the regressions with
// residuals and of GLS detrending.
inline constexpr double momentRegressionTolerance = 1e-6;
inline constexpr double residualRegressionTolerance = choleskyTolerance;
// The kind passed by the ADF, DF-GLS and ERS/Ng-Perron callers: deterministic
// terms stay in the regression, as with kind 5.
inline constexpr int testRegressionKind = 9;

// The named temporaries of one unit-root run ("ydtrend", "yd1", "GLSResid"):
// unnamed series of the workfile's length, found by their names while the
// run lasts and never entered in the workfile. The scope owns them and frees
// them when the run ends, whichever way it ends.
class UnitRootScope {
public:
    UnitRootScope() = default;
    UnitRootScope(const UnitRootScope &) = delete;
    UnitRootScope &operator=(const UnitRootScope &) = delete;
    // The temporary of that name, made NA-filled on first use; null when no
    // workfile is current (error 20) or memory runs out.
    series *temporary(const char *name);
    // The temporary of that name (case-insensitive), or null when the run has
    // none.
    series *find(const vstring &name) const;

private:
    std::vector<std::pair<vstring, std::unique_ptr<series>>> entries_; // in order of making
};

// The values of a series over its whole length.
std::span<const double> seriesValues(const series &values);

// d = 0 copies every value from the sample's first observation to its last;
// d = 1 writes x[t] - x[t-1] and d = 2 x[t] - 2 x[t-1] + x[t-2] over that
// range wherever the terms lie in the workfile (NA in a term gives NA);
// observations before that keep the target's values. Other orders: error 400
// with subject "dd>2". False on failure.
[[nodiscard]] bool differenceSeries(const series &source, series &target, const sample &smpl,
                                    int d);
// The number of included observations of the sample at which the d-th
// difference is not NA; -1 while an error is pending or for a negative d.
int countDifferencedObservations(const series &values, const sample &smpl, int d);
// exogenous 0: the target receives the d-th difference; otherwise the
// residuals of the d-th difference regressed on C (and the trend term for 2)
// over the sample (`regressWithResiduals`).
[[nodiscard]] bool olsDetrend(const series &values, int d, const sample &smpl, int exogenous,
                              series &target);
// GLS detrending of the d-th difference x: alpha = 1 + cbar/T (cbar -7 for a
// constant, -13.5 with a trend, unless given; T = observations where x
// exists); x and the terms quasi-differenced, the first observation i0 kept
// undifferenced (x[i0], 1, t = 1); the target (when given) receives x[t] - b0
// (- b1 t with t = obs - i0 + 1) at the included observations; ssr the
// squared residuals of the quasi-differenced regression. exogenous 0: the
// target receives x. Errors 29 (no observations, fewer than the terms), 15.
[[nodiscard]] bool glsDetrend(const series &values, int d, const sample &smpl, int exogenous,
                              double &alpha, series *target, const double *cbar, double *ssr);
// The Dickey-Fuller regressor list: the target receives the GLS-detrended
// (with gls) or OLS-detrended series; the members are D(target), target(-1),
// C (exogenous >= 1, neither GLS nor kind 6), the trend term (exogenous 2,
// likewise), then D(target) at lags -1 .. -lags. targetName writes the member
// texts. The list is emptied first; the difference, constant and trend series
// it holds belong to it.
[[nodiscard]] bool buildTestRegressors(const series &values, int d, bool gls, int exogenous,
                                       int lags, const sample &smpl, series &target,
                                       const vstring &targetName, series_list &list, int kind);
// The autoregression of the spectral estimate: the regressor list of
// buildTestRegressors ("ydtrend" as target, the given lags) over the sample
// without extension, restricted to where every member exists; observations
// receives their number; fewer than lags + 1 is error 29 with the detail "for
// autoregressive spectral estimation with " + lags + " lags"; then
// regressFromMoments into coefficients and ssr.
[[nodiscard]] bool arSpectralRegression(const series &values, int d, const sample &smpl, int lags,
                                        int exogenous, bool gls, series &target,
                                        std::vector<double> &coefficients, double &ssr,
                                        int &observations, int kind);
// Least squares of the list's first member on its next k members, k + 1 the
// moment matrix's order: the regressor block's Cholesky factor in long double
// (pivot ratio 1e-6, error 15; the moments are left as they are), coefficients receives the k values, ssr the
// sum over the sample's included observations of the squared residuals from
// the list's data. Errors 19 (fewer than k regressors in the list), 500 (SSR
// NA).
[[nodiscard]] bool regressFromMoments(TriangularMatrix &moments, const var_list &list,
                                      std::vector<double> &coefficients, const sample &smpl,
                                      double &ssr);
// Least squares of the first member on all others over the observations of
// the sample where every member exists (pivot ratio 1e-11): coefficients
// resized to the regressors, residuals (when given) NA then y - Xb at the
// observations used, ssr when given. Errors 29 (fewer observations than
// regressors), 15.
[[nodiscard]] bool regressWithResiduals(const var_list &list, const sample &smpl,
                                        std::vector<double> &coefficients, series *residuals,
                                        double *ssr);

// Information criteria of n observations, k regressors, s2 = SSR/n and, for
// the modified ones, tau; NA when n, k, s2 or tau is negative.
double akaikeCriterion(double n, double k, double s2);
double schwarzCriterion(double n, double k, double s2);
double hannanQuinnCriterion(double n, double k, double s2);
double modifiedAkaikeCriterion(double n, double k, double s2, double tau);
double modifiedSchwarzCriterion(double n, double k, double s2, double tau);
double modifiedHannanQuinnCriterion(double n, double k, double s2, double tau);

} // namespace zolvin
