// graph_builder_service.cpp: the graph builder of this layer: graphs made by handle for the views
// of equations, VARs and statistics, kept until the view that asked for them is finished.
#include "graph/graph_builder_service.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/views/graph_builder.h"
#include "graph/multiple_graph.h"
#include "graph/resid_graph.h"
#include "series/series.h"

#include <memory>
#include <vector>

namespace zolvin {

namespace {

// The graphs of one view in the making: top graphs owned here until
// finished, sub-graphs by their multiple graph. A handle is an index into
// the list of every graph made since the last finish.
class GraphLayerBuilder final : public GraphBuilder {
public:
    int makeMultipleGraph() override
    {
        auto graph = std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr);
        return keep(std::move(graph), -1);
    }

    int makeLineGraph(std::span<const series *const> members, std::span<const vstring> names,
                      const sample &smpl, int parent) override
    {
        std::vector<std::vector<double>> columns;
        const int span = smpl.nobs();
        for (const series *member : members) {
            std::vector<double> column(static_cast<std::size_t>(std::max(span, 0)), naValue);
            const int stored = member ? member->storedElementCount() : 0;
            for (int obs = 0; obs < span && obs < stored; ++obs)
                column[static_cast<std::size_t>(obs)] = member->storage()[obs];
            columns.push_back(std::move(column));
        }
        auto graph = std::make_unique<SeriesGraph>(graphTypeLine, parentOf(parent), nullptr);
        graph->fillFromColumns(smpl, columns, names);
        graph->syncAttributes(false);
        return keep(std::move(graph), parent);
    }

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
    int frameWidth(int graph) override
    {
        Graph *g = graphOf(graph);
        return g ? g->frameWidth() : 4 * 7200;
    }
    void addTextAt(int graph, const vstring &text, int x, int y, int points, int frameStyle,
                   int) override
    {
        if (Graph *g = graphOf(graph))
            (void)g->addTextAt(text, x, y, points, frameStyle != 0, 8, 1);
    }
    void alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing) override
    {
        if (Graph *g = graphOf(graph))
            g->alignSubgraphs(columns, xSpacing, ySpacing);
    }
    void setSeriesColor(int graph, int index, int entry) override
    {
        if (Graph *g = graphOf(graph))
            g->setSeriesColor(index, entry);
    }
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
    void setGraphType(int graph, int type) override
    {
        if (Graph *g = graphOf(graph))
            g->attributes().setGraphType(type);
    }
    void arrangeSubgraphs(int graph, int columns) override
    {
        if (Graph *g = graphOf(graph))
            (void)g->arrangeSubgraphs(columns);
    }

    viewObject *makeResidualGraph(Equation &equation, int kind) override
    {
        auto graph = std::make_unique<ResidGraph>(equation, kind);
        if (errorPending())
            return nullptr;
        const vstring name = equation.nameText();
        static const char *const words[3] = {"_RESID", "_RESIDUALS", "_STDRESIDUALS"};
        if (!name.isEmpty())
            graph->pictureName = name + words[kind < 0 || kind > 2 ? 0 : kind];
        return graph.release();
    }

    viewObject *finishGraph(int graph) override
    {
        Graph *g = graphOf(graph);
        Graph *top = g ? g->topGraph() : nullptr;
        viewObject *finished = nullptr;
        for (auto &owned : tops_)
            if (owned.get() == top)
                finished = owned.release();
        tops_.clear();
        handles_.clear();
        if (errorPending()) {
            delete finished;
            return nullptr;
        }
        return finished;
    }

private:
    // Keeps a new graph: a top graph here, a sub-graph under its parent.
    int keep(std::unique_ptr<Graph> graph, int parent)
    {
        Graph *made = graph.get();
        if (Graph *up = graphOf(parent)) {
            up->appendChild(std::move(graph));
            (void)up->arrangeSubgraphs(-1);
        } else {
            tops_.push_back(std::move(graph));
        }
        handles_.push_back(made);
        return static_cast<int>(handles_.size()) - 1;
    }
    Graph *graphOf(int graph) const
    {
        if (graph < 0 || graph >= static_cast<int>(handles_.size()))
            return nullptr;
        return handles_[static_cast<std::size_t>(graph)];
    }
    GraphObject *parentOf(int parent) const { return graphOf(parent); }

    std::vector<std::unique_ptr<Graph>> tops_; // top graphs not yet finished
    std::vector<Graph *> handles_;             // every graph made, by handle
};

} // namespace

void installGraphBuilderService()
{
    static GraphLayerBuilder builder;
    installGraphBuilder(&builder);
}

} // namespace zolvin
