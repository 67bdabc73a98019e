// graph_builder.h: the calls of views that build their graphs step by step, by handle; the
// graph layer answers them through its hook (graph_spec.h).
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class sample;
class series;
class series_list;
class viewObject;

// The graph-building calls of the views that make their graphs step by step. Graphs are
// named by the handles the builder answers (from 0); a handle of -1 stands for none. The
// graph layer answers with the builder that draws (`GraphSpecHook::builder`); the equation
// layer's recorder stands in for it (equation/views/graph_builder.h). The series handed in
// are read while the call runs and may be destroyed after it.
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
    // The view showing the graph, handed to the caller; null when the builder
    // shows none (the recorder), without an error.
    virtual std::unique_ptr<viewObject> finishGraph(int graph) = 0;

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
    // The graph's frame in inches (3 by 3 a preset, other sizes custom).
    virtual void setFrameSize(int /*graph*/, double /*width*/, double /*height*/) {}
    // Graph type: 16 line, 32 bar.
    virtual void setGraphType(int /*graph*/, int /*type*/) {}
    // The sub-graphs of a multiple graph in a grid of the columns (-1: automatic).
    virtual void arrangeSubgraphs(int /*graph*/, int /*columns*/) {}
    // A horizontal line across the plot at a value of a value axis (0 left,
    // 1 right): colour word (0xBBGGRR), line pattern and width in points.
    virtual void addValueLine(int /*graph*/, int /*axis*/, double /*value*/, int /*colour*/,
                              int /*linePattern*/, double /*width*/)
    {
    }

    // --- Residual graphs ---
    // One residual graph per series of the group over the sample, titled by
    // the next word of the names and " Residuals", with lines at plus and
    // minus the series' band value (none where it is NA) and at zero. -1 with
    // the error pending when none is made (822 for a band beyond the
    // plottable range). The default makes none and sets no error.
    virtual int makeMultipleResidGraph(const series_list & /*group*/, const vstring & /*names*/,
                                       std::span<const double> /*bands*/, const sample & /*smpl*/)
    {
        return -1;
    }

    // --- Band graphs of state-space results ---
    // A line graph of the values over the sample's included observations: with ses two more
    // series, values - 2 ses and values + 2 ses, legend "± 2 S.E." (colours 0, 1, 1); without,
    // a bound above 0 fixes the left axis to -bound .. bound. Option 6 set to -1. Under the
    // parent's multiple graph when not -1. -1 with error 822 for a bound beyond 1e37; the
    // default makes none and sets no error.
    virtual int makeSeriesSEGraph(const sample & /*smpl*/, const series & /*values*/,
                                  const series * /*ses*/, double /*bound*/, int /*parent*/)
    {
        return -1;
    }
    // Standardized residual (left axis, zero line, -bound .. bound when the bound is above 0),
    // actual and predicted (right axis), legends "Std. Residuals", "Actual", "Predicted",
    // colours 0, 1, 2, dual-scale crossing off.
    virtual int makeActFitResidGraph(const sample & /*smpl*/, const series & /*actual*/,
                                     const series & /*predicted*/, const series & /*residual*/,
                                     double /*bound*/, int /*parent*/)
    {
        return -1;
    }

    // --- Graphs of plain values ---
    // A graph of the type (16 line, 32 bar, 0x20001 scatter, ...) of plain
    // values: column i is a plotted series over rows 1 to n (an undated axis),
    // names its legend texts; under the parent's multiple graph when not -1.
    virtual int makeValuesGraph(std::span<const std::vector<double>> columns,
                                std::span<const vstring> names, int graphType, int parent) = 0;
};

} // namespace zolvin
