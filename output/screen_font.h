// screen_font.h: how the table writers measure text in a font on the screen, through a hook the
// shell installs (its font measurement over the fixed font table of platform/draw).
#pragma once

#include "core/settings/fonts.h"

#include <string_view>

namespace zolvin {

// Text measurement on the screen. The defaults answer as a program without
// the shell: every character as wide as the font's estimated average width.
class ScreenFontHook {
public:
    virtual ~ScreenFontHook() = default;

    // The width in pixels of a UTF-8 text drawn in the font.
    virtual int textWidth(const FontDescription &font, std::string_view text);
    // The font's average character width in pixels (the shell's font measurement).
    virtual int characterWidth(const FontDescription &font);
};

// The installed hook (the defaults until the shell installs its own).
ScreenFontHook &screenFontHook();
// Installs the hook; the caller keeps it alive while installed. Null restores the defaults.
void installScreenFontHook(ScreenFontHook *hook);

// The measurement over the fixed font table of platform/draw, as the shell
// installs it: the face and point height of the font at 96 pixels per inch;
// the average width by the rule of "Coefficient" and the digits.
ScreenFontHook &fixedFontTableMeasure();

} // namespace zolvin
