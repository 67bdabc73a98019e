// ss_estimation.cpp: the estimation side of the state-space handler: coefficients, estimation
// sample, signal data, priors and filter; the Gaussian likelihood maximised with numeric
// per-observation scores; the results and header lines stored in the object; the object's ML
// procedure and its coefficient bracket.
#include "statespace/ss_handler.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/expression_sample_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/optim/iteration_limits.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/specification_lists.h"
#include "statespace/ss_spec.h"
#include "statespace/state_space.h"
#include "system/ml_estimation_dialog.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

namespace zolvin {

namespace {

// The lowest finite double: the filter's value for a point where F is not positive definite.
constexpr double failedLikelihood = -std::numeric_limits<double>::max();

// Runs the estimation of a state-space object: an SSHandler turns the object's names and sample
// into coefficients, a data matrix, priors and a Kalman filter, and the Maximizer then calls back
// into it for likelihoods and score moments. The trial coefficients live in the workfile's own
// coefficient storage, so the system and the initial state are evaluated from whatever stands
// there at each pass. The steps depend on each other in order: coefficients, sample, signal data,
// filter, priors. Most steps return at once while an error is pending, which lets callers chain
// them and test once. The StateSpace methods at the end own the handler's lifetime and move
// estimates into and out of the workfile.
vstring quotedName(vstring text)
{
    text.quote();
    return text;
}

vstring bestFit8(double value)
{
    return formatNumberInField(value, -8.0F).trimmed();
}

// The members of a list as the sample's columns.
SeriesColumnVector stateSpaceColumns(const var_list &list)
{
    // Members that are not series, or are empty, are left out, so they cannot exclude
    // observations. The lag goes along with the values, since a lagged regressor is missing at
    // other dates than the series itself.
    SeriesColumnVector columns;
    for (int i = 0; i < list.count(); ++i) {
        const auto *s = dynamic_cast<const series *>(list.getMember(i));
        if (!s || s->length() == 0)
            continue;
        columns.add(
            std::span<const double>(s->elementAddress(0, 0), static_cast<std::size_t>(s->length())),
            list.memberLag(i));
    }
    return columns;
}

std::vector<vstring> blankWords(const vstring &text)
{
    command scan(text);
    std::vector<vstring> words;
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        words.push_back(word);
    return words;
}

// elementAddress takes the column first; this helper takes row then column, so that the code below
// can read as observation, then signal or coefficient.
double &at(Matrix &matrix, int row, int column)
{
    return *matrix.elementAddress(column, row);
}

} // namespace

// Takes edits waiting in the window into the object before parsing, so the handler works on the
// text the user sees. Construction cannot return a failure, so callers test errorPending()
// afterwards.
SSHandler::SSHandler(StateSpace *object, int handlerMode)
    : space(object), mode(handlerMode), wholeComputation_(true)
{
    estimatorType = 0;
    if (errorPending())
        return;
    if (!space->syncFromWindow()) {
        // A refusal without an error of its own is turned into the silent error; without it the
        // caller would go on with a handler that was never parsed.
        if (!errorPending())
            setErrorCode(errSilent);
        return;
    }
    (void)parseSpecification();
}

SSHandler::~SSHandler()
{
    // The filter and smoother read the signal data and the system: they go first.
    kalmanSmoother.reset();
    kalmanFilter.reset();
}

void SSHandler::addMessage(const vstring &text, int /*flag*/)
{
    space->addMessage(text);
}

int SSHandler::observationCount() const
{
    return estimationSample ? estimationSample->included() : 0;
}

// Resolves the object's coefficient names to a list of storage addresses. With no names the count
// stays 0 and no list is made, which estimate() takes as a run of the filter alone. It has to
// precede buildSample, which compares the sample size with the count.
void SSHandler::buildCoefficients()
{
    if (errorPending())
        return;
    coefficientCount = 0;
    space->coefCount = 0;
    if (vstring(space->coefNames).trimmed().isEmpty())
        return;
    coefficientList = std::make_unique<coef_list>(vstring(space->coefNames));
    if (errorPending())
        return;
    coefficientCount = coefficientList->count();
    space->coefCount = coefficientCount;
    coefficientObject = coefficientList.get();
}

// Parses the object's sample, falling back to the workfile's current one when the text is blank,
// and narrows it to dates where the state equations' series are present. The result must be one
// unbroken stretch, because loadSignalData reads row t at observation first + t.
void SSHandler::buildSample()
{
    if (errorPending())
        return;
    const workfile *wf = currentWorkfile();
    estimationSample = std::make_unique<sample>(-1, nullptr);
    if (errorPending())
        return;
    if (vstring(space->sampleText).trimmed().isEmpty() && wf && wf->currentSample())
        space->sampleText = command(vstring(wf->currentSample()->text()));
    if (!estimationSample->parse(vstring(space->sampleText), 0))
        return;
    if (estimationSample->gaps() > 0) {
        setErrorCode(errSampleHasBreaks);
        return;
    }
    // The parsed sample's own text replaces what was given, and the scope opened on it stays a
    // member, so it lasts as long as the handler.
    space->sampleText = command(vstring(estimationSample->text()));
    sampleTextScope = std::make_unique<ExpressionSampleTextScope>(vstring(space->sampleText));
    // A missing regressor in a state equation cannot be handled as a missing signal, so its date
    // leaves the sample. With a sample of 1 to 10, an NA at 1 shortens it to 2 to 10, while an NA
    // at 5 splits it and gives the error.
    if (!vstring(stateEquationSeries).trimmed().isEmpty()) {
        series_list regressors(0);
        regressors.addNameList(vstring(stateEquationSeries), false, true, 0, false, false);
        if (errorPending())
            return;
        (void)estimationSample->excludeMissing(stateSpaceColumns(regressors), nullptr, 0, 0, 9999);
        if (estimationSample->gaps() > 0) {
            setErrorWithText(errSampleHasBreaks, vstring(),
                             vstring("(after excluding observations with state equation NAs)"));
            return;
        }
    }
    // Tested after the exclusions, so it counts the observations really left. As many observations
    // as coefficients is still accepted.
    if (mode == ssHandlerEstimationMode && estimationSample->included() < coefficientCount) {
        setErrorCode(errInsufficientObservations);
        return;
    }
    // Start and size are taken last, since the exclusion above may have moved the first
    // observation.
    sampleStart = estimationSample->first();
    space->sampleObs = estimationSample->included();
}

void SSHandler::loadSignals()
{
    if (errorPending())
        return;
    // Reading the series can be long, so a user break is looked for first and becomes an error
    // that stops the steps after it.
    if (pumpAndCheckBreak() != 0 || errorPending()) {
        if (!errorPending())
            setErrorCode(errUserBreak);
        return;
    }
    signalSeries = std::make_unique<series_list>(0);
    signalSeries->addNameList(vstring(space->signalNames), false, true, 1, false, false);
    if (errorPending())
        return;
    loadSignalData();
}

// Fills one column per signal and one row per observation. The matrix starts as NA and stays so in
// modes other than estimation. Afterwards, a signal's value is blanked where one of that signal's
// own regressors is missing.
void SSHandler::loadSignalData()
{
    if (errorPending())
        return;
    const int n = space->signalCount;
    const int rows = observationCount();
    signalData = std::make_unique<Matrix>(n, rows, 0, 0, naValue);
    signalView = std::make_unique<MatrixSignalData>(*signalData);
    if (errorPending() || mode != ssHandlerEstimationMode || rows == 0)
        return;
    const int first = estimationSample->first();
    for (int i = 0; i < n && i < signalSeries->count(); ++i)
        for (int t = 0; t < rows; ++t)
            at(*signalData, t, i) = signalSeries->memberValue(i, first + t);
    if (vstring(signalEquationSeries).trimmed().isEmpty())
        return;
    // A signal whose regressors are missing at an observation is missing there.
    series_list all(0);
    all.addNameList(vstring(signalEquationSeries), false, true, 0, false, false);
    if (errorPending())
        return;
    // A copy of the sample is tried against the regressors of the signals together. If nothing
    // drops out, no single signal can lose an observation either, and the work per signal is
    // skipped.
    sample reduced(*estimationSample);
    (void)reduced.excludeMissing(stateSpaceColumns(all), nullptr, 0, 0, 9999);
    if (reduced.included() == estimationSample->included())
        return;
    const std::vector<vstring> states = blankWords(vstring(space->stateNames));
    for (int i = 0; i < n && !errorPending(); ++i) {
        std::string names;
        // A signal's symbols may include state names, which are no series of data; they are
        // removed before the rest is filtered by object type.
        for (const vstring &word : blankWords(signalSymbols[static_cast<std::size_t>(i)]))
            if (std::find(states.begin(), states.end(), word) == states.end())
                names += std::string(word.view()) + " ";
        command list{vstring(names)};
        const vstring seriesNames = filterNamesByObjectType(list, 44);
        if (errorPending() || seriesNames.trimmed().isEmpty())
            continue;
        series_list regressors(0);
        regressors.addNameList(seriesNames, false, true, 0, false, false);
        if (errorPending())
            return;
        // Each signal starts again from the full estimation sample. If Y1 uses x, which is NA at
        // the fifth row, and Y2 does not, only Y1 becomes NA there and Y2 still informs the filter
        // as a partial observation.
        sample own(*estimationSample);
        (void)own.excludeMissing(stateSpaceColumns(regressors), nullptr, 0, 0, 9999);
        for (int t = 0; t < rows; ++t)
            if (!own.isIncluded(first + t))
                at(*signalData, t, i) = naValue;
    }
}

// Builds the filter on the signal data and the system, then the smoother on the filter, so both
// sources have to outlive them. The prior mean and variance are made anew only when their size
// does not fit the number of states.
void SSHandler::buildFilter()
{
    if (errorPending() || !systemSpec || !signalView)
        return;
    kalmanFilter = std::make_unique<kalman_filter>(*signalView, *systemSpec);
    if (errorPending())
        return;
    kalmanSmoother = std::make_unique<kalman_smoother>(*kalmanFilter);
    const int m = space->stateCount;
    if (!priorMean || priorMean->length() != m)
        priorMean = std::make_unique<Vector>(m);
    if (!priorVariance || priorVariance->rowCount() != m)
        priorVariance = std::make_unique<TriangularMatrix>(m);
}

// Resets the priors, copies in the vector and matrix the user named, and hands over to
// initializeFilter for the parts not given. The user's values are read once here and not again
// during the run.
void SSHandler::setPriors()
{
    if (errorPending() || !kalmanFilter)
        return;
    const int m = space->stateCount;
    for (int i = 0; i < m; ++i)
        priorMean->storage()[i] = 0.0;
    // NA marks variances nobody has supplied yet. Only the lower triangle is touched, with the row
    // never below the column index.
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            *priorVariance->elementAddress(j, i) = naValue;
    workfile *wf = currentWorkfile();
    auto lookup = [&](const vstring &name, int kind, const char *subject,
                      const char *kindDetail) -> nvMatrix * {
        object *found = wf ? wf->findObject(name.upperCased(), kind, true) : nullptr;
        auto *matrix = dynamic_cast<nvMatrix *>(found);
        if (!matrix) {
            // The code of an error already pending is kept and only its text is replaced, so the
            // message names the prior that could not be used.
            forceError(errorPending() ? errorCode() : errNotDefined,
                       subject + quotedName(name.upperCased()), vstring(kindDetail));
            return nullptr;
        }
        return matrix;
    };
    if (!space->meanPriorName.isEmpty()) {
        const nvMatrix *given = lookup(space->meanPriorName, 42, "Initial state mean prior ",
                                       "or is not a Vector object");
        if (!given)
            return;
        // The dimensions are checked before copying, because the loop below reads m elements of
        // the given object.
        if (given->rowCount() != m || given->columnCount() != 1) {
            setErrorWithText(errMatrixSize, vstring(),
                             "in state prior mean vector " +
                                 quotedName(space->meanPriorName.upperCased()));
            return;
        }
        for (int i = 0; i < m; ++i)
            priorMean->storage()[i] = *given->elementAddress(0, i);
    }
    if (!space->variancePriorName.isEmpty()) {
        const nvMatrix *given = lookup(space->variancePriorName, 40,
                                       "Initial state variance prior ", "or is not a Sym object");
        if (!given)
            return;
        if (given->rowCount() != m) {
            setErrorWithText(errMatrixSize, vstring(),
                             "in state prior variance matrix " +
                                 quotedName(space->variancePriorName.upperCased()));
            return;
        }
        for (int j = 0; j < m; ++j)
            for (int i = j; i < m; ++i)
                *priorVariance->elementAddress(j, i) = *given->elementAddress(j, i);
    }
    initializeFilter();
}

// Puts the filter at its starting point for the current coefficients. Parts of the initial state
// the user did not give are computed anew from the system, since they can change with the
// coefficients; given parts keep the values setPriors copied. With both given the computation is
// skipped.
void SSHandler::initializeFilter()
{
    if (errorPending() || !kalmanFilter)
        return;
    const bool ownMean = !space->meanPriorName.isEmpty();
    const bool ownVariance = !space->variancePriorName.isEmpty();
    if (!ownMean || !ownVariance) {
        (void)systemSpec->computeInitialConditions(1);
        if (errorPending())
            return;
        const int m = space->stateCount;
        if (!ownMean)
            for (int i = 0; i < m; ++i)
                priorMean->storage()[i] = systemSpec->initialStateMean.value(i);
        if (!ownVariance)
            for (int j = 0; j < m; ++j)
                for (int i = j; i < m; ++i)
                    *priorVariance->elementAddress(j, i) =
                        systemSpec->initialStateVariance.value(i, j);
    }
    kalmanFilter->initialize(*priorMean, *priorVariance);
}

// Starts the filter from the initial state stored with the results instead of computing one. If
// either the mean or the variance was not stored, the priors are set up from scratch.
void SSHandler::restoreStoredInitialState()
{
    if (errorPending() || !kalmanFilter)
        return;
    if (!space->initStateMean || !space->initStateVar) {
        setPriors();
        return;
    }
    priorMean = std::make_unique<Vector>(*space->initStateMean);
    priorVariance = std::make_unique<TriangularMatrix>(*space->initStateVar);
    kalmanFilter->initialize(*priorMean, *priorVariance);
}

// --- Maximum likelihood ---

double SSHandler::objective(Vector *contributions)
{
    if (errorPending() || !kalmanFilter)
        return naValue;
    // A pass moves the filter's running state, so it must be set back before the next one; a
    // second pass without this would start from the prediction after the last observation.
    initializeFilter();
    if (errorPending())
        return naValue;
    ++likelihoodPasses;
    return kalmanFilter->logLikelihood(contributions);
}

double SSHandler::likelihoodCallback(BaseHandler *handler, double *out)
{
    const double value = static_cast<SSHandler *>(handler)->objective(nullptr);
    *out = value;
    return value;
}

// Gives the maximizer the cross products of the score columns, constant column included. Element
// (0, 0) counts the rows with some signal present, the rest of the first column holds the
// gradient, and the remaining triangle the outer product of the scores. For 300 rows of which 2
// have no signal, the count is 298.
void SSHandler::gradientCallback(BaseHandler *handler, TriangularMatrix *moments)
{
    auto *self = static_cast<SSHandler *>(handler);
    Matrix &scores = *self->scoreMatrix;
    self->scoreColumns(scores, true);
    const int order = self->coefficientCount + 1;
    const int rows = scores.rowCount();
    // A failed trial point should not end the whole run: the error is dropped if it is recoverable
    // and reported as failed derivatives below.
    bool failed = errorPending();
    if (failed)
        (void)dropRecoverableError();
    for (int j = 0; j < order; ++j)
        for (int i = j; i < order; ++i) {
            double sum = 0.0;
            // Once something has failed, further products are not computed and become 0. If the
            // score columns themselves failed, the count in (0, 0) is still formed, since it
            // depends only on the constant column.
            if (!failed || j == 0)
                for (int t = 0; t < rows; ++t)
                    sum += at(scores, t, i) * at(scores, t, j);
            if (failed && j == 0 && i > 0)
                sum = 0.0;
            failed = failed || !std::isfinite(sum);
            *moments->elementAddress(j, i) = sum;
        }
    if (failed && self->maximizer)
        self->maximizer->setDerivativesFailed();
}

// Sets up the result fields, the priors and the score matrix, in that order, because the score
// matrix needs a pass of the filter and that pass needs the priors. The coefficients are copied as
// start values before the maximizer changes them in place.
void SSHandler::prepareEstimation()
{
    if (errorPending())
        return;
    space->prepareResults(observationCount());
    setPriors();
    prepareScoreMatrix();
    if (errorPending() || coefficientCount == 0)
        return;
    space->startCoefs = std::make_unique<Vector>(coefficientCount);
    for (int i = 0; i < coefficientCount; ++i)
        space->startCoefs->storage()[i] = *coefficientList->elementAddress(i, 0);
}

void SSHandler::prepareScoreMatrix()
{
    // The old matrices go first, so a return on the next test leaves null pointers and not
    // matrices of another size.
    covariance.reset();
    scoreMatrix.reset();
    covarianceTarget = nullptr;
    if (errorPending() || coefficientCount == 0 || !kalmanFilter)
        return;
    covariance = std::make_unique<TriangularMatrix>(coefficientCount);
    covarianceTarget = covariance.get();
    const int rows = observationCount();
    scoreMatrix = std::make_unique<Matrix>(coefficientCount + 1, rows, 0, 0, 0.0);
    // The missing counts come from a pass at the coefficients in hand.
    (void)objective(nullptr);
    if (errorPending())
        return;
    const int n = space->signalCount;
    // Column 0 is 1 for a row with at least one signal and 0 for a row without any. It is written
    // once, as scoreColumns fills only the columns from 1 on.
    for (int t = 0; t < rows; ++t)
        at(*scoreMatrix, t, 0) =
            kalmanFilter->missingCount[static_cast<std::size_t>(t)] == n ? 0.0 : 1.0;
}

// Chooses the step for coefficient i. It is a millionth of the value with a floor of 1e-9: a
// coefficient of 2 gives 2e-6, a coefficient of 0 the floor. Written as a negated comparison, the
// floor also catches an NA coefficient.
double SSHandler::derivativeStep(int i) const
{
    const double x = *coefficientList->elementAddress(i, 0);
    double h = std::fabs(x) * 1e-6;
    if (!(h > 1e-9))
        h = 1e-9;
    // Near convergence the step follows the last search direction and becomes the larger of a
    // tenth of h and half the direction. With h = 2e-6, a direction of 1e-3 gives 5e-4, while 1e-8
    // gives 2e-7.
    if (maximizer && maximizer->iteration() > 2 && maximizer->change() < 0.2 &&
        i < maximizer->direction().length()) {
        const double d = maximizer->direction().storage()[i];
        // An NA direction keeps the shortened step: half of it would make every score NA.
        if (std::isnan(d) || 0.1 * h > 0.5 * std::fabs(d))
            h = 0.1 * h;
        else
            h = 0.5 * std::fabs(d);
    }
    return h;
}

// Moves one coefficient in the workfile's storage, runs a pass and puts the exact old value back,
// also when the pass failed. Saving the value avoids the rounding left by adding h and subtracting
// it again.
bool SSHandler::shiftedContributions(int i, double h, Vector &target)
{
    double *address = coefficientList->elementAddress(i, 0);
    const double x = *address;
    *address = x + h;
    (void)objective(&target);
    *address = x;
    return !errorPending();
}

// Differentiates each observation's likelihood contribution with respect to coefficient i. Fast
// mode takes one extra pass and a forward difference against base; otherwise four passes are
// combined. The output vector is replaced only on success, and base is read only in fast mode.
bool SSHandler::numericDerivative(int i, bool fast, std::vector<double> &derivatives,
                                  const Vector &base, bool naAsZero)
{
    const int rows = observationCount();
    // The work vectors are kept between calls and remade when the number of rows changes. They
    // have one element more than there are rows: the contribution of row t is at t + 1.
    if (!plus_ || plus_->length() != rows + 1) {
        plus_ = std::make_unique<Vector>(rows + 1);
        minus_ = std::make_unique<Vector>(rows + 1);
        half_ = std::make_unique<Vector>(rows + 1);
        halfMinus_ = std::make_unique<Vector>(rows + 1);
    }
    const double h = derivativeStep(i);
    const double *plus = plus_->storage() + 1;
    const double *minus = minus_->storage() + 1;
    if (!shiftedContributions(i, h, *plus_))
        return false;
    std::vector<double> values(static_cast<std::size_t>(rows));
    if (fast) {
        for (int t = 0; t < rows; ++t)
            values[static_cast<std::size_t>(t)] = (plus[t] - base.storage()[t + 1]) / h;
    } else {
        if (!shiftedContributions(i, -h, *minus_) || !shiftedContributions(i, h / 2, *half_) ||
            !shiftedContributions(i, -h / 2, *halfMinus_))
            return false;
        const double *half = half_->storage() + 1;
        const double *halfMinus = halfMinus_->storage() + 1;
        // Combines central differences at h and h/2 so that their leading error terms cancel. For
        // the cube of x at 0 with h = 1, the step h gives 1 and h/2 gives 0.25, so (4 * 0.25 - 1)
        // / 3 is 0, the exact derivative.
        for (int t = 0; t < rows; ++t) {
            const double difference = plus[t] - minus[t];
            values[static_cast<std::size_t>(t)] =
                (4.0 * (half[t] - halfMinus[t]) / h - difference / (2.0 * h)) / 3.0;
        }
    }
    const int n = space->signalCount;
    for (int t = 0; t < rows; ++t) {
        double &value = values[static_cast<std::size_t>(t)];
        // A row without any signal contributes nothing, so its score is exactly 0, whatever the
        // differences gave. Other NA scores become 0 only if the caller asks for it.
        if (kalmanFilter->missingCount[static_cast<std::size_t>(t)] == n)
            value = 0.0;
        else if (naAsZero && std::isnan(value))
            value = 0.0;
    }
    derivatives = std::move(values);
    return true;
}

// Fills columns 1 onward with the scores, one coefficient at a time; column 0 belongs to the
// caller. An error stops it midway, leaving later columns as they were, so callers must test
// errorPending() before using the target.
void SSHandler::scoreColumns(Matrix &target, bool naAsZero)
{
    if (errorPending() || coefficientCount == 0)
        return;
    const int rows = observationCount();
    Vector base(rows + 1);
    const bool fast = space->fastDerivatives == 1;
    if (fast)
        (void)objective(&base);
    else
        (void)objective(nullptr); // the missing counts at the current point
    std::vector<double> derivatives;
    for (int i = 0; i < coefficientCount && !errorPending(); ++i) {
        if (!numericDerivative(i, fast, derivatives, base, naAsZero))
            return;
        for (int t = 0; t < rows; ++t)
            at(target, t, i + 1) = derivatives[static_cast<std::size_t>(t)];
    }
}

// Sums the scores over the observations, working on a matrix of its own so that the maximizer's is
// not disturbed. The sum for coefficient i goes to element i + 1 and element 0 is not written, so
// the target needs coefficientCount + 1 elements.
void SSHandler::gradientVector(Vector &target, bool naAsZero)
{
    if (errorPending() || coefficientCount == 0)
        return;
    Matrix scores(coefficientCount + 1, observationCount(), 0, 0, 0.0);
    scoreColumns(scores, naAsZero);
    if (errorPending())
        return;
    for (int i = 0; i < coefficientCount; ++i) {
        double sum = 0.0;
        for (int t = 0; t < scores.rowCount(); ++t)
            sum += at(scores, t, i + 1);
        target.storage()[i + 1] = sum;
    }
}

// Prepares, writes the header, maximizes and stores. Without coefficients there is nothing to
// maximize, and storeResults runs before the header because its pass supplies the counts the
// header prints.
bool SSHandler::estimate()
{
    prepareEstimation();
    if (errorPending() || !kalmanFilter)
        return false;
    if (coefficientCount < 1) {
        // The filter at the given system is the whole estimation.
        clearStatusLine();
        storeResults();
        addHeaderLines();
        return !errorPending();
    }
    // The header needs the counts of a pass at the start values; the results are stored once,
    // at the end (a run stopped by an error leaves the object without estimates).
    (void)objective(nullptr);
    space->sampleObs = observationCount();
    space->informativeObs = kalmanFilter->informativeObservations;
    space->partialObs = kalmanFilter->partialObservations;
    space->diffuseCount = kalmanFilter->diffuseCount;
    // The header is written before the maximizer starts, while the coefficient list still holds
    // the initial values that addSettingsLines prints.
    addHeaderLines();
    if (errorPending())
        return false;
    showStatusText("Maximizing likelihood...");
    {
        Maximizer run(this, likelihoodCallback, gradientCallback);
        if (space->useBHHH == 1)
            (void)run.runLineSearch(0.5);
        else
            (void)run.runMarquardt(0.01, 0.01);
    }
    // The maximizer lives only in the block above. With the pointer cleared, derivativeStep and
    // gradientCallback cannot reach it after its end.
    maximizer = nullptr;
    if (errorPending())
        return false;
    clearStatusLine();
    storeResults();
    return !errorPending();
}

void SSHandler::storeResults()
{
    if (errorPending())
        return;
    const int m = space->stateCount;
    const int rows = observationCount();
    space->estimated = 1;
    space->estimatedAt = static_cast<std::int64_t>(std::time(nullptr));
    space->sampleObs = rows;
    space->initStateMean = std::make_unique<Vector>(*priorMean);
    space->initStateVar = std::make_unique<TriangularMatrix>(*priorVariance);
    // A whole pass leaves the prediction beyond the last observation in the filter.
    initializeFilter();
    const double logL = kalmanFilter->logLikelihood(nullptr);
    if (errorPending())
        return;
    // The filter's marker for a failed point is stored as NA, so that no huge negative number is
    // shown as a likelihood.
    space->logLikelihood = logL == failedLikelihood ? naValue : logL;
    const std::vector<double> &finalMean = kalmanFilter->runningMean();
    const std::vector<double> &finalVariance = kalmanFilter->runningVariance();
    space->finalStateMean = std::make_unique<Vector>(m);
    space->finalStateVar = std::make_unique<TriangularMatrix>(m);
    // The filter keeps the variance as a flat array of m by m, column after column: with m = 3,
    // row 2 of column 1 is element 5. Only the lower triangle is copied.
    for (int i = 0; i < m; ++i) {
        space->finalStateMean->storage()[i] = finalMean[static_cast<std::size_t>(i)];
        for (int j = 0; j <= i; ++j)
            *space->finalStateVar->elementAddress(j, i) =
                finalVariance[static_cast<std::size_t>(j * m + i)];
    }
    space->informativeObs = kalmanFilter->informativeObservations;
    space->partialObs = kalmanFilter->partialObservations;
    space->diffuseCount = kalmanFilter->diffuseCount;
    // The covariance of the standardized prediction errors over the rows without an NA.
    const int n = space->signalCount;
    Matrix standardized(n, std::max(rows, 1), 0, 0, naValue);
    if (rows > 0)
        kalmanFilter->extractToMatrix(kalmanStandardisedError, standardized);
    if (errorPending())
        return;
    space->signalCov = std::make_unique<TriangularMatrix>(n);
    std::vector<double> mean(static_cast<std::size_t>(n), 0.0);
    int used = 0;
    // A row counts only if no signal's error is NA, so the means and cross products below rest on
    // the same rows.
    auto complete = [&](int t) {
        for (int j = 0; j < n; ++j)
            if (std::isnan(at(standardized, t, j)))
                return false;
        return true;
    };
    for (int t = 0; t < rows; ++t)
        if (complete(t)) {
            ++used;
            for (int j = 0; j < n; ++j)
                mean[static_cast<std::size_t>(j)] += at(standardized, t, j);
        }
    for (double &value : mean)
        value = used > 0 ? value / used : naValue;
    // The divisor is the number of complete rows, without a correction for the mean. For errors 1
    // and 3 with an incomplete row between them, the mean is 2, the sum 2 and the variance 1. With
    // no complete row, means and covariances are NA.
    for (int j = 0; j < n; ++j)
        for (int i = j; i < n; ++i) {
            double sum = 0.0;
            for (int t = 0; t < rows; ++t)
                if (complete(t))
                    sum += (at(standardized, t, i) - mean[static_cast<std::size_t>(i)]) *
                           (at(standardized, t, j) - mean[static_cast<std::size_t>(j)]);
            *space->signalCov->elementAddress(j, i) = used > 0 ? sum / used : naValue;
        }
    if (coefficientCount > 0) {
        // The maximizer wrote through the element addresses, so the owning coefficient objects are
        // marked as modified here; then the values are copied into the object, where later changes
        // in the workfile do not reach them.
        coefficientList->markMembersModified();
        space->coefs = std::make_unique<Vector>(coefficientCount);
        for (int i = 0; i < coefficientCount; ++i)
            space->coefs->storage()[i] = *coefficientList->elementAddress(i, 0);
        space->coefCov = std::make_unique<TriangularMatrix>(*covariance);
    }
    storeSignalStatistics();
}

// Fills one column of statistics per signal. Unlike the covariance in storeResults, each signal
// uses its own non-missing rows, so counts may differ between signals. It does nothing until
// prepareResults has made the matrix.
void SSHandler::storeSignalStatistics()
{
    if (errorPending() || !space->signalStats)
        return;
    const int n = space->signalCount;
    const int rows = observationCount();
    Matrix standardized(n, std::max(rows, 1), 0, 0, naValue);
    if (rows > 0)
        kalmanFilter->extractToMatrix(kalmanStandardisedError, standardized);
    if (errorPending())
        return;
    command names(space->coefNames);
    names.toBraceList();
    const MathExpr coefficientSet = mathexpr_create(&symbols, vstring(names).view());
    if (coefficientSet.isError()) {
        setErrorCode(errSyntax);
        return;
    }
    const std::vector<vstring> coefficientNames = blankWords(vstring(space->coefNames));
    Matrix &stats = *space->signalStats;
    for (int i = 0; i < n; ++i) {
        double sum = 0.0, squares = 0.0, errors = 0.0;
        int count = 0;
        for (int t = 0; t < rows; ++t) {
            const double y = at(*signalData, t, i);
            if (!std::isnan(y)) {
                sum += y;
                ++count;
            }
            const double e = at(standardized, t, i);
            if (!std::isnan(e))
                errors += e * e;
        }
        const double mean = count > 0 ? sum / count : naValue;
        for (int t = 0; t < rows; ++t) {
            const double y = at(*signalData, t, i);
            if (!std::isnan(y))
                squares += (y - mean) * (y - mean);
        }
        int used = 0;
        std::vector<vstring> own = blankWords(signalSymbols.size() > static_cast<std::size_t>(i)
                                                  ? signalSymbols[static_cast<std::size_t>(i)]
                                                  : vstring());
        // Sorting and removing duplicates makes a coefficient that appears twice in a signal's
        // equation count once: c(1) x c(1) gives 1 when c(1) is among the coefficient names.
        std::sort(own.begin(), own.end());
        own.erase(std::unique(own.begin(), own.end()), own.end());
        for (const vstring &word : own)
            if (std::find(coefficientNames.begin(), coefficientNames.end(), word) !=
                coefficientNames.end())
                ++used;
        at(stats, 1, i) = mean;
        // The standard deviation divides by count - 1, so a single value gives NA. For 1, 2 and 3
        // the squares sum to 2 and the result is 1.
        at(stats, 3, i) = count > 1 ? std::sqrt(squares / (count - 1)) : naValue;
        at(stats, 6, i) = errors;
        at(stats, 15, i) = used;
        at(stats, 16, i) = count;
    }
}

// Writes the lines above the results from the counts already stored in the object, so a pass of
// the filter must have been made and its counts copied. Lines on valid and partial observations
// appear only when they say something: 300 rows with 298 valid show both numbers.
void SSHandler::addHeaderLines()
{
    if (errorPending())
        return;
    const int rows = observationCount();
    if (coefficientCount < 1)
        addMessage(vstring("Method: Kalman filter"), 0);
    else
        addMessage(vstring(space->useBHHH == 1 ? "Method: Maximum likelihood (BHHH)"
                                               : "Method: Maximum likelihood (Marquardt)"),
                   0);
    addMessage("Sample: " + sample::formatText(*estimationSample, 0, nullptr), 0);
    addMessage(vstring("Included observations: " + std::to_string(rows)), 0);
    if (space->informativeObs < rows)
        addMessage(vstring("Valid observations: " + std::to_string(space->informativeObs)), 0);
    if (space->partialObs > 0)
        addMessage(vstring("Partial observations: " + std::to_string(space->partialObs)), 0);
    addSettingsLines();
    if (!space->meanPriorName.isEmpty())
        addMessage("User prior mean: " + space->meanPriorName.upperCased(), 0);
    if (!space->variancePriorName.isEmpty())
        addMessage("User prior variance: " + space->variancePriorName.upperCased(), 0);
}

void SSHandler::addSettingsLines()
{
    if (errorPending() || coefficientCount < 1 || space->showOptions != 1)
        return;
    addMessage("Estimation settings: tol=" + bestFit8(currentIterationLimits().convergence) +
                   ", derivs=" + (space->fastDerivatives == 1 ? "fast " : "accurate ") + "numeric",
               0);
    std::string line = "Initial Values: ";
    for (int i = 0; i < coefficientCount; ++i) {
        if (i > 0)
            line += ", ";
        line += std::string(coefficientList->getMemberText(i).view()) + "=" +
                std::string(bestFit8(*coefficientList->elementAddress(i, 0)).view());
    }
    addMessage(vstring(line), 0);
}

// --- The object's side ---

void StateSpace::prepareResults(int observations)
{
    const int n = signalCount;
    // The statistics are the rows and the signals the columns. At least one column is made, even
    // for an object without signals, and the cells stay NA until storeSignalStatistics fills them.
    signalStats = std::make_unique<Matrix>(std::max(n, 1), signalStatisticRows, 0, 0, naValue);
    sampleObs = observations;
}

void StateSpace::releaseHandler()
{
    handler.reset();
}

// Estimates with options from a command over the workfile's current sample. The old results are
// cleared before the new handler is made, so they are gone even if the run fails. Success is seen
// from the error state and from estimated.
void StateSpace::estimate(std::span<const vstring> given)
{
    if (errorPending())
        return;
    // Given options replace the whole set: with two given, the remaining slots become blank and
    // keep nothing of an earlier run. An empty list leaves the object's options as they are.
    if (!given.empty())
        for (std::size_t i = 0; i < options.size(); ++i)
            options[i] = i < given.size() ? given[i] : vstring();
    if (!TextObject::syncFromWindow())
        return;
    clearResults();
    const workfile *wf = currentWorkfile();
    sampleText =
        command(wf && wf->currentSample() ? vstring(wf->currentSample()->text()) : vstring());
    releaseHandler();
    handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
    if (!errorPending())
        (void)handler->estimate();
    {
        // The handler is released under an error holder, so that tearing it down does not disturb
        // the error the run may have left for the caller.
        GlobalErrorHolder held;
        releaseHandler();
    }
    markModified();
}

// Shows the options dialog, starting from the object's present settings, and estimates with the
// answer. The result is true only for a finished run without an error. The optional flag tells a
// plain Cancel from a failure, as both return false.
bool StateSpace::estimateFromDialog(bool *cancelled)
{
    if (cancelled)
        *cancelled = false;
    if (errorPending())
        return false;
    applyEstimationOptions();
    if (errorPending())
        return false;
    MLDialogSettings settings;
    settings.bhhh = useBHHH != 0;
    settings.showOptions = showOptions != 0;
    settings.fastDerivatives = fastDerivatives != 0;
    settings.sampleText = vstring(sampleText);
    if (runMLEstimationDialog(settings) != 1) {
        if (cancelled && !errorPending())
            *cancelled = true;
        return false;
    }
    const MLAdvEstTransfer &record = mlAdvEstTransfer();
    sampleText = command(vstring(record.sample));
    const std::array<vstring, 20> answer = mlEstimationOptions(record);
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i] = i < answer.size() ? answer[i] : vstring();
    // Edits waiting in the window are taken back as a new handler takes them (the question
    // for an estimated object); a refusal stops silently. Old results never survive a run.
    if (!syncFromWindow()) {
        if (!errorPending())
            setErrorCode(errSilent);
        return false;
    }
    clearResults();
    releaseHandler();
    handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
    if (!errorPending())
        (void)handler->estimate();
    {
        GlobalErrorHolder held;
        releaseHandler();
    }
    markModified();
    return !errorPending() && estimated == 1;
}

// Writes the stored estimates into the workfile's coefficients. With keep, the values they replace
// go to savedCoefs for restoreCoefficients; without it the workfile window is redrawn and nothing
// is kept.
bool StateSpace::installEstimatedCoefficients(bool keep)
{
    if (errorPending() || estimated == 0 || coefCount == 0 || !coefs)
        return false;
    coef_list list{vstring(coefNames)};
    if (errorPending())
        return false;
    // The names are resolved again at this moment, so their number is compared with the stored
    // vector before values are written by position.
    if (list.count() != coefs->length()) {
        setErrorWithCStrings(errInternal, "", "estimated coefficients of another specification");
        return false;
    }
    if (keep) {
        savedCoefs = std::make_unique<Vector>(list.count());
        list.setRow(*coefs, false, savedCoefs.get());
    } else {
        list.setRow(*coefs, true, nullptr);
        redrawWorkfileWindow();
    }
    return !errorPending();
}

void StateSpace::restoreCoefficients()
{
    if (errorPending() || estimated == 0 || coefCount == 0)
        return;
    if (!savedCoefs) {
        showStatusText("Cannot restore previous coefficient values");
        return;
    }
    // Values are written back only if the names still resolve to as many coefficients as were
    // saved; otherwise nothing is changed.
    coef_list list{vstring(coefNames)};
    if (!errorPending() && list.count() == savedCoefs->length())
        list.setRow(*savedCoefs, false, nullptr);
}

// Puts the estimates into the workfile's coefficients for as long as the scope lives. An unset
// list_ tells the destructor there is nothing to put back, which is how the early returns leave
// it.
EstimatedCoefficientScope::EstimatedCoefficientScope(StateSpace &object) : object_(object)
{
    if (errorPending())
        return;
    // The window's text is taken back first: a Yes to its question clears the results, and the
    // values kept below must be the workfile's, not estimates of a text no longer there.
    if (!object.syncFromWindow()) {
        if (!errorPending())
            setErrorCode(errSilent);
        return;
    }
    // The workfile's values are kept here, whether or not estimates are installed.
    list_ = std::make_unique<coef_list>(vstring(object.coefNames));
    if (errorPending() || list_->count() == 0) {
        list_.reset();
        return;
    }
    // The copy is made before installing; taken afterwards, it would hold the estimates and the
    // destructor would restore those.
    saved_ = std::make_unique<Vector>(list_->count());
    list_->getRow(*saved_);
    (void)object.installEstimatedCoefficients(true);
}

EstimatedCoefficientScope::~EstimatedCoefficientScope()
{
    // The handler is released first, while the estimates are still in place, and this happens even
    // when there are no values to put back.
    object_.releaseHandler();
    if (!list_ || !saved_)
        return;
    // The values are put back without a test for a pending error, which is held meanwhile, so work
    // that failed inside the scope still reaches the restoring step.
    GlobalErrorHolder held;
    list_->setRow(*saved_, false, nullptr);
}

} // namespace zolvin
