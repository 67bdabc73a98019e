// graph_view_bench.cpp: `line x` over 1,000,000 observations from the command to the written
// PNG picture of its pane (576 x 432 at 96 dots per inch): group, graph, layout, both paint
// passes on the paint thread, the file. Beside it, the same number of points drawn as one
// plain polyline on a surface of the same size, written as a PNG. Target: the command within
// 3 times the polyline.
//
// Measured (wall time, median of 5, the machine shared with other builds): 110 ms against
// 19 ms at first (5.7 times), most of it a member look-up and a sample flag call per
// observation; with each member's data and the include flags read once, and the picture's
// paint joined at once rather than after the pane's 10 ms pause: 58.8 ms against 19.7 ms
// (3.0 times). What is left is the graph's own work on the paint thread: codes, scales, the
// date axis and the line.
#include "bench/app_session.h"
#include "command/command_interpreter.h"
#include "command/command_line.h"
#include "graph/graph_picture.h"
#include "platform/draw/cairo_device.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int observationCount = 1000000;

void lineCommandToPicture(benchmark::State &state)
{
    zolvin::bench::AppSession session;
    if (!session.ready()) {
        state.SkipWithError("the main window could not be made");
        return;
    }
    const std::string folder = session.file("");
    zolvin::RunCommandLine(zolvin::vstring(("cd \"" + folder + "\"").c_str()));
    zolvin::RunCommandLine(zolvin::vstring("create u 1000000"));
    zolvin::RunCommandLine(zolvin::vstring("series x = sin(@trend * 0.00005) * cos(@trend * 0.0007)"));
    const unsigned shownAtStart = zolvin::shownCommandErrorCount();
    for (auto _ : state) {
        zolvin::RunCommandLine(zolvin::vstring("line x"));
        if (zolvin::shownCommandErrorCount() != shownAtStart) {
            state.SkipWithError("LINE failed");
            return;
        }
    }
}
BENCHMARK(lineCommandToPicture)->Unit(benchmark::kMillisecond);

void plainPolylinePicture(benchmark::State &state)
{
    const zolvin::platform::Size size = zolvin::graphPaneSize;
    std::vector<zolvin::platform::Point> points(observationCount);
    for (int k = 0; k < observationCount; ++k) {
        const double value = std::sin(k * 0.00005) * std::cos(k * 0.0007);
        points[k] = {40 + static_cast<int>(k * (size.width - 80.0) / observationCount),
                     size.height / 2 - static_cast<int>(value * (size.height / 3))};
    }
    zolvin::platform::ScratchFolder scratch;
    const std::string path = scratch.file("polyline.png");
    for (auto _ : state) {
        auto picture = zolvin::platform::CairoDevice::create(
            zolvin::platform::PictureFormat::png, path, size.width, size.height, 96);
        picture->selectPen(zolvin::platform::Pen{zolvin::platform::PenStyle::solid, 1,
                                                 zolvin::platform::rgb(0, 0, 255)});
        picture->polyline(points);
        benchmark::DoNotOptimize(picture->finish());
    }
}
BENCHMARK(plainPolylinePicture)->Unit(benchmark::kMillisecond);

} // namespace
