// ordered_estimation.cpp: the engine's ordered choice estimation (ordered probit, logit and
// extreme value): the rows of the model, the starting values from a binary fit of the same
// distribution, the optimiser run, the statistics with the generalized residuals, and the
// covariance options.
#include "equation/binary_choice.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/likelihood_family.h"
#include "equation/member_values_internal.h"
#include "equation/ordered_choice.h"
#include "equation/regression_statistics.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

// The step by which automatic starting limit points are pushed apart.
constexpr double limitPointStep = 1e-8;
// The binary method of each ordered distribution.
constexpr int binaryLogitCode = 3;
constexpr int binaryProbitCode = 4;
constexpr int binaryExtremeCode = 26;

// The quantile of the ordered model's distribution.
double orderedQuantile(int methodCode, double p)
{
    if (methodCode == methodOrderedLogistic)
        return logisticQuantile(p);
    if (methodCode == methodOrderedExtremeValue)
        return extremeValueQuantile(p);
    return normalQuantile(p);
}

// The median of the values (the mean of the middle two of an even count).
double medianOf(std::vector<double> values)
{
    const std::size_t n = values.size();
    std::sort(values.begin(), values.end());
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Whether a single regressor puts every row with d = 1 above, or below,
// every row with d = 0: the binary likelihood then has no maximum.
bool separatesOutcomes(const std::vector<double> &d, std::span<const double> x)
{
    double min[2] = {naValue, naValue};
    double max[2] = {naValue, naValue};
    for (std::size_t row = 0; row < d.size(); ++row) {
        const int v = d[row] == 1.0 ? 1 : 0;
        min[v] = isNA(min[v]) ? x[row] : std::min(min[v], x[row]);
        max[v] = isNA(max[v]) ? x[row] : std::max(max[v], x[row]);
    }
    return max[0] < min[1] || min[0] > max[1];
}

// The slopes of the binary model of d = (y >= split) on the model's
// regressors and a constant, by maximum likelihood over the same rows, into
// slopes. False (no error set) when the binary model has no maximum or the
// fit does not converge.
bool fitPreliminaryBinary(const OrderedChoiceModel &model, int binaryMethod, double split,
                          std::vector<double> &slopes)
{
    const ModelRows &rows = model.rows();
    const int p = model.regressorCount();
    BinaryChoiceData data;
    data.methodCode = binaryMethod;
    data.copies.reserve(2);
    std::vector<double> &d = data.copies.emplace_back(static_cast<std::size_t>(rows.rowCount));
    for (int row = 0; row < rows.rowCount; ++row)
        d[static_cast<std::size_t>(row)] = rows.dependent[static_cast<std::size_t>(row)] >= split;
    data.dependent = d;
    for (int i = 0; i < p; ++i) {
        if (separatesOutcomes(d, rows.regressors[static_cast<std::size_t>(i)]))
            return false;
        data.regressors.push_back(rows.regressors[static_cast<std::size_t>(i)]);
    }
    data.regressors.push_back(
        data.copies.emplace_back(static_cast<std::size_t>(rows.rowCount), 1.0));
    data.firstObservation = rows.firstObservation;
    data.observations = rows.observations;
    data.dateOf = rows.dateOf;
    Vector values(p + 1, 0, false);
    for (int j = 0; j <= p; ++j)
        data.coefficients.push_back(values.elementAddress(j, 0));
    BinaryChoiceModel binary(std::move(data));
    TriangularMatrix covariance(p + 1);
    LikelihoodRunSettings run;
    run.coefficients = &values;
    run.covariance = &covariance;
    // The preliminary fit is an estimation of its own: the settings' iteration
    // limit and convergence, not the ordered model's M= and C=.
    const IterationLimits limits = currentIterationLimits();
    followSettingsIterationLimits();
    const int status = maximizeLikelihood(binary, run);
    setCurrentIterationLimits(limits.maxIterations, limits.convergence);
    if (errorPending() || status == 3 || binary.predictsEveryOutcome())
        return false;
    slopes.resize(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i)
        slopes[static_cast<std::size_t>(i)] = *values.elementAddress(i, 0);
    return true;
}

} // namespace

bool EquationEngine::coefficientAddresses(coef_list &coefficients, int k,
                                          std::vector<double *> &addresses) const
{
    for (int j = 0; j < k; ++j) {
        double *value = coefficients.elementAddress(j, 0);
        if (!value) {
            setErrorWithText(errInternal, coefficients.getMemberText(j),
                             vstring("a coefficient of the model has no value"));
            return false;
        }
        addresses.push_back(value);
    }
    return true;
}

std::function<vstring(int)> EquationEngine::observationDateText() const
{
    const sample *smpl = sample_.get();
    return [smpl](int t) {
        return smpl->obsToText(t, 0, 0, dateDisplayOptions().dayFirst ? 1 : 0);
    };
}

bool EquationEngine::maximizeLikelihoodModel(LikelihoodFamily &model, coef_list &coefficients,
                                             LikelihoodRunSettings &run, double lambdaFloor)
{
    reportSettings();
    if (errorPending())
        return false;
    const std::span<const vstring> options(equation_.options);
    run = likelihoodRunSettingsFor(options, coefficients, results_->covariance.get(),
                                   [this](const vstring &text) { addMessage(text); });
    run.lambdaFloor = lambdaFloor;
    (void)maximizeLikelihood(model, run);
    return !errorPending();
}

bool EquationEngine::applyLikelihoodCovarianceOption(LikelihoodFamily &model,
                                                     const LikelihoodRunSettings &run)
{
    CovarianceOptionSettings covariance;
    covariance.options = std::span<const vstring>(equation_.options);
    covariance.methodCode = methodCode_;
    covariance.addNote = run.addNote;
    return applyCovarianceOption(model, *results_->covariance, covariance);
}

bool EquationEngine::gatherModelRows(ModelRows &rows, coef_list &coefficients, int k) const
{
    if (!regressors_ || !sample_ || coefficients.count() < k) {
        setErrorWithCStrings(errInternal, "", "a model whose regressors and coefficients differ");
        return false;
    }
    const int p = regressors_->count() - 1;
    const int n = std::max(sample_->included(), 0);
    const int first = sample_->first();
    rows.rowCount = n;
    rows.firstObservation = first;
    // The rows: one run from the first included observation, or a list of
    // them where the sample has gaps.
    if (n > 0 && sample_->last() - first + 1 != n)
        for (int t = first; t <= sample_->last(); ++t)
            if (sample_->isIncluded(t))
                rows.observations.push_back(t);
    rows.copies.reserve(static_cast<std::size_t>(p) + 1);
    // A member's column over the rows: a span into its series when the rows
    // are one run inside its data, else a copy.
    const auto column = [&](int member) {
        const MemberValues values(*regressors_, member);
        const std::int64_t from = static_cast<std::int64_t>(first) + values.lag;
        if (rows.observations.empty() && values.values && from >= 0 && from + n <= values.length)
            return std::span<const double>(values.values + from, static_cast<std::size_t>(n));
        std::vector<double> &copy = rows.copies.emplace_back(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row)
            copy[static_cast<std::size_t>(row)] = values.at(rows.observation(row));
        return std::span<const double>(copy);
    };
    rows.dependent = column(0);
    for (int i = 1; i <= p; ++i)
        rows.regressors.push_back(column(i));
    if (!coefficientAddresses(coefficients, k, rows.coefficients))
        return false;
    rows.dateOf = observationDateText();
    return true;
}

bool EquationEngine::orderedStartingValues(OrderedChoiceModel &model)
{
    const double s = startingValueFraction();
    const int p = model.regressorCount();
    const int m = model.categoryCount();
    const ModelRows &rows = model.rows();
    // 1. S alone: the current values, whose limit points must ascend.
    if (isNA(s) || s < 0.0) {
        const int j = model.firstNonAscendingLimit();
        if (j < 0)
            return true;
        setErrorWithText(errLimitPointsNotAscending, vstring(),
                         formatNumber(model.coefficient(p + j)));
        return false;
    }
    // 2. The slopes of the binary model split at the median (at the
    // mid-range when the median is the lowest value), or zeros for S=0.
    if (p > 0 && s > 0.0) {
        const std::vector<double> y(rows.dependent.begin(), rows.dependent.end());
        const auto [low, high] = std::minmax_element(y.begin(), y.end());
        double split = std::ceil(medianOf(y));
        if (split == *low)
            split = std::ceil(0.5 * (*low + *high));
        const int binaryMethod = methodCode_ == methodOrderedLogistic       ? binaryLogitCode
                                 : methodCode_ == methodOrderedExtremeValue ? binaryExtremeCode
                                                                            : binaryProbitCode;
        std::vector<double> slopes;
        if (!fitPreliminaryBinary(model, binaryMethod, split, slopes)) {
            if (!dropRecoverableError())
                return false;
            setErrorCode(errNoStartingValues);
            return false;
        }
        for (int i = 0; i < p; ++i)
            model.setCoefficient(i, slopes[static_cast<std::size_t>(i)]);
    } else {
        for (int i = 0; i < p; ++i)
            model.setCoefficient(i, 0.0);
    }
    // 3. The index at the regressors' means.
    long double centre = 0.0L;
    for (int i = 0; i < p; ++i) {
        long double sum = 0.0L;
        for (const double x : rows.regressors[static_cast<std::size_t>(i)])
            sum += x;
        centre += model.coefficient(i) * (sum / rows.rowCount);
    }
    // 4. The limit points at the quantiles of the cumulative shares, then
    // pushed apart where they do not ascend.
    const std::vector<int> &counts = model_.categories.counts;
    long long cumulative = 0;
    for (int j = 1; j < m; ++j) {
        cumulative += counts[static_cast<std::size_t>(j - 1)];
        const double share = static_cast<double>(cumulative) / rows.rowCount;
        double g = orderedQuantile(methodCode_, share) + static_cast<double>(centre);
        if (j > 1 && !(g > model.coefficient(p + j - 2)))
            g = model.coefficient(p + j - 2) + limitPointStep;
        model.setCoefficient(p + j - 1, g);
    }
    return !errorPending();
}

bool EquationEngine::orderedStatistics(OrderedChoiceModel &model, series *residualTarget)
{
    EqEstimates &results = *results_;
    const ModelRows &rows = model.rows();
    const int n = model.observationCount();
    const int p = model.regressorCount();
    // 1. The generalized residuals, straight into the residual series when there is one.
    std::vector<double> scratch;
    const std::span<double> byObservation =
        residualsByObservation(residualTarget, model.residualTargetLength(), scratch);
    const double squares = model.residuals(byObservation, ResidualKind::generalized);
    if (errorPending())
        return false;
    if (residualTarget) {
        residualTarget->markModified();
        showStatusText("RESID contains the generalized residuals");
    }
    // 2. The summary statistics: the dependent variable's moments, the
    // likelihood, and no least-squares rows.
    std::vector<double> rowResiduals(static_cast<std::size_t>(n));
    std::vector<std::int64_t> positions;
    for (int row = 0; row < n; ++row)
        rowResiduals[static_cast<std::size_t>(row)] =
            byObservation[static_cast<std::size_t>(rows.observation(row))];
    if (!rows.observations.empty())
        positions.assign(rows.observations.begin(), rows.observations.end());
    RegressionStatisticsInput input;
    input.residuals = rowResiduals;
    input.dependent = rows.dependent;
    input.positions = positions;
    input.ssr = squares;
    input.fSumOfSquares = squares;
    input.coefficientCount = model.coefficientCount();
    SummaryStatistics statistics = computeRegressionStatistics(input);
    statistics[statLogLikelihood] = model.logLikelihood();
    for (const SummaryStatIndex index :
         {statRegressionSe, statSumSquaredResid, statF, statProbF, statDurbinWatson})
        statistics[index] = naValue;
    storeStatistics(results, statistics, emptySummaryStatistics());
    // 3-4. The test of the slopes against the model of the limit points alone.
    double restricted = naValue;
    if (p > 0) {
        long double sum = 0.0L;
        for (const int count : model_.categories.counts)
            sum += count * std::log(static_cast<double>(count) / n);
        restricted = static_cast<double>(sum);
    }
    LikelihoodStatisticsInput likelihood;
    likelihood.coefficientCount = model.coefficientCount();
    likelihood.observationCount = n;
    likelihood.hasConstant = false;
    likelihood.restrictions = p;
    likelihood.restrictedLogLikelihood = restricted;
    likelihood.estimatorType = EstimatorKind::ordered;
    (void)addLikelihoodStatistics(*results.statistics, likelihood);
    return !errorPending();
}

std::unique_ptr<OrderedChoiceModel> EquationEngine::makeOrderedModel(coef_list &coefficients) const
{
    OrderedChoiceData data;
    data.methodCode = methodCode_;
    data.categoryCount = model_.categories.count();
    if (!gatherModelRows(data.rows, coefficients, coefficientCount_))
        return nullptr;
    for (int row = 0; row < data.rows.rowCount; ++row)
        data.category.push_back(
            model_.categories.categoryOf[static_cast<std::size_t>(data.rows.observation(row))]);
    return std::make_unique<OrderedChoiceModel>(std::move(data));
}

bool EquationEngine::estimateOrdered(series *residualTarget)
{
    if (errorPending() || !results_ || !equation_.coefficientNames)
        return false;
    if (!isList_) {
        setErrorWithText(errNotAvailable, vstring("An ordered model of an explicit equation"),
                         vstring());
        return false;
    }
    coef_list coefficients(*equation_.coefficientNames);
    if (errorPending())
        return false;
    std::unique_ptr<OrderedChoiceModel> made = makeOrderedModel(coefficients);
    if (!made)
        return false;
    OrderedChoiceModel &model = *made;
    // 1. The note; 2. the starting values; 3. the settings echo.
    addMessage("Number of ordered indicator values: " + formatInt(model.categoryCount()));
    if (!orderedStartingValues(model))
        return false;
    // The settings echo and the optimiser.
    LikelihoodRunSettings run;
    if (!maximizeLikelihoodModel(model, coefficients, run))
        return false;
    // 7. The statistics and the covariance the options ask for.
    if (!orderedStatistics(model, residualTarget))
        return false;
    return applyLikelihoodCovarianceOption(model, run);
}

} // namespace zolvin
