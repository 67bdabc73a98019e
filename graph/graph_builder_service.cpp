// graph_builder_service.cpp: the graph hook of this layer: graphs made from their description
// (matrix views, residual and distribution graphs) and the builder of graphs made by handle for
// the views of equations, VARs and statistics, kept until the view that asked is finished.
#include "graph/graph_builder_service.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "graph/graph_device.h"
#include "graph/line_shade.h"
#include "graph/multiple_graph.h"
#include "graph/resid_graph.h"
#include "graph/series_graph.h"
#include "graph/spec/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "graph/ss_graphs.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_list.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

namespace zolvin {

namespace {

// The graphs of one view in the making: top graphs owned here until
// finished, sub-graphs by their multiple graph. A handle is an index into
// the list of every graph made since the last finish.
class GraphLayerBuilder final : public GraphBuilder {
public:
    // The parent of -1 names no graph, so keep stores the result among the top graphs. The handle
    // returned is what later make calls take as their parent.
    int makeMultipleGraph() override
    {
        auto graph = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
        return keep(std::move(graph), -1);
    }

    // Names go with the members by position. A null member keeps its place as an empty column, so
    // the series after it still match their names and indexes.
    int makeLineGraph(std::span<const series *const> members, std::span<const vstring> names,
                      const sample &smpl, int parent) override
    {
        // The graph reads the members' own storage (no copies of a million values): an
        // observation past a member's stored values plots as missing.
        std::vector<std::span<const double>> columns;
        // The clip counts from the storage's first element, not from the sample's first
        // observation. The columns are thus indexed by observation number, and a sample of
        // observations 5 to 14 still gets columns that begin at observation 0.
        const int span = smpl.nobs();
        for (const series *member : members) {
            // A member with 15 stored values under a span of 20 gives a column of 15. A null
            // member or a count of zero or less gives a null pointer with length 0, so storage is
            // never read for it.
            const int stored = member ? std::min(member->storedElementCount(), span) : 0;
            columns.emplace_back(stored > 0 ? member->storage() : nullptr,
                                 static_cast<std::size_t>(std::max(stored, 0)));
        }
        auto graph = std::make_unique<SeriesGraph>(graphTypeLine, parentOf(parent), nullptr);
        // The spans only borrow the members' storage, and the list of them is local. The graph
        // must take what it needs during this call, because a caller may destroy a member before
        // the graph is finished.
        graph->fillFromColumns(smpl, std::span<const std::span<const double>>(columns), names);
        graph->syncAttributes(false);
        return keep(std::move(graph), parent);
    }

    // There is no parent to give here: the result is a top graph in every case.
    int makeMultipleResidGraph(const series_list &group, const vstring &names,
                               std::span<const double> bands, const sample &smpl) override
    {
        auto graph = std::make_unique<MultipleResidGraph>(group, names, bands, smpl, naValue);
        // The constructor reports failure through the error state. Leaving before keep frees the
        // graph and uses up no handle. The setters ignore the -1 returned, but a make call given
        // it as parent would make a top graph.
        if (errorPending())
            return -1;
        return keep(std::move(graph), -1);
    }

    // Standard errors are optional: a null series is passed on as an empty span. The parent is
    // needed twice, by the constructor as the graph's surroundings and by keep, which hands over
    // ownership.
    int makeSeriesSEGraph(const sample &smpl, const series &values, const series *ses, double bound,
                          int parent) override
    {
        auto graph = std::make_unique<SeriesSEGraph>(
            smpl, storageOf(values), ses ? storageOf(*ses) : std::span<const double>(), bound,
            parentOf(parent));
        if (errorPending())
            return -1;
        return keep(std::move(graph), parent);
    }

    int makeActFitResidGraph(const sample &smpl, const series &actual, const series &predicted,
                             const series &residual, double bound, int parent) override
    {
        auto graph =
            std::make_unique<SSActFitResidGraph>(smpl, storageOf(actual), storageOf(predicted),
                                                 storageOf(residual), bound, parentOf(parent));
        if (errorPending())
            return -1;
        return keep(std::move(graph), parent);
    }

    // The values have no dates, so they are laid over an undated sample that starts at 1. The
    // first column sets its length: columns of 12 values give periods 1 to 12, and no columns give
    // a sample of 0 rows.
    int makeValuesGraph(std::span<const std::vector<double>> columns,
                        std::span<const vstring> names, int graphType, int parent) override
    {
        const int rows = columns.empty() ? 0 : static_cast<int>(columns.front().size());
        vstring base("1");
        const sample over(freqUndated, base, rows);
        auto graph = std::make_unique<Graph>(graphType, parentOf(parent), nullptr);
        graph->fillFromColumns(over, columns, names);
        graph->syncAttributes(false);
        return keep(std::move(graph), parent);
    }

    // This and the setters below do nothing for a handle that graphOf does not know, so a view may
    // go on after a failed make call without testing its result.
    void addTitle(int graph, const vstring &text, double points) override
    {
        if (Graph *g = graphOf(graph))
            (void)g->addTextObject(text, points, false, 1);
    }
    void setOption(int graph, int code, int value) override
    {
        if (Graph *g = graphOf(graph))
            (void)g->setOption(code, value);
    }
    void setLegendText(int graph, int index, const vstring &text) override
    {
        if (Graph *g = graphOf(graph))
            if (GrSeriesAttr *entry = g->attributes().seriesEntry(index, true))
                entry->legendText = text;
    }
    // The test's frame of 3 inches measures 3 * 7200, so an unknown handle is answered with a
    // width of 4 inches. Callers that place text by this width thus get a usable positive number.
    int frameWidth(int graph) override
    {
        Graph *g = graphOf(graph);
        return g ? g->frameWidth() : 4 * 7200;
    }
    // The frame style counts only as zero or not zero, and the last argument is ignored.
    void addTextAt(int graph, const vstring &text, int x, int y, int points, int frameStyle,
                   int) override
    {
        if (Graph *g = graphOf(graph))
            (void)g->addTextAt(text, x, y, points, frameStyle != 0, 8, 1);
    }
    // Making another sub-graph under the same graph runs arrangeSubgraphs(-1) again in keep, so
    // call this, or arrangeSubgraphs below, after the last sub-graph has been made.
    void alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing) override
    {
        if (Graph *g = graphOf(graph))
            g->alignSubgraphs(columns, xSpacing, ySpacing);
    }
    // The entry picks one of the default series colours, not a colour value. Index 2 with entry 1
    // gives the third series the default colour of the second, as for two bands drawn alike.
    void setSeriesColor(int graph, int index, int entry) override
    {
        if (Graph *g = graphOf(graph))
            g->setSeriesColor(index, entry);
    }
    // The colour is passed on as given. The replacement of a negative colour by the series'
    // default belongs to applySettings alone. Pattern and symbol are narrowed to 8 bits, so they
    // must lie within 0 to 255.
    void setSeriesStyle(int graph, int index, int colour, int linePattern, double width,
                        int symbol) override
    {
        if (Graph *g = graphOf(graph))
            g->setSeriesStyle(index, static_cast<platform::Colour>(colour),
                              static_cast<std::uint8_t>(linePattern), width,
                              static_cast<std::uint8_t>(symbol));
    }
    void setRightAxis(int graph, int index, bool right) override
    {
        // The requested axis and the one in use are written together so that they agree at once:
        // for line and value graphs, syncAttributes has already run in the make call.
        if (Graph *g = graphOf(graph))
            if (GrSeriesAttr *entry = g->attributes().seriesEntry(index, true))
                entry->axisRequested = entry->axisInUse = right ? 1 : 0;
    }
    void setAxisScale(int graph, int axis, int scale, bool invert) override
    {
        if (Graph *g = graphOf(graph))
            g->setAxisScale(axis, scale, invert ? 1 : 0);
    }
    void setAxisZeroLine(int graph, int axis, bool on) override
    {
        if (Graph *g = graphOf(graph))
            g->setAxisZeroLine(axis, on);
    }
    void setAxisRange(int graph, int axis, int mode, double low, double high) override
    {
        if (Graph *g = graphOf(graph))
            g->setAxisRange(axis, mode, low, high);
    }
    void setDualScaleCrossing(int graph, bool on) override
    {
        if (Graph *g = graphOf(graph))
            g->attributes().dualScaleCrossing = on ? 1 : 0;
    }
    void setFrameSize(int graph, double width, double height) override
    {
        if (Graph *g = graphOf(graph))
            g->attributes().setFrameSize(width, height, 0);
    }
    // Only the type attribute changes. The object keeps the class its make call chose.
    void setGraphType(int graph, int type) override
    {
        // 99 is the multiple graph's older code (the forecast graphs of state spaces).
        if (type == 99)
            type = graphTypeMultiple;
        if (Graph *g = graphOf(graph))
            g->attributes().setGraphType(type);
    }
    void arrangeSubgraphs(int graph, int columns) override
    {
        if (Graph *g = graphOf(graph))
            (void)g->arrangeSubgraphs(columns);
    }
    void addValueLine(int graph, int axis, double value, int colour, int linePattern,
                      double width) override
    {
        if (Graph *g = graphOf(graph)) {
            // The value is given as both ends of the range, which makes the drawing a line instead
            // of a band: -0.25 runs from -0.25 to -0.25. The graph owns the drawing as a child.
            g->appendChild(std::make_unique<DrawObj>(g, axis, value, value, true,
                                                     static_cast<platform::Colour>(colour),
                                                     linePattern, width));
            // The drawing went straight into the child list, so the layout has to be marked stale
            // here.
            g->invalidateLayout();
        }
    }

    // Ends the whole build, not just one graph. A sub-graph's handle returns the top graph above
    // it, and every other top graph is destroyed. An unknown handle such as -1 returns null and
    // still empties the builder, which makes it a way to abandon a build.
    std::unique_ptr<viewObject> finishGraph(int graph) override
    {
        Graph *g = graphOf(graph);
        Graph *top = g ? g->topGraph() : nullptr;
        std::unique_ptr<viewObject> finished;
        // Moving leaves a null entry behind, but it cannot match again because top is not null
        // then. For an unknown handle top is null, and no entry matches since keep stores only
        // real graphs.
        for (auto &owned : tops_)
            if (owned.get() == top)
                finished = std::move(owned);
        // Both lists are emptied together, since the handles point into graphs owned by the first.
        // The next build starts again at handle 0.
        tops_.clear();
        handles_.clear();
        // Tested after the clearing, so a failed build leaves nothing behind. The finished graph
        // is freed on this return.
        if (errorPending())
            return nullptr;
        return finished;
    }

private:
    // A series' own values by observation (an observation past them plots as missing).
    static std::span<const double> storageOf(const series &values)
    {
        // Unlike the columns of makeLineGraph, this span is not cut to a sample. It borrows the
        // storage and is valid only while the series lives unchanged.
        const int stored = std::max(values.storedElementCount(), 0);
        return {stored > 0 ? values.storage() : nullptr, static_cast<std::size_t>(stored)};
    }
    // Keeps a new graph: a top graph here, a sub-graph under its parent.
    int keep(std::unique_ptr<Graph> graph, int parent)
    {
        // Taken before the move, because the handle list needs the address after ownership has
        // passed on.
        Graph *made = graph.get();
        // A parent that is not a known handle makes a top graph. A known one takes ownership and
        // lays out its sub-graphs anew after each addition.
        if (Graph *up = graphOf(parent)) {
            up->appendChild(std::move(graph));
            (void)up->arrangeSubgraphs(-1);
        } else {
            tops_.push_back(std::move(graph));
        }
        // Top graphs and sub-graphs share one numbering in order of making: a multiple graph made
        // first is 0, and its two panels are 1 and 2.
        handles_.push_back(made);
        return static_cast<int>(handles_.size()) - 1;
    }
    Graph *graphOf(int graph) const
    {
        // Handles are checked by range only. One kept past finishGraph may name a graph of the
        // next build, so callers must drop their handles then.
        if (graph < 0 || graph >= static_cast<int>(handles_.size()))
            return nullptr;
        return handles_[static_cast<std::size_t>(graph)];
    }
    GraphObject *parentOf(int parent) const { return graphOf(parent); }

    std::vector<std::unique_ptr<Graph>> tops_; // top graphs not yet finished
    std::vector<Graph *> handles_;             // every graph made, by handle
};

// The settings of the description on its graph, in the order the graph's setters take them:
// series colours and styles, axis ranges, frame, titles, options, lines, the right axis.
void applySettings(Graph &graph, const GraphSpec &spec)
{
    // Styles belong to series by position. When a style has both a colour entry and a full style,
    // the full style is set last: for series 2 with entry 1 and colour -1, the second call passes
    // the default colour of series 2.
    for (std::size_t i = 0; i < spec.styles.size(); ++i) {
        const GraphSpec::SeriesStyle &style = spec.styles[i];
        const int index = static_cast<int>(i);
        if (style.colourEntry >= 0)
            graph.setSeriesColor(index, style.colourEntry);
        if (style.styled)
            graph.setSeriesStyle(index,
                                 style.colour < 0 ? defaultSeriesColor(index)
                                                  : static_cast<platform::Colour>(style.colour),
                                 static_cast<std::uint8_t>(style.linePattern), style.width,
                                 static_cast<std::uint8_t>(style.symbol));
    }
    for (const GraphSpec::AxisRange &range : spec.ranges)
        graph.setAxisRange(range.axis, range.mode, range.low, range.high);
    // Both dimensions must be positive. Otherwise the frame keeps the size it had.
    if (spec.frameSize[0] > 0 && spec.frameSize[1] > 0)
        graph.attributes().setFrameSize(spec.frameSize[0], spec.frameSize[1], -1.0);
    for (const GraphSpec::Title &title : spec.titles)
        (void)graph.addTextObject(title.text, title.points, false, 1);
    for (const auto &[code, value] : spec.options)
        (void)graph.setOption(code, value);
    for (const GraphSpec::ValueLine &line : spec.lines)
        addValueLine(graph, line.value, line.pattern, line.width);
    // One call after the loop covers all the lines just added.
    if (!spec.lines.empty())
        graph.invalidateLayout();
    // A negative value means the description leaves the choice to the graph, while 0 and above
    // turn crossing off or on.
    if (spec.dualScaleCrossing >= 0)
        graph.attributes().dualScaleCrossing = spec.dualScaleCrossing ? 1 : 0;
    // A second pass over the styles, which can only move series to the right axis: a false flag
    // leaves the axis as it is.
    for (std::size_t i = 0; i < spec.styles.size(); ++i)
        if (spec.styles[i].rightAxis)
            if (GrSeriesAttr *entry = graph.attributes().seriesEntry(static_cast<int>(i), true))
                entry->axisRequested = entry->axisInUse = 1;
}

// The columns of a description as a matrix, for a graph of plain values.
Matrix columnsMatrix(const GraphSpec &spec)
{
    Matrix data;
    const int rows = spec.columns.empty() ? 0 : static_cast<int>(spec.columns.front().size());
    // The number of columns comes first, then the rows, taken from the first column. If the first
    // column has 3 values and the second 2, the last row of the second is not written below.
    // Values beyond the first column's length are left out.
    data.resize(static_cast<int>(spec.columns.size()), rows, 0.0, false);
    for (std::size_t col = 0; col < spec.columns.size(); ++col)
        for (int row = 0; row < rows && row < static_cast<int>(spec.columns[col].size()); ++row)
            data.column(static_cast<int>(col))[row] =
                spec.columns[col][static_cast<std::size_t>(row)];
    return data;
}

// The graph of a description under the parent (null: a graph of its own); null with the
// error set.
std::unique_ptr<Graph> graphOfSpec(const GraphSpec &spec, GraphObject *parent)
{
    // An error from before is tested first, since the checks further down could not tell it from a
    // failure of this graph. It also stops the recursion.
    if (errorPending())
        return nullptr;
    // A matrix takes precedence over sub-graphs and columns, and makeMatrixGraph alone answers for
    // it: the parent and the settings below do not come into play.
    if (spec.matrix)
        return makeMatrixGraph(*spec.matrix, spec.graphType, spec.multiple);
    if (!spec.subgraphs.empty()) {
        auto top = std::make_unique<Graph>(graphTypeMultiple, parent, nullptr);
        for (const GraphSpec &sub : spec.subgraphs) {
            // Each sub-graph is described like a graph of its own and may have sub-graphs in turn.
            // If one fails, the top graph and those already attached are freed with it.
            std::unique_ptr<Graph> made = graphOfSpec(sub, top.get());
            if (!made)
                return nullptr;
            top->appendChild(std::move(made));
        }
        (void)top->arrangeSubgraphs(-1);
        if (errorPending())
            return nullptr;
        // Settings of the multiple graph itself, applied once its sub-graphs are attached and
        // arranged. Each sub-graph got its own in the recursive call.
        applySettings(*top, spec);
        return top;
    }
    std::unique_ptr<Graph> graph;
    if (spec.over) {
        // Columns over observations: a series graph, settled with the saved record once set.
        graph = std::make_unique<SeriesGraph>(spec.graphType, parent, nullptr);
        graph->fillFromColumns(*spec.over, spec.columns, spec.names);
    } else {
        graph = std::make_unique<MatrixGraph>(nullptr, spec.graphType, parent);
        // The matrix is a temporary that lives only until this call ends.
        graph->fillFromData(columnsMatrix(spec), spec.names, vstring(), false);
    }
    if (errorPending())
        return nullptr;
    applySettings(*graph, spec);
    // The order matters: the settings come before the sync that settles them, and the layout flag
    // is cleared after both. Handle-built graphs go the other way round, synced when made and set
    // afterwards.
    if (spec.over) {
        graph->syncAttributes(false);
        graph->laidOut = 0;
    }
    if (!spec.pictureName.isEmpty())
        graph->pictureName = spec.pictureName;
    return graph;
}

// The hook the layers beneath reach graphs through.
class GraphLayerSpecs final : public GraphSpecHook {
public:
    bool drawsGraphs() const override { return true; }
    std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec) override
    {
        std::unique_ptr<Graph> graph = graphOfSpec(spec, nullptr);
        // Needed although graphOfSpec tests for errors too, since its matrix branch returns
        // without a test. A graph made with an error pending is freed here.
        if (errorPending())
            return nullptr;
        return graph;
    }
    // Every caller gets the same builder, so handles are shared and one build must be finished
    // before an unrelated one begins: finishing either discards both.
    GraphBuilder *builder() override { return &builder_; }

private:
    GraphLayerBuilder builder_;
};

} // namespace

void installGraphBuilderService()
{
    // Static, so the pointer handed over stays valid after this function returns. A repeated call
    // installs the same object again, with the builder's state as it was.
    static GraphLayerSpecs hook;
    installGraphSpecHook(&hook);
}

} // namespace zolvin
