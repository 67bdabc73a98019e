// font_table.h: the one fixed font table from which text is measured, so that layouts come out
// the same on every machine whatever fonts it has.
#pragma once

#include <string>
#include <string_view>

namespace zolvin::platform {

// A font as the table measures it on a device.
struct ScreenFont {
    std::string faceName;    // "Courier New" and other fixed-pitch faces measure fixed
    int pointHeight = 10;    // points; 0 or less measures as 10
    bool fixedPitch = false; // every character as wide as the fixed-pitch advance
    int pixelsPerInch = 96;  // the device's vertical resolution
};

// What a font measures, in pixels.
struct FontMeasures {
    int lineHeight = 0;      // text height plus external leading
    int characterWidth = 0;  // the average character width of `measureFontMetrics`
    int externalLeading = 0; // space the font asks for between lines
};

// The font's em in pixels: the point height converted by the resolution,
// rounded to the nearest pixel (points x resolution / 72).
int emPixels(const ScreenFont &font);

// The advance of one character (a Unicode code point) in pixels: the table's
// advance at the font's em, rounded to the nearest pixel. Characters beyond
// ASCII advance as the proportional face's lower-case 'o'.
int characterPixelWidth(const ScreenFont &font, char32_t character);

// The width of a UTF-8 text: the sum of its characters' advances. A byte that
// does not begin a valid UTF-8 sequence counts as one character beyond ASCII.
int textExtent(const ScreenFont &font, std::string_view text);

// The average character width from two measured widths: 2/17 of the width
// of the first ten characters of "Coefficient" (truncated), or
// (width of "0123456789" + 9) / 10 when that is larger.
int averageCharacterWidth(int coefficientWidth, int digitsWidth);

// The font's line height, leading and average character width
// (`averageCharacterWidth` over the font's own extents).
FontMeasures measureFontMetrics(const ScreenFont &font);

// What a graph font measures at an em of `em` device units. Graph text of any
// face measures as the sans-serif face of the table (regular or bold), every
// measure scaled linearly from the face's design units and rounded once.
struct GraphFontMeasures {
    int height = 0;          // ascent plus descent
    int ascent = 0;          // top of the cell to the baseline
    int internalLeading = 0; // height less the em
    int externalLeading = 0; // space the face asks for between lines
    int averageWidth = 0;    // the face's average character width
    int zeroWidth = 0;       // the advance of "0"
};

GraphFontMeasures graphFontMetrics(bool bold, int em);

// The width of a UTF-8 text in the graph face at an em of `em` device units:
// the sum of the characters' advances in design units, scaled and rounded once.
int graphTextExtent(bool bold, int em, std::string_view text);

// The em of a graph font in device units from a font record's height: a
// negative height is the em itself, a positive one the cell height (ascent
// plus descent) of which the em is a fixed share; 0 gives 0.
int graphFontEm(int height);

} // namespace zolvin::platform
