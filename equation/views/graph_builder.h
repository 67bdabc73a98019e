// graph_builder.h: the graph calls of the equation's graph views, answered by the graph layer
// once it installs its builder; until then a recorder keeps what was asked and shows nothing.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

class sample;
class series;
class viewObject;

// The graph-building calls a view of this layer makes. Graphs are named by
// the handles the builder answers (from 0); a handle of -1 stands for none.
// The graph layer sits above this one and installs the builder that draws
// (`installGraphBuilder`); the series handed in are read while the call
// runs and may be destroyed after it.
class GraphBuilder {
public:
    virtual ~GraphBuilder() = default;
    // An empty multiple graph (graph type 0x100000) that later graphs name as parent.
    virtual int makeMultipleGraph() = 0;
    // A line graph of the series, in order, over the sample (a forecast graph).
    virtual int makeLineGraph(std::span<const series *const> members,
                              std::span<const vstring> names, const sample &smpl, int parent) = 0;
    // Option code (13 legend shown, 14 the forecast graph's display option)
    // set to the value; options set on a multiple graph apply to its sub-graphs.
    virtual void setOption(int graph, int code, int value) = 0;
    // The legend text of the graph's plotted series at the index (from 0).
    virtual void setLegendText(int graph, int index, const vstring &text) = 0;
    // The graph's frame width in 1/7200 inch.
    virtual int frameWidth(int graph) = 0;
    // A text box at (x, y) in 1/7200 inch, of the point size, frame style and justification.
    virtual void addTextAt(int graph, const vstring &text, int x, int y, int points, int frameStyle,
                           int justification) = 0;
    // Places the sub-graphs of a multiple graph in columns with the spacings.
    virtual void alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing) = 0;
    // The view showing the graph, owned by the caller; null when the builder
    // shows none (the recorder), without an error.
    virtual viewObject *finishGraph(int graph) = 0;
};

// What the recorder keeps of one graph.
struct RecordedGraph {
    struct Text {
        vstring text;
        int x = 0, y = 0, points = 0, frameStyle = 0, justification = 0;
    };
    bool multiple = false; // made by makeMultipleGraph
    int parent = -1;       // handle of the parent; -1 none
    int first = 0;         // the sample's first and last observation
    int last = -1;
    std::vector<vstring> names;                   // the plotted series' names
    std::vector<std::vector<double>> values;      // their values over first .. last
    std::vector<std::pair<int, int>> options;     // (code, value) as set, in order
    std::vector<std::pair<int, vstring>> legends; // (index, text) as set
    std::vector<Text> texts;
    int alignedColumns = 0; // alignSubgraphs: columns and spacings
    int alignedX = 0, alignedY = 0;
    bool finished = false; // finishGraph was called
};

// The default builder: records every call and answers no view, so that a
// graph view prints nothing on the terminal. Frame width 4 inches.
class GraphRecorder final : public GraphBuilder {
public:
    int makeMultipleGraph() override;
    int makeLineGraph(std::span<const series *const> members, std::span<const vstring> names,
                      const sample &smpl, int parent) override;
    void setOption(int graph, int code, int value) override;
    void setLegendText(int graph, int index, const vstring &text) override;
    int frameWidth(int graph) override;
    void addTextAt(int graph, const vstring &text, int x, int y, int points, int frameStyle,
                   int justification) override;
    void alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing) override;
    viewObject *finishGraph(int graph) override;

    // The graphs recorded since the last `clear`, by handle.
    const std::vector<RecordedGraph> &graphs() const { return graphs_; }
    void clear() { graphs_.clear(); }

private:
    // The graph of a handle; null for an unknown one.
    RecordedGraph *graphOf(int graph);

    std::vector<RecordedGraph> graphs_; // by handle
};

// The installed builder; the recorder (`graphRecorder`) while none is.
GraphBuilder &graphBuilder();
// Installs a builder (not owned); null restores the recorder.
void installGraphBuilder(GraphBuilder *builder);
// The default recorder.
GraphRecorder &graphRecorder();

} // namespace zolvin
