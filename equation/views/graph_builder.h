// graph_builder.h: the builder of the graph views of equations, VARs and statistics: the graph
// layer's (through its hook), or a recorder that keeps what was asked and shows nothing.
#pragma once

#include "core/text/vstring.h"
#include "graph/spec/graph_builder.h"

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

class sample;
class series;
class series_list;
class viewObject;

// What the recorder keeps of one graph.
struct RecordedGraph {
    struct Text {
        vstring text;
        int x = 0, y = 0, points = 0, frameStyle = 0, justification = 0;
    };
    bool multiple = false;     // made by makeMultipleGraph or makeMultipleResidGraph
    bool residual = false;     // made by makeMultipleResidGraph: names, values, titles and bands
    std::vector<double> bands; // the residual graphs' band values
    int parent = -1;           // handle of the parent; -1 none
    int first = 0;             // the sample's first and last observation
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
    // A line at a value of a value axis (addValueLine).
    struct ValueLine {
        int axis = 0;
        double value = 0;
        int colour = 0;
        int linePattern = 0;
        double width = 0;
    };
    std::vector<ValueLine> valueLines;
    int dualScaleCrossing = -1;  // -1 not set, else 0 or 1
    double frameWidthInches = 0; // setFrameSize; 0 not set
    double frameHeightInches = 0;
    int graphType = 16;
    // The data matrix of a band graph (makeSeriesSEGraph, makeActFitResidGraph): one column per
    // plotted series, one row per observation the sample includes.
    std::vector<std::vector<double>> dataMatrix;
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
    std::unique_ptr<viewObject> finishGraph(int graph) override;
    void setSeriesColor(int graph, int index, int entry) override;
    void setSeriesStyle(int graph, int index, int colour, int linePattern, double width,
                        int symbol) override;
    void setRightAxis(int graph, int index, bool right) override;
    void setAxisScale(int graph, int axis, int scale, bool invert) override;
    void setAxisZeroLine(int graph, int axis, bool on) override;
    void setAxisRange(int graph, int axis, int mode, double low, double high) override;
    void setDualScaleCrossing(int graph, bool on) override;
    void setFrameSize(int graph, double width, double height) override;
    void setGraphType(int graph, int type) override;
    void arrangeSubgraphs(int graph, int columns) override;
    void addValueLine(int graph, int axis, double value, int colour, int linePattern,
                      double width) override;
    int makeValuesGraph(std::span<const std::vector<double>> columns,
                        std::span<const vstring> names, int graphType, int parent) override;
    int makeMultipleResidGraph(const series_list &group, const vstring &names,
                               std::span<const double> bands, const sample &smpl) override;
    int makeSeriesSEGraph(const sample &smpl, const series &values, const series *ses, double bound,
                          int parent) override;
    int makeActFitResidGraph(const sample &smpl, const series &actual, const series &predicted,
                             const series &residual, double bound, int parent) override;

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

// The builder the views use: the one installed here, else the graph layer's
// (`GraphSpecHook::builder`), else the recorder (`graphRecorder`).
GraphBuilder &graphBuilder();
// Installs a builder in place of the graph layer's (not owned; a test installs the
// recorder); null withdraws it.
void installGraphBuilder(GraphBuilder *builder);
// The default recorder.
GraphRecorder &graphRecorder();

} // namespace zolvin
