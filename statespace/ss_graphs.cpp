// ss_graphs.cpp: the result graphs of a state-space object: every signal's or state's filter or
// smoother result with its two-standard-error band (SIGNALGRAPHS, STATEGRAPHS) and the actual,
// predicted and standardized residual of every signal (RESIDS), through the graph builder.
#include "statespace/ss_handler.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "equation/views/graph_builder.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/kalman_smoother.h"
#include "statespace/ss_forecast_internal.h"
#include "statespace/ss_select.h"
#include "statespace/state_space.h"

#include <memory>

namespace zolvin {

namespace {

// The band and the left axis limits of the result graphs.
constexpr double resultGraphBound = 2.0;

// The legend of a band drawn from the root mean squared errors.
const char *const rmseBandText = "\u00B1 2 RMSE";

// Smoother and filter have separate kind constants, so a kind has meaning only together with its
// engine. Any engine other than the smoother is taken as the filter. The answer also fixes which
// count and which name list makeResultGraph uses, so a new state kind has to be added here, or its
// results would be counted and named as signals.
bool isStateResult(std::uint32_t kind, int engine)
{
    if (engine == resultEngineSmoother)
        return kind == smootherState || kind == smootherStateDisturbance ||
               kind == smootherStateDisturbanceStd;
    return kind == kalmanPredictedState || kind == kalmanFilteredState || kind == kalmanStateUpdate;
}

// The handler's sample without the observations of the diffuse start.
std::unique_ptr<sample> graphSample(const sample &estimation, int diffuse)
{
    // Works on a copy, so the object's own estimation sample keeps its first observations.
    auto over = std::make_unique<sample>(estimation);
    if (diffuse > 0) {
        (void)over->trimForShift(-diffuse, 0);
        (void)over->describe(nullptr);
    }
    return over;
}

// Null when the member is no series; both graph loops stop at a null instead of drawing an
// incomplete graph.
const series *memberSeries(const series_list &list, int i)
{
    return dynamic_cast<const series *>(list.getMember(i));
}

// The graph made: the last one alone, or the multiple graph (its sub-graphs arranged); after
// an error the graphs are dropped and -1 answered.
int closeResultGraphs(GraphBuilder &builder, int parent, int last)
{
    // The multiple graph is finished when there is one, otherwise the single graph. The owning
    // pointer that finishGraph returns is discarded at once.
    if (errorPending()) {
        (void)builder.finishGraph(parent >= 0 ? parent : last);
        return -1;
    }
    // Without a parent the last graph is the whole result. It is still -1 when the loop stopped
    // before making one, and the views turn that into a null view.
    if (parent < 0)
        return last;
    builder.arrangeSubgraphs(parent, -1);
    return parent;
}

} // namespace

// Answers the builder's index of the graph, or -1. The values and standard errors are computed
// first for all series in one run, then each series gets its own graph, under a common parent when
// there are two or more.
int SSHandler::makeResultGraph(std::uint32_t kind, int engine)
{
    if (errorPending() || !estimationSample)
        return -1;
    const bool states = isStateResult(kind, engine);
    const int count = states ? space->stateCount : space->signalCount;
    series_list values(0);
    series_list ses(0);
    // Both lists need their series before the run, since runResultWithSE is handed the lists and
    // the graphs later read member i of each.
    if (!addResultSeries(values, count, true, vstring(), false) ||
        !addResultSeries(ses, count, true, vstring(), false))
        return -1;
    vstring title;
    vstring resultName;
    // Zero means the result has no standard errors. The graphs then get a null band series, and no
    // legend is set for a second line.
    const int banded =
        runResultWithSE(kind, engine, *estimationSample, values, &ses, title, &resultName);
    if (errorPending())
        return -1;
    GraphBuilder &builder = graphBuilder();
    const int parent = count >= 2 ? builder.makeMultipleGraph() : -1;
    const std::unique_ptr<sample> over = graphSample(*estimationSample, space->diffuseCount);
    // A separate command over a copy of the names, so walking it leaves the token position of the
    // object's own list alone.
    command names(vstring(states ? space->stateNames : space->signalNames));
    int made = -1;
    for (int i = 0; i < count && !errorPending(); ++i) {
        const series *value = memberSeries(values, i);
        if (!value)
            break;
        made = builder.makeSeriesSEGraph(*over, *value, banded ? memberSeries(ses, i) : nullptr,
                                         resultGraphBound, parent);
        if (errorPending())
            break;
        // One token is taken per graph, which keeps the name in step with series i. Skipping or
        // repeating a call would shift the names of all later graphs.
        const vstring name = names.nextToken();
        builder.addTitle(made, title + " " + name + " " + resultName, 14);
        builder.setLegendText(made, 0, name);
        if (banded)
            builder.setLegendText(made, 1, vstring(rmseBandText));
    }
    return closeResultGraphs(builder, parent, made);
}

// Answers a graph index or -1 like makeResultGraph, but runs the filter itself, and therefore also
// needs kalmanFilter to exist.
int SSHandler::makeResidualGraphs(bool smoothed)
{
    (void)smoothed; // the view draws the one-step residuals
    if (errorPending() || !estimationSample || !kalmanFilter)
        return -1;
    const int n = space->signalCount;
    series_list actual(0);
    actual.addNameList(vstring(space->signalNames), false, true, 1, false, false);
    series_list predicted(0);
    series_list residuals(0);
    if (errorPending() || !addResultSeries(predicted, n, true, vstring(), false) ||
        !addResultSeries(residuals, n, true, vstring(), false))
        return -1;
    // The two kinds are joined with a bitwise or, so one pass of the filter yields both results.
    // The extractions that follow read that pass and must come after it.
    kalmanFilter->run(kalmanPredictedSignal | kalmanStandardisedError);
    extractFilterResult(kalmanPredictedSignal, predicted, *estimationSample, true);
    extractFilterResult(kalmanStandardisedError, residuals, *estimationSample, true);
    if (errorPending())
        return -1;
    GraphBuilder &builder = graphBuilder();
    const int parent = n >= 2 ? builder.makeMultipleGraph() : -1;
    const std::unique_ptr<sample> over = graphSample(*estimationSample, space->diffuseCount);
    command names(vstring(space->signalNames));
    int made = -1;
    for (int i = 0; i < n && !errorPending(); ++i) {
        const series *signal = memberSeries(actual, i);
        const series *prediction = memberSeries(predicted, i);
        const series *residual = memberSeries(residuals, i);
        if (!signal || !prediction || !residual)
            break;
        made = builder.makeActFitResidGraph(*over, *signal, *prediction, *residual,
                                            resultGraphBound, parent);
        if (errorPending())
            break;
        builder.addTitle(made, "One-step-ahead " + names.nextToken(), 16);
    }
    return closeResultGraphs(builder, parent, made);
}

// Null stands for an error as well as for a cancelled dialog; in the second case no error is set
// here. The caller owns the object returned.
viewObject *StateSpace::makeResultGraphView(bool states, std::span<const vstring> given)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    SSelectTransfer selection;
    selection.reset();
    selection.parseOptions(given, vstring());
    if (errorPending())
        return nullptr;
    // Options made only of blanks count as none: given {"", " "} the flag stays false and the
    // dialog may open, while a single non-blank option keeps it closed.
    bool words = false;
    for (const vstring &option : given)
        words = words || !option.trimmed().isEmpty();
    // Without options the dialog asks, where someone can answer it.
    if (!words && !ss_forecasting::nobodyAnswers()) {
        if (runSelectDialog(states ? "SStateSelectGraph" : "SSignalSelectGraph", selection) !=
            platform::buttonOk) {
            clearStatusLine();
            return nullptr;
        }
    }
    std::uint32_t kind = 0;
    int engine = resultEngineFilter;
    if (!selection.resultKind(states, kind, engine))
        return nullptr;
    int graph = -1;
    {
        // The bracket lives until the closing brace, so the handler is built and the graph
        // computed inside it. Only the graph's index is carried out, and the graph is finished
        // after the bracket has ended.
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        graph = handler->makeResultGraph(kind, engine);
    }
    if (errorPending() || graph < 0)
        return nullptr;
    return graphBuilder().finishGraph(graph).release();
}

// Follows makeResultGraphView without the selection step, since the residual view has no kind to
// choose. It too replaces the object's handler, so pointers to the previous one do not survive the
// call.
viewObject *StateSpace::makeResidualGraphs(bool smoothed)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    int graph = -1;
    {
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        graph = handler->makeResidualGraphs(smoothed);
    }
    if (errorPending() || graph < 0)
        return nullptr;
    return graphBuilder().finishGraph(graph).release();
}

} // namespace zolvin
