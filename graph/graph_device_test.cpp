// graph_device_test.cpp: the graph device and the drawing styles over the recording device.
#include "graph/drawing_styles.h"
#include "graph/graph_device.h"
#include "platform/draw/cairo_device.h"
#include "platform/testing/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using platform::RecordingDevice;
using platform::rgb;

// The members are built in this order: device keeps the raw pointer before the constructor moves
// owned into dc. From then on owned is empty and device is the way to the recorder, valid as long
// as dc holds it. Declaring device before owned would read a pointer not yet made.
struct Fixture {
    std::unique_ptr<RecordingDevice> owned = std::make_unique<RecordingDevice>(96);
    RecordingDevice *device = owned.get();
    GraphDC dc;

    Fixture()
    {
        dc.attachOwned(std::move(owned));
        dc.setColour(1);
        // The font is selected on the device before measureFont is called, so the reference width
        // that tab steps use is that of this font. A height of -13 asks for an em of 13 units, the
        // 13 in the width sums of the text tests.
        platform::LogicalFont font;
        font.height = -13;
        font.setFaceName("Arial");
        device->selectFont(font);
        dc.measureFont();
    }
    // The commands are copied out in the order they were recorded, so index 0 is the earliest of
    // its kind and later drawing does not change a list already taken.
    std::vector<DrawCommand> of(DrawKind kind) const
    {
        std::vector<DrawCommand> found;
        for (const DrawCommand &c : device->commands())
            if (c.kind == kind)
                found.push_back(c);
        return found;
    }
};

TEST(GraphStyles, WidthTableAndSeriesColours)
{
    // The widths 0.625 and 0.63 lie on either side of a boundary: 0.625 still belongs to index 1
    // and the slightly wider line moves on to 2. The widths 50 and 0.25 try the far ends.
    EXPECT_EQ(lineWidthIndex(0.625), 1);
    EXPECT_EQ(lineWidthIndex(0.63), 2);
    EXPECT_EQ(lineWidthIndex(50), 14);
    EXPECT_EQ(lineWidthIndex(0.25), 0);
    EXPECT_EQ(lineWidthFromIndex(7), 3.0);
    EXPECT_EQ(defaultSeriesColor(13), rgb(0, 0, 255));
    EXPECT_EQ(defaultSeriesColor(16), rgb(0, 0, 0));
    EXPECT_EQ(defaultSeriesColor(-1), rgb(0, 0, 0));
    EXPECT_EQ(defaultSeriesColor(2), rgb(0, 127, 0));
    EXPECT_EQ(barStyleSeries(12), 2);
    // Shades from 0 up darken by 16 a step, so 15 gives 255 - 15 x 16 = 15. The negative ones fit
    // steps of 8: -2 gives 255 - 16 = 239, and -40 would fall below zero and ends at black.
    EXPECT_EQ(greyOfShade(0), rgb(255, 255, 255));
    EXPECT_EQ(greyOfShade(15), rgb(15, 15, 15));
    EXPECT_EQ(greyOfShade(-2), rgb(239, 239, 239));
    EXPECT_EQ(greyOfShade(-40), rgb(0, 0, 0));
}

TEST(GraphStyles, PensOnMetafilesTurnBlackIntoNearBlack)
{
    Fixture f;
    // The kind is set before the pens are made because a pen settles its colour from the device at
    // construction. With kind 1 pure black becomes (1, 1, 1) while red is kept; back at kind 0,
    // the same black stays black.
    f.dc.setKind(1);
    TGPen black(platform::PenStyle::solid, 1, rgb(0, 0, 0), &f.dc);
    TGPen red(platform::PenStyle::solid, 1, rgb(255, 0, 0), &f.dc);
    EXPECT_EQ(black.pen().colour, rgb(1, 1, 1));
    EXPECT_EQ(red.pen().colour, rgb(255, 0, 0));
    f.dc.setKind(0);
    TGPen screen(platform::PenStyle::solid, 1, rgb(0, 0, 0), &f.dc);
    EXPECT_EQ(screen.pen().colour, rgb(0, 0, 0));
}

// The figures of a 96-dot bare device and a 0.75-point line, worked by hand:
// p = 4/3, W = floor(0.75 p + 0.5) = 1, u = p/4 + 0.1 + min(2/3, 0.3) = 0.7333333,
// U = 0.5377777; short dash 14 U = 7.5, pattern 1 (14 U) 7, pattern 3 (109.5 U) 58,
// gap 2.5 p + 4.15 + min(2, 2) = 9.48; symbol half width (p 0.75 + 0.25)/2 + p + 1 = 2.96.
TEST(GraphStyles, DashBudgetsOfABareDevice)
{
    // Budgets are cut down to whole numbers, not rounded: 109.5 x 0.5377777 is 58.89 and gives 58,
    // and the gap of 9.48 gives 9. The last object has 0x80 in the place of the pattern, which
    // switches its line off and leaves the symbol.
    Fixture f;
    GraphLine one(f.dc, 0, 0.75, 1, 0x80);
    EXPECT_EQ(one.penWidth(), 1);
    EXPECT_FLOAT_EQ(one.dashUnit(), 0.73333333f);
    EXPECT_EQ(one.dashBudget(), 7);
    EXPECT_EQ(one.gapBudget(), 9);
    EXPECT_EQ(one.shortDashBudget(), 7);
    EXPECT_FALSE(one.solid());
    GraphLine three(f.dc, 0, 0.75, 3, 0x80);
    EXPECT_EQ(three.dashBudget(), 58);
    GraphLine symbol(f.dc, 0, 0.75, 0x80, 3);
    EXPECT_EQ(symbol.symbol().halfWidth(), 2);
    EXPECT_FALSE(symbol.lineOn());
    EXPECT_TRUE(symbol.symbolOn());
}

// The device lines a patterned segment leaves, as (start, end) pairs.
std::vector<std::pair<platform::Point, platform::Point>> dashesOf(int fromX, int toX)
{
    // The segment is level, at y = 20, so a dash is told by its x values alone. The points are
    // copied into the result before the fixture and its recorder go out of scope.
    Fixture f;
    GraphLine line(f.dc, 0, 0.75, 1, 0x80);
    line.moveTo(fromX, 20);
    line.lineTo(toX, 20);
    std::vector<std::pair<platform::Point, platform::Point>> dashes;
    for (const DrawCommand &c : f.of(DrawKind::line))
        dashes.push_back({c.points[0], c.points[1]});
    return dashes;
}

// Dashes are compared by their distance from the starting point, so a line drawn leftwards must
// mirror the one drawn rightwards: a first dash from 10 to 12 has its partner from 110 to 108.
TEST(GraphStyles, PatternedSegmentsAreDashedAlikeBothWays)
{
    const auto forward = dashesOf(10, 110);
    const auto backward = dashesOf(110, 10);
    // The size checks come first because a loop over no dashes would pass without comparing
    // anything, and forward[0] is read after it.
    ASSERT_GT(forward.size(), 3u);
    ASSERT_EQ(forward.size(), backward.size());
    for (std::size_t k = 0; k < forward.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(forward[k].first.x - 10, 110 - backward[k].first.x);
        EXPECT_EQ(forward[k].second.x - 10, 110 - backward[k].second.x);
    }
    // The first dash: pen down from 10 until (x - 10 + 1)^2 + 1 exceeds 7, at x = 12.
    EXPECT_EQ(forward[0].first.x, 10);
    EXPECT_EQ(forward[0].second.x, 12);
}

// The dashes a dotted red line leaves from (fromX, fromY) to (toX, toY), drawn on the recording
// device, and the same line in a PNG picture at path.
std::vector<std::pair<platform::Point, platform::Point>>
dottedLinePicture(const std::string &path, platform::Point from, platform::Point to)
{
    // The line is drawn twice with the same arguments at 96 dots, first on the recorder to learn
    // where the dashes lie, then into the picture. The caller can therefore look for each recorded
    // dash at the same coordinates in the PNG.
    std::vector<std::pair<platform::Point, platform::Point>> dashes;
    {
        Fixture f;
        GraphLine line(f.dc, rgb(255, 0, 0), 0.75, 1, 0x80);
        line.moveTo(from.x, from.y);
        line.lineTo(to.x, to.y);
        for (const DrawCommand &c : f.of(DrawKind::line))
            dashes.push_back({c.points[0], c.points[1]});
    }
    // The picture measures 120 by 220, enough for the end points used, which reach x = 110 and y =
    // 210. A picture that cannot be made or finished gives an empty list, which the caller's check
    // for more than ten dashes turns into a failure.
    auto picture = platform::CairoDevice::create(platform::PictureFormat::png, path, 120, 220, 96);
    if (!picture)
        return {};
    GraphDC dc;
    dc.attach(picture.get());
    dc.setColour(1);
    {
        // The inner block ends the line's life before dc is detached, and the device is detached
        // before the picture is finished. The picture stays owned by its unique_ptr; dc only
        // borrows it.
        GraphLine line(dc, rgb(255, 0, 0), 0.75, 1, 0x80);
        line.moveTo(from.x, from.y);
        line.lineTo(to.x, to.y);
    }
    dc.detach();
    if (!picture->finish())
        return {};
    return dashes;
}

// A dotted line keeps its dots in the picture whatever its slope: every dash of the pattern
// leaves at least one red pixel between its ends. Slanted dashes two or three units long were
// lost when the thin stroke was sampled at pixel centres (the bands of a steep impulse response).
TEST(GraphStyles, DottedLinesKeepTheirDotsInPicturesAtEverySlope)
{
    platform::ScratchFolder folder;
    const platform::Point ends[][2] = {
        {{10, 10}, {110, 10}},  // level
        {{10, 10}, {30, 210}},  // steep
        {{10, 10}, {110, 210}}, // slope 2
        {{10, 10}, {110, 110}}, // diagonal
        {{100, 10}, {60, 210}}, // steep, leaning back
    };
    int shape = 0;
    for (const auto &end : ends) {
        SCOPED_TRACE(shape);
        // The number goes up inside the file name, after the trace has taken it, so every slope
        // writes a file of its own, from dots0.png to dots4.png.
        const std::string path = folder.file("dots" + std::to_string(shape++) + ".png");
        const auto dashes = dottedLinePicture(path, end[0], end[1]);
        ASSERT_GT(dashes.size(), 10u);
        platform::PictureImage image;
        ASSERT_TRUE(platform::readPngPicture(path, image));
        // Points outside the picture count as not red, which keeps the row-by-row index y * width
        // + x within the pixels. The match is exact, so a pixel blended with the background does
        // not count as a dot.
        const auto red = [&image](int x, int y) {
            if (x < 0 || y < 0 || x >= image.width || y >= image.height)
                return false;
            const Colour c = image.pixels[static_cast<std::size_t>(y * image.width + x)];
            return c == rgb(255, 0, 0);
        };
        int shown = 0;
        for (const auto &[a, b] : dashes) {
            bool any = false;
            // The whole box between the two ends is searched, since a slanted dash may colour
            // pixels beside its exact path. The ends are put in order with min and max because the
            // line leaning back runs from x = 100 down to 60.
            for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x) && !any; ++x)
                for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y) && !any; ++y)
                    any = red(x, y);
            shown += any ? 1 : 0;
        }
        EXPECT_EQ(shown, static_cast<int>(dashes.size()));
    }
}

TEST(GraphStyles, SeriesEntriesFollowColourAndForcing)
{
    // The last two fields are what is expected. Without colour the line is black and keeps its
    // pattern unless solidAlways is set; with colour it is red and turns solid unless
    // patternAlways is set. Pattern 0 is solid even when patterns are forced, as the last row
    // shows.
    struct Case {
        bool colourInUse;
        bool solidAlways;
        bool patternAlways;
        int pattern;
        bool solid;
        Colour colour;
    } cases[] = {
        {false, false, false, 0, true, rgb(0, 0, 0)},
        {false, false, false, 3, false, rgb(0, 0, 0)},
        {true, false, false, 3, true, rgb(255, 0, 0)},
        {true, false, true, 3, false, rgb(255, 0, 0)},
        {false, true, false, 3, true, rgb(0, 0, 0)},
        {true, false, true, 0, true, rgb(255, 0, 0)},
    };
    for (const Case &c : cases) {
        Fixture f;
        StyleScale scale;
        scale.colourInUse = c.colourInUse;
        scale.solidAlways = c.solidAlways;
        scale.patternAlways = c.patternAlways;
        SeriesStyle entry;
        entry.lineColour = rgb(255, 0, 0);
        entry.lineByte = static_cast<std::uint8_t>(c.pattern);
        GraphLine line(f.dc, scale, entry, false);
        EXPECT_EQ(line.solid(), c.solid) << c.pattern << c.colourInUse;
        EXPECT_EQ(line.colour(), c.colour) << c.pattern << c.colourInUse;
    }
}

TEST(GraphStyles, HollowSymbolsFillWhite)
{
    // Kinds 6 and 7 are drawn as rectangles, 9 and 11 as polygons. Each leaves two shapes, and the
    // second carries the fill: the line's red for kind 6, white for the others, with a red outline
    // in each case. Afterwards the device must have its hollow brush back.
    for (int kind : {6, 7, 9, 11}) {
        Fixture f;
        GraphLine line(f.dc, rgb(255, 0, 0), 0.75, 0x80, static_cast<std::uint8_t>(kind));
        line.drawSymbolAt(50, 50);
        std::vector<DrawCommand> shapes = f.of(kind <= 7 ? DrawKind::rectangle : DrawKind::polygon);
        ASSERT_EQ(shapes.size(), 2u) << kind;
        const Colour expected = kind == 6 ? rgb(255, 0, 0) : rgb(255, 255, 255);
        EXPECT_EQ(shapes[1].brush.colour, expected) << kind;
        EXPECT_EQ(shapes[1].pen.colour, rgb(255, 0, 0)) << kind;
        EXPECT_EQ(f.device->brush().style, platform::BrushStyle::hollow) << kind;
    }
}

TEST(GraphStyles, BarsTakeGreysAndHatches)
{
    Fixture f;
    GraphBar bar(f.dc);
    // With the last argument false the red is ignored and shade 3 gives the grey 255 - 3 x 16 =
    // 207. Hatch 9 adds a second brush of horizontal lines in near-black.
    bar.set(rgb(255, 0, 0), 3, 9, false);
    EXPECT_EQ(bar.solidBrush().colour, rgb(207, 207, 207));
    ASSERT_TRUE(bar.hatched());
    EXPECT_EQ(bar.hatchBrush().hatch, platform::HatchStyle::horizontal);
    EXPECT_EQ(bar.hatchBrush().colour, rgb(16, 16, 16));
    // A hatched bar is filled twice over the same area: first the opaque grey, then the hatch with
    // a transparent background, so that the grey stays visible between the hatch lines.
    bar.fill(0, 0, 10, 10);
    const auto rectangles = f.of(DrawKind::rectangle);
    ASSERT_EQ(rectangles.size(), 2u);
    EXPECT_EQ(rectangles[0].backgroundMode, platform::BackgroundMode::opaque);
    EXPECT_EQ(rectangles[1].backgroundMode, platform::BackgroundMode::transparent);
    bar.set(rgb(255, 0, 0), 3, -1, true);
    EXPECT_FALSE(bar.hatched());
    EXPECT_EQ(bar.solidBrush().colour, rgb(255, 0, 0));
    bar.set(0, 0, 7, true);
    EXPECT_FALSE(bar.hatched());
}

TEST(GraphDevice, TextIsAlignedTabbedAndMeasured)
{
    Fixture f;
    // Empty text must measure 0 and leave no command at all, so this is checked before anything
    // else is drawn.
    EXPECT_EQ(f.dc.textWidth(""), 0);
    EXPECT_EQ(f.dc.drawText(0, 0, "", 0, 0), 0);
    EXPECT_TRUE(f.device->commands().empty());
    // "0" at an em of 13: 1139 x 13 / 2048 = 7.2 -> 7.
    EXPECT_EQ(f.dc.referenceCharWidth(), 7);
    // The width of the whole string is rounded once, not summed from rounded characters: three
    // times 7 would be 21, the string measures 22.
    EXPECT_EQ(f.dc.textWidth("000"), 22); // 3417 x 13 / 2048 = 21.7
    // Alignment 2 centres: the 11-unit "0f" (1708 x 13 / 2048 = 10.8) sits at x - 5.
    ASSERT_EQ(f.dc.textWidth("0f"), 11);
    f.dc.drawAlignedText("0f", 100, 10, 2);
    // Alignment 1 puts the right edge at x: 100 - 11 = 89. The y given is not the y drawn, as the
    // text moves down by the external leading.
    f.dc.drawAlignedText("0f", 100, 30, 1);
    const auto texts = f.of(DrawKind::text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].points[0].x, 95);
    EXPECT_EQ(texts[1].points[0].x, 89);
    EXPECT_EQ(texts[0].points[0].y, 10 + f.dc.externalLeading());
    // Tab steps of 0 or 1 characters are one "0" wide.
    EXPECT_EQ(f.dc.tabbedTextWidth("0\t0", 0), 7 + 7);
    EXPECT_EQ(f.dc.tabbedTextWidth("0\t0", 1), 7 + 7);
    // A tab step is a multiple of the reference width and not the measured width of that many
    // zeros: 3 x 7 = 21, where "000" itself would be 22.
    EXPECT_EQ(f.dc.tabbedTextWidth("0\t0", 3), 21 + 7);
}

TEST(GraphDevice, PiecesThatMissTheirCellAreFittedWhenWide)
{
    // A negative extra per tab shrinks the cell: an 11-unit piece is fitted,
    // drawn one character at a time; a 10-unit one is drawn whole.
    for (const auto &[piece, fitted] : {std::pair{"0f", true}, std::pair{"0i", false}}) {
        Fixture f;
        const std::string text = std::string(piece) + "\t0";
        const int width = f.dc.textWidth(piece);
        ASSERT_EQ(width, fitted ? 11 : 10) << piece;
        f.dc.drawTabbedText(0, 0, text, 0, true, 0, -10);
        const auto texts = f.of(DrawKind::text);
        // A fitted piece leaves one text for each of its two characters plus one for the "0" after
        // the tab, three in all; a piece drawn whole leaves two.
        EXPECT_EQ(texts.size(), fitted ? std::string(piece).size() + 1 : 2u) << piece;
    }
}

TEST(GraphDevice, FittedTextIsPlainOnScreenAtFactorOneAndSpreadOnPrintersWithKerning)
{
    Fixture f;
    EXPECT_EQ(f.dc.drawFittedText(0, 0, "Fitted text", 0, 0, 1.0), f.dc.textWidth("Fitted text"));
    EXPECT_EQ(f.of(DrawKind::text).size(), 1u);
    Fixture printer;
    printer.dc.setKind(1);
    printer.dc.setKerning(true);
    printer.dc.drawFittedText(0, 0, "Fitted text", 0, 0, 1.0);
    EXPECT_EQ(printer.of(DrawKind::text).size(), 11u);
    Fixture wider;
    const int target = wider.dc.drawFittedText(0, 0, "Fitted text", 0, 0, 1.2);
    const int width = wider.dc.textWidth("Fitted text");
    // The wanted width is cut to a whole number: 1.2 x 57 = 68.4 gives 68. The function returns
    // this target.
    EXPECT_EQ(target, static_cast<int>(1.2 * width));
    // 57 units wide, 68 wanted: d = 11 over 10 gaps gives every gap 1 unit,
    // and the 1 left goes to the space (at most half a space less 1 = 1).
    ASSERT_EQ(width, 57);
    ASSERT_EQ(target, 68);
    const auto texts = wider.of(DrawKind::text);
    ASSERT_EQ(texts.size(), 11u);
    // The characters' own widths 8+3+4+4+7+7+4+4+7+7 = 55, plus the 11 units.
    EXPECT_EQ(texts.back().points[0].x, 66);
    // The space is 4 units wide and gets its gap of 1 plus the 1 left over, so the next character
    // starts 6 further on. An ordinary gap, here after the "i" of width 3, gets just the 1.
    EXPECT_EQ(texts[7].points[0].x - texts[6].points[0].x, 4 + 2);
    EXPECT_EQ(texts[2].points[0].x - texts[1].points[0].x, 3 + 1);
}

TEST(GraphDevice, FittedTextDrawsAMultiByteCharacterWhole)
{
    // "\u00b1" is two bytes in UTF-8: drawn one character at a time it is one text of both.
    Fixture printer;
    printer.dc.setKind(1);
    printer.dc.setKerning(true);
    const std::string text = "a \u00b1 2";
    printer.dc.drawFittedText(0, 0, text, 0, 0, 1.0);
    const auto texts = printer.of(DrawKind::text);
    // The string has six bytes but five characters, so a split by bytes would give six texts and
    // break the sign in two.
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[2].text, "\u00b1");
    EXPECT_EQ(texts[4].text, "2");
    EXPECT_EQ(texts[3].points[0].x - texts[2].points[0].x, printer.dc.textWidth("\u00b1"));
}

TEST(GraphDevice, ReplayGivesTheRecordedValuesInOrder)
{
    Fixture f;
    f.dc.startRecording();
    const int a = f.dc.textWidth("Axis");
    f.dc.measureFont();
    const int b = f.dc.textWidth("Legend text");
    const int dpi = f.dc.logPixelsX();
    // The record counts values, not calls: four calls leave eight values, since measuring the font
    // stores several at once.
    EXPECT_EQ(f.dc.recordedCount(), 8u);
    // Another font: a replay still answers what was recorded.
    platform::LogicalFont big;
    big.height = -40;
    f.device->selectFont(big);
    f.dc.startReplay();
    EXPECT_EQ(f.dc.textWidth("Axis"), a);
    f.dc.measureFont();
    EXPECT_EQ(f.dc.referenceCharWidth(), 7);
    EXPECT_EQ(f.dc.textWidth("Legend text"), b);
    EXPECT_EQ(f.dc.logPixelsX(), dpi);
    EXPECT_FALSE(f.dc.replayMismatched());
    // A ninth value was never recorded, so asking for one answers 0 and raises the mismatch flag,
    // which stayed down while the calls followed the recorded order.
    EXPECT_EQ(f.dc.textWidth("more"), 0);
    EXPECT_TRUE(f.dc.replayMismatched());
}

TEST(GraphDevice, TheRecordHoldsMoreThanSixteenBitsOfValues)
{
    Fixture f;
    f.dc.startRecording();
    // The count of 70000 is beyond 65535, the most that sixteen bits can number. Widths 14 and 7
    // take turns, and the replay asks for another text, "x", to show that answers go by position
    // and not by the text.
    for (int k = 0; k < 70000; ++k)
        f.dc.textWidth(k % 2 ? "0" : "00");
    f.dc.startReplay();
    for (int k = 0; k < 70000; ++k)
        ASSERT_EQ(f.dc.textWidth("x"), k % 2 ? 7 : 14) << k;
    EXPECT_FALSE(f.dc.replayMismatched());
}

TEST(GraphDevice, ClipsCoverTheirLastRowAndColumnExceptOnWindowsMetafiles)
{
    Fixture f;
    // The clip is given by its last column and row, 99 and 49, while the recorded rectangle ends
    // one past them, at 100 and 50. For kind 2 no clip reaches the device, so the second fill is
    // recorded as unclipped.
    f.dc.setClipRect(0, 0, 99, 49);
    f.device->fillRect({0, 0, 10, 10}, platform::solidBrush(0));
    f.dc.setKind(2);
    f.dc.clearClip();
    f.dc.setClipRect(0, 0, 9, 9);
    f.device->fillRect({0, 0, 10, 10}, platform::solidBrush(0));
    const auto fills = f.of(DrawKind::fillRect);
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_TRUE(fills[0].clipped);
    EXPECT_EQ(fills[0].clip, (platform::Rect{0, 0, 100, 50}));
    EXPECT_FALSE(fills[1].clipped);
}

TEST(GraphDevice, FillAroundPaintsFourBandsThenTheInsideWhite)
{
    Fixture f;
    f.dc.setDrawingRect({0, 0, 100, 80});
    const platform::Rect inner{10, 20, 90, 70};
    f.dc.fillAround(platform::solidBrush(rgb(1, 2, 3)), &inner);
    const auto fills = f.of(DrawKind::fillRect);
    ASSERT_EQ(fills.size(), 5u);
    // The left and right bands take the full height, and the top and bottom ones run only from 10
    // to 90 between them, so the four meet without overlapping at the corners.
    EXPECT_EQ(fills[0].rect, (platform::Rect{0, 0, 10, 80}));
    EXPECT_EQ(fills[1].rect, (platform::Rect{90, 0, 100, 80}));
    EXPECT_EQ(fills[2].rect, (platform::Rect{10, 0, 90, 20}));
    EXPECT_EQ(fills[3].rect, (platform::Rect{10, 70, 90, 80}));
    EXPECT_EQ(fills[4].brush.colour, rgb(255, 255, 255));
    // With output disabled the call must add nothing, so the count stays at the five fills from
    // before.
    f.dc.setOutputEnabled(false);
    f.dc.fillAround(platform::solidBrush(0));
    EXPECT_EQ(f.of(DrawKind::fillRect).size(), 5u);
}

} // namespace
} // namespace zolvin
