// font_table.cpp: character advances of one sans-serif and one fixed-pitch face, and the
// measurements made from them.
#include "platform/draw/font_table.h"

#include <array>
#include <cstdint>

namespace zolvin::platform {

namespace {

// Design units per em of the advance table.
constexpr int unitsPerEm = 2048;

// Advances of the printable ASCII characters 32 to 126 of the proportional
// face, in design units (the widths of Arial).
constexpr std::array<std::uint16_t, 95> proportionalAdvances = {
    569,  569,  727,  1139, 1139, 1821, 1366, 391,  682,  682,  797,  1196, 569,  682,  569,  569,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 569,  569,  1196, 1196, 1196, 1139,
    2079, 1366, 1366, 1479, 1479, 1366, 1251, 1593, 1479, 569,  1024, 1366, 1139, 1706, 1479, 1593,
    1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366, 1366, 1251, 569,  569,  569,  961,  1139,
    682,  1139, 1139, 1024, 1139, 1139, 569,  1139, 1139, 455,  455,  1024, 455,  1706, 1139, 1139,
    1139, 1139, 682,  1024, 569,  1139, 1024, 1479, 1024, 1024, 1024, 684,  532,  684,  1196};

// Advances of the printable ASCII characters 32 to 126 of the bold sans-serif
// face of graphs (Liberation Sans Bold), in design units; read from the font
// file by platform/draw/tools/font_metrics.py.
constexpr std::array<std::uint16_t, 95> boldAdvances = {
    569,  682,  971,  1139, 1139, 1821, 1479, 487,  682,  682,  797,  1196, 569,  682,  569,  569,
    1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 1139, 682,  682,  1196, 1196, 1196, 1251,
    1997, 1479, 1479, 1479, 1479, 1366, 1251, 1593, 1479, 569,  1139, 1479, 1251, 1706, 1479, 1593,
    1366, 1593, 1479, 1366, 1251, 1479, 1366, 1933, 1366, 1366, 1251, 682,  569,  682,  1196, 1139,
    682,  1139, 1251, 1139, 1251, 1139, 682,  1251, 1251, 569,  569,  1139, 569,  1821, 1251, 1251,
    1251, 1251, 797,  1139, 682,  1251, 1139, 1593, 1139, 1139, 1024, 797,  573,  797,  1196};
// The bold face's advance for characters outside the table ('o').
constexpr int boldOtherAdvance = 1251;
// Ascent of both sans-serif faces; the average character widths the font
// files give (regular, bold).
constexpr int ascentUnits = 1854;
constexpr int regularAverageUnits = 1208;
constexpr int boldAverageUnits = 1255;

// The advance of every character of the fixed-pitch face (Courier New).
constexpr int fixedPitchAdvance = 1229;
// Characters outside the table advance as 'o'.
constexpr int otherAdvance = 1139;
// Ascent + descent and external leading of the proportional face.
constexpr int textHeightUnits = 2288;
constexpr int externalLeadingUnits = 67;

int toPixels(int units, int em)
{
    return (units * em + unitsPerEm / 2) / unitsPerEm;
}

bool isFixedPitchFace(const ScreenFont &font)
{
    return font.fixedPitch || font.faceName == "Courier New" || font.faceName == "Courier";
}

int advanceUnits(const ScreenFont &font, char32_t character)
{
    if (isFixedPitchFace(font))
        return fixedPitchAdvance;
    if (character >= 32 && character <= 126)
        return proportionalAdvances[character - 32];
    return otherAdvance;
}

// Length of the UTF-8 sequence that begins with the byte at text[at], or 0
// when the bytes there are no valid sequence.
int sequenceLength(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80                   ? 1
                       : lead >= 0xC2 && lead < 0xE0 ? 2
                       : lead >= 0xE0 && lead < 0xF0 ? 3
                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                     : 0;
    if (length == 0 || at + static_cast<std::size_t>(length) > text.size())
        return 0;
    for (int k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[at + k]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// Design units scaled to an em of `em` device units, rounded to the nearest unit.
int scaled(long long units, int em)
{
    return static_cast<int>((units * em + unitsPerEm / 2) / unitsPerEm);
}

} // namespace

GraphFontMeasures graphFontMetrics(bool bold, int em)
{
    GraphFontMeasures measures;
    if (em <= 0)
        return measures;
    measures.height = scaled(textHeightUnits, em);
    measures.ascent = scaled(ascentUnits, em);
    measures.internalLeading = measures.height - em;
    measures.externalLeading = scaled(externalLeadingUnits, em);
    measures.averageWidth = scaled(bold ? boldAverageUnits : regularAverageUnits, em);
    measures.zeroWidth = scaled(bold ? boldAdvances['0' - 32] : proportionalAdvances['0' - 32], em);
    return measures;
}

int graphTextExtent(bool bold, int em, std::string_view text)
{
    if (em <= 0)
        return 0;
    long long units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const int length = sequenceLength(text, at);
        const auto character = static_cast<unsigned char>(text[at]);
        if (length == 1 && character >= 32 && character <= 126)
            units += bold ? boldAdvances[character - 32] : proportionalAdvances[character - 32];
        else
            units += bold ? boldOtherAdvance : otherAdvance;
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return scaled(units, em);
}

int graphFontEm(int height)
{
    if (height < 0)
        return -height;
    return static_cast<int>((static_cast<long long>(height) * unitsPerEm + textHeightUnits / 2) /
                            textHeightUnits);
}

int emPixels(const ScreenFont &font)
{
    const int points = font.pointHeight > 0 ? font.pointHeight : 10;
    return (points * font.pixelsPerInch + 36) / 72;
}

int characterPixelWidth(const ScreenFont &font, char32_t character)
{
    return toPixels(advanceUnits(font, character), emPixels(font));
}

int textExtent(const ScreenFont &font, std::string_view text)
{
    int width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const int length = sequenceLength(text, at);
        const char32_t character = length == 1 ? static_cast<unsigned char>(text[at]) : 0x80;
        width += characterPixelWidth(font, character);
        at += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return width;
}

int averageCharacterWidth(int coefficientWidth, int digitsWidth)
{
    const int byCoefficient = coefficientWidth * 2 / 17;
    const int byDigits = (digitsWidth + 9) / 10;
    return byCoefficient < byDigits ? byDigits : byCoefficient;
}

FontMeasures measureFontMetrics(const ScreenFont &font)
{
    const int em = emPixels(font);
    FontMeasures measures;
    measures.externalLeading = toPixels(externalLeadingUnits, em);
    measures.lineHeight = toPixels(textHeightUnits, em) + measures.externalLeading;
    measures.characterWidth =
        averageCharacterWidth(textExtent(font, "Coefficien"), textExtent(font, "0123456789"));
    return measures;
}

} // namespace zolvin::platform
