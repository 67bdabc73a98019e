// attribute_combos_test.cpp: the pictures of the style combos and series lists on the recording
// device, and the colour choice through the scripted colour dialog.
#include "graph/attribute_combos.h"

#include "graph/drawing_styles.h"
#include "platform/draw/device_context.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zolvin {
namespace {

using platform::DrawCommand;
using platform::DrawKind;
using platform::RecordingDevice;
using platform::rgb;

// Checks the drawing of the style combos and series lists, and what a colour choice does. The
// picture tests build a control, draw one item on a recording device of 96 pixels per inch, then
// sort the recorded commands by kind and compare positions, pens and brushes. Controls read their
// data through pointers to a series entry, an attribute record or a selected index, so those
// locals are declared before the controls that use them. The last test queues answers in a dialog
// script shared by the whole program, and clears it before and after use.
const Rect itemRect{10, 20, 200, 38};

// Copies the matching commands and keeps them in drawing order. The tests rely on that order: with
// the background drawn first, index 1 among the rectangles is the first shape of the picture
// itself.
std::vector<DrawCommand> ofKind(const RecordingDevice &device, DrawKind kind)
{
    std::vector<DrawCommand> found;
    for (const DrawCommand &c : device.commands())
        if (c.kind == kind)
            found.push_back(c);
    return found;
}

// The lines drawn with their left end within [from, to].
std::vector<DrawCommand> linesWithin(const RecordingDevice &device, int from, int to)
{
    std::vector<DrawCommand> found;
    // The test looks at the starting point alone, so a piece that starts inside the window counts
    // even when it runs on past the end, and one that starts before it does not.
    for (const DrawCommand &c : ofKind(device, DrawKind::line))
        if (c.points[0].x >= from && c.points[0].x <= to)
            found.push_back(c);
    return found;
}

// Symbols of kind 0 are circles: ellipses centred within [from, to].
int circlesWithin(const RecordingDevice &device, int from, int to)
{
    return static_cast<int>(std::ranges::count_if(device.commands(), [&](const DrawCommand &c) {
        // The centre is found by integer division, which can drop half a pixel; the window is
        // therefore widened by one pixel on both sides in the next test.
        const int centre = (c.rect.left + c.rect.right) / 2;
        return c.kind == DrawKind::ellipse && centre >= from - 1 && centre <= to + 1;
    }));
}

TEST(AttributeCombos, BackgroundAndItemPictures)
{
    GrSeriesAttr entry(0);
    entry.lineColour = rgb(255, 0, 0);
    // The combos are given the address of this pointer, not the entry's, so they reach the entry
    // through two steps and follow the pointer if it is later set to another series.
    GrSeriesAttr *current = &entry;
    const int left = itemRect.left, top = itemRect.top, bottom = itemRect.bottom;

    {
        // Selected items are light grey, the others white, one rectangle
        // from top + 1 to bottom + 3 under a null pen.
        LPatCombo combo(nullptr, 2002);
        // Eleven items are the ten patterns and "None". The item height of 14 differs from the 18
        // of itemRect on purpose of no check here: drawItem works from the rectangle it is handed.
        combo.fill(11, 14);
        for (bool selected : {true, false}) {
            RecordingDevice device(96);
            combo.drawItem(device, 0, selected, itemRect);
            const DrawCommand &background = device.commands().front();
            EXPECT_EQ(background.kind, DrawKind::rectangle);
            // For itemRect this is {10, 21, 200, 41}; the extra 3 at the bottom is the overhang
            // that the style combos return from backgroundOverhang.
            EXPECT_EQ(background.rect, (Rect{left, top + 1, itemRect.right, bottom + 3}));
            EXPECT_EQ(background.pen.style, platform::PenStyle::none);
            EXPECT_EQ(background.brush.colour, selected ? rgb(224, 224, 224) : rgb(255, 255, 255));
        }
    }
    {
        // A solid pattern is one black 0.75-point line to x = 500 at top + 8;
        // a dashed one breaks into pieces on the same row; item 10 is "None".
        LPatCombo combo(nullptr, 2002);
        combo.fill(11, 14);
        RecordingDevice solid(96);
        combo.drawItem(solid, 0, false, itemRect);
        const auto lines = ofKind(solid, DrawKind::line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].points[0], (platform::Point{left + 1, top + 8}));
        // The end at 500 lies far past the item's right edge of 200, so the recorded line is not
        // cut to the item.
        EXPECT_EQ(lines[0].points[1], (platform::Point{500, top + 8}));
        EXPECT_EQ(lines[0].pen.colour, rgb(0, 0, 0));
        // 0.75 points at 96 pixels per inch are 0.75 x 96 / 72 = 1 pixel.
        EXPECT_EQ(lines[0].pen.width, 1);
        RecordingDevice dashed(96);
        combo.drawItem(dashed, 3, false, itemRect);
        const auto dashes = ofKind(dashed, DrawKind::line);
        // The count shows that the pattern was drawn as separate pieces; a solid line would give
        // exactly one command, as above.
        EXPECT_GT(dashes.size(), 5u);
        for (const DrawCommand &c : dashes)
            EXPECT_EQ(c.points[0].y, top + 8);
        RecordingDevice none(96);
        combo.drawItem(none, 10, false, itemRect);
        const auto texts = ofKind(none, DrawKind::text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "None");
        EXPECT_EQ(texts[0].points[0], (platform::Point{left + 2, top + 1}));
        EXPECT_TRUE(ofKind(none, DrawKind::line).empty());
    }
    {
        // The colour bar reaches left + 66 and bottom + 2 in the series' line
        // colour (the fill colour on the bars' combo).
        entry.fillColour = rgb(0, 128, 0);
        for (bool fill : {false, true}) {
            LColorCombo combo(nullptr, 2004, &current, fill);
            combo.fill(1, 18);
            RecordingDevice device(96);
            combo.drawItem(device, 0, false, itemRect);
            const auto bars = ofKind(device, DrawKind::rectangle);
            // Two rectangles are the background and the bar. Checking the count first keeps the
            // access to bars[1] inside the vector.
            ASSERT_EQ(bars.size(), 2u);
            EXPECT_EQ(bars[1].rect, (Rect{left + 4, top + 2, left + 66, bottom + 2}));
            EXPECT_EQ(bars[1].brush.colour, fill ? rgb(0, 128, 0) : rgb(255, 0, 0));
        }
    }
    {
        // Grey shades as the bars draw them, negated on demand; hatches over grey 2.
        LGrayShadeCombo shades(nullptr, 2002);
        LGrayShadeCombo negated(nullptr, 2002, true);
        LHatchCombo hatches(nullptr, 2003, &current);
        // One device for each control keeps the commands apart, so index 1 is that control's own
        // bar.
        RecordingDevice a(96), b(96), c(96);
        // These combos were never filled: the picture depends on the item number passed in, not on
        // items having been inserted.
        shades.drawItem(a, 5, false, itemRect);
        negated.drawItem(b, 5, false, itemRect);
        hatches.drawItem(c, 3, false, itemRect);
        // This bar ends at the item's bottom, two pixels higher than the bar of the colour combo,
        // which reaches bottom + 2.
        const Rect bar{left + 4, top + 2, left + 66, bottom};
        EXPECT_EQ(ofKind(a, DrawKind::rectangle)[1].rect, bar);
        EXPECT_EQ(ofKind(a, DrawKind::rectangle)[1].brush.colour, greyOfShade(5));
        EXPECT_EQ(ofKind(b, DrawKind::rectangle)[1].brush.colour, greyOfShade(-5));
        const auto hatched = ofKind(c, DrawKind::rectangle);
        ASSERT_EQ(hatched.size(), 3u); // background, grey, hatch
        EXPECT_EQ(hatched[1].brush.colour, greyOfShade(2));
        EXPECT_EQ(hatched[2].brush.hatch, platform::HatchStyle::forwardDiagonal);
    }
    {
        // Width 4 is "1.5 pt": its label at left + 1, its line from left + 35 at mid.
        LWidthCombo combo(nullptr, 2005);
        RecordingDevice device(96);
        combo.drawItem(device, 4, false, itemRect);
        const auto texts = ofKind(device, DrawKind::text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "1.5 pt");
        EXPECT_EQ(texts[0].points[0], (platform::Point{left + 1, top + 2}));
        const auto lines = ofKind(device, DrawKind::line);
        ASSERT_EQ(lines.size(), 1u);
        // The middle is (20 + 38) / 2 = 29, and the line starts at x = 45, clear of the label that
        // starts at x = 11.
        EXPECT_EQ(lines[0].points[0], (platform::Point{left + 35, (top + bottom) / 2}));
        EXPECT_EQ(lines[0].points[1].x, 500);
        EXPECT_EQ(lines[0].pen.width, 2); // 1.5 points at 96 per inch
    }
    {
        // Circles twice in the series' colour (at left + 9 and + 42) and twice
        // in black (at left + 24 and + 57), with a line piece in each colour.
        LSymbolCombo combo(nullptr, 2003, &current);
        RecordingDevice device(96);
        combo.drawItem(device, 0, false, itemRect);
        std::vector<std::pair<int, Colour>> circles;
        for (const DrawCommand &c : ofKind(device, DrawKind::ellipse))
            circles.emplace_back((c.rect.left + c.rect.right) / 2, c.pen.colour);
        // Pairs sort by centre first, so the comparison below goes from left to right whatever
        // order the circles were drawn in.
        std::ranges::sort(circles);
        ASSERT_EQ(circles.size(), 4u);
        const std::vector<std::pair<int, Colour>> expected = {{left + 9, rgb(255, 0, 0)},
                                                              {left + 24, 0},
                                                              {left + 42, rgb(255, 0, 0)},
                                                              {left + 57, 0}};
        for (std::size_t i = 0; i < 4; ++i) {
            // A circle's centre comes from whole-number edges and may be half a pixel out, hence
            // the tolerance of 1; the colours must match exactly.
            EXPECT_NEAR(circles[i].first, expected[i].first, 1) << i;
            EXPECT_EQ(circles[i].second, expected[i].second) << i;
        }
        const auto lines = ofKind(device, DrawKind::line);
        ASSERT_EQ(lines.size(), 2u);
        // Unlike the circles, the lines are not sorted, so this also fixes the drawing order: the
        // coloured piece at x = 43 comes before the black one at x = 60.
        EXPECT_EQ(lines[0].points[0].x, left + 33);
        EXPECT_EQ(lines[0].pen.colour, rgb(255, 0, 0));
        EXPECT_EQ(lines[1].points[0].x, left + 50);
        EXPECT_EQ(lines[1].pen.colour, 0u);
    }
}

// One row of the table: the bytes and radios put into a series, and what its coloured and black
// samples must then show. In these cases the high bit, 0x80, switches a part off: lineByte 0x83 is
// pattern 3 without a line, and symbolByte 0x80 means no symbols.
struct LineRowCase {
    const char *name;
    std::uint8_t lineByte;
    std::uint8_t symbolByte;
    int solidAlways, patternAlways;
    bool colourLine, colourDashed, blackLine, blackDashed;
    int circles; // in each sample
};

TEST(AttributeCombos, LineRowsShowLinesSymbolsAndTheForcedPatterns)
{
    // Pattern 3 with or without a line, circles or none, and the two forcing radios.
    const LineRowCase cases[] = {
        {"auto", 3, 0x80, 0, 0, true, false, true, true, 0},
        {"pattern always", 3, 0x80, 0, 1, true, true, true, true, 0},
        {"solid always", 3, 0x80, 1, 0, true, false, true, false, 0},
        {"symbols only", 0x83, 0, 0, 0, false, false, false, false, 3},
        {"line and symbols", 3, 0, 0, 0, true, false, true, true, 3},
    };
    // Without a forcing radio the coloured sample is solid and the black one carries the pattern,
    // as colour already tells the series apart. patternAlways breaks up the coloured line too, and
    // solidAlways makes the black one whole.
    for (const LineRowCase &c : cases) {
        GrAttributes record;
        record.growSeriesEntries(2);
        GrSeriesAttr &e = *record.seriesEntry(0, false);
        e.lineColour = rgb(255, 0, 0);
        e.lineByte = c.lineByte;
        e.symbolByte = c.symbolByte;
        record.solidAlways = static_cast<std::uint8_t>(c.solidAlways);
        record.patternAlways = static_cast<std::uint8_t>(c.patternAlways);
        // Starts at a value that is no row, so the check for 0 proves that drawing the selected
        // row wrote it.
        int selected = -1;
        LineDisplayList list(nullptr, 2001, &record, &selected);
        list.fill(2, 24);
        const Rect row{0, 0, 300, 24};
        RecordingDevice device(96);
        list.drawItem(device, 0, true, row);
        EXPECT_EQ(selected, 0) << c.name;
        // The coloured sample starts in 22 to 78 and the black one 65 pixels further right, in 87
        // to 143. The windows for the circles below are shifted by the same 65.
        const auto colour = linesWithin(device, 22, 78);
        const auto black = linesWithin(device, 87, 143);
        EXPECT_EQ(!colour.empty(), c.colourLine) << c.name;
        // More than one line command in a window means the pattern was cut into pieces; a solid
        // sample is a single command.
        EXPECT_EQ(colour.size() > 1, c.colourDashed) << c.name;
        EXPECT_EQ(!black.empty(), c.blackLine) << c.name;
        EXPECT_EQ(black.size() > 1, c.blackDashed) << c.name;
        for (const DrawCommand &l : colour)
            EXPECT_EQ(l.pen.colour, rgb(255, 0, 0)) << c.name;
        for (const DrawCommand &l : black) {
            EXPECT_EQ(l.pen.colour, 0u) << c.name;
            EXPECT_EQ(l.points[0].y, 11) << c.name;
        }
        EXPECT_EQ(circlesWithin(device, 32, 68), c.circles) << c.name;
        EXPECT_EQ(circlesWithin(device, 97, 133), c.circles) << c.name;
        const auto texts = ofKind(device, DrawKind::text);
        ASSERT_EQ(texts.size(), 1u);
        // Rows count from 0 but are numbered from 1. The text stands at left + 5 and at the list's
        // numberTop of 5.
        EXPECT_EQ(texts[0].text, "1");
        EXPECT_EQ(texts[0].points[0], (platform::Point{5, 5}));
    }
}

TEST(AttributeCombos, MixedBarLineRowsSkipTheBarAndOtherListsShowTheirFields)
{
    GrAttributes record;
    record.growSeriesEntries(3);
    // On this graph type the line list shows entry r + 1 in row r. Entry 0 is blue and entry 1
    // green, so a green row 0 proves that the first entry was passed over.
    record.setGraphType(graphTypeMixedBarLine);
    record.seriesEntry(0, false)->lineColour = rgb(0, 0, 255);
    record.seriesEntry(1, false)->lineColour = rgb(0, 200, 0);
    record.seriesEntry(1, false)->lineByte = 0;
    int selected = -1;
    LineDisplayList lines(nullptr, 2001, &record, &selected);
    RecordingDevice device(96);
    lines.drawItem(device, 0, false, Rect{0, 0, 300, 24});
    EXPECT_EQ(selected, -1); // only a selected row sets it
    const auto colour = linesWithin(device, 22, 78);
    ASSERT_FALSE(colour.empty());
    EXPECT_EQ(colour[0].pen.colour, rgb(0, 200, 0));

    // Bars: two bars of the fill colour, two of the grey shade, each hatched.
    GrSeriesAttr &bar = *record.seriesEntry(1, false);
    bar.fillColour = rgb(10, 20, 30);
    bar.greyShade = 6;
    bar.hatch = 2;
    BarDisplayList bars(nullptr, 2001, &record, &selected);
    RecordingDevice barDevice(96);
    // The bar list does not shift its rows: row 1 shows entry 1 even on the mixed graph, which is
    // why the fields were set on that entry.
    bars.drawItem(barDevice, 1, true, Rect{0, 30, 300, 60});
    EXPECT_EQ(selected, 1);
    std::vector<DrawCommand> solid;
    // Keeps the four plain bars: the background starts at x = 0 and fails the test on left, and
    // the hatch overlays fail the test on the brush.
    for (const DrawCommand &c : ofKind(barDevice, DrawKind::rectangle))
        if (c.brush.hatch == platform::HatchStyle::none && c.rect.left > 0)
            solid.push_back(c);
    ASSERT_EQ(solid.size(), 4u);
    // The row runs from 30 to 60, so the bars span top + 4 to bottom - 2. The grey pair repeats
    // the coloured pair 60 pixels to the right: 29 becomes 89 and 55 becomes 115.
    const Rect expected[4] = {
        {29, 34, 49, 58}, {55, 34, 65, 58}, {89, 34, 109, 58}, {115, 34, 125, 58}};
    const Colour colours[4] = {rgb(10, 20, 30), rgb(10, 20, 30), greyOfShade(6), greyOfShade(6)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(solid[i].rect, expected[i]) << i;
        EXPECT_EQ(solid[i].brush.colour, colours[i]) << i;
    }
    EXPECT_EQ(ofKind(barDevice, DrawKind::text)[0].points[0], (platform::Point{5, 39}));

    record.seriesEntry(2, false)->axisRequested = 1;
    record.seriesEntry(2, false)->legendText = "GDP";
    ScaleDisplayList scale(nullptr, 2005, &record, &selected);
    LegendDisplayList legend(nullptr, 464, &record, &selected);
    RecordingDevice s(96), l(96);
    scale.drawItem(s, 2, false, Rect{0, 0, 100, 16});
    legend.drawItem(l, 2, false, Rect{0, 0, 100, 16});
    const auto st = ofKind(s, DrawKind::text);
    const auto lt = ofKind(l, DrawKind::text);
    // The row number is drawn first and the row's own field second, so index 1 below is the axis
    // name or the legend text.
    ASSERT_EQ(st.size(), 2u);
    ASSERT_EQ(lt.size(), 2u);
    EXPECT_EQ(st[0].text, "3");
    EXPECT_EQ(st[1].text, "Right");
    EXPECT_EQ(st[1].points[0], (platform::Point{22, 2}));
    EXPECT_EQ(lt[1].text, "GDP");
}

TEST(AttributeCombos, ColourChoiceStoresOnOkOnlyAndSharesTheCustomColours)
{
    // The script is one object for the whole run, so answers or requests left by another test
    // would upset the counts and indexes used here.
    platform::ScriptedColourDialogs &dialogs = platform::scriptedColourDialogs();
    dialogs.clear();
    GrSeriesAttr entry(0);
    entry.lineColour = rgb(1, 2, 3);
    GrSeriesAttr *current = &entry;
    int edits = 0;
    LColorCombo combo(nullptr, 2004, &current, false);
    combo.setEdited([&] { ++edits; });

    // The answer has to be queued before chooseColour is called, because the dialog takes it while
    // it runs.
    dialogs.queueCancel();
    EXPECT_FALSE(combo.chooseColour());
    EXPECT_EQ(entry.lineColour, rgb(1, 2, 3));
    EXPECT_EQ(edits, 0);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].initial, rgb(1, 2, 3));
    const platform::CustomColours &custom = dialogs.requests()[0].custom;
    EXPECT_EQ(custom[0], 0x7Fu);
    EXPECT_EQ(custom[1], 0x7F00u);
    EXPECT_EQ(custom[2], 0x7F0000u);
    // The eighth place is filled before the dialog opens, so it shows in the request even though
    // this choice was cancelled.
    EXPECT_EQ(custom[7], rgb(1, 2, 3)); // the current colour in the eighth place
    EXPECT_EQ(custom[8], rgb(208, 208, 208));
    EXPECT_EQ(custom[15], rgb(255, 255, 255));

    dialogs.queueChoice(rgb(9, 9, 9));
    EXPECT_TRUE(combo.chooseColour());
    EXPECT_EQ(entry.lineColour, rgb(9, 9, 9));
    EXPECT_EQ(edits, 1);

    // An explicit location is written without marking a page.
    Colour shade = rgb(4, 4, 4);
    // The series pointer is null here: with an explicit colour location the combo has to work
    // without reading a series entry.
    LColorCombo own(nullptr, 2004, nullptr, false, &shade);
    own.setEdited([&] { ++edits; });
    dialogs.queueChoice(rgb(5, 5, 5));
    EXPECT_TRUE(own.chooseColour());
    EXPECT_EQ(shade, rgb(5, 5, 5));
    // The callback was set on this combo as well, yet the count stays at 1, since it is meant for
    // colours chosen for a series.
    EXPECT_EQ(edits, 1);
    // The request holds the colour from before the choice, 4, 4, 4, and not the 5, 5, 5 that was
    // then stored.
    EXPECT_EQ(dialogs.requests().back().custom[7], rgb(4, 4, 4));
    dialogs.clear();
}

} // namespace
} // namespace zolvin
