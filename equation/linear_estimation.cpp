// linear_estimation.cpp: the engine's linear least squares and two-stage least squares: the
// columns of a list specification over the estimation sample, the kernel's estimation, and its
// results copied into the equation, the workfile's RESID and the coefficient covariance.
#include "equation/estimation_engine.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/estimator_types.h"
#include "equation/least_squares_kernel.h"
#include "equation/specification_texts.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

namespace zolvin {

// The kernel's input columns: spans into the series when the sample has no
// gaps, else into copies held here.
struct EquationEngine::LinearData {
    std::vector<std::vector<double>> copies;         // columns that had to be gathered
    std::span<const double> dependent;               // y over the included observations
    std::vector<std::span<const double>> regressors; // one per regressor
    std::vector<std::span<const double>> instruments;
    std::span<const double> weights;       // empty: unweighted
    std::vector<std::int64_t> positions;   // empty when the sample has no gaps
    std::vector<int> includedObservations; // the observation of each row
    bool appendConstantInstrument = false;
};

namespace {

// Whether the text holds C as a word of its own: a C with no printable
// character on either side.
bool holdsConstantWord(const vstring &text)
{
    const std::string_view view = text.view();
    for (std::size_t at = 0; at < view.size(); ++at) {
        if (view[at] != 'C' && view[at] != 'c')
            continue;
        const bool openBefore = at == 0 || static_cast<unsigned char>(view[at - 1]) <= ' ';
        const bool openAfter =
            at + 1 == view.size() || static_cast<unsigned char>(view[at + 1]) <= ' ';
        if (openBefore && openAfter)
            return true;
    }
    return false;
}

// The covariance the options ask for: H (White) before N (Newey-West).
CovarianceKind covarianceOption(std::span<const vstring> options)
{
    bool neweyWest = false;
    for (const vstring &option : options) {
        if (option == "H" || option == "h")
            return CovarianceKind::white;
        if (option == "N" || option == "n")
            neweyWest = true;
    }
    return neweyWest ? CovarianceKind::neweyWest : CovarianceKind::ordinary;
}

// The column of a list member over the rows: a span into the series when the
// rows are one run that the lagged series covers, else a copy (NA outside it).
bool memberColumn(const series_list &list, int member, const std::vector<int> &rows,
                  bool contiguous, std::vector<std::vector<double>> &copies,
                  std::span<const double> &column)
{
    const auto *s = dynamic_cast<const series *>(list.getMember(member));
    if (!s) {
        setErrorWithText(errInternal, list.getMemberText(member),
                         vstring("a member of the estimation is not a series"));
        return false;
    }
    const int lag = list.memberLag(member);
    const int length = s->length();
    if (rows.empty())
        return true;
    const int from = rows.front() + lag;
    const int to = rows.back() + lag;
    if (contiguous && from >= 0 && to < length) {
        column = std::span<const double>(s->elementAddress(0, from), rows.size());
        return true;
    }
    std::vector<double> &copy = copies.emplace_back(rows.size(), naValue);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const int at = rows[row] + lag;
        if (at >= 0 && at < length)
            copy[row] = *s->elementAddress(0, at);
    }
    column = copy;
    return true;
}

// The packed lower triangle of order k (by columns) into the results' covariance.
void storeCovariance(const std::vector<double> &packed, int k, TriangularMatrix &target)
{
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *target.elementAddress(col, row) =
                packed[static_cast<std::size_t>(packedIndex(row, col, k))];
}

} // namespace

bool EquationEngine::regressorMatrix(LinearData &data) const
{
    if (!sample_ || !regressors_ || regressors_->count() < 2) {
        setErrorWithCStrings(errInternal, "", "a linear estimation without sample or regressors");
        return false;
    }
    for (int t = sample_->first(); t <= sample_->last(); ++t)
        if (sample_->isIncluded(t))
            data.includedObservations.push_back(t);
    const std::vector<int> &rows = data.includedObservations;
    const bool contiguous =
        rows.empty() || rows.back() - rows.front() + 1 == static_cast<int>(rows.size());
    if (!contiguous)
        data.positions.assign(rows.begin(), rows.end());
    // Room for every copy up front, so that spans into earlier copies stay valid.
    const int instrumentCount = instruments_ ? instruments_->count() : 0;
    data.copies.reserve(static_cast<std::size_t>(regressors_->count() + instrumentCount + 1));
    if (!memberColumn(*regressors_, 0, rows, contiguous, data.copies, data.dependent))
        return false;
    data.regressors.resize(static_cast<std::size_t>(regressors_->count() - 1));
    for (int i = 1; i < regressors_->count(); ++i)
        if (!memberColumn(*regressors_, i, rows, contiguous, data.copies,
                          data.regressors[static_cast<std::size_t>(i - 1)]))
            return false;
    if (estimatorType_ == estimatorTwoStage && instruments_) {
        data.instruments.resize(static_cast<std::size_t>(instrumentCount));
        data.appendConstantInstrument = true;
        for (int i = 0; i < instrumentCount; ++i) {
            const vstring text = instruments_->getMemberText(i);
            if (text == "C" || text == "c")
                data.appendConstantInstrument = false;
            if (!memberColumn(*instruments_, i, rows, contiguous, data.copies,
                              data.instruments[static_cast<std::size_t>(i)]))
                return false;
        }
    }
    if (weights_.empty() || rows.empty())
        return true;
    if (contiguous) {
        data.weights = std::span<const double>(weights_).subspan(
            static_cast<std::size_t>(rows.front()), rows.size());
        return true;
    }
    std::vector<double> &copy = data.copies.emplace_back(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row)
        copy[row] = weights_[static_cast<std::size_t>(rows[row])];
    data.weights = copy;
    return true;
}

bool EquationEngine::estimateLinear(series *residualTarget)
{
    if (!runLinearEstimation(residualTarget, false))
        return false;
    // PDL terms: the lag coefficients, their standard errors and C(k+1) on.
    if (pdl_ && equation_.results)
        return pdl_->mapLagCoefficients(*equation_.results,
                                        currentWorkfile() ? currentWorkfile()->coefs() : nullptr);
    return true;
}

bool EquationEngine::estimateDroppingCollinear(series *residualTarget)
{
    estimatorType_ = equation_.estimatorType = estimatorLeastSquares;
    methodCode_ = equation_.methodCode = methodLeastSquares;
    return runLinearEstimation(residualTarget, true);
}

bool EquationEngine::runLinearEstimation(series *residualTarget, bool dropCollinear)
try {
    if (errorPending())
        return false;
    equation_.hasEstimates = 0;
    LinearData data;
    if (!regressorMatrix(data))
        return false;
    LinearEstimationInput input;
    input.dependent = data.dependent;
    input.regressors = data.regressors;
    input.weights = data.weights;
    input.instruments = data.instruments;
    input.appendConstantInstrument = data.appendConstantInstrument;
    input.positions = data.positions;
    input.estimatorType = dropCollinear ? estimatorLeastSquaresDropping : estimatorType_;
    input.covariance = covarianceOption(equation_.options);
    input.hasConstant = holdsConstantWord(equation_.specification);
    LinearEstimationResults fit;
    if (!zolvin::estimateLinear(input, fit))
        return false;
    if (!fit.droppedRegressors.empty())
        removeDroppedRegressors(fit.droppedRegressors);
    if (instruments_)
        for (auto dropped = fit.droppedInstruments.rbegin();
             dropped != fit.droppedInstruments.rend(); ++dropped)
            if (*dropped < instruments_->count())
                instruments_->removeMember(*dropped);
    return finishLinearResults(data, fit, residualTarget);
} catch (const std::bad_alloc &) {
    setErrorCode(errOutOfMemory);
    return false;
}

void EquationEngine::removeDroppedRegressors(const std::vector<int> &dropped)
{
    for (auto position = dropped.rbegin(); position != dropped.rend(); ++position)
        regressors_->removeMember(*position + 1);
    // The parsed form follows the list: its members are the kept ones.
    parsed_.members.clear();
    for (int i = 0; i < regressors_->count(); ++i)
        parsed_.members.push_back(regressors_->getMemberText(i));
    parsed_.regressionCount = regressors_->count() - 1;
    parsed_.coefficientCount = parsed_.totalCount = parsed_.regressionCount;
    coefficientCount_ = parsed_.coefficientCount;
    storeRepresentations(equation_, listRepresentations(parsed_, estimatorType_, methodCode_));
}

bool EquationEngine::finishLinearResults(const LinearData &data, LinearEstimationResults &fit,
                                         series *residualTarget)
{
    const int k = static_cast<int>(fit.coefficients.size());
    // Room after the estimates for the lag coefficients of PDL terms.
    const int lagCount = pdl_ ? parsed_.pdlLagTotal : 0;
    EqEstimates &results = equation_.beginResults(k, k + lagCount, !weights_.empty());
    if (!weights_.empty())
        results.addMessage(vstring("Weighting series: ") + weightText_);
    // 1. The sample lines, its normalised text, the observations it dropped.
    endpointAdjustments_ = sample_->describe(results.notes.data());
    results.sampleText = sample_->text();
    for (int i = 0; i < k; ++i)
        results.values()[static_cast<std::size_t>(i)] =
            fit.coefficients[static_cast<std::size_t>(i)];
    // 2. Both statistics records, as the kernel formed them, with the sample's counts.
    storeStatistics(results, fit.statistics, fit.unweightedStatistics);
    // 3. The covariance the options chose, with its note.
    storeCovariance(fit.covariance, k, *results.covariance);
    if (!fit.covarianceNote.isEmpty())
        results.addMessage(fit.covarianceNote);
    // 4. The unweighted residuals into the target, NA elsewhere.
    series *target = residualTarget;
    if (!target && currentWorkfile())
        target = currentWorkfile()->resid();
    if (target) {
        const int length = target->length();
        for (int t = 0; t < length; ++t)
            *target->elementAddress(0, t) = naValue;
        for (std::size_t row = 0; row < data.includedObservations.size(); ++row) {
            const int t = data.includedObservations[row];
            if (t < length)
                *target->elementAddress(0, t) = fit.residuals[row];
        }
        target->markModified();
    }
    // 5. The estimates into the coefficients the equation names (C), where the
    // common end of an estimation reads them back.
    if (equation_.coefficientNames) {
        coef_list coefficients(*equation_.coefficientNames);
        if (errorPending())
            return false;
        Vector values(coefficients.count());
        coefficients.getRow(values);
        for (int i = 0; i < coefficients.count() && i < k; ++i)
            *values.elementAddress(0, i) = fit.coefficients[static_cast<std::size_t>(i)];
        coefficients.setRow(values, true, nullptr);
    }
    equation_.hasEstimates = 1;
    equation_.pruneOptions();
    return !errorPending();
}

double EquationEngine::fillResiduals(series &target, bool weighted)
{
    if (errorPending())
        return naValue;
    const EqEstimates *results = equation_.results.get();
    if (!isList_ || !sample_ || !regressors_ || !results ||
        static_cast<int>(results->values().size()) < regressors_->count() - 1) {
        setErrorWithCStrings(errInternal, "", "residuals of an equation without estimates");
        return naValue;
    }
    LinearData data;
    if (!regressorMatrix(data))
        return naValue;
    const int length = target.length();
    for (int t = 0; t < length; ++t)
        *target.elementAddress(0, t) = naValue;
    const std::vector<double> &b = results->values();
    long double sum = 0.0L;
    for (std::size_t row = 0; row < data.includedObservations.size(); ++row) {
        long double e = data.dependent[row];
        for (std::size_t j = 0; j < data.regressors.size(); ++j)
            e -= static_cast<long double>(b[j]) * data.regressors[j][row];
        if (weighted && !data.weights.empty())
            e *= data.weights[row];
        const int t = data.includedObservations[row];
        if (t < length)
            *target.elementAddress(0, t) = static_cast<double>(e);
        sum += e * e;
    }
    target.markModified();
    return static_cast<double>(sum);
}

bool EquationEngine::makeResiduals(std::unique_ptr<sample> &usedSample,
                                   std::unique_ptr<series> &residuals,
                                   std::unique_ptr<series> &dependent, bool &standardized)
{
    usedSample.reset();
    residuals.reset();
    dependent.reset();
    if (errorPending())
        return false;
    if (weights_.empty())
        standardized = false;
    const auto *y = regressors_ ? dynamic_cast<const series *>(regressors_->getMember(0)) : nullptr;
    if (!y) {
        setErrorWithCStrings(errInternal, "",
                             "residuals of an equation without a dependent series");
        return false;
    }
    auto madeResiduals = std::make_unique<series>();
    (void)fillResiduals(*madeResiduals, standardized);
    if (errorPending())
        return false;
    dependent = std::make_unique<series>(*y, regressors_->memberLag(0));
    residuals = std::move(madeResiduals);
    usedSample = std::move(sample_);
    return true;
}

} // namespace zolvin
