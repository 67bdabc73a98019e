// view_graph_builder.cpp: the graph builder of the views of lower layers (equation, VAR and
// series procedures), answered with graphs of this layer.
#include "graph/view_graph_builder.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "equation/views/graph_builder.h"
#include "graph/graph.h"
#include "graph/graph_attributes.h"
#include "graph/graph_objects.h"
#include "graph/series_graph.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Builds graphs step by step for callers that know them by integer handles, which index entries_.
// A make call creates and fills a graph, then keep stores it under its parent's graph or as a top
// graph owned by its entry. The setters find the graph through graphOf and do nothing when the
// handle has none. finishGraph takes a top graph out and passes ownership to the caller. Once no
// entry owns a graph the vector is cleared and numbering restarts, so handles must not be used
// after that.
class ViewGraphBuilder final : public GraphBuilder {
public:
    int makeMultipleGraph() override
    {
        // The -1 returned under a pending error is a handle the setters ignore, so a caller can
        // run its whole sequence and test for the error at the end.
        if (errorPending())
            return -1;
        return keep(std::make_unique<Graph>(graphTypeMultiple, nullptr, nullptr), -1);
    }

    int makeLineGraph(std::span<const series *const> members, std::span<const vstring> names,
                      const sample &smpl, int parent) override
    {
        if (errorPending())
            return -1;
        // The graph reads copies: the members may be destroyed once the call returns.
        std::vector<std::vector<double>> columns;
        columns.reserve(members.size());
        for (const series *member : members) {
            std::vector<double> values;
            // A null or empty member still adds an empty column, which keeps the columns in step
            // with the names.
            if (member && member->length() > 0)
                values.assign(member->storage(), member->storage() + member->length());
            columns.push_back(std::move(values));
        }
        auto graph = std::make_unique<SeriesGraph>(graphTypeLine, graphOf(parent), nullptr);
        graph->fillFromColumns(smpl, columns, names);
        // On failure the graph is destroyed here, before keep, so no handle is used up.
        if (errorPending())
            return -1;
        return keep(std::move(graph), parent);
    }

    int makeValueGraph(const Matrix &columns, std::span<const vstring> names, int parent) override
    {
        if (errorPending())
            return -1;
        // There is no matrix object behind this graph; the values come from the columns passed to
        // fillFromData.
        auto graph = std::make_unique<MatrixGraph>(nullptr, graphTypeLine, graphOf(parent));
        graph->fillFromData(columns, names, vstring(), true);
        if (errorPending())
            return -1;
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
        return g ? g->frameWidth() : 0;
    }

    void addTextAt(int graph, const vstring &text, int x, int y, int points, int frameStyle,
                   int justification) override
    {
        Graph *g = graphOf(graph);
        if (!g)
            return;
        GrTextObject *object = g->addTextAt(text, x, y, points, frameStyle != 0, 8, 1);
        // Justification 0 keeps the flags that addTextAt set. Otherwise 1 means centred and 2
        // right; another value clears all three flags.
        if (object && justification != 0) {
            object->left = 0;
            object->centre = justification == 1 ? 1 : 0;
            object->right = justification == 2 ? 1 : 0;
        }
    }

    void alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing) override
    {
        if (Graph *g = graphOf(graph)) {
            g->alignSubgraphs(columns, xSpacing, ySpacing);
            // The index is in range because graphOf has just accepted the handle. The flag keeps
            // finishGraph from placing the sub-graphs again.
            entries_[static_cast<std::size_t>(graph)].arranged = true;
        }
    }

    // Ends the building of a top graph and gives it to the caller, who must delete it. The handle
    // of a sub-graph, or one finished before, gives null because its entry owns nothing.
    viewObject *finishGraph(int graph) override
    {
        if (graph < 0 || graph >= static_cast<int>(entries_.size()))
            return nullptr;
        Entry &entry = entries_[static_cast<std::size_t>(graph)];
        // Moved out first, because the clear below destroys the entry this reference names.
        std::unique_ptr<Graph> made = std::move(entry.owned);
        // A multiple graph the view did not place lays out its sub-graphs in a grid.
        if (made && made->isMultiple() && !entry.arranged)
            (void)made->arrangeSubgraphs(-1);
        // From here on the setters ignore this handle.
        entry.graph = nullptr;
        // Once no top graph is left unfinished the handles start again from 0.
        if (std::none_of(entries_.begin(), entries_.end(),
                         [](const Entry &entry) { return entry.owned != nullptr; }))
            entries_.clear();
        // Under a pending error the graph is destroyed on return, and its handle is used up all
        // the same.
        if (errorPending())
            return nullptr;
        return made.release();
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
        // Both fields are written together so that the requested axis and the one in use agree.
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
        if (Graph *g = graphOf(graph)) {
            g->attributes().dualScaleCrossing = on ? 1 : 0;
            // The attribute is written directly rather than through a setter of the graph, so the
            // layout has to be invalidated by hand.
            g->invalidateLayout();
        }
    }

    void setGraphType(int graph, int type) override
    {
        if (Graph *g = graphOf(graph)) {
            g->attributes().graphType = type;
            g->invalidateLayout();
        }
    }

    void arrangeSubgraphs(int graph, int columns) override
    {
        if (Graph *g = graphOf(graph)) {
            (void)g->arrangeSubgraphs(columns);
            entries_[static_cast<std::size_t>(graph)].arranged = true;
        }
    }

private:
    // A graph by its handle: a top graph owned here until finished, or a sub-graph owned by
    // its parent.
    struct Entry {
        // Does not own the graph; null once the entry has been finished.
        Graph *graph = nullptr;
        // Set for top graphs alone. finishGraph relies on this to tell when nothing is left
        // unfinished.
        std::unique_ptr<Graph> owned;
        bool arranged = false; // its sub-graphs placed by the view
    };

    // The one place where handles are checked: negative, too large and finished handles all give
    // null.
    Graph *graphOf(int graph) const
    {
        if (graph < 0 || graph >= static_cast<int>(entries_.size()))
            return nullptr;
        return entries_[static_cast<std::size_t>(graph)].graph;
    }

    // Keeps the graph: under the parent's graph when there is one, else as a top graph.
    int keep(std::unique_ptr<Graph> graph, int parent)
    {
        Entry entry;
        // The pointer is taken before the moves below empty the unique_ptr.
        entry.graph = graph.get();
        // A parent handle without a graph, such as -1, makes this a top graph.
        if (Graph *top = graphOf(parent))
            (void)top->appendChild(std::move(graph));
        else
            entry.owned = std::move(graph);
        entries_.push_back(std::move(entry));
        // The third graph kept since the last clear gets handle 2.
        return static_cast<int>(entries_.size()) - 1;
    }

    // Growth may move the entries but not the graphs, which live on the heap, so the stored
    // pointers stay good.
    std::vector<Entry> entries_; // by handle
};

} // namespace

void installViewGraphBuilder()
{
    // Static, so the installed pointer outlives this call; a second call installs the same object
    // again.
    static ViewGraphBuilder builder;
    installGraphBuilder(&builder);
}

} // namespace zolvin
