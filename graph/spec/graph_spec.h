// graph_spec.h: the one description of a graph that the layers beneath graph/ hand up (series
// or columns, type, titles, legend, axes, bands), and the one hook through which graph/ makes it.
#pragma once

#include "core/dates/sample.h"
#include "core/text/vstring.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace zolvin {

class BaseMatrix;
class GraphBuilder;
class viewObject;

// Graph type codes, as a graph record holds them (and the two kept apart: multiple and
// defaults).
enum GraphTypeCode : int {
    graphTypeXYLineStored = 1,
    graphTypeXYPairs = 2,
    graphTypePie = 3,
    graphTypeLine = 0x10,
    graphTypeBar = 0x20,
    graphTypeSpike = 0x40,
    graphTypeErrorBar = 0x80,
    graphTypeHighLow = 0x100,
    graphTypeMixedBarLine = 0x1020,
    graphTypeMixedSpike = 0x1040,
    graphTypeStackedLine = 0x2010,
    graphTypeStackedBar = 0x2020,
    graphTypeXYLine = 0x10001,
    graphTypeScatter = 0x20001,
    graphTypeScatterPairs = 0x20002,
    graphTypeMultiple = 0x100000,
    graphTypeDefaults = 0x200000,
    graphTypeBarVariant = 0x300000,
    graphTypeBarAlias = 0x400000,
};

// Option codes of a graph record (`setOption`), those the layers beneath graph/ set.
enum GraphOptionCode : int {
    graphOptionTitle = 6,         // -1: the title is drawn from the graph's text objects
    graphOptionLegend = 13,       // 0 hides the legend
    graphOptionForecastBand = 14, // the forecast graph's display of its band
    graphOptionSpecialKind = 16,  // 5: a stored XY line of plain values
    graphOptionConnection = 17,   // 2 the cumulative, 3 the survivor plot's band connection
};

// The axes of a graph's axis setters.
enum GraphAxisCode : int { graphAxisLeft = 0, graphAxisRight = 1, graphAxisBottom = 2 };

// Axis range modes (RANGE AUTO, RANGE MINMAX, limits kept as the texts of the numbers, and
// numeric limits).
enum GraphAxisRangeMode : int {
    graphRangeAutomatic = 0,
    graphRangeMinMax = 1,
    graphRangeText = 2,
    graphRangeNumeric = 3,
};

// A graph as the layers beneath graph/ describe it. The plotted values come from one of:
// a matrix object's columns (`matrix`, a live view of it), columns over a sample (`over`,
// a dated or undated axis of observations), or columns over rows 1..n (no sample). Every
// setting left at its default keeps the graph record's own default.
struct GraphSpec {
    // The style of one plotted series; -1 leaves a field alone.
    struct SeriesStyle {
        int colourEntry = -1;  // the entry of the default colours and line patterns
        bool styled = false;   // the four fields below are set
        int colour = -1;       // an RGB colour, -1: the default colour of the series' place
        int linePattern = 0;   // pattern byte (bit 7 set: no line)
        double width = 0;      // points
        int symbol = 0x80;     // symbol byte (bit 7 clear: that symbol)
        bool rightAxis = false; // drawn against the right axis
    };
    // An axis range (`GraphAxisRangeMode`); NA or reversed limits: automatic.
    struct AxisRange {
        int axis = graphAxisLeft;
        int mode = graphRangeAutomatic;
        double low = 0, high = 0;
    };
    // A black line across the plot at a value of the left axis.
    struct ValueLine {
        double value = 0;
        int pattern = 0;      // line pattern entry
        double width = 0.5;   // points
    };
    // A title above the plot.
    struct Title {
        vstring text;
        double points = 12;
    };

    int graphType = graphTypeLine;            // `GraphTypeCode`
    const BaseMatrix *matrix = nullptr;       // the matrix whose columns are plotted
    bool multiple = false;                    // with a matrix: one sub-graph per column
    std::unique_ptr<sample> over;             // the observations of the columns; null: rows
    std::vector<std::vector<double>> columns; // by plotted series
    std::vector<vstring> names;               // the legend texts, by plotted series
    std::vector<Title> titles;
    std::vector<std::pair<int, int>> options; // (`GraphOptionCode`, value), in order
    std::vector<SeriesStyle> styles;          // by plotted series
    std::vector<AxisRange> ranges;
    std::vector<ValueLine> lines;             // bands and the zero line
    std::array<double, 2> frameSize{0, 0};    // inches (width, height); 0: the default
    int dualScaleCrossing = -1;               // -1 not set, else 0 or 1
    std::vector<GraphSpec> subgraphs;         // a multiple graph's, arranged automatically
    vstring pictureName;                      // the name of its picture; empty: the default

    // The style record of a plotted series, made on first use.
    SeriesStyle &style(int index);
    // The lines of a residual graph: at plus and minus the band (pattern 1, 0.25 points) when
    // it is a number, and at zero (solid, 0.5 points).
    void addResidualLines(double band);
};

// The graph layer as the layers beneath it see it. graph/ installs its implementation at
// start-up; the defaults answer as a program without graphs.
class GraphSpecHook {
public:
    virtual ~GraphSpecHook() = default;
    // Whether graphs are drawn (false: the defaults, a program without graphs).
    virtual bool drawsGraphs() const { return false; }
    // Whether graphs of several sub-graphs are drawn. Default: as `drawsGraphs`.
    virtual bool drawsMultipleGraphs() const { return drawsGraphs(); }
    // The graph of the description, shown through its view, or null with the error set.
    // Default: error 950 naming "Graph".
    virtual std::unique_ptr<viewObject> makeGraph(const GraphSpec &spec);
    // The builder of graphs made step by step by handle (equation/views/graph_builder.h);
    // null: none (the equation layer's recorder stands in). Default: null.
    virtual GraphBuilder *builder() { return nullptr; }
};

// The installed hook (the defaults until the graph layer installs its own).
GraphSpecHook &graphSpecHook();
// Installs the hook; the caller keeps it alive while installed. Null restores the defaults.
void installGraphSpecHook(GraphSpecHook *hook);

} // namespace zolvin
