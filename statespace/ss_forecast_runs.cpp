// ss_forecast_runs.cpp: the forecast runs of a state-space object's handler: the initial state
// (the estimation's one-step or smoothed states, the priors, or the user's mean and variance),
// whole-sample dynamic and smoothed forecasts, n-step-ahead forecasts window by window, and the
// output series they write.
#include "expr/scalar_evaluation.h"
#include "statespace/ss_handler.h"

#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/ss_forecast.h"
#include "statespace/ss_forecast_internal.h"
#include "statespace/state_space.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <memory>

namespace zolvin {

using ss_forecasting::inQuotes;

namespace {

// The date text of an observation of the current workfile.
vstring observationText(int obs)
{
    const workfile *wf = currentWorkfile();
    // Without a workfile or its dates the text is empty, so rangeText then gives a lone blank
    // rather than an error of its own.
    if (!wf || !wf->dates())
        return vstring();
    return wf->dates()->obsToText(obs, 0, 0, dateDisplayOptions().dayFirst ? 1 : 0);
}

// The sample text of first .. last.
vstring rangeText(int first, int last)
{
    // First and last observation form one pair, the form a sample parses, as in "1951 1970".
    return observationText(first) + " " + observationText(last);
}

// A sample of first .. last of the current workfile; null with the error pending.
std::unique_ptr<sample> rangeSample(int first, int last)
{
    // An error already pending, or raised while the sample is made, stops here before the text is
    // parsed. The sample is handed on only when parsing succeeds.
    auto made = std::make_unique<sample>(-1, nullptr);
    if (errorPending() || !made->parse(rangeText(first, last), 0))
        return nullptr;
    return made;
}

// Mean := zeros, variance := NA: the state an initialisation fills.
void resetState(Vector &mean, TriangularMatrix &variance)
{
    // The zeros and NAs stay in place when the chosen initialisation returns without writing. The
    // variance is symmetric, so the loops touch each pair once, with row i at or below column j;
    // elementAddress takes the column first.
    const int m = mean.length();
    for (int i = 0; i < m; ++i)
        mean.storage()[i] = 0.0;
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            *variance.elementAddress(j, i) = naValue;
}

// Entry t of a state result (m) and its variance (sym m) into mean and variance.
void copyState(const nvMatrix *state, const nvMatrix *stateVariance, Vector &mean,
               TriangularMatrix &variance)
{
    // A missing result is an internal error, and mean and variance keep what they held. Callers
    // therefore look at the pending error before they use the state.
    if (!state || !stateVariance) {
        setErrorCode(errInternal);
        return;
    }
    const int m = mean.length();
    for (int i = 0; i < m; ++i)
        mean.storage()[i] = *state->elementAddress(0, i);
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            *variance.elementAddress(j, i) = *stateVariance->elementAddress(j, i);
}

// True when the initial state comes from the estimation's own run. Such a state depends on where a
// window starts, while the user's and the computed state are the same for each window;
// forecastNStep branches on this.
bool estimationSwitchOn(const SSForecastTransfer &record)
{
    return record.oneStepInitialisation != 0 || record.smoothedInitialisation != 0;
}

// The output kinds of the record's switches, filter or smoother, in the order signals, signal
// SEs, states, state SEs.
struct ForecastOutput {
    // Pointers to members let one loop read the switch and the names text of each output kind from
    // any record.
    int SSForecastTransfer::*on;
    vstring SSForecastTransfer::*names;
    // Selects the number of series an output needs: the state count when set, the signal count
    // otherwise.
    bool states;
    std::uint32_t filterKind;
    std::uint32_t smootherKind;
};

// writeForecastOutputs walks this table twice, first to collect the kinds for one run, then to
// create and fill the series in this order.
constexpr ForecastOutput forecastOutputs[] = {
    {&SSForecastTransfer::signals, &SSForecastTransfer::signalNames, false, kalmanPredictedSignal,
     smootherSignal},
    {&SSForecastTransfer::signalSEs, &SSForecastTransfer::signalSENames, false,
     kalmanPredictedSignalSe, smootherSignalSe},
    {&SSForecastTransfer::states, &SSForecastTransfer::stateNames, true, kalmanPredictedState,
     smootherState},
    {&SSForecastTransfer::stateSEs, &SSForecastTransfer::stateSENames, true, kalmanPredictedStateSe,
     smootherStateSe},
};

} // namespace

// --- Initial state ---

void SSHandler::userInitialState(const SSForecastTransfer &record, Vector &mean,
                                 TriangularMatrix &variance)
{
    if (errorPending())
        return;
    workfile *wf = currentWorkfile();
    const int m = space->stateCount;
    // The cast gives null both when no object is found and when the object is no matrix. An error
    // the search left pending keeps its code and detail; otherwise the name is reported as not
    // defined, so MPRIOR=nosuch gives: Initial state vector "NOSUCH".
    auto lookup = [&](const vstring &name, int type, const char *subject) -> nvMatrix * {
        const vstring upper = name.trimmed().upperCased();
        object *found = wf ? wf->findObject(upper, type, true) : nullptr;
        auto *matrix = dynamic_cast<nvMatrix *>(found);
        if (!matrix)
            forceError(errorPending() ? errorCode() : errNotDefined, subject + inQuotes(upper),
                       errorPending() ? errorDetail() : vstring());
        return matrix;
    };
    const nvMatrix *givenMean = lookup(record.meanName, 42, "Initial state vector ");
    if (!givenMean)
        return;
    // The mean must be a column of m rows. With one state, a vector of two elements is refused
    // here before anything is copied.
    if (givenMean->rowCount() != m || givenMean->columnCount() != 1) {
        setErrorWithText(errMatrixSize, vstring(),
                         "in state prior mean vector " +
                             inQuotes(record.meanName.trimmed().upperCased()));
        return;
    }
    for (int i = 0; i < m; ++i)
        mean.storage()[i] = *givenMean->elementAddress(0, i);
    // By now the mean has been written. If the variance is missing or has the wrong size, the
    // caller is left with a new mean beside the old variance and must stop on the pending error.
    const nvMatrix *givenVariance =
        lookup(record.varianceName, 40, "Initial state variance matrix ");
    if (!givenVariance)
        return;
    if (givenVariance->rowCount() != m || givenVariance->columnCount() != m) {
        setErrorWithText(errMatrixSize, vstring(),
                         "in state prior variance matrix " +
                             inQuotes(record.varianceName.trimmed().upperCased()));
        return;
    }
    // The entries on and below the diagonal are the ones read, which is all the triangular target
    // holds.
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            *variance.elementAddress(j, i) = *givenVariance->elementAddress(j, i);
}

// Copies the handler's stored priors. If either is absent the arguments stay as the caller set
// them, and no error is raised.
void SSHandler::computedInitialState(Vector &mean, TriangularMatrix &variance)
{
    if (errorPending() || !priorMean || !priorVariance)
        return;
    // The priors wherever the forecast starts: outside the run an NA mean would only be 704.
    const int m = space->stateCount;
    for (int i = 0; i < m; ++i)
        mean.storage()[i] = priorMean->storage()[i];
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            *variance.elementAddress(j, i) = *priorVariance->elementAddress(j, i);
}

void SSHandler::estimatedInitialState(const SSForecastTransfer &record, const sample &at,
                                      Vector &mean, TriangularMatrix &variance)
{
    if (errorPending() || !estimationSwitchOn(record) || !kalmanFilter || !estimationSample)
        return;
    const int first = estimationSample->first();
    const int count = observationCount();
    // p counts from the first estimation observation. For an estimation over 1871 to 1950 (count
    // 80), a forecast from 1951 has p = 80 and is allowed, since the filter predicts one step past
    // its data; one from 1955 has p = 84 and is refused.
    const int p = at.first() - first;
    if (p < 0 || p > count) {
        setErrorCode(errForecastOutsideSample);
        return;
    }
    // At p == count there is no observation left to smooth, so the filter's prediction serves the
    // smoothed initialisation as well.
    if (record.oneStepInitialisation != 0 || p == count) {
        kalmanFilter->run(kalmanPredictedState | kalmanPredictedStateVariance);
        if (!errorPending())
            copyState(kalmanFilter->result(kalmanPredictedState, p),
                      kalmanFilter->result(kalmanPredictedStateVariance, p), mean, variance);
        return;
    }
    kalmanSmoother->run(smootherState | smootherStateVariance);
    if (!errorPending())
        copyState(kalmanSmoother->result(smootherState, p),
                  kalmanSmoother->result(smootherStateVariance, p), mean, variance);
}

void SSHandler::forecastInitialState(const SSForecastTransfer &record, const sample &at,
                                     Vector &mean, TriangularMatrix &variance)
{
    // The user's state wins over the computed one, and that over the estimation's. With no switch
    // set, estimatedInitialState returns at once and the caller's reset state remains.
    if (errorPending())
        return;
    if (record.userInitialisation != 0) {
        userInitialState(record, mean, variance);
        return;
    }
    if (record.computedInitialisation != 0) {
        computedInitialState(mean, variance);
        return;
    }
    estimatedInitialState(record, at, mean, variance);
}

// --- Runs ---

std::unique_ptr<SSHandler> SSHandler::makePostSampleHandler(std::unique_ptr<StateSpace> &copy,
                                                            int first, int last, const Vector &mean,
                                                            const TriangularMatrix &variance)
{
    if (errorPending())
        return nullptr;
    // The handler is built on a bare pointer to the copy, so the caller receives the copy too and
    // must keep it alive as long as the handler.
    copy = std::make_unique<StateSpace>(1);
    copy->copyFrom(*space);
    if (errorPending())
        return nullptr;
    // The range is put on the copy before the handler is built on it, the same order the other
    // runs follow.
    copy->sampleText = command(rangeText(first, last));
    auto made = std::make_unique<SSHandler>(copy.get(), ssHandlerForecastMode);
    if (errorPending() || !made->kalmanFilter)
        return nullptr;
    // The given state replaces whatever the new handler would start from. The filter isn't run
    // here; that is left to the caller.
    made->kalmanFilter->initialize(mean, variance);
    if (errorPending())
        return nullptr;
    return made;
}

void SSHandler::writeForecastOutputs(const SSForecastTransfer &record, const sample &over,
                                     bool filter, bool lastOnly, bool clear)
{
    if (errorPending() || !kalmanFilter || !kalmanSmoother || !estimationSample)
        return;
    // Positions count from the start of this handler's own sample, not from the workfile's. In a
    // handler over 1948 to 1970, the window 1948 to 1951 has p1 = 0 and p2 = 3.
    const int h0 = estimationSample->first();
    const int p1 = over.first() - h0;
    const int p2 = over.last() - h0;
    // The kinds of all requested outputs are joined, so one run of the filter or the smoother
    // serves the whole loop below.
    std::uint32_t kinds = 0;
    for (const ForecastOutput &output : forecastOutputs)
        if (record.*output.on != 0)
            kinds |= filter ? output.filterKind : output.smootherKind;
    if (filter)
        kalmanFilter->runRange(kinds, p1, p2 + 1);
    else
        kalmanSmoother->run(kinds);
    for (const ForecastOutput &output : forecastOutputs) {
        if (errorPending())
            return;
        if (record.*output.on == 0)
            continue;
        const vstring names = space->makeOutputNames(output.states, record.*output.names);
        series_list group(0);
        const int count = output.states ? space->stateCount : space->signalCount;
        // A failure to create the series ends the method; outputs handled earlier in the loop stay
        // written.
        if (!addResultSeries(group, count, false, names, false))
            return;
        const std::uint32_t kind = filter ? output.filterKind : output.smootherKind;
        if (!lastOnly) {
            if (filter)
                extractFilterResult(kind, group, over, clear);
            else
                extractSmootherResult(kind, group, over, clear);
            continue;
        }
        // The last-only path reads the filter, so lastOnly goes together with filter, as
        // forecastNStep calls it.
        const nvMatrix *entry = kalmanFilter->result(kind, p2);
        for (int i = 0; i < group.count(); ++i) {
            auto *target = dynamic_cast<series *>(group.getMember(i));
            if (!target)
                continue;
            // Clearing belongs to the first window alone. Doing it for each window would wipe the
            // values the earlier ones wrote.
            if (clear)
                target->fill(naValue);
            // Without a result, or with a target shorter than the range, the observation is left
            // as it is.
            if (entry && over.last() < target->length())
                target->storage()[over.last()] = *entry->elementAddress(0, i);
        }
        group.markMembersModified();
    }
}

void SSHandler::forecastWholeSample(const SSForecastTransfer &record, const sample &over,
                                    StateSpace &copy)
{
    if (errorPending())
        return;
    const int m = space->stateCount;
    Vector mean(m);
    TriangularMatrix variance(m);
    resetState(mean, variance);
    forecastInitialState(record, over, mean, variance);
    if (errorPending())
        return;
    // The caller's copy takes the forecast sample, so the estimation's object and its sample text
    // stay untouched.
    copy.sampleText = command(vstring(over.text()));
    // The smoothed method uses the signals the forecast sample holds; the dynamic one none.
    const bool dynamicMethod = record.smoothed == 0;
    SSHandler forecaster(&copy, dynamicMethod ? ssHandlerForecastMode : ssHandlerEstimationMode);
    if (errorPending() || !forecaster.kalmanFilter)
        return;
    // Initialising after construction makes the state found above the starting point. The
    // forecaster then counts positions from the forecast sample, so a forecast from 1951 starts at
    // 0.
    forecaster.kalmanFilter->initialize(mean, variance);
    forecaster.writeForecastOutputs(record, over, dynamicMethod, false, true);
}

void SSHandler::forecastNStep(const SSForecastTransfer &record, const sample &over,
                              StateSpace &copy)
{
    if (errorPending() || !estimationSample)
        return;
    // The horizon is kept as text and may be an expression; it is evaluated here, at the time of
    // the run.
    const long h = evaluateIntegerExpression(record.horizon.trimmed().upperCased());
    if (errorPending())
        return;
    if (h <= 0) {
        setErrorCode(errForecastHorizon);
        return;
    }
    const int e0 = estimationSample->first();
    const int e1 = estimationSample->last();
    const int s0 = over.first();
    const int s1 = over.last();
    const bool estimatedStates = estimationSwitchOn(record);
    // 2. Windows w0 .. wL; those starting up to e1 + 1 read this handler's run.
    const int w0 = static_cast<int>(std::max<long>(estimatedStates ? 0 : e0, s0 - h + 1));
    // The last window must end at s1. For h = 4 over 1951 to 1970 (s0 = 80, s1 = 99), w0 = 77 and
    // wL = 96: the window 1948 to 1951 fills 1951 and the window 1967 to 1970 fills 1970.
    const int wL = static_cast<int>(s1 - h + 1);
    // No window fits between the limits, so nothing is written and no error is set.
    if (wL < w0)
        return;
    const int b = e1 + 1;
    const int m = space->stateCount;
    Vector mean(m);
    TriangularMatrix variance(m);
    // 3. The run beyond the estimation sample, from the prediction just after it.
    std::unique_ptr<StateSpace> postCopy;
    // Declared after postCopy so that it is destroyed first, since the handler refers to the copy.
    std::unique_ptr<SSHandler> post;
    // The window starting at b itself still reads the estimation's run, so the extra run is needed
    // only for starts after b.
    if (estimatedStates && wL > b) {
        resetState(mean, variance);
        auto next = rangeSample(b, b);
        if (!next)
            return;
        // The state at b is the filter's prediction whichever estimation switch the record has, so
        // a changed copy asks for it and the caller's record stays as it is.
        SSForecastTransfer oneStep = record;
        oneStep.oneStepInitialisation = 1;
        oneStep.smoothedInitialisation = 0;
        estimatedInitialState(oneStep, *next, mean, variance);
        // An error from estimatedInitialState isn't tested above; makePostSampleHandler returns
        // null while one is pending.
        post = makePostSampleHandler(postCopy, b, s1, mean, variance);
        if (!post)
            return;
        // One run over b to s1 yields the predictions for every later window, read below at i - b.
        post->kalmanFilter->run(kalmanPredictedState | kalmanPredictedStateVariance);
    }
    // 4. The one initial state of the user's and the computed initialisation.
    resetState(mean, variance);
    if (!estimatedStates)
        forecastInitialState(record, over, mean, variance);
    // 5. One handler over every window.
    copy.sampleText = command(rangeText(w0, s1));
    // This handler covers w0 to s1, so every window lies inside its sample. An error from the
    // initial state above is caught by the next check.
    SSHandler windows(&copy, ssHandlerForecastMode);
    if (errorPending() || !windows.kalmanFilter)
        return;
    // 6. Each window's last observation gets the h-step prediction from its first.
    for (int i = w0; i <= wL && !errorPending(); ++i) {
        auto window = rangeSample(i, static_cast<int>(i + h - 1));
        if (!window)
            return;
        if (estimatedStates && i <= b) {
            estimatedInitialState(record, *window, mean, variance);
        } else if (estimatedStates) {
            // Beyond the data the smoothed states are the predictions.
            copyState(post->kalmanFilter->result(kalmanPredictedState, i - b),
                      post->kalmanFilter->result(kalmanPredictedStateVariance, i - b), mean,
                      variance);
        }
        if (errorPending())
            return;
        // The filter restarts at each window from that window's state, so nothing carries over
        // from the window before.
        windows.kalmanFilter->initialize(mean, variance);
        windows.writeForecastOutputs(record, *window, true, true, i == w0);
        // A user break becomes a pending error, which ends the loop through its condition; an
        // error already pending is kept.
        if (pumpAndCheckBreak() != 0 && !errorPending())
            setErrorCode(errUserBreak);
    }
}

} // namespace zolvin
