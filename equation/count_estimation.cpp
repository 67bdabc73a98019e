// count_estimation.cpp: the engine's count model estimation (Poisson, negative binomial and the
// quasi-likelihoods): the starting values from least squares of ln(y + 0.5), the optimiser run,
// the statistics with the residuals y - exp(x'b), and the covariance options.
#include "equation/count_models.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/likelihood_family.h"
#include "equation/regression_statistics.h"
#include "numeric/linalg/linalg.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zolvin {
namespace {

// The least-squares coefficients of ln(y + 0.5) on the model's regressors
// over its rows into the regression coefficients. Error 15 when the
// regressors are collinear.
bool fitLogCountRegression(CountModel &model)
{
    const ModelRows &rows = model.rows();
    const int p = model.regressorCount();
    std::vector<long double> cross(static_cast<std::size_t>(p) * (p + 1) / 2, 0.0L);
    std::vector<long double> right(static_cast<std::size_t>(p), 0.0L);
    std::vector<double> x(static_cast<std::size_t>(p));
    for (int row = 0; row < rows.rowCount; ++row) {
        const double v = std::log(rows.dependent[static_cast<std::size_t>(row)] + 0.5);
        for (int j = 0; j < p; ++j)
            x[static_cast<std::size_t>(j)] =
                rows.regressors[static_cast<std::size_t>(j)][static_cast<std::size_t>(row)];
        std::size_t at = 0;
        for (int j = 0; j < p; ++j) {
            right[static_cast<std::size_t>(j)] += x[static_cast<std::size_t>(j)] * v;
            for (int q = j; q < p; ++q)
                cross[at++] += static_cast<long double>(x[static_cast<std::size_t>(j)]) *
                               x[static_cast<std::size_t>(q)];
        }
    }
    TriangularMatrix system(p + 1);
    system.fill(0.0);
    std::size_t at = 0;
    for (int j = 0; j < p; ++j) {
        *system.elementAddress(0, j + 1) = static_cast<double>(right[static_cast<std::size_t>(j)]);
        for (int q = j; q < p; ++q)
            *system.elementAddress(j + 1, q + 1) = static_cast<double>(cross[at++]);
    }
    system.factorCholesky(1, choleskyTolerance);
    if (errorPending())
        return false;
    Vector solution(p);
    system.solveCholesky(solution, nullptr);
    if (errorPending())
        return false;
    for (int j = 0; j < p; ++j)
        model.setCoefficient(j, *solution.elementAddress(0, j));
    return true;
}

// Whether the regressor list holds the constant "C".
bool holdsConstant(const series_list &regressors)
{
    for (int i = 1; i < regressors.count(); ++i)
        if (regressors.getMemberText(i).upperCaseOutsideQuotes() == "C")
            return true;
    return false;
}

} // namespace

bool EquationEngine::countStartingValues(CountModel &model)
{
    const double s0 = startingValueFraction();
    const int p = model.regressorCount();
    // 1. S alone: the current values, SHAPE included.
    if (isNA(s0) || s0 < 0.0)
        return true;
    // 2-3. Least squares of ln(y + 0.5), scaled by S=x; zeros for S=0.
    if (s0 > 0.0 && !fitLogCountRegression(model))
        return false;
    for (int j = 0; j < p; ++j)
        model.setCoefficient(j, s0 * model.coefficient(j));
    // 4. The negative binomial's SHAPE from the moment estimate of eta^2.
    if (model.methodCode() == methodCountNegativeBinomialMl) {
        const double eta2 = model.shapeMomentEstimate();
        model.setCoefficient(p, std::log(isNA(eta2) || !(eta2 > 0.0) ? 1.0 : eta2));
    }
    return !errorPending();
}

bool EquationEngine::countStatistics(CountModel &model, series *residualTarget)
{
    EqEstimates &results = *results_;
    const ModelRows &rows = model.rows();
    const int n = model.observationCount();
    const int k = model.coefficientCount();
    // 1. The least-squares statistics of y - mu, written to the residual target.
    std::vector<double> scratch;
    const std::span<double> byObservation =
        residualsByObservation(residualTarget, model.residualTargetLength(), scratch);
    const double ssr = model.residuals(byObservation, ResidualKind::ordinary);
    if (errorPending())
        return false;
    // The residuals by row: consecutive observations are a piece of those by
    // observation (no fresh array to touch); with gaps they are gathered.
    std::vector<double> rowResiduals;
    std::vector<std::int64_t> positions;
    std::span<const double> residualsByRow;
    if (!rows.observations.empty()) {
        rowResiduals.resize(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row)
            rowResiduals[static_cast<std::size_t>(row)] =
                byObservation[static_cast<std::size_t>(rows.observation(row))];
        positions.assign(rows.observations.begin(), rows.observations.end());
        residualsByRow = rowResiduals;
    } else if (n > 0) {
        residualsByRow = byObservation.subspan(static_cast<std::size_t>(rows.observation(0)),
                                               static_cast<std::size_t>(n));
    }
    RegressionStatisticsInput input;
    input.residuals = residualsByRow;
    input.dependent = rows.dependent;
    input.positions = positions;
    input.ssr = ssr;
    input.fSumOfSquares = ssr;
    input.coefficientCount = k;
    SummaryStatistics statistics = computeRegressionStatistics(input);
    // 2. The likelihood at the estimates; no F or Durbin-Watson.
    statistics[statLogLikelihood] = model.logLikelihood();
    for (const SummaryStatIndex index : {statF, statProbF, statDurbinWatson})
        statistics[index] = naValue;
    storeStatistics(results, statistics, emptySummaryStatistics());
    if (residualTarget)
        residualTarget->markModified();
    // 3-4. The test against the constant-only model, where there is one
    // with fewer coefficients.
    const bool hasConstant = holdsConstant(*regressors_);
    const bool negativeBinomial = model.methodCode() == methodCountNegativeBinomialMl;
    double restricted = naValue;
    if (hasConstant && (k > 1 || negativeBinomial))
        restricted = model.constantOnlyLogLikelihood(statistics[statMeanDependent]);
    LikelihoodStatisticsInput likelihood;
    likelihood.coefficientCount = k;
    likelihood.observationCount = n;
    likelihood.hasConstant = hasConstant;
    likelihood.restrictions = k;
    likelihood.restrictedLogLikelihood = restricted;
    likelihood.estimatorType = EstimatorKind::count;
    (void)addLikelihoodStatistics(*results.statistics, likelihood);
    return !errorPending();
}

std::unique_ptr<CountModel> EquationEngine::makeCountModel(coef_list &coefficients) const
{
    CountModelData data;
    data.methodCode = methodCode_;
    data.qmlParameter = model_.qmlParameter;
    if (!gatherModelRows(data.rows, coefficients, coefficientCount_))
        return nullptr;
    for (int slot = 0; slot < 3; ++slot)
        data.keptArrays[static_cast<std::size_t>(slot)] = &likelihoodWorkArray(slot);
    return std::make_unique<CountModel>(std::move(data));
}

bool EquationEngine::estimateCount(series *residualTarget)
{
    if (errorPending() || !results_ || !equation_.coefficientNames)
        return false;
    if (!isList_) {
        setErrorWithText(errNotAvailable, vstring("A count model of an explicit equation"),
                         vstring());
        return false;
    }
    coef_list coefficients(*equation_.coefficientNames);
    if (errorPending())
        return false;
    std::unique_ptr<CountModel> made = makeCountModel(coefficients);
    if (!made)
        return false;
    CountModel &model = *made;
    // 1. The fixed parameter of the quasi-likelihoods.
    if (methodCode_ == methodCountNormalQuasi || methodCode_ == methodCountNegativeBinomialQml)
        addMessage("QML parameter used in estimation: " + formatNumber(model_.qmlParameter));
    // 2. The starting values and the settings echo.
    if (!countStartingValues(model))
        return false;
    // The settings echo and the optimiser.
    LikelihoodRunSettings run;
    if (!maximizeLikelihoodModel(model, coefficients, run))
        return false;
    // 4. The statistics and the covariance the options ask for.
    if (!countStatistics(model, residualTarget))
        return false;
    return applyLikelihoodCovarianceOption(model, run);
}

} // namespace zolvin
