// font_table_test.cpp: text extents from the fixed font table and the average character width.
#include "platform/draw/font_table.h"

#include <gtest/gtest.h>

namespace zolvin::platform {
namespace {

TEST(FontTable, MeasuresTextFromTheFixedAdvances)
{
    ScreenFont font{"Arial", 10, false, 96};
    // 10 points at 96 pixels per inch: an em of 13 pixels (13.33 rounded).
    EXPECT_EQ(emPixels(font), 13);
    // '0' advances 1139/2048 em: 7.23 pixels, 7; 'i' 455/2048 em: 2.89, 3.
    EXPECT_EQ(characterPixelWidth(font, U'0'), 7);
    EXPECT_EQ(characterPixelWidth(font, U'i'), 3);
    EXPECT_EQ(textExtent(font, "0123456789"), 70);
    // C 9, o 7, e 7, f 4, f 4, i 3, c 7 (6.5 rounds up), i 3, e 7, n 7.
    EXPECT_EQ(textExtent(font, "Coefficien"), 58);
    // A two-byte UTF-8 character is one character; a stray byte counts as one too.
    EXPECT_EQ(textExtent(font, "\xC3\xA9"), 7);
    EXPECT_EQ(textExtent(font, "\xFF"), 7);
    EXPECT_EQ(textExtent(font, ""), 0);

    ScreenFont fixed{"Courier New", 10, false, 96};
    EXPECT_EQ(textExtent(fixed, "iiii"), 4 * 8); // 1229/2048 em of 13: 7.8, 8
}

TEST(FontTable, AverageWidthIsTheLargerOfTheTwoRules)
{
    // 58 x 2 / 17 = 6 (6.8 truncated) against (70 + 9) / 10 = 7.
    EXPECT_EQ(averageCharacterWidth(58, 70), 7);
    // Every character 7 pixels: 70 x 2 / 17 = 8 (8.2) against 7.
    EXPECT_EQ(averageCharacterWidth(70, 70), 8);
    EXPECT_EQ(averageCharacterWidth(0, 0), 0);
    EXPECT_EQ(averageCharacterWidth(0, 1), 1);

    const FontMeasures measures = measureFontMetrics(ScreenFont{"Arial", 10, false, 96});
    EXPECT_EQ(measures.characterWidth, 7);
    // Height 2288 units: 14.5, 15; leading 67 units: 0.4, 0.
    EXPECT_EQ(measures.lineHeight, 15);
    EXPECT_EQ(measures.externalLeading, 0);
}

} // namespace
} // namespace zolvin::platform
