// graph_line_plot_bench.cpp: the line plot of one series of 1,000,000 observations drawn by a
// graph into a 1,920 x 1,080 PNG surface, beside the same device points drawn as one plain
// polyline on that surface. Target: the plot within 2 times the polyline.
//
// Measured (processor time, median of 5, pinned to core 5, the machine shared with other
// builds): drawing each segment as its own line 55 ms against 18 ms for the polyline (3
// times); solid lines without symbols now gather their runs into one polyline and drop
// repeated points: 20.6 ms against 18.8 ms (1.1 times). Dashed lines and lines with symbols
// still go segment by segment, as their patterns and markers need.
#include "core/dates/sample.h"
#include "graph/graph.h"
#include "graph/plotted_series.h"
#include "platform/draw/cairo_device.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int observationCount = 1000000;
constexpr int width = 1920;
constexpr int height = 1080;

// A line graph of the series over undated observations, its plot rectangle the
// surface less a margin of 20 units.
std::unique_ptr<zolvin::Graph> makeGraph()
{
    zolvin::buildDefaultRecord();
    std::vector<std::vector<double>> columns(1, std::vector<double>(observationCount));
    for (int k = 0; k < observationCount; ++k)
        columns[0][k] = std::sin(k * 0.00005) * std::cos(k * 0.0007);
    zolvin::vstring base("1");
    const zolvin::sample range(zolvin::freqUndated, base, observationCount);
    auto graph = std::make_unique<zolvin::Graph>(zolvin::graphTypeLine, nullptr, nullptr);
    graph->fillFromColumns(range, columns, {});
    graph->zoomX = graph->zoomY = 96.0 / 7200;
    graph->rebuildScales();
    graph->plotRect = {20, 20, width - 20, height - 20};
    graph->frameRect = {20, 20, width - 19, height - 19};
    graph->computeAxisTransforms();
    return graph;
}

zolvin::Graph &graph()
{
    static const std::unique_ptr<zolvin::Graph> made = makeGraph();
    return *made;
}

void linePlotOfTheGraph(benchmark::State &state)
{
    zolvin::Graph &g = graph();
    for (auto _ : state) {
        auto picture = zolvin::platform::CairoDevice::create(zolvin::platform::PictureFormat::png,
                                                             "unused.png", width, height, 96);
        g.device().setColour(1);
        g.device().attach(picture.get());
        g.drawLinePlot(0);
        g.device().detach();
        benchmark::DoNotOptimize(picture->pixel(20, 540));
    }
}
BENCHMARK(linePlotOfTheGraph)->Unit(benchmark::kMillisecond);

void plainPolyline(benchmark::State &state)
{
    zolvin::Graph &g = graph();
    // The same device points the plot draws: x advancing by the plot's step.
    std::vector<zolvin::platform::Point> points(observationCount);
    const double step = (g.plotRect.right - g.plotRect.left) / double(observationCount - 1);
    zolvin::GrSeries &series = *g.series(0);
    for (int k = 0; k < observationCount; ++k)
        points[k] = {static_cast<int>(g.plotRect.left + k * step), series.deviceCoordinate(k)};
    for (auto _ : state) {
        auto picture = zolvin::platform::CairoDevice::create(zolvin::platform::PictureFormat::png,
                                                             "unused.png", width, height, 96);
        picture->selectPen(zolvin::platform::Pen{zolvin::platform::PenStyle::solid, 1,
                                                 zolvin::platform::rgb(0, 0, 255)});
        picture->polyline(points);
        benchmark::DoNotOptimize(picture->pixel(20, 540));
    }
}
BENCHMARK(plainPolyline)->Unit(benchmark::kMillisecond);

} // namespace
