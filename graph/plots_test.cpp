// plots_test.cpp: slot and pie geometry worked by hand, the plots of each kind on the recording
// device at their edge cases, user lines and shades, and the `plots` sheet against its reference.
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "graph/axis_scales.h"
#include "graph/line_shade.h"
#include "graph/plot_fixture_test_internal.h"
#include "graph/sample_sheets.h"
#include "platform/draw/cairo_device.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using testing::annualRange;
using testing::PlotFixture;

// The box around a polygon's points.
platform::Rect boundsOf(const DrawCommand &c)
{
    platform::Rect box{1 << 30, 1 << 30, -(1 << 30), -(1 << 30)};
    for (const platform::Point &p : c.points) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    return box;
}

bool isVertical(const DrawCommand &c)
{
    return c.kind == DrawKind::line && c.points[0].x == c.points[1].x;
}

// 10 observations of 2 series: 20 slots, spaced 20 + 11 x 0.5 = 25.5 units.
// Width 400: 0.2 x 400 = 80 >= 25.5, slot 400 / 25.5 = 15.7 cut to 15, gap
// (400 - 300 + 0.1) / 11 = 9.1. Width 40: 8 < 25.5, not spaced, slot 40 / 20 = 2.
TEST(SlotGeometry, SpacedAndNarrowBars)
{
    struct Case {
        int width;
        double slot, gap;
        bool spaced;
    };
    for (const Case c : {Case{400, 15, 9.1, true}, Case{40, 2, 0, false}}) {
        PlotFixture f(graphTypeBar, annualRange(10),
                      {std::vector<double>(10, 1.0), std::vector<double>(10, 2.0)});
        f.graph->rebuildScales();
        f.place(100, 50, c.width, 288);
        const Graph::BarGeometry g = f.graph->barGeometry();
        EXPECT_EQ(g.slotWidth, c.slot) << c.width;
        EXPECT_NEAR(g.gap, c.gap, 1e-12) << c.width;
        EXPECT_EQ(g.spaced, c.spaced) << c.width;
        EXPECT_EQ(g.slots, 20) << c.width;
    }
    // No observation: no slot and nothing drawn, but no division by zero.
    PlotFixture empty(graphTypeBar, annualRange(0), {std::vector<double>{}});
    empty.scaleAndPlace();
    EXPECT_EQ(empty.graph->barGeometry().slotWidth, 0);
    empty.device->clear();
    empty.graph->drawPlot();
    EXPECT_TRUE(empty.of(DrawKind::rectangle).empty());
}

// 11 pies on 600 x 400: r = 3, k = 4; 4r = 3k, so v = 11, ph = 1200 / 11 = 109,
// pw = trunc(1350 / 11) = 122, gy = (400 - 327) / 2 = 36, gx = 122 x 36 / 109 = 40;
// halves 61 and 54 make the pies 122 x 108 and gy 37 (109 is odd). Top
// 50 + (400 - 324 - 74) / 2 = 51, left 100 + (600 - 488 - 120) / 2 = 96; the last
// row of 3 starts (4 - 3) x 162 / 2 = 81 further right.
TEST(PiePlot, ElevenPiesInThreeRows)
{
    PlotFixture f(graphTypePie, annualRange(11), {std::vector<double>(11, 1.0)});
    f.graph->rebuildScales();
    f.place(100, 50, 600, 400);
    f.graph->drawPlot();
    const std::vector<DrawCommand> pies = f.of(DrawKind::polygon);
    ASSERT_EQ(pies.size(), 11u);
    EXPECT_EQ(boundsOf(pies[0]), (platform::Rect{96, 51, 218, 159}));
    EXPECT_EQ(boundsOf(pies[1]).left, 96 + 162);
    EXPECT_EQ(boundsOf(pies[4]).top, 51 + 145);
    EXPECT_EQ(boundsOf(pies[8]), (platform::Rect{177, 341, 299, 449}));
}

TEST(PiePlot, OnlyTheLabelWithoutPositiveValues)
{
    PlotFixture f(graphTypePie, annualRange(2), {{1, naValue}, {2, -1}, {3, 0}});
    f.graph->attributes().pieLabels = 1;
    f.graph->rebuildScales();
    f.place(100, 50, 600, 400);
    f.graph->drawPlot();
    EXPECT_EQ(f.of(DrawKind::polygon).size(), 3u); // the slices of 1990 only
    std::vector<std::string> labels;
    for (const DrawCommand &c : f.of(DrawKind::text))
        labels.push_back(c.text);
    EXPECT_EQ(labels, (std::vector<std::string>{"1990", "1991"}));
}

// 1990-1999 without 1995: 9 observations, 1 gap, step 350 / (9 - 1 - 1) = 50.
// 1994 stands at 300, the divider runs there from top to bottom, and 1996 is
// drawn at 300 again, 1999 at 450.
TEST(LinePlot, GapDrawsOneDividerAndKeepsX)
{
    sample range = annualRange(10);
    range.setFlag(5, false);
    range.countObs();
    PlotFixture f(graphTypeLine, range, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    f.graph->rebuildScales();
    f.place(100, 50, 350, 288);
    f.device->clear();
    f.graph->drawPlot();
    const std::vector<DrawCommand> dividers = f.of(DrawKind::line);
    ASSERT_EQ(dividers.size(), 1u);
    EXPECT_TRUE(isVertical(dividers[0]));
    EXPECT_EQ(dividers[0].points[0], (platform::Point{300, 50}));
    EXPECT_EQ(dividers[0].points[1], (platform::Point{300, 338}));
    // The solid line runs in two pieces: 1990-1994 and 1996-1999.
    const std::vector<DrawCommand> runs = f.of(DrawKind::polyline);
    ASSERT_EQ(runs.size(), 2u);
    GrSeries &s = *f.graph->series(0);
    EXPECT_EQ(runs[0].points.size(), 5u);
    EXPECT_EQ(runs[0].points.front(), (platform::Point{100, s.deviceCoordinate(0)}));
    EXPECT_EQ(runs[0].points.back(), (platform::Point{300, s.deviceCoordinate(4)}));
    EXPECT_EQ(runs[1].points[0], (platform::Point{300, s.deviceCoordinate(6)}));
    EXPECT_EQ(runs[1].points[1], (platform::Point{350, s.deviceCoordinate(7)}));
    EXPECT_EQ(runs[1].points.back(), (platform::Point{450, s.deviceCoordinate(9)}));
}

// A dashed line draws its segments one by one and over the gap goes on at the
// same x: its first stroke after the gap starts at 300.
TEST(LinePlot, DashedLineOverAGap)
{
    sample range = annualRange(10);
    range.setFlag(5, false);
    range.countObs();
    PlotFixture f(graphTypeLine, range, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
    f.graph->setOption(2, 0); // no colour: pattern 3 is drawn dashed
    f.graph->attributes().seriesEntry(0, true)->lineByte = 3;
    f.graph->rebuildScales();
    f.place(100, 50, 350, 288);
    f.device->clear();
    f.graph->drawPlot();
    EXPECT_TRUE(f.of(DrawKind::polyline).empty());
    int dividers = 0, afterGap = 0;
    for (const DrawCommand &c : f.of(DrawKind::line)) {
        if (isVertical(c) && c.points[0].y == 50 && c.points[1].y == 338)
            ++dividers;
        else if (c.points[0].x == 300 && c.points[0].y == f.graph->series(0)->deviceCoordinate(6))
            ++afterGap;
    }
    EXPECT_EQ(dividers, 1);
    EXPECT_EQ(afterGap, 1);
}

// A bar-and-line graph of one observation: the line part has no step and
// draws its one point inside the plot.
TEST(LinePlot, MixedKindOverOneObservation)
{
    PlotFixture f(graphTypeMixedBarLine, annualRange(1), {{2}, {3}});
    f.graph->attributes().seriesEntry(1, true)->symbolByte = 1;
    f.scaleAndPlace();
    f.device->clear();
    f.graph->drawPlot();
    ASSERT_FALSE(f.of(DrawKind::ellipse).empty());
    for (const DrawCommand &c : f.device->commands())
        for (const platform::Point &p : c.points)
            EXPECT_TRUE(p.x >= 90 && p.x <= 500 && p.y >= 40 && p.y <= 350) << p.x << "," << p.y;
}

// Stacked bars of 3 series, the middle one missing in 1991: the upper bar
// starts where the lower one ends.
TEST(BarPlot, StackedOverAMissingValue)
{
    PlotFixture f(graphTypeBar, annualRange(3), {{1, 2, 1}, {2, naValue, 2}, {1, 3, 1}});
    f.graph->attributes().stacked = 1;
    f.scaleAndPlace();
    f.device->clear();
    f.graph->drawPlot();
    const std::vector<DrawCommand> bars = f.of(DrawKind::rectangle);
    ASSERT_EQ(bars.size(), 8u);
    // 1991: series 0 from 0 to 2, series 2 from 2 to 5 (its stacked value).
    const DrawCommand &lower = bars[3], &upper = bars[4];
    EXPECT_EQ(upper.rect.bottom - 1, lower.rect.top);
    EXPECT_EQ(upper.rect.left, lower.rect.left);
    EXPECT_EQ(upper.rect.top, f.graph->series(2)->deviceCoordinate(1));
    EXPECT_EQ(lower.rect.bottom - 1, axisValueToDevice(f.axis(0), 0.0));
}

// Labels above bars: the axis steps by whole units in format 3.0, so a label is
// the value in format 3.0 + 2.1 = 5.1, drawn centred on its bar and wholly
// above it; the negative value's label sits below its bar.
TEST(BarPlot, LabelsAboveTheBars)
{
    PlotFixture f(graphTypeBar, annualRange(3), {{1, 4, -2}});
    f.graph->setOption(7, 1);
    f.scaleAndPlace();
    f.device->clear();
    f.graph->drawPlot();
    const std::vector<DrawCommand> bars = f.of(DrawKind::rectangle);
    const std::vector<DrawCommand> labels = f.of(DrawKind::text);
    ASSERT_EQ(bars.size(), 3u);
    ASSERT_EQ(labels.size(), 3u);
    const char *texts[3] = {"1.0", "4.0", "-2.0"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(labels[k].text, texts[k]) << k;
        EXPECT_GE(labels[k].points[0].x, bars[k].rect.left) << k;
        EXPECT_LT(labels[k].points[0].x, bars[k].rect.right) << k;
    }
    EXPECT_LT(labels[1].points[0].y + std::abs(labels[1].font.height), bars[1].rect.top + 1);
    EXPECT_GT(labels[2].points[0].y, bars[2].rect.bottom - 1);
}

// An error bar from 3 down to 1: on an inverted axis 3 lies below 1, so the
// ends swap and the bar is still drawn whole from the upper end to the lower.
TEST(ErrorBarPlot, InvertedAxisSwapsTheEnds)
{
    for (int inverted : {0, 1}) {
        PlotFixture f(graphTypeErrorBar, annualRange(2), {{3, 4}, {1, 2}});
        f.graph->setAxisScale(0, 0, inverted);
        f.scaleAndPlace();
        f.device->clear();
        f.graph->drawPlot();
        const int high = f.graph->series(0)->deviceCoordinate(0);
        const int low = f.graph->series(1)->deviceCoordinate(0);
        const int upper = std::min(high, low), lower = std::max(high, low);
        const std::vector<DrawCommand> lines = f.of(DrawKind::line);
        const bool whole = std::any_of(lines.begin(), lines.end(), [&](const DrawCommand &c) {
            return isVertical(c) && c.points[0].y == upper && c.points[1].y == lower;
        });
        EXPECT_TRUE(whole) << inverted;
        EXPECT_EQ(inverted ? high > low : high < low, true);
    }
}

// XY steps over values in 0-1: mode 2 starts with a line from the left edge at
// 0 to the first point; mode 3 ends with a drop to 0 and a line to the right edge.
TEST(XYPlot, StepModesAtTheEdges)
{
    for (int mode : {2, 3}) {
        PlotFixture f(graphTypeXYLine, annualRange(3), {{0.2, 0.5, 0.8}, {0.1, 0.6, 0.9}});
        f.graph->attributes().xyConnection = mode;
        f.graph->resetStylesForType();
        f.scaleAndPlace();
        f.device->clear();
        f.graph->drawPlot();
        const std::vector<DrawCommand> lines = f.of(DrawKind::line);
        ASSERT_GE(lines.size(), 3u);
        const int zero = axisValueToDevice(f.axis(0), 0.0);
        GrSeries &x = *f.graph->series(0), &y = *f.graph->series(1);
        if (mode == 2) {
            EXPECT_EQ(lines[0].points[0], (platform::Point{100, zero}));
            EXPECT_EQ(lines[0].points[1], (platform::Point{x.deviceCoordinate(0), zero}));
        } else {
            const DrawCommand &drop = lines[lines.size() - 2], &run = lines.back();
            EXPECT_EQ(drop.points[0],
                      (platform::Point{x.deviceCoordinate(2), y.deviceCoordinate(2)}));
            EXPECT_EQ(drop.points[1], (platform::Point{x.deviceCoordinate(2), zero}));
            EXPECT_EQ(run.points[1], (platform::Point{484, zero}));
        }
    }
}

// A shade from 1990 to 1990: a line on a line graph, a band one observation
// wide on a bar graph. Bar graph of 10 observations on 400 units: slot 25, gap
// 13.645, 1990 centred at 126.145; the band spans half a step (19.32) each way:
// from 106 to int(145.47) + 1 + 1 (the odd thin pen).
TEST(LinesAndShades, OneYearShade)
{
    PlotFixture line(graphTypeLine, annualRange(10), {std::vector<double>(10, 1.0)});
    DrawObj onLine(line.graph.get(), 2, 0, 1, false, -1, 0, 0.75);
    ASSERT_TRUE(onLine.setRange("1990", "1990", false));
    EXPECT_TRUE(onLine.line);

    PlotFixture bar(graphTypeBar, annualRange(10), {std::vector<double>(10, 1.0)});
    auto *shade = static_cast<DrawObj *>(bar.graph->appendChild(
        std::make_unique<DrawObj>(bar.graph.get(), 2, 0, 1, false, -1, 0, 0.75)));
    ASSERT_TRUE(shade->setRange("1990", "1990", false));
    EXPECT_FALSE(shade->line);
    bar.graph->rebuildScales();
    bar.place(100, 50, 400, 288);
    // A band of one observation has from equal to to: it is drawn under the
    // plot with the lines, not beneath everything.
    shade->layout();
    EXPECT_EQ(shade->layer, 0);
    bar.device->clear();
    shade->draw();
    const std::vector<DrawCommand> bands = bar.of(DrawKind::rectangle);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].rect, (platform::Rect{106, 49, 147, 339}));
    EXPECT_EQ(bands[0].brush.colour, platform::rgb(224, 224, 224));
}

TEST(LinesAndShades, RangesAndBadSpecifications)
{
    PlotFixture f(graphTypeLine, annualRange(10), {std::vector<double>(10, 1.0)});
    f.graph->rebuildScales();
    // Past the sample: the band ends at its last observation (1999, obs 9).
    DrawObj band(f.graph.get(), 2, 0, 1, false, -1, 0, 0.75);
    ASSERT_TRUE(band.setRange("1995", "2020", false));
    EXPECT_EQ(band.from, 5);
    EXPECT_EQ(band.to, 9);
    // A value-axis shade from a text that is no number.
    DrawObj value(f.graph.get(), 0, 0, 1, false, -1, 0, 0.75);
    EXPECT_FALSE(value.setRange("abc", "2", false));
    EXPECT_EQ(errorCode(), errBadLineShade);
    clearError();
    // Numbers in either order; a band of no width on a line graph is a line.
    ASSERT_TRUE(value.setRange("3", "1", true));
    EXPECT_EQ(value.from, 1);
    EXPECT_EQ(value.to, 3);
    DrawObj flat(f.graph.get(), 0, 0, 1, false, -1, 0, 0.75);
    ASSERT_TRUE(flat.setRange("2", "2", false));
    EXPECT_TRUE(flat.line);
    // The right axis has no series and so no scale: checking refuses it.
    DrawObj right(f.graph.get(), 1, 0, 1, false, -1, 0, 0.75);
    EXPECT_FALSE(right.setRange("1", "2", true));
    EXPECT_EQ(errorCode(), errBadLineShade);
    clearError();
}

// Each graph of the sheet draws its series in its entries' colours and styles.
TEST(PlotSheet, SeriesInTheirEntriesColours)
{
    GraphDC sheet;
    auto owned = std::make_unique<platform::RecordingDevice>(96);
    platform::RecordingDevice *device = owned.get();
    sheet.attachOwned(std::move(owned));
    sheet.setColour(1);
    auto graphs = makePlotSheetGraphs(sheet);
    ASSERT_EQ(graphs.size(), 8u);
    for (auto &graph : graphs) {
        device->clear();
        paintGraphOnDevice(*graph);
        const GrAttributes &a = graph->attributes();
        const auto uses = [&](DrawKind kind, Colour colour, bool brush) {
            return std::any_of(
                device->commands().begin(), device->commands().end(), [&](const DrawCommand &c) {
                    return c.kind == kind && (brush ? c.brush.colour : c.pen.colour) == colour;
                });
        };
        const int type = a.graphType;
        if (type == graphTypeBar) {
            EXPECT_TRUE(uses(DrawKind::rectangle, a.seriesEntry(0)->fillColour, true));
            EXPECT_TRUE(uses(DrawKind::rectangle, a.seriesEntry(1)->fillColour, true));
        } else if (type == graphTypePie) {
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(uses(DrawKind::polygon, a.seriesEntry(i)->fillColour, true)) << i;
        } else if (type == graphTypeXYLine) {
            // Y series 1 and 2 take the entries 0 and 1 (the X series has none).
            EXPECT_TRUE(uses(DrawKind::line, a.seriesEntry(0)->lineColour, false));
            EXPECT_TRUE(uses(DrawKind::line, a.seriesEntry(1)->lineColour, false));
        } else if (type == graphTypeScatterPairs) {
            // Symbols only: the pairs' colours on symbols, no connecting lines.
            for (int k = 0; k < 2; ++k) {
                EXPECT_TRUE(uses(DrawKind::ellipse, a.seriesEntry(k)->lineColour, false)) << k;
                EXPECT_FALSE(uses(DrawKind::line, a.seriesEntry(k)->lineColour, false)) << k;
            }
        } else {
            // Solid lines without symbols run as polylines, the others stroke by stroke.
            const Colour colour = a.seriesEntry(0)->lineColour;
            EXPECT_TRUE(uses(DrawKind::line, colour, false) ||
                        uses(DrawKind::polyline, colour, false))
                << type;
        }
        graph->device().detach();
    }
}

// The sheet as a picture against its reference, and pixel probes at the ticks
// of its first graph: plot (80, 20)-(320, 308), data 0.13-0.87, ticks at 308 -
// 36 k from x 75 to 79.
TEST(PlotSheet, PictureMatchesTheReference)
{
    platform::ScratchFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const std::string picture = folder.file("plots_96.png");
    std::string message;
    ASSERT_TRUE(renderSampleSheet("plots", picture, 96, message)) << message;
    platform::PictureImage image;
    ASSERT_TRUE(platform::readPngPicture(picture, image));
    ASSERT_EQ(image.width, 1300);
    ASSERT_EQ(image.height, 740);
    const auto dark = [&](int x, int y) {
        const Colour c = image.pixels[static_cast<std::size_t>(y) * image.width + x];
        return (c & 0xFF) < 96 && (c >> 8 & 0xFF) < 96 && (c >> 16 & 0xFF) < 96;
    };
    for (int k = 1; k < 8; ++k) {
        EXPECT_TRUE(dark(77, 308 - 36 * k)) << k;
        EXPECT_FALSE(dark(77, 308 - 36 * k + 18)) << k;
    }
    const std::string reference = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/plots_96.png";
    const std::string difference = folder.file("plots_96_difference.png");
    const double share = pictureDifferenceShare(picture, reference, difference, message);
    ASSERT_GE(share, 0) << message;
    EXPECT_LE(share, 0.005) << "see " << difference;
}

} // namespace
} // namespace zolvin
