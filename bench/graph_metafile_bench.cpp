// graph_metafile_bench.cpp: a line graph of one series of 1,000,000 observations exported whole
// as an enhanced metafile file, beside the same graph exported as an SVG picture through cairo
// in the same run. Target: the metafile within 1.5 times the SVG.
//
// Measured (real time, medians of 7 repetitions in three runs on cores 2-7 of 8, the machine
// shared with other builds at a load of 12): the metafile 29.8, 30.2 and 31.6 ms against 26.7,
// 27.6 and 32.5 ms for the SVG (1.12, 1.09 and 0.97 times), within the target. The export paints
// three times (two layout passes with output off, then the drawing); the line is drawn in the
// last only, and the date axis finds the units it ticks by searching the stretches of equal
// keys rather than walking every observation, so the first passes cost little. Before that
// search the axis walked the million observations in each pass: 58.8 ms against 36.9 ms (1.6
// times) at a load of 10 to 16. CPU time says little here: the SVG is drawn on the paint
// thread, the metafile on the caller's, whose real time also holds the file's safe write.
#include "core/dates/sample.h"
#include "graph/graph.h"
#include "graph/graph_metafile.h"
#include "graph/graph_picture.h"
#include "platform/draw/cairo_device.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int observationCount = 1000000;

std::unique_ptr<zolvin::Graph> makeGraph()
{
    zolvin::buildDefaultRecord();
    std::vector<std::vector<double>> columns(1, std::vector<double>(observationCount));
    for (int k = 0; k < observationCount; ++k)
        columns[0][k] = std::sin(k * 0.00005) * std::cos(k * 0.0007);
    zolvin::vstring base("1");
    const zolvin::sample range(zolvin::freqUndated, base, observationCount);
    auto graph = std::make_unique<zolvin::Graph>(zolvin::graphTypeLine, nullptr, nullptr);
    const zolvin::vstring names[1] = {zolvin::vstring("WAVE")};
    graph->fillFromColumns(range, columns, names);
    return graph;
}

zolvin::Graph &graph()
{
    static const std::unique_ptr<zolvin::Graph> made = makeGraph();
    return *made;
}

std::string scratchPath(const char *name)
{
    return std::string(P_tmpdir) + "/zolvin-bench-" + name;
}

void enhancedMetafileExport(benchmark::State &state)
{
    zolvin::Graph &g = graph();
    const std::string path = scratchPath("graph.emf");
    for (auto _ : state) {
        if (!g.exportEnhancedMetafile(&path, true)) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(enhancedMetafileExport)->Unit(benchmark::kMillisecond);

void svgExport(benchmark::State &state)
{
    zolvin::Graph &g = graph();
    const std::string path = scratchPath("graph.svg");
    for (auto _ : state) {
        std::string message;
        const zolvin::platform::Size size = zolvin::graphPictureSize(g);
        if (!zolvin::renderGraphPicture(g, zolvin::platform::PictureFormat::svg, path, size,
                                        message)) {
            state.SkipWithError(message.c_str());
            break;
        }
    }
    std::remove(path.c_str());
}
BENCHMARK(svgExport)->Unit(benchmark::kMillisecond);

} // namespace
