// fonts.h: the font descriptions of the program's windows and printer, and the size they measure.
#pragma once

#include "core/text/vstring.h"
#include "platform/ui/font_dialog.h"

namespace zolvin {

// A font as the windows and the printer ask for it. The height is in points:
// negative for the character height, positive for the cell height (which
// includes the internal leading), 0 for the default size.
struct FontDescription {
    int height = 0;
    int width = 0;       // average character width; 0 lets the height decide
    int escapement = 0;  // tenths of a degree
    int orientation = 0; // tenths of a degree
    int weight = 400;    // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    int outPrecision = 0;
    int clipPrecision = 0;
    int quality = 0;
    int pitchAndFamily = 0; // low two bits: 1 fixed pitch, 2 variable pitch
    vstring faceName;
};

// The font dialog's request to start from FONT, its height given in pixels.
platform::FontDialogRequest fontDialogRequestFor(const FontDescription &font, int heightPixels);
// The face (when the dialog names one) and the style the dialog chose, taken into FONT; the
// caller sets the height by its own unit.
void takeFontDialogChoice(FontDescription &font, const platform::FontDialogResult &chosen);

// What a font measures on the screen, in pixels.
struct FontMetrics {
    int lineHeight = 0;      // text height plus external leading
    int charWidth = 0;       // average width over "Coefficient" and "0123456789"
    int externalLeading = 0; // space the font asks for between lines
};

// The size of the font on the screen (96 pixels per inch), from one fixed
// table of character proportions, so that layouts come out the same on every
// machine whatever fonts it has. Height 0 measures as 10 points.
FontMetrics measureFontMetrics(const FontDescription &font);

// The printer font before the settings apply: 11 points, "Arial".
FontDescription defaultPrinterFont();
// The editor font before the settings apply: 9-point characters, "Arial".
FontDescription defaultEditorFont();

// The program-wide fonts that the settings set at start-up and the windows read.
struct ProgramFonts {
    FontDescription editor;            // text editor windows
    FontDescription workfile;          // workfile windows
    FontDescription table;             // tables and spreadsheets
    FontDescription graphLabel;        // graph labels; height 0 keeps the graph code's own
    FontDescription graphLabelDefault; // what the graph code sets as its default label font
    FontMetrics workfileMetrics;       // measured workfile font
    FontMetrics tableMetrics;          // measured table font
};

ProgramFonts &programFonts();

} // namespace zolvin
