// graph_dash_bench.cpp: a dashed series line of 1,000,000 points drawn through the graph device
// into a 1,920 x 1,080 picture, beside the same points drawn as one solid path by cairo itself.
#include "graph/drawing_styles.h"
#include "platform/draw/cairo_device.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <vector>

namespace {

constexpr int pointCount = 1000000;
constexpr int width = 1920;
constexpr int height = 1080;

// The points are built on the first call and kept. Both benchmarks call this before their timing
// loop, so the sines and cosines stay out of the measured time.
const std::vector<zolvin::platform::Point> &points()
{
    static const std::vector<zolvin::platform::Point> made = [] {
        std::vector<zolvin::platform::Point> p(pointCount);
        // x runs from 10 to 1909, so about 526 successive points share each pixel column: k =
        // 999,999 gives 1,899,998,100 / 1,000,000 = 1899, plus 10. That product is close to the
        // limit of a 32-bit int, and the long long leaves room for a larger width or count. y
        // stays within 400 of 540.
        for (int k = 0; k < pointCount; ++k)
            p[k] = {static_cast<int>(static_cast<long long>(k) * (width - 20) / pointCount) + 10,
                    540 + static_cast<int>(400 * std::sin(k * 0.00005) * std::cos(k * 0.0007))};
        return p;
    }();
    return made;
}

void dashedThroughTheGraphDevice(benchmark::State &state)
{
    const auto &p = points();
    for (auto _ : state) {
        auto picture = zolvin::platform::CairoDevice::create(zolvin::platform::PictureFormat::png,
                                                             "unused.png", width, height, 96);
        zolvin::GraphDC dc;
        dc.setColour(1);
        dc.attach(picture.get());
        zolvin::GraphLine line(dc, zolvin::platform::rgb(0, 0, 255), 0.75, 1, 0x80);
        line.moveTo(p[0].x, p[0].y);
        for (int k = 1; k < pointCount; ++k)
            line.lineTo(p[k].x, p[k].y);
        dc.detach();
        // Reads the pixel at the first point, (10, 540), so that the drawing has a used result.
        benchmark::DoNotOptimize(picture->pixel(10, 540));
    }
}
BENCHMARK(dashedThroughTheGraphDevice)->Unit(benchmark::kMillisecond);

void solidCairoPath(benchmark::State &state)
{
    const auto &p = points();
    for (auto _ : state) {
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t *cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgb(cr, 0, 0, 1);
        cairo_set_line_width(cr, 1);
        // Whole coordinates in cairo lie on pixel edges; the added half centres the 1-wide line on
        // a pixel row or column.
        cairo_move_to(cr, p[0].x + 0.5, p[0].y + 0.5);
        for (int k = 1; k < pointCount; ++k)
            cairo_line_to(cr, p[k].x + 0.5, p[k].y + 0.5);
        cairo_stroke(cr);
        // Cairo requires a flush before the surface's memory is read directly.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
}
BENCHMARK(solidCairoPath)->Unit(benchmark::kMillisecond);

} // namespace
