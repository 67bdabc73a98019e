// nonlinear_estimation.cpp: explicit equations in the engine: one linear solve for those linear in
// their coefficients, Marquardt steps on the sum of squares for the others (two-stage with
// instruments), the settings echo, and the statistics and covariance of the result.
#include "equation/derivative_matrix.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_options.h"
#include "equation/estimation_results.h"
#include "equation/estimator_types.h"
#include "equation/instrument_projection_internal.h"
#include "equation/least_squares_kernel.h"
#include "equation/regression_statistics.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/optim/iteration_limits.h"
#include "numeric/optim/maximizer.h"
#include "series/coef_list.h"
#include "series/series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zolvin {
namespace {

// The objective of a trial whose residuals cannot be formed: the optimiser
// rejects the step.
constexpr double rejectedObjective = -std::numeric_limits<double>::max();

// The regressor columns the steps and the covariance work with: weighted
// residuals in column 0, then the weighted derivatives (projected on the
// instruments for two-stage least squares).
std::vector<std::vector<double>> workingColumns(const DerivativeMatrix &matrix,
                                                std::span<const double> weights,
                                                const InstrumentProjection *projection)
{
    std::vector<std::vector<double>> columns;
    // Column 0 is the residual and columns 1 to coefficientCount() are the derivatives, so the
    // bound is inclusive: two coefficients give three columns. Later code relies on coefficient i
    // sitting in column i + 1.
    for (int c = 0; c <= matrix.coefficientCount(); ++c) {
        std::span<const double> source = matrix.column(c);
        columns.emplace_back(source.begin(), source.end());
        applyWeights(columns.back(), weights);
        // Weights go on before the projection, since the instruments are set up with the same
        // weights. Residuals stay unprojected: a projection is symmetric, so (PG)'e equals G'Pe
        // and the cross moments come out right. The temporary copy keeps input and output apart,
        // as the result is written over the column.
        if (projection && c > 0)
            projection->project(std::vector<double>(columns.back()), columns.back());
    }
    return columns;
}

// The derivative moment matrix: the cross products of the working columns
// (residuals, then the derivatives, projected for two-stage least squares)
// at the current coefficients, evaluated through the optimiser running (or
// null); for two-stage least squares (0, 0) is e'Pe. False with the error
// pending, or without one when a moment is NA (the derivatives failed here).
bool derivativeMomentMatrix(DerivativeMatrix &matrix, std::span<const double> weights,
                            const InstrumentProjection *projection, const Maximizer *maximizer,
                            TriangularMatrix &moments)
{
    (void)matrix.evaluate(maximizer);
    // The value of evaluate is dropped because failure shows up in two other ways: a pending error
    // here, or NA moments further down, which the caller treats differently.
    if (errorPending())
        return false;
    const std::vector<std::vector<double>> columns = workingColumns(matrix, weights, projection);
    std::vector<const double *> addresses;
    for (const std::vector<double> &column : columns)
        addresses.push_back(column.data());
    // The working columns already carry the weights, so the accumulation gets none; passing them
    // again would weight the moments twice.
    std::vector<double> packed;
    if (!accumulateMomentMatrix(addresses, matrix.rowCount(), {}, packed))
        return false;
    const int order = static_cast<int>(columns.size());
    // An NA does not stop the copy. The whole triangle is still written and the flag alone reports
    // the failure, so the target never holds a mix of new and old moments.
    bool finite = true;
    for (int col = 0; col < order; ++col)
        for (int row = col; row < order; ++row) {
            // One triangle is enough because the matrix is symmetric. With order 3 the (row, col)
            // pairs visited are (0,0), (1,0), (2,0), (1,1), (2,1) and (2,2).
            const double value = packed[static_cast<std::size_t>(packedIndex(row, col, order))];
            finite = finite && !isNA(value);
            *moments.elementAddress(col, row) = value;
        }
    // The residual column is unprojected, so (0, 0) holds e'e at this point. It is replaced by
    // e'Pe to agree with what objective() reports; otherwise the optimiser would compare steps on
    // two different measures.
    if (projection)
        *moments.elementAddress(0, 0) = projection->projectedSquares(columns[0]);
    return finite;
}

// The optimiser's client over one explicit equation: the objective is minus
// the (weighted) sum of squared residuals, for two-stage least squares the
// part of it the instruments explain, e'Pe, whose minimum is where the
// projected Gauss-Newton step vanishes.
class SumOfSquaresHandler final : public BaseHandler {
public:
    // The matrix, the projection and the values behind the weights are referred to, not copied, so
    // they must outlive the handler. The coefficient list and the covariance target are likewise
    // kept by address.
    SumOfSquaresHandler(DerivativeMatrix &matrix, std::span<const double> weights,
                        const InstrumentProjection *projection, coef_list &coefficients,
                        TriangularMatrix &covariance)
        : matrix_(matrix), weights_(weights), projection_(projection)
    {
        coefficientCount = matrix.coefficientCount();
        estimatorType =
            estimatorNumber(projection ? EstimatorKind::twoStage : EstimatorKind::leastSquares);
        coefficientObject = &coefficients;
        covarianceTarget = &covariance;
    }

    // The optimiser's notes wait for the estimates to be judged.
    void addMessage(const vstring &text, int) override { messages.push_back(text); }

    std::vector<vstring> messages; // the optimiser's closing notes, in order

    // `EqHandler::sumOfSquaresObjective`: the objective is -s; answers s.
    static double objective(BaseHandler *base, double *objectiveOut)
    {
        // The callbacks are plain static functions, so the handler arrives as its base. The cast
        // holds as long as they are paired with a SumOfSquaresHandler, as estimateNonlinear does.
        auto *self = static_cast<SumOfSquaresHandler *>(base);
        double s = self->matrix_.computeResidualsAndSSR(self->weights_);
        // For two-stage least squares the sum of squares just computed serves as a failure test
        // and is then replaced by e'Pe. Column 0 is weighted in a copy, because the matrix keeps
        // its residuals unweighted and other readers count on that.
        if (self->projection_ && !isNA(s)) {
            std::vector<double> residuals(self->matrix_.column(0).begin(),
                                          self->matrix_.column(0).end());
            applyWeights(residuals, self->weights_);
            s = self->projection_->projectedSquares(residuals);
        }
        *objectiveOut = isNA(s) ? rejectedObjective : -s;
        // The optimiser maximises, hence the minus sign: s = 12.5 gives the objective -12.5 and
        // the answer 12.5. When s is NA the objective is the lowest finite double, while the NA
        // itself is still returned.
        return s;
    }

    // `EqHandler::sumOfSquaresGradient`: the moments of the working columns.
    static void gradient(BaseHandler *base, TriangularMatrix *moments)
    {
        auto *self = static_cast<SumOfSquaresHandler *>(base);
        // A false answer has two meanings. With an error pending nothing more is done here and the
        // error stands; without one the moments were NA, and the optimiser is told that the
        // derivatives failed at this point.
        if (!derivativeMomentMatrix(self->matrix_, self->weights_, self->projection_,
                                    self->maximizer, *moments) &&
            !errorPending() && self->maximizer)
            self->maximizer->setDerivativesFailed();
    }

private:
    DerivativeMatrix &matrix_;
    std::span<const double> weights_;
    const InstrumentProjection *projection_;
};

// The covariance option of the equation's options.
CovarianceKind covarianceKindOf(const EqOpTransfer &options)
{
    // The Newey-West option counts only when robust covariance is on: robust 0 with Newey-West 1
    // still gives the ordinary covariance.
    if (options.robustCovariance == 0)
        return CovarianceKind::ordinary;
    return options.neweyWestCovariance != 0 ? CovarianceKind::neweyWest : CovarianceKind::white;
}

// The sum of squares of the values, accumulated in long double.
double residualSquares(std::span<const double> values)
{
    long double squares = 0.0L;
    for (double e : values)
        squares += static_cast<long double>(e) * e;
    return static_cast<double>(squares);
}

// Whether a derivative element is the plain number 1: the equation holds a constant term.
bool hasConstantTerm(const DerivativeMatrix &matrix)
{
    // The test is on the derivative's text, so it finds a coefficient standing alone as a term, as
    // in c(1) + c(2)*x, where the first derivative is 1. A derivative such as 2 does not count as
    // a constant.
    for (int i = 0; i < matrix.coefficientCount(); ++i)
        if (matrix.elementKind(i) == derivativeNumber && matrix.elementText(i) == "1")
            return true;
    return false;
}

} // namespace

DerivativeMatrix *EquationEngine::derivativeMatrix()
{
    // The matrix is built once, on first use, and the same object is handed out afterwards. The
    // answer is null for a list specification, or before compilation or a sample; that case raises
    // no error itself, so callers must test the pointer.
    if (derivatives_ || errorPending() || isList_ || !compiled_ || !sample_)
        return derivatives_.get();
    coef_list *coefficients = compiled_->coefficientList();
    if (!coefficients) {
        setErrorCode(errNoCoefficients);
        return nullptr;
    }
    const EqOpTransfer options(estimatorType_, equation_.options.data());
    const vstring *text = equation_.estimationEquation();
    derivatives_ = std::make_unique<DerivativeMatrix>(
        *compiled_, *coefficients, text ? *text : equation_.specification, *sample_,
        options.numericDerivatives == 0, options.fastDerivatives != 0);
    return derivatives_.get();
}

void EquationEngine::reportSettings()
{
    // Runs before the coefficients are changed, so the initial values printed are the true
    // starting point. A failure in building the derivatives may leave an error pending, which
    // estimateExplicit checks right after the call.
    const EqOpTransfer options(estimatorType_, equation_.options.data());
    if (errorPending() || options.showOptions == 0)
        return;
    DerivativeMatrix *matrix = derivativeMatrix();
    if (!matrix || !matrix->buildAnalyticDerivatives())
        return;
    const bool linear = !compiled_->isNonlinearInCoefficients();
    auto field = [](double value) { return formatNumberInField(value, -8.0f).trimmed(); };
    vstring kind;
    // The numeric option shows up for nonlinear equations alone; a linear one is described by its
    // derivatives even with the option set. isFullyAnalytic is meaningful here because
    // buildAnalyticDerivatives has already run.
    if (!linear && options.numericDerivatives != 0)
        kind = "numeric";
    else if (!matrix->isFullyAnalytic())
        kind = "mixed";
    else
        kind = linear ? "analytic (linear)" : "analytic";
    addMessage("Estimation settings: tol=" + field(currentIterationLimits().convergence) +
               ", derivs=" + (options.fastDerivatives != 0 ? "fast " : "accurate ") + kind);
    // A linear equation is solved from zero coefficients, so it has no starting values worth
    // showing.
    if (linear)
        return;
    coef_list &coefficients = *compiled_->coefficientList();
    vstring line = "Initial Values: ";
    for (int i = 0; i < coefficients.count(); ++i) {
        const double *value = coefficients.elementAddress(i, 0);
        line += (i > 0 ? ", " : "") + coefficients.getMemberText(i) + "=" +
                field(value ? *value : static_cast<double>(naValue));
    }
    addMessage(line);
}

void EquationEngine::zeroCoefficients()
{
    coef_list *coefficients = compiled_ ? compiled_->coefficientList() : nullptr;
    // The null test sits in the loop condition, so an equation without a coefficient list is left
    // alone, as are elements without an address.
    for (int i = 0; coefficients && i < coefficients->count(); ++i)
        if (double *value = coefficients->elementAddress(i, 0))
            *value = 0.0;
}

bool EquationEngine::estimateExplicit(series *residualTarget)
{
    DerivativeMatrix *matrix = derivativeMatrix();
    if (!matrix)
        return false;
    if (!results_)
        return false;
    const bool weighted = !weights_.empty();
    EqEstimates &results = *results_;
    std::vector<double> weights;
    // weights_ is indexed by observation, the estimators work by row. With rows at observations 3
    // and 5, the result is weights_[3] and weights_[5] in places 0 and 1. An unweighted equation
    // leaves the vector empty, which later code reads as no weights.
    for (int obs : matrix->observations())
        if (weighted)
            weights.push_back(weights_[static_cast<std::size_t>(obs)]);
    std::unique_ptr<InstrumentProjection> projection;
    // Built for linear equations too, although that branch passes its instruments to the solver
    // directly, so a projection that cannot be built ends either kind of estimation.
    if (estimatorType_ == EstimatorKind::twoStage) {
        projection = std::make_unique<InstrumentProjection>();
        if (!instruments_ ||
            !projection->build(*instruments_, matrix->observations(), weights, coefficientCount_))
            return false;
    }
    reportSettings();
    if (errorPending())
        return false;
    const bool done = compiled_->isNonlinearInCoefficients()
                          ? estimateNonlinear(*matrix, weights, projection.get(), results)
                          : estimateExplicitLinear(*matrix, weights, results);
    if (!done)
        return false;
    // Both branches leave column 0 holding the residuals at the final coefficients, which is what
    // gets written; calling this earlier would store residuals of some other point.
    writeResiduals(*matrix, residualTarget);
    return !errorPending();
}

bool EquationEngine::estimateExplicitLinear(DerivativeMatrix &matrix,
                                            std::span<const double> weights, EqEstimates &results)
{
    // At zero coefficients column 0 holds y - f(x, 0), the part of the
    // dependent side no coefficient multiplies, and the derivatives are the
    // regressors: the list form's regression.
    zeroCoefficients();
    if (isNA(matrix.evaluate(nullptr)) && errorPending())
        return false;
    const EqOpTransfer options(estimatorType_, equation_.options.data());
    // These spans, like the dependent one below, look into the matrix's own columns. The matrix
    // must not be evaluated again until the solve is finished.
    std::vector<std::span<const double>> regressors;
    for (int c = 1; c <= matrix.coefficientCount(); ++c)
        regressors.push_back(matrix.column(c));
    std::vector<std::span<const double>> instruments;
    bool constantInstrument = false;
    // Owns the instrument values that the spans in `instruments` view, so it has to live until the
    // solve is done.
    std::vector<std::vector<double>> instrumentColumns;
    if (estimatorType_ == EstimatorKind::twoStage && instruments_) {
        for (int i = 0; i < instruments_->count(); ++i) {
            // A member written C is the constant. When the list has none, the solver is asked to
            // append one, so the constant is not entered twice.
            constantInstrument = constantInstrument || instruments_->getMemberText(i) == "C";
            instrumentColumns.push_back(memberValuesAt(*instruments_, i, matrix.observations()));
        }
        for (const std::vector<double> &column : instrumentColumns)
            instruments.push_back(column);
    }
    std::vector<std::int64_t> positions(matrix.observations().begin(), matrix.observations().end());
    LinearEstimationInput input;
    input.dependent = matrix.column(0);
    input.regressors = regressors;
    // The columns are passed unweighted with the weights alongside, unlike the nonlinear path,
    // which weights its columns itself.
    input.weights = weights;
    input.instruments = instruments;
    input.appendConstantInstrument = !constantInstrument;
    input.positions = positions;
    input.estimatorType = estimatorType_;
    input.covariance = covarianceKindOf(options);
    input.hasConstant = hasConstantTerm(matrix);
    LinearEstimationResults solved;
    if (!zolvin::estimateLinear(input, solved))
        return false;
    // Solved coefficient i belongs to regressor i, which came from column i + 1, so the list order
    // is kept. The values must be stored before the residuals are recomputed below, because column
    // 0 still holds y - f(x, 0).
    coef_list &coefficients = *compiled_->coefficientList();
    for (int i = 0; i < coefficients.count(); ++i)
        if (double *value = coefficients.elementAddress(i, 0))
            *value = solved.coefficients[static_cast<std::size_t>(i)];
    const int k = static_cast<int>(solved.coefficients.size());
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *results.covariance->elementAddress(col, row) =
                solved.covariance[static_cast<std::size_t>(packedIndex(row, col, k))];
    storeStatistics(results, solved.statistics, solved.unweightedStatistics);
    if (!solved.covarianceNote.isEmpty())
        addMessage(solved.covarianceNote);
    // The residuals at the estimates, for the residual series.
    return !isNA(matrix.computeResidualsAndSSR({})) || !errorPending();
}

bool EquationEngine::estimateNonlinear(DerivativeMatrix &matrix, std::span<const double> weights,
                                       const InstrumentProjection *projection, EqEstimates &results)
{
    // Receives the optimiser's own covariance and is then dropped; the reported one is computed
    // afresh in finishNonlinear, where the covariance option is applied.
    TriangularMatrix optimiserCovariance(coefficientCount_);
    SumOfSquaresHandler handler(matrix, weights, projection, *compiled_->coefficientList(),
                                optimiserCovariance);
    {
        Maximizer maximizer(&handler, SumOfSquaresHandler::objective,
                            SumOfSquaresHandler::gradient);
        (void)maximizer.runLeastSquares(1.0, 0.001, 0);
    }
    // A pending error is the one thing that ends the estimation here. The optimiser's return value
    // is ignored, and how the run ended reaches the user through the closing notes.
    if (errorPending())
        return false;
    return finishNonlinear(matrix, weights, projection, handler.messages, results);
}

bool EquationEngine::finishNonlinear(DerivativeMatrix &matrix, std::span<const double> weights,
                                     const InstrumentProjection *projection,
                                     std::vector<vstring> &closingNotes, EqEstimates &results)
{
    // The residuals and derivatives at the estimates.
    if (isNA(matrix.evaluate(nullptr)) && errorPending())
        return false;
    std::vector<double> dependent;
    if (!matrix.computeDependent(dependent))
        return false;
    const int k = matrix.coefficientCount();
    const auto n = static_cast<std::int64_t>(matrix.rowCount());
    // Two versions of the residuals are needed from here on: columns[0] is weighted and feeds the
    // main statistics and the covariance, while `residuals` is unweighted and feeds the second
    // set.
    const std::vector<std::vector<double>> columns = workingColumns(matrix, weights, projection);
    std::vector<double> residuals(matrix.column(0).begin(), matrix.column(0).end());
    std::vector<double> weightedDependent = dependent;
    applyWeights(weightedDependent, weights);
    std::vector<std::int64_t> positions(matrix.observations().begin(), matrix.observations().end());
    RegressionStatisticsInput pass;
    pass.coefficientCount = k;
    pass.positions = positions;
    // A two-stage fit does not maximise a likelihood, so none is formed when there is a
    // projection.
    pass.formsLogLikelihood = projection == nullptr;
    // For two-stage least squares this is e'e of the unprojected residuals, not the e'Pe that was
    // minimised; the standard error must measure the full residuals.
    pass.ssr = residualSquares(columns[0]);
    pass.fSumOfSquares = pass.ssr;
    pass.residuals = columns[0];
    pass.dependent = weightedDependent;
    pass.weights = weights;
    SummaryStatistics statistics;
    SummaryStatistics unweighted;
    // Without weights the two sums of squares are the same number, so the first is reused.
    computeEstimationStatistics(pass, residuals, dependent,
                                weights.empty() ? pass.ssr : residualSquares(residuals), statistics,
                                unweighted);
    storeStatistics(results, statistics, unweighted);
    // The covariance s^2 (G'G)^-1 at the estimates, G the working derivatives.
    std::vector<const double *> derivatives;
    for (int c = 1; c <= k; ++c)
        derivatives.push_back(columns[static_cast<std::size_t>(c)].data());
    std::vector<double> packed;
    if (!accumulateMomentMatrix(derivatives, n, {}, packed))
        return false;
    PivotedCholesky factor;
    // A negative answer means that no pivot was found too small, so the coefficients are
    // identified. A singular matrix is therefore a result to handle below, apart from a pending
    // error.
    const bool identified = factor.factorize(packed, k, nearSingularPivotRatio, false) < 0;
    if (errorPending())
        return false;
    // Where the derivatives are collinear the data do not tell the
    // coefficients apart, and a point where the step vanishes may be no
    // minimum at all (two terms of the equation grown into one): the run is
    // not reported as converged there.
    const std::string_view converged = "Convergence achieved after ";
    // The prefix has 27 characters, so the text is taken from character 28, counting from 1:
    // "Convergence achieved after 5 iterations" becomes "Convergence not achieved after 5
    // iterations". Other notes pass unchanged.
    for (vstring &note : closingNotes) {
        if (!identified && note.view().starts_with(converged))
            note = "Convergence not achieved after " +
                   note.mid(static_cast<int>(converged.size()) + 1);
        addMessage(note);
    }
    // Without identification there is no inverse to take. The coefficients and statistics are
    // kept, the covariance is filled with NA, and the estimation still counts as done.
    if (!identified) {
        results.covariance->fill(naValue);
        return true;
    }
    // Starts as (G'G)^-1 in packed form; the switch turns it in place into the covariance asked
    // for.
    std::vector<double> covariance = factor.inverse();
    const EqOpTransfer options(estimatorType_, equation_.options.data());
    switch (covarianceKindOf(options)) {
    case CovarianceKind::ordinary: {
        // Relies on the statistics computed above. A standard error of 0.5 multiplies the inverse
        // by 0.25.
        const double s = statistics[statRegressionSE];
        for (double &element : covariance)
            element *= s * s;
        break;
    }
    case CovarianceKind::white:
        // The derivatives are the working ones, projected for two-stage least squares, but the
        // residuals are not projected; both already carry the weights, so none are passed.
        sandwichCovariance(covariance, whiteMiddleMatrix(derivatives, columns[0], {}), k, n);
        addMessage("White Heteroskedasticity-Consistent Standard Errors & Covariance");
        break;
    case CovarianceKind::neweyWest: {
        const int lag = neweyWestLag(n);
        // The positions tell the kernel where gaps lie: rows at observations 3 and 5 are
        // neighbours in the columns but two periods apart.
        sandwichCovariance(covariance,
                           neweyWestMiddleMatrix(derivatives, columns[0], positions, lag), k, n);
        addMessage("Newey-West HAC Standard Errors & Covariance (lag truncation=" + formatInt(lag) +
                   ")");
        break;
    }
    }
    for (int col = 0; col < k; ++col)
        for (int row = col; row < k; ++row)
            *results.covariance->elementAddress(col, row) =
                covariance[static_cast<std::size_t>(packedIndex(row, col, k))];
    return !errorPending();
}

void EquationEngine::storeStatistics(EqEstimates &results, const SummaryStatistics &statistics,
                                     const SummaryStatistics &unweighted)
{
    for (int i = 0; i < summaryStatisticCount; ++i) {
        results.statistics->setValue(i, statistics[static_cast<std::size_t>(i)]);
        if (results.unweightedStatistics)
            results.unweightedStatistics->setValue(i, unweighted[static_cast<std::size_t>(i)]);
    }
    // Written after the loop so that it cannot overwrite them, and into the main statistics alone;
    // the unweighted set does not receive these two counts.
    if (sample_) {
        results.statistics->setValue(18, endpointAdjustments_);
        results.statistics->setValue(19, sample_->excluded());
    }
}

void EquationEngine::writeResiduals(const DerivativeMatrix &matrix, series *target)
{
    if (!target || errorPending())
        return;
    double *data = target->elementAddress(0, 0);
    const int length = target->length();
    if (!data)
        return;
    // The sample range is cleared first and the rows filled in afterwards. With a sample of 2 to 6
    // and rows at 2, 3 and 5, observations 4 and 6 end as NA, and values outside the sample stay
    // as they were.
    for (int obs = std::max(sample_->first(), 0); obs <= sample_->last() && obs < length; ++obs)
        data[obs] = naValue;
    // Column 0 is unweighted, so the series gets residuals in the units of the dependent variable
    // even for a weighted fit. Observations beyond the end of the series are skipped.
    const std::span<const int> observations = matrix.observations();
    for (std::size_t row = 0; row < observations.size(); ++row)
        if (observations[row] < length)
            data[observations[row]] = matrix.column(0)[row];
}

} // namespace zolvin
