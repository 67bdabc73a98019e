// graph_builder.h: the graph calls of the equation's graph views, answered by the graph layer
// once it installs its builder; until then a recorder keeps what was asked and shows nothing.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

class Equation;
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
    // A title text object of the point size, shown above the plot.
    virtual void addTitle(int /*graph*/, const vstring & /*text*/, double /*points*/) {}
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

    // --- Plotted series, axes and layout of the stability graphs; a builder
    // that draws none of these keeps the defaults, which do nothing ---
    // Plotted series (from 0) in default colour and line pattern entry, line
    // width index 2, no symbol.
    virtual void setSeriesColor(int /*graph*/, int /*index*/, int /*entry*/) {}
    // Colour, line-pattern byte (bit 7 set: no line), width in points and
    // symbol byte (bit 7 clear: that symbol) of a plotted series.
    virtual void setSeriesStyle(int /*graph*/, int /*index*/, int /*colour*/, int /*linePattern*/,
                                double /*width*/, int /*symbol*/)
    {
    }
    // Whether the plotted series is drawn against the right axis.
    virtual void setRightAxis(int /*graph*/, int /*index*/, bool /*right*/) {}
    // Axis 0 left, 1 right: scale 0 linear, 1 linear including zero, 2 log, 3 normal.
    virtual void setAxisScale(int /*graph*/, int /*axis*/, int /*scale*/, bool /*invert*/) {}
    virtual void setAxisZeroLine(int /*graph*/, int /*axis*/, bool /*on*/) {}
    // Mode 2 keeps the limits as text, 3 numeric; NA or reversed limits: automatic.
    virtual void setAxisRange(int /*graph*/, int /*axis*/, int /*mode*/, double /*low*/,
                              double /*high*/)
    {
    }
    // The dual-scale crossing switch of the graph.
    virtual void setDualScaleCrossing(int /*graph*/, bool /*on*/) {}
    // Graph type: 16 line, 32 bar.
    virtual void setGraphType(int /*graph*/, int /*type*/) {}
    // The sub-graphs of a multiple graph in a grid of the columns (-1: automatic).
    virtual void arrangeSubgraphs(int /*graph*/, int /*columns*/) {}

    // --- Graphs of plain values and the equation's residual graphs ---
    // A graph of the type (16 line, 32 bar, 0x20001 scatter, ...) of plain
    // values: column i is a plotted series over rows 1 to n (an undated axis),
    // names its legend texts; under the parent's multiple graph when not -1.
    virtual int makeValuesGraph(std::span<const std::vector<double>> columns,
                                std::span<const vstring> names, int graphType, int parent) = 0;
    // The residual graph of the equation's estimates, shown as its view:
    // kind 0 actual, fitted and residual (view 3), 1 the residuals (view 29),
    // 2 the standardized residuals (view 30). Null with the error set on
    // failure. Default (the recorder): null without an error, no graph.
    virtual viewObject *makeResidualGraph(Equation & /*equation*/, int /*kind*/) { return nullptr; }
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
    std::vector<std::pair<vstring, double>> titles; // addTitle: text and point size
    int alignedColumns = 0;                         // alignSubgraphs: columns and spacings
    int alignedX = 0, alignedY = 0;
    bool finished = false; // finishGraph was called
    // The style of a plotted series as set (-1: not set).
    struct SeriesStyle {
        int colorEntry = -1; // setSeriesColor
        int colour = -1;     // setSeriesStyle
        int linePattern = -1;
        double width = 0;
        int symbol = -1;
        bool rightAxis = false;
    };
    // An axis as set (-1: not set).
    struct Axis {
        int scale = -1;
        bool invert = false;
        bool zeroLine = false;
        int rangeMode = -1;
        double low = 0, high = 0;
    };
    std::vector<SeriesStyle> styles; // by plotted series
    Axis axes[2];                    // left, right
    int dualScaleCrossing = -1;      // -1 not set, else 0 or 1
    int graphType = 16;
    int arrangedColumns = 0; // arrangeSubgraphs; 0 not arranged
};

// The default builder: records every call and answers no view, so that a
// graph view prints nothing on the terminal. Frame width 4 inches.
class GraphRecorder final : public GraphBuilder {
public:
    int makeMultipleGraph() override;
    int makeLineGraph(std::span<const series *const> members, std::span<const vstring> names,
                      const sample &smpl, int parent) override;
    void addTitle(int graph, const vstring &text, double points) override;
    void setOption(int graph, int code, int value) override;
    void setLegendText(int graph, int index, const vstring &text) override;
    int frameWidth(int graph) override;
    void addTextAt(int graph, const vstring &text, int x, int y, int points, int frameStyle,
                   int justification) override;
    void alignSubgraphs(int graph, int columns, int xSpacing, int ySpacing) override;
    viewObject *finishGraph(int graph) override;
    void setSeriesColor(int graph, int index, int entry) override;
    void setSeriesStyle(int graph, int index, int colour, int linePattern, double width,
                        int symbol) override;
    void setRightAxis(int graph, int index, bool right) override;
    void setAxisScale(int graph, int axis, int scale, bool invert) override;
    void setAxisZeroLine(int graph, int axis, bool on) override;
    void setAxisRange(int graph, int axis, int mode, double low, double high) override;
    void setDualScaleCrossing(int graph, bool on) override;
    void setGraphType(int graph, int type) override;
    void arrangeSubgraphs(int graph, int columns) override;
    int makeValuesGraph(std::span<const std::vector<double>> columns,
                        std::span<const vstring> names, int graphType, int parent) override;

    // The graphs recorded since the last `clear`, by handle.
    const std::vector<RecordedGraph> &graphs() const { return graphs_; }
    void clear() { graphs_.clear(); }

private:
    // The graph of a handle; null for an unknown one.
    RecordedGraph *graphOf(int graph);
    // The style record of a plotted series, made on first use; null for an unknown graph.
    RecordedGraph::SeriesStyle *styleOf(int graph, int index);
    // An axis record; null for an unknown graph or axis.
    RecordedGraph::Axis *axisOf(int graph, int axis);

    std::vector<RecordedGraph> graphs_; // by handle
};

// The installed builder; the recorder (`graphRecorder`) while none is.
GraphBuilder &graphBuilder();
// Installs a builder (not owned); null restores the recorder.
void installGraphBuilder(GraphBuilder *builder);
// The default recorder.
GraphRecorder &graphRecorder();

} // namespace zolvin
