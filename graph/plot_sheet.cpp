// plot_sheet.cpp: eight graphs over fixed annual data, one of each plot kind (line with a shade
// and a line, bar, spike, error bar, high-low, XY, XY pairs and pies), placed on a grid.
#include "graph/plot_sheet.h"

#include "core/dates/sample.h"
#include "core/text/na.h"
#include "graph/axis_scales.h"
#include "graph/drawing_styles.h"
#include "graph/line_shade.h"

#include <cmath>

namespace zolvin {

namespace {

// Builds small graphs that each borrow the sheet's device, then scales, lays out and paints them
// one after another. A graph takes its zoom from the device's resolution and its place from the
// grid, so nothing is fitted to the sheet as a whole. makePlotSheetGraphs returns the graphs
// unpainted, and paintGraphOnDevice does the painting in a fixed order: scales, object layout,
// plot rectangle with axis transforms, layout again, contents. drawPlotSheet detaches each graph
// from the device after painting it.
constexpr platform::Size plotsSize{1300, 740};

// The sheet's data: annual from 1990.
sample plotSheetRange(int count)
{
    vstring base("1990");
    return sample(freqAnnual, base, count);
}

// A top graph of the type with the columns, its frame in inches, at (x, y) in
// 1/7200 inch, drawing on the sheet's device.
std::unique_ptr<Graph> plotSheetGraph(int type, const std::vector<std::vector<double>> &columns,
                                  int count, int x, int y, GraphDC &sheet)
{
    auto graph = std::make_unique<Graph>(type, nullptr, nullptr);
    graph->fillFromColumns(plotSheetRange(count), columns, {});
    graph->attributes().setFrameSize(2.5, 3, -1);
    graph->x = x;
    graph->y = y;
    graph->width = graph->frameWidth();
    graph->height = graph->frameHeight();
    GraphDC &dc = graph->device();
    // The device is only lent to the graph here; drawPlotSheet takes it back with detach before
    // the graph is destroyed.
    dc.attach(sheet.device());
    dc.setColour(sheet.colour());
    // Turns position units of 1/7200 inch into device units: at 96 dots per inch, 7200 units of
    // position become 96 device units.
    graph->zoomX = dc.logPixelsX() / 7200.0;
    graph->zoomY = dc.logPixelsY() / 7200.0;
    // A thin pen is 0.65 point wide but at least one unit: 96 dots per inch give 0.87, cut to 0
    // and raised to 1, while 600 dots give 5.
    const int thin = static_cast<int>(0.65 * dc.logPixelsY() / 72.0);
    graph->thinPenWidth = thin > 1 ? thin : 1;
    return graph;
}

// Column positions and row positions of the grid, in 1/7200 inch.
int gridColumn(int k)
{
    // Column 3 starts at 78000, which is 1040 device units at 96 dots per inch.
    return 6000 + k * 24000;
}

int gridRow(int k)
{
    return 1500 + k * 27000;
}

} // namespace

void placePlotArea(Graph &graph)
{
    int ax = 0, ay = 0;
    graph.absolutePosition(ax, ay);
    platform::Rect &plot = graph.plotRect;
    // Left and top are truncated first and the size is truncated separately, so graphs of equal
    // size get equal plot rectangles wherever they stand.
    plot.left = static_cast<int>(graph.zoomX * ax);
    plot.right = plot.left + static_cast<int>(graph.zoomX * graph.frameWidth());
    plot.top = static_cast<int>(graph.zoomY * ay);
    plot.bottom = plot.top + static_cast<int>(graph.zoomY * graph.frameHeight());
    GraphLine frame(graph.device(), graph.styleScale(), 0, graph.defaultLineWidth(), 0, 0, false);
    const int w = frame.penWidth();
    // A pen one unit wide gives lo = 0 and hi = 1, so the frame rectangle grows only at the right
    // and bottom.
    const int lo = w < 2 ? w - 1 : w;
    const int hi = w < 2 ? 2 * (w / 2) + 1 : 2 * (w / 2);
    graph.frameRect = {plot.left - lo, plot.top - lo, plot.right + hi, plot.bottom + hi};
    graph.computeAxisTransforms();
}

void paintGraphOnDevice(Graph &graph)
{
    GraphDC &dc = graph.device();
    if (!dc.device())
        return;
    graph.rebuildScales();
    for (auto &object : graph.children())
        if (object)
            object->layout();
    placePlotArea(graph);
    // The second layout lets the objects see the plot rectangle and transforms that placePlotArea
    // has just set.
    for (auto &object : graph.children())
        if (object)
            object->layout();
    platform::DeviceContext &device = *dc.device();
    device.setBackgroundMode(platform::BackgroundMode::transparent);
    device.setTextColour(0);
    // The plot code selects this shared pen again whenever it has finished with its own, so it
    // must be set before paintContents.
    dc.sharedFramePen().set(platform::PenStyle::solid, graph.thinPenWidth, 0, &dc);
    device.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    graph.paintContents();
}

std::vector<std::unique_ptr<Graph>> makePlotSheetGraphs(GraphDC &sheet)
{
    std::vector<std::unique_ptr<Graph>> graphs;
    // Line: data 0.13 to 0.87, a shade over 1993-1995 and a line at 0.5.
    const std::vector<double> wave{0.13, 0.3, 0.45, 0.52, 0.61, 0.58, 0.7, 0.87, 0.66, 0.41};
    graphs.push_back(plotSheetGraph(graphTypeLine, {wave}, 10, gridColumn(0), gridRow(0), sheet));
    {
        // The reference stays valid when more graphs are added, because the vector holds pointers
        // and growing it doesn't move the graphs.
        Graph &g = *graphs.back();
        auto shade = std::make_unique<DrawObj>(&g, 2, 0, 1, false, -1, 0, 0.75);
        (void)shade->setRange("1993", "1995", false);
        g.appendChild(std::move(shade));
        auto rule =
            std::make_unique<DrawObj>(&g, 0, 0.5, 0.5, true, platform::rgb(200, 0, 0), 2, 1);
        g.appendChild(std::move(rule));
    }
    // Bars: two series with a negative value, a shade over 1992.
    graphs.push_back(plotSheetGraph(graphTypeBar, {{3, 5, 2, -1, 4, 6}, {2, 4, 3, 1, 5, 2}}, 6,
                                gridColumn(1), gridRow(0), sheet));
    {
        Graph &g = *graphs.back();
        auto shade = std::make_unique<DrawObj>(&g, 2, 0, 1, false, -1, 0, 0.75);
        (void)shade->setRange("1992", "1992", false);
        g.appendChild(std::move(shade));
    }
    graphs.push_back(
        plotSheetGraph(graphTypeSpike, {{2, -1, 3, 4, -2, 1, 2.5, 3.5}}, 8, gridColumn(2), gridRow(0), sheet));
    // The column order matters: upper end, lower end, then the value marked with a symbol.
    graphs.push_back(plotSheetGraph(graphTypeErrorBar,
                                {{5, 6, 7, 6.5, 8}, {3, 4, 4.5, 5, 5.5}, {4, 5, 5.7, 5.8, 6.7}}, 5,
                                gridColumn(3), gridRow(0), sheet));
    // The columns are high, low, open and close, the order in which drawHighLowPlot reads four
    // series.
    graphs.push_back(plotSheetGraph(graphTypeHighLow,
                                {{10, 12, 11, 14, 13, 15},
                                 {7, 8, 8, 10, 9, 11},
                                 {8, 11, 9, 11, 12, 12},
                                 {9, 9, 10, 13, 10, 14}},
                                6, gridColumn(0), gridRow(1), sheet));
    // XY line: X and two series; XY pairs: two pairs as symbols.
    graphs.push_back(plotSheetGraph(
        graphTypeXYLine,
        {{1, 2, 3, 4, 5, 6, 7, 8}, {2, 3, 5, 4, 6, 7, 6, 8}, {1, 1.5, 2, 3, 3.5, 3, 4, 5}}, 8,
        gridColumn(1), gridRow(1), sheet));
    graphs.back()->resetStylesForType();
    graphs.push_back(plotSheetGraph(
        graphTypeScatterPairs,
        {{1, 2, 3, 4, 5, 6}, {3, 4, 3.5, 5, 6, 5.5}, {2, 3, 4, 5, 6, 7}, {1, 1.5, 2.5, 2, 3, 4}}, 6,
        gridColumn(2), gridRow(1), sheet));
    graphs.back()->resetStylesForType();
    // The frame size is given again after the style reset, and width and height are copied again
    // because they are separate fields.
    graphs.back()->attributes().setFrameSize(2.5, 3, -1);
    graphs.back()->width = graphs.back()->frameWidth();
    graphs.back()->height = graphs.back()->frameHeight();
    // Three series over four years make four pies with up to three slices each.
    graphs.push_back(plotSheetGraph(graphTypePie, {{3, 2, 4, 1}, {2, 2, 1, 3}, {1, 3, 2, 2}}, 4,
                                gridColumn(3), gridRow(1), sheet));
    graphs.back()->attributes().pieLabels = 1;
    return graphs;
}

platform::Size plotSheetSize()
{
    return plotsSize;
}

void drawPlotSheet(GraphDC &sheet)
{
    for (auto &graph : makePlotSheetGraphs(sheet)) {
        paintGraphOnDevice(*graph);
        graph->device().detach();
    }
}

} // namespace zolvin
