// system_estimation.cpp: GMM, and LS or TSLS of an explicit equation with bracketed ARMA terms,
// through a one-equation system: the system described, estimated through the installed hook, and
// the residuals, statistics, covariance, J-statistic and inverted roots taken back.
#include "equation/estimation_engine.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/arma_struct.h"
#include "equation/derivative_matrix.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/one_equation_system.h"
#include "equation/regression_statistics.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zolvin {
namespace {

// The value of list member i at the observation (its lag applied); NA outside its data.
double listValueAt(const series_list &list, int i, int obs)
{
    // A member that is not a series has no values to read and counts as missing.
    const auto *s = dynamic_cast<const series *>(list.getMember(i));
    if (!s)
        return naValue;
    // The sum is formed in 64 bits so that a large lag cannot overflow an int. Observation 0 with
    // lag -1 gives -1, which is before the data and so NA.
    const std::int64_t at = static_cast<std::int64_t>(obs) + list.memberLag(i);
    return at >= 0 && at < s->length() ? s->storage()[at] : static_cast<double>(naValue);
}

// The sum of squares of the values, accumulated in long double.
double longSquares(std::span<const double> values)
{
    long double sum = 0.0L;
    // Casting one factor makes the product long double as well, not just the running sum.
    for (double e : values)
        sum += static_cast<long double>(e) * e;
    return static_cast<double>(sum);
}

} // namespace

// Describes the system, has the hook estimate it, and then rebuilds the equation's own statistics
// from the coefficients. It needs results_ to exist beforehand, and a false return leaves the
// reason in the error state unless results_ was missing.
bool EquationEngine::estimateBySystem(series *residualTarget)
{
    if (errorPending() || !results_)
        return false;
    OneEquationSystem system;
    if (!configureSystem(system))
        return false;
    SystemEstimate estimate;
    if (!oneEquationSystemHook().estimate(equation_, system, estimate)) {
        // The system refuses MA terms in its own words; the equation names the
        // specification that takes them.
        if (errorCode() == errArmaNotInSystems && dropRecoverableError())
            setErrorCode(errArmaNeedsRegressorList);
        return false;
    }
    // The covariance is kept by the equation's coefficients, so one of another order is refused
    // before any result is stored.
    if (!estimate.covariance || estimate.covariance->order() != coefficientCount_) {
        setErrorWithCStrings(errInternal, "",
                             "the system's covariance does not match the equation's coefficients");
        return false;
    }
    if (!finishSystemStatistics(residualTarget))
        return false;
    EqEstimates &results = *results_;
    // Set once finishSystemStatistics has stored the other statistics in the same results.
    if (estimatorType_ == EstimatorKind::gmm)
        results.statistics->setValue(statJ, estimate.jStatistic);
    // Ownership passes to the results here; the estimate's covariance must not be read after this.
    results.covariance = std::move(estimate.covariance);
    if (ARMAstruct *terms = arma()) {
        // The roots are computed from the expanded coefficients, so the expansion comes first.
        terms->expandCoefficients();
        results.extraMatrix = terms->computeRoots(false);
    }
    return !errorPending();
}

bool EquationEngine::configureSystem(OneEquationSystem &system) const
{
    // Without an instrument text even these two estimators skip the block, and the system keeps
    // its default method.
    const bool instrumented =
        estimatorType_ == EstimatorKind::twoStage || estimatorType_ == EstimatorKind::gmm;
    if (instrumented && equation_.instruments && !equation_.instruments->isEmpty()) {
        const ARMAstruct *terms = arma();
        // ARMA coefficients are not regressors: an explicit equation with 5 coefficients, 2 of
        // them ARMA, needs instruments for 3.
        const int regressionCount =
            isList_ ? parsed_.regressionCount
                    : coefficientCount_ - (terms ? terms->coefficientCount() : 0);
        const int instrumentCount = instruments_ ? instruments_->count() : 0;
        // One regressor more than the counted instruments is let through: 3 instruments pass with
        // 4 regressors and are refused with 5.
        if (instrumentCount + 1 < regressionCount) {
            setErrorWithText(errInsufficientInstruments, vstring(),
                             formatInt(instrumentCount) +
                                 (instrumentCount == 1 ? " instrument for " : " instruments for ") +
                                 formatInt(regressionCount) + " regressors");
            return false;
        }
        // The instrument line goes in ahead of the equation line.
        system.lines.push_back("INST " + *equation_.instruments);
        if (estimatorType_ == EstimatorKind::twoStage) {
            system.method = systemMethodTwoStage;
        } else {
            system.method = systemMethodGmm;
            system.weightingIterations = 1;
            system.gmm = parseGmmOptions(equation_.options);
        }
    }
    // The equation text written from the specification is preferred; the specification itself
    // serves when there is none.
    const vstring *text = equation_.estimationEquation();
    system.lines.push_back(text ? *text : equation_.specification);
    system.sampleText = equation_.sampleText;
    system.options = equation_.options;
    return true;
}

// Gives the residuals before any ARMA filtering, indexed by observation. An explicit equation
// evaluates its compiled form; a list subtracts coefficient times regressor from the dependent
// variable.
bool EquationEngine::structuralResiduals(std::vector<double> &residuals)
{
    ARMAstruct *terms = arma();
    // The AR terms read the residuals of the observations before the sample.
    sample widened(*sample_);
    // With a highest AR lag of 2 and a sample starting at observation 10, residuals are wanted
    // from observation 8.
    if (terms && terms->maxArLag() > 0)
        widened.includeLags(terms->maxArLag(), nullptr, 0);
    if (!isList_) {
        series work;
        if (errorPending() || !compiled_->computeResiduals(work, widened))
            return false;
        residuals.assign(work.storage(), work.storage() + work.length());
        return true;
    }
    coef_list coefficients(*equation_.coefficientNames);
    if (errorPending())
        return false;
    Vector b(coefficients.count());
    coefficients.getRow(b);
    // This series is made for its length alone, which sets how many observations the residuals
    // cover.
    const series work;
    residuals.assign(static_cast<std::size_t>(std::max(work.length(), 0)), naValue);
    // Member 0 is the dependent variable, hence one regressor fewer than members. The smaller
    // count also keeps the loop inside the coefficient vector.
    const int regressorCount = std::min(regressors_->count() - 1, coefficients.count());
    const int last = std::min(widened.last(), static_cast<int>(residuals.size()) - 1);
    for (int obs = std::max(widened.first(), 0); obs <= last; ++obs) {
        // Observations left out of the widened sample keep the NA they were filled with.
        if (!widened.isIncluded(obs))
            continue;
        long double e = listValueAt(*regressors_, 0, obs);
        for (int j = 0; j < regressorCount; ++j)
            e -= static_cast<long double>(*b.elementAddress(0, j)) *
                 listValueAt(*regressors_, j + 1, obs);
        residuals[static_cast<std::size_t>(obs)] = static_cast<double>(e);
    }
    return true;
}

// Works in stages: residuals by observation, ARMA filtering, packing into rows of included
// observations, weighting, and statistics. The coefficients must already hold the system's
// estimates.
bool EquationEngine::finishSystemStatistics(series *residualTarget)
{
    if (!sample_ || (isList_ ? !regressors_ : !compiled_)) {
        setErrorWithCStrings(errInternal, "", "a system estimation without sample or equation");
        return false;
    }
    std::vector<double> byObservation;
    if (!structuralResiduals(byObservation))
        return false;
    // The ARMA terms at the system's estimates: the AR filter, then the MA innovations.
    if (ARMAstruct *terms = arma()) {
        terms->expandCoefficients();
        const int length = static_cast<int>(byObservation.size());
        Matrix filtered(1, length);
        std::copy(byObservation.begin(), byObservation.end(), filtered.elementAddress(0, 0));
        // The filter runs over the estimation sample, not the widened one; the earlier residuals
        // serve as lagged values.
        if (!terms->applyArFilter(filtered, *sample_))
            return false;
        std::copy(filtered.elementAddress(0, 0), filtered.elementAddress(0, 0) + length,
                  byObservation.begin());
        if (terms->expandedMaCount() > 0) {
            Matrix innovations(1, length);
            // The innovations are computed from the AR-filtered values that were just copied back,
            // so this step cannot come before the filter.
            if (!terms->computeInnovations(byObservation, *sample_, &innovations, 0, nullptr))
                return false;
            std::copy(innovations.elementAddress(0, 0), innovations.elementAddress(0, 0) + length,
                      byObservation.begin());
        }
    }
    // The included observations: residuals, dependent values and weights.
    std::vector<std::int64_t> positions;
    // Positions, residuals and weights grow together, one entry per included observation. Weights
    // stay empty when the equation has none.
    std::vector<double> residuals;
    std::vector<double> weights;
    for (int obs = std::max(sample_->first(), 0);
         obs <= sample_->last() && obs < static_cast<int>(byObservation.size()); ++obs) {
        if (!sample_->isIncluded(obs))
            continue;
        positions.push_back(obs);
        residuals.push_back(byObservation[static_cast<std::size_t>(obs)]);
        if (!weights_.empty())
            weights.push_back(weights_[static_cast<std::size_t>(obs)]);
    }
    std::vector<double> dependent;
    if (isList_) {
        for (std::int64_t obs : positions)
            dependent.push_back(listValueAt(*regressors_, 0, static_cast<int>(obs)));
    } else {
        // An explicit equation has no dependent series in a list, so its values are computed, and
        // their count is checked against the residuals below.
        DerivativeMatrix *matrix = derivativeMatrix();
        if (!matrix || !matrix->computeDependent(dependent))
            return false;
    }
    if (dependent.size() != residuals.size()) {
        setErrorWithCStrings(errInternal, "", "the dependent values do not match the residuals");
        return false;
    }
    // Both forms are kept because the statistics are reported weighted and unweighted. With no
    // weights the loop does nothing and the two are equal.
    std::vector<double> weightedResiduals = residuals;
    std::vector<double> weightedDependent = dependent;
    for (std::size_t row = 0; row < weights.size(); ++row) {
        weightedResiduals[row] *= weights[row];
        weightedDependent[row] *= weights[row];
    }
    RegressionStatisticsInput pass;
    pass.coefficientCount = coefficientCount_;
    pass.positions = positions;
    pass.residuals = weightedResiduals;
    pass.dependent = weightedDependent;
    pass.weights = weights;
    pass.ssr = longSquares(weightedResiduals);
    // A log likelihood is asked for under least squares alone, not for two-stage or GMM.
    pass.formsLogLikelihood = estimatorType_ == EstimatorKind::leastSquares;
    SummaryStatistics statistics;
    SummaryStatistics unweighted;
    computeEstimationStatistics(pass, residuals, dependent, longSquares(residuals), statistics,
                                unweighted);
    storeStatistics(*results_, statistics, unweighted);
    // The unweighted residuals into the target, NA elsewhere in the sample.
    if (residualTarget) {
        // The sample's range is cleared first, so excluded observations inside it end as NA, while
        // values outside the range stay untouched.
        double *data = residualTarget->storage();
        const int length = residualTarget->length();
        for (int obs = std::max(sample_->first(), 0); obs <= sample_->last() && obs < length; ++obs)
            data[obs] = naValue;
        for (std::size_t row = 0; row < positions.size(); ++row)
            if (positions[row] < length)
                data[positions[row]] = residuals[row];
    }
    return !errorPending();
}

} // namespace zolvin
