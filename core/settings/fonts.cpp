// fonts.cpp: default fonts and their measurement from fixed character proportions.
#include "core/settings/fonts.h"

#include <cmath>
#include <cstdlib>

namespace zolvin {

namespace {

constexpr double screenPixelsPerInch = 96.0;
constexpr double pointsPerInch = 72.0;
// Proportions of a sans-serif face, in ems: ascent + descent, external
// leading, and the mean advance over "Coefficient" and "0123456789" (the 21
// characters' widths sum to 10.284 em in the metrics of Arial).
constexpr double textHeightInEms = 1.117;
constexpr double externalLeadingInEms = 0.033;
constexpr double meanProportionalWidthInEms = 10.284 / 21.0;
constexpr double fixedPitchWidthInEms = 0.6;
constexpr int defaultPointSize = 10;

} // namespace

// Height -9 gives an em of 9 * 96 / 72 = 12 pixels, no external leading (0.396 rounds to 0), a
// line of 13 (13.404) and a mean width of 6 (5.877). Height 10 is a cell height, so its em shrinks
// from 13.33 to 11.94 pixels, and it also measures 13 by 6.
FontMetrics measureFontMetrics(const FontDescription &font)
{
    const int points = font.height == 0 ? defaultPointSize : std::abs(font.height);
    double em = points * screenPixelsPerInch / pointsPerInch;
    if (font.height > 0) // a cell height includes the internal leading
        em /= textHeightInEms;
    // Only the low two bits hold the pitch. The default fonts' 18 and 34 both leave 2 there, so
    // they measure as proportional.
    const bool fixedPitch = (font.pitchAndFamily & 3) == 1;
    FontMetrics metrics;
    metrics.externalLeading = static_cast<int>(std::lround(em * externalLeadingInEms));
    metrics.lineHeight =
        static_cast<int>(std::lround(em * textHeightInEms)) + metrics.externalLeading;
    const double width = fixedPitch ? fixedPitchWidthInEms : meanProportionalWidthInEms;
    // A width the font gives itself is taken as it is, without scaling; otherwise the width
    // follows from the em.
    metrics.charWidth = font.width > 0 ? font.width : static_cast<int>(std::lround(em * width));
    return metrics;
}

FontDescription defaultPrinterFont()
{
    FontDescription font;
    font.height = 11;
    font.weight = 400;
    font.quality = 1;
    font.pitchAndFamily = 18;
    font.faceName = "Arial";
    return font;
}

FontDescription defaultEditorFont()
{
    FontDescription font;
    font.height = -9;
    font.weight = 400;
    font.quality = 1;
    font.pitchAndFamily = 34;
    font.faceName = "Arial";
    return font;
}

ProgramFonts &programFonts()
{
    // The fonts are built once, at the first call, and every caller shares the one object. The two
    // metrics stay zero until someone measures the fonts, and the graph label keeps height 0.
    static ProgramFonts fonts = [] {
        ProgramFonts initial;
        initial.editor = defaultEditorFont();
        initial.workfile = initial.editor;
        initial.workfile.height = 10;
        initial.table = initial.workfile;
        initial.graphLabelDefault.faceName = "Arial";
        initial.graphLabel = initial.graphLabelDefault;
        return initial;
    }();
    return fonts;
}

platform::FontDialogRequest fontDialogRequestFor(const FontDescription &font, int heightPixels)
{
    platform::FontDialogRequest request;
    request.faceName = font.faceName.toStdString();
    // The height comes from the caller because font.height is in points and its sign carries a
    // meaning, while the request wants pixels.
    request.height = heightPixels;
    request.weight = font.weight;
    request.italic = font.italic;
    request.underline = font.underline;
    request.strikeOut = font.strikeOut;
    return request;
}

void takeFontDialogChoice(FontDescription &font, const platform::FontDialogResult &chosen)
{
    // An empty face name leaves the font's present face in place, while the style is taken over in
    // either case.
    if (!chosen.faceName.empty())
        font.faceName = vstring(chosen.faceName.c_str());
    font.weight = chosen.weight;
    font.italic = chosen.italic;
    font.underline = chosen.underline;
    font.strikeOut = chosen.strikeOut;
}

} // namespace zolvin
