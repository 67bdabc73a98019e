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
#include <functional>
#include <new>
#include <span>
#include <vector>

namespace zolvin {
namespace {

// The observations of the kernel's rows: first .. first + count - 1 when the
// sample has no gaps (positions empty), else the positions.
struct RowMap {
    int first = 0;
    std::size_t count = 0;
    std::vector<std::int64_t> positions; // ascending; empty without gaps

    bool hasGaps() const { return !positions.empty(); }
    std::int64_t observation(std::size_t row) const
    {
        return hasGaps() ? positions[row] : first + static_cast<std::int64_t>(row);
    }
};

} // namespace

// The kernel's input columns: spans into the series when the sample has no
// gaps, else into copies held here.
struct EquationEngine::LinearData {
    std::vector<std::vector<double>> copies;         // columns that had to be gathered
    std::span<const double> dependent;               // y over the included observations
    std::vector<std::span<const double>> regressors; // one per regressor
    std::vector<std::span<const double>> instruments;
    std::span<const double> weights; // empty: unweighted
    RowMap rows;                     // the observation of each row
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

// The column of a list member over the rows: a span into the series when the
// rows are one run that the lagged series covers, else a copy (NA outside it).
bool memberColumn(const series_list &list, int member, const RowMap &rows,
                  std::vector<std::vector<double>> &copies, std::span<const double> &column)
{
    const auto *s = dynamic_cast<const series *>(list.getMember(member));
    if (!s) {
        setErrorWithText(errInternal, list.getMemberText(member),
                         vstring("a member of the estimation is not a series"));
        return false;
    }
    const int lag = list.memberLag(member);
    const std::int64_t length = s->length();
    const double *values = s->storage();
    if (rows.count == 0)
        return true;
    const std::int64_t from = rows.observation(0) + lag;
    const std::int64_t to = rows.observation(rows.count - 1) + lag;
    if (!rows.hasGaps() && from >= 0 && to < length) {
        column = std::span<const double>(values + from, rows.count);
        return true;
    }
    std::vector<double> &copy = copies.emplace_back(rows.count, naValue);
    for (std::size_t row = 0; row < rows.count; ++row) {
        const std::int64_t at = rows.observation(row) + lag;
        if (at >= 0 && at < length)
            copy[row] = values[at];
    }
    column = copy;
    return true;
}

// Whether the storage shares a double with the column.
bool overlaps(std::span<const double> column, std::span<const double> storage)
{
    const std::less<const double *> before;
    return !column.empty() && !storage.empty() &&
           before(column.data(), storage.data() + storage.size()) &&
           before(storage.data(), column.data() + column.size());
}

// The residuals of the rows into the target, NA at every other observation.
// Empty residuals: the estimation wrote them into the target's storage over
// the rows, one run, and only the observations outside it are set.
void storeResiduals(const RowMap &rows, std::span<const double> residuals, series &target)
{
    double *values = target.storage();
    const std::int64_t length = target.length();
    if (residuals.empty() && !rows.hasGaps()) {
        const std::int64_t end = std::min<std::int64_t>(rows.first + rows.count, length);
        std::fill(values, values + std::min<std::int64_t>(rows.first, length), naValue);
        std::fill(values + end, values + length, naValue);
        target.markModified();
        return;
    }
    std::fill(values, values + length, naValue);
    for (std::size_t row = 0; row < residuals.size(); ++row) {
        const std::int64_t t = rows.observation(row);
        if (t < length)
            values[t] = residuals[row];
    }
    target.markModified();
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
    // The rows: one run from the first included observation, or each included
    // observation where the sample has gaps.
    RowMap &rows = data.rows;
    rows.first = sample_->first();
    rows.count = static_cast<std::size_t>(std::max(sample_->included(), 0));
    if (rows.count > 0 && sample_->last() - rows.first + 1 != sample_->included()) {
        rows.positions.reserve(rows.count);
        for (int t = sample_->first(); t <= sample_->last(); ++t)
            if (sample_->isIncluded(t))
                rows.positions.push_back(t);
        rows.count = rows.positions.size();
    }
    // Room for every copy up front, so that spans into earlier copies stay valid.
    const int instrumentCount = instruments_ ? instruments_->count() : 0;
    data.copies.reserve(static_cast<std::size_t>(regressors_->count() + instrumentCount + 1));
    if (!memberColumn(*regressors_, 0, rows, data.copies, data.dependent))
        return false;
    data.regressors.resize(static_cast<std::size_t>(regressors_->count() - 1));
    for (int i = 1; i < regressors_->count(); ++i)
        if (!memberColumn(*regressors_, i, rows, data.copies,
                          data.regressors[static_cast<std::size_t>(i - 1)]))
            return false;
    if (estimatorType_ == EstimatorKind::twoStage && instruments_) {
        data.instruments.resize(static_cast<std::size_t>(instrumentCount));
        data.appendConstantInstrument = true;
        for (int i = 0; i < instrumentCount; ++i) {
            const vstring text = instruments_->getMemberText(i);
            if (text == "C" || text == "c")
                data.appendConstantInstrument = false;
            if (!memberColumn(*instruments_, i, rows, data.copies,
                              data.instruments[static_cast<std::size_t>(i)]))
                return false;
        }
    }
    if (weights_.empty() || rows.count == 0)
        return true;
    if (!rows.hasGaps()) {
        data.weights = std::span<const double>(weights_).subspan(
            static_cast<std::size_t>(rows.first), rows.count);
        return true;
    }
    std::vector<double> &copy = data.copies.emplace_back(rows.count);
    for (std::size_t row = 0; row < rows.count; ++row)
        copy[row] = weights_[static_cast<std::size_t>(rows.positions[row])];
    data.weights = copy;
    return true;
}

std::span<double> EquationEngine::residualStorage(const LinearData &data, series *target) const
{
    const RowMap &rows = data.rows;
    if (!target || !target->storage() || rows.hasGaps() || rows.count == 0 ||
        rows.first + static_cast<std::int64_t>(rows.count) > target->length())
        return {};
    const std::span<double> storage(target->storage() + rows.first, rows.count);
    // A target that is also read by the estimation keeps its values until the end.
    if (overlaps(data.dependent, storage) || overlaps(data.weights, storage))
        return {};
    for (const auto &columns : {std::span(data.regressors), std::span(data.instruments)})
        for (const std::span<const double> column : columns)
            if (overlaps(column, storage))
                return {};
    return storage;
}

bool EquationEngine::estimateLinear(series *residualTarget)
{
    if (!runLinearEstimation(residualTarget, false))
        return false;
    // PDL terms: the lag coefficients, their standard errors and C(k+1) on.
    if (pdl_ && results_)
        return pdl_->mapLagCoefficients(*results_,
                                        currentWorkfile() ? currentWorkfile()->coefs() : nullptr);
    return true;
}

bool EquationEngine::estimateDroppingCollinear(series *residualTarget)
{
    // The engine estimates as least squares from here on; the equation
    // becomes least squares when it takes the outcome.
    estimatorType_ = EstimatorKind::leastSquares;
    methodCode_ = methodLeastSquares;
    return runLinearEstimation(residualTarget, true);
}

bool EquationEngine::runLinearEstimation(series *residualTarget, bool dropCollinear)
try {
    if (errorPending())
        return false;
    LinearData data;
    if (!regressorMatrix(data))
        return false;
    // The residuals go straight into the target where the rows are one run.
    series *target = residualTarget;
    if (!target && currentWorkfile())
        target = currentWorkfile()->resid();
    LinearEstimationInput input;
    input.residualStorage = residualStorage(data, target);
    input.dependent = data.dependent;
    input.regressors = data.regressors;
    input.weights = data.weights;
    input.instruments = data.instruments;
    input.appendConstantInstrument = data.appendConstantInstrument;
    input.positions = data.rows.positions;
    input.estimatorType = dropCollinear ? EstimatorKind::leastSquaresDropping : estimatorType_;
    input.covariance = covarianceOfOptions(equation_.options);
    input.hasConstant = holdsConstantWord(equation_.specification);
    input.rowsUnscreened = missingScanDeferred_;
    LinearEstimationResults fit;
    if (!zolvin::estimateLinear(input, fit)) {
        if (!fit.missingFound || errorPending())
            return false;
        // A value is NA: the road of every other sample, the observations
        // removed first and the results begun again from the sample they leave.
        forEstimation_ = false;
        excludeMissingObservations();
        observationCount_ = sample_->included();
        results_.reset();
        return prepareResults() && runLinearEstimation(residualTarget, dropCollinear);
    }
    if (!fit.droppedRegressors.empty())
        removeDroppedRegressors(fit.droppedRegressors);
    if (instruments_)
        for (auto dropped = fit.droppedInstruments.rbegin();
             dropped != fit.droppedInstruments.rend(); ++dropped)
            if (*dropped < instruments_->count())
                instruments_->removeMember(*dropped);
    return finishLinearResults(data, fit, target);
} catch (const std::bad_alloc &) {
    setErrorCode(errOutOfMemory);
    return false;
}

void EquationEngine::removeDroppedRegressors(const std::vector<int> &dropped)
{
    // The results say which terms left, in the order of the list.
    for (const int position : dropped)
        droppedRegressorText_ += " " + regressors_->getMemberText(position + 1);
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
    // 1. The results the common start began hold the sample lines, their
    // normalised text and the set-up's notes: a sample describes itself once,
    // for a second description no longer sees the ends it moved. Dropped
    // regressors need results of the smaller order, which take them over.
    const bool weighted = !weights_.empty();
    std::unique_ptr<EqEstimates> begun = std::move(results_);
    if (begun && begun->coefficientCount() == k &&
        static_cast<int>(begun->values().size()) == k + lagCount &&
        (begun->unweightedStatistics != nullptr) == weighted) {
        results_ = std::move(begun);
    } else {
        EqEstimates &made = beginResults(k, k + lagCount, weighted);
        if (begun) {
            made.noteCount = begun->noteCount;
            made.notes = begun->notes;
            made.sampleText = begun->sampleText;
        } else {
            if (weighted)
                made.addMessage(vstring("Weighting series: ") + weightText_);
            endpointAdjustments_ = sample_->describe(made.notes.data());
            made.sampleText = sample_->text();
        }
    }
    EqEstimates &results = *results_;
    if (!droppedRegressorText_.isEmpty())
        results.addMessage("Dropped:" + droppedRegressorText_);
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
    if (residualTarget)
        storeResiduals(data.rows, fit.residuals, *residualTarget);
    // 5. The estimates into the coefficients the equation names (C), where the
    // common end of an estimation reads them back.
    if (equation_.coefficientNames) {
        coef_list *coefficients = namedCoefficients();
        if (!coefficients)
            return false;
        Vector values(coefficients->count());
        coefficients->getRow(values);
        for (int i = 0; i < coefficients->count() && i < k; ++i)
            *values.elementAddress(0, i) = fit.coefficients[static_cast<std::size_t>(i)];
        coefficients->setRow(values, true, nullptr);
    }
    equation_.pruneOptions();
    return !errorPending();
}

double EquationEngine::fillResiduals(series &target, bool weighted)
{
    if (errorPending())
        return naValue;
    const EqEstimates *results = equation_.results();
    if (!isList_ || !sample_ || !regressors_ || !results ||
        static_cast<int>(results->values().size()) < regressors_->count() - 1) {
        setErrorWithCStrings(errInternal, "", "residuals of an equation without estimates");
        return naValue;
    }
    if (parsed_.arma)
        return armaFillResiduals(target);
    LinearData data;
    if (!regressorMatrix(data))
        return naValue;
    double *values = target.storage();
    const std::int64_t length = target.length();
    std::fill(values, values + length, naValue);
    // The residuals of the estimation's own pass, in the same precision.
    std::vector<double> residuals(data.rows.count);
    const std::span<const double> b(results->values().data(), data.regressors.size());
    const double sum =
        linearResiduals(data.dependent, data.regressors, b,
                        weighted ? data.weights : std::span<const double>(), residuals);
    for (std::size_t row = 0; row < data.rows.count; ++row) {
        const std::int64_t t = data.rows.observation(row);
        if (t < length)
            values[t] = residuals[row];
    }
    target.markModified();
    return sum;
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
