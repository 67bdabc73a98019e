// graph_objects_test.cpp: text labels and legends laid out and drawn at 96 dots per inch, worked
// by hand from the fixed font table; the `objects` sheet on the recording device and as a picture.
#include "graph/graph.h"
#include "graph/object_sheet.h"
#include "graph/sample_sheets.h"

#include "numeric/matrix/vmatrix.h"
#include "platform/draw/cairo_device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using platform::RecordingDevice;

class NamedColumns final : public vmatrix {
public:
    explicit NamedColumns(std::vector<std::string> names) : names_(std::move(names)) {}
    int columnCount() const override { return static_cast<int>(names_.size()); }
    int rowCount() const override { return 1; }
    double *elementAddress(int, int) const override { return &value_; }
    vstring columnLabel(int column) const override { return vstring(names_[column]); }

private:
    std::vector<std::string> names_;
    mutable double value_ = 1;
};

// A 4 by 3 inch line graph of the named series at (1500, 7500), zoom 96 / 7200,
// drawing on a recording device of 96 dots per inch.
struct GraphOnRecorder {
    Graph graph{16, nullptr, nullptr};
    RecordingDevice *device = nullptr;

    explicit GraphOnRecorder(std::vector<std::string> names)
    {
        buildDefaultRecord();
        NamedColumns data(std::move(names));
        graph.fillFromData(data, {}, "", true);
        auto owned = std::make_unique<RecordingDevice>(96);
        device = owned.get();
        graph.device().attachOwned(std::move(owned));
        graph.device().setColour(1);
        graph.x = 1500;
        graph.y = 7500;
        graph.width = graph.frameWidth();
        graph.height = graph.frameHeight();
        graph.zoomX = graph.zoomY = 96.0 / 7200;
        graph.thinPenWidth = 1;
    }
    std::vector<DrawCommand> of(DrawKind kind) const
    {
        std::vector<DrawCommand> found;
        for (const DrawCommand &c : device->commands())
            if (c.kind == kind)
                found.push_back(c);
        return found;
    }
};

TEST(TextObjects, LinesAreCutAtLineEnds)
{
    EXPECT_EQ(GrTextObject::splitLines("a\r\nbb\r\nccc"),
              (std::vector<std::string_view>{"a", "bb", "ccc"}));
    EXPECT_EQ(GrTextObject::splitLines(""), (std::vector<std::string_view>{""}));
    EXPECT_EQ(GrTextObject::splitLines("a\r\n"), (std::vector<std::string_view>{"a", ""}));
    std::string many;
    for (int k = 1; k <= 25; ++k)
        many += "line " + std::to_string(k) + "\r\n";
    const auto lines = GrTextObject::splitLines(many);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[19], "line 20");
}

TEST(TextObjects, TwentyLinesAreLaidOutOfTwentyFive)
{
    GraphOnRecorder fixture({"A"});
    std::string many;
    for (int k = 1; k <= 25; ++k)
        many += "line " + std::to_string(k) + (k < 25 ? "\r\n" : "");
    GrTextObject *text = fixture.graph.addTextAt(vstring(many), 0, 0, 0, false, 8, 1);
    text->layout();
    // 20 lines of (1200 x 1.15 + 100) x zy device units each, back in 1/7200 inch: 29600.
    EXPECT_EQ(text->height, 29600);
    text->draw();
    EXPECT_EQ(fixture.of(DrawKind::text).size(), 20u);
}

// A boxed two-line title on the top side, worked from the font table (Arial,
// 2048 design units per em) at zoom z = 96 / 7200 (1/75 device unit per unit):
//  font: height 1200 x z = 16, em 16; line height = round(2288 x 16 / 2048) = 18
//        + round(67 x 16 / 2048) = 1: 19
//  advance A = (1200 x 1.15 + 100) x z = 19.733
//  "Sales" = 5123 units x 16 / 2048 = 40; "by year" = 6716 units: 52 = W
//  height = 2 A / z = 2960; width = 52 / z = 3900, remembered as fixed width -3900
//  box margins v = 1200 x 0.0625 + 300 = 375, h = 1200 x 0.25 + 300 = 600:
//  height 3710, width 5100
//  top side: t = min(-360 - 0.65 x 1200, -1440) = -1440; y = t - 3710 = -5150;
//  x = (28800 - 5100) / 2 = 11850
//  drawing: X = (1500 + 11850) z + 0.5 = 178, Y = (7500 - 5150) z + 0.5 = 31;
//  box (178, 31) - (178 + 68, 31 + 49 + 1); inside by (8, 5): (186, 36); the
//  first line moves down (A - 19) / 2 = 0; centred in F = 52: "Sales" at
//  186 + 6 = 192, "by year" at 186 and 36 + 19 = 55; the device puts text one
//  external leading (1) lower: y 37 and 56.
TEST(TextObjects, BoxedTitleOnTopWorkedByHand)
{
    GraphOnRecorder fixture({"A"});
    GrTextObject *title = fixture.graph.addTextObject("Sales\r\nby year", 0, true, 1);
    title->layout();
    EXPECT_EQ(title->fixedWidth, -3900);
    EXPECT_EQ(title->width, 5100);
    EXPECT_EQ(title->height, 3710);
    EXPECT_EQ(title->x, 11850);
    EXPECT_EQ(title->y, -5150);

    title->draw();
    EXPECT_EQ(title->fixedWidth, 3900);
    const auto boxes = fixture.of(DrawKind::rectangle);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect, (platform::Rect{178, 31, 246, 81}));
    const auto texts = fixture.of(DrawKind::text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "Sales");
    EXPECT_EQ(texts[0].points[0], (platform::Point{192, 37}));
    EXPECT_EQ(texts[1].text, "by year");
    EXPECT_EQ(texts[1].points[0], (platform::Point{186, 56}));
    EXPECT_EQ(texts[0].font.height, -16);
    EXPECT_EQ(texts[0].font.escapement, 0);
}

TEST(TextObjects, FixedWidthFitsLaterDevicesAndResetsOnChanges)
{
    GraphOnRecorder fixture({"A"});
    GrTextObject *text = fixture.graph.addTextAt("abc", 0, 0, 0, false, 8, 1);
    text->layout();
    text->draw();
    EXPECT_EQ(text->fixedWidth, text->width);
    const int fixed = text->fixedWidth;
    // At twice the zoom the text keeps its width in 1/7200 inch.
    fixture.graph.zoomX = fixture.graph.zoomY = 192.0 / 7200;
    text->layout();
    text->draw();
    EXPECT_EQ(text->width, fixed);
    text->fontChanged();
    EXPECT_EQ(text->fixedWidth, 0);
    text->fixedWidth = 5;
    text->movedByUser();
    EXPECT_EQ(text->fixedWidth, 0);
    EXPECT_EQ(text->user, 1);
}

// The legend of three series at position 0 (bottom centre), same font and zoom:
//  n = 3: sample length L = (1 + 0.3) x 2160 = 2808; G = 1350
//  g1 = 0.35 G z + 1 = 7, g2 = max(7, 0.7 G z) = 12, t = (0.35 G + L) z = 43
//  columns: a = 0, b = 3, a + b <= 3: 3 columns of 1 row
//  widths: "GDP" 4438 units: 35 / z = 2625; "CPI" 3414: 27 -> 2025; "M1" 2845: 22 -> 1650
//  row height R = (19 + 0.5) / z = 1462; height = R + 600 = 2062
//  width = (1350 + 2808) x 3 + 2625 + 2025 + 1650 = 18774
//  y = 1200 x 1.1 + 1800 + 21600 = 24720; x = (28800 - 18774) / 2 = 5013
//  drawing: X = (1500 + 5013) z = 86, Y = (7500 + 24720) z = 429; p = 4/3 device
//  units per point; margin P = 2 x (3p + 1) = 10; box (86, 429) - (86 + 250, 429 + 19 + 10)
//  row top 429 + 5 = 434; sample at y = 434 + 21 x 19 / 40 = 443 from 86 + 7 to 86 + 43
//  texts at 86 + 12 + L z = 135; next columns at 86 + (L + G + 2625) z = 176 and
//  176 + (L + G + 2025) z = 258, their texts at 225 and 307; text stands one
//  external leading (1) below the row top: y 435.
TEST(Legends, ThreeEntriesBelowTheFrameWorkedByHand)
{
    GraphOnRecorder fixture({"GDP", "CPI", "M1"});
    auto *legend =
        static_cast<Legend *>(fixture.graph.setChild(3, std::make_unique<Legend>(fixture.graph)));
    legend->layout();
    EXPECT_EQ(legend->sampleLength, 2808);
    EXPECT_EQ(legend->columns, 3);
    EXPECT_EQ(legend->rows, 1);
    EXPECT_EQ(legend->columnWidths[0], 2625);
    EXPECT_EQ(legend->columnWidths[1], 2025);
    EXPECT_EQ(legend->columnWidths[2], 1650);
    EXPECT_EQ(legend->height, 2062);
    EXPECT_EQ(legend->width, 18774);
    EXPECT_EQ(legend->x, 5013);
    EXPECT_EQ(legend->y, 24720);

    legend->draw();
    const auto boxes = fixture.of(DrawKind::rectangle);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rect, (platform::Rect{86, 429, 336, 458}));
    EXPECT_EQ(legend->height, 2175); // (19 + 10) / z
    const auto texts = fixture.of(DrawKind::text);
    ASSERT_EQ(texts.size(), 3u);
    const int textX[3] = {135, 225, 307};
    const char *names[3] = {"GDP", "CPI", "M1"};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(texts[k].text, names[k]);
        EXPECT_EQ(texts[k].points[0], (platform::Point{textX[k], 435})) << k;
        EXPECT_EQ(texts[k].font.height, -16);
    }
    // The first sample: a solid line of the first series' colour and width
    // (0.75 point: 1 unit), from g1 to t.
    const auto lines = fixture.of(DrawKind::line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].points[0], (platform::Point{93, 443}));
    EXPECT_EQ(lines[0].points[1], (platform::Point{129, 443}));
    EXPECT_EQ(lines[0].pen.colour, defaultSeriesColor(0));
    EXPECT_EQ(lines[0].pen.width, 1);
    // The position is written back in inches.
    EXPECT_STREQ(fixture.graph.attributes().legendSettings.legendXText, " 0.70");
    EXPECT_STREQ(fixture.graph.attributes().legendSettings.legendYText, " 3.43");
}

TEST(Legends, PositionsAtTheSidesAndTheRightScale)
{
    GraphOnRecorder fixture({"GDP", "CPI", "M1"});
    LegendPosition &place = fixture.graph.attributes().legendSettings;
    auto *legend =
        static_cast<Legend *>(fixture.graph.setChild(3, std::make_unique<Legend>(fixture.graph)));
    // A scale object of width 900 in slot 1 pushes a legend on the right.
    auto scale = std::make_unique<GraphObject>(&fixture.graph);
    scale->width = 900;
    fixture.graph.setChild(1, std::move(scale));
    // Bottom left and bottom right, one column of three rows.
    place.legendPosition = 1;
    legend->layout();
    EXPECT_EQ(legend->x, 0);
    place.legendPosition = 2;
    legend->layout();
    EXPECT_EQ(legend->x, 28800 - legend->width);
    // Right: past the frame by 2160 and the scale's 900; centred on the frame
    // by y = 0.35 R + (21600 - height) / 2 with R = 1462 and height 3 R + 600.
    place.legendPosition = 4;
    legend->columns = 1;
    legend->layout();
    EXPECT_EQ(legend->x, 28800 + 2160 + 900);
    EXPECT_EQ(legend->height, 4986);
    EXPECT_EQ(legend->y, 8818); // 511.7 + 8307
    place.legendPosition = 3;
    legend->layout();
    EXPECT_EQ(legend->x, -2160 - legend->width);
}

TEST(Legends, BarAndSymbolSamples)
{
    // Bars: a filled box per entry from (X + g1, row top + 1.8p) to (X + t, row top + 19 - p).
    GraphOnRecorder bars({"A", "B"});
    bars.graph.attributes().setGraphType(32);
    auto *legend =
        static_cast<Legend *>(bars.graph.setChild(3, std::make_unique<Legend>(bars.graph)));
    legend->layout();
    bars.device->clear();
    legend->draw();
    int filled = 0;
    for (const DrawCommand &c : bars.device->commands())
        if (c.kind == DrawKind::fillRect || c.kind == DrawKind::rectangle)
            filled +=
                c.brush.colour == defaultSeriesColor(0) || c.brush.colour == defaultSeriesColor(1);
    EXPECT_EQ(filled, 2);

    // A scatter: symbols only, no sample lines, one symbol per entry.
    GraphOnRecorder scatter({"X", "Flow", "Level"});
    scatter.graph.attributes().setGraphType(0x20001);
    scatter.graph.attributes().seriesEntry(0, true)->axisInUse = 2;
    scatter.graph.resetStylesForType();
    auto *points =
        static_cast<Legend *>(scatter.graph.setChild(3, std::make_unique<Legend>(scatter.graph)));
    points->layout();
    EXPECT_EQ(points->sampleLength, 1296); // no entry draws a line
    scatter.device->clear();
    points->draw();
    EXPECT_EQ(scatter.of(DrawKind::text).size(), 2u);
    for (const DrawCommand &c : scatter.of(DrawKind::line)) // symbol strokes only
        EXPECT_LT(std::abs(c.points[1].x - c.points[0].x), 10);
}

// Every text of the sheet, drawn once each on the recording device.
TEST(ObjectSheet, TextsOnTheRecordingDevice)
{
    buildDefaultRecord();
    GraphDC dc;
    auto owned = std::make_unique<RecordingDevice>(96);
    RecordingDevice *device = owned.get();
    dc.attachOwned(std::move(owned));
    dc.setColour(1);
    ASSERT_TRUE(drawSampleSheet("objects", dc));
    std::map<std::string, std::vector<DrawCommand>> texts;
    for (const DrawCommand &c : device->commands())
        if (c.kind == DrawKind::text)
            texts[c.text].push_back(c);
    for (const char *text : {"Sales", "by year", "GDP", "CPI", "M1", "North", "South", "East",
                             "West", "Billions", "Regions", "Flow", "Level"}) {
        ASSERT_EQ(texts[text].size(), 1u) << text;
        EXPECT_EQ(texts[text][0].textColour, 0u) << text;
    }
    // Positions worked by hand in the two tests above.
    EXPECT_EQ(texts["Sales"][0].points[0], (platform::Point{192, 37}));
    EXPECT_EQ(texts["by year"][0].points[0], (platform::Point{186, 56}));
    EXPECT_EQ(texts["GDP"][0].points[0], (platform::Point{135, 435}));
    EXPECT_EQ(texts["M1"][0].points[0], (platform::Point{307, 435}));
    // 10-point labels: em 13; the turned one runs upward.
    EXPECT_EQ(texts["Billions"][0].font.height, -13);
    EXPECT_EQ(texts["Billions"][0].font.escapement, 900);
    EXPECT_EQ(texts["Regions"][0].font.escapement, 0);
    // The tabbed note is drawn a piece at a time, 9 points (em 12), its
    // numbers at the same tab stop.
    for (const char *piece : {"Mean", "919.35", "S.D.", "169.23"})
        ASSERT_EQ(texts[piece].size(), 1u) << piece;
    EXPECT_EQ(texts["S.D."][0].font.height, -12);
    EXPECT_EQ(texts["919.35"][0].points[0].x, texts["169.23"][0].points[0].x);
    EXPECT_GT(texts["919.35"][0].points[0].x, texts["Mean"][0].points[0].x);
    // The X series of the scatter has no entry.
    EXPECT_EQ(texts.count("X"), 0u);
}

TEST(ObjectSheet, PictureMatchesTheReference)
{
    std::string message;
    const std::string picture = (std::filesystem::current_path() / "objects_96.png").string();
    ASSERT_TRUE(renderSampleSheet("objects", picture, 96, message)) << message;
    std::printf("picture: %s\n", picture.c_str());
    platform::PictureImage image;
    ASSERT_TRUE(platform::readPngPicture(picture, image));
    EXPECT_EQ(image.width, 760);
    EXPECT_EQ(image.height, 780);
    const std::string reference = std::string(ZOLVIN_SOURCE_DIR) + "/graph/testdata/objects_96.png";
    const std::string difference =
        (std::filesystem::current_path() / "objects_96_difference.png").string();
    const double share = pictureDifferenceShare(picture, reference, difference, message);
    ASSERT_GE(share, 0) << message;
    EXPECT_LE(share, 0.005) << "see " << picture << " and " << difference;
}

} // namespace
} // namespace zolvin
