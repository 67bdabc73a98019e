// device_context_test.cpp: text measured from the font table, and drawing kept by the recording device.
#include "platform/draw/device_context.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

TEST(DeviceContext, MeasuresTheGuiFontFromTheTable)
{
    RecordingDevice device;
    // The GUI font is 11 pixels high at 96 per inch: 8 points (8.25 rounded),
    // an em of 11 pixels, the digit '0' 1139/2048 em: 6.1, 6 pixels.
    const ScreenFont gui = screenFontOf(guiFont(), 96);
    EXPECT_EQ(gui.pointHeight, 8);
    EXPECT_EQ(characterPixelWidth(gui, U'0'), 6);
    EXPECT_EQ(device.textExtent("0123456789").width, 10 * characterPixelWidth(gui, U'0'));
    // Height 2288/2048 em: 12.3, 12; leading 67/2048 em: 0.4, 0.
    EXPECT_EQ(device.textMetrics().height, 12);
    EXPECT_EQ(device.textMetrics().externalLeading, 0);
    EXPECT_EQ(device.textExtent("0").height, 12);

    // A 10-point fixed-pitch font: every character 8 pixels (as in the table's test).
    LogicalFont courier;
    courier.height = -13;
    courier.setFaceName("Courier New");
    const LogicalFont before = device.selectFont(courier);
    EXPECT_EQ(before, guiFont());
    EXPECT_EQ(device.textExtent("iiii").width, 32);
}

TEST(DeviceContext, RecordsFillsLinesAndTextWithTheirState)
{
    RecordingDevice device;
    device.fillRect({0, 10, 200, 30}, solidBrush(systemColour(SystemColour::buttonFace)));
    device.setBackgroundMode(BackgroundMode::transparent);
    device.setTextColour(systemColour(SystemColour::buttonText));
    device.textOut({12, 14}, "Welcome to Zolvin");
    device.selectPen(Pen{PenStyle::solid, 1, rgb(128, 128, 128)});
    device.moveTo({0, 8});
    device.lineTo({200, 8});
    device.lineTo({200, 9});

    const auto &drawn = device.commands();
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_EQ(drawn[0].kind, DrawKind::fillRect);
    EXPECT_EQ(drawn[0].rect, (Rect{0, 10, 200, 30}));
    EXPECT_EQ(drawn[0].brush.colour, rgb(192, 192, 192));
    EXPECT_EQ(drawn[1].kind, DrawKind::text);
    EXPECT_EQ(drawn[1].points.at(0), (Point{12, 14}));
    EXPECT_EQ(drawn[1].text, "Welcome to Zolvin");
    EXPECT_EQ(drawn[1].backgroundMode, BackgroundMode::transparent);
    EXPECT_EQ(drawn[2].points, (std::vector<Point>{{0, 8}, {200, 8}}));
    EXPECT_EQ(drawn[3].points, (std::vector<Point>{{200, 8}, {200, 9}}));
    EXPECT_EQ(drawn[3].pen.colour, 0x808080u);
}

TEST(DeviceContext, FontRecordsAreSixtyBytesWithACutFaceName)
{
    LogicalFont font;
    font.setFaceName(std::string(40, 'x'));
    EXPECT_EQ(font.faceNameText().size(), 31u);
    EXPECT_EQ(rgb(255, 255, 192), 0xC0FFFFu);
    // A positive height measures the cell as points too; 0 keeps the default 10 points.
    font.height = 0;
    EXPECT_EQ(screenFontOf(font, 96).pointHeight, 10);
    font.height = 16;
    EXPECT_EQ(screenFontOf(font, 96).pointHeight, 12);
}

} // namespace
} // namespace zolvin::platform
