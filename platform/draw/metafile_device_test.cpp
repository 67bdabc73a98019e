// metafile_device_test.cpp: the EMF and WMF writers read back by the test reader of the record
// stream: headers, sizes and counts, object balance, texts with their advances.
#include "platform/draw/metafile_device.h"

#include "platform/testing/metafile_reader.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

using metafile_testing::MetafileReading;
using metafile_testing::readEnhancedMetafile;
using metafile_testing::readPlaceableMetafile;

TEST(PlaceableHeader, KeyBoundsAndChecksumWorkedByHand)
{
    // Checksum: XOR of the words CDD7 9AC6 0 0 0 right bottom 02D0 0 0.
    // 4 x 3 inches: 0B40, 0870: CDD7^9AC6 = 5711, ^0B40 = 5C51, ^0870 = 5421, ^02D0 = 56F1.
    // 8 x 2 inches: 1680, 05A0: 5711^1680 = 4191, ^05A0 = 4431, ^02D0 = 46E1.
    struct Case {
        int right, bottom;
        std::uint16_t checksum;
    };
    for (const Case &c : {Case{2880, 2160, 0x56F1}, Case{5760, 1440, 0x46E1}}) {
        const std::array<std::uint8_t, 22> h = placeableHeader(c.right, c.bottom);
        EXPECT_EQ(h[0], 0xD7);
        EXPECT_EQ(h[1], 0xCD);
        EXPECT_EQ(h[2], 0xC6);
        EXPECT_EQ(h[3], 0x9A);
        EXPECT_EQ(h[10] | h[11] << 8, c.right);
        EXPECT_EQ(h[12] | h[13] << 8, c.bottom);
        EXPECT_EQ(h[14] | h[15] << 8, 720);
        EXPECT_EQ(h[20] | h[21] << 8, c.checksum) << c.right;
        for (int k : {4, 5, 6, 7, 8, 9, 16, 17, 18, 19})
            EXPECT_EQ(h[k], 0) << k;
    }
}

// Draws a little of everything: fills, a frame, shapes, lines, a polyline and
// texts, with the pen, brush and font changed between them.
void drawSampler(DeviceContext &device)
{
    device.fillRect({0, 0, 100, 50}, solidBrush(rgb(255, 255, 204)));
    device.frameRect({10, 10, 90, 40}, solidBrush(rgb(0, 0, 0)));
    device.selectPen(Pen{PenStyle::solid, 2, rgb(255, 0, 0)});
    device.selectBrush(hatchBrush(HatchStyle::cross, rgb(0, 0, 255)));
    device.rectangle({20, 20, 60, 30});
    device.ellipse({30, 5, 50, 25});
    device.selectPen(Pen{PenStyle::dash, 1, rgb(0, 128, 0)});
    device.moveTo({0, 0});
    device.lineTo({99, 49});
    device.polyline({{0, 49}, {50, 0}, {99, 49}});
    device.selectBrush(stockBrush(StockBrush::hollow));
    device.polygon({{5, 5}, {15, 5}, {10, 15}});
    LogicalFont font;
    font.height = -20;
    font.setFaceName("Arial");
    device.selectFont(font);
    device.setBackgroundMode(BackgroundMode::transparent);
    device.setTextColour(rgb(0, 0, 128));
    device.textOut({12, 12}, "Nile");
    font.weight = 700;
    device.selectFont(font);
    device.setClip({0, 0, 60, 50});
    device.textOut({12, 30}, "caf\xc3\xa9 \xe2\x82\xac");
    device.clearClip();
}

TEST(EmfDevice, WritesAConsistentStreamWithBalancedObjects)
{
    EmfDevice device(100, 50, 192, Rect{-150, -150, 1473, 811});
    drawSampler(device);
    ASSERT_TRUE(device.finish());
    const MetafileReading r = readEnhancedMetafile(device.bytes());
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(r.headerRecords, 1);
    EXPECT_EQ(r.signature, 0x464D4520u); // " EMF"
    EXPECT_EQ(r.types.front(), 1u);
    EXPECT_EQ(r.types.back(), 14u);
    EXPECT_EQ(r.frame[0], -150);
    EXPECT_EQ(r.frame[2], 1473);
    EXPECT_EQ(r.frame[3], 811);
    // 10 inches at 192 units an inch on 254 mm: one unit 25.4/192 mm.
    EXPECT_EQ(r.deviceSize[0], 1920);
    EXPECT_EQ(r.millimetres[0], 254);
    // Everything drawn lies in the 100 x 50 picture, which the fill covers.
    EXPECT_EQ(r.bounds[0], 0);
    EXPECT_EQ(r.bounds[1], 0);
    EXPECT_EQ(r.bounds[2], 99);
    EXPECT_EQ(r.bounds[3], 49);
    // Every object made is deleted, none twice, and no more live than the header's handles.
    EXPECT_GT(r.created, 4);
    EXPECT_EQ(r.created, r.deleted);
    EXPECT_EQ(r.badDeletes, 0);
    EXPECT_EQ(r.liveAtEnd, 0);
    EXPECT_LT(r.mostLive, static_cast<int>(r.declaredHandles));
    // Texts in UTF-16 with advances adding up to the width graph text measures.
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], "Nile");
    EXPECT_EQ(r.texts[1], "caf\xc3\xa9 \xe2\x82\xac");
    EXPECT_EQ(r.textWidths[0], graphTextExtent(false, 20, "Nile"));
    EXPECT_EQ(r.textWidths[1], graphTextExtent(true, 20, "caf\xc3\xa9 \xe2\x82\xac"));
    EXPECT_EQ(r.count(30), 1); // the clip rectangle
    EXPECT_EQ(r.count(87), 1); // a 16-bit polyline
    EXPECT_EQ(r.count(86), 1); // a 16-bit polygon
    // The fills' yellow and black brushes, the hatched blue one.
    EXPECT_NE(std::find(r.brushColours.begin(), r.brushColours.end(), rgb(255, 255, 204)),
              r.brushColours.end());
    EXPECT_NE(std::find(r.brushColours.begin(), r.brushColours.end(), rgb(0, 0, 255)),
              r.brushColours.end());
    EXPECT_NE(std::find(r.penColours.begin(), r.penColours.end(), rgb(255, 0, 0)),
              r.penColours.end());
}

TEST(EmfDevice, PointsBeyondSixteenBitsTakeTheWideRecords)
{
    EmfDevice device(100, 100, 192, Rect{});
    device.polyline({{0, 0}, {40000, 10}});
    device.polygon({{0, 0}, {10, -40000}, {20, 0}});
    device.polyline({{0, 0}, {32767, 10}});
    ASSERT_TRUE(device.finish());
    const MetafileReading r = readEnhancedMetafile(device.bytes());
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(r.count(4), 1);  // polyline, 32-bit
    EXPECT_EQ(r.count(3), 1);  // polygon, 32-bit
    EXPECT_EQ(r.count(87), 1); // the one that fits
    EXPECT_EQ(r.bounds[2], 40000);
    EXPECT_EQ(r.bounds[1], -40000);
}

TEST(EmfDevice, AnEmptyPictureIsHeaderAndEnd)
{
    EmfDevice device(10, 10, 192, Rect{});
    ASSERT_TRUE(device.finish());
    ASSERT_TRUE(device.finish()); // a second finish adds nothing
    const MetafileReading r = readEnhancedMetafile(device.bytes());
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(r.types, (std::vector<std::uint32_t>{1, 14}));
    EXPECT_EQ(device.bytes().size(), 108u + 20u);
}

TEST(WmfDevice, WritesThePlaceableFileWithBalancedObjects)
{
    WmfDevice device(2880, 2160);
    drawSampler(device);
    ASSERT_TRUE(device.finish());
    const MetafileReading r = readPlaceableMetafile(device.bytes());
    ASSERT_TRUE(r.valid) << r.problem;
    EXPECT_EQ(r.key, 0x9AC6CDD7u);
    EXPECT_EQ(r.placeable[2], 2880);
    EXPECT_EQ(r.placeable[3], 2160);
    EXPECT_EQ(r.unitsPerInch, 720);
    EXPECT_EQ(r.checksum, 0x56F1);
    EXPECT_EQ(r.computedChecksum, r.checksum);
    // Mapping set up first: anisotropic, window origin and extent.
    ASSERT_GE(r.types.size(), 3u);
    EXPECT_EQ(r.types[0], 0x0103u);
    EXPECT_EQ(r.types[1], 0x020Bu);
    EXPECT_EQ(r.types[2], 0x020Cu);
    EXPECT_EQ(r.created, r.deleted);
    EXPECT_EQ(r.badDeletes, 0);
    EXPECT_EQ(r.liveAtEnd, 0);
    // Windows-1252 text: e-acute kept, the euro sign (not in Latin-1) a question mark.
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_EQ(r.texts[0], "Nile");
    EXPECT_EQ(r.texts[1], "caf\xc3\xa9 ?");
    EXPECT_EQ(r.textWidths[0], graphTextExtent(false, 20, "Nile"));
    EXPECT_EQ(r.count(0x0A32), 2);
    EXPECT_EQ(r.count(0x0416), 0); // no clipping on a Windows metafile
}

TEST(WmfDevice, LongLinesGoInPiecesThatShareTheirEnds)
{
    WmfDevice device(5760, 1440);
    std::vector<Point> line;
    for (int k = 0; k < 20000; ++k)
        line.push_back({k % 5760, k % 1440});
    device.polyline(line);
    // A point beyond 16 bits is held to the edge.
    device.polyline({{0, 0}, {70000, -70000}});
    ASSERT_TRUE(device.finish());
    const MetafileReading r = readPlaceableMetafile(device.bytes());
    ASSERT_TRUE(r.valid) << r.problem;
    // 8000 points a record, each after the first starting at the last one's end:
    // 8000 + 7999 + 4003 = 20000 + 2 shared.
    EXPECT_EQ(r.count(0x0325), 4);
    EXPECT_EQ(r.largestRecord, 4u + 2u * 8000u);
    const std::vector<std::uint8_t> &b = device.bytes();
    // The last polyline's second point, just before the pen's deletion and the end.
    const std::size_t end = b.size() - 6 - 8; // end record, delete record
    EXPECT_EQ(static_cast<std::int16_t>(b[end - 4] | b[end - 3] << 8), 32767);
    EXPECT_EQ(static_cast<std::int16_t>(b[end - 2] | b[end - 1] << 8), -32768);
}

} // namespace
} // namespace zolvin::platform
