// binary_estimation.cpp: the engine's binary choice estimation (logit, probit, extreme value):
// the data of the model, the separation check, the starting values, the optimiser run, the
// statistics with the dependent-frequency counts, and the covariance options.
#include "equation/binary_choice.h"
#include "equation/category_statistics.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/likelihood_family.h"
#include "equation/member_values_internal.h"
#include "equation/regression_statistics.h"

#include "core/dates/basedate.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace zolvin {
namespace {

// `EqHandler::checkPerfectPrediction`: error 619 for the first regressor
// whose values among y = 1 all lie above (detail "success") or all below
// ("failure") its values among y = 0. Skipped without regressors or with the
// constant alone.
bool checkPerfectPrediction(const BinaryChoiceModel &model, const series_list &regressors, int k)
{
    if (k < 1 || (k == 1 && regressors.getMemberText(1).upperCaseOutsideQuotes() == "C"))
        return true;
    for (int j = 0; j < k; ++j) {
        double min[2] = {naValue, naValue};
        double max[2] = {naValue, naValue};
        for (int row = 0; row < model.observationCount(); ++row) {
            const int v = model.dependent(row) == 1.0 ? 1 : 0;
            const double x = model.regressor(row, j);
            if (isNA(x))
                continue;
            min[v] = isNA(min[v]) ? x : std::min(min[v], x);
            max[v] = isNA(max[v]) ? x : std::max(max[v], x);
        }
        const vstring text = regressors.getMemberText(j + 1);
        if (max[0] < min[1]) {
            setErrorWithText(errPerfectPrediction, text + ">" + formatNumber(min[1]),
                             vstring("success"));
            return false;
        }
        if (min[0] > max[1]) {
            setErrorWithText(errPerfectPrediction, text + ">" + formatNumber(max[1]),
                             vstring("failure"));
            return false;
        }
    }
    return true;
}

} // namespace

std::unique_ptr<Matrix> EquationEngine::categoryStatistics(bool meansOnly, bool dependentOnly) const
{
    if (errorPending() || !regressors_ || !sample_)
        return nullptr;
    // The screening's categories group the observations without a sort.
    const DependentCategories &categories = model_.categories;
    return makeCategoryStatistics(*regressors_, *sample_, meansOnly, dependentOnly,
                                  categories.categoryOf, categories.count());
}

std::unique_ptr<BinaryChoiceModel> EquationEngine::makeBinaryModel(coef_list &coefficients) const
{
    const int k = coefficientCount_;
    if (!regressors_ || !sample_ || regressors_->count() - 1 != k || coefficients.count() < k) {
        setErrorWithCStrings(errInternal, "",
                             "a binary model whose regressors and coefficients differ");
        return nullptr;
    }
    BinaryChoiceData data;
    data.methodCode = methodCode_;
    const int n = std::max(sample_->included(), 0);
    const int first = sample_->first();
    // The rows: one run from the first included observation, or a list of
    // them where the sample has gaps.
    if (n > 0 && sample_->last() - first + 1 != n)
        for (int t = first; t <= sample_->last(); ++t)
            if (sample_->isIncluded(t))
                data.observations.push_back(t);
    data.firstObservation = first;
    data.copies.reserve(static_cast<std::size_t>(k) + 1);
    // A member's column over the rows: a span into its series when the rows
    // are one run inside its data, else a copy (NA outside it).
    const auto column = [&](int member) {
        const MemberValues values(*regressors_, member);
        const std::int64_t from = static_cast<std::int64_t>(first) + values.lag;
        if (data.observations.empty() && values.values && from >= 0 && from + n <= values.length)
            return std::span<const double>(values.values + from, static_cast<std::size_t>(n));
        std::vector<double> &copy = data.copies.emplace_back(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row)
            copy[static_cast<std::size_t>(row)] = values.at(
                data.observations.empty() ? first + row
                                          : data.observations[static_cast<std::size_t>(row)]);
        return std::span<const double>(copy);
    };
    data.dependent = column(0);
    for (int j = 1; j <= k; ++j)
        data.regressors.push_back(column(j));
    if (!coefficientAddresses(coefficients, k, data.coefficients))
        return nullptr;
    data.dateOf = observationDateText();
    data.keptProbabilities = &likelihoodWorkArray(0);
    return std::make_unique<BinaryChoiceModel>(std::move(data));
}

bool EquationEngine::binaryStartingValues(BinaryChoiceModel &model)
{
    // 1. The category means; 2. the scale of the S options.
    const std::unique_ptr<Matrix> categories = categoryStatistics(true, false);
    if (!categories)
        return false;
    return binaryStartingValues(model, *categories);
}

bool EquationEngine::binaryStartingValues(BinaryChoiceModel &model, const Matrix &categories)
{
    const double x = startingValueFraction();
    const int k = model.coefficientCount();
    // 3. The probit start, 1.6 times it for logit and extreme value, checked
    // by the likelihood and an invertible curvature at it; else zeros.
    if (x > 0.0) {
        bool usable = model.setProbitStartingValues(categories);
        if (usable && methodCode_ != methodProbit)
            for (int j = 0; j < k; ++j)
                model.setCoefficient(j, 1.6 * model.coefficient(j));
        TriangularMatrix moments(k + 1);
        usable = usable && !isNA(model.logLikelihood()) && model.curvature(moments, true, nullptr);
        if (usable) {
            TriangularMatrix block(k);
            for (int col = 0; col < k; ++col)
                for (int row = col; row < k; ++row)
                    *block.elementAddress(col, row) = *moments.elementAddress(col + 1, row + 1);
            block.invertInPlace();
            usable = !errorPending();
        }
        if (!usable) {
            if (!dropRecoverableError())
                return false;
            for (int j = 0; j < k; ++j)
                model.setCoefficient(j, 0.0);
        }
    }
    // 4. S=x scales the start (S=0 starts from zeros); S alone keeps the values.
    if (x >= 0.0)
        for (int j = 0; j < k; ++j)
            model.setCoefficient(j, x * model.coefficient(j));
    return !errorPending();
}

bool EquationEngine::binaryStatistics(BinaryChoiceModel &model, series *residualTarget)
{
    EqEstimates &results = *results_;
    const int n = model.observationCount();
    const int k = model.coefficientCount();
    // The ordinary residuals y - p at the estimates, which also refreshes the
    // work values, and the least-squares statistics formed from them.
    const double logL = model.logLikelihood();
    if (errorPending())
        return false;
    // y - p per observation, straight into the residual series when there is one.
    std::vector<double> scratch;
    const std::span<double> byObservation =
        residualsByObservation(residualTarget, model.residualTargetLength(), scratch);
    const double ssr = model.writeResiduals(byObservation, ResidualKind::ordinary);
    if (residualTarget)
        residualTarget->markModified();
    // The residuals by row: consecutive observations are a piece of those by
    // observation; with gaps they are gathered.
    std::vector<double> rowResiduals;
    std::vector<std::int64_t> positions;
    std::span<const double> residualsByRow;
    if (model.hasGaps()) {
        rowResiduals.resize(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row) {
            rowResiduals[static_cast<std::size_t>(row)] =
                byObservation[static_cast<std::size_t>(model.observation(row))];
            positions.push_back(model.observation(row));
        }
        residualsByRow = rowResiduals;
    } else if (n > 0) {
        residualsByRow = byObservation.subspan(static_cast<std::size_t>(model.observation(0)),
                                               static_cast<std::size_t>(n));
    }
    RegressionStatisticsInput input;
    input.residuals = residualsByRow;
    input.dependent = model.dependentValues();
    input.positions = positions;
    input.ssr = ssr;
    input.fSumOfSquares = ssr;
    input.coefficientCount = k;
    SummaryStatistics statistics = computeRegressionStatistics(input);
    statistics[statLogLikelihood] = logL;
    for (const SummaryStatIndex index :
         {statR2, statAdjustedR2, statF, statProbF, statDurbinWatson})
        statistics[index] = naValue;
    storeStatistics(results, statistics, emptySummaryStatistics());
    // The likelihood rows with the test against the constant-only model.
    bool hasConstant = false;
    for (int i = 1; i < regressors_->count(); ++i)
        hasConstant = hasConstant || regressors_->getMemberText(i).upperCaseOutsideQuotes() == "C";
    LikelihoodStatisticsInput likelihood;
    likelihood.coefficientCount = k;
    likelihood.observationCount = n;
    likelihood.hasConstant = hasConstant;
    likelihood.restrictions = k;
    likelihood.restrictedLogLikelihood = model.constantOnlyLogLikelihood();
    likelihood.estimatorType = EstimatorKind::binary;
    (void)addLikelihoodStatistics(*results.statistics, likelihood);
    return !errorPending();
}

bool EquationEngine::estimateBinary(series *residualTarget)
{
    if (errorPending() || !results_ || !equation_.coefficientNames)
        return false;
    coef_list coefficients(*equation_.coefficientNames);
    if (errorPending())
        return false;
    std::unique_ptr<BinaryChoiceModel> model = makeBinaryModel(coefficients);
    if (!model || !checkPerfectPrediction(*model, *regressors_, coefficientCount_))
        return false;
    // The category means for the start; their counts row stays in the results.
    const std::unique_ptr<Matrix> categories = categoryStatistics(true, false);
    if (!categories || !binaryStartingValues(*model, *categories))
        return false;
    LikelihoodRunSettings run;
    if (!maximizeLikelihoodModel(*model, coefficients, run))
        return false;
    // Separation by a combination of regressors: the likelihood has no
    // maximum, and the coefficients ran off until every outcome had
    // probability 1; no estimate exists to report.
    if (model->predictsEveryOutcome()) {
        vstring list;
        for (int i = 1; i < regressors_->count(); ++i)
            list += (i > 1 ? " " : "") + regressors_->getMemberText(i);
        setErrorWithText(errPerfectPrediction, list, vstring());
        return false;
    }
    // The dependent-frequency counts n(0), n(1), n.
    results_->extraMatrix = std::make_unique<Matrix>(3, 1);
    for (int col = 0; col < 3; ++col)
        *results_->extraMatrix->elementAddress(col, 0) = *categories->elementAddress(col, 0);
    if (!binaryStatistics(*model, residualTarget))
        return false;
    return applyLikelihoodCovarianceOption(*model, run);
}

} // namespace zolvin
