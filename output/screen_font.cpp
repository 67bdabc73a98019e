// screen_font.cpp: the default text measurement and the one over the fixed font table.
#include "output/screen_font.h"

#include "core/objects/installed_hook.h"
#include "output/utf8_text_internal.h"
#include "platform/draw/font_table.h"

#include <cstdlib>

namespace zolvin {

namespace {

// Measures text for table layout through one replaceable hook, held in a function-local static
// that is created on first use. The free functions read and replace that hook; its default methods
// estimate from an average width, while the fixed-table measure converts the font description and
// asks the platform's table.
InstalledHook<ScreenFontHook> &slot()
{
    static InstalledHook<ScreenFontHook> installed;
    return installed;
}

platform::ScreenFont screenFontOf(const FontDescription &font)
{
    platform::ScreenFont screen;
    screen.faceName = font.faceName.toStdString();
    // The sign of the height is dropped, so -12 and 12 both give 12 points, and 0 becomes 10.
    screen.pointHeight = font.height == 0 ? 10 : std::abs(font.height);
    screen.fixedPitch = (font.pitchAndFamily & 3) == 1;
    return screen;
}

class FixedFontTableMeasure final : public ScreenFontHook {
public:
    int textWidth(const FontDescription &font, std::string_view text) override
    {
        return platform::textExtent(screenFontOf(font), text);
    }
    int characterWidth(const FontDescription &font) override
    {
        return platform::measureFontMetrics(screenFontOf(font)).characterWidth;
    }
};

} // namespace

int ScreenFontHook::textWidth(const FontDescription &font, std::string_view text)
{
    // Counts characters, not bytes, so a two-byte UTF-8 letter is one width.
    return utf8::characterCount(text) * characterWidth(font);
}

int ScreenFontHook::characterWidth(const FontDescription &font)
{
    return measureFontMetrics(font).charWidth;
}

ScreenFontHook &screenFontHook()
{
    return slot().current();
}

void installScreenFontHook(ScreenFontHook *hook)
{
    slot().install(hook);
}

ScreenFontHook &fixedFontTableMeasure()
{
    static FixedFontTableMeasure measure;
    return measure;
}

} // namespace zolvin
