// forecast_standard_errors.cpp: the standard errors of an equation's forecasts: the variance
// due to coefficient uncertainty (the gradient of the forecast in the coefficient covariance),
// the disturbance variance and, for dynamic forecasts, their propagation through the lagged
// dependent variable and the ARMA terms by impulse weights; the rescaling of a transformed left
// side's S.E. to the dependent variable.
#include "core/app/shell_services.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/arma_struct.h"
#include "equation/equation_object.h"
#include "equation/views/forecast_handler_internal.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

namespace {

// The numeric step at a forecast value.
double stepAt(double value)
{
    // The constant part keeps the step above zero where the value is 0, so the slopes below never
    // divide by zero for that reason. A value of 50 gives 0.0050001, a value of 0 gives 1e-7.
    return std::fabs(value) * 0.0001 + 1e-7;
}

// Relative and minimum steps of the coefficient derivatives.
constexpr double coefficientStep = 1e-5;
constexpr double coefficientMinimumStep = 1e-6;

} // namespace

// Observations are workfile positions, not offsets into the forecast sample. Without an ARCH
// forecast the variance is the same everywhere: an S.E. of regression of 0.2 gives 0.04.
double ForecastHandler::disturbanceVariance(int obs) const
{
    if (!archVariance_.empty()) {
        // An observation outside the ARCH forecast gives NA, which the callers turn into an NA
        // standard error.
        if (obs < 0 || obs >= static_cast<int>(archVariance_.size()))
            return naValue;
        return archVariance_[static_cast<std::size_t>(obs)];
    }
    const double s = equation_.regressionStandardError();
    return isNA(s) ? naValue : s * s;
}

// The S.E. series holds variances while the steps run: first the coefficient part, then the
// disturbance part added to it, and only the last loop takes roots. The order of the calls is
// therefore fixed.
bool ForecastHandler::computeStandardErrors()
{
    if (!seSeries_)
        return true;
    double *se = seSeries_->storage();
    // Observations that no later step reaches, such as those outside the sample or without enough
    // lags, stay NA.
    std::fill(se, se + seSeries_->length(), naValue);
    // Works on a copy, so the upper-casing for the search does not touch the equation's own text.
    vstring specification = equation_.specification;
    specification.upperCaseOutsideQuotes();
    const bool explicitFormula =
        equation_.estimationSharing() == Equation::TextSharing::specification;
    // Coefficient uncertainty is left out for an explicit formula, for PDL terms, and for MA terms
    // whose innovations were not recovered, since the MA derivatives would all be NA without them.
    const bool withoutCoefficients = explicitFormula || (maxMaLag_ > 0 && innovations_.empty()) ||
                                     (" " + specification).find(" PDL(") > 0;
    if (withoutCoefficients)
        showStatusText("Standard Errors do not correct for coefficient uncertainty");
    else if (!addCoefficientVariance())
        return false;
    // When the coefficient part was left out the series is still all NA, so the flag tells the
    // next step to count it as zero instead of reading it.
    addInnovationVariance(!withoutCoefficients);
    // From variance to standard error: 0.0625 becomes 0.25. A negative variance gives NA rather
    // than the root of a negative number.
    for (int obs = sample_->first(); obs <= sample_->last(); ++obs)
        if (sample_->isIncluded(obs) && !isNA(se[obs]))
            se[obs] = se[obs] >= 0.0 ? std::sqrt(se[obs]) : naValue;
    seSeries_->markModified();
    return true;
}

// Computes g'Vg for each observation, where g is the gradient of the forecast in the coefficients
// and V their covariance. The gradient is ordered as the covariance is: structural coefficients,
// then AR and SAR, then MA and SMA.
bool ForecastHandler::addCoefficientVariance()
{
    const EqEstimates *results = equation_.results();
    if (!results || !results->covariance)
        return true;
    const TriangularMatrix &v = *results->covariance;
    command scan(equation_.coefficientNames.value_or(vstring()));
    std::vector<vstring> names;
    for (vstring name = scan.nextToken(); !name.isEmpty(); name = scan.nextToken())
        names.push_back(name);
    const int armaCount = arma_ ? arma_->coefficientCount() : 0;
    // The ARMA coefficients are taken to be the last names. With four names of which one is AR(1),
    // m is 3 and k is 4; a structural forecast uses only the first 3.
    const int m = static_cast<int>(names.size()) - armaCount;
    const int k = m + (structural_ ? 0 : arCoefCount_ + maCoefCount_);
    const bool arch = equation_.estimatorType() == EstimatorKind::arch;
    // The leading k by k block is all that is read, so a larger matrix is accepted for structural
    // forecasts and ARCH equations. Otherwise its size must match the names exactly.
    if (m < 0 || v.rowCount() < k ||
        (v.rowCount() != static_cast<int>(names.size()) && !structural_ && !arch)) {
        setErrorWithText(errInternal, vstring(), vstring("coefficient covariance of another size"));
        return false;
    }
    // 1. The structural part's derivatives, lagged dependent members reading
    // the forecast in a dynamic forecast.
    std::unique_ptr<RPNequation> gradientForm = compileResidualForm();
    if (!gradientForm)
        return false;
    if (dynamic_) {
        replaceDependentMembers(*gradientForm, true);
        if (!gradientForm->bindData())
            return false;
    }
    // An observation before the workfile's start, reached through an AR lag, gives NA. An
    // evaluation error is dropped, so it costs one observation and not the whole forecast.
    const auto regressorDerivative = [&](int j, int obs) {
        if (obs < 0)
            return naValue;
        // The residual form is lhs - (rhs): its derivative is minus the forecast's.
        const double d =
            gradientForm->coefficientDerivative(names[static_cast<std::size_t>(j)], obs,
                                                coefficientStep, coefficientMinimumStep, false);
        if (errorPending())
            (void)dropRecoverableError();
        return isNA(d) ? naValue : -d;
    };
    // The AR derivatives are lagged residuals, read from the workfile's RESID.
    const double *u = currentWorkfile()->resid()->storage();
    // Earlier observations lack the lagged values the equation needs and keep their NA.
    const int start = std::max(sample_->first(), gradientForm->largestLag());
    const int eFirst = innovationSample_ ? innovationSample_->first() : 0;
    const auto innovationAt = [&](int obs) {
        // The innovations are stored with maxMaLag_ values ahead of the first observation of their
        // sample. With eFirst 30 and a largest lag of 2, observation 28 is element 0 and
        // observation 30 is element 2.
        const long index = static_cast<long>(obs) - eFirst + maxMaLag_;
        if (index < 0 || index >= static_cast<long>(innovations_.size()))
            return naValue;
        return innovations_[static_cast<std::size_t>(index)];
    };
    const auto residualAt = [&](int obs) { return obs < 0 ? naValue : u[obs]; };
    double *se = seSeries_->storage();
    std::vector<double> g(static_cast<std::size_t>(k));
    for (int obs = start; obs <= sample_->last(); ++obs) {
        if (!sample_->isIncluded(obs))
            continue;
        for (int j = 0; j < m; ++j)
            g[j] = regressorDerivative(j, obs);
        if (!structural_ && arma_) {
            const ARMAstruct &arma = *arma_;
            // An AR term carries the lagged structural residual into the forecast, so each
            // regressor is quasi-differenced. With a coefficient of 0.5, a derivative of 3 now and
            // 2 one period back gives 3 - 0.5 * 2 = 2.
            for (int slot = 0; slot < arma.expandedArCount(); ++slot)
                for (int j = 0; j < m; ++j)
                    g[j] -= arma.value(slot) * regressorDerivative(j, obs - arma.lag(slot));
            for (int i = 0; i < arCoefCount_; ++i)
                g[m + i] = residualAt(obs - arma.lag(i));
            // AR and SAR factors multiply, so each pair has a cross term at the sum of their lags.
            // With AR(1) 0.5 and SAR(4) 0.4, the residual five periods back enters the SAR
            // derivative times -0.5 and the AR derivative times -0.4.
            for (int i = arma.arCount(); i < arCoefCount_; ++i)
                for (int j = 0; j < arma.arCount(); ++j) {
                    const double value = residualAt(obs - arma.lag(i) - arma.lag(j));
                    g[m + i] -= arma.value(j) * value;
                    g[m + j] -= arma.value(i) * value;
                }
            const int maFirst = m + arCoefCount_;
            const int maSlot = arma.maStart();
            // In a dynamic forecast the innovations after the start are unknown and count as zero.
            // With a largest MA lag of 2, the first two observations still use recovered
            // innovations and the later ones get zero derivatives.
            const bool pastMa = dynamic_ && obs - start >= maxMaLag_;
            for (int i = 0; i < maCoefCount_; ++i)
                g[maFirst + i] = pastMa ? 0.0 : innovationAt(obs - arma.lag(maSlot + i));
            for (int i = arma.maCount(); !pastMa && i < maCoefCount_; ++i)
                for (int j = 0; j < arma.maCount(); ++j) {
                    const double value =
                        innovationAt(obs - arma.lag(maSlot + i) - arma.lag(maSlot + j));
                    g[maFirst + i] -= arma.value(maSlot + j) * value;
                    g[maFirst + j] -= arma.value(maSlot + i) * value;
                }
        }
        double variance = 0.0;
        for (int a = 0; a < k; ++a)
            for (int b = 0; b < k; ++b)
                variance += g[a] * *v.elementAddress(a, b) * g[b];
        se[obs] = isNA(variance) ? naValue : variance;
    }
    return true;
}

void ForecastHandler::addInnovationVariance(bool withCoefficient)
{
    // The lag polynomial of the dependent variable multiplies that of the AR terms, so their
    // orders add up: one lagged dependent with AR(1) gives order 2.
    const int combinedLagOrder = dependentLagOrder_ + maxArLag_;
    if (dynamic_ && (combinedLagOrder > 0 || maxMaLag_ > 0)) {
        dynamicVariance(withCoefficient);
        return;
    }
    // Without dynamics errors do not build up, and the two variances simply add: 0.01 from the
    // coefficients and 0.04 from the disturbance give 0.05.
    double *se = seSeries_->storage();
    const int start = std::max(sample_->first(), forecastEq_->largestLag());
    for (int obs = start; obs <= sample_->last(); ++obs) {
        if (!sample_->isIncluded(obs))
            continue;
        const double coefficientPart = withCoefficient ? se[obs] : 0.0;
        const double value = coefficientPart + disturbanceVariance(obs);
        se[obs] = isNA(value) ? naValue : value;
    }
}

// Past errors feed into later forecasts. psi weights the disturbances and omega the coefficient
// part, each indexed by the distance from the first forecast observation.
void ForecastHandler::dynamicVariance(bool withCoefficient)
{
    const int first = sample_->first();
    const int last = sample_->last();
    const int n = last - first + 1;
    double *se = seSeries_->storage();
    std::vector<double> c(static_cast<std::size_t>(n), 0.0);
    // Copied first, because the loop below overwrites the series with totals while later
    // observations still need the earlier coefficient parts.
    if (withCoefficient)
        for (int h = 0; h < n; ++h)
            c[h] = se[first + h];
    if (arma_)
        arma_->expandCoefficients();
    std::vector<double> psi(static_cast<std::size_t>(n), 0.0);
    std::vector<double> omega(static_cast<std::size_t>(n), 0.0);
    const int combinedLagOrder = dependentLagOrder_ + maxArLag_;
    std::vector<double> a(static_cast<std::size_t>(combinedLagOrder) + 1, 0.0);
    for (int obs = first; obs <= last; ++obs) {
        const int h = obs - first;
        if (!sample_->isIncluded(obs))
            continue;
        // Values before the forecast's first observation are actual and carry no forecast error,
        // so the recursion reaches back no further than h steps.
        const int r = std::min(combinedLagOrder, h);
        // Rebuilt for each observation, since the slope in a lagged dependent variable can change
        // with its value.
        lagPolynomialAt(obs, a);
        if (h == 0) {
            psi[0] = omega[0] = 1.0;
        } else {
            // Only psi starts from the MA coefficient at lag h: a disturbance passes through the
            // MA terms, the coefficient part does not.
            psi[h] = omega[h] = 0.0;
            if (arma_ && h <= maxMaLag_)
                for (int k = 0; k < arma_->expandedMaCount(); ++k)
                    if (arma_->lag(arma_->maStart() + k) == h)
                        psi[h] = arma_->value(arma_->maStart() + k);
        }
        // With a single lag of 0.6 the weights run 1, 0.6, 0.36. At a disturbance variance of
        // 0.04, the variance is 0.04, then 0.04 * 1.36 = 0.0544, then 0.059584.
        for (int j = 1; j <= r; ++j) {
            psi[h] += a[j] * psi[h - j];
            omega[h] += a[j] * omega[h - j];
        }
        double variance = 0.0;
        for (int j = 0; j <= h; ++j)
            variance +=
                psi[j] * psi[j] * disturbanceVariance(obs - j) + omega[j] * omega[j] * c[h - j];
        se[obs] = isNA(variance) ? naValue : variance;
    }
}

// Fills a[i] with the effect on the forecast at obs of the value i periods back, combining lagged
// dependent members with AR terms. a[0] stays 0.
void ForecastHandler::lagPolynomialAt(int obs, std::vector<double> &a)
{
    std::fill(a.begin(), a.end(), 0.0);
    if (arma_ && !structural_)
        for (int slot = 0; slot < arma_->expandedArCount(); ++slot)
            a[arma_->lag(slot)] += arma_->value(slot);
    if (dependentLagOrder_ <= 0)
        return;
    double *y = forecastSeries_->storage();
    const double z0 = evaluateRpnAt(*forecastEq_, obs);
    if (errorPending())
        (void)dropRecoverableError();
    for (int i = 1; i <= dependentLagOrder_ && obs - i >= 0; ++i) {
        // The equation reads its lagged values from the forecast series itself, so one element is
        // nudged and put back before the next lag. It is the workfile's output and must come out
        // unchanged.
        const double kept = y[obs - i];
        const double h = stepAt(kept);
        y[obs - i] = kept + h;
        const double g = evaluateRpnAt(*forecastEq_, obs);
        if (errorPending())
            (void)dropRecoverableError();
        y[obs - i] = kept;
        // The numeric slope in lag i, then its cross terms with the AR part. A slope of 0.6 with
        // AR(1) 0.5 gives a[1] = 1.1 and a[2] = -0.3.
        const double l = (g - z0) / h;
        a[i] += l;
        if (arma_ && !structural_)
            for (int slot = 0; slot < arma_->expandedArCount(); ++slot)
                if (i + arma_->lag(slot) < static_cast<int>(a.size()))
                    a[i + arma_->lag(slot)] -= l * arma_->value(slot);
    }
}

bool ForecastHandler::compileExpressionEquation()
{
    // Compiled once and kept, as the rescaling and both bands of the graph use it for many
    // observations.
    if (expressionEq_)
        return true;
    auto made = std::make_unique<RPNequation>();
    vstring text = dependentExpression_;
    // The limit ends the loop even if the forecast name itself contains the dependent's name as a
    // word, where a replacement could always be found.
    for (int guard = 0; guard < 10000 && text.replaceWord(dependentName_, forecastName_); ++guard) {
    }
    if (!made->compile(text, 0) || !made->bindData())
        return false;
    // Kept only after compiling and binding both succeed. On failure the error stays set, and the
    // caller decides whether to drop it.
    expressionEq_ = std::move(made);
    return true;
}

// Divides each S.E. by the absolute slope of the left-side expression at the forecast. For LOG(YD)
// at a forecast of 10 the slope is about 0.1, so an S.E. of 0.05 in logs becomes about 0.5 in YD.
void ForecastHandler::rescaleStandardErrors()
{
    if (expressionMode_ == 0 || forecastExpression_ || !seSeries_ || !seSeries_->storage())
        return;
    if (!compileExpressionEquation()) {
        (void)dropRecoverableError();
        return;
    }
    double *y = forecastSeries_->storage();
    double *se = seSeries_->storage();
    for (int obs = sample_->first(); obs <= sample_->last(); ++obs) {
        if (!sample_->isIncluded(obs))
            continue;
        const double kept = y[obs];
        const double z0 = evaluateRpnAt(*expressionEq_, obs);
        const double h = stepAt(kept);
        y[obs] = kept + h;
        const double z1 = evaluateRpnAt(*expressionEq_, obs);
        // Restored before any error is looked at, so a failed evaluation cannot leave the nudged
        // value in the forecast.
        y[obs] = kept;
        if (errorPending())
            (void)dropRecoverableError();
        const double slope = std::fabs((z1 - z0) / h);
        // A flat expression says nothing about the variable's error, so a zero slope gives NA
        // instead of a division by zero.
        se[obs] = isNA(slope) || slope == 0.0 || isNA(se[obs]) ? naValue : se[obs] / slope;
    }
    seSeries_->markModified();
}

// Starts from the forecast itself. For LOG with a forecast of 10 and a target 0.1 above its log,
// the first step goes to about 11 and the next ones settle near 11.0517.
double ForecastHandler::solveExpressionFor(int obs, double target)
{
    if (!compileExpressionEquation()) {
        (void)dropRecoverableError();
        return naValue;
    }
    double *y = forecastSeries_->storage();
    const double kept = y[obs];
    double v = kept;
    // Newton steps with a numeric slope: the expressions of a left side are smooth.
    for (int iteration = 0; iteration < 100 && !isNA(v); ++iteration) {
        // The expression reads the forecast series, so each trial value has to be written there
        // before it is evaluated.
        y[obs] = v;
        const double z = evaluateRpnAt(*expressionEq_, obs);
        const double h = stepAt(v);
        y[obs] = v + h;
        const double zh = evaluateRpnAt(*expressionEq_, obs);
        if (errorPending())
            (void)dropRecoverableError();
        const double slope = (zh - z) / h;
        if (isNA(z) || isNA(slope) || slope == 0.0) {
            v = naValue;
            break;
        }
        const double next = v - (z - target) / slope;
        // The tolerance is relative for values above 1 and absolute below. If it is not met within
        // 100 steps, the last value reached is returned.
        if (std::fabs(next - v) <= 1e-15 * std::max(1.0, std::fabs(v))) {
            v = next;
            break;
        }
        v = next;
    }
    // Every way out of the loop passes here, so the forecast gets its own value back, also when no
    // solution was found.
    y[obs] = kept;
    return isNA(v) ? naValue : v;
}

} // namespace zolvin
