// series_graph.cpp: graphs filled from series, groups and matrices, and the builders of the graph
// views of series and groups.
#include "graph/series_graph.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/date_axes.h"
#include "graph/multiple_graph.h"
#include "graph/paint_thread.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/vmatrix.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_histogram.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <vector>

namespace zolvin {

namespace {

// Fills graphs from series, groups and matrices, and registers the builders that turn series and
// group view requests into those graphs. A builder casts the requested object, takes the current
// workfile's sample, maps the view code to a graph type where the view has several, and then fills
// a graph and names its picture. Series and group data pass through columns of doubles, one per
// plotted series, that hold NA wherever no value is read. Failures travel through the shared
// pending error state, which has to be tested after a constructor or fill call because neither
// returns a status.
constexpr int maxPlottedSeries = 30;

// The view word of a graph code, as picture names spell it.
const char *graphViewWord(int type)
{
    switch (type) {
    case graphTypeBar:
        return "BAR";
    case graphTypeSpike:
        return "SPIKE";
    case graphTypeScatter:
        return "SCAT";
    case graphTypeXYLine:
        return "XY";
    case graphTypeErrorBar:
        return "ERRBAR";
    case graphTypePie:
        return "PIE";
    case graphTypeHighLow:
        return "HILO";
    case graphTypeScatterPairs:
        return "SCATPAIR";
    case graphTypeXYPairs:
        return "XYPAIR";
    case graphTypeBarVariant:
        return "HIST";
    // Line graphs share this word with any code that has no case above.
    default:
        return "LINE";
    }
}

// The sample of a graph view: the current workfile's sample.
const sample *viewSample()
{
    const workfile *wf = currentWorkfile();
    // A missing workfile and a workfile without a sample set the same error, so a null result here
    // comes with errNoWorkfile set.
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    return wf->currentSample();
}

// The picture name of a view of a named object: "NAME_WORD".
vstring viewPictureName(const nobject &object, int type)
{
    const char *name = object.name();
    // An unnamed object gets an empty picture name instead of one that begins with the underscore.
    if (!name || !*name)
        return vstring();
    return vstring(name) + "_" + graphViewWord(type);
}

viewObject *makeSeriesGraphView(const ViewRequest &request)
{
    const int type = seriesViewGraphType(request.code);
    const auto *values = dynamic_cast<const series *>(&request.object);
    const sample *over = viewSample();
    // A missing sample has already set its error in viewSample; a wrong object type or a code that
    // draws no graph returns null without setting one here.
    if (!values || !over || type == 0)
        return nullptr;
    auto graph = std::make_unique<SeriesGraph>(type, nullptr, nullptr);
    graph->fillFromSeries(*values, *over);
    if (errorPending())
        return nullptr;
    graph->pictureName = viewPictureName(request.object, type);
    // Ownership passes to the caller as a raw pointer only here; on the early returns above, the
    // unique_ptr destroys the partly filled graph.
    return graph.release();
}

viewObject *makeHistogramView(const ViewRequest &request)
{
    const auto *values = dynamic_cast<const series *>(&request.object);
    const sample *over = viewSample();
    if (!values || !over)
        return nullptr;
    auto graph = std::make_unique<HistGraph>(*values, *over);
    // The HistGraph constructor stops early when the bins can't be computed, so the pending error
    // is the only sign that the graph is incomplete.
    if (errorPending())
        return nullptr;
    graph->pictureName = viewPictureName(request.object, graphTypeBarVariant);
    return graph.release();
}

// Whether the option items hold the word M alone.
bool hasMultipleOption(std::span<const vstring> options)
{
    return std::any_of(options.begin(), options.end(),
                       [](const vstring &item) { return item == "M"; });
}

viewObject *makeGroupGraphView(const ViewRequest &request)
{
    int code = request.code;
    const bool rebuild = code == groupMultipleGraphRebuild;
    // The multiple flag must be settled before the code is shifted below, because the shifted code
    // no longer shows that it came from the multiple range.
    const bool multiple = rebuild ||
                          (code >= groupMultipleLineGraph && code <= groupMultipleSpikeGraph) ||
                          (code < groupErrorBar && hasMultipleOption(request.options));
    // Moves a multiple code onto its single-graph counterpart, so groupViewGraphType needs no
    // second set of cases: groupMultipleLineGraph + 2 becomes groupLineGraph + 2. This relies on
    // both runs of codes keeping the same order.
    if (code >= groupMultipleLineGraph && code <= groupMultipleSpikeGraph)
        code -= groupMultipleLineGraph - groupLineGraph;
    auto *group = dynamic_cast<series_list *>(&request.object);
    // The current multiple graph is made again in the kind the group's saved
    // record holds for its sub-graphs.
    const int type = rebuild ? rebuiltSubgraphType(group ? dynamic_cast<const GrAttributes *>(
                                                               group->graphAttributes(0, true))
                                                         : nullptr)
                             : groupViewGraphType(code);
    const sample *over = viewSample();
    if (!group || !over || type == 0)
        return nullptr;
    if (multiple) {
        // Making this graph also makes it the current view of the group's dependency, in place of
        // an earlier multiple graph of the same group.
        auto graph = std::make_unique<DynamicMultipleGraph>(*group, type, nullptr, *over);
        if (errorPending())
            return nullptr;
        graph->pictureName = viewPictureName(request.object, type);
        return graph.release();
    }
    auto graph = std::make_unique<SeriesGraph>(type, nullptr, nullptr);
    graph->fillFromGroup(*group, *over);
    if (errorPending())
        return nullptr;
    graph->pictureName = viewPictureName(request.object, type);
    return graph.release();
}

viewObject *makeScatterMatrixView(const ViewRequest &request)
{
    const auto *group = dynamic_cast<const series_list *>(&request.object);
    const sample *over = viewSample();
    if (errorPending() || !group || !over)
        return nullptr;
    std::unique_ptr<Graph> graph = scatterMatrixView(*group, *over);
    if (!graph)
        return nullptr;
    // The word is added by hand because graphViewWord has none for a scatter matrix.
    if (const char *name = request.object.name(); name && *name)
        graph->pictureName = vstring(name) + "_SCATMAT";
    return graph.release();
}

// The matrix graphs: a matrix graph of the columns, or one sub-graph per column.
} // namespace

std::unique_ptr<Graph> makeMatrixGraph(const BaseMatrix &matrix, int graphType, bool multiple)
{
    // An older error would be indistinguishable from one raised by the constructors below, so
    // nothing is built while one is pending.
    if (errorPending())
        return nullptr;
    std::unique_ptr<Graph> graph;
    if (multiple)
        graph = std::make_unique<MultipleGraph>(matrix, graphType, false);
    else
        graph = std::make_unique<MatrixGraph>(&matrix, graphType, nullptr);
    if (errorPending())
        return nullptr;
    // The MatrixGraph constructor fills its columns without syncing, unlike the fill methods of
    // SeriesGraph, so the sync is done here.
    graph->syncAttributes(false);
    graph->pictureName = viewPictureName(matrix, graphType);
    return graph;
}

SeriesGraph::SeriesGraph(int graphType, GraphObject *parent, GrAttributes *saved)
    : Graph(graphType, parent, saved)
{
}

void SeriesGraph::fillFromSeries(const zolvin::series &values, const sample &over)
{
    if (errorPending())
        return;
    const int count = over.nobs();
    std::vector<std::vector<double>> columns(1, std::vector<double>(count, naValue));
    const double *data = values.storage();
    const int stored = values.storedElementCount();
    // Stops at the shorter of sample and storage, and the remaining points keep their NA: with 100
    // observations and 90 stored values, the last 10 stay NA.
    for (int obs = 0; obs < count && obs < stored; ++obs)
        columns[0][obs] = data[obs];
    const vstring names[1] = {values.nameText()};
    fillFromColumns(over, columns, names);
    syncAttributes(false);
}

void SeriesGraph::fillFromGroup(const series_list &group, const sample &over)
{
    // Members beyond the limit are dropped without an error: a group of 42 gives the indexes 0 to
    // 29.
    std::vector<int> members(static_cast<std::size_t>(std::min(group.count(), maxPlottedSeries)));
    for (int col = 0; col < static_cast<int>(members.size()); ++col)
        members[static_cast<std::size_t>(col)] = col;
    fillFromMembers(group, members, over);
}

void SeriesGraph::fillFromMembers(const series_list &group, std::span<const int> members,
                                  const sample &over)
{
    if (errorPending())
        return;
    // The limit is applied again because callers can pass an index list of their own, which need
    // not come from fillFromGroup.
    const int plotted = std::min(static_cast<int>(members.size()), maxPlottedSeries);
    const int count = over.nobs();
    std::vector<std::vector<double>> columns(plotted, std::vector<double>(count, naValue));
    std::vector<vstring> names;
    for (int col = 0; col < plotted; ++col) {
        const int member = members[static_cast<std::size_t>(col)];
        // One name is added per plotted member, even if it has no values, so names and columns
        // stay matched by position.
        names.push_back(group.getMemberText(member));
        // Each member's data looked up once for the whole range.
        const var_list::MemberColumn data = group.memberColumn(member);
        std::vector<double> &column = columns[static_cast<std::size_t>(col)];
        // A null pointer from the lookup leaves the NA that the column was created with.
        for (int obs = 0; obs < count; ++obs)
            if (const double *value = data.at(obs))
                column[static_cast<std::size_t>(obs)] = *value;
    }
    fillFromColumns(over, columns, names);
    syncAttributes(false);
}

HistGraph::HistGraph(const zolvin::series &values, const sample &over)
    : SeriesGraph(graphTypeBarVariant, nullptr, nullptr)
{
    SeriesHistogram histogram;
    // On failure the object still exists as an empty histogram graph, so whoever constructs it
    // must test errorPending before using it.
    if (errorPending() || !computeHistogram(values, over, histogram))
        return;
    const int bins = histogram.bins.count;
    std::vector<std::vector<double>> counts(1, std::vector<double>(bins));
    for (int bin = 0; bin < bins; ++bin)
        counts[0][bin] = histogram.counts[bin];
    const vstring names[1] = {values.nameText()};
    // Bins take the place of observations: the undated sample starts at 1 and has one row per bin,
    // so 12 bins become rows 1 to 12.
    vstring base("1");
    fillFromColumns(sample(freqUndated, base, bins), counts, names);
    // In the codes GraphBuilder documents, this is the left axis on a linear scale including zero,
    // which keeps bar heights in proportion to the counts.
    setAxisScale(0, 1, 0);
    (void)setOption(13, 0);
    (void)setOption(1, 1);
    (void)setOption(10, 0);
    (void)setOption(16, 3);
    // The plotted rows are only bin numbers, so this scale supplies the real bin edges: with start
    // 450 and width 25, the sixteenth bin runs from 450 + 15 * 25 = 825 to 850.
    setChild(2, std::make_unique<UserScaleObject>(*this, histogram.bins.start, histogram.bins.width,
                                                  bins, 0));
    // The offset of 1800 is a quarter inch in units of 1/7200 inch, which puts the text to the
    // right of the frame.
    addTextAt(histogramStatisticsText(histogram), frameWidth() + 1800, 0, 12, false, 8, 0);
    syncAttributes(false);
}

MatrixGraph::MatrixGraph(const vmatrix *data, int graphType, GraphObject *parent)
    : Graph(graphType, parent, nullptr)
{
    // Null data leaves the graph empty and sets no error.
    if (data)
        fillFromData(*data, {}, vstring(), false);
}

int seriesViewGraphType(int code)
{
    switch (code) {
    case seriesLine:
    // The rebuild code names no kind of its own, so it draws lines.
    case seriesGraphRebuild:
        return graphTypeLine;
    case seriesBar:
        return graphTypeBar;
    case seriesSpike:
        return graphTypeSpike;
    default:
        return 0;
    }
}

int groupViewGraphType(int code)
{
    switch (code) {
    case groupLineGraph:
    // Only the single rebuild has a case here; groupMultipleGraphRebuild would give 0, which is
    // why makeGroupGraphView gets its type from rebuiltSubgraphType.
    case groupSingleGraphRebuild:
        return graphTypeLine;
    case groupBarGraph:
        return graphTypeBar;
    case groupScatter:
        return graphTypeScatter;
    case groupXyLine:
        return graphTypeXYLine;
    case groupSpikeGraph:
        return graphTypeSpike;
    case groupErrorBar:
        return graphTypeErrorBar;
    case groupPie:
        return graphTypePie;
    case groupHighLow:
        return graphTypeHighLow;
    case groupScatterPairs:
        return graphTypeScatterPairs;
    case groupXyPairs:
        return graphTypeXYPairs;
    default:
        return 0;
    }
}

void installGraphViewBuilders()
{
    // A code added to this list also needs a case in seriesViewGraphType, or its builder returns
    // null.
    for (int code : {int(seriesLine), int(seriesBar), int(seriesSpike), int(seriesGraphRebuild)})
        registerViewBuilder(ViewClassKind::series, code, makeSeriesGraphView);
    registerViewBuilder(ViewClassKind::series, seriesHistogram, makeHistogramView);
    registerViewBuilder(ViewClassKind::group, groupScatterMatrix, makeScatterMatrixView);
    for (int code : {int(groupLineGraph), int(groupBarGraph), int(groupScatter), int(groupXyLine),
                     int(groupSpikeGraph), int(groupErrorBar), int(groupPie), int(groupHighLow),
                     int(groupScatterPairs), int(groupXyPairs), int(groupSingleGraphRebuild),
                     int(groupMultipleGraphRebuild)})
        registerViewBuilder(ViewClassKind::group, code, makeGroupGraphView);
    // Covers the same inclusive range that makeGroupGraphView tests, so the two must change
    // together.
    for (int code = groupMultipleLineGraph; code <= groupMultipleSpikeGraph; ++code)
        registerViewBuilder(ViewClassKind::group, code, makeGroupGraphView);
}

} // namespace zolvin
