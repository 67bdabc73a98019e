// device_context.cpp: device state, text measures from the font table, and the drawing calls.
#include "platform/draw/device_context.h"

#include <cstring>

namespace zolvin::platform {

// Turns drawing calls into self-contained commands that a derived device draws or keeps, and
// measures text without asking that device. Selections and colours change the context's state and
// draw nothing; a drawing call copies that state through commandOf, adds its own geometry and
// passes the result to the virtual render. A selection therefore affects later calls and leaves
// commands already made unchanged. Measuring takes another path: screenFontOf converts the
// selected font to points for the font table. The free functions supply fixed colours, brushes and
// the starting font.
Colour systemColour(SystemColour which)
{
    switch (which) {
    case SystemColour::buttonFace:
        return rgb(192, 192, 192);
    case SystemColour::buttonShadow:
        return rgb(128, 128, 128);
    case SystemColour::buttonHighlight:
        return rgb(255, 255, 255);
    case SystemColour::buttonText:
        return rgb(0, 0, 0);
    case SystemColour::window:
        return rgb(255, 255, 255);
    case SystemColour::windowText:
        return rgb(0, 0, 0);
    case SystemColour::highlight:
        return rgb(0, 0, 128);
    case SystemColour::highlightText:
        return rgb(255, 255, 255);
    case SystemColour::grayText:
        return rgb(128, 128, 128);
    case SystemColour::menu:
        return rgb(192, 192, 192);
    case SystemColour::menuText:
        return rgb(0, 0, 0);
    }
    // The switch returns for each named colour, so reaching this point is undefined behaviour; a
    // new enumerator needs its own case.
    __builtin_unreachable();
}

Brush stockBrush(StockBrush which)
{
    switch (which) {
    case StockBrush::white:
        return solidBrush(rgb(255, 255, 255));
    case StockBrush::lightGray:
        return solidBrush(rgb(192, 192, 192));
    case StockBrush::gray:
        return solidBrush(rgb(128, 128, 128));
    case StockBrush::black:
        return solidBrush(rgb(0, 0, 0));
    case StockBrush::hollow:
        return Brush{BrushStyle::hollow, 0, HatchStyle::none};
    }
    __builtin_unreachable();
}

Brush solidBrush(Colour colour)
{
    return Brush{BrushStyle::solid, colour};
}

Brush hatchBrush(HatchStyle hatch, Colour colour)
{
    return Brush{BrushStyle::hatched, colour, hatch};
}

void LogicalFont::setFaceName(std::string_view name)
{
    // Clearing all 32 bytes first supplies the terminating zero and removes the tail of a longer
    // earlier name, which the bytewise-stored array would otherwise bring into operator==.
    std::memset(faceName, 0, sizeof faceName);
    // A name of 32 bytes or more gives up all but 31, so the last byte stays zero. The cut counts
    // bytes and can split a UTF-8 character.
    std::memcpy(faceName, name.data(), name.size() < sizeof faceName ? name.size() : 31);
}

std::string_view LogicalFont::faceNameText() const
{
    // The bounded search stops at 32 bytes even when a record holds no zero. The view points into
    // this font and must not outlive it.
    return std::string_view(faceName, strnlen(faceName, sizeof faceName));
}

LogicalFont guiFont()
{
    LogicalFont font;
    font.height = -11;
    font.setFaceName("MS Sans Serif");
    return font;
}

ScreenFont screenFontOf(const LogicalFont &font, int pixelsPerInch)
{
    ScreenFont screen;
    screen.faceName = std::string(font.faceNameText());
    // Both low bits are compared, so a value of 2 or 3 there does not count as fixed pitch.
    screen.fixedPitch = (font.pitchAndFamily & 3) == 1;
    screen.pixelsPerInch = pixelsPerInch > 0 ? pixelsPerInch : 96;
    // The sign is dropped, so em and cell heights convert alike: 16 or -16 at 96 per inch gives
    // (1152 + 48) / 96, 12 points.
    const int pixels = font.height < 0 ? -font.height : font.height;
    // 0 leaves the table's default size.
    if (pixels > 0)
        screen.pointHeight = (pixels * 72 + screen.pixelsPerInch / 2) / screen.pixelsPerInch;
    return screen;
}

// A resolution of zero or less becomes 96.
DeviceContext::DeviceContext(int pixelsPerInch)
    : pixelsPerInch_(pixelsPerInch > 0 ? pixelsPerInch : 96), font_(guiFont())
{
}

LogicalFont DeviceContext::selectFont(const LogicalFont &font)
{
    const LogicalFont previous = font_;
    font_ = font;
    return previous;
}

Pen DeviceContext::selectPen(const Pen &pen)
{
    const Pen previous = pen_;
    pen_ = pen;
    return previous;
}

Brush DeviceContext::selectBrush(const Brush &brush)
{
    const Brush previous = brush_;
    brush_ = brush;
    return previous;
}

Colour DeviceContext::setTextColour(Colour colour)
{
    const Colour previous = textColour_;
    textColour_ = colour;
    return previous;
}

Colour DeviceContext::setBackgroundColour(Colour colour)
{
    const Colour previous = backgroundColour_;
    backgroundColour_ = colour;
    return previous;
}

BackgroundMode DeviceContext::setBackgroundMode(BackgroundMode mode)
{
    const BackgroundMode previous = backgroundMode_;
    backgroundMode_ = mode;
    return previous;
}

void DeviceContext::setClip(const Rect &rect)
{
    // A new rectangle replaces the previous one; the two are not intersected.
    clipped_ = true;
    clip_ = rect;
}

void DeviceContext::clearClip()
{
    // The old rectangle stays in clip_ and is still copied into commands, so render must test
    // clipped before using clip.
    clipped_ = false;
}

Size DeviceContext::textExtent(std::string_view text) const
{
    const ScreenFont screen = screenFontOf(font_, pixelsPerInch_);
    // The qualifier reaches the font table's function, which this member's name hides. Empty text
    // has width 0 but keeps the full font height.
    return {platform::textExtent(screen, text), textMetrics().height};
}

TextMetrics DeviceContext::textMetrics() const
{
    const FontMeasures measures = measureFontMetrics(screenFontOf(font_, pixelsPerInch_));
    // The table's line height includes the external leading, so it is taken off here. At an em of
    // 20 pixels the line is 23 and the leading 1, leaving 22.
    return {measures.lineHeight - measures.externalLeading, measures.externalLeading,
            measures.characterWidth};
}

DrawCommand DeviceContext::commandOf(DrawKind kind) const
{
    DrawCommand command;
    command.kind = kind;
    command.pen = pen_;
    command.brush = brush_;
    command.font = font_;
    command.textColour = textColour_;
    command.backgroundMode = backgroundMode_;
    command.backgroundColour = backgroundColour_;
    command.clipped = clipped_;
    command.clip = clip_;
    return command;
}

void DeviceContext::fillRect(const Rect &rect, const Brush &brush)
{
    DrawCommand command = commandOf(DrawKind::fillRect);
    command.rect = rect;
    // Replaces the selected brush in this command alone; the selection stays as it was.
    command.brush = brush;
    render(command);
}

void DeviceContext::frameRect(const Rect &rect, const Brush &brush)
{
    DrawCommand command = commandOf(DrawKind::frameRect);
    command.rect = rect;
    command.brush = brush;
    render(command);
}

void DeviceContext::rectangle(const Rect &rect)
{
    DrawCommand command = commandOf(DrawKind::rectangle);
    command.rect = rect;
    render(command);
}

void DeviceContext::moveTo(Point point)
{
    current_ = point;
}

void DeviceContext::lineTo(Point point)
{
    DrawCommand command = commandOf(DrawKind::line);
    // The start must be stored before current_ moves, or the line would have no length. After
    // moveTo (0,8), lines to (200,8) and (200,9) join at (200,8).
    command.points = {current_, point};
    current_ = point;
    render(command);
}

void DeviceContext::polyline(const std::vector<Point> &points)
{
    // Neither reads nor moves the current point, so a later lineTo continues from where it was
    // before.
    DrawCommand command = commandOf(DrawKind::polyline);
    command.points = points;
    render(command);
}

void DeviceContext::polygon(const std::vector<Point> &points)
{
    DrawCommand command = commandOf(DrawKind::polygon);
    command.points = points;
    render(command);
}

void DeviceContext::textOut(Point point, std::string_view text)
{
    DrawCommand command = commandOf(DrawKind::text);
    command.points = {point};
    // The command owns a copy, so it can be kept after the caller's text is gone.
    command.text = std::string(text);
    render(command);
}

void DeviceContext::ellipse(const Rect &rect)
{
    DrawCommand command = commandOf(DrawKind::ellipse);
    command.rect = rect;
    render(command);
}

} // namespace zolvin::platform
