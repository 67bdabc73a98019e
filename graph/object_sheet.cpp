// object_sheet.cpp: three graphs whose text labels and legends make the `objects` sheet: a line
// graph with a boxed title and a legend below, a bar graph with a legend on the right and a
// turned label, and a scatter with symbol samples and a tabbed note at a user position.
#include "graph/object_sheet.h"

#include "graph/graph.h"
#include "numeric/matrix/vmatrix.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Equal-valued columns: the sheet draws no plot, only the legend of its series.
class SheetColumns final : public vmatrix {
public:
    explicit SheetColumns(std::vector<std::string> labels) : labels_(std::move(labels)) {}
    int columnCount() const override { return static_cast<int>(labels_.size()); }
    int rowCount() const override { return 2; }
    double *elementAddress(int column, int row) const override { return &value_; }
    vstring columnLabel(int column) const override { return vstring(labels_[column]); }

private:
    std::vector<std::string> labels_;
    mutable double value_ = 1;
};

// A top graph of the type at (x, y) in 1/7200 inch, drawing on the sheet's device.
std::unique_ptr<Graph> sheetGraph(int type, std::vector<std::string> names, int x, int y,
                                  GraphDC &sheet)
{
    auto graph = std::make_unique<Graph>(type, nullptr, nullptr);
    SheetColumns data(std::move(names));
    graph->fillFromData(data, {}, "", true);
    graph->x = x;
    graph->y = y;
    graph->width = graph->frameWidth();
    graph->height = graph->frameHeight();
    GraphDC &dc = graph->device();
    dc.attach(sheet.device());
    dc.setColour(sheet.colour());
    graph->zoomX = dc.logPixelsX() / 7200.0;
    graph->zoomY = dc.logPixelsY() / 7200.0;
    // The 0.65-point line of the frames: one unit until it is two units wide.
    const int thin = static_cast<int>(0.65 * dc.logPixelsY() / 72.0);
    graph->thinPenWidth = thin > 1 ? thin : 1;
    return graph;
}

// Lays out and draws every object of the graph, with its frame as a guide.
void drawObjects(Graph &graph)
{
    GraphDC &dc = graph.device();
    platform::DeviceContext &device = *dc.device();
    dc.sharedFramePen().set(platform::PenStyle::solid, graph.thinPenWidth, 0, &dc);
    device.selectBrush(platform::stockBrush(platform::StockBrush::hollow));
    const int left = static_cast<int>(graph.x * graph.zoomX);
    const int top = static_cast<int>(graph.y * graph.zoomY);
    device.rectangle(platform::Rect{left, top, left + static_cast<int>(graph.width * graph.zoomX),
                                    top + static_cast<int>(graph.height * graph.zoomY)});
    for (auto &object : graph.children())
        if (object)
            object->layout();
    for (auto &object : graph.children())
        if (object)
            object->draw();
    dc.sharedFramePen().restore(&dc);
    dc.detach();
}

// Graph 1: a line graph of three series with a boxed two-line title on top and
// the legend below the frame in three columns.
void drawLineGraph(GraphDC &sheet)
{
    auto graph = sheetGraph(16, {"GDP", "CPI", "M1"}, 1500, 7500, sheet);
    graph->setChild(3, std::make_unique<Legend>(*graph));
    graph->addTextObject("Sales\r\nby year", 0, true, 1);
    drawObjects(*graph);
}

// Graph 2: a bar graph of four series, the legend on the right in one column,
// a boxed label turned up at the left and a label below the frame.
void drawBarGraph(GraphDC &sheet)
{
    auto graph = sheetGraph(32, {"North", "South", "East", "West"}, 7500, 39000, sheet);
    graph->attributes().setFrameSize(3, 2, -1);
    graph->width = graph->frameWidth();
    graph->height = graph->frameHeight();
    graph->attributes().legendSettings.legendPosition = 4;
    graph->attributes().seriesEntry(2, true)->hatch = 3;
    graph->setChild(3, std::make_unique<Legend>(*graph));
    GrTextObject *up = graph->addTextObject("Billions", 10, true, 1);
    up->top = 0;
    up->leftRotated = 1;
    GrTextObject *below = graph->addTextObject("Regions", 10, false, 1);
    below->top = 0;
    below->bottom = 1;
    drawObjects(*graph);
}

// Graph 3: a scatter of two series against X: symbols in the legend samples,
// the legend at the bottom left, and a boxed tabbed note at a user position.
void drawScatter(GraphDC &sheet)
{
    auto graph = sheetGraph(0x20001, {"X", "Flow", "Level"}, 33000, 7500, sheet);
    graph->attributes().seriesEntry(0, true)->axisInUse = 2;
    graph->resetStylesForType();
    graph->width = graph->frameWidth();
    graph->height = graph->frameHeight();
    graph->attributes().legendSettings.legendPosition = 1;
    graph->attributes().legendSettings.legendColumns[0] = '2';
    graph->setChild(3, std::make_unique<Legend>(*graph));
    graph->addTextAt("Mean\t919.35\r\nS.D.\t169.23", 1800, 1800, 9, true, 6, 1);
    drawObjects(*graph);
}

} // namespace

platform::Size objectSheetSize()
{
    return {760, 780};
}

void drawObjectSheet(GraphDC &sheet)
{
    platform::DeviceContext &device = *sheet.device();
    device.setBackgroundMode(platform::BackgroundMode::transparent);
    device.setTextColour(0);
    drawLineGraph(sheet);
    drawBarGraph(sheet);
    drawScatter(sheet);
}

} // namespace zolvin
