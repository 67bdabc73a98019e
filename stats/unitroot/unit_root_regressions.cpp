// unit_root_regressions.cpp: differencing, detrending, the Dickey-Fuller regressor lists and the
// least-squares steps of the unit-root tests.
#include "stats/unitroot/unit_root_regressions.h"

#include "core/dates/sample.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "numeric/linalg/refined_solve.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <cmath>

namespace zolvin {

namespace {

// c-bar of GLS detrending with a constant, and with a constant and a trend.
constexpr double constantCbar = -7.0;
constexpr double trendCbar = -13.5;

// A new unnamed NA series of the current workfile, or null (error 20 without
// a workfile).
series *makeTemporarySeries()
{
    if (!currentWorkfile()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    return new series(false);
}

// The observation count of a series.
int observationCount(const series &values)
{
    return values.length();
}

// The value at an observation; NA outside the series.
double valueAt(const series &values, int obs)
{
    return obs >= 0 && obs < values.length() ? values.storage()[obs] : naValue;
}

// The d-th difference at an observation (d = 0, 1 or 2); NA when a term lies
// before the series or is NA.
double differenceAt(const series &values, int obs, int d)
{
    if (d == 0)
        return valueAt(values, obs);
    if (d == 1)
        return valueAt(values, obs) - valueAt(values, obs - 1);
    return valueAt(values, obs) - 2.0 * valueAt(values, obs - 1) + valueAt(values, obs - 2);
}

// Appends a series the list owns, at a lag, under a text.
void addOwnedMember(series_list &list, series *member, int lag, const vstring &text)
{
    list.insertMember(member, lag, true, -1, true, &text);
}

// Appends a series the list only points to.
void addMember(series_list &list, series &member, int lag, const vstring &text)
{
    list.insertMember(&member, lag, false, -1, true, &text);
}

// A series of 1.0 at every observation, owned by the list, written "C".
bool addConstant(series_list &list)
{
    series *constant = makeTemporarySeries();
    if (!constant)
        return false;
    constant->fill(1.0);
    addOwnedMember(list, constant, 0, vstring("C"));
    return !errorPending();
}

// The trend term: 0 at the sample's first observation, rising by one each
// observation, written "@TREND(" + that observation's date + ")".
bool addTrend(series_list &list, const sample &smpl)
{
    series *trend = makeTemporarySeries();
    if (!trend)
        return false;
    for (int obs = 0; obs < trend->length(); ++obs)
        trend->storage()[obs] = obs - smpl.first();
    const vstring text = vstring("@TREND(") + smpl.obsToText(smpl.first(), 0, 0, 0) + vstring(")");
    addOwnedMember(list, trend, 0, text);
    return !errorPending();
}

// The sample restricted to the observations where every member of the list
// (at its lag) exists.
void restrictToList(sample &smpl, const var_list &list)
{
    (void)smpl.excludeMissing(membersAsColumns(list), nullptr, 0, 0, 9999);
}

// The regression of the moments' first member on the others by the numeric
// library's solve from moments (the regressor block's long double factor at the
// tolerance); the k coefficients into the vector. False with error 15 (or
// another) pending.
bool solveFromMoments(const TriangularMatrix &moments, double tolerance,
                      std::vector<double> &coefficients)
{
    int failedColumn = -1;
    if (solveFirstOnOthers(moments.storage(), moments.order(), tolerance, coefficients,
                           failedColumn))
        return true;
    if (failedColumn >= 0)
        setErrorCode(errNearSingular);
    return false;
}

// y_t - sum of b_j x_jt at an observation, from the list's data.
double residualAt(const var_list &list, std::span<const double> coefficients, int obs)
{
    double fitted = 0.0;
    for (std::size_t j = 0; j < coefficients.size(); ++j)
        fitted += coefficients[j] * list.memberValue(static_cast<int>(j) + 1, obs);
    return list.memberValue(0, obs) - fitted;
}

// Sum of the squared residuals over the included observations.
double sumOfSquaredResiduals(const var_list &list, std::span<const double> coefficients,
                             const sample &smpl)
{
    long double sum = 0.0L;
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        const double e = residualAt(list, coefficients, obs);
        sum += static_cast<long double>(e) * e;
    }
    return static_cast<double>(sum);
}

} // namespace

// ---- The run's temporaries ------------------------------------------------------------------

series *UnitRootScope::temporary(const char *name)
{
    if (series *found = find(vstring(name)))
        return found;
    series *made = makeTemporarySeries();
    if (!made)
        return nullptr;
    entries_.emplace_back(vstring(name), std::unique_ptr<series>(made));
    return made;
}

series *UnitRootScope::find(const vstring &name) const
{
    for (const auto &[entryName, values] : entries_)
        if (equalsIgnoringCase(entryName.view(), name.view()))
            return values.get();
    return nullptr;
}

// ---- Differences and detrending ---------------------------------------------------------------

std::span<const double> seriesValues(const series &values)
{
    return {values.storage(), static_cast<std::size_t>(values.length())};
}

bool differenceSeries(const series &source, series &target, const sample &smpl, int d)
{
    if (errorPending())
        return false;
    if (d < 0 || d > 2) {
        setErrorWithText(errNotImplemented, vstring("dd>2"), vstring());
        return false;
    }
    const int last = std::min(smpl.last(), observationCount(target) - 1);
    for (int obs = std::max(smpl.first(), d); obs <= last; ++obs) {
        const double value = differenceAt(source, obs, d);
        target.storage()[obs] = isNA(value) ? naValue : value;
    }
    return true;
}

int countDifferencedObservations(const series &values, const sample &smpl, int d)
{
    if (errorPending() || d < 0)
        return -1;
    int count = 0;
    for (int obs = std::max(smpl.first(), d); obs <= smpl.last(); ++obs)
        if (smpl.isIncluded(obs) && !isNA(differenceAt(values, obs, d)))
            ++count;
    return count;
}

bool olsDetrend(const series &values, int d, const sample &smpl, int exogenous, series &target)
{
    if (errorPending())
        return false;
    if (exogenous == 0)
        return differenceSeries(values, target, smpl, d);
    series *difference = makeTemporarySeries();
    if (!difference)
        return false;
    series_list list(4);
    addOwnedMember(list, difference, 0, values.memberText(0, d));
    if (!differenceSeries(values, *difference, smpl, d) || !addConstant(list))
        return false;
    if (exogenous == 2 && !addTrend(list, smpl))
        return false;
    std::vector<double> coefficients;
    return regressWithResiduals(list, smpl, coefficients, &target, nullptr);
}

bool glsDetrend(const series &values, int d, const sample &smpl, int exogenous, double &alpha,
                series *target, const double *cbar, double *ssr)
{
    if (errorPending())
        return false;
    std::unique_ptr<series> x(makeTemporarySeries());
    if (!x || !differenceSeries(values, *x, smpl, d))
        return false;
    if (exogenous == 0)
        return !target || differenceSeries(values, *target, smpl, d);
    // 1. The observations where x exists.
    sample used(smpl);
    const int length = observationCount(*x);
    (void)used.excludeMissingOfSeries(std::span<const double>(x->storage(), length), 0);
    const int t = used.included();
    if (t <= 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    // 2. The quasi-differencing coefficient.
    const double c = cbar ? *cbar : (exogenous == 1 ? constantCbar : trendCbar);
    alpha = 1.0 + c / t;
    // 3. Quasi-differenced x, constant and trend; the first observation kept whole.
    const int first = used.first();
    series_list list(3);
    series *qx = makeTemporarySeries();
    series *qc = makeTemporarySeries();
    series *qt = exogenous == 2 ? makeTemporarySeries() : nullptr;
    if (!qx || !qc || (exogenous == 2 && !qt)) {
        delete qx;
        delete qc;
        return false;
    }
    addOwnedMember(list, qx, 0, vstring("x"));
    addOwnedMember(list, qc, 0, vstring("c"));
    if (qt)
        addOwnedMember(list, qt, 0, vstring("t"));
    const double *xs = x->storage();
    qx->storage()[first] = xs[first];
    qc->storage()[first] = 1.0;
    if (qt)
        qt->storage()[first] = 1.0;
    for (int obs = first + 1; obs <= smpl.last() && obs < length; ++obs) {
        const double trendValue = obs - first + 1;
        const double quasi = xs[obs] - alpha * xs[obs - 1];
        qx->storage()[obs] = isNA(quasi) ? naValue : quasi;
        qc->storage()[obs] = 1.0 - alpha;
        if (qt)
            qt->storage()[obs] = trendValue - alpha * (trendValue - 1.0);
    }
    // 4. The regression of the quasi-differences.
    restrictToList(used, list);
    if (used.included() < exogenous || used.included() <= 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    TriangularMatrix moments(list.count());
    TriangularMatrix::computeMomentMatrix(moments, list, used);
    std::vector<double> b;
    if (errorPending() || !solveFromMoments(moments, residualRegressionTolerance, b))
        return false;
    // 5. The detrended series.
    if (target) {
        target->fill(naValue);
        for (int obs = used.first(); obs <= used.last(); ++obs) {
            if (!used.isIncluded(obs))
                continue;
            double detrended = xs[obs] - b[0];
            if (exogenous == 2)
                detrended -= b[1] * (obs - first + 1);
            target->storage()[obs] = detrended;
        }
    }
    // 6. The sum of squared residuals of the quasi-differenced regression.
    if (ssr)
        *ssr = sumOfSquaredResiduals(list, b, used);
    return !errorPending();
}

bool buildTestRegressors(const series &values, int d, bool gls, int exogenous, int lags,
                         const sample &smpl, series &target, const vstring &targetName,
                         series_list &list, int kind)
{
    if (errorPending())
        return false;
    list.clear();
    target.fill(naValue);
    bool terms = false;
    if (gls) {
        double alpha = naValue;
        if (!glsDetrend(values, d, smpl, exogenous, alpha, &target, nullptr, nullptr))
            return false;
    } else {
        if (!olsDetrend(values, d, smpl, exogenous, target))
            return false;
        terms = kind != 6;
    }
    // D(target) over the whole range, NA wherever a term is.
    series *difference = makeTemporarySeries();
    if (!difference)
        return false;
    for (int obs = 1; obs < difference->length(); ++obs) {
        const double value = target.storage()[obs] - target.storage()[obs - 1];
        difference->storage()[obs] = isNA(value) ? naValue : value;
    }
    const vstring differenceText = vstring("D(") + targetName + vstring(")");
    addOwnedMember(list, difference, 0, differenceText);
    addMember(list, target, -1, targetName + vstring("(-1)"));
    if (terms && exogenous >= 1 && !addConstant(list))
        return false;
    if (terms && exogenous == 2 && !addTrend(list, smpl))
        return false;
    for (int lag = 1; lag <= lags; ++lag)
        addOwnedMember(list, difference, -lag,
                       vstring("D(") + targetName + vstring("(-") + formatInt(lag) + vstring("))"));
    return !errorPending();
}

bool arSpectralRegression(const series &values, int d, const sample &smpl, int lags, int exogenous,
                          bool gls, series &target, std::vector<double> &coefficients, double &ssr,
                          int &observations, int kind)
{
    if (errorPending())
        return false;
    observations = 0;
    series_list list(lags + 4);
    if (!buildTestRegressors(values, d, gls, exogenous, lags, smpl, target, vstring("ydtrend"),
                             list, kind))
        return false;
    sample used(smpl);
    restrictToList(used, list);
    observations = used.included();
    if (observations < lags + 1) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for autoregressive spectral estimation with ") + formatInt(lags) +
                             vstring(" lags"));
        return false;
    }
    TriangularMatrix moments(list.count());
    TriangularMatrix::computeMomentMatrix(moments, list, used);
    return !errorPending() && regressFromMoments(moments, list, coefficients, used, ssr);
}

// ---- Least squares ------------------------------------------------------------------------

bool regressFromMoments(TriangularMatrix &moments, const var_list &list,
                        std::vector<double> &coefficients, const sample &smpl, double &ssr)
{
    if (errorPending())
        return false;
    // 1. The regressors the moment matrix covers.
    const int k = moments.order() - 1;
    if (k < 1 || list.count() - 1 < k) {
        setErrorCode(errMatrixSize);
        return false;
    }
    // 2. Cholesky of the regressor block and the solve.
    if (!solveFromMoments(moments, momentRegressionTolerance, coefficients))
        return false;
    // 3. The residual sum of squares from the data.
    ssr = sumOfSquaredResiduals(list, coefficients, smpl);
    if (isNA(ssr)) {
        setErrorWithText(errInternal, vstring("sum of squared residuals is NA"), vstring());
        return false;
    }
    return true;
}

bool regressWithResiduals(const var_list &list, const sample &smpl,
                          std::vector<double> &coefficients, series *residuals, double *ssr)
{
    if (errorPending())
        return false;
    // 1. The observations where every member exists.
    sample used(smpl);
    restrictToList(used, list);
    const int k = list.count() - 1;
    if (k < 1 || used.included() < k || used.included() == 0) {
        setErrorCode(errInsufficientObservations);
        return false;
    }
    // 2. The moment matrix and its Cholesky factor.
    TriangularMatrix moments(list.count());
    TriangularMatrix::computeMomentMatrix(moments, list, used);
    if (errorPending() || !solveFromMoments(moments, residualRegressionTolerance, coefficients))
        return false;
    // 3. The residuals and their sum of squares.
    if (residuals) {
        residuals->fill(naValue);
        for (int obs = used.first(); obs <= used.last(); ++obs)
            if (used.isIncluded(obs) && obs < residuals->length())
                residuals->storage()[obs] = residualAt(list, coefficients, obs);
    }
    if (ssr)
        *ssr = sumOfSquaredResiduals(list, coefficients, used);
    return !errorPending();
}

// ---- Information criteria -------------------------------------------------------------------

double akaikeCriterion(double n, double k, double s2)
{
    if (n < 0 || k < 0 || s2 < 0)
        return naValue;
    return std::log(s2) + 2.0 * k / n;
}

double schwarzCriterion(double n, double k, double s2)
{
    if (n < 0 || k < 0 || s2 < 0)
        return naValue;
    return std::log(s2) + k * std::log(n) / n;
}

double hannanQuinnCriterion(double n, double k, double s2)
{
    if (n < 0 || k < 0 || s2 < 0)
        return naValue;
    return std::log(s2) + 2.0 * k * std::log(std::log(n)) / n;
}

double modifiedAkaikeCriterion(double n, double k, double s2, double tau)
{
    if (n < 0 || k < 0 || s2 < 0 || tau < 0)
        return naValue;
    return std::log(s2) + 2.0 * (tau + k) / n;
}

double modifiedSchwarzCriterion(double n, double k, double s2, double tau)
{
    if (n < 0 || k < 0 || s2 < 0 || tau < 0)
        return naValue;
    return std::log(s2) + (tau + k) * std::log(n) / n;
}

double modifiedHannanQuinnCriterion(double n, double k, double s2, double tau)
{
    if (n < 0 || k < 0 || s2 < 0 || tau < 0)
        return naValue;
    return std::log(s2) + 2.0 * (tau + k) * std::log(std::log(n)) / n;
}

} // namespace zolvin
